using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The 2D physics game's script, on the box: it logs where the box starts, that it falls, and where
    // it comes to rest on the floor (read through its Transform, which the 2D step writes), then
    // quits. A box that has not come to rest after the stored time quits the game as well.
    public class Physics2DLevel : MonoBehaviour
    {
        public float secondsBeforeGivingUp = 5.0f;

        float m_Started;
        float m_StartY;
        float m_LastY;
        float m_Lowest;
        int m_StillFrames;
        bool m_Falling;
        bool m_Quitting;

        static string Format(Vector3 v)
        {
            CultureInfo invariant = CultureInfo.InvariantCulture;
            return "(" + v.x.ToString("0.0", invariant) + ", " + v.y.ToString("0.0", invariant) + ", " +
                   v.z.ToString("0.0", invariant) + ")";
        }

        void Start()
        {
            m_Started = Time.time;
            m_StartY = m_LastY = m_Lowest = transform.position.y;
            Debug.Log("Box2D box drops from " + Format(transform.position));
        }

        void Update()
        {
            if (m_Quitting)
                return;
            float y = transform.position.y;
            if (!m_Falling && y < m_StartY - 0.1f)
            {
                m_Falling = true;
                Debug.Log("Box2D box is falling");
            }
            m_Lowest = System.Math.Min(m_Lowest, y);
            m_StillFrames = System.Math.Abs(y - m_LastY) < 0.0001f ? m_StillFrames + 1 : 0;
            m_LastY = y;
            if (m_Falling && m_StillFrames >= 10)
            {
                m_Quitting = true;
                Debug.Log("Box2D box rests at " + Format(transform.position) + ", lowest " +
                          m_Lowest.ToString("0.0", CultureInfo.InvariantCulture));
                Application.Quit();
            }
            else if (Time.time - m_Started > secondsBeforeGivingUp)
            {
                m_Quitting = true;
                Debug.Log("Quitting: the Box2D box never came to rest");
                Application.Quit();
            }
        }
    }
}
