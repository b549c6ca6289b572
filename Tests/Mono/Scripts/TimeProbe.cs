using KavraEngine;

namespace KavraTests
{
    // Reads and writes every Time property from script code.
    public static class TimeProbe
    {
        public static float GetTime() { return Time.time; }
        public static float GetTimeSinceLevelLoad() { return Time.timeSinceLevelLoad; }
        public static float GetDeltaTime() { return Time.deltaTime; }
        public static float GetFixedTime() { return Time.fixedTime; }
        public static float GetFixedDeltaTime() { return Time.fixedDeltaTime; }
        public static void SetFixedDeltaTime(float value) { Time.fixedDeltaTime = value; }
        public static float GetMaximumDeltaTime() { return Time.maximumDeltaTime; }
        public static void SetMaximumDeltaTime(float value) { Time.maximumDeltaTime = value; }
        public static float GetSmoothDeltaTime() { return Time.smoothDeltaTime; }
        public static float GetTimeScale() { return Time.timeScale; }
        public static void SetTimeScale(float value) { Time.timeScale = value; }
        public static int GetFrameCount() { return Time.frameCount; }
        public static int GetRenderedFrameCount() { return Time.renderedFrameCount; }
        public static float GetRealtimeSinceStartup() { return Time.realtimeSinceStartup; }
        public static int GetCaptureFramerate() { return Time.captureFramerate; }
        public static void SetCaptureFramerate(int value) { Time.captureFramerate = value; }
    }
}
