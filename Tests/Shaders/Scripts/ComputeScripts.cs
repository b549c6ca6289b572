using System;
using KavraEngine;

namespace KavraTests
{
    // Drives a compute shader and buffers from script code; each case adds one line.
    public static class ComputeProbe
    {
        public static ComputeShader shader;
        public static Texture texture;
        static string s_Lines;
        public static int count;

        static void Line(string text) { s_Lines += text + "\n"; }

        static string Raise(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name; }
        }

        public static string Run()
        {
            s_Lines = "";
            int main = shader.FindKernel("Main");
            Line("kernels " + main + " " + shader.FindKernel("Blur") + " " + shader.FindKernel("Nope"));
            shader.SetFloat("Time", 0.5f);
            shader.SetInt("Offset", 7);
            shader.SetVector("Tint", new Vector4(1, 2, 3, 4));
            shader.SetFloats("Scale", 2.0f, 3.0f);
            shader.SetInts("Nothing", null);
            shader.SetTexture(main, "Source", texture);
            Line("null texture " + Raise(() => shader.SetTexture(main, "Source", null)));
            ComputeBuffer buffer = new ComputeBuffer(10, 16);
            Line("buffer " + buffer.count + "x" + buffer.stride);
            buffer.SetData(new float[50]);
            buffer.GetData(new float[8]);
            shader.SetBuffer(main, "Points", buffer);
            shader.SetBuffer(main, "Result", buffer);
            Line("null buffer " + Raise(() => shader.SetBuffer(main, "Points", null)));
            ComputeBuffer counter = new ComputeBuffer(1, 4, ComputeBufferType.Counter);
            ComputeBuffer.CopyCount(counter, buffer, 4);
            ComputeBuffer.CopyCount(null, buffer, 0);
            counter.Release();
            buffer.Release();
            buffer.Release();
            Line("released " + Raise(() => { count = buffer.count; }) + " " +
                 Raise(() => shader.SetBuffer(main, "Points", buffer)) + " " + Raise(() => buffer.SetData(new int[1])));
            shader.Dispatch(main, 1, 1, 1);
            Line("dispatched");
            return s_Lines;
        }

        public static string RunOnDestroyed()
        {
            return Raise(() => shader.Dispatch(0, 1, 1, 1)) + " " + Raise(() => shader.FindKernel("Main"));
        }
    }
}
