using System;
using KavraEngine;

namespace KavraTests
{
    // Doubles every sample of the block and counts the blocks it saw.
    public class DoublingFilter : MonoBehaviour
    {
        public static int blocks;
        public static int lastChannels;
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = data[i] * 2.0f;
            lastChannels = channels;
            ++blocks;
        }
    }

    // Throws on its first block, then adds 0.25 to every sample.
    public class ThrowingFilter : MonoBehaviour
    {
        public static int calls;
        void OnAudioFilterRead(float[] data, int channels)
        {
            ++calls;
            if (calls == 1)
                throw new InvalidOperationException("filter failed");
            for (int i = 0; i < data.Length; ++i)
                data[i] += 0.25f;
        }
    }

    // Collects every generation and waits for the finalizers, from the main thread.
    public static class Collector
    {
        public static void CollectAll()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
        }
    }

    // A sound of its own: adds 0.125 to every sample it is given.
    public class ToneFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] += 0.125f;
        }
    }

    // A sound of its own: writes 0.25 into every sample and counts its blocks.
    public class ConstantFilter : MonoBehaviour
    {
        public static int blocks;
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = 0.25f;
            ++blocks;
        }
    }

    // A speaker at (x, 0, z) whose source has no clip and plays its constant filter.
    public static class ClipLessSpeaker
    {
        public static bool Play(float x, float z)
        {
            var speaker = new GameObject("clip-less speaker");
            speaker.transform.position = new Vector3(x, 0.0f, z);
            AudioSource source = speaker.AddComponent<AudioSource>();
            speaker.AddComponent<ConstantFilter>();
            source.Play();
            return source.isPlaying && source.clip == null;
        }
    }
}
