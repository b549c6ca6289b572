// The imposter pictures of terrain trees: the prototype's mesh unbent and unscaled in its own
// colour, opaque (alpha 1) over the imposter's transparent background.
Shader "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex" {
Properties {
    _Color ("Main Color", Color) = (1, 1, 1, 1)
    _HalfOverCutoff ("0.5 / alpha cutoff", Float) = 1
}
SubShader {
    Tags { "Queue" = "Geometry" "IgnoreProjector" = "True" "RenderType" = "TreeLeaf" }
    Pass {
        Cull Off
        Lighting Off
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform vec4 _Color;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    float diffuse = max(dot(normalize(gl_Normal), vec3(0.0, 1.0, 0.0)), 0.0);
    gl_FrontColor = vec4(_Color.rgb * (0.45 + 0.55 * diffuse), 1.0);
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = gl_Color; }
#endif
" }
        }
    }
}
Fallback Off
}
