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

    // Sprites made and read from script code.
    public static class SpriteProbe
    {
        static string F(float v) { return v.ToString(CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return F(v.x) + "," + F(v.y) + "," + F(v.z); }
        static string R(Rect r) { return F(r.x) + "," + F(r.y) + "," + F(r.width) + "," + F(r.height); }

        delegate string Getter();

        // The value, or the exception's class and message.
        static string Try(Getter getter)
        {
            try
            {
                return getter();
            }
            catch (System.Exception e)
            {
                return e.GetType().Name + "(" + e.Message + ")";
            }
        }

        // An opaque 64 x 32 texture: a full-rect sprite with its pivot a quarter in from the left.
        public static string CreateQuad()
        {
            Texture2D texture = new Texture2D(64, 32);
            Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 64, 32), new Vector2(0.25f, 0.5f), 100.0f, 0,
                                          SpriteMeshType.FullRect);
            Bounds bounds = sprite.bounds;
            string text = R(sprite.rect) + " " + V(bounds.center) + " " + V(bounds.extents) + " " +
                          (sprite.texture == texture) + " " + sprite.packed + " " + R(sprite.textureRect) + " " +
                          F(sprite.textureRectOffset.x) + "," + F(sprite.textureRectOffset.y) + " " +
                          Try(delegate { return sprite.packingMode.ToString(); }) + " " +
                          Try(delegate { return ((int)sprite.packingRotation).ToString(); });
            Object.DestroyImmediate(sprite);
            text += " " + Try(delegate { return R(sprite.rect); });
            Object.DestroyImmediate(texture);
            return text;
        }

        public static string CreateWithoutTexture()
        {
            Sprite sprite = Sprite.Create(null, new Rect(0, 0, 8, 8), new Vector2(0.5f, 0.5f));
            Texture2D texture = new Texture2D(8, 8);
            Object.DestroyImmediate(texture);
            Sprite gone = Sprite.Create(texture, new Rect(0, 0, 8, 8), new Vector2(0.5f, 0.5f));
            return (sprite == null) + " " + ((object)gone == null);
        }

        // A 64 x 64 texture opaque only in columns 16 to 47: the tight mesh's texture rectangle lies
        // inside the sprite's rectangle and its offset is its corner's distance from the rectangle's.
        public static string CreateTight()
        {
            Texture2D texture = new Texture2D(64, 64);
            Color32[] pixels = new Color32[64 * 64];
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    pixels[y * 64 + x] = new Color32(255, 255, 255, (byte)(x >= 16 && x < 48 ? 255 : 0));
            texture.SetPixels32(pixels);
            texture.Apply();
            Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 64, 64), new Vector2(0.5f, 0.5f), 100.0f, 0,
                                          SpriteMeshType.Tight);
            Rect t = sprite.textureRect;
            Vector2 offset = sprite.textureRectOffset;
            bool inside = t.x >= 8 && t.x + t.width <= 56 && t.width >= 32 && t.width < 64 && t.height <= 64;
            string text = inside + " " + (offset.x == t.x) + " " + (offset.y == t.y) + " " + R(sprite.rect);
            Object.DestroyImmediate(sprite);
            Object.DestroyImmediate(texture);
            return text;
        }

        // The packing state as a loaded sprite's render data gives it.
        public static string Packing(Sprite sprite)
        {
            return sprite.packed + " " + Try(delegate { return ((int)sprite.packingMode).ToString(); }) + " " +
                   Try(delegate { return ((int)sprite.packingRotation).ToString(); }) + " " +
                   Try(delegate { return R(sprite.textureRect); }) + " " +
                   Try(delegate { return F(sprite.textureRectOffset.x) + "," + F(sprite.textureRectOffset.y); });
        }
    }
}
