using KavraEngine;

// Stands in for the sample game's assembly (same name, namespace and classes) in a copy of its
// data: the first level puts a text on the system clipboard through the GUI's copy buffer, then
// waits until another program has put its own text there, logs it and quits.
namespace KavraSample
{
    public class LevelZero : MonoBehaviour
    {
        const string kOurs = "copied by the player \u00e9";
        int m_Frames;
        bool m_Copied;

        void OnGUI()
        {
            if (Event.current.type != EventType.Repaint)
                return;
            if (!m_Copied)
            {
                GUIUtility.systemCopyBuffer = kOurs;
                m_Copied = true;
                Debug.Log("Copied to the clipboard: [" + GUIUtility.systemCopyBuffer + "]");
                return;
            }
            // Asking another owner goes through the display: not every frame.
            if (++m_Frames % 10 != 0)
                return;
            string text = GUIUtility.systemCopyBuffer;
            if (text != kOurs && text.Length > 0)
            {
                Debug.Log("Pasted from the clipboard: [" + text + "]");
                Application.Quit();
            }
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
    public class LevelOne : MonoBehaviour {}
}
