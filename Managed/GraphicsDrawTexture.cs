using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Textures drawn at once as flat rectangles in the current matrices (in OnGUI: GUI pixels), with
    // optional borders kept unstretched and a part of the texture; the tint is doubled by the default
    // material, so grey (0.5) leaves the texture as it is.
    public sealed partial class Graphics
    {
        [StructLayout(LayoutKind.Sequential)]
        struct Internal_DrawTextureArguments
        {
            public Rect screenRect;
            public Texture texture;
            public Rect sourceRect;
            public int leftBorder;
            public int rightBorder;
            public int topBorder;
            public int bottomBorder;
            public Color32 color;
            public Material mat;
        }

        public static void DrawTexture(Rect screenRect, Texture texture, Material mat = null)
        {
            DrawTexture(screenRect, texture, 0, 0, 0, 0, mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder,
                                       int bottomBorder, Material mat = null)
        {
            DrawTexture(screenRect, texture, new Rect(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, mat);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                       int topBorder, int bottomBorder, Material mat = null)
        {
            Internal_DrawTextureArguments arguments = Arguments(screenRect, texture, sourceRect, leftBorder, rightBorder,
                                                                topBorder, bottomBorder, mat);
            arguments.color = new Color32(128, 128, 128, 128);
            DrawTexture(ref arguments);
        }
        public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                       int topBorder, int bottomBorder, Color color, Material mat = null)
        {
            Internal_DrawTextureArguments arguments = Arguments(screenRect, texture, sourceRect, leftBorder, rightBorder,
                                                                topBorder, bottomBorder, mat);
            arguments.color = new Color32(ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a));
            DrawTexture(ref arguments);
        }

        static Internal_DrawTextureArguments Arguments(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder,
                                                       int rightBorder, int topBorder, int bottomBorder, Material mat)
        {
            Internal_DrawTextureArguments arguments = new Internal_DrawTextureArguments();
            arguments.screenRect = screenRect;
            arguments.texture = texture;
            arguments.sourceRect = sourceRect;
            arguments.leftBorder = leftBorder;
            arguments.rightBorder = rightBorder;
            arguments.topBorder = topBorder;
            arguments.bottomBorder = bottomBorder;
            arguments.mat = mat;
            return arguments;
        }

        // Clamped to 0..1 and rounded, so 0.5 is the neutral 128.
        static byte ToByte(float c)
        {
            if (!(c >= 0.0f))
                return 0;
            if (c > 1.0f)
                return 255;
            return (byte)(c * 255.0f + 0.5f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DrawTexture(ref Internal_DrawTextureArguments arguments);
    }
}
