using KavraEngine;

namespace KavraTests
{
    // Drives the quality levels from script code.
    public static class QualityProbe
    {
        public static string JoinedNames() { return string.Join(",", QualitySettings.names); }
        public static int GetLevel() { return QualitySettings.GetQualityLevel(); }
        public static void SetLevel(int index, bool expensive) { QualitySettings.SetQualityLevel(index, expensive); }
        public static int GetCurrentLevel() { return (int)QualitySettings.currentLevel; }
        public static void SetCurrentLevel(int level) { QualitySettings.currentLevel = (QualityLevel)level; }
        public static void Increase() { QualitySettings.IncreaseLevel(); }
        public static void Decrease() { QualitySettings.DecreaseLevel(); }

        public static int SetCascades(int value) { QualitySettings.shadowCascades = value; return QualitySettings.shadowCascades; }
        public static int SetPixelLights(int value) { QualitySettings.pixelLightCount = value; return QualitySettings.pixelLightCount; }
        public static int SetAntiAliasing(int value) { QualitySettings.antiAliasing = value; return QualitySettings.antiAliasing; }
        public static int SetBlendWeights(int value) { QualitySettings.blendWeights = (BlendWeights)value; return (int)QualitySettings.blendWeights; }
        public static int SetQueuedFrames(int value) { QualitySettings.maxQueuedFrames = value; return QualitySettings.maxQueuedFrames; }
        public static float SetShadowDistance(float value) { QualitySettings.shadowDistance = value; return QualitySettings.shadowDistance; }
        public static int DesiredColorSpace() { return (int)QualitySettings.desiredColorSpace; }
        public static int ActiveColorSpace() { return (int)QualitySettings.activeColorSpace; }

        // Sets the fields of the current level and reads them back, joined.
        public static string SetAndReadFields()
        {
            QualitySettings.pixelLightCount = 7;
            QualitySettings.shadowCascades = 3;
            QualitySettings.shadowDistance = -2.0f;
            QualitySettings.shadowProjection = ShadowProjection.CloseFit;
            QualitySettings.antiAliasing = 6;
            QualitySettings.vSyncCount = 2;
            QualitySettings.masterTextureLimit = 1;
            QualitySettings.anisotropicFiltering = AnisotropicFiltering.ForceEnable;
            QualitySettings.lodBias = 1.25f;
            QualitySettings.maximumLODLevel = 3;
            QualitySettings.particleRaycastBudget = 99;
            QualitySettings.blendWeights = BlendWeights.OneBone;
            QualitySettings.softParticles = true;
            QualitySettings.softVegetation = false;
            return string.Join(" ", new string[] {
                QualitySettings.pixelLightCount.ToString(), QualitySettings.shadowCascades.ToString(),
                QualitySettings.shadowDistance.ToString(System.Globalization.CultureInfo.InvariantCulture),
                ((int)QualitySettings.shadowProjection).ToString(), QualitySettings.antiAliasing.ToString(),
                QualitySettings.vSyncCount.ToString(), QualitySettings.masterTextureLimit.ToString(),
                ((int)QualitySettings.anisotropicFiltering).ToString(),
                QualitySettings.lodBias.ToString(System.Globalization.CultureInfo.InvariantCulture),
                QualitySettings.maximumLODLevel.ToString(), QualitySettings.particleRaycastBudget.ToString(),
                ((int)QualitySettings.blendWeights).ToString(), QualitySettings.softParticles.ToString(),
                QualitySettings.softVegetation.ToString() });
        }
    }
}
