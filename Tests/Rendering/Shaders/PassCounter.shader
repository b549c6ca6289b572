// One additive constant colour per light mode: what a pixel sums up to tells which passes ran and
// how often. Red counts ALWAYS by 32 and VERTEX by 64, green FORWARDBASE by 32 and VERTEXLM by 64,
// blue FORWARDADD by 32 and VERTEXLMRGBM by 64; the deferred and shadow passes add 128 to red.
Shader "Tests/PassCounter" {
SubShader {
    Cull Off ZWrite Off ZTest Always Lighting Off
    Blend One One
    Pass { Tags { "LightMode" = "Always" } Color (0.125, 0, 0, 0) }
    Pass { Tags { "LightMode" = "ForwardBase" } Color (0, 0.125, 0, 0) }
    Pass { Tags { "LightMode" = "ForwardAdd" } Color (0, 0, 0.125, 0) }
    Pass { Tags { "LightMode" = "Vertex" } Color (0.25, 0, 0, 0) }
    Pass { Tags { "LightMode" = "VertexLM" } Color (0, 0.25, 0, 0) }
    Pass { Tags { "LightMode" = "VertexLMRGBM" } Color (0, 0, 0.25, 0) }
    Pass { Tags { "LightMode" = "PrePassBase" } Color (0.5, 0, 0, 0) }
    Pass { Tags { "LightMode" = "ShadowCaster" } Color (0.5, 0, 0, 0) }
}
}
