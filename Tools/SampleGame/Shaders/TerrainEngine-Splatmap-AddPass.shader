// Four more splat layers of a terrain patch, added onto what the earlier passes drew at the same
// depth (the layers' weights of all passes sum to one).
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass" {
Properties {
    _Control ("Control (RGBA)", 2D) = "black" {}
    _Splat3 ("Layer 3 (A)", 2D) = "white" {}
    _Splat2 ("Layer 2 (B)", 2D) = "white" {}
    _Splat1 ("Layer 1 (G)", 2D) = "white" {}
    _Splat0 ("Layer 0 (R)", 2D) = "white" {}
    _MainTex ("BaseMap (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "SplatCount" = "4" "Queue" = "Geometry-99" "IgnoreProjector" = "True" "RenderType" = "Opaque" }
    Pass {
        Lighting Off
        ZWrite Off ZTest LEqual
        Blend One One
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform vec4 _Splat0_ST;
uniform vec4 _Splat1_ST;
uniform vec4 _Splat2_ST;
uniform vec4 _Splat3_ST;
void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec4 weights = texture2D(_Control, uv);
    vec3 color = weights.r * texture2D(_Splat0, uv * _Splat0_ST.xy + _Splat0_ST.zw).rgb +
                 weights.g * texture2D(_Splat1, uv * _Splat1_ST.xy + _Splat1_ST.zw).rgb +
                 weights.b * texture2D(_Splat2, uv * _Splat2_ST.xy + _Splat2_ST.zw).rgb +
                 weights.a * texture2D(_Splat3, uv * _Splat3_ST.xy + _Splat3_ST.zw).rgb;
    gl_FragColor = vec4(color, 0.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
