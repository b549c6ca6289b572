using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads.
    public static class EventLog
    {
        static System.Collections.Generic.List<string> s_Entries = new System.Collections.Generic.List<string>();
        public static void Add(string entry) { s_Entries.Add(entry); }
        public static string Take()
        {
            string text = string.Join(" ", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }
    }

    // Meshes built and read from script code.
    public static class MeshProbe
    {
        static string F(float v) { return v.ToString(CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return F(v.x) + "," + F(v.y) + "," + F(v.z); }
        static string Ints(int[] values)
        {
            string[] parts = new string[values.Length];
            for (int i = 0; i < values.Length; ++i)
                parts[i] = values[i].ToString();
            return string.Join(",", parts);
        }

        // A unit quad in the xy plane at z = 0, two triangles facing -z.
        public static Mesh Quad(string name)
        {
            Mesh mesh = new Mesh();
            mesh.name = name;
            mesh.vertices = new Vector3[] {
                new Vector3(-1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 1, 0), new Vector3(1, -1, 0) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        // The right half of clip space at depth 0, built as a script builds geometry.
        public static Mesh RightHalf()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] {
                new Vector3(0, -1, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 0), new Vector3(1, -1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        public static string RoundTrip()
        {
            Mesh mesh = Quad("quad");
            mesh.RecalculateBounds();
            mesh.RecalculateNormals();
            Vector3[] vertices = mesh.vertices;
            Vector2[] uv = mesh.uv;
            Bounds bounds = mesh.bounds;
            return string.Join(" ", new string[] {
                mesh.vertexCount.ToString(), V(vertices[2]), F(uv[1].y), Ints(mesh.triangles),
                mesh.subMeshCount.ToString(), V(bounds.center), V(bounds.extents), V(mesh.normals[0]),
                mesh.colors.Length.ToString(), mesh.colors32.Length.ToString(), mesh.uv2.Length.ToString(),
                ((int)mesh.GetTopology(0)).ToString(), mesh.isReadable.ToString() });
        }

        // A null array counts as an empty one: the channel goes, the vertices stay.
        public static string NullChannels()
        {
            Mesh mesh = Quad("channels");
            mesh.RecalculateNormals();
            mesh.tangents = new Vector4[] { new Vector4(1, 0, 0, 1), new Vector4(1, 0, 0, 1), new Vector4(1, 0, 0, 1), new Vector4(1, 0, 0, 1) };
            mesh.uv2 = mesh.uv;
            mesh.colors32 = new Color32[] { new Color32(1, 2, 3, 4), new Color32(1, 2, 3, 4), new Color32(1, 2, 3, 4),
                                            new Color32(1, 2, 3, 4) };
            string before = mesh.normals.Length + "," + mesh.tangents.Length + "," + mesh.uv.Length + "," +
                            mesh.uv2.Length + "," + mesh.colors.Length;
            mesh.normals = null;
            mesh.tangents = null;
            mesh.uv = null;
            mesh.uv2 = null;
            mesh.colors = null;
            string after = mesh.normals.Length + "," + mesh.tangents.Length + "," + mesh.uv.Length + "," +
                           mesh.uv2.Length + "," + mesh.colors.Length;
            mesh.colors32 = new Color32[] { new Color32(1, 2, 3, 4), new Color32(1, 2, 3, 4), new Color32(1, 2, 3, 4),
                                            new Color32(1, 2, 3, 4) };
            mesh.colors32 = null;
            BoneWeight w = new BoneWeight();
            w.weight0 = 1.0f;
            mesh.boneWeights = new BoneWeight[] { w, w, w, w };
            mesh.boneWeights = null;
            return before + " " + after + " " + mesh.colors32.Length + " " + mesh.boneWeights.Length + " " +
                   mesh.vertexCount + " " + mesh.triangles.Length;
        }

        public static string SubMeshes()
        {
            Mesh mesh = Quad("parts");
            mesh.subMeshCount = 3;
            mesh.SetTriangles(new int[] { 0, 1, 2 }, 1);
            mesh.SetIndices(new int[] { 0, 1, 2, 3 }, MeshTopology.Lines, 2);
            string before = mesh.subMeshCount + ":" + Ints(mesh.GetTriangles(1)) + ":" + Ints(mesh.GetIndices(2)) +
                            ":" + (int)mesh.GetTopology(2);
            mesh.triangles = new int[] { 3, 2, 1 };
            return before + " " + mesh.subMeshCount + ":" + Ints(mesh.triangles);
        }

        public static string Strips()
        {
            Mesh mesh = Quad("strip");
            mesh.SetTriangleStrip(new int[] { 0, 1, 3, 2 }, 0);
            string triangles = Ints(mesh.triangles);
            int[] strip = mesh.GetTriangleStrip(0);
            // The strip found for them draws the same two triangles.
            mesh.SetTriangleStrip(strip, 0);
            int[] again = mesh.triangles;
            System.Array.Sort(again);
            return triangles + " " + strip.Length + " " + Ints(again);
        }

        public static int LockedReads(Mesh mesh)
        {
            int total = mesh.vertices.Length + mesh.triangles.Length + mesh.normals.Length;
            mesh.MarkDynamic();
            mesh.SetTriangleStrip(new int[] { 0, 1, 3 }, 0);
            mesh.RecalculateNormals();
            return total;
        }

        public static string OutOfRange()
        {
            Mesh mesh = Quad("shapes");
            string name = mesh.GetBlendShapeName(0);
            int topology = (int)mesh.GetTopology(-1);
            mesh.subMeshCount = -1;
            return mesh.subMeshCount + " " + (name == null ? "null" : name) + " " + mesh.blendShapeCount + " " + topology + " " +
                   mesh.GetBlendShapeIndex("smile");
        }

        public static string Skin()
        {
            Mesh mesh = Quad("skin");
            BoneWeight w = new BoneWeight();
            w.weight0 = 1.0f;
            w.boneIndex0 = 1;
            mesh.boneWeights = new BoneWeight[] { w, w, w, w };
            mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity, Matrix4x4.identity };
            return mesh.boneWeights.Length + " " + mesh.boneWeights[3].boneIndex0 + " " + mesh.bindposes.Length;
        }

        public static string Combine()
        {
            Mesh a = Quad("a");
            CombineInstance[] parts = new CombineInstance[2];
            parts[0].mesh = a;
            parts[0].transform = Matrix4x4.identity;
            parts[1].transform = Matrix4x4.identity;
            Mesh combined = new Mesh();
            combined.CombineMeshes(parts, true, true);
            return combined.vertexCount + " " + combined.triangles.Length + " " + (parts[1].mesh == null) + " " +
                   (parts[0].mesh == a);
        }

        // Static batching with a record naming a game object instead of a mesh.
        public static string Batch(GameObject notAMesh)
        {
            Mesh a = Quad("a");
            StaticBatchingUtility.MeshInstance[] meshes = new StaticBatchingUtility.MeshInstance[2];
            meshes[0].meshInstanceID = a.GetInstanceID();
            meshes[0].transform = Matrix4x4.identity;
            meshes[0].lightmapTilingOffset = new Vector4(1, 1, 0, 0);
            meshes[1].meshInstanceID = notAMesh.GetInstanceID();
            meshes[1].transform = Matrix4x4.identity;
            Mesh combined = StaticBatchingUtility.InternalCombineVertices(meshes, "Combined Mesh");
            StaticBatchingUtility.SubMeshInstance[] subs = new StaticBatchingUtility.SubMeshInstance[2];
            subs[0].meshInstanceID = a.GetInstanceID();
            subs[0].transform = Matrix4x4.identity;
            subs[1].meshInstanceID = notAMesh.GetInstanceID();
            subs[1].transform = Matrix4x4.identity;
            StaticBatchingUtility.InternalCombineIndices(subs, combined);
            string missing = "none";
            try
            {
                StaticBatchingUtility.InternalCombineIndices(subs, null);
            }
            catch (System.NullReferenceException)
            {
                missing = "NullReferenceException";
            }
            return combined.name + " " + combined.vertexCount + " " + combined.subMeshCount + " " +
                   combined.isReadable + " " + missing;
        }

        public static string Filter(GameObject holder)
        {
            MeshFilter filter = (MeshFilter)holder.GetComponent(typeof(MeshFilter));
            Mesh shared = Quad("shared");
            filter.sharedMesh = shared;
            bool same = filter.sharedMesh == shared;
            Mesh own = filter.mesh;
            Mesh again = filter.mesh;
            return same + " " + (own != shared) + " " + (own == again) + " " + (filter.sharedMesh == own) + " " +
                   own.vertexCount;
        }

        // The renderer's bounds before and after its mesh is destroyed.
        public static string BoundsWithoutMesh(GameObject holder)
        {
            MeshFilter filter = (MeshFilter)holder.GetComponent(typeof(MeshFilter));
            Renderer renderer = (Renderer)holder.GetComponent(typeof(Renderer));
            Mesh mesh = Quad("doomed");
            filter.sharedMesh = mesh;
            Bounds before = renderer.bounds;
            Object.DestroyImmediate(mesh);
            Bounds after = renderer.bounds;
            return V(before.center) + " " + V(before.extents) + " " + V(after.center) + " " + V(after.extents);
        }

        public static string BakeNull(GameObject holder)
        {
            SkinnedMeshRenderer skin = (SkinnedMeshRenderer)holder.GetComponent(typeof(SkinnedMeshRenderer));
            skin.quality = (SkinQuality)7;
            skin.sharedMesh = Quad("skinned");
            string text = (int)skin.quality + " " + skin.sharedMesh.name;
            try
            {
                skin.BakeMesh(null);
                text += " none";
            }
            catch (System.NullReferenceException)
            {
                text += " NullReferenceException";
            }
            return text;
        }
    }
}
