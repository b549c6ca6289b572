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

namespace KavraTests
{
    // Logs each IK call with its layer under the behaviour's label.
    public class IKLogger : MonoBehaviour
    {
        string m_Label;

        void Awake() { m_Label = EventLog.pendingLabel; }
        void OnAnimatorIK(int layer) { EventLog.Add(m_Label + ".IK" + layer); }
    }
}
