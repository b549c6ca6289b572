using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The last level's script, on the animated door: its clip's event calls DoorOpened with the
    // event's text; the script logs it with where the door stands, and quits after the stored number
    // of events.
    public class DoorLevel : MonoBehaviour
    {
        public int eventsBeforeQuit = 2;

        int m_Events;
        bool m_Quitting;

        void Start()
        {
            Debug.Log("Door level: " + name + " is animated");
        }

        void DoorOpened(string argument)
        {
            if (m_Quitting)
                return;
            ++m_Events;
            CultureInfo invariant = CultureInfo.InvariantCulture;
            Vector3 p = transform.localPosition;
            Debug.Log("Door event " + m_Events + ": " + argument + " at (" + p.x.ToString("0.00", invariant) + ", " +
                      p.y.ToString("0.00", invariant) + ", " + p.z.ToString("0.00", invariant) + ")");
            if (m_Events < eventsBeforeQuit)
                return;
            m_Quitting = true;
            Debug.Log("Quitting after " + m_Events + " door events in level 5");
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
