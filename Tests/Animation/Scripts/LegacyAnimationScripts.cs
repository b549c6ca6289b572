using System.Runtime.CompilerServices;
using KavraEngine;

namespace KavraTests
{
    // Handlers of legacy animation events: they log, and some act on the playing state through the
    // test program's internal calls (scripts reach states through their own bindings later).
    public class StateEvents : MonoBehaviour
    {
        public string label;

        void Awake() { label = EventLog.pendingLabel; }
        void Log(string entry) { EventLog.Add(label + "." + entry); }

        void Mark(string text) { Log("Mark " + text); }
        void Seek(float time)
        {
            Log("Seek");
            StateControl.SetTime(time);
        }
        void Pause() { Log("Pause"); StateControl.SetSpeed(0.0f); }
        void Reverse() { Log("Reverse"); StateControl.SetSpeed(-1.0f); }
        void DisableOther() { Log("DisableOther"); StateControl.DisableOther(); }
    }

    [System.Serializable]
    public class Hinge
    {
        public float amount;
    }

    // Fields that legacy curves animate (a float, a bool, a vector's component) and some they
    // cannot (an int, a string, a field of a nested object).
    public class AnimatedFields : MonoBehaviour
    {
        public string label;
        public float speed;
        public bool open;
        public Vector3 offset;
        public int count;
        public Hinge hinge = new Hinge();

        void Awake() { label = EventLog.pendingLabel; }
        void Report()
        {
            EventLog.Add(label + ".speed " + speed.ToString("0.000") + " open " + open + " offset.y " +
                         offset.y.ToString("0.000") + " count " + count + " hinge " + hinge.amount.ToString("0.000"));
        }
    }

    public static class StateControl
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetTime(float time);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetSpeed(float speed);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DisableOther();
    }
}
