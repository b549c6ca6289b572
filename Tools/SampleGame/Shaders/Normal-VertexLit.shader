// Per-vertex lighting with a specular highlight and emission; the texture times the lit colour,
// alpha from the texture times _Color.
Shader "VertexLit" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _SpecColor ("Spec Color", Color) = (1,1,1,1)
    _Emission ("Emissive Color", Color) = (0,0,0,0)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.7
    _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    LOD 100
    Pass {
        Tags { "LightMode" = "Vertex" }
        Material {
            Diffuse [_Color]
            Ambient [_Color]
            Shininess [_Shininess]
            Specular [_SpecColor]
            Emission [_Emission]
        }
        Lighting On
        SeparateSpecular On
        SetTexture [_MainTex] {
            constantColor [_Color]
            combine texture * primary, texture * constant
        }
    }

    // Shadow caster. Directional and spot lights: depth only, pushed away from the light by
    // kavra_LightShadowBias: z += x in clip space for a spot light (y = 0), z += x in normalized
    // depth for a directional one (y = 1). Point lights (SHADOWS_CUBE): colour = the distance to
    // the light over its range (_LightPositionRange = position, 1 / range), packed into RGBA at
    // 8 bits a channel, d = r + g / 255 + b / 255^2 + a / 255^3.
    Pass {
        Name "SHADOWCASTER"
        Tags { "LightMode" = "ShadowCaster" }
        Fog { Mode Off }
        ZWrite On ZTest LEqual
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform vec4 kavra_LightShadowBias;
void main()
{
    vec4 clip = gl_ModelViewProjectionMatrix * gl_Vertex;
    clip.z += kavra_LightShadowBias.x * mix(1.0, clip.w, kavra_LightShadowBias.y);
    gl_Position = clip;
}
#endif
#ifdef FRAGMENT
void main()
{
    gl_FragColor = vec4(0.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_CUBE" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec3 toLight;
uniform vec4 _LightPositionRange;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    toLight = (_Object2World * gl_Vertex).xyz - _LightPositionRange.xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightPositionRange;
varying vec3 toLight;
void main()
{
    float d = min(length(toLight) * _LightPositionRange.w, 0.999999);
    vec4 enc = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);
    enc -= enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    gl_FragColor = enc;
}
#endif
" }
        }
    }
    // Shadow collector: writes the collected shadow texture of a directional light. r = the
    // shadow term: the cascade is chosen by view depth (_LightSplitsNear/_LightSplitsFar) or, with
    // SHADOWS_SPLIT_SPHERES, as the first split sphere holding the point; the point through that
    // cascade's _World2Shadow matrix is compared with _ShadowMapTexture (0 where the map is
    // closer to the light), lifted by 1 - strength (_LightShadowData.x) and faded out towards
    // the shadow distance (_LightShadowData.zw on the view depth, or on the distance from
    // kavra_ShadowFadeCenterAndType.xyz when its w is 1). g, b = the view depth over the far
    // plane, d = g + b / 255 (what the screen-space blur reads).
    Pass {
        Name "SHADOWCOLLECTOR"
        Tags { "LightMode" = "ShadowCollector" }
        Fog { Mode Off }
        ZWrite On ZTest LEqual
        Program "vp" {
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
varying vec4 worldPos;
varying float viewDepth;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;
varying vec4 shadowCoord2;
varying vec4 shadowCoord3;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldPos = _Object2World * gl_Vertex;
    viewDepth = -(gl_ModelViewMatrix * gl_Vertex).z;
    shadowCoord0 = _World2Shadow * worldPos;
    shadowCoord1 = _World2Shadow1 * worldPos;
    shadowCoord2 = _World2Shadow2 * worldPos;
    shadowCoord3 = _World2Shadow3 * worldPos;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 kavra_ShadowSplitSpheres0;
uniform vec4 kavra_ShadowSplitSpheres1;
uniform vec4 kavra_ShadowSplitSpheres2;
uniform vec4 kavra_ShadowSplitSpheres3;
uniform vec4 kavra_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
uniform vec4 kavra_ShadowFadeCenterAndType;
uniform vec4 _ProjectionParams;
uniform sampler2D _ShadowMapTexture;
varying vec4 worldPos;
varying float viewDepth;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;
varying vec4 shadowCoord2;
varying vec4 shadowCoord3;
void main()
{
    vec4 nearOk = vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear));
    vec4 farOk = vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
    vec4 cascade = nearOk * farOk;
    vec4 coord = shadowCoord0 * cascade.x + shadowCoord1 * cascade.y +
                 shadowCoord2 * cascade.z + shadowCoord3 * cascade.w;
    float shadow = coord.z <= texture2D(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
    float inside = dot(cascade, vec4(1.0));
    shadow = mix(1.0, shadow, inside);
    vec3 fromCenter = worldPos.xyz - kavra_ShadowFadeCenterAndType.xyz;
    float fadeDistance = mix(viewDepth, length(fromCenter), kavra_ShadowFadeCenterAndType.w);
    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    shadow = clamp(max(shadow, _LightShadowData.x) + fade, 0.0, 1.0);
    float depth = clamp(viewDepth * _ProjectionParams.w, 0.0, 1.0);
    float high = floor(depth * 255.0) / 255.0;
    gl_FragColor = vec4(shadow, high, (depth - high) * 255.0, 0.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
varying vec4 worldPos;
varying float viewDepth;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;
varying vec4 shadowCoord2;
varying vec4 shadowCoord3;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldPos = _Object2World * gl_Vertex;
    viewDepth = -(gl_ModelViewMatrix * gl_Vertex).z;
    shadowCoord0 = _World2Shadow * worldPos;
    shadowCoord1 = _World2Shadow1 * worldPos;
    shadowCoord2 = _World2Shadow2 * worldPos;
    shadowCoord3 = _World2Shadow3 * worldPos;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 kavra_ShadowSplitSpheres0;
uniform vec4 kavra_ShadowSplitSpheres1;
uniform vec4 kavra_ShadowSplitSpheres2;
uniform vec4 kavra_ShadowSplitSpheres3;
uniform vec4 kavra_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
uniform vec4 kavra_ShadowFadeCenterAndType;
uniform vec4 _ProjectionParams;
uniform sampler2D _ShadowMapTexture;
varying vec4 worldPos;
varying float viewDepth;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;
varying vec4 shadowCoord2;
varying vec4 shadowCoord3;
void main()
{
    vec3 p = worldPos.xyz;
    vec4 distances = vec4(dot(p - kavra_ShadowSplitSpheres0.xyz, p - kavra_ShadowSplitSpheres0.xyz),
                          dot(p - kavra_ShadowSplitSpheres1.xyz, p - kavra_ShadowSplitSpheres1.xyz),
                          dot(p - kavra_ShadowSplitSpheres2.xyz, p - kavra_ShadowSplitSpheres2.xyz),
                          dot(p - kavra_ShadowSplitSpheres3.xyz, p - kavra_ShadowSplitSpheres3.xyz));
    vec4 within = vec4(lessThan(distances, kavra_ShadowSplitSqRadii));
    vec4 cascade = within * (vec4(1.0) - vec4(0.0, within.x, max(within.x, within.y),
                                              max(max(within.x, within.y), within.z)));
    vec4 coord = shadowCoord0 * cascade.x + shadowCoord1 * cascade.y +
                 shadowCoord2 * cascade.z + shadowCoord3 * cascade.w;
    float shadow = coord.z <= texture2D(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
    float inside = dot(cascade, vec4(1.0));
    shadow = mix(1.0, shadow, inside);
    vec3 fromCenter = worldPos.xyz - kavra_ShadowFadeCenterAndType.xyz;
    float fadeDistance = mix(viewDepth, length(fromCenter), kavra_ShadowFadeCenterAndType.w);
    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    shadow = clamp(max(shadow, _LightShadowData.x) + fade, 0.0, 1.0);
    float depth = clamp(viewDepth * _ProjectionParams.w, 0.0, 1.0);
    float high = floor(depth * 255.0) / 255.0;
    gl_FragColor = vec4(shadow, high, (depth - high) * 255.0, 0.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
varying vec4 worldPos;
varying float viewDepth;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;
varying vec4 shadowCoord2;
varying vec4 shadowCoord3;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldPos = _Object2World * gl_Vertex;
    viewDepth = -(gl_ModelViewMatrix * gl_Vertex).z;
    shadowCoord0 = _World2Shadow * worldPos;
    shadowCoord1 = _World2Shadow1 * worldPos;
    shadowCoord2 = _World2Shadow2 * worldPos;
    shadowCoord3 = _World2Shadow3 * worldPos;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 kavra_ShadowSplitSpheres0;
uniform vec4 kavra_ShadowSplitSpheres1;
uniform vec4 kavra_ShadowSplitSpheres2;
uniform vec4 kavra_ShadowSplitSpheres3;
uniform vec4 kavra_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
uniform vec4 kavra_ShadowFadeCenterAndType;
uniform vec4 _ProjectionParams;
uniform sampler2DShadow _ShadowMapTexture;
varying vec4 worldPos;
varying float viewDepth;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;
varying vec4 shadowCoord2;
varying vec4 shadowCoord3;
void main()
{
    vec4 nearOk = vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear));
    vec4 farOk = vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
    vec4 cascade = nearOk * farOk;
    vec4 coord = shadowCoord0 * cascade.x + shadowCoord1 * cascade.y +
                 shadowCoord2 * cascade.z + shadowCoord3 * cascade.w;
    float shadow = shadow2D(_ShadowMapTexture, coord.xyz).r;
    float inside = dot(cascade, vec4(1.0));
    shadow = mix(1.0, shadow, inside);
    vec3 fromCenter = worldPos.xyz - kavra_ShadowFadeCenterAndType.xyz;
    float fadeDistance = mix(viewDepth, length(fromCenter), kavra_ShadowFadeCenterAndType.w);
    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    shadow = clamp(max(shadow, _LightShadowData.x) + fade, 0.0, 1.0);
    float depth = clamp(viewDepth * _ProjectionParams.w, 0.0, 1.0);
    float high = floor(depth * 255.0) / 255.0;
    gl_FragColor = vec4(shadow, high, (depth - high) * 255.0, 0.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
varying vec4 worldPos;
varying float viewDepth;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;
varying vec4 shadowCoord2;
varying vec4 shadowCoord3;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldPos = _Object2World * gl_Vertex;
    viewDepth = -(gl_ModelViewMatrix * gl_Vertex).z;
    shadowCoord0 = _World2Shadow * worldPos;
    shadowCoord1 = _World2Shadow1 * worldPos;
    shadowCoord2 = _World2Shadow2 * worldPos;
    shadowCoord3 = _World2Shadow3 * worldPos;
}
#endif
#ifdef FRAGMENT
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 kavra_ShadowSplitSpheres0;
uniform vec4 kavra_ShadowSplitSpheres1;
uniform vec4 kavra_ShadowSplitSpheres2;
uniform vec4 kavra_ShadowSplitSpheres3;
uniform vec4 kavra_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
uniform vec4 kavra_ShadowFadeCenterAndType;
uniform vec4 _ProjectionParams;
uniform sampler2DShadow _ShadowMapTexture;
varying vec4 worldPos;
varying float viewDepth;
varying vec4 shadowCoord0;
varying vec4 shadowCoord1;
varying vec4 shadowCoord2;
varying vec4 shadowCoord3;
void main()
{
    vec3 p = worldPos.xyz;
    vec4 distances = vec4(dot(p - kavra_ShadowSplitSpheres0.xyz, p - kavra_ShadowSplitSpheres0.xyz),
                          dot(p - kavra_ShadowSplitSpheres1.xyz, p - kavra_ShadowSplitSpheres1.xyz),
                          dot(p - kavra_ShadowSplitSpheres2.xyz, p - kavra_ShadowSplitSpheres2.xyz),
                          dot(p - kavra_ShadowSplitSpheres3.xyz, p - kavra_ShadowSplitSpheres3.xyz));
    vec4 within = vec4(lessThan(distances, kavra_ShadowSplitSqRadii));
    vec4 cascade = within * (vec4(1.0) - vec4(0.0, within.x, max(within.x, within.y),
                                              max(max(within.x, within.y), within.z)));
    vec4 coord = shadowCoord0 * cascade.x + shadowCoord1 * cascade.y +
                 shadowCoord2 * cascade.z + shadowCoord3 * cascade.w;
    float shadow = shadow2D(_ShadowMapTexture, coord.xyz).r;
    float inside = dot(cascade, vec4(1.0));
    shadow = mix(1.0, shadow, inside);
    vec3 fromCenter = worldPos.xyz - kavra_ShadowFadeCenterAndType.xyz;
    float fadeDistance = mix(viewDepth, length(fromCenter), kavra_ShadowFadeCenterAndType.w);
    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    shadow = clamp(max(shadow, _LightShadowData.x) + fade, 0.0, 1.0);
    float depth = clamp(viewDepth * _ProjectionParams.w, 0.0, 1.0);
    float high = floor(depth * 255.0) / 255.0;
    gl_FragColor = vec4(shadow, high, (depth - high) * 255.0, 0.0);
}
#endif
" }
        }
    }
}
}
