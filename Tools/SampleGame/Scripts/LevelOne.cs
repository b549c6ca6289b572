using KavraEngine;

namespace KavraSample
{
    // The second level's script: logs the level change, counts frames and quits after a stored number
    // of them.
    public class LevelOne : MonoBehaviour
    {
        public int framesBeforeQuit = 1000;

        int m_Frames;

        void OnLevelWasLoaded(int level)
        {
            Debug.Log("OnLevelWasLoaded " + level + " (" + Application.loadedLevelName + ")");
        }

        void Update()
        {
            if (++m_Frames != framesBeforeQuit)
                return;
            Debug.Log("Quitting after " + m_Frames + " frames in level 1");
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
