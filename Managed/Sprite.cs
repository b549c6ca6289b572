using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // The mesh a sprite is made with: one quad over its rectangle, or the outline of its opaque pixels.
    public enum SpriteMeshType
    {
        FullRect = 0,
        Tight = 1,
    }

    // How a packed sprite lies in its atlas.
    public enum SpritePackingMode
    {
        Tight = 0,
        Rectangle = 1,
    }

    public enum SpritePackingRotation
    {
        None = 0,
        FlipHorizontal = 1,
        FlipVertical = 2,
        Rotate180 = 3,
        Any = 15,
    }

    // A rectangle of a texture with a pivot, drawn by sprite renderers.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Sprite : Object
    {
        // A new sprite over rect (pixels) of texture; pivot is 0..1 across the rectangle. Null for a
        // missing texture.
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsToUnits, uint extrude,
                                    SpriteMeshType meshType)
        {
            return INTERNAL_CALL_Create(texture, ref rect, ref pivot, pixelsToUnits, extrude, meshType);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsToUnits, uint extrude)
        {
            return Create(texture, rect, pivot, pixelsToUnits, extrude, SpriteMeshType.Tight);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsToUnits)
        {
            return Create(texture, rect, pivot, pixelsToUnits, 0, SpriteMeshType.Tight);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot)
        {
            return Create(texture, rect, pivot, 100.0f, 0, SpriteMeshType.Tight);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Sprite INTERNAL_CALL_Create(Texture2D texture, ref Rect rect, ref Vector2 pivot, float pixelsToUnits,
                                                  uint extrude, SpriteMeshType meshType);

        // In local units around the pivot, 0.1 deep on each side of z = 0.
        public extern Bounds bounds
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Pixels of the texture.
        public extern Rect rect
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern Texture2D texture
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Raises for a sprite packed tightly.
        public extern Rect textureRect
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Raises for a sprite packed tightly.
        public Vector2 textureRectOffset
        {
            get { Vector2 value; Internal_GetTextureRectOffset(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_GetTextureRectOffset(out Vector2 output);

        public extern bool packed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Raises for a sprite that is not packed.
        public extern SpritePackingMode packingMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Raises for a sprite that is not packed.
        public extern SpritePackingRotation packingRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
