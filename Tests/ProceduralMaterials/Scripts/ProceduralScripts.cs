using System;
using KavraEngine;

namespace KavraTests
{
    // The procedural script calls driven from the test program; answers are short strings.
    public static class ProceduralProbe
    {
        static string Bytes(Color32 c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }

        static string Message(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        // The checker's colour set from script, regenerated at once and read back.
        public static string Recolour(ProceduralMaterial material)
        {
            material.SetProceduralColor("colour", new Color(0, 1, 0, 1));
            material.RebuildTexturesImmediately();
            ProceduralTexture checker = material.GetGeneratedTexture("checker_checker");
            Color32[] texels = checker.GetPixels32(0, 0, 8, 8);
            Color32[] one = checker.GetPixels32(0, 0, 0, 0);
            return texels.Length + " " + Bytes(texels[0]) + " " + Bytes(texels[8 + 6]) + " one=" + one.Length + " " +
                   Bytes(one[0]) + " generated=" + checker.HasBeenGenerated() + " type=" + checker.GetProceduralOutputType();
        }

        public static string Describe(ProceduralMaterial material)
        {
            ProceduralPropertyDescription[] d = material.GetProceduralPropertyDescriptions();
            string text = d.Length + ":";
            foreach (ProceduralPropertyDescription p in d)
                text += " " + p.name + "/" + p.type + "/" + p.hasRange + "/" + p.minimum + "/" + p.maximum + "/" +
                        p.enumOptions.Length;
            Vector4 size = material.GetProceduralVector("$outputsize");
            Color colour = material.GetProceduralColor("colour");
            text += " size=" + size.x + "," + size.y + " colour=" + colour.r + "," + colour.g + " has=" +
                    material.HasProceduralProperty("colour") + "," + material.HasProceduralProperty("nope");
            text += " readable=" + material.isReadable + " loadTime=" + material.isLoadTimeGenerated + " behaviour=" +
                    material.loadingBehavior + " rate=" + material.animationUpdateRate + " supported=" +
                    ProceduralMaterial.isSupported + " usage=" + ProceduralMaterial.substanceProcessorUsage;
            text += " textures=" + material.GetGeneratedTextures().Length + " missing=" +
                    (material.GetGeneratedTexture("nope") == null) + " processing=" + material.isProcessing;
            return text;
        }

        public static string Settings(ProceduralMaterial material)
        {
            material.animationUpdateRate = 7;
            material.isLoadTimeGenerated = false;
            ProceduralMaterial.substanceProcessorUsage = ProceduralProcessorUsage.Half;
            material.CacheProceduralProperty("colour", true);
            material.SetProceduralBoolean("colour", false);
            material.SetProceduralFloat("colour", 0.25f);
            string preset = material.preset;
            material.preset = preset;
            string text = material.animationUpdateRate + " " + material.loadingBehavior + " " +
                          ProceduralMaterial.substanceProcessorUsage + " " + material.IsProceduralPropertyCached("colour") +
                          " " + material.GetProceduralEnum("colour") + " " + (material.GetProceduralTexture("colour") == null) +
                          " " + preset.StartsWith("<sbspresets formatversion=\"1.0\"");
            ProceduralMaterial.substanceProcessorUsage = ProceduralProcessorUsage.One;
            material.ClearCache();
            material.RebuildTextures();
            ProceduralMaterial.StopRebuilds();
            text += " " + material.IsProceduralPropertyCached("colour") + " cache=" + material.cacheSize;
            material.cacheSize = ProceduralCacheSize.Heavy;
            text += "," + material.cacheSize;
            return text;
        }

        public static string NullCalls()
        {
            ProceduralMaterial none = null;
            ProceduralTexture noTexture = null;
            return Message(() => none.RebuildTextures()) + " " + Message(() => none.GetProceduralFloat("x")) + " " +
                   Message(() => noTexture.GetPixels32(0, 0, 1, 1));
        }
    }
}
