using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A font asset.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Font : Object
    {
        public delegate void FontTextureRebuildCallback();

        // Called when the font's dynamic texture has been rebuilt (its old glyph rectangles are gone).
        public FontTextureRebuildCallback textureRebuildCallback { get; set; }

        // The engine calls this at the end of a texture rebuild of a dynamic font.
        static void InvokeFontTextureRebuildCallback_Internal(Font font)
        {
            if ((object)font != null && font.textureRebuildCallback != null)
                font.textureRebuildCallback();
        }
    }
}
