// Vertex-lit passes only (no forward base pass): the forward loop draws it as a vertex-lit
// fallback. Red counts ALWAYS by 32 and VERTEX by 64, green VERTEXLM by 64, blue VERTEXLMRGBM by 64.
Shader "Tests/VertexLitCounter" {
SubShader {
    Cull Off ZWrite Off ZTest Always Lighting Off
    Blend One One
    Pass { Tags { "LightMode" = "Always" } Color (0.125, 0, 0, 0) }
    Pass { Tags { "LightMode" = "Vertex" } Color (0.25, 0, 0, 0) }
    Pass { Tags { "LightMode" = "VertexLM" } Color (0, 0.25, 0, 0) }
    Pass { Tags { "LightMode" = "VertexLMRGBM" } Color (0, 0, 0.25, 0) }
}
}
