using KavraEngine;

// Stands in for the sample game's assembly (same name, namespace and classes) in a copy of its
// data: the first level collects the typed text frame by frame until a line is complete, then
// watches the "Horizontal" axis while the right arrow is held and quits once it has moved.
namespace KavraSample
{
    public class LevelZero : MonoBehaviour
    {
        string m_Typed = "";
        bool m_SawKey;
        bool m_LineDone;
        float m_FirstHorizontal = -1.0f;

        void Start()
        {
            // The test types only once the game runs: keys typed earlier find no text input yet.
            Debug.Log("Ready for typing");
        }

        void Update()
        {
            if (!m_LineDone)
            {
                m_Typed += Input.inputString;
                if (Input.GetKeyDown("k"))
                    m_SawKey = true;
                if (m_Typed.EndsWith("\n"))
                {
                    Debug.Log("Typed line: [" + m_Typed.TrimEnd('\n') + "] key k seen: " + m_SawKey);
                    m_LineDone = true;
                }
                return;
            }
            // The axis ramps up over frames while the arrow is held.
            float horizontal = Input.GetAxis("Horizontal");
            if (horizontal > 0.0f && m_FirstHorizontal < 0.0f)
                m_FirstHorizontal = horizontal;
            if (horizontal > 0.0f && horizontal > m_FirstHorizontal)
            {
                Debug.Log("Horizontal axis rose from " + m_FirstHorizontal + " to " + horizontal +
                          " (right arrow held: " + Input.GetKey(KeyCode.RightArrow) + ")");
                Application.Quit();
            }
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
    public class LevelOne : MonoBehaviour {}
}
