using KavraEngine;

// Stands in for the sample game's assembly (same name, namespace and classes) in a copy of its
// data: the first level's OnGUI collects the typed characters from the GUI's key events and, on the
// first mouse-down, logs them with the click's position and the repaints seen, then quits.
namespace KavraSample
{
    public class LevelZero : MonoBehaviour
    {
        string m_Typed = "";
        int m_Repaints;
        int m_Layouts;
        bool m_Done;

        void Start()
        {
            Debug.Log("Ready for GUI input");
        }

        void OnGUI()
        {
            Event e = Event.current;
            EventType type = e.type;
            if (type == EventType.Repaint)
                ++m_Repaints;
            else if (type == EventType.Layout)
                ++m_Layouts;
            else if (type == EventType.KeyDown && e.character != '\0')
                m_Typed += e.character;
            else if (type == EventType.MouseDown && !m_Done)
            {
                m_Done = true;
                e.Use();
                Debug.Log("GUI typed: [" + m_Typed + "] mouse down at " + e.mousePosition.x + "," + e.mousePosition.y +
                          " repainted: " + (m_Repaints > 0) + " laid out: " + (m_Layouts > 0));
                Application.Quit();
            }
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
    public class LevelOne : MonoBehaviour {}
}
