// Soft screen-space shadows: eight taps around each pixel, weighted by how close their depth is.
// The collected shadow texture holds, per pixel: r = the shadow term (0 shadowed .. 1 lit), and
// g, b = the view depth as a fraction of the camera's far plane, d = g + b / 255 (8 bits each; a
// pixel nothing covered is cleared to white, d ~ 1). a is unused.
// kavra_ShadowBlurParams: x = the depth tolerance (0.2 units of view depth, over far): a tap that
// lies that far from the centre in depth gets no weight; y = 4 x softness fade over far: the
// kernel keeps its full size up to that depth and shrinks as y / d beyond it, so that its size
// in the world stays the same at a distance. The result: r = the weighted mean of the centre and
// the eight taps, g, b, a = the centre's.
Shader "Hidden/Shadow-ScreenBlur" {
Properties {
    _MainTex ("Collected shadows", 2D) = "white" {}
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off Fog { Mode Off }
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
uniform sampler2D _MainTex;
uniform vec4 kavra_ShadowBlurParams;
uniform vec4 _BlurOffsets0;
uniform vec4 _BlurOffsets1;
uniform vec4 _BlurOffsets2;
uniform vec4 _BlurOffsets3;
uniform vec4 _BlurOffsets4;
uniform vec4 _BlurOffsets5;
uniform vec4 _BlurOffsets6;
uniform vec4 _BlurOffsets7;
varying vec2 uv;
float sum;
float weight;
float DecodeDepth(vec4 c)
{
    return c.g + c.b * (1.0 / 255.0);
}
void Tap(vec2 offset, float depth)
{
    vec4 c = texture2D(_MainTex, uv + offset);
    float w = clamp(1.0 - abs(DecodeDepth(c) - depth) / kavra_ShadowBlurParams.x, 0.0, 1.0);
    sum += c.r * w;
    weight += w;
}
void main()
{
    vec4 center = texture2D(_MainTex, uv);
    float depth = DecodeDepth(center);
    float size = min(1.0, kavra_ShadowBlurParams.y / max(depth, 0.000001));
    sum = center.r;
    weight = 1.0;
    Tap((_BlurOffsets0.xy) * size, depth);
    Tap((_BlurOffsets1.xy) * size, depth);
    Tap((_BlurOffsets2.xy) * size, depth);
    Tap((_BlurOffsets3.xy) * size, depth);
    Tap((_BlurOffsets4.xy) * size, depth);
    Tap((_BlurOffsets5.xy) * size, depth);
    Tap((_BlurOffsets6.xy) * size, depth);
    Tap((_BlurOffsets7.xy) * size, depth);
    gl_FragColor = vec4(sum / weight, center.gba);
}
#endif
" }
        }
    }
}
}
