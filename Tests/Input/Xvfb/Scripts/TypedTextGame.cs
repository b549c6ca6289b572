using KavraEngine;

// Stands in for the sample game's assembly (same name, namespace and classes) in a copy of its
// data: the first level collects the typed text frame by frame and quits once a line is complete.
namespace KavraSample
{
    public class LevelZero : MonoBehaviour
    {
        string m_Typed = "";
        bool m_SawKey;

        void Update()
        {
            m_Typed += Input.inputString;
            if (Input.GetKeyDown("k"))
                m_SawKey = true;
            if (m_Typed.EndsWith("\n"))
            {
                Debug.Log("Typed line: [" + m_Typed.TrimEnd('\n') + "] key k seen: " + m_SawKey);
                Application.Quit();
            }
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
    public class LevelOne : MonoBehaviour {}
}
