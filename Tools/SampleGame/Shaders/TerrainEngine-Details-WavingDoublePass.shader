// Waving detail meshes of a terrain, placed and turned per instance when the patch mesh was made:
// the upper vertices (colour alpha 1) sway with the wave, the mesh fades out towards the detail
// distance and is cut where its texture is transparent.
Shader "Hidden/TerrainEngine/Details/WavingDoublePass" {
Properties {
    _WavingTint ("Fade Color", Color) = (.7,.6,.5, 0)
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
    _WaveAndDistance ("Wave and distance", Vector) = (12, 3.6, 1, 1)
    _Cutoff ("Cutoff", float) = 0.5
}
SubShader {
    Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "Grass" }
    Pass {
        Cull Off
        Lighting Off
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform vec4 _CameraPosition;
uniform vec4 _WaveAndDistance;
uniform vec4 _WavingTint;
varying float fade;
void main()
{
    vec4 pos = gl_Vertex;
    float phase = _WaveAndDistance.x * _WaveAndDistance.y * 6.2831853 + (pos.x + pos.z) * 0.1;
    pos.x += sin(phase) * _WaveAndDistance.z * 0.05 * gl_Color.a;
    vec3 toCamera = gl_Vertex.xyz - _CameraPosition.xyz;
    fade = clamp(2.0 * (1.0 - dot(toCamera, toCamera) * _CameraPosition.w), 0.0, 1.0);
    gl_Position = gl_ModelViewProjectionMatrix * pos;
    gl_FrontColor = vec4(mix(gl_Color.rgb, gl_Color.rgb * _WavingTint.rgb * 2.0, _WavingTint.a * gl_Color.a), 1.0);
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
varying float fade;
void main()
{
    vec4 texel = texture2D(_MainTex, gl_TexCoord[0].xy);
    if (texel.a * fade < _Cutoff)
        discard;
    gl_FragColor = vec4(texel.rgb * gl_Color.rgb, 1.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
