using KavraEngine;

namespace KavraTests
{
    // TextMesh script calls driven from the test program.
    public static class TextMeshScripts
    {
        public static void Set(TextMesh mesh, string text, int fontSize, float characterSize)
        {
            mesh.text = text;
            mesh.fontSize = fontSize;
            mesh.characterSize = characterSize;
            mesh.anchor = TextAnchor.LowerRight;
            mesh.alignment = TextAlignment.Center;
            mesh.fontStyle = FontStyle.Italic;
            mesh.offsetZ = -2.5f;
            mesh.lineSpacing = 1.5f;
            mesh.tabSize = 8;
            mesh.richText = false;
        }

        public static void SetText(TextMesh mesh, string text)
        {
            mesh.text = text;
        }

        public static string Read(TextMesh mesh)
        {
            Color c = mesh.color;
            return mesh.text + "|" + mesh.fontSize + " " + mesh.characterSize + " " + mesh.anchor + " " + mesh.alignment +
                   " " + mesh.fontStyle + " " + mesh.offsetZ + " " + mesh.lineSpacing + " " + mesh.tabSize + " " +
                   mesh.richText + " " + c.r + " " + c.a;
        }

        public static void SetColor(TextMesh mesh, float r, float g, float b, float a)
        {
            mesh.color = new Color(r, g, b, a);
        }

        public static void SetAnchor(TextMesh mesh, int anchor)
        {
            mesh.anchor = (TextAnchor)anchor;
        }

        public static bool FontIs(TextMesh mesh, Font font)
        {
            return mesh.font == font;
        }

        public static void SetFont(TextMesh mesh, Font font)
        {
            mesh.font = font;
        }

        public static string FontMaterial(Font font)
        {
            Material m = font.material;
            return m == null ? "<none>" : m.name;
        }
    }
}
