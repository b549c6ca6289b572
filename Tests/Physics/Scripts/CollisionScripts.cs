using System;
using System.Globalization;
using System.Text;
using KavraEngine;

namespace KavraTests
{
    public static class CollisionText
    {
        public static string Number(float value) { return value.ToString("0.00", CultureInfo.InvariantCulture); }
        public static string Vector(Vector3 v) { return "(" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + ")"; }
        public static string Name(KavraEngine.Object o) { return o != null ? o.name : "null"; }

        // Every field of the collision, read after the collector has run (and moved what it may).
        public static string Describe(Collision collision)
        {
            for (int i = 0; i < 3; ++i)
            {
                // Enough small garbage for several nursery collections, then a full one.
                object[] garbage = new object[256];
                for (int j = 0; j < 100000; ++j)
                    garbage[j % garbage.Length] = new int[16];
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            StringBuilder text = new StringBuilder();
            text.Append("other=" + Name(collision.collider) + " body=" + Name(collision.rigidbody));
            text.Append(" object=" + Name(collision.gameObject));
            text.Append(" v=" + Vector(collision.relativeVelocity));
            ContactPoint[] contacts = collision.contacts;
            text.Append(" n=" + contacts.Length);
            foreach (ContactPoint contact in contacts)
                text.Append(" [" + Name(contact.thisCollider) + "|" + Name(contact.otherCollider) + " p=" +
                            Vector(contact.point) + " normal=" + Vector(contact.normal) + "]");
            return text.ToString();
        }
    }

    // Collision messages with what they carry; no OnCollisionStay, so the body reports no touching.
    public class CollisionLogger : MonoBehaviour
    {
        public string label;
        protected void Awake() { label = EventLog.pendingLabel; }
        protected void OnCollisionEnter(Collision collision)
        {
            ContactPoint first = collision.contacts[0];
            EventLog.Add(label + ".Enter other=" + CollisionText.Name(collision.collider) + " body=" +
                         CollisionText.Name(collision.rigidbody) + " this=" + CollisionText.Name(first.thisCollider) +
                         " normal=" + CollisionText.Vector(first.normal) + " v=" +
                         CollisionText.Vector(collision.relativeVelocity));
        }
        protected void OnCollisionExit(Collision collision) { EventLog.Add(label + ".Exit other=" + CollisionText.Name(collision.collider)); }
    }

    // The first touch as the body meets it: where the body stands and the approach it reports.
    public class LandingLogger : MonoBehaviour
    {
        static string Fine(float value) { return value.ToString("0.0000", CultureInfo.InvariantCulture); }
        void OnCollisionEnter(Collision collision)
        {
            EventLog.Add("Landed y=" + Fine(transform.position.y) + " vy=" + Fine(collision.relativeVelocity.y) +
                         " ny=" + Fine(collision.contacts[0].normal.y));
        }
    }

    public class CollisionStayLogger : CollisionLogger
    {
        void OnCollisionStay(Collision collision) { EventLog.Add(label + ".Stay"); }
    }

    // Runs the collector in the receiver, then reads the whole collision.
    public class CollectingReceiver : MonoBehaviour
    {
        void OnCollisionEnter(Collision collision) { EventLog.Add("Enter " + CollisionText.Describe(collision)); }
        void OnCollisionExit(Collision collision) { EventLog.Add("Exit " + CollisionText.Describe(collision)); }
    }

    public class TriggerLogger : MonoBehaviour
    {
        public string label;
        void Awake() { label = EventLog.pendingLabel; }
        void OnTriggerEnter(Collider other) { EventLog.Add(label + ".TriggerEnter:" + other.name); }
        void OnTriggerExit(Collider other) { EventLog.Add(label + ".TriggerExit:" + other.name); }
    }

    // Tries to remove its body's collider at once (refused while messages go out), then later.
    public class DestroyingReceiver : MonoBehaviour
    {
        void OnCollisionEnter(Collision collision)
        {
            Component box = GetComponent(typeof(BoxCollider));
            DestroyImmediate(box);
            EventLog.Add("after DestroyImmediate: " + (GetComponent(typeof(BoxCollider)) != null));
            Destroy(box);
            EventLog.Add("after Destroy: " + (GetComponent(typeof(BoxCollider)) != null));
        }
    }

    public class JointBreakReceiver : MonoBehaviour
    {
        void OnJointBreak(float breakForce) { EventLog.Add("OnJointBreak " + CollisionText.Number(breakForce)); }
    }
}
