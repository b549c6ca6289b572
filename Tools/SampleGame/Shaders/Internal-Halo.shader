// Halos: the vertex colour (already faded by distance) times the falloff texture's alpha, added
// over what is behind. Depth tested but never written, both faces, no fog.
Shader "Hidden/Internal-Halo" {
SubShader {
    Tags { "IgnoreProjector" = "True" }
    Pass {
        Cull Off
        Lighting Off
        ZWrite Off
        Fog { Mode Off }
        Blend One One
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
uniform sampler2D _HaloFalloff;
void main() { gl_FragColor = gl_Color * texture2D(_HaloFalloff, gl_TexCoord[0].xy).a; }
#endif
" }
        }
    }
}
}
