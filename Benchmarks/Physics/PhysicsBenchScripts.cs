namespace KavraPhysicsBench
{
    // The trivial per-frame work of each scripted object (the Godot peer's _process does the same).
    public class Ticker : KavraEngine.MonoBehaviour
    {
        public int count;

        void Update()
        {
            ++count;
        }
    }

    // The raycast benchmark's rays, cast from C#: straight down over a grid of origins.
    public static class RayCaster
    {
        public const int kRays = 1000;
        public const int kColumns = 32;
        public const float kSpacing = 0.45f;
        public const float kHeight = 10.0f;

        // The summed distance of the hits and their number (in hits).
        public static float CastRays(out int hits)
        {
            KavraEngine.Vector3 down = new KavraEngine.Vector3(0.0f, -1.0f, 0.0f);
            float sum = 0.0f;
            hits = 0;
            for (int i = 0; i < kRays; ++i)
            {
                KavraEngine.Vector3 origin = new KavraEngine.Vector3((i % kColumns) * kSpacing, kHeight, (i / kColumns) * kSpacing);
                KavraEngine.RaycastHit hit;
                if (KavraEngine.Physics.Raycast(origin, down, out hit, 100.0f))
                {
                    sum += hit.distance;
                    ++hits;
                }
            }
            return sum;
        }
    }
}
