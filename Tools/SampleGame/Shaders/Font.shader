// Text: the vertex colour times _Color, its alpha times the coverage in the font texture's alpha
// (dynamic font textures hold alpha only), blended over what is behind, both faces, no lighting, no
// depth writes. A program pass, so the texture's alpha alone reaches the colour.
Shader "Text/Font" {
Properties {
    _MainTex ("Font Texture", 2D) = "white" {}
    _Color ("Text Color", Color) = (1,1,1,1)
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
uniform vec4 _Color;
void main()
{
    vec4 c = gl_Color * _Color;
    gl_FragColor = vec4(c.rgb, c.a * texture2D(_MainTex, gl_TexCoord[0].xy).a);
}
#endif
" }
        }
    }
}
}
