// The material's colour blended over what is behind by its alpha, in the transparent queue.
Shader "Tests/AlphaBlended" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    Pass { Cull Off Lighting Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha Color [_Color] }
}
}
