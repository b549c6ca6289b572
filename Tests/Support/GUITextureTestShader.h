#pragma once
// A stand-in for the built-in "Internal-GUITexture.shader" of the GUI element tests: the texture
// times the vertex colour times 2 (a tint of 128 is neutral), blended by source alpha, no depth test,
// depth writes or culling. Fixed function, so the texture slot's scale applies. Tests register it
// under the built-in name.
inline constexpr char kGUITextureTestShader[] = R"(Shader "Hidden/Internal-GUITexture" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off Lighting Off Fog { Mode Off }
        Blend SrcAlpha OneMinusSrcAlpha
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        SetTexture [_MainTex] { combine primary * texture DOUBLE, primary * texture DOUBLE }
    }
}
}
)";
