using KavraEngine;

namespace KavraSample
{
    // The first level of the level-load game: loads the large level at its first Update and keeps
    // the time of the call for the large level's script.
    public class LargeLevelLoader : MonoBehaviour
    {
        public static float loadCalledAt = -1.0f;

        bool m_Loading;

        void Update()
        {
            if (m_Loading)
                return;
            m_Loading = true;
            Debug.Log("Loading the large level");
            loadCalledAt = Time.realtimeSinceStartup;
            Application.LoadLevel(1);
        }
    }
}
