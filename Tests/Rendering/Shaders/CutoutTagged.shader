// The material's colour, unlit, tagged "RenderType" = "TransparentCutout".
Shader "Tests/CutoutTagged" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader {
    Tags { "RenderType" = "TransparentCutout" }
    Pass { Cull Off Lighting Off Color [_Color] }
}
}
