using KavraEngine;

// Stands in for the sample game's assembly (same name, namespace and classes) in a copy of its
// data: the first level asks to quit twice, and its quit handler cancels the first request.
namespace KavraSample
{
    public class LevelZero : MonoBehaviour
    {
        int m_Frames;
        int m_QuitRequests;

        void OnApplicationPause(bool paused)
        {
            Debug.Log("OnApplicationPause " + paused);
        }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == 3 || m_Frames == 6)
            {
                Debug.Log("Quit requested at frame " + m_Frames);
                Application.Quit();
            }
        }

        void OnApplicationQuit()
        {
            if (++m_QuitRequests == 1)
            {
                Debug.Log("Quit cancelled");
                Application.CancelQuit();
            }
            else
                Debug.Log("Quit accepted after frame " + m_Frames);
        }
    }

    public class RunCounter : MonoBehaviour {}
    public class Spinner : MonoBehaviour {}
    public class LevelOne : MonoBehaviour {}
}
