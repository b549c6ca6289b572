using System;
using KavraEngine;

namespace KavraTests
{
    // Each case logs one line "<case>: <results>"; a case that throws logs the exception's type.
    public class RendererCases : MonoBehaviour
    {
        public static Material a;
        public static Material b;
        public static Material gone;
        public static int mesh;

        static void Case(string name, Func<string> run)
        {
            string result;
            try { result = run(); }
            catch (Exception e) { result = e.GetType().Name; }
            Debug.Log(name + ": " + result);
        }

        static string F(float v) { return v.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }
        static string Throws(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name + (e.Message.Length > 0 ? "(" + e.Message + ")" : ""); }
        }
        static string Names(Material[] materials)
        {
            string[] names = new string[materials.Length];
            for (int i = 0; i < materials.Length; ++i)
                names[i] = materials[i] == null ? "null" : materials[i].name;
            return string.Join(",", names);
        }

        void Start()
        {
            Renderer r = (Renderer)GetComponent(typeof(MeshRenderer));

            Case("space", () => {
                Bounds bounds = r.bounds;
                Matrix4x4 toWorld = r.localToWorldMatrix;
                Matrix4x4 toLocal = r.worldToLocalMatrix;
                // Before any subset is set: the renderer draws with its own transform.
                return V(bounds.center) + " " + V(bounds.extents) + " | " + F(toWorld.m03) + " " + F(toWorld.m13) + " " + F(toWorld.m23) + " " + F(toLocal.m03) + " " + F(toLocal.m00);
            });
            Case("slots", () => {
                r.sharedMaterials = new Material[0];
                string empty = (r.sharedMaterial == null) + " " + r.sharedMaterials.Length;
                Material own = r.material;
                string made = own.name + " " + r.sharedMaterials.Length + " " + (r.sharedMaterial == own);
                r.sharedMaterials = new Material[0];
                r.sharedMaterial = null;
                string cleared = Names(r.sharedMaterials);
                return empty + " | " + made + " | " + cleared;
            });
            Case("arrays", () => {
                r.sharedMaterials = new Material[] { a, gone, b };
                string shared = Names(r.sharedMaterials) + " " + (r.sharedMaterials[0] == a);
                r.materials = new Material[] { b, a };
                string instanced = Names(r.materials) + " " + Names(r.sharedMaterials);
                string same = (r.materials[0] == r.sharedMaterials[0]).ToString();
                r.material = a;
                string first = Names(r.sharedMaterials);
                return shared + " | " + instanced + " " + same + " | " + first;
            });
            Case("null arrays", () => Throws(() => r.sharedMaterials = null) + " " + Throws(() => r.materials = null) + " " + r.sharedMaterials.Length);
            Case("subsets", () => {
                r.sharedMaterials = new Material[] { a, b };
                r.SetSubsetIndex(5, 1);
                // Subsets make a mesh renderer part of its mesh's static batch.
                string grown = r.sharedMaterials.Length + " " + r.isPartOfStaticBatch + " " + (r.staticBatchIndex == mesh);
                r.SetSubsetIndex(-1, 3);
                r.SetSubsetIndex(int.MaxValue, 3);
                return grown + " | " + r.sharedMaterials.Length;
            });
            Case("sorting", () => {
                r.sortingOrder = 40000;
                string wrapped = r.sortingOrder.ToString();
                r.sortingOrder = -40000;
                wrapped += " " + r.sortingOrder;
                r.sortingOrder = 7;
                r.sortingLayerName = "No such layer";
                r.sortingLayerID = 12345;
                return wrapped + " " + r.sortingOrder + " | [" + r.sortingLayerName + "] " + r.sortingLayerID;
            });
            Case("lightmap", () => {
                string initial = r.lightmapIndex.ToString();
                r.lightmapIndex = 3;
                string three = r.lightmapIndex.ToString();
                r.lightmapIndex = -2;
                string bad = r.lightmapIndex.ToString();
                r.lightmapIndex = 254;
                string top = r.lightmapIndex.ToString();
                r.lightmapIndex = 256;
                r.lightmapTilingOffset = new Vector4(2f, 3f, 0.5f, 0.25f);
                Vector4 st = r.lightmapTilingOffset;
                return initial + " " + three + " " + bad + " " + top + " " + r.lightmapIndex + " | " + F(st.x) + " " + F(st.y) + " " + F(st.z) + " " + F(st.w);
            });
            Case("flags", () => {
                r.castShadows = false;
                r.receiveShadows = false;
                r.useLightProbes = true;
                string set = r.castShadows + " " + r.receiveShadows + " " + r.useLightProbes;
                r.enabled = false;
                string off = r.enabled.ToString();
                r.enabled = true;
                return set + " | " + off + " " + r.enabled + " " + r.isVisible;
            });
            Case("references", () => {
                r.lightProbeAnchor = transform;
                r.staticBatchRootTransform = transform;
                string both = (r.lightProbeAnchor == transform) + " " + (r.staticBatchRootTransform == transform);
                r.lightProbeAnchor = null;
                r.staticBatchRootTransform = null;
                return both + " | " + (r.lightProbeAnchor == null) + " " + (r.staticBatchRootTransform == null);
            });
            Case("property blocks", () => {
                MaterialPropertyBlock set = new MaterialPropertyBlock();
                set.AddFloat("_Amount", 2.5f);
                r.SetPropertyBlock(set);
                set.AddFloat("_Other", 1f);
                MaterialPropertyBlock got = new MaterialPropertyBlock();
                got.AddFloat("_Stale", 9f);
                r.GetPropertyBlock(got);
                string copied = F(got.GetFloat("_Amount")) + " " + F(got.GetFloat("_Other")) + " " + F(got.GetFloat("_Stale"));
                string missing = Throws(() => r.GetPropertyBlock(null));
                r.SetPropertyBlock(null);
                r.GetPropertyBlock(got);
                return copied + " | " + missing + " | " + F(got.GetFloat("_Amount"));
            });
            Case("render", () => Throws(() => r.Render(0)));
            Case("destroyed", () => {
                GameObject other = new GameObject("other");
                Renderer dead = (Renderer)other.AddComponent(typeof(MeshRenderer));
                DestroyImmediate(dead);
                return Throws(() => { bool e = dead.enabled; }) + " " + Throws(() => dead.sharedMaterials = new Material[0]) + " " + Throws(() => dead.SetSubsetIndex(0, 0)) + " " + Throws(() => dead.Render(0));
            });
        }
    }
}
