namespace KavraBench
{
    using KavraEngine;

    // The navigation and terrain script calls in loops, for NavigationTerrainBindingBenchmarks.cpp.
    public static class NavigationTerrainLoops
    {
        // NavMesh.CalculatePath between consecutive point pairs (x, y, z of the start, then of the
        // end) of the scene's mesh, with one path record reused; returns the corners found.
        public static int LoopCalculatePath(float[] points, int count)
        {
            NavMeshPath path = new NavMeshPath();
            int corners = 0;
            for (int i = 0; i < count; ++i)
            {
                int at = 6 * i;
                Vector3 from = new Vector3(points[at], points[at + 1], points[at + 2]);
                Vector3 to = new Vector3(points[at + 3], points[at + 4], points[at + 5]);
                if (NavMesh.CalculatePath(from, to, -1, path))
                    corners += path.corners.Length;
            }
            return corners;
        }

        public static void SetTerrainData(Terrain terrain, TerrainData data)
        {
            terrain.terrainData = data;
        }

        // Terrain.SampleHeight at the x, z pairs given; returns the sum of the heights.
        public static float LoopSampleHeight(Terrain terrain, float[] points, int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += terrain.SampleHeight(new Vector3(points[2 * i], 0.0f, points[2 * i + 1]));
            return sum;
        }
    }
}
