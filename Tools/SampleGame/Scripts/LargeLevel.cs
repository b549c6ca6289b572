using KavraEngine;

namespace KavraSample
{
    // On the first root of the large level (1,000 roots with 49 children each): logs the time from
    // the LoadLevel call to its first Update, then quits. A benchmark reads these lines as they come.
    public class LargeLevel : MonoBehaviour
    {
        public int framesBeforeQuit = 1;

        int m_Frames;
        int m_LoadedLevel = -1;

        void OnLevelWasLoaded(int level)
        {
            m_LoadedLevel = level;
        }

        void Update()
        {
            if (m_Frames++ == 0)
            {
                float ms = (Time.realtimeSinceStartup - LargeLevelLoader.loadCalledAt) * 1000.0f;
                Debug.Log("First Update after the load: " + ms.ToString("F1") + " ms after LoadLevel (OnLevelWasLoaded " +
                          m_LoadedLevel + ", " + transform.root.childCount + " children on the first root)");
            }
            if (m_Frames != framesBeforeQuit)
                return;
            Debug.Log("Quitting after " + m_Frames + " frames in the large level");
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
