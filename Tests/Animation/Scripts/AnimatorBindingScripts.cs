using KavraEngine;

namespace KavraTests
{
    // Fields an Animator may drive: floats and bools bind, an int and a byte (no boolean flag) never.
    public class AnimatedFields : MonoBehaviour
    {
        public float speed = 1.5f;
        public bool flag = true;
        public int count = 3;
        public byte raw = 1;
        public float other = 4.0f;
    }
}
