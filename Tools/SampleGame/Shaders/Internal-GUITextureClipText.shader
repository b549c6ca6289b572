// Style text: the vertex colour times _Color, its alpha times the font texture's alpha and the clip
// texture's alpha; blended over what is behind, no depth or culling.
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
    _Color ("Text Color", Color) = (1,1,1,1)
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Pass {
        Cull Off
        Lighting Off
        ZWrite Off
        ZTest Always
        Blend SrcAlpha OneMinusSrcAlpha
        BindChannels {
            Bind "Vertex", vertex
            Bind "Color", color
            Bind "TexCoord", texcoord
        }
        Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _GUIClipTextureMatrix;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = _GUIClipTextureMatrix * (gl_ModelViewMatrix * gl_Vertex);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
uniform vec4 _Color;
void main()
{
    vec4 c = gl_Color * _Color;
    c.a *= texture2D(_MainTex, gl_TexCoord[0].xy).a * texture2D(_GUIClipTexture, gl_TexCoord[1].xy).a;
    gl_FragColor = c;
}
#endif
" }
        }
    }
}
}
