using System;
using System.Reflection;
using KavraEngine;

namespace KavraTests
{
    // Each case logs one line "<case>: <results>"; a case that throws logs the exception's type.
    public class ShaderCaseBase : MonoBehaviour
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
        protected static string Throws(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name; }
        }
    }

    public class MaterialCases : ShaderCaseBase
    {
        public static Texture texture;
        public static Material lastMade;

        void Start()
        {
            Shader tint = Shader.Find("Test/Tint");
            Material m = new Material(tint);
            m.name = "Tinted";

            Case("colour", () => {
                Material coloured = new Material(tint);
                lastMade = coloured;
                coloured.SetColor("_Color", new Color(0.5f, 0.25f, 1f, 0.5f));
                return C(coloured.GetColor("_Color")) + " | " + C(coloured.color);
            });
            Case("keywords", () => {
                m.EnableKeyword("KW_A");
                m.EnableKeyword("KW_B");
                m.EnableKeyword("KW_A");
                string both = string.Join(",", m.shaderKeywords);
                m.DisableKeyword("KW_A");
                string one = string.Join(",", m.shaderKeywords);
                m.shaderKeywords = new string[] { "KW_X", "KW_Y" };
                string set = string.Join(",", m.shaderKeywords);
                m.shaderKeywords = null;
                return both + " | " + one + " | " + set + " | " + m.shaderKeywords.Length;
            });
            Case("tags", () => m.GetTag("RenderType", false, "none") + " | " + m.GetTag("Missing", false, "none") + " | [" + m.GetTag("Missing", true) + "]");
            Case("queues", () => {
                string first = m.renderQueue + " " + tint.renderQueue;
                m.renderQueue = 3100;
                string custom = m.renderQueue.ToString();
                m.renderQueue = -1;
                return first + " | " + custom + " | " + m.renderQueue;
            });
            Case("setpass", () => m.passCount + " " + m.SetPass(-1) + " " + m.SetPass(m.passCount) + " " + m.SetPass(0));
            Case("lerp", () => {
                Material a = new Material(tint);
                Material b = new Material(tint);
                a.SetFloat("_Amount", 2f);
                b.SetFloat("_Amount", 4f);
                a.SetColor("_Color", new Color(0f, 0f, 0f, 0f));
                b.SetColor("_Color", new Color(1f, 1f, 1f, 1f));
                m.Lerp(a, b, 0.5f);
                string half = F(m.GetFloat("_Amount"));
                m.Lerp(a, b, 1.7f);
                string over = F(m.GetFloat("_Amount"));
                m.Lerp(a, b, -3f);
                string under = F(m.GetFloat("_Amount"));
                return half + " " + over + " " + under + " | " + Throws(() => m.Lerp(null, b, 0.5f));
            });
            Case("instancing", () => {
                m.SetFloat("_Amount", 7f);
                Material copy = new Material(m);
                Material fromText = new Material("Shader \"Test/FromText\" { SubShader { Pass { Color (1,0,0,1) } } }");
                return F(copy.GetFloat("_Amount")) + " " + (copy.shader == tint) + " | " + fromText.shader.name + " " +
                       fromText.passCount + " | " + Throws(() => new Material((Shader)null)) + " " + Throws(() => new Material((Material)null));
            });
            Case("properties", () => {
                m.SetTextureOffset("_MainTex", new Vector2(0.25f, 0.5f));
                m.SetTextureScale("_MainTex", new Vector2(2f, 3f));
                Vector2 o = m.GetTextureOffset("_MainTex");
                Vector2 s = m.mainTextureScale;
                Matrix4x4 id = m.GetMatrix("_NoMatrix");
                Matrix4x4 t = new Matrix4x4();
                t.m03 = 5f;
                m.SetMatrix("_TestMatrix", t);
                return F(o.x) + " " + F(o.y) + " " + F(s.x) + " " + F(s.y) + " | " + F(id.m00) + F(id.m11) + F(id.m01) + " " + F(m.GetMatrix("_TestMatrix").m03) +
                       " | " + m.HasProperty("_Color") + " " + m.HasProperty("_Nothing");
            });
            Case("textures", () => {
                bool none = m.mainTexture == null;
                m.mainTexture = texture;
                bool set = m.GetTexture("_MainTex") == texture;
                m.SetTexture("_MainTex", null);
                return none + " " + set + " " + (m.mainTexture == null);
            });
            Case("shader", () => {
                Material bare = new Material(tint);
                bare.shader = null;
                return (bare.shader != null) + " " + (bare.shader != tint);
            });
            Case("copy", () => {
                Material target = new Material(tint);
                string quiet = Throws(() => target.CopyPropertiesFromMaterial(null));
                target.CopyPropertiesFromMaterial(m);
                Material gone = new Material(tint);
                KavraEngine.Object.DestroyImmediate(gone);
                return quiet + " " + F(target.GetFloat("_Amount")) + " | " + Throws(() => gone.CopyPropertiesFromMaterial(m)) + " " +
                       Throws(() => gone.SetFloat("_Amount", 1f)) + " " + Throws(() => { int q = gone.renderQueue; if (q == 12345) Debug.Log(""); });
            });
            // One property set again and again while its maps change underneath: copied over from another
            // material, blended in place, an undeclared property set in between.
            Case("repeated sets", () => {
                Material r = new Material(tint);
                Material other = new Material(tint);
                other.SetFloat("_Amount", 9f);
                int id = Shader.PropertyToID("_Amount");
                int extra = Shader.PropertyToID("_NotDeclared");
                for (int i = 0; i < 3; ++i)
                    r.SetFloat(id, i);
                string first = F(r.GetFloat(id));
                r.CopyPropertiesFromMaterial(other);
                string copied = F(r.GetFloat(id));
                for (int i = 0; i < 3; ++i)
                    r.SetFloat(id, 10 + i);
                string after = F(r.GetFloat(id)) + " " + F(other.GetFloat(id));
                r.Lerp(other, other, 0.5f);
                string lerped = F(r.GetFloat(id));
                r.SetFloat(id, 5f);
                r.SetFloat(id, 6f);
                string again = F(r.GetFloat(id));
                r.SetFloat(extra, 1f);
                r.SetFloat(extra, 2f);
                r.SetFloat(id, 8f);
                Material copy = new Material(r);
                copy.SetFloat(id, 4f);
                return first + " " + copied + " | " + after + " | " + lerped + " " + again + " | " + F(r.GetFloat(extra)) + " " +
                       F(r.GetFloat(id)) + " " + F(copy.GetFloat(id));
            });
        }
    }

    public class ShaderCases : ShaderCaseBase
    {
        public static Texture texture;

        void Start()
        {
            Case("find", () => {
                Shader found = Shader.Find("Test/Tint");
                Shader renamed = Shader.Find(" Diffuse");
                return (found != null) + " " + found.name + " | " + (Shader.Find("No/Such") == null) + " | " + renamed.name;
            });
            Case("builtin", () => {
                MethodInfo findBuiltin = typeof(Shader).GetMethod("FindBuiltin", BindingFlags.NonPublic | BindingFlags.Static);
                Shader builtin = (Shader)findBuiltin.Invoke(null, new object[] { "Internal-Tint.shader" });
                Shader missing = (Shader)findBuiltin.Invoke(null, new object[] { "Nothing.shader" });
                return builtin.name + " " + (missing == null);
            });
            Case("ids", () => {
                int color = Shader.PropertyToID("_Color");
                return (color == Shader.PropertyToID("_Color")) + " " + (color != Shader.PropertyToID("_Other")) + " " + Shader.PropertyToID(null);
            });
            Case("lod", () => {
                Shader lod = Shader.Find("Test/LOD");
                string first = lod.maximumLOD + " " + Shader.globalMaximumLOD + " " + lod.isSupported + " " + lod.renderQueue;
                lod.maximumLOD = 200;
                return first + " | " + lod.maximumLOD;
            });
            Case("globals", () => {
                Shader.SetGlobalColor("_GlobalColour", new Color(0.5f, 0.5f, 0.5f, 1f));
                Shader.SetGlobalFloat("_GlobalFloat", 3f);
                Matrix4x4 mat = new Matrix4x4();
                mat.m00 = 1f; mat.m13 = 9f;
                Shader.SetGlobalMatrix("_GlobalMatrix", mat);
                Shader.SetGlobalBuffer("_GlobalBuffer", null);
                return Throws(() => Shader.SetGlobalTexture("_GlobalTex", null));
            });
            Case("slots", () => {
                Shader.SetGlobalTexGenMode("_NoSlot", TexGenMode.SphereMap);
                Shader.SetGlobalTextureMatrixName("_NoSlot", "_SlotMatrix");
                Shader.SetGlobalTexture("_GlobalTex", texture);
                Shader.SetGlobalTexGenMode("_GlobalTex", TexGenMode.EyeLinear);
                Shader.SetGlobalTextureMatrixName("", "_SlotMatrix");
                Shader.SetGlobalTextureMatrixName("_GlobalTex", "");
                Shader.SetGlobalTextureMatrixName("_GlobalTex", "_SlotMatrix");
                return "done";
            });
            Case("keywords", () => {
                Shader.EnableKeyword("GLOBAL_KW");
                Shader.DisableKeyword("GLOBAL_OTHER");
                return "done";
            });
        }

        // The pixel cases: the global tint and keyword, then the material's pass for the next draw.
        public static bool TintPass(Material material, float r, float g, float b, bool red)
        {
            Shader.SetGlobalColor(Shader.PropertyToID("_GlobalTint"), new Color(r, g, b, 1f));
            if (red)
                Shader.EnableKeyword("TINT_RED");
            else
                Shader.DisableKeyword("TINT_RED");
            return material.SetPass(0);
        }

        public static bool LodPass(int pass)
        {
            Material material = new Material(Shader.Find("Test/LOD"));
            material.name = "Layered";
            return material.SetPass(pass);
        }
    }
}
