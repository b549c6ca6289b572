using KavraEngine;

namespace KavraTests
{
    // What the test hands the scripts.
    public static class DrawTextureInputs
    {
        public static RenderTexture target;
        public static Texture texture;
        public static Material material;
    }

    // Graphics.DrawTexture's forms into the target under a GUI pixel matrix (y grows downward), over
    // a black clear.
    public static class DrawTextures
    {
        static void Begin()
        {
            RenderTexture.active = DrawTextureInputs.target;
            GL.Viewport(new Rect(0, 0, DrawTextureInputs.target.width, DrawTextureInputs.target.height));
            GL.Clear(true, true, new Color(0, 0, 0, 1));
            GL.PushMatrix();
            GL.LoadPixelMatrix(0, DrawTextureInputs.target.width, DrawTextureInputs.target.height, 0);
        }

        static void Finish()
        {
            GL.PopMatrix();
        }

        public static void Whole()
        {
            Begin();
            Graphics.DrawTexture(new Rect(8, 8, 32, 32), DrawTextureInputs.texture);
            Finish();
        }

        // The texture's upper right quarter, two pixels a texel.
        public static void SourceRect()
        {
            Begin();
            Graphics.DrawTexture(new Rect(8, 8, 32, 32), DrawTextureInputs.texture, new Rect(0.5f, 0.5f, 0.5f, 0.5f), 0, 0, 0, 0);
            Finish();
        }

        // Red halved, green as is, blue off, alpha full.
        public static void Tinted()
        {
            Begin();
            Graphics.DrawTexture(new Rect(8, 8, 32, 32), DrawTextureInputs.texture, new Rect(0, 0, 1, 1), 0, 0, 0, 0,
                                 new Color(0.25f, 0.5f, 0.0f, 0.5f));
            Finish();
        }

        // 4-texel borders kept at one pixel a texel on a rectangle twice the texture's width.
        public static void Bordered()
        {
            Begin();
            Graphics.DrawTexture(new Rect(0, 8, 64, 32), DrawTextureInputs.texture, 4, 4, 4, 4);
            Finish();
        }

        public static void WithMaterial()
        {
            Begin();
            Graphics.DrawTexture(new Rect(8, 8, 32, 32), DrawTextureInputs.texture, DrawTextureInputs.material);
            Finish();
        }

        public static void WithoutTexture()
        {
            Begin();
            Graphics.DrawTexture(new Rect(8, 8, 32, 32), null);
            Finish();
        }
    }
}
