using System;
using KavraEngine;

namespace KavraTests
{
    // GUIText, GUITexture, GUIElement and GUILayer script calls driven from the test program.
    public static class GUIElementScripts
    {
        public static void SetText(GUIText text, string value)
        {
            text.text = value;
            text.anchor = TextAnchor.MiddleCenter;
            text.alignment = TextAlignment.Right;
            text.lineSpacing = 1.5f;
            text.tabSize = 8;
            text.fontSize = 20;
            text.fontStyle = FontStyle.Bold;
            text.richText = false;
            text.pixelOffset = new Vector2(2.5f, -3f);
        }

        public static string ReadText(GUIText text)
        {
            Vector2 p = text.pixelOffset;
            return text.text + "|" + text.anchor + " " + text.alignment + " " + text.lineSpacing + " " + text.tabSize + " " +
                   text.fontSize + " " + text.fontStyle + " " + text.richText + " " + p.x + " " + p.y;
        }

        public static void SetTextColor(GUIText text, float r, float g, float b, float a)
        {
            text.color = new Color(r, g, b, a);
        }

        public static string ReadTextColor(GUIText text)
        {
            Color c = text.color;
            return c.r + " " + c.g + " " + c.b + " " + c.a;
        }

        public static void SetAnchor(GUIText text, int anchor)
        {
            text.anchor = (TextAnchor)anchor;
        }

        public static int GetAnchor(GUIText text)
        {
            return (int)text.anchor;
        }

        public static void SetFont(GUIText text, Font font)
        {
            text.font = font;
        }

        public static Font GetFont(GUIText text)
        {
            return text.font;
        }

        public static void SetMaterial(GUIText text, Material material)
        {
            text.material = material;
        }

        public static Material GetMaterial(GUIText text)
        {
            return text.material;
        }

        public static void SetTexture(GUITexture element, Texture texture)
        {
            element.texture = texture;
            element.color = new Color(0.25f, 0.5f, 0.75f, 1f);
            element.pixelInset = new Rect(-16, -8, 32, 16);
        }

        public static string ReadTexture(GUITexture element)
        {
            Texture texture = element.texture;
            Color c = element.color;
            Rect r = element.pixelInset;
            return (texture == null ? "<none>" : texture.name) + "|" + c.r + " " + c.g + " " + c.b + " " + c.a + "|" +
                   r.x + " " + r.y + " " + r.width + " " + r.height;
        }

        public static RectOffset GetBorder(GUITexture element)
        {
            return element.border;
        }

        // Copies one element's borders to another through the script's RectOffset.
        public static bool CopyBorder(GUITexture from, GUITexture to)
        {
            RectOffset border = from.border;
            if (border == null)
                return false;
            to.border = border;
            return true;
        }

        public static string SetNullBorder(GUITexture element)
        {
            try
            {
                element.border = null;
                return "stored";
            }
            catch (NullReferenceException e)
            {
                return "NullReferenceException:" + e.Message;
            }
        }

        public static Rect ScreenRect(GUIElement element, Camera camera)
        {
            return element.GetScreenRect(camera);
        }

        public static bool HitTest(GUIElement element, float x, float y, Camera camera)
        {
            return element.HitTest(new Vector3(x, y, 0), camera);
        }

        public static GUIElement LayerHit(GUILayer layer, float x, float y)
        {
            return layer.HitTest(new Vector3(x, y, 0));
        }

        // Every call on an element whose engine object is gone raises; nothing is changed.
        public static string Gone(GUIText text, GUITexture element, GUILayer layer)
        {
            string result = "";
            Action[] calls = {
                () => { text.text = "x"; },
                () => { var s = text.text; },
                () => { text.fontSize = 3; },
                () => { var c = text.color; },
                () => { text.pixelOffset = new Vector2(0, 0); },
                () => { var f = text.font; },
                () => { var m = text.material; },
                () => { element.color = new Color(1, 1, 1, 1); },
                () => { var t = element.texture; },
                () => { element.pixelInset = new Rect(0, 0, 1, 1); },
                () => { var b = element.border; },
                () => { text.GetScreenRect(null); },
                () => { text.HitTest(new Vector3(0, 0, 0), null); },
                () => { layer.HitTest(new Vector3(0, 0, 0)); },
            };
            foreach (Action call in calls)
            {
                try
                {
                    call();
                    result += "ok ";
                }
                catch (NullReferenceException)
                {
                    result += "null ";
                }
            }
            return result.Trim();
        }
    }
}
