using System;
using KavraEngine;

namespace KavraTests
{
    public class LightCaseBase : MonoBehaviour
    {
        protected static void Case(string name, Func<string> run)
        {
            string result;
            try { result = run(); }
            catch (Exception e) { result = e.GetType().Name; }
            Debug.Log(name + ": " + result);
        }

        protected static string F(float v) { return v.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture); }
        protected static string C(Color c) { return F(c.r) + " " + F(c.g) + " " + F(c.b) + " " + F(c.a); }
        protected static string V(Vector3 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }
        protected static string Throws(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name; }
        }
    }

    // Each case logs one line "<case>: <results>"; a case that throws logs the exception's type.
    public class LightCases : LightCaseBase
    {
        public static Flare flare;
        // Left for the test to check the component behind.
        public static Light made;

        void Start()
        {
            Light light = (Light)gameObject.AddComponent(typeof(Light));
            made = light;

            Case("readback", () => {
                light.type = LightType.Spot;
                light.color = new Color(1f, 0.5f, 0.25f, 0.75f);
                light.intensity = 12f;
                string high = F(light.intensity);
                light.intensity = -1f;
                string low = F(light.intensity);
                light.intensity = 0.5f;
                light.range = -3f;
                string negative = F(light.range);
                light.range = 5f;
                return light.type + " " + C(light.color) + " | " + high + " " + low + " " + F(light.intensity) + " | " + negative + " " + F(light.range);
            });
            Case("spot angle", () => {
                light.spotAngle = 0f;
                string narrow = F(light.spotAngle);
                light.spotAngle = 500f;
                string wide = F(light.spotAngle);
                light.spotAngle = 45f;
                return narrow + " " + wide + " " + F(light.spotAngle);
            });
            Case("shadows", () => {
                light.shadows = LightShadows.Soft;
                light.shadowStrength = 3f;
                light.shadowBias = 50f;
                light.shadowSoftness = 20f;
                light.shadowSoftnessFade = 0f;
                string stored = light.shadows + " " + F(light.shadowStrength) + " " + F(light.shadowBias) + " " + F(light.shadowSoftness) + " " + F(light.shadowSoftnessFade);
                // The consistency check the spot angle runs brings them into range.
                light.spotAngle = 30f;
                return stored + " | " + F(light.shadowStrength) + " " + F(light.shadowBias) + " " + F(light.shadowSoftness) + " " + F(light.shadowSoftnessFade);
            });
            Case("cookie", () => {
                light.cookie = new Texture2D(8, 4);
                string oblong = (light.cookie == null).ToString();
                Texture2D square = new Texture2D(4, 4);
                light.cookie = square;
                string kept = (light.cookie == square).ToString();
                light.cookieSize = 3f;
                light.cookie = null;
                return oblong + " " + kept + " " + F(light.cookieSize) + " " + (light.cookie == null);
            });
            Case("flare", () => {
                light.flare = flare;
                string set = (light.flare == flare).ToString();
                light.flare = null;
                return set + " " + (light.flare == null);
            });
            Case("modes", () => {
                light.renderMode = LightRenderMode.ForcePixel;
                light.alreadyLightmapped = true;
                light.cullingMask = 1 << 3;
                return light.renderMode + " " + light.alreadyLightmapped + " " + light.cullingMask;
            });
            Case("get lights", () => {
                string found = Light.GetLights(LightType.Spot, 3).Length + " " + Light.GetLights(LightType.Spot, 35).Length + " " +
                               Light.GetLights(LightType.Spot, 0).Length + " " + Light.GetLights(LightType.Area, 3).Length;
                bool same = Light.GetLights(LightType.Spot, 3)[0] == light;
                light.enabled = false;
                string disabled = Light.GetLights(LightType.Spot, 3).Length.ToString();
                light.enabled = true;
                return found + " " + same + " | " + disabled + " " + Light.GetLights(LightType.Spot, 3).Length;
            });
            Case("pixel lights", () => {
                Light.pixelLightCount = 7;
                string seven = Light.pixelLightCount.ToString();
                Light.pixelLightCount = -3;
                return seven + " " + Light.pixelLightCount;
            });
            Case("destroyed", () => {
                Light gone = (Light)new GameObject("gone").AddComponent(typeof(Light));
                DestroyImmediate(gone);
                return Throws(() => { float i = gone.intensity; }) + " " + Throws(() => gone.color = new Color(1f, 0f, 0f, 1f)) + " " + Throws(() => Light.GetLights(LightType.Point, 0).ToString());
            });
        }
    }

    public class SceneComponentCases : LightCaseBase
    {
        public static Material material;

        void Start()
        {
            Case("projector", () => {
                Projector p = (Projector)gameObject.AddComponent(typeof(Projector));
                p.nearClipPlane = 0f;
                p.farClipPlane = -4f;
                p.fieldOfView = 0f;
                p.aspectRatio = 2.5f;
                p.orthographic = true;
                p.orthographicSize = 0f;
                p.ignoreLayers = -1;
                p.material = material;
                string values = F(p.nearClipPlane) + " " + F(p.farClipPlane) + " " + F(p.fieldOfView) + " " + F(p.aspectRatio) + " " + p.orthographic + " " + F(p.orthographicSize) + " " + p.ignoreLayers;
                string set = (p.material == material).ToString();
                p.material = null;
                return values + " | " + set + " " + (p.material == null);
            });
            Case("skybox", () => {
                Skybox s = (Skybox)gameObject.AddComponent(typeof(Skybox));
                s.material = material;
                string set = (s.material == material).ToString();
                s.material = null;
                return set + " " + (s.material == null);
            });
            Case("occlusion", () => {
                OcclusionArea area = (OcclusionArea)gameObject.AddComponent(typeof(OcclusionArea));
                area.center = new Vector3(1f, 2f, 3f);
                area.size = new Vector3(-4f, 5f, 0f);
                OcclusionPortal portal = (OcclusionPortal)gameObject.AddComponent(typeof(OcclusionPortal));
                portal.open = false;
                string closed = portal.open.ToString();
                portal.open = true;
                return V(area.center) + " " + V(area.size) + " | " + closed + " " + portal.open;
            });
            Case("gizmos", () => {
                Gizmos.color = new Color(1f, 0f, 0f, 1f);
                Gizmos.matrix = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.identity, new Vector3(2f, 2f, 2f));
                Gizmos.DrawLine(new Vector3(0f, 0f, 0f), new Vector3(1f, 1f, 1f));
                Gizmos.DrawWireSphere(new Vector3(0f, 0f, 0f), 1f);
                Gizmos.DrawSphere(new Vector3(0f, 0f, 0f), 1f);
                Gizmos.DrawWireCube(new Vector3(0f, 0f, 0f), new Vector3(1f, 1f, 1f));
                Gizmos.DrawCube(new Vector3(0f, 0f, 0f), new Vector3(1f, 1f, 1f));
                Gizmos.DrawIcon(new Vector3(0f, 0f, 0f), null);
                Gizmos.DrawGUITexture(new Rect(0f, 0f, 1f, 1f), null);
                Gizmos.DrawFrustum(new Vector3(0f, 0f, 0f), 60f, 10f, 0.1f, 1.5f);
                return C(Gizmos.color) + " " + Gizmos.matrix.isIdentity;
            });
            Case("probe group", () => {
                LightProbeGroup group = (LightProbeGroup)gameObject.AddComponent(typeof(LightProbeGroup));
                group.probePositions = new Vector3[] { new Vector3(1f, 1f, 1f), new Vector3(0f, 0f, 0f) };
                string afterSet = group.probePositions.Length.ToString();
                group.probePositions = null;
                return afterSet + " " + group.probePositions.Length + " " + group.probePositions.GetType().GetElementType().Name;
            });
        }
    }
}

namespace KavraTests
{
    public class LightProbesCases : LightCaseBase
    {
        public static LightProbes probes;
        public static Renderer probeLit;

        void Start()
        {
            Case("probe set", () => {
                Vector3[] positions = probes.positions;
                float[] coefficients = probes.coefficients;
                return probes.count + " " + probes.cellCount + " " + positions.Length + " " + V(positions[0]) + " " + V(positions[3]) + " | " +
                       coefficients.Length + " " + F(coefficients[0]) + " " + F(coefficients[27 * 3 + 26]);
            });
            Case("interpolated", () => {
                float[] sh = new float[27];
                // The centroid of the one tetrahedron weighs its four probes alike.
                probes.GetInterpolatedLightProbe(new Vector3(2f, 2.5f, 3.5f), probeLit, sh);
                string wrong = Throws(() => probes.GetInterpolatedLightProbe(new Vector3(0f, 0f, 0f), null, new float[26])) + " " +
                               Throws(() => probes.GetInterpolatedLightProbe(new Vector3(0f, 0f, 0f), null, null));
                return F(sh[0]) + " " + F(sh[26]) + " | " + wrong;
            });
            Case("set coefficients", () => {
                string wrong = Throws(() => probes.coefficients = new float[26]) + " " + Throws(() => probes.coefficients = null);
                float[] flat = new float[4 * 27];
                for (int i = 0; i < flat.Length; ++i)
                    flat[i] = 1f;
                probes.coefficients = flat;
                float[] sh = new float[27];
                probes.GetInterpolatedLightProbe(new Vector3(2f, 2.5f, 3.5f), null, sh);
                return wrong + " | " + F(probes.coefficients[5]) + " " + F(sh[13]);
            });
        }
    }

    // Called by the test between draws.
    public class LightPixelCases
    {
        public static void Tint(Light light, float r, float g, float b, float intensity)
        {
            light.color = new Color(r, g, b, 1f);
            light.intensity = intensity;
        }

        // A null element and a destroyed light among two live ones; then no list at all.
        public static void VertexLights(Light first, Light destroyed, Light second)
        {
            Graphics.SetupVertexLights(new Light[] { null, first, destroyed, second });
        }

        public static void NoVertexLights()
        {
            Graphics.SetupVertexLights(null);
        }

        public static void DrawSlot(Material material, Renderer renderer)
        {
            material.SetPass(0);
            renderer.Render(0);
        }

        public static void DrawSlotAt(Material material, Renderer renderer, int index)
        {
            material.SetPass(0);
            renderer.Render(index);
        }
    }
}
