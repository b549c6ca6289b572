using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads between tests (nothing is logged here).
    public static class EventLog
    {
        static List<string> s_Entries = new List<string>();
        public static string pendingLabel = "";

        public static void Add(string entry) { s_Entries.Add(entry); }

        public static string Take()
        {
            string text = string.Join(" ", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }
    }

    // Camera.RenderToCubemap from script: each form's answer for the targets it is handed.
    public static class CubemapProbe
    {
        public static string Refusals(Camera camera, RenderTexture flat)
        {
            bool nullCubemap = camera.RenderToCubemap((Cubemap)null);
            bool nullTexture = camera.RenderToCubemap((RenderTexture)null, 1);
            bool flatTexture = camera.RenderToCubemap(flat);
            return nullCubemap + " " + nullTexture + " " + flatTexture;
        }

        public static string Render(Camera camera, Cubemap cubemap, RenderTexture cube)
        {
            return camera.RenderToCubemap(cubemap, 1 << 2) + " " + camera.RenderToCubemap(cube);
        }
    }
}
