// The texture times _Color, lit by the scene's lights: per vertex on the vertex-lit path, per pixel
// (with the main light's shadows) on the forward path.
Shader "Diffuse" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    LOD 200
    Pass {
        Tags { "LightMode" = "Vertex" }
        Material { Diffuse [_Color] Ambient [_Color] }
        Lighting On
        SetTexture [_MainTex] { combine texture * primary, texture * primary }
    }

    // Per pixel on the forward path, the same terms as the vertex pass above: half the ambient (as
    // the fixed-function device gets it) from the spherical-harmonics constants (evaluated per
    // vertex: they vary slowly over a surface and not at all over a flat face), the main light by
    // N.L, shadowed through the collected screen-space shadow texture, and the vertex lights by N.L
    // over 1 + 25 d² / range² (their colours come doubled, so halved here like the ambient).
    Pass {
        Name "FORWARD"
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 kavra_SHAr;
uniform vec4 kavra_SHAg;
uniform vec4 kavra_SHAb;
uniform vec4 kavra_SHBr;
uniform vec4 kavra_SHBg;
uniform vec4 kavra_SHBb;
uniform vec4 kavra_SHC;
varying vec4 wpos;
varying vec3 wnormal;
varying vec3 sh;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    wpos = _Object2World * gl_Vertex;
    wnormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    vec3 n = normalize(wnormal);
    vec4 n1 = vec4(n, 1.0);
    vec4 n2 = n.xyzz * n.yzzx;
    sh = vec3(dot(kavra_SHAr, n1), dot(kavra_SHAg, n1), dot(kavra_SHAb, n1)) +
         vec3(dot(kavra_SHBr, n2), dot(kavra_SHBg, n2), dot(kavra_SHBb, n2)) +
         kavra_SHC.rgb * (n.x * n.x - n.y * n.y);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
varying vec4 wpos;
varying vec3 wnormal;
varying vec3 sh;
void main()
{
    vec3 n = normalize(wnormal);
    float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
    vec4 albedo = texture2D(_MainTex, gl_TexCoord[0].xy * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
    vec3 light = 0.5 * sh + _LightColor0.rgb * (diffuse * 1.0);
    gl_FragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_SCREEN" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 kavra_SHAr;
uniform vec4 kavra_SHAg;
uniform vec4 kavra_SHAb;
uniform vec4 kavra_SHBr;
uniform vec4 kavra_SHBg;
uniform vec4 kavra_SHBb;
uniform vec4 kavra_SHC;
varying vec4 wpos;
varying vec3 wnormal;
varying vec3 sh;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    wpos = _Object2World * gl_Vertex;
    wnormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    vec3 n = normalize(wnormal);
    vec4 n1 = vec4(n, 1.0);
    vec4 n2 = n.xyzz * n.yzzx;
    sh = vec3(dot(kavra_SHAr, n1), dot(kavra_SHAg, n1), dot(kavra_SHAb, n1)) +
         vec3(dot(kavra_SHBr, n2), dot(kavra_SHBg, n2), dot(kavra_SHBb, n2)) +
         kavra_SHC.rgb * (n.x * n.x - n.y * n.y);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
varying vec4 wpos;
varying vec3 wnormal;
varying vec3 sh;
void main()
{
    vec3 n = normalize(wnormal);
    float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
    vec4 albedo = texture2D(_MainTex, gl_TexCoord[0].xy * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
    vec3 light = 0.5 * sh + _LightColor0.rgb * (diffuse * texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r);
    gl_FragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
" }
            SubProgram "opengl " { Keywords { "VERTEXLIGHT_ON" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 kavra_SHAr;
uniform vec4 kavra_SHAg;
uniform vec4 kavra_SHAb;
uniform vec4 kavra_SHBr;
uniform vec4 kavra_SHBg;
uniform vec4 kavra_SHBb;
uniform vec4 kavra_SHC;
varying vec4 wpos;
varying vec3 wnormal;
varying vec3 sh;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    wpos = _Object2World * gl_Vertex;
    wnormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    vec3 n = normalize(wnormal);
    vec4 n1 = vec4(n, 1.0);
    vec4 n2 = n.xyzz * n.yzzx;
    sh = vec3(dot(kavra_SHAr, n1), dot(kavra_SHAg, n1), dot(kavra_SHAb, n1)) +
         vec3(dot(kavra_SHBr, n2), dot(kavra_SHBg, n2), dot(kavra_SHBb, n2)) +
         kavra_SHC.rgb * (n.x * n.x - n.y * n.y);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 kavra_4LightPosX0;
uniform vec4 kavra_4LightPosY0;
uniform vec4 kavra_4LightPosZ0;
uniform vec4 kavra_4LightAtten0;
uniform vec4 kavra_LightColor0;
uniform vec4 kavra_LightColor1;
uniform vec4 kavra_LightColor2;
uniform vec4 kavra_LightColor3;
varying vec4 wpos;
varying vec3 wnormal;
varying vec3 sh;
void main()
{
    vec3 n = normalize(wnormal);
    float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
    vec4 albedo = texture2D(_MainTex, gl_TexCoord[0].xy * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
    vec3 light = 0.5 * sh + _LightColor0.rgb * (diffuse * 1.0);
    // The lights past the pixel-light count: N.L over 1 + d² x 25 / range².
    vec4 toX = kavra_4LightPosX0 - wpos.x;
    vec4 toY = kavra_4LightPosY0 - wpos.y;
    vec4 toZ = kavra_4LightPosZ0 - wpos.z;
    vec4 squared = max(toX * toX + toY * toY + toZ * toZ, vec4(0.000001));
    vec4 cosines = max(vec4(0.0), (toX * n.x + toY * n.y + toZ * n.z) * inversesqrt(squared));
    vec4 amounts = cosines / (1.0 + squared * kavra_4LightAtten0);
    light += 0.5 * (kavra_LightColor0.rgb * amounts.x + kavra_LightColor1.rgb * amounts.y +
                    kavra_LightColor2.rgb * amounts.z + kavra_LightColor3.rgb * amounts.w);
    gl_FragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_SCREEN" "VERTEXLIGHT_ON" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 kavra_SHAr;
uniform vec4 kavra_SHAg;
uniform vec4 kavra_SHAb;
uniform vec4 kavra_SHBr;
uniform vec4 kavra_SHBg;
uniform vec4 kavra_SHBb;
uniform vec4 kavra_SHC;
varying vec4 wpos;
varying vec3 wnormal;
varying vec3 sh;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    wpos = _Object2World * gl_Vertex;
    wnormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    vec3 n = normalize(wnormal);
    vec4 n1 = vec4(n, 1.0);
    vec4 n2 = n.xyzz * n.yzzx;
    sh = vec3(dot(kavra_SHAr, n1), dot(kavra_SHAg, n1), dot(kavra_SHAb, n1)) +
         vec3(dot(kavra_SHBr, n2), dot(kavra_SHBg, n2), dot(kavra_SHBb, n2)) +
         kavra_SHC.rgb * (n.x * n.x - n.y * n.y);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform sampler2D _ShadowMapTexture;
uniform vec4 _ScreenParams;
uniform vec4 kavra_4LightPosX0;
uniform vec4 kavra_4LightPosY0;
uniform vec4 kavra_4LightPosZ0;
uniform vec4 kavra_4LightAtten0;
uniform vec4 kavra_LightColor0;
uniform vec4 kavra_LightColor1;
uniform vec4 kavra_LightColor2;
uniform vec4 kavra_LightColor3;
varying vec4 wpos;
varying vec3 wnormal;
varying vec3 sh;
void main()
{
    vec3 n = normalize(wnormal);
    float diffuse = max(0.0, dot(n, normalize(_WorldSpaceLightPos0.xyz)));
    vec4 albedo = texture2D(_MainTex, gl_TexCoord[0].xy * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
    vec3 light = 0.5 * sh + _LightColor0.rgb * (diffuse * texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r);
    // The lights past the pixel-light count: N.L over 1 + d² x 25 / range².
    vec4 toX = kavra_4LightPosX0 - wpos.x;
    vec4 toY = kavra_4LightPosY0 - wpos.y;
    vec4 toZ = kavra_4LightPosZ0 - wpos.z;
    vec4 squared = max(toX * toX + toY * toY + toZ * toZ, vec4(0.000001));
    vec4 cosines = max(vec4(0.0), (toX * n.x + toY * n.y + toZ * n.z) * inversesqrt(squared));
    vec4 amounts = cosines / (1.0 + squared * kavra_4LightAtten0);
    light += 0.5 * (kavra_LightColor0.rgb * amounts.x + kavra_LightColor1.rgb * amounts.y +
                    kavra_LightColor2.rgb * amounts.z + kavra_LightColor3.rgb * amounts.w);
    gl_FragColor = vec4(albedo.rgb * light, albedo.a);
}
#endif
" }
        }
    }
    // Each further pixel light, added: N.L times the light's attenuation (a point light's from the
    // falloff texture at the squared distance over the squared range, a spot light's from its
    // cookie and that falloff). Fog fades the added light to nothing.
    Pass {
        Name "FORWARD"
        Tags { "LightMode" = "ForwardAdd" }
        ZWrite Off Blend One One Fog { Color (0,0,0,0) }
        Program "vp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec4 wpos;
varying vec3 wnormal;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    wpos = _Object2World * gl_Vertex;
    wnormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform sampler2D _LightTexture0;
uniform mat4 _LightMatrix0;
varying vec4 wpos;
varying vec3 wnormal;
void main()
{
    vec3 n = normalize(wnormal);
    vec3 towards = normalize(_WorldSpaceLightPos0.xyz - wpos.xyz * _WorldSpaceLightPos0.w);
    vec3 lc = (_LightMatrix0 * wpos).xyz;
    float atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;
    float diffuse = max(0.0, dot(n, towards));
    vec4 albedo = texture2D(_MainTex, gl_TexCoord[0].xy * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * atten), 0.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec4 wpos;
varying vec3 wnormal;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    wpos = _Object2World * gl_Vertex;
    wnormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
varying vec4 wpos;
varying vec3 wnormal;
void main()
{
    vec3 n = normalize(wnormal);
    vec3 towards = normalize(_WorldSpaceLightPos0.xyz - wpos.xyz * _WorldSpaceLightPos0.w);
    float atten = 1.0;
    float diffuse = max(0.0, dot(n, towards));
    vec4 albedo = texture2D(_MainTex, gl_TexCoord[0].xy * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * atten), 0.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec4 wpos;
varying vec3 wnormal;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    wpos = _Object2World * gl_Vertex;
    wnormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
uniform vec4 _Color;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
uniform sampler2D _LightTexture0;
uniform sampler2D _LightTextureB0;
uniform mat4 _LightMatrix0;
varying vec4 wpos;
varying vec3 wnormal;
void main()
{
    vec3 n = normalize(wnormal);
    vec3 towards = normalize(_WorldSpaceLightPos0.xyz - wpos.xyz * _WorldSpaceLightPos0.w);
    vec4 lc = _LightMatrix0 * wpos;
    float atten = (lc.z > 0.0 ? 1.0 : 0.0) * texture2D(_LightTexture0, lc.xy / lc.w + 0.5).a *
                  texture2D(_LightTextureB0, vec2(dot(lc.xyz, lc.xyz))).a;
    float diffuse = max(0.0, dot(n, towards));
    vec4 albedo = texture2D(_MainTex, gl_TexCoord[0].xy * _MainTex_ST.xy + _MainTex_ST.zw) * _Color;
    gl_FragColor = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * atten), 0.0);
}
#endif
" }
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
