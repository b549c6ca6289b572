// The material's colour, unlit, opaque.
Shader "Tests/FlatColor" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader {
    Pass { Cull Off Lighting Off Color [_Color] }
}
}
