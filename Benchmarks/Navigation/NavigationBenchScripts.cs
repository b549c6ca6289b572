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
