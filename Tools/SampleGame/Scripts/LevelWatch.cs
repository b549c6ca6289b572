using KavraEngine;

namespace KavraSample
{
    // Each level of the game moves on from its own script, so a level that never arrives (its file
    // or its scripts could not be read: the player keeps the current level, or loads one whose
    // scripts are missing) would leave the game waiting for ever. The level scripts load the next
    // level through LoadLevel here and say they arrived from their OnLevelWasLoaded; a level that has
    // not said so after a few seconds of frames is logged and the game quits.
    public class LevelWatch : MonoBehaviour
    {
        // Both must pass: frames for a slow machine, seconds for a fast one.
        const int kFramesToWait = 30;
        const float kSecondsToWait = 2.0f;

        static LevelWatch s_Watch;

        int m_Expected = -1;
        int m_Frames;
        float m_Since;
        bool m_Loaded;

        // Application.LoadLevel, watched: the level's script must arrive.
        public static void LoadLevel(int level)
        {
            if (s_Watch == null)
            {
                GameObject holder = new GameObject("Level Watch");
                Object.DontDestroyOnLoad(holder);
                s_Watch = holder.AddComponent<LevelWatch>();
            }
            s_Watch.m_Expected = level;
            s_Watch.m_Frames = 0;
            s_Watch.m_Since = Time.realtimeSinceStartup;
            s_Watch.m_Loaded = false;
            Application.LoadLevel(level);
        }

        // From the arriving level's script.
        public static void Arrived(int level)
        {
            if (s_Watch != null && s_Watch.m_Expected == level)
                s_Watch.m_Expected = -1;
        }

        void OnLevelWasLoaded(int level)
        {
            if (level == m_Expected)
                m_Loaded = true;
        }

        void Update()
        {
            if (m_Expected < 0 || ++m_Frames < kFramesToWait || Time.realtimeSinceStartup - m_Since < kSecondsToWait)
                return;
            if (m_Loaded)
                Debug.LogError("Level " + m_Expected + " loaded, but its script never ran (its scripts could not be read); quitting");
            else
                Debug.LogError("Level " + m_Expected + " did not load (see the errors above); quitting");
            m_Expected = -1;
            Application.Quit();
        }
    }
}
