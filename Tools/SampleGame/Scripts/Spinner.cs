using KavraEngine;

namespace KavraSample
{
    // Turns its transform a little each frame (the child of the first level's game object).
    public class Spinner : MonoBehaviour
    {
        public float degreesPerSecond = 90.0f;

        void Update()
        {
            transform.Rotate(new Vector3(0f, 1f, 0f), degreesPerSecond * Time.deltaTime);
        }
    }
}
