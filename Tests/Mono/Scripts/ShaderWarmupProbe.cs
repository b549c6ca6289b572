using KavraEngine;

namespace KavraTests
{
    // Warms the shaders up from script code.
    public static class ShaderWarmupProbe
    {
        public static void Warmup() { Shader.WarmupAllShaders(); }
    }
}
