using KavraEngine;

namespace KavraTests
{
    // What the movie texture tests call: every MovieTexture call once, and one on a destroyed movie.
    public static class MovieProbe
    {
        public static string Describe(MovieTexture movie)
        {
            // Before it is opened, a movie gives no duration.
            float before = movie.duration;
            bool ready = movie.isReadyToPlay;
            return before + " " + ready + " " + movie.duration + " " + movie.loop + " " + movie.isPlaying + " " +
                   (movie.audioClip == null ? "noclip" : "clip");
        }

        public static string Drive(MovieTexture movie)
        {
            movie.loop = true;
            bool loop = movie.loop;
            movie.Play();
            bool playing = movie.isPlaying;
            movie.Pause();
            bool paused = movie.isPlaying;
            movie.Play();
            movie.Stop();
            movie.loop = false;
            return loop + " " + playing + " " + paused + " " + movie.isPlaying + " " + movie.loop;
        }

        public static string Dead(MovieTexture movie)
        {
            try
            {
                movie.Play();
                return "played";
            }
            catch (System.NullReferenceException e)
            {
                return "null:" + e.Message;
            }
        }

        public static MovieTexture FromDownload(WWW www) { return www.movie; }
    }

    // The zone, filter and microphone calls, each family once.
    public static class AudioEffectProbe
    {
        public static string Echo(AudioEchoFilter echo)
        {
            echo.delay = 1234.9f;
            echo.wetMix = 0.25f;
            return echo.delay + " " + echo.wetMix + " " + echo.dryMix + " " + echo.decayRatio;
        }

        public static string LowPass(AudioLowPassFilter filter)
        {
            filter.lowpassResonaceQ = 20;
            return filter.lowpassResonaceQ + " " + filter.cutoffFrequency;
        }

        public static string Chorus(AudioChorusFilter chorus)
        {
            chorus.feedback = 3;
            chorus.delay = 12;
            return chorus.feedback + " " + chorus.delay + " " + chorus.depth;
        }

        public static string Reverb(AudioReverbFilter reverb)
        {
            reverb.reverbPreset = AudioReverbPreset.Generic;
            reverb.room = -500;
            return reverb.reverbPreset + " " + reverb.room + " " + reverb.decayTime;
        }

        public static string Zone(AudioReverbZone zone)
        {
            zone.room = 500;
            int clamped = zone.room;
            zone.minDistance = -3;
            zone.reverbPreset = AudioReverbPreset.Off;
            return clamped + " " + zone.minDistance + " " + zone.reverbPreset + " " + zone.room;
        }

        public static string Mic()
        {
            string[] names = Microphone.devices;
            int min, max;
            Microphone.GetDeviceCaps(names[1], out min, out max);
            AudioClip clip = Microphone.Start("Mic 1", false, 1, 8000);
            string result = names.Length + " " + names[0] + "|" + names[1] + " " + min + " " + max + " " + (clip != null) +
                            " " + Microphone.IsRecording("Mic 1") + " " + Microphone.IsRecording(null) + " " +
                            Microphone.GetPosition("Mic 1");
            Microphone.End("Mic 1");
            return result + " " + Microphone.IsRecording("Mic 1") + " " + (Microphone.Start("", false, 0, 8000) == null);
        }

        public static string Dead(AudioEchoFilter echo)
        {
            try
            {
                echo.delay = 1;
                return "set";
            }
            catch (System.NullReferenceException e)
            {
                return "null:" + e.Message;
            }
        }
    }
}
