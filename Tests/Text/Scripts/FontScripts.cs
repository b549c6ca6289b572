using KavraEngine;

namespace KavraTests
{
    // Font script calls driven from the test program.
    public static class FontScripts
    {
        public static int rebuilds;
        public static int nestedRequests;

        public static string CreateFont()
        {
            Font font = new Font("Scripted");
            return font.HasCharacter('A') + " " + font.HasCharacter(' ') + " " + font.characterInfo.Length + " " +
                   font.fontNames.Length;
        }

        public static void Watch(Font font)
        {
            rebuilds = 0;
            font.textureRebuildCallback = () => { rebuilds++; };
        }

        public static void Request(Font font, string text, int size)
        {
            font.RequestCharactersInTexture(text, size);
        }

        public static string Info(Font font, char c, int size)
        {
            CharacterInfo info;
            bool found = font.GetCharacterInfo(c, out info, size);
            return found + " " + info.index + " " + info.size + " " + info.width + " " + info.flipped + " " +
                   (info.vert.width > 0);
        }

        public static string Names(Font font)
        {
            return string.Join(",", font.fontNames);
        }

        public static void SetNames(Font font, string first, string second)
        {
            font.fontNames = new string[] { first, second };
        }

        public static string RoundTripCharacterInfo(Font font)
        {
            CharacterInfo a = new CharacterInfo();
            a.index = 65;
            a.width = 7.5f;
            a.uv = new Rect(0.25f, 0.5f, 0.125f, -0.25f);
            a.vert = new Rect(1, 2, 3, -4);
            a.flipped = true;
            CharacterInfo b = new CharacterInfo();
            b.index = 66;
            b.width = 3;
            font.characterInfo = new CharacterInfo[] { a, b };
            CharacterInfo[] back = font.characterInfo;
            return back.Length + " " + back[0].index + " " + back[0].width + " " + back[0].uv.y + " " + back[0].vert.height +
                   " " + back[0].flipped + " " + back[1].index + " " + back[1].flipped + " " + font.HasCharacter('A');
        }
    }
}
