using KavraEngine;

namespace KavraNavigationBench
{
    // The path benchmark's script side: one NavMesh.CalculatePath per pair of points (x, y, z of the
    // source, then of the target), into one path object; the count of paths found.
    public static class Paths
    {
        public static int Loop(float[] points, int count)
        {
            NavMeshPath path = new NavMeshPath();
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                int k = 6 * i;
                if (NavMesh.CalculatePath(new Vector3(points[k], points[k + 1], points[k + 2]),
                        new Vector3(points[k + 3], points[k + 4], points[k + 5]), -1, path))
                    ++found;
            }
            return found;
        }
    }
}

namespace KavraNavigationBench
{
    // The height benchmark's script side: the terrain's data set from C#, then one
    // Terrain.SampleHeight per x, z pair; the sum of the heights.
    public static class TerrainHeights
    {
        public static void SetData(Terrain terrain, TerrainData data)
        {
            terrain.terrainData = data;
        }

        public static float Loop(Terrain terrain, float[] points, int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += terrain.SampleHeight(new Vector3(points[2 * i], 0.0f, points[2 * i + 1]));
            return sum;
        }
    }
}
