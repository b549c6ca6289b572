using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    // Sets the render settings of the loaded level from script code and reads them back.
    public static class RenderSettingsProbe
    {
        static string F(float value) { return value.ToString(CultureInfo.InvariantCulture); }
        static string C(Color c) { return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a); }

        public static string SetAndRead()
        {
            RenderSettings.fog = true;
            RenderSettings.fogMode = (FogMode)7;
            RenderSettings.fogColor = new Color(0.25f, 0.5f, 0.75f, 1.0f);
            RenderSettings.fogDensity = -0.5f;
            RenderSettings.fogStartDistance = 2.0f;
            RenderSettings.fogEndDistance = 40.0f;
            RenderSettings.ambientLight = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            RenderSettings.haloStrength = 2.5f;
            RenderSettings.flareStrength = -1.0f;
            RenderSettings.flareFadeSpeed = 6.0f;
            return string.Join(" ", new string[] {
                RenderSettings.fog.ToString(), ((int)RenderSettings.fogMode).ToString(), C(RenderSettings.fogColor),
                F(RenderSettings.fogDensity), F(RenderSettings.fogStartDistance), F(RenderSettings.fogEndDistance),
                C(RenderSettings.ambientLight), F(RenderSettings.haloStrength), F(RenderSettings.flareStrength),
                F(RenderSettings.flareFadeSpeed) });
        }

        public static bool SkyboxIsNull() { return RenderSettings.skybox == null; }
        public static void ClearSkybox() { RenderSettings.skybox = null; }
        public static void SetSkybox(Material material) { RenderSettings.skybox = material; }
    }
}
