using KavraEngine;

namespace KavraTests
{
    // Clips whose samples the script makes, and the settings, clip, listener and source calls.
    public static class AudioScriptProbe
    {
        static int s_Position;
        static string s_Seeks = "";
        static int s_Largest;

        // Sample i of frame f (two channels): ((2 f + i) mod 1000) / 1000 - 0.5.
        static void Read(float[] data)
        {
            if (data.Length > s_Largest)
                s_Largest = data.Length;
            for (int i = 0; i < data.Length; ++i)
                data[i] = ((s_Position * 2 + i) % 1000) / 1000.0f - 0.5f;
            s_Position += data.Length / 2;
        }

        static void SetPosition(int position)
        {
            s_Position = position;
            s_Seeks += position + ";";
        }

        public static AudioClip Make(bool stream)
        {
            s_Position = 0;
            s_Seeks = "";
            s_Largest = 0;
            return AudioClip.Create("scripted", 20000, 2, 48000, false, stream, Read, SetPosition);
        }

        public static string Seeks()
        {
            return s_Seeks;
        }

        // The most floats the reader was handed at once.
        public static string Largest()
        {
            return s_Largest.ToString();
        }

        public static string Described(AudioClip clip)
        {
            return clip.name + " " + clip.samples + " " + clip.channels + " " + clip.frequency + " " + clip.isReadyToPlay +
                   " " + clip.length;
        }

        // Seven floats from frame 10 on: a stereo clip reads 3 frames into them.
        public static float[] ReadSeven(AudioClip clip, float fill)
        {
            float[] data = new float[7];
            for (int i = 0; i < data.Length; ++i)
                data[i] = fill;
            clip.GetData(data, 10);
            return data;
        }

        public static void Write(AudioClip clip, float[] data, int offset)
        {
            clip.SetData(data, offset);
        }

        public static AudioClip Throwing()
        {
            return AudioClip.Create("throwing", 100, 1, 48000, false, false,
                                    delegate(float[] data) { throw new System.InvalidOperationException("reader fails"); });
        }

        // More samples than the kit's 32-bit byte count holds: a stream is cut to what it holds, a
        // sample the kit cannot hold is not made.
        public static string Huge()
        {
            AudioClip stream = AudioClip.Create("huge stream", int.MaxValue, 16, 48000, false, true);
            AudioClip sample = AudioClip.Create("huge sample", int.MaxValue, 16, 48000, false, false);
            return stream.samples + " " + sample.samples;
        }

        public static AudioClip Silent()
        {
            return AudioClip.Create("silent", 100, 1, 48000, false, false);
        }

        static string Refused(int length, int channels, int frequency, string name)
        {
            try
            {
                AudioClip.Create(name, length, channels, frequency, false, false);
                return "made";
            }
            catch (System.Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        public static string CreateErrors()
        {
            return Refused(0, 1, 1000, "a") + "|" + Refused(10, 0, 1000, "a") + "|" + Refused(10, 1, 0, "a") + "|" +
                   Refused(10, 1, 1000, null);
        }

        public static string Source(AudioSource source, AudioClip clip)
        {
            source.clip = clip;
            source.volume = 0.5f;
            source.pitch = 1.5f;
            source.pitch = float.PositiveInfinity;
            source.pitch = float.NaN;
            source.loop = true;
            source.priority = 7;
            source.mute = true;
            source.mute = false;
            source.minDistance = 2.0f;
            source.maxDistance = 40.0f;
            source.rolloffMode = AudioRolloffMode.Linear;
            source.velocityUpdateMode = AudioVelocityUpdateMode.Fixed;
            source.playOnAwake = false;
            source.ignoreListenerPause = true;
            source.bypassEffects = true;
            source.spread = 90.0f;
            source.panLevel = 0.25f;
#pragma warning disable 618
            source.minVolume = 0.5f;
            float obsolete = source.maxVolume + source.rolloffFactor;
#pragma warning restore 618
            string result = source.volume + " " + source.pitch + " " + source.loop + " " + source.priority + " " +
                            source.mute + " " + source.minDistance + " " + source.maxDistance + " " + source.rolloffMode +
                            " " + source.velocityUpdateMode + " " + source.playOnAwake + " " + source.ignoreListenerPause +
                            " " + source.bypassEffects + " " + source.spread + " " + source.panLevel + " " + obsolete +
                            " " + (source.clip == clip);
            source.PlayOneShot(null);
            source.Play(44100);
            result += " " + source.isPlaying;
            source.Stop();
            result += " " + source.isPlaying;
            source.PlayDelayed(-1.0f);
            result += " " + source.isPlaying;
            source.Pause();
            result += " " + source.isPlaying;
            source.PlayScheduled(-5.0);
            result += " " + source.isPlaying + " " + source.GetOutputData(64, 0).Length;
            source.Stop();
            return result;
        }

        public static string Listener(AudioListener listener)
        {
            AudioListener.volume = 0.75f;
            AudioListener.pause = true;
            bool paused = AudioListener.pause;
            AudioListener.pause = false;
            listener.velocityUpdateMode = AudioVelocityUpdateMode.Dynamic;
            return AudioListener.volume + " " + paused + " " + AudioListener.pause + " " + listener.velocityUpdateMode + " " +
                   AudioListener.GetOutputData(128, 0).Length + " " + AudioListener.GetSpectrumData(256, 0, FFTWindow.Hanning).Length;
        }

        public static string Settings()
        {
            int length, count;
            AudioSettings.GetDSPBufferSize(out length, out count);
            string before = AudioSettings.outputSampleRate + " " + length + " " + count + " " + (AudioSettings.dspTime >= 0.0);
            AudioSettings.outputSampleRate = AudioSettings.outputSampleRate;
            AudioSettings.SetDSPBufferSize(10, 4);
            AudioSettings.GetDSPBufferSize(out length, out count);
            string small = length + "x" + count;
            AudioSettings.SetDSPBufferSize(10000, 2);
            AudioSettings.GetDSPBufferSize(out length, out count);
            return before + " " + small + " " + length + "x" + count + " " + AudioSettings.speakerMode;
        }

        public static string Dead(AudioSource source, AudioClip clip)
        {
            // A missing clip returns before the source is looked at.
            source.PlayOneShot(null, 1.0f);
            string result = "";
            try
            {
                result += source.volume;
            }
            catch (System.NullReferenceException e)
            {
                result += "null:" + e.Message;
            }
            try
            {
                result += clip.samples;
            }
            catch (System.NullReferenceException e)
            {
                result += " null:" + e.Message;
            }
            return result;
        }
    }
}
