// The main directional light's shadow collected into screen space for deferred lighting: each
// pixel's position from the camera depth texture (along the ray its far-plane corner carries),
// looked up in the shadow map.
Shader "Hidden/Internal-PrePassCollectShadows" {
SubShader {
Pass {
    ZTest Always Cull Off ZWrite Off
    Fog { Mode Off }
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec3 ray;
varying vec2 uv;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = gl_Normal;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
varying vec3 ray;
varying vec2 uv;
void main()
{
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec4 world = _CameraToWorld * vec4(view.xy, -view.z, 1.0);
    vec4 coord = _World2Shadow * world;
    float shadow = texture2D(_ShadowMapTexture, coord.xy / coord.w).r < coord.z / coord.w ? _LightShadowData.x : 1.0;
    float fade = clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    gl_FragColor = vec4(clamp(shadow + fade, 0.0, 1.0));
}
#endif
" }
}
}
}
}
