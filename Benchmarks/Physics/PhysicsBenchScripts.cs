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
}
