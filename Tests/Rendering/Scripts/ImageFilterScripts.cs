using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads.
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

    // The test hands the materials in.
    public static class FilterMaterials
    {
        public static Material invert;
        public static Material halve;
    }

    public class InvertFilter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            EventLog.Add("invert");
            Graphics.Blit(source, destination, FilterMaterials.invert);
        }
    }

    public class HalveFilter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            EventLog.Add("halve");
            Graphics.Blit(source, destination, FilterMaterials.halve, 0);
        }
    }

    // Runs before transparent geometry is drawn.
    public class OpaqueInvertFilter : MonoBehaviour
    {
        [ImageEffectOpaque]
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            EventLog.Add("opaque-invert");
            Graphics.Blit(source, destination, FilterMaterials.invert);
        }
    }

    // A pass the material does not have, then the plain copy.
    public class BadPassFilter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            EventLog.Add("bad-pass");
            Graphics.Blit(source, destination, FilterMaterials.halve, 3);
            Graphics.Blit(source, destination, FilterMaterials.halve, -1);
        }
    }
}
