using System;
using System.Reflection;
using KavraEngine;

namespace KavraTests
{
    // The texture script calls driven from the test program. Answers are short strings so the test
    // states what it expects in one place.
    public static class TextureProbe
    {
        public static Texture2D kept;
        public static RenderTexture keptTarget;

        public static Texture2D Kept() { return kept; }

        static string Bytes(Color32 c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }
        static string Floats(Color c) { return Math.Round(c.r * 255) + "," + Math.Round(c.g * 255) + "," + Math.Round(c.b * 255) + "," + Math.Round(c.a * 255); }

        static int BufferID(RenderBuffer buffer)
        {
            return (int)typeof(RenderBuffer).GetField("m_RenderTextureInstanceID", BindingFlags.NonPublic | BindingFlags.Instance)
                .GetValue(buffer);
        }

        static IntPtr BufferPtr(RenderBuffer buffer)
        {
            return (IntPtr)typeof(RenderBuffer).GetField("m_BufferPtr", BindingFlags.NonPublic | BindingFlags.Instance)
                .GetValue(buffer);
        }

        static string Message(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        // A 4 x 2 texture: texel (x, y) = (x * 60, y * 200, 10, 255 - x); set as Color32, one texel
        // changed through SetPixel, uploaded.
        public static Texture2D MakePattern()
        {
            Texture2D texture = new Texture2D(4, 2, TextureFormat.ARGB32, false);
            Color32[] colors = new Color32[8];
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    colors[y * 4 + x] = new Color32((byte)(x * 60), (byte)(y * 200), 10, (byte)(255 - x));
            texture.SetPixels32(colors);
            texture.SetPixel(3, 1, new Color(0, 0, 1, 1));
            texture.Apply(false);
            kept = texture;
            return texture;
        }

        // A texture of the format whose texel i (rows bottom up) is (i * 7, i / 8, 255 - i, i * 13 + 5)
        // in bytes, set as Color32 and uploaded; wide rows go through the reorder's 32-texel runs.
        public static Texture2D MakeNumbered(int width, int height, int format)
        {
            Texture2D texture = new Texture2D(width, height, (TextureFormat)format, false);
            Color32[] colors = new Color32[width * height];
            for (int i = 0; i < colors.Length; ++i)
                colors[i] = new Color32((byte)(i * 7), (byte)(i >> 3), (byte)(255 - i), (byte)(i * 13 + 5));
            texture.SetPixels32(colors);
            texture.Apply(false);
            kept = texture;
            return texture;
        }

        public static Color32[] Pixels32(Texture2D texture) { return texture.GetPixels32(); }

        public static string Describe(Texture2D texture)
        {
            Color32[] all = texture.GetPixels32();
            Color[] block = texture.GetPixels(1, 0, 2, 2);
            return texture.width + "x" + texture.height + " " + texture.format + " mips=" + texture.mipmapCount +
                   " n=" + all.Length + " first=" + Bytes(all[0]) + " last=" + Bytes(all[7]) + " block=" +
                   block.Length + " " + Floats(block[0]) + " pixel=" + Floats(texture.GetPixel(3, 1)) + " texel=" +
                   texture.texelSize.x + "," + texture.texelSize.y;
        }

        public static string Settings(Texture2D texture)
        {
            texture.filterMode = FilterMode.Point;
            texture.wrapMode = TextureWrapMode.Clamp;
            texture.anisoLevel = 3;
            texture.mipMapBias = 0.5f;
            return texture.filterMode + " " + texture.wrapMode + " " + texture.anisoLevel + " " + texture.mipMapBias +
                   " native=" + (texture.GetNativeTexturePtr() != IntPtr.Zero);
        }

        public static string Mipmapped()
        {
            Texture2D texture = new Texture2D(8, 4);
            Color[] level1 = texture.GetPixels(1);
            return texture.mipmapCount + " " + level1.Length + " " + texture.GetPixels32(3).Length + " " + texture.format;
        }

        public static string CreationFailures()
        {
            return Message(() => new Texture2D(-1, 4)) + "|" + Message(() => new Cubemap(3, TextureFormat.ARGB32, false)) +
                   "|" + Message(() => new Texture3D(4, 4, 4, TextureFormat.DXT1, false));
        }

        public static string NotReadable(Texture2D texture)
        {
            return Message(() => texture.GetPixels()) + "|" + Message(() => texture.SetPixel(0, 0, new Color())) + "|" +
                   Message(() => texture.Apply()) + "|" + Message(() => texture.EncodeToPNG()) + "|" +
                   Message(() => texture.Resize(2, 2)) + "|" + texture.Resize(2, 2, TextureFormat.RGB24, false);
        }

        public static string RawData(Texture2D texture, byte[] bytes)
        {
            return Message(() => texture.LoadRawTextureData(bytes));
        }

        public static byte[] Encode(Texture2D texture) { return texture.EncodeToPNG(); }

        public static string Load(byte[] bytes)
        {
            Texture2D texture = new Texture2D(2, 2);
            bool loaded = texture.LoadImage(bytes);
            kept = texture;
            return loaded + " " + texture.width + "x" + texture.height + " " + texture.format;
        }

        public static Rect[] Pack(Texture2D atlas, Texture2D a, Texture2D b)
        {
            return atlas.PackTextures(new Texture2D[] { a, null, b }, 0, 64);
        }

        public static string Volume()
        {
            Texture3D volume = new Texture3D(2, 2, 4, TextureFormat.ARGB32, false);
            Color[] colors = new Color[16];
            for (int i = 0; i < 16; ++i)
                colors[i] = new Color(i / 15.0f, 0, 0, 1);
            volume.SetPixels(colors);
            volume.Apply();
            Color[] back = volume.GetPixels();
            return volume.depth + " " + volume.format + " " + back.Length + " " + Math.Round(back[15].r * 255) + " " +
                   Math.Round(back[5].r * 255);
        }

        public static string Cube()
        {
            Cubemap cube = new Cubemap(4, TextureFormat.ARGB32, true);
            Color[] face = new Color[16];
            for (int i = 0; i < 16; ++i)
                face[i] = new Color(0, 1, 0, 1);
            cube.SetPixels(face, CubemapFace.NegativeY);
            cube.SetPixel(CubemapFace.PositiveZ, 1, 2, new Color(1, 0, 0, 1));
            cube.Apply();
            cube.SmoothEdges();
            return cube.format + " " + cube.width + " " + cube.GetPixels(CubemapFace.NegativeY, 1).Length + " " +
                   Floats(cube.GetPixel(CubemapFace.NegativeY, 2, 2)) + " " + Floats(cube.GetPixel(CubemapFace.PositiveZ, 1, 2));
        }

        public static string CompressedCubeApply()
        {
            Cubemap cube = new Cubemap(4, TextureFormat.DXT1, true);
            cube.Apply();
            return cube.format.ToString();
        }

        // --- Render textures

        public static RenderTexture MakeTarget(int width, int height)
        {
            RenderTexture target = new RenderTexture(width, height, 24, RenderTextureFormat.ARGB32, RenderTextureReadWrite.Linear);
            keptTarget = target;
            return target;
        }

        public static string TargetState(RenderTexture target)
        {
            return target.width + "x" + target.height + " depth=" + target.depth + " " + target.format + " created=" +
                   target.IsCreated() + " pot=" + target.isPowerOfTwo + " cube=" + target.isCubemap + " volume=" +
                   target.isVolume + " aa=" + target.antiAliasing + " sRGB=" + target.sRGB + " stencil=" +
                   RenderTexture.SupportsStencil(target);
        }

        public static string Activate(RenderTexture target)
        {
            RenderTexture.active = target;
            RenderTexture back = RenderTexture.active;
            return (back == target) + " " + target.IsCreated();
        }

        public static string ActivateScreen()
        {
            RenderTexture.active = null;
            return (RenderTexture.active == null).ToString();
        }

        // Reads the whole active target into a new texture of the given format.
        public static Texture2D ReadBack(int width, int height, TextureFormat format)
        {
            Texture2D texture = new Texture2D(width, height, format, false);
            texture.ReadPixels(new Rect(0, 0, width, height), 0, 0, false);
            texture.Apply(false);
            kept = texture;
            return texture;
        }

        // A rectangle no int can hold: nothing is read.
        public static string ReadWildRectangle()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGB24, false);
            return Message(() => texture.ReadPixels(new Rect(float.NaN, 1e20f, 1e30f, -1e30f), 0, 0));
        }

        public static string ReadPixelsRefused()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGB24, false);
            return Message(() => texture.ReadPixels(new Rect(0, 0, 4, 4), 0, 0));
        }

        public static string Temporaries()
        {
            RenderTexture deep = RenderTexture.GetTemporary(32, 32, 24);
            RenderTexture shallow = RenderTexture.GetTemporary(32, 32, 16, RenderTextureFormat.ARGB32);
            RenderTexture none = RenderTexture.GetTemporary(32, 32, 0, RenderTextureFormat.ARGB32,
                                                            RenderTextureReadWrite.Default, 1);
            string text = deep.depth + " " + shallow.depth + " " + none.depth + " " + (deep != shallow);
            RenderTexture.ReleaseTemporary(deep);
            RenderTexture again = RenderTexture.GetTemporary(32, 32, 24);
            text += " reused=" + (again == deep);
            RenderTexture.ReleaseTemporary(again);
            RenderTexture.ReleaseTemporary(shallow);
            RenderTexture.ReleaseTemporary(none);
            RenderTexture.ReleaseTemporary(null);
            return text;
        }

        public static string Settle(RenderTexture target)
        {
            target.isPowerOfTwo = false;
            bool created = target.Create();
            target.width = 128;
            target.depth = 16;
            RenderBuffer color = target.colorBuffer;
            RenderBuffer depth = target.depthBuffer;
            return created + " " + target.width + " " + target.depth + " " + target.isPowerOfTwo + " " +
                   (BufferID(color) == target.GetInstanceID()) + " " + (BufferPtr(color) != IntPtr.Zero) +
                   " " + (BufferPtr(depth) != IntPtr.Zero) + " " + (BufferPtr(color) != BufferPtr(depth)) + " offset=" +
                   target.GetTexelOffset().x;
        }

        public static string BadCreate()
        {
            RenderTexture target = new RenderTexture(0, 16, 0);
            bool created = target.Create();
            return created + " " + target.IsCreated();
        }

        public static void Publish(RenderTexture target, string name) { target.SetGlobalShaderProperty(name); }

        // Every instance call on a destroyed texture raises, except the four that tolerate it.
        public static string AfterDestroy()
        {
            Texture2D texture = new Texture2D(2, 2);
            RenderTexture target = new RenderTexture(8, 8, 0);
            KavraEngine.Object.DestroyImmediate(texture);
            KavraEngine.Object.DestroyImmediate(target);
            RenderBuffer buffer = target.colorBuffer;
            RenderTexture.ReleaseTemporary(target);
            return Message(() => texture.width.ToString()) + "|" + Message(() => texture.GetPixel(0, 0)) + "|" +
                   Message(() => target.Create()) + "|" + RenderTexture.SupportsStencil(target) + " " +
                   BufferID(buffer) + " " + (BufferPtr(buffer) == IntPtr.Zero);
        }

        public static string Globals()
        {
            int limit = Texture.masterTextureLimit;
            Texture.masterTextureLimit = 1;
            int changed = Texture.masterTextureLimit;
            Texture.masterTextureLimit = limit;
            AnisotropicFiltering mode = Texture.anisotropicFiltering;
            Texture.anisotropicFiltering = AnisotropicFiltering.ForceEnable;
            AnisotropicFiltering forced = Texture.anisotropicFiltering;
            Texture.anisotropicFiltering = mode;
            return changed + " " + forced + " " + RenderTexture.enabled;
        }
    }
}
