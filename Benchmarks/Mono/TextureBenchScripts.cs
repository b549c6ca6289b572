using KavraEngine;

namespace KavraBench
{
    // The texture script calls the texture benchmarks time.
    public static class TextureCalls
    {
        public static void SetPixels32AndApply(Texture2D texture, Color32[] colors)
        {
            texture.SetPixels32(colors);
            texture.Apply(false);
        }
    }
}
