using System;
using System.Collections;
using System.Runtime.CompilerServices;
using KavraEngine;

namespace KavraTests
{
    public enum Gait { Walk = 0, Trot = 2, Run = 3 }

    // Animation event handlers of every accepted parameter kind, each logging what it received.
    public class EventReceiver : MonoBehaviour
    {
        public string label;
        public static AnimationEvent kept;
        public static int nestedDepth;

        void Awake() { label = EventLog.pendingLabel; }
        void Log(string entry) { EventLog.Add(label + "." + entry); }

        void Step() { Log("Step"); }
        void Float(float value) { Log("Float " + EventLog.Number(value)); }
        void Int(int value) { Log("Int " + value); }
        void Text(string value) { Log("Text " + value); }
        void Kind(Gait gait) { Log("Kind " + gait); }
        void Thing(KavraEngine.Object thing) { Log("Thing " + (thing == null ? "null" : thing.name)); }
        void Event(AnimationEvent e)
        {
            kept = e;
            Log("Event " + e.functionName + " " + e.stringParameter + " " + EventLog.Number(e.floatParameter) + " " +
                e.intParameter + " " + e.isValid);
        }
        void Two(int a, int b) { Log("Two"); }
        void Wrong(Vector3 v) { Log("Wrong"); }
        void Collect()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Log("Collect");
        }
        IEnumerator Routine()
        {
            Log("Routine");
            yield return null;
            Log("Resumed");
        }
        void Throw()
        {
            Log("Throw");
            throw new InvalidOperationException("handler failed");
        }
        void DestroyNow()
        {
            DestroyImmediate(this);
            Log("DestroyNow " + (this != null));
        }
        void AddReceiver()
        {
            EventLog.pendingLabel = "added";
            gameObject.AddComponent<EventReceiver>();
            Log("AddReceiver");
        }
        // Reads the kept event: valid only during its own call.
        public static string KeptState()
        {
            if (kept == null)
                return "none";
            if (!kept.isValid)
                return "cleared";
            return "valid";
        }
        void Nested(AnimationEvent e)
        {
            Log("Nested " + nestedDepth);
            if (nestedDepth++ == 0)
                EventTrigger.FireNested();
            Log("After " + e.isValid + " " + e.functionName);
        }
    }

    // Lets a handler fire events itself: the test binds the call to its firing routine.
    public static class EventTrigger
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FireNested();
    }
}
