// The stage's texture times its constant colour, unlit: property blocks' textures and colours reach
// fixed-function stages.
Shader "Tests/TextureStage" {
Properties { _MainTex ("Base", 2D) = "white" {} _Tint ("Tint", Color) = (1, 1, 1, 1) }
SubShader {
    Pass { Cull Off Lighting Off SetTexture [_MainTex] { constantColor [_Tint] combine texture * constant } }
}
}
