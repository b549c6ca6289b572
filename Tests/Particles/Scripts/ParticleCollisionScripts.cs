using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    // Logs every "OnParticleCollision" it receives; on the particle system's side also the events of
    // the other game object's bodies, read through GetCollisionEvents.
    public class ParticleCollisionLogger : MonoBehaviour
    {
        string label;
        protected void Awake() { label = EventLog.pendingLabel; }
        static string Number(float value) { return value.ToString("0.00", CultureInfo.InvariantCulture); }

        void OnParticleCollision(GameObject other)
        {
            string text = label + ".Hit other=" + other.name;
            ParticleSystem ps = (ParticleSystem)GetComponent(typeof(ParticleSystem));
            if (ps != null)
            {
                ParticleSystem.CollisionEvent[] events = new ParticleSystem.CollisionEvent[16];
                int n = ps.GetCollisionEvents(other, events);
                text += " n=" + n;
                if (n > 0)
                    text += " y=" + Number(events[0].intersection.y) + " ny=" + Number(events[0].normal.y) + " vy=" +
                            Number(events[0].velocity.y) + " collider=" + (events[0].collider != null ? events[0].collider.name : "null");
            }
            EventLog.Add(text);
        }
    }

    // Destroys the particle system's game object at once when a particle hits its game object.
    public class ParticleSystemDestroyer : MonoBehaviour
    {
        void OnParticleCollision(GameObject other)
        {
            EventLog.Add("destroying " + other.name);
            Object.DestroyImmediate(other);
        }
    }
}
