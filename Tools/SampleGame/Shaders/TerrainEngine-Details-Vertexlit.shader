// Detail meshes of a terrain lit per vertex by one light from above (their own normals, turned
// with each instance), faded towards the detail distance and cut where their texture is
// transparent. They do not wave.
Shader "Hidden/TerrainEngine/Details/Vertexlit" {
Properties {
    _MainTex ("Main Texture", 2D) = "white" {}
    _Cutoff ("Cutoff", float) = 0.5
}
SubShader {
    Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "Opaque" }
    Pass {
        Cull Off
        Lighting Off
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform vec4 _CameraPosition;
varying float fade;
void main()
{
    vec3 toCamera = gl_Vertex.xyz - _CameraPosition.xyz;
    fade = clamp(2.0 * (1.0 - dot(toCamera, toCamera) * _CameraPosition.w), 0.0, 1.0);
    float light = 0.5 + 0.5 * max(dot(normalize(gl_Normal), vec3(0.0, 1.0, 0.0)), 0.0);
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    gl_FrontColor = vec4(gl_Color.rgb * light, 1.0);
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
