#pragma once
// A stand-in for the built-in "Internal-GUITexture.shader" of the GUI element tests: the texture
// times the vertex colour times 2 (a tint of 128 is neutral), blended by source alpha, no depth test,
// depth writes or culling. Tests register it under the built-in name.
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
        Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
void main()
{
    gl_FragColor = 2.0 * gl_Color * texture2D(_MainTex, gl_TexCoord[0].xy);
}
#endif
" }
        }
    }
}
}
)";
