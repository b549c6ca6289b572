// GUI textures: the texture times the vertex colour times 2, so a tint of 128 leaves the texture
// as it is; blended over what is behind, no depth or culling. The slot's scale maps a texture padded
// to a power of two back onto its own texels.
Shader "Hidden/Internal-GUITexture" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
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
uniform vec4 _MainTex_ST;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = vec4(gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
void main()
{
    gl_FragColor = 2.0 * texture2D(_MainTex, gl_TexCoord[0].xy) * gl_Color;
}
#endif
" }
        }
    }
}
}
