using System;
using System.Reflection;
using System.Runtime.InteropServices;
using KavraEngine;

namespace KavraSample
{
    // The wrong-class reference game's script, on a game object whose mesh filter's stored mesh is a
    // texture: it reads the filter's mesh, hands the engine a texture typed as a mesh (through an
    // overlay of two reference fields, which the type system does not stop) as the object of the
    // mesh calls and as the filter's new mesh, puts a texture's ID into a combine record, logs what
    // each gives and quits. "none" is a null reference; a call on an object the engine refuses
    // raises NullReferenceException.
    public class WrongClassReferences : MonoBehaviour
    {
        [StructLayout(LayoutKind.Explicit)]
        struct TextureAsMesh
        {
            [FieldOffset(0)] public Texture2D texture;
            [FieldOffset(0)] public Mesh mesh;
        }

        delegate void Attempt();

        static string Try(Attempt attempt)
        {
            try
            {
                attempt();
                return "ran";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static string Describe(Mesh mesh)
        {
            return ReferenceEquals(mesh, null) ? "none" : mesh.GetType().Name;
        }

        void Start()
        {
            MeshFilter filter = GetComponent<MeshFilter>();
            Debug.Log("Stored sharedMesh: " + Describe(filter.sharedMesh));

            Texture2D texture = new Texture2D(4, 4);
            texture.SetPixel(1, 1, new Color(1.0f, 0.5f, 0.25f, 1.0f));
            TextureAsMesh overlay = new TextureAsMesh();
            overlay.texture = texture;
            Mesh confused = overlay.mesh;
            int vertices = -1;
            Debug.Log("Texture as a mesh: vertexCount " + Try(() => { vertices = confused.vertexCount; }) +
                      ", bounds " + Try(() => { confused.bounds = new Bounds(new Vector3(0.0f, 0.0f, 0.0f), new Vector3(1.0f, 1.0f, 1.0f)); }) +
                      ", subMeshCount " + Try(() => { confused.subMeshCount = 3; }) +
                      ", Clear " + Try(() => { confused.Clear(); }));

            filter.sharedMesh = confused;
            Debug.Log("Script-set sharedMesh: " + Describe(filter.sharedMesh));

            object record = new CombineInstance();
            typeof(CombineInstance).GetField("m_MeshInstanceID", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(record, texture.GetInstanceID());
            Debug.Log("Combine record's mesh: " + Describe(((CombineInstance)record).mesh));

            Color pixel = texture.GetPixel(1, 1);
            Debug.Log("Texture after: " + texture.width + " x " + texture.height + ", pixel " +
                      (pixel.r > 0.99f && pixel.g > 0.49f && pixel.g < 0.51f ? "kept" : "changed"));
            Application.Quit();
        }
    }
}
