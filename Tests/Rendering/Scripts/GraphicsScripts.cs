using System;
using System.Collections.Generic;
using System.Reflection;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads.
    public static class EventLog
    {
        static List<string> s_Entries = new List<string>();
        public static string pendingLabel = "";

        public static void Add(string entry) { s_Entries.Add(entry); }

        public static string Take()
        {
            string text = string.Join(" ", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }
    }

    // The test hands these in.
    public static class GraphicsInputs
    {
        public static Material material;
        public static Mesh mesh;
        public static RenderTexture target;
        public static RenderTexture other;
        public static Texture texture;
    }

    // One case per method: each logs what it saw; the test checks the entries and the engine's log.
    public static class GraphicsCases
    {
        static void Log(string name, bool value) { EventLog.Add(name + "=" + (value ? "yes" : "no")); }

        public static void BeginWithAnInvalidMode()
        {
            foreach (int mode in new int[] { 2, 0, 3, 6, 8 })
            {
                try
                {
                    GL.Begin(mode);
                    EventLog.Add(mode + ":began");
                }
                catch (KavraException e)
                {
                    EventLog.Add(mode + ":" + e.Message.Replace(' ', '_'));
                }
            }
        }

        public static void BeginWithQuads()
        {
            GL.Begin(GL.QUADS);
            GL.End();
            EventLog.Add("quads-ok");
        }

        static Matrix4x4 Translation(float x)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m03 = x;
            return m;
        }

        // Sixteen pushes: the last is refused; a pop then restores what the fifteenth saved.
        public static void SixteenPushes()
        {
            for (int i = 1; i <= 16; ++i)
            {
                GL.modelview = Translation(i);
                GL.PushMatrix();
            }
            GL.modelview = Translation(100);
            GL.PopMatrix();
            EventLog.Add("restored=" + GL.modelview.m03);
            for (int i = 0; i < 14; ++i)
                GL.PopMatrix();
            EventLog.Add("bottom=" + GL.modelview.m03);
        }

        public static void PopWithoutPush()
        {
            GL.modelview = Translation(7);
            GL.PopMatrix();
            EventLog.Add("after-pop=" + GL.modelview.m03);
        }

        static bool IsIdentity(Matrix4x4 m)
        {
            Matrix4x4 i = Matrix4x4.identity;
            return m.m00 == i.m00 && m.m11 == i.m11 && m.m22 == i.m22 && m.m33 == i.m33 && m.m01 == 0 && m.m10 == 0 &&
                   m.m03 == 0 && m.m30 == 0 && m.m12 == 0 && m.m23 == 0;
        }

        public static void PropertyBlockGetters()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            Log("identity", IsIdentity(block.GetMatrix("_Missing")));
            Vector4 v = block.GetVector("_Missing");
            Log("zeros", v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0);
            EventLog.Add("float=" + block.GetFloat("_Missing"));
            block.AddFloat("_Twice", 1.5f);
            block.AddFloat("_Twice", 2.5f);
            EventLog.Add("first=" + block.GetFloat("_Twice"));
            block.AddVector("_V", new Vector4(1, 2, 3, 4));
            EventLog.Add("vector=" + block.GetVector("_V").z);
            Matrix4x4 m = Translation(3);
            block.AddMatrix("_M", m);
            EventLog.Add("matrix=" + block.GetMatrix("_M").m03);
            block.AddTexture("_Tex", null);
            Log("no-texture", block.GetTexture("_Tex") == null);
            block.AddTexture("_Tex", GraphicsInputs.texture);
            Log("texture", block.GetTexture("_Tex") == GraphicsInputs.texture);
            block.Clear();
            EventLog.Add("cleared=" + block.GetFloat("_Twice"));
        }

        public static void PlanesAABB()
        {
            Plane[] planes = new Plane[] { new Plane(new Vector3(1, 0, 0), 0) };
            // Centre 1 to the positive side, extent 1: the box touches the plane.
            Log("touching", GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(1, 0, 0), new Vector3(2, 2, 2))));
            Log("behind", GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(-2, 0, 0), new Vector3(2, 2, 2))));
            Log("empty", GeometryUtility.TestPlanesAABB(new Plane[0], new Bounds(new Vector3(-2, 0, 0), new Vector3(2, 2, 2))));
            Plane[] many = new Plane[32];
            Log("thirty-two", GeometryUtility.TestPlanesAABB(many, new Bounds(new Vector3(0, 0, 0), new Vector3(2, 2, 2))));
            // An orthographic box of -1..1: its left plane faces +x at x = -1.
            Plane[] frustum = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.Ortho(-1, 1, -1, 1, 0.1f, 10));
            EventLog.Add("frustum=" + frustum.Length + ":" + frustum[0].normal.x + ":" + frustum[0].distance);
            Log("inside", GeometryUtility.TestPlanesAABB(frustum, new Bounds(new Vector3(0, 0, -5), new Vector3(1, 1, 1))));
            Log("outside", GeometryUtility.TestPlanesAABB(frustum, new Bounds(new Vector3(5, 0, -5), new Vector3(1, 1, 1))));
        }

        static string Rounded(float v) { return Math.Round(v, 3).ToString(System.Globalization.CultureInfo.InvariantCulture); }

        // An orthographic camera at the origin looking down +z, 2 wide per unit of height: x = -2..2,
        // z = 0.5..10; a null camera raises.
        public static void DrawMeshForCamera(Camera camera)
        {
            Graphics.DrawMesh(GraphicsInputs.mesh, Matrix4x4.identity, GraphicsInputs.material, 0, camera);
        }

        public static void FrustumOfACamera(Camera camera)
        {
            camera.orthographic = true;
            camera.orthographicSize = 1f;
            camera.aspect = 2f;
            camera.nearClipPlane = 0.5f;
            camera.farClipPlane = 10f;
            Plane[] p = GeometryUtility.CalculateFrustumPlanes(camera);
            EventLog.Add("planes=" + p.Length + " left=" + Rounded(p[0].normal.x) + ":" + Rounded(p[0].distance) +
                         " right=" + Rounded(p[1].normal.x) + ":" + Rounded(p[1].distance) +
                         " near=" + Rounded(p[4].normal.z) + ":" + Rounded(p[4].distance) +
                         " far=" + Rounded(p[5].normal.z) + ":" + Rounded(p[5].distance));
            Log("in-view", GeometryUtility.TestPlanesAABB(p, new Bounds(new Vector3(1.5f, 0, 5), new Vector3(0.5f, 0.5f, 0.5f))));
            Log("beside", GeometryUtility.TestPlanesAABB(p, new Bounds(new Vector3(3f, 0, 5), new Vector3(0.5f, 0.5f, 0.5f))));
            try
            {
                GeometryUtility.CalculateFrustumPlanes((Camera)null);
                EventLog.Add("null=no-raise");
            }
            catch (NullReferenceException)
            {
                EventLog.Add("null=raises");
            }
        }

        static void ExtractInto(Plane[] planes)
        {
            MethodInfo extract = typeof(GeometryUtility).GetMethod("INTERNAL_CALL_Internal_ExtractPlanes",
                                                                   BindingFlags.NonPublic | BindingFlags.Static);
            object[] arguments = new object[] { planes, Matrix4x4.Ortho(-1, 1, -1, 1, 0.1f, 10) };
            extract.Invoke(null, arguments);
        }

        // Five planes would be written past their end: refused, the array untouched.
        public static void ExtractIntoFivePlanes()
        {
            Plane[] planes = new Plane[5];
            ExtractInto(planes);
            Log("untouched", planes[0].normal.x == 0 && planes[4].distance == 0);
            planes = new Plane[7];
            ExtractInto(planes);
            Log("seven", planes[0].normal.x == 1 && planes[6].normal.x == 0);
        }

        public static void ColorBufferCounts()
        {
            RenderTexture rt = GraphicsInputs.target;
            Graphics.SetRenderTarget(new RenderBuffer[0], rt.depthBuffer);
            Graphics.SetRenderTarget(new RenderBuffer[] { rt.colorBuffer, rt.colorBuffer, rt.colorBuffer, rt.colorBuffer,
                                                          rt.colorBuffer }, rt.depthBuffer);
            Log("screen", RenderTexture.active == null);
        }

        static RenderBuffer WithPointer(RenderBuffer buffer, IntPtr pointer)
        {
            object boxed = buffer;
            typeof(RenderBuffer).GetField("m_BufferPtr", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(boxed, pointer);
            return (RenderBuffer)boxed;
        }

        static RenderBuffer WithTexture(RenderBuffer buffer, int instanceID)
        {
            object boxed = buffer;
            typeof(RenderBuffer).GetField("m_RenderTextureInstanceID", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(boxed, instanceID);
            return (RenderBuffer)boxed;
        }

        // Handles that no render texture gave out, or another texture's, never reach the device.
        public static void ForgedRenderBuffers()
        {
            RenderTexture rt = GraphicsInputs.target;
            RenderTexture other = GraphicsInputs.other;
            RenderBuffer color = rt.colorBuffer, depth = rt.depthBuffer;
            Graphics.SetRenderTarget(WithPointer(color, new IntPtr(0x1234)), depth);
            Log("forged-color", RenderTexture.active == null);
            Graphics.SetRenderTarget(color, WithPointer(depth, new IntPtr(0x5678)));
            Log("forged-depth", RenderTexture.active == null);
            Graphics.SetRenderTarget(WithTexture(other.colorBuffer, rt.GetInstanceID()), depth);
            Log("other-texture", RenderTexture.active == null);
            Graphics.SetRenderTarget(color, WithTexture(color, rt.GetInstanceID()));
            Log("color-as-depth", RenderTexture.active == null);
            Graphics.SetRenderTarget(WithPointer(new RenderBuffer(), new IntPtr(0x1234)), new RenderBuffer());
            Log("forged-screen", RenderTexture.active == null);
            Graphics.SetRenderTarget(WithTexture(color, 987654), depth);
            Log("no-texture", RenderTexture.active == null);
            Graphics.SetRenderTarget(new RenderBuffer[] { color, WithPointer(color, new IntPtr(0x99)) }, depth);
            Log("forged-second", RenderTexture.active == null);
            // The real buffers are taken, and read back as the active ones.
            Graphics.SetRenderTarget(color, depth);
            Log("real", RenderTexture.active == rt);
            RenderBuffer active = Graphics.activeColorBuffer;
            Graphics.SetRenderTarget(active, Graphics.activeDepthBuffer);
            Log("round-trip", RenderTexture.active == rt);
            // Mixing the screen and a texture is refused with its own message.
            Graphics.SetRenderTarget(color, new RenderBuffer());
            Log("still-rt", RenderTexture.active == rt);
            Graphics.SetRenderTarget(new RenderBuffer(), new RenderBuffer());
            Log("back-to-screen", RenderTexture.active == null);
        }

        public static void DrawMeshNowWithoutPass()
        {
            Graphics.DrawMeshNow(GraphicsInputs.mesh, Matrix4x4.identity);
            EventLog.Add("no-pass");
        }

        public static void DrawMeshNowWithoutMesh()
        {
            GraphicsInputs.material.SetPass(0);
            try
            {
                Graphics.DrawMeshNow(null, Matrix4x4.identity);
                EventLog.Add("drawn");
            }
            catch (NullReferenceException)
            {
                EventLog.Add("null-mesh");
            }
        }

        public static void BlitWithoutMaterial()
        {
            Graphics.Blit(GraphicsInputs.target, GraphicsInputs.other, null);
            Graphics.BlitMultiTap(GraphicsInputs.target, GraphicsInputs.other, null, new Vector2(0, 0));
            EventLog.Add("no-material");
        }
    }

    // Drawing into the target render texture over a black clear.
    public static class GraphicsDraws
    {
        static void Begin()
        {
            RenderTexture.active = GraphicsInputs.target;
            GL.Viewport(new Rect(0, 0, GraphicsInputs.target.width, GraphicsInputs.target.height));
            GL.Clear(true, true, new Color(0, 0, 0, 1));
            GL.PushMatrix();
            GL.LoadOrtho();
        }

        static void Finish()
        {
            GL.PopMatrix();
        }

        // A quad over the middle of the target in a colour the pass takes from the vertices.
        public static void Quad()
        {
            Begin();
            GraphicsInputs.material.SetPass(0);
            GL.Begin(GL.QUADS);
            GL.Color(new Color(0.25f, 0.5f, 0.75f, 1));
            GL.Vertex3(0.25f, 0.25f, 0);
            GL.Vertex3(0.75f, 0.25f, 0);
            GL.Vertex3(0.75f, 0.75f, 0);
            GL.Vertex3(0.25f, 0.75f, 0);
            GL.End();
            Finish();
        }

        // The test's mesh (a unit quad around the origin) scaled and moved to the right half.
        public static void MeshNow()
        {
            Begin();
            GraphicsInputs.material.SetPass(0);
            Matrix4x4 m = Matrix4x4.TRS(new Vector3(0.75f, 0.5f, 0), Quaternion.identity, new Vector3(0.5f, 1, 1));
            Graphics.DrawMeshNow(GraphicsInputs.mesh, m);
            Finish();
        }

        // A camera draws into the target: the material's quad through Graphics.DrawMesh with a block
        // holding a blue "_Color" (bottom left), and without a block (bottom right).
        public static void DrawMeshWithABlock()
        {
            GameObject viewer = new GameObject("Block Viewer");
            Camera camera = viewer.AddComponent<Camera>();
            camera.enabled = false;
            camera.orthographic = true;
            camera.orthographicSize = 1f;
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.backgroundColor = new Color(0, 0, 0, 1);
            camera.targetTexture = GraphicsInputs.target;
            viewer.transform.position = new Vector3(0, 0, -5);
            MaterialPropertyBlock blue = new MaterialPropertyBlock();
            blue.AddColor("_Color", new Color(0, 0, 1, 1));
            Vector3 half = new Vector3(0.5f, 0.5f, 1);
            Graphics.DrawMesh(GraphicsInputs.mesh, Matrix4x4.TRS(new Vector3(-0.5f, -0.5f, 0), Quaternion.identity, half),
                              GraphicsInputs.material, 0, camera, 0, blue);
            Graphics.DrawMesh(GraphicsInputs.mesh, Matrix4x4.TRS(new Vector3(0.5f, -0.5f, 0), Quaternion.identity, half),
                              GraphicsInputs.material, 0, camera);
            camera.Render();
            camera.targetTexture = null;
            KavraEngine.Object.DestroyImmediate(viewer);
        }

        // The target through the material into the other texture.
        public static void BlitInto()
        {
            Graphics.Blit(GraphicsInputs.target, GraphicsInputs.other, GraphicsInputs.material);
        }
    }
}
