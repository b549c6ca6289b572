// The material's colour through an alpha test and a colour mask that both read properties: property
// blocks' values reach the blend state and its alpha reference.
Shader "Tests/BlockState" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) _Cutoff ("Cutoff", Float) = 0.5 _Mask ("Mask", Float) = 15 }
SubShader {
    Pass { Cull Off Lighting Off ColorMask [_Mask] AlphaTest Greater [_Cutoff] Color [_Color] }
}
}
