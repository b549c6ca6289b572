using System;
using System.Globalization;
using KavraEngine;

namespace KavraSample
{
    // The sixth level's script, on the speaker beside its audio source: as the source's filter it
    // measures the first block of sound that reaches it (on the mixer thread, without allocating);
    // its Update logs that block's RMS once and moves on: it loads its own level again a stored
    // number of times (a level load after the mixer thread ran scripts), then goes to the stored next
    // level, or quits.
    public class AudioLevel : MonoBehaviour
    {
        public float secondsBeforeGivingUp = 5.0f;
        public int nextLevel = -1;
        public int reloads = 0;

        // Survives the level loads: the domain stays.
        static int s_Reloaded;

        volatile bool m_Measured;
        double m_Rms;
        int m_Samples;
        int m_Channels;
        int m_Frames;
        float m_Start;
        bool m_Quitting;

        // The level watch hears that this level's script runs.
        void OnLevelWasLoaded(int level)
        {
            LevelWatch.Arrived(level);
        }

        void Start()
        {
            m_Start = Time.realtimeSinceStartup;
            Debug.Log("Audio level: " + name + " plays its clip");
        }

        void OnAudioFilterRead(float[] data, int channels)
        {
            if (m_Measured)
                return;
            double sum = 0.0;
            bool sound = false;
            for (int i = 0; i < data.Length; ++i)
            {
                sum += (double)data[i] * data[i];
                if (data[i] != 0.0f)
                    sound = true;
            }
            if (!sound)
                return;
            m_Rms = Math.Sqrt(sum / data.Length);
            m_Samples = data.Length;
            m_Channels = channels;
            m_Measured = true;
        }

        void Update()
        {
            ++m_Frames;
            if (m_Quitting || (!m_Measured && Time.realtimeSinceStartup - m_Start < secondsBeforeGivingUp))
                return;
            m_Quitting = true;
            if (m_Measured)
                Debug.Log("Audio level: the first block of sound has RMS " + m_Rms.ToString("0.000000", CultureInfo.InvariantCulture) +
                          " over " + (m_Samples / m_Channels) + " frames of " + m_Channels + " channels");
            else
                Debug.Log("Audio level: no sound reached the filter");
            if (s_Reloaded < reloads)
            {
                ++s_Reloaded;
                Debug.Log("Audio level: loading level " + Application.loadedLevel + " again after " + m_Frames + " frames");
                LevelWatch.LoadLevel(Application.loadedLevel);
                return;
            }
            if (nextLevel >= 0)
            {
                Debug.Log("Loading level " + nextLevel + " after " + m_Frames + " frames in level " + Application.loadedLevel);
                LevelWatch.LoadLevel(nextLevel);
                return;
            }
            Debug.Log("Quitting after " + m_Frames + " frames in level " + Application.loadedLevel);
            Application.Quit();
        }

        void OnApplicationQuit()
        {
            Debug.Log("OnApplicationQuit in level " + Application.loadedLevel);
        }
    }
}
