using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The movie level's script, on the screen: its material's texture is a movie whose sound track
    // the screen's audio source plays (through an echo filter). It plays both, waits for the movie
    // to end, logs the movie's duration and isPlaying then, asks for a screenshot of the last frame
    // when the game was started with one, and a few frames later moves on (to the stored next
    // level, or quits). A movie that never ends is given up after the stored time.
    public class MovieLevel : MonoBehaviour
    {
        public float secondsBeforeGivingUp = 10.0f;
        public int nextLevel = -1;

        MovieTexture m_Movie;
        AudioSource m_Source;
        float m_Start;
        int m_Frames;
        int m_EndFrame = -1;
        bool m_SoundHeard;

        static string Seconds(float value)
        {
            return value.ToString("0.00", CultureInfo.InvariantCulture);
        }

        // The level watch hears that this level's script runs.
        void OnLevelWasLoaded(int level)
        {
            LevelWatch.Arrived(level);
        }

        void Start()
        {
            m_Movie = GetComponent<Renderer>().sharedMaterial.mainTexture as MovieTexture;
            m_Source = GetComponent<AudioSource>();
            if (m_Movie == null || m_Source == null)
            {
                Debug.Log("Movie level: the screen has no movie or no audio source");
                return;
            }
            Debug.Log("Movie level: " + name + " shows " + m_Movie.name + " (duration " + Seconds(m_Movie.duration) +
                      " s, ready " + m_Movie.isReadyToPlay + ", sound " + (m_Movie.audioClip == m_Source.clip ? m_Movie.audioClip.name : "none") +
                      ", echo " + GetComponent<AudioEchoFilter>().delay + " ms)");
            m_Movie.Play();
            m_Source.Play();
            m_Start = Time.realtimeSinceStartup;
            Debug.Log("Movie level: playing " + m_Movie.isPlaying + ", sound playing " + m_Source.isPlaying);
        }

        void Update()
        {
            if (m_Movie == null)
                return;
            ++m_Frames;
            if (m_EndFrame < 0)
            {
                if (m_Source.isPlaying && m_Source.timeSamples > 0)
                    m_SoundHeard = true;
                bool late = Time.realtimeSinceStartup - m_Start > secondsBeforeGivingUp;
                if (m_Movie.isPlaying && !late)
                    return;
                m_EndFrame = m_Frames;
                Debug.Log("Movie level: the movie " + (late ? "did not end" : "ended") + " after " + m_Frames +
                          " frames: duration " + Seconds(m_Movie.duration) + ", isPlaying " + m_Movie.isPlaying +
                          ", its sound played " + m_SoundHeard + ", sound playing now " + m_Source.isPlaying);
                string shot = System.Environment.GetEnvironmentVariable("KAVRA_SAMPLE_SCREENSHOT");
                if (!string.IsNullOrEmpty(shot))
                {
                    int dot = shot.LastIndexOf('.');
                    int slash = shot.LastIndexOf('/');
                    string suffix = "-level" + Application.loadedLevel;
                    string levelShot = dot > slash ? shot.Substring(0, dot) + suffix + shot.Substring(dot) : shot + suffix;
                    Application.CaptureScreenshot(levelShot);
                    Debug.Log("Screenshot requested: " + levelShot);
                }
                return;
            }
            if (m_Frames < m_EndFrame + 3)
                return;
            m_Movie = null;
            if (nextLevel >= 0)
            {
                Debug.Log("Loading level " + nextLevel + " after the movie in level " + Application.loadedLevel);
                LevelWatch.LoadLevel(nextLevel);
                return;
            }
            Debug.Log("Quitting after the movie in level " + Application.loadedLevel);
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
