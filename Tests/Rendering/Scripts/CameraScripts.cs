using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads between tests (nothing is logged here).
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

    // Camera.RenderToCubemap from script: each form's answer for the targets it is handed.
    public static class CubemapProbe
    {
        public static string Refusals(Camera camera, RenderTexture flat)
        {
            bool nullCubemap = camera.RenderToCubemap((Cubemap)null);
            bool nullTexture = camera.RenderToCubemap((RenderTexture)null, 1);
            bool flatTexture = camera.RenderToCubemap(flat);
            return nullCubemap + " " + nullTexture + " " + flatTexture;
        }

        public static string Render(Camera camera, Cubemap cubemap, RenderTexture cube)
        {
            return camera.RenderToCubemap(cubemap, 1 << 2) + " " + camera.RenderToCubemap(cube);
        }
    }
}

namespace KavraTests
{
    // The camera's script calls, one answer per case, for the table of the camera binding tests.
    public static class CameraTable
    {
        static string F(float v) { return v.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return F(v.x) + "," + F(v.y) + "," + F(v.z); }

        static string Raise(System.Action action)
        {
            try { action(); return "none"; }
            catch (System.Exception e) { return e.GetType().Name + ":" + e.Message; }
        }

        static float Sum(float[] values)
        {
            float sum = 0;
            foreach (float v in values) sum += v;
            return sum;
        }

        public static string LayerCull31(Camera camera) { return Raise(() => camera.layerCullDistances = new float[31]); }
        public static string LayerCull33(Camera camera) { return Raise(() => camera.layerCullDistances = new float[33]); }
        public static string LayerCullNull(Camera camera) { return Raise(() => camera.layerCullDistances = null); }
        public static string LayerCullKept(Camera camera)
        {
            float[] seven = new float[32];
            for (int i = 0; i < 32; ++i) seven[i] = 7;
            camera.layerCullDistances = seven;
            try { camera.layerCullDistances = new float[31]; } catch (KavraException) {}
            float[] read = camera.layerCullDistances;
            return read.Length + " " + F(Sum(read));
        }
        public static string LayerCull32(Camera camera)
        {
            float[] values = new float[32];
            for (int i = 0; i < 32; ++i) values[i] = i;
            camera.layerCullDistances = values;
            float[] read = camera.layerCullDistances;
            return read.Length + " " + F(read[5]) + " " + F(Sum(read));
        }
        public static string WorldToScreen(Camera camera) { return V(camera.WorldToScreenPoint(new Vector3(0, 0, 10))); }
        public static string WorldToScreenRight(Camera camera) { return V(camera.WorldToScreenPoint(new Vector3(5, 0, 10))); }
        public static string WorldToViewport(Camera camera) { return V(camera.WorldToViewportPoint(new Vector3(0, 0, 10))); }
        public static string ScreenToWorldCentre(Camera camera) { return V(camera.ScreenToWorldPoint(new Vector3(100, 50, 5))); }
        public static string ScreenToWorldRight(Camera camera) { return V(camera.ScreenToWorldPoint(new Vector3(200, 50, 10))); }
        public static string ViewportToWorldTop(Camera camera) { return V(camera.ViewportToWorldPoint(new Vector3(0.5f, 1, 10))); }
        public static string ViewportToScreen(Camera camera) { return V(camera.ViewportToScreenPoint(new Vector3(0.5f, 0.25f, 3))); }
        public static string ScreenToViewport(Camera camera) { return V(camera.ScreenToViewportPoint(new Vector3(50, 25, 3))); }
        public static string ViewportRay(Camera camera)
        {
            Ray ray = camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 99));
            return V(ray.origin) + " " + V(ray.direction);
        }
        public static string ScreenRay(Camera camera)
        {
            Ray ray = camera.ScreenPointToRay(new Vector3(100, 50, 0));
            return V(ray.direction);
        }
        public static string PixelSize(Camera camera) { return F(camera.pixelWidth) + " " + F(camera.pixelHeight) + " " + F(camera.aspect); }
        public static string PixelRectHalf(Camera camera)
        {
            camera.pixelRect = new Rect(50, 0, 100, 50);
            Rect r = camera.rect;
            return F(r.x) + "," + F(r.y) + "," + F(r.width) + "," + F(r.height);
        }
        public static string ExplicitProjectionKept(Camera camera)
        {
            camera.projectionMatrix = Matrix4x4.identity;
            camera.fieldOfView = 30;
            string kept = F(camera.projectionMatrix.m00) + " " + F(camera.projectionMatrix.m32);
            camera.ResetProjectionMatrix();
            return kept + " " + F(camera.projectionMatrix.m00);
        }
        public static string WorldToCameraMatrix(Camera camera)
        {
            Matrix4x4 m = camera.worldToCameraMatrix;
            Matrix4x4 inverse = camera.cameraToWorldMatrix;
            return F(m.m22) + " " + F(inverse.m22) + " " + F(m.m20 * 1 + m.m21 * 2 + m.m22 * 3 + m.m23);
        }
        public static string PlainState(Camera camera)
        {
            camera.depthTextureMode = DepthTextureMode.Depth | DepthTextureMode.DepthNormals;
            camera.clearFlags = CameraClearFlags.Depth;
            camera.cullingMask = 5;
            camera.eventMask = 9;
            camera.renderingPath = RenderingPath.DeferredLighting;
            camera.transparencySortMode = TransparencySortMode.Orthographic;
            camera.useOcclusionCulling = false;
            camera.layerCullSpherical = true;
            camera.clearStencilAfterLightingPass = true;
            camera.backgroundColor = new Color(0.25f, 0.5f, 0.75f, 1);
            return (int)camera.depthTextureMode + " " + camera.clearFlags + " " + camera.cullingMask + " " + camera.eventMask + " " +
                   camera.renderingPath + " " + camera.transparencySortMode + " " + camera.useOcclusionCulling + " " +
                   camera.layerCullSpherical + " " + camera.clearStencilAfterLightingPass + " " + F(camera.backgroundColor.b);
        }
        public static string MainCamera() { Camera main = Camera.main; return main == null ? "null" : main.name; }
        public static string AllCameras()
        {
            Camera[] all = Camera.allCameras;
            string text = all.Length.ToString();
            foreach (Camera c in all) text += " " + (c == null ? "null" : c.name);
            return text;
        }
        public static string CurrentAfterSetupNull() { Camera.SetupCurrent(null); return Camera.current == null ? "null" : Camera.current.name; }
        public static string CurrentAfterSetup(Camera camera) { Camera.SetupCurrent(camera); return Camera.current == null ? "null" : Camera.current.name; }
        public static string CubemapOnDestroyedCamera(Camera camera)
        {
            Object.DestroyImmediate(camera);
            return Raise(() => camera.RenderToCubemap((Cubemap)null)) + " " + camera.RenderToCubemap((Cubemap)null, 1);
        }
        public static string SelfNull(Camera camera)
        {
            Object.DestroyImmediate(camera);
            return Raise(() => { float f = camera.fieldOfView; });
        }
        public static string CopyFromNull(Camera camera) { return Raise(() => camera.CopyFrom(null)); }
        public static string CopyFrom(Camera camera, Camera other)
        {
            other.fieldOfView = 45;
            other.transform.position = new Vector3(1, 2, 3);
            camera.CopyFrom(other);
            return F(camera.fieldOfView) + " " + V(camera.transform.position);
        }
        public static string Replacement(Camera camera, Shader shader)
        {
            camera.SetReplacementShader(shader, "RenderType");
            return "set";
        }
        public static string ResetReplacement(Camera camera) { camera.ResetReplacementShader(); return "reset"; }
        public static string ScreenSize() { return F(Camera.GetScreenWidth()) + " " + F(Camera.GetScreenHeight()); }

        // Render buffers built from raw parts, as a script could forge them.
        static RenderBuffer Forge(int instanceID, long pointer)
        {
            object boxed = new RenderBuffer();
            System.Type type = typeof(RenderBuffer);
            System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
            type.GetField("m_RenderTextureInstanceID", flags).SetValue(boxed, instanceID);
            type.GetField("m_BufferPtr", flags).SetValue(boxed, new System.IntPtr(pointer));
            return (RenderBuffer)boxed;
        }
        public static string ForgedTextureBuffer(Camera camera, RenderTexture texture)
        {
            camera.SetTargetBuffers(Forge(texture.GetInstanceID(), 0x12345678), Forge(texture.GetInstanceID(), 0x12345678));
            return "done";
        }
        public static string ForgedScreenBuffer(Camera camera)
        {
            camera.SetTargetBuffers(Forge(0, 0x7000), new RenderBuffer());
            return "done";
        }
        public static string ForgedMissingTexture(Camera camera)
        {
            camera.SetTargetBuffers(new RenderBuffer[] { Forge(123456, 0x7000) }, new RenderBuffer());
            return "done";
        }
        public static string TextureBuffers(Camera camera, RenderTexture texture)
        {
            camera.SetTargetBuffers(texture.colorBuffer, texture.depthBuffer);
            return "done";
        }
        public static string MrtCount(Camera camera, int count)
        {
            camera.SetTargetBuffers(new RenderBuffer[count], new RenderBuffer());
            return "done";
        }
        public static string MrtTwo(Camera camera, RenderTexture a, RenderTexture b)
        {
            camera.SetTargetBuffers(new RenderBuffer[] { a.colorBuffer, b.colorBuffer }, a.depthBuffer);
            return "done";
        }
        public static string RenderPlain(Camera camera) { camera.Render(); return "rendered"; }
        public static string RenderReplaced(Camera camera, Shader shader) { camera.RenderWithShader(shader, ""); return "rendered"; }
        public static string RenderNoRestore(Camera camera) { camera.RenderDontRestore(); return "rendered"; }
        public static string MrtNull(Camera camera)
        {
            camera.SetTargetBuffers((RenderBuffer[])null, new RenderBuffer());
            return "done";
        }
    }
}
