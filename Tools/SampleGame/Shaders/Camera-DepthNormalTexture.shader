// The camera's depth-normals texture: rg the view-space normal, stereographically projected
// (xy / (z + 1), divided by 1.7777, mapped to 0..1); ba the linear depth (view depth over the far
// plane) split into two 8-bit parts, depth = b + a / 255. The clear colour (0.5, 0.5, 1, 1) reads as
// a normal facing the camera at the far plane.
Shader "Hidden/Camera-DepthNormalTexture" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Fog { Mode Off }
        Program "vp" {
SubProgram "opengl " { "!!GLSL
varying vec4 kavra_NormalDepth;
#ifdef VERTEX
uniform vec4 _ProjectionParams;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    kavra_NormalDepth.xyz = gl_NormalMatrix * gl_Normal;
    kavra_NormalDepth.w = -(gl_ModelViewMatrix * gl_Vertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(kavra_NormalDepth.xyz);
    vec2 normal = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    // Below 1, so the far plane keeps its own encoding instead of wrapping to 0.
    float depth = clamp(kavra_NormalDepth.w, 0.0, 65024.0 / 65025.0);
    vec2 parts = fract(vec2(1.0, 255.0) * depth);
    parts.x -= parts.y / 255.0;
    gl_FragColor = vec4(normal, parts);
}
#endif
" }
        }
    }
}
Fallback Off
}
