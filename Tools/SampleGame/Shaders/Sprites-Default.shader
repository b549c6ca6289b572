// Sprites: the texture times the vertex colour times _Color, blended by its alpha over what is
// behind, both faces, no lighting, no depth writes. A program pass, so that a renderer's own
// "_MainTex" (a sprite renderer hands its sprite's texture over per draw) reaches the sampler.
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
void main() { gl_FragColor = texture2D(_MainTex, gl_TexCoord[0].xy) * gl_Color * _Color; }
#endif
" }
        }
    }
}
}
