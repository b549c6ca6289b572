using KavraEngine;

namespace KavraTests
{
    // GUI content made in C# for the native conversion.
    public static class GUIStyleScripts
    {
        public static GUIContent Full(Texture image) { return new GUIContent("h\u00e9llo", image, "tip"); }
        public static GUIContent TextOnly() { return new GUIContent("plain"); }
        public static GUIContent NullText() { return new GUIContent((string)null, (Texture)null, (string)null); }
        public static GUIContent None() { return GUIContent.none; }
    }
}
