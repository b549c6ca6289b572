// The light pass of deferred lighting: one light's diffuse term from the normals and depth of the
// base pass, drawn over the light's volume into the light buffer. Pass 0 multiplies 2^-light into
// a buffer cleared to white; pass 1 (HDR) adds the light itself.
Shader "Hidden/Internal-PrePassLighting" {
SubShader {
Pass {
    ZWrite Off
    Blend DstColor Zero
    Fog { Mode Off }
Program "vp" {
SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    vec3 fromLight = world - _LightPositionRange.xyz;
    float shadow = textureCube(_ShadowMapTexture, fromLight).r < length(fromLight) * _LightPositionRange.w * 0.97
        ? _LightShadowData.x : 1.0;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _LightTexture0;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2DProj(_LightTexture0, cookie).w * float(cookie.w < 0.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _LightTexture0;
uniform sampler2D _ShadowMapTexture;
uniform mat4 _World2Shadow;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2DProj(_LightTexture0, cookie).w * float(cookie.w < 0.0);
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    float shadow = texture2DProj(_ShadowMapTexture, coord).r < coord.z / coord.w ? _LightShadowData.x : 1.0;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 direction = -_LightDir.xyz;
    float atten = 1.0;
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _ShadowMapTexture;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 direction = -_LightDir.xyz;
    float atten = 1.0;
    float shadow = texture2D(_ShadowMapTexture, uv).r;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _LightTexture0;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 direction = -_LightDir.xyz;
    float atten = 1.0;
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).w;
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _LightTexture0;
uniform sampler2D _ShadowMapTexture;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 direction = -_LightDir.xyz;
    float atten = 1.0;
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).w;
    float shadow = texture2D(_ShadowMapTexture, uv).r;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform samplerCube _LightTexture0;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).w;
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform samplerCube _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).w;
    vec3 fromLight = world - _LightPositionRange.xyz;
    float shadow = textureCube(_ShadowMapTexture, fromLight).r < length(fromLight) * _LightPositionRange.w * 0.97
        ? _LightShadowData.x : 1.0;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    // Multiplied into a buffer cleared to white: the buffer holds 2^-(sum of the lights).
    gl_FragColor = exp2(-vec4(light, 0.0));
}
#endif
" }
}
}
Pass {
    ZWrite Off
    Blend One One
    Fog { Mode Off }
Program "vp" {
SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    vec3 fromLight = world - _LightPositionRange.xyz;
    float shadow = textureCube(_ShadowMapTexture, fromLight).r < length(fromLight) * _LightPositionRange.w * 0.97
        ? _LightShadowData.x : 1.0;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _LightTexture0;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2DProj(_LightTexture0, cookie).w * float(cookie.w < 0.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _LightTexture0;
uniform sampler2D _ShadowMapTexture;
uniform mat4 _World2Shadow;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    vec4 cookie = _LightMatrix0 * vec4(world, 1.0);
    atten *= texture2DProj(_LightTexture0, cookie).w * float(cookie.w < 0.0);
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    float shadow = texture2DProj(_ShadowMapTexture, coord).r < coord.z / coord.w ? _LightShadowData.x : 1.0;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 direction = -_LightDir.xyz;
    float atten = 1.0;
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _ShadowMapTexture;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 direction = -_LightDir.xyz;
    float atten = 1.0;
    float shadow = texture2D(_ShadowMapTexture, uv).r;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _LightTexture0;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 direction = -_LightDir.xyz;
    float atten = 1.0;
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).w;
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform sampler2D _LightTexture0;
uniform sampler2D _ShadowMapTexture;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 direction = -_LightDir.xyz;
    float atten = 1.0;
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).w;
    float shadow = texture2D(_ShadowMapTexture, uv).r;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform samplerCube _LightTexture0;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).w;
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#ifdef VERTEX
uniform float _LightAsQuad;
varying vec3 ray;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    // Camera space, looking down -z: the mesh vertex, or the near-plane point a quad corner carries.
    ray = mix((gl_ModelViewMatrix * gl_Vertex).xyz, gl_Normal, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ScreenParams;
uniform vec4 _ZBufferParams;
uniform mat4 _CameraToWorld;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform mat4 _LightMatrix0;
uniform sampler2D _LightTextureB0;
uniform vec4 _LightShadowData;
uniform samplerCube _LightTexture0;
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
varying vec3 ray;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float eye = 1.0 / (_ZBufferParams.z * texture2D(_CameraDepthTexture, uv).r + _ZBufferParams.w);
    vec3 view = ray * (eye / -ray.z);
    vec3 world = (_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    vec3 toLight = _LightPos.xyz - world;
    vec3 direction = normalize(toLight);
    float atten = texture2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w, 0.5)).a;
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).w;
    vec3 fromLight = world - _LightPositionRange.xyz;
    float shadow = textureCube(_ShadowMapTexture, fromLight).r < length(fromLight) * _LightPositionRange.w * 0.97
        ? _LightShadowData.x : 1.0;
    atten *= clamp(shadow + clamp(eye * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0), 0.0, 1.0);
    vec3 light = _LightColor.rgb * (max(0.0, dot(normal, direction)) * atten);
    gl_FragColor = vec4(light, 0.0);
}
#endif
" }
}
}
}
}
