// The material's colour, unlit, tagged "RenderType" = "Opaque".
Shader "Tests/OpaqueTagged" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass { Cull Off Lighting Off Color [_Color] }
}
}
