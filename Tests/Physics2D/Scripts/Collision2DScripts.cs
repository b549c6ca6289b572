using System;
using System.Globalization;
using System.Text;
using KavraEngine;

namespace KavraTests
{
    public static class Collision2DText
    {
        public static string Number(float value) { return value.ToString("0.00", CultureInfo.InvariantCulture); }
        public static string Vector(Vector2 v) { return "(" + Number(v.x) + "," + Number(v.y) + ")"; }
        public static string Name(KavraEngine.Object o) { return o != null ? o.name : "null"; }

        // Every field of the collision, read after the collector has run (and moved what it may).
        public static string Describe(Collision2D collision)
        {
            for (int i = 0; i < 3; ++i)
            {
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
            ContactPoint2D[] contacts = collision.contacts;
            text.Append(" n=" + contacts.Length);
            foreach (ContactPoint2D contact in contacts)
                text.Append(" [" + Name(contact.collider) + "|" + Name(contact.otherCollider) + " p=" +
                            Vector(contact.point) + " normal=" + Vector(contact.normal) + "]");
            return text.ToString();
        }
    }

    // The three collision messages with what they carry.
    public class Collision2DLogger : MonoBehaviour
    {
        public string label;
        protected void Awake() { label = EventLog.pendingLabel; }
        protected void OnCollisionEnter2D(Collision2D collision)
        {
            ContactPoint2D[] contacts = collision.contacts;
            string text = label + ".Enter other=" + Collision2DText.Name(collision.collider) + " body=" +
                          Collision2DText.Name(collision.rigidbody) + " n=" + contacts.Length;
            if (contacts.Length > 0)
                text += " this=" + Collision2DText.Name(contacts[0].collider) + " that=" +
                        Collision2DText.Name(contacts[0].otherCollider) + " normal=" +
                        Collision2DText.Vector(contacts[0].normal) + " p=" + Collision2DText.Vector(contacts[0].point);
            text += " v=" + Collision2DText.Vector(collision.relativeVelocity);
            EventLog.Add(text);
        }
        protected void OnCollisionStay2D(Collision2D collision)
        {
            ContactPoint2D[] contacts = collision.contacts;
            EventLog.Add(label + ".Stay n=" + contacts.Length +
                         (contacts.Length > 0 ? " normal=" + Collision2DText.Vector(contacts[0].normal) : ""));
        }
        protected void OnCollisionExit2D(Collision2D collision)
        {
            EventLog.Add(label + ".Exit other=" + Collision2DText.Name(collision.collider));
        }
    }

    public class Trigger2DLogger : MonoBehaviour
    {
        public string label;
        void Awake() { label = EventLog.pendingLabel; }
        void OnTriggerEnter2D(Collider2D other) { EventLog.Add(label + ".TriggerEnter:" + other.name); }
        void OnTriggerStay2D(Collider2D other) { EventLog.Add(label + ".TriggerStay:" + other.name); }
        void OnTriggerExit2D(Collider2D other) { EventLog.Add(label + ".TriggerExit:" + other.name); }
    }

    // Deactivates the game object named by target (its own when empty) in its first enter message.
    public class Deactivating2DReceiver : MonoBehaviour
    {
        public static string target = "";
        public string label;
        void Awake() { label = EventLog.pendingLabel; }
        void OnCollisionEnter2D(Collision2D collision)
        {
            EventLog.Add(label + ".Enter other=" + Collision2DText.Name(collision.collider));
            GameObject victim = target.Length == 0 ? gameObject : GameObject.Find(target);
            if (victim != null && victim.activeSelf)
                victim.SetActive(false);
        }
        void OnCollisionStay2D(Collision2D collision) { EventLog.Add(label + ".Stay"); }
        void OnCollisionExit2D(Collision2D collision) { EventLog.Add(label + ".Exit"); }
    }

    // Runs the collector in the receiver, then reads the whole collision.
    public class Collecting2DReceiver : MonoBehaviour
    {
        void OnCollisionEnter2D(Collision2D collision) { EventLog.Add("Enter " + Collision2DText.Describe(collision)); }
    }

    // Tries to remove its own collider at once (refused while messages go out), then later.
    public class Destroying2DReceiver : MonoBehaviour
    {
        void OnCollisionEnter2D(Collision2D collision)
        {
            Component box = GetComponent(typeof(BoxCollider2D));
            DestroyImmediate(box);
            EventLog.Add("after DestroyImmediate: " + (GetComponent(typeof(BoxCollider2D)) != null));
            Destroy(box);
            EventLog.Add("after Destroy: " + (GetComponent(typeof(BoxCollider2D)) != null));
        }
    }
}
