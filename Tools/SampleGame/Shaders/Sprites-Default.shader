// Sprites: the texture times the vertex colour times _Color, blended by its alpha over what is
// behind, both faces, no lighting, no depth writes.
Shader "Sprites/Default" {
Properties {
    _MainTex ("Sprite Texture", 2D) = "white" {}
    _Color ("Tint", Color) = (1,1,1,1)
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        Cull Off
        Lighting Off
        ZWrite Off
        Blend SrcAlpha OneMinusSrcAlpha
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] { combine texture * primary }
        SetTexture [_MainTex] {
            constantColor [_Color]
            combine previous * constant
        }
    }
}
}
