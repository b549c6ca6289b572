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
