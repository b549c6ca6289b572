using KavraEngine;

// Stands in for the sample game's assembly in a copy of its data: the first level logs the data
// path, the device's facts, the processor count and the screen size, asks for 1280 x 720, captures the screen at that
// size, on a later frame asks for a large screenshot and quits in the same frame, and asks for one
// more as it quits.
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
            {
                Debug.Log("Probe dataPath=[" + Application.dataPath + "]");
                Debug.Log("Probe device=[" + SystemInfo.graphicsDeviceName + "] shadows=" + SystemInfo.supportsShadows +
                          " renderTextures=" + SystemInfo.supportsRenderTextures +
                          " renderToCubemap=" + SystemInfo.supportsRenderToCubemap);
                Debug.Log("Probe screen " + Screen.width + "x" + Screen.height);
                Debug.Log("Probe processors=" + SystemInfo.processorCount);
                Screen.SetResolution(1280, 720, false);
            }
            else if (m_Frames == 3)
            {
                Debug.Log("Probe screen " + Screen.width + "x" + Screen.height);
                Application.CaptureScreenshot(Folder() + "/wide.png");
            }
            else if (m_Frames == 5)
            {
                Application.CaptureScreenshot(Folder() + "/last.png", 3);
                Application.Quit();
            }
        }

        // Asked for after the last frame: taken and written on the way out.
        void OnApplicationQuit()
        {
            Application.CaptureScreenshot(Folder() + "/onquit.png");
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
    public class LevelOne : MonoBehaviour {}
}
