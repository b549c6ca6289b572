using KavraEngine;

// Stands in for the sample game's assembly in a copy of its data: the first level asks for a
// screenshot on its first frame, for one twice the size (and then a second name that replaces it
// within the same frame) on its second, and quits after the third.
namespace KavraSample
{
    public class LevelZero : MonoBehaviour
    {
        int m_Frames;

        // The run's own configuration folder, which the test removes afterwards.
        static string Folder() { return System.Environment.GetEnvironmentVariable("XDG_CONFIG_HOME"); }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == 1)
                Application.CaptureScreenshot(Folder() + "/shot.png");
            else if (m_Frames == 2)
            {
                Application.CaptureScreenshot(Folder() + "/replaced.png", 2);
                Application.CaptureScreenshot(Folder() + "/big.png", 2);
            }
            else if (m_Frames == 3)
                Application.Quit();
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
    public class LevelOne : MonoBehaviour {}
}
