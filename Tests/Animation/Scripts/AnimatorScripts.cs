using KavraEngine;

namespace KavraTests
{
    // Takes the animator's root motion over: each call moves the object one unit along x itself.
    public class RootMover : MonoBehaviour
    {
        public static int calls;

        void OnAnimatorMove()
        {
            ++calls;
            Vector3 p = transform.position;
            transform.position = new Vector3(p.x + 1.0f, p.y, p.z);
        }
    }

    // Puts the object somewhere else in its third Update.
    public class Teleporter : MonoBehaviour
    {
        int m_Updates;

        void Update()
        {
            if (++m_Updates == 3)
                transform.position = new Vector3(5.0f, 0.0f, transform.position.z);
        }
    }
}
