using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The door level's script, on the animated door: its clip's event calls DoorOpened with the
    // event's text; the script logs it with where the door stands, and after the stored number of
    // events moves on (to the stored next level, or quits).
    public class DoorLevel : MonoBehaviour
    {
        public int eventsBeforeQuit = 2;
        public int nextLevel = -1;

        int m_Events;
        bool m_Quitting;

        // The level watch hears that this level's script runs.
        void OnLevelWasLoaded(int level)
        {
            LevelWatch.Arrived(level);
        }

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
            if (nextLevel >= 0)
            {
                Debug.Log("Loading level " + nextLevel + " after " + m_Events + " door events in level " + Application.loadedLevel);
                LevelWatch.LoadLevel(nextLevel);
                return;
            }
            Debug.Log("Quitting after " + m_Events + " door events in level " + Application.loadedLevel);
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
