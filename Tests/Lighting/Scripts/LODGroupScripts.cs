using System;
using KavraEngine;

namespace KavraTests
{
    // Sets and reads a LOD group's levels from script code; each case adds one line.
    public static class LODProbe
    {
        public static LODGroup group;
        public static Renderer renderer;

        static string Raise(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name; }
        }

        static LOD[] Levels(params float[] heights)
        {
            LOD[] lods = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; ++i)
                lods[i] = new LOD(heights[i], new Renderer[] { renderer, null });
            return lods;
        }

        public static string Run()
        {
            string lines = "";
            group.SetLODS(Levels(0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f));
            lines += "nine " + group.lodCount + "\n";
            group.SetLODS(Levels(0.6f, 0.6f));
            lines += "equal " + group.lodCount + "\n";
            group.SetLODS(Levels(1.5f));
            lines += "clamped " + group.lodCount + "\n";
            group.size = 4.0f;
            group.localReferencePoint = new Vector3(1, 2, 3);
            group.enabled = false;
            lines += "size " + group.size + " point " + group.localReferencePoint.y + " enabled " + group.enabled + "\n";
            group.enabled = true;
            group.ForceLOD(5);
            group.ForceLOD(-1);
            group.RecalculateBounds();
            lines += "bounds " + group.size + "\n";
            return lines;
        }

        public static string Clear()
        {
            group.SetLODS(new LOD[0]);
            string count = "cleared " + group.lodCount;
            group.SetLODS(null);
            return count + " " + group.lodCount;
        }

        public static string RunOnDestroyed()
        {
            return Raise(() => group.SetLODS(Levels(0.5f, 0.5f))) + " " + Raise(() => group.SetLODS(Levels(0.5f))) +
                   " " + Raise(() => { group.size = 1; });
        }
    }
}
