namespace KavraFuzz
{
    using System;
    using System.Reflection;
    using KavraEngine;

    // Bytes read as calls of the terrain data's array entry points (heights, delayed heights,
    // detail layers, alphamaps) with extents and arrays of their own, shorter or longer than the
    // extents say, null now and then. A refused call raises; nothing may crash or write outside
    // the terrain's own data. Byte 0 gives the number of splat layers (0 to 5); each call then takes
    // 9 bytes: the entry point, x and y bases, width and height (signed), the array's three
    // dimensions and the detail layer, followed by as many bytes as the array has elements.
    public static class TerrainArrayCalls
    {
        const BindingFlags kPrivate = BindingFlags.NonPublic | BindingFlags.Instance;
        static readonly string[] s_Names = { "Internal_SetHeights", "Internal_SetHeightsDelayLOD", "Internal_SetDetailLayer",
                                             "Internal_SetAlphamaps" };
        static MethodInfo[] s_Methods;

        // Returns the number of calls refused with an exception.
        public static int Run(byte[] input)
        {
            if (s_Methods == null)
            {
                s_Methods = new MethodInfo[s_Names.Length];
                for (int i = 0; i < s_Names.Length; ++i)
                    s_Methods[i] = typeof(TerrainData).GetMethod(s_Names[i], kPrivate);
            }
            if (input == null || input.Length == 0)
                return 0;
            TerrainData data = new TerrainData();
            data.heightmapResolution = 33;
            data.SetDetailResolution(32, 8);
            data.detailPrototypes = new DetailPrototype[] { new DetailPrototype(), new DetailPrototype() };
            SplatPrototype[] splats = new SplatPrototype[input[0] % 6];
            for (int i = 0; i < splats.Length; ++i)
                splats[i] = new SplatPrototype();
            data.splatPrototypes = splats;
            data.alphamapResolution = 16;
            int refused = 0;
            int at = 1;
            while (at + 9 <= input.Length)
            {
                int call = input[at] % 4;
                int x = (sbyte)input[at + 1], y = (sbyte)input[at + 2];
                int width = (sbyte)input[at + 3], height = (sbyte)input[at + 4];
                int a = input[at + 5] % 40, b = input[at + 6] % 40, c = input[at + 7] % 8;
                int layer = (sbyte)input[at + 8];
                at += 9;
                bool none = a == 39;
                object array;
                if (call < 2)
                {
                    float[,] heights = none ? null : new float[a, b];
                    if (heights != null)
                        for (int i = 0; i < a; ++i)
                            for (int j = 0; j < b; ++j)
                                heights[i, j] = at < input.Length ? input[at++] / 200.0f : 0.5f;
                    array = heights;
                }
                else if (call == 2)
                {
                    int[,] counts = none ? null : new int[a, b];
                    if (counts != null)
                        for (int i = 0; i < a; ++i)
                            for (int j = 0; j < b; ++j)
                                counts[i, j] = at < input.Length ? (sbyte)input[at++] : 1;
                    array = counts;
                }
                else
                {
                    float[,,] weights = none ? null : new float[a, b, c];
                    if (weights != null)
                        for (int i = 0; i < a; ++i)
                            for (int j = 0; j < b; ++j)
                                for (int k = 0; k < c; ++k)
                                    weights[i, j, k] = at < input.Length ? input[at++] / 255.0f : 0.25f;
                    array = weights;
                }
                object[] arguments = call == 2 ? new object[] { x, y, width, height, layer, array }
                                               : new object[] { x, y, width, height, array };
                try
                {
                    s_Methods[call].Invoke(data, arguments);
                }
                catch (TargetInvocationException)
                {
                    ++refused;
                }
            }
            // What was written reads back within range.
            float[,] all = data.GetHeights(0, 0, 33, 33);
            foreach (float h in all)
                if (!(h >= 0.0f && h <= 1.0f))
                    throw new InvalidOperationException("a height outside 0..1: " + h);
            KavraEngine.Object.DestroyImmediate(data);
            return refused;
        }
    }
}
