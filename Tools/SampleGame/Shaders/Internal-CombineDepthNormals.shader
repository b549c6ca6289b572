// The camera's depth-normals texture from the deferred base pass: the view-space normal encoded
// stereographically in red and green, the 0..1 linear depth in blue and alpha.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
Pass {
    ZTest Always Cull Off ZWrite Off
    Fog { Mode Off }
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec2 uv;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform mat4 _WorldToCamera;
varying vec2 uv;
void main()
{
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 view = (_WorldToCamera * vec4(normal, 0.0)).xyz;
    vec2 encoded = view.xy / (view.z + 1.0) / 1.7777 * 0.5 + 0.5;
    float depth = 1.0 / (_ZBufferParams.x * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    vec2 depthBytes = fract(vec2(1.0, 255.0) * min(depth, 0.9999));
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(encoded, depthBytes);
}
#endif
" }
}
}
}
}
