using KavraEngine;

namespace KavraSample
{
    // The movers game's one script, on each of its 10,000 game objects: moves along x at its speed.
    public class Mover : MonoBehaviour
    {
        public float speed = 1.0f;

        void Update()
        {
            Transform t = transform;
            Vector3 p = t.position;
            p.x += speed * Time.deltaTime;
            t.position = p;
        }
    }
}
