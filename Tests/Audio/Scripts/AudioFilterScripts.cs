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
}
