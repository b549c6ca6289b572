// A replacement shader: "Opaque" objects get two additive passes of a quarter green each,
// "Transparent" ones their own material's _Color; there is no sub-shader for other values.
Shader "Tests/ReplacementPasses" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass { Cull Off Lighting Off ZTest Always Blend One One Color (0, 0.25, 0, 0) }
    Pass { Cull Off Lighting Off ZTest Always Blend One One Color (0, 0.25, 0, 0) }
}
SubShader {
    Tags { "RenderType" = "Transparent" }
    Pass { Cull Off Lighting Off ZTest Always Color [_Color] }
}
}
