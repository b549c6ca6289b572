// ALWAYS and VERTEX passes only, no lightmapped ones. Red counts ALWAYS by 32 and VERTEX by 64.
Shader "Tests/VertexCounter" {
SubShader {
    Cull Off ZWrite Off ZTest Always Lighting Off
    Blend One One
    Pass { Tags { "LightMode" = "Always" } Color (0.125, 0, 0, 0) }
    Pass { Tags { "LightMode" = "Vertex" } Color (0.25, 0, 0, 0) }
}
}
