// Terrain tree meshes: scaled per instance, bent by the wind about the tree's foot and squashed
// towards the plane facing the camera as the tree fades into its billboard. Lit by the terrain's
// first tree light above an ambient floor. The billboard variant paints the imposter pictures.
Shader "Nature/Tree Soft Occlusion Leaves" {
Properties {
    _Color ("Main Color", Color) = (1, 1, 1, 1)
    _Cutoff ("Alpha cutoff", Range(0, 1)) = 0.5
    _Scale ("Scale", Vector) = (1, 1, 1, 1)
    _SquashAmount ("Squash", Float) = 1
}
SubShader {
    Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "TreeLeaf" }
    Pass {
        Cull Off
        Lighting Off
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _TerrainEngineBendTree;
uniform vec4 _Scale;
uniform vec4 _SquashPlaneNormal;
uniform float _SquashAmount;
uniform vec4 _Color;
uniform vec4 _TerrainTreeLightDirections0;
uniform vec4 _TerrainTreeLightColors0;
void main()
{
    vec4 pos = vec4(gl_Vertex.xyz * _Scale.xyz, 1.0);
    // Trees placed as scene objects get no bend matrix.
    if (_TerrainEngineBendTree[3][3] != 0.0)
        pos = _TerrainEngineBendTree * pos;
    vec3 n = _SquashPlaneNormal.xyz;
    float d = dot(pos.xyz, n);
    pos.xyz -= n * d * (1.0 - _SquashAmount);
    gl_Position = gl_ModelViewProjectionMatrix * pos;
    float diffuse = max(dot(normalize(gl_Normal), _TerrainTreeLightDirections0.xyz), 0.0);
    gl_FrontColor = vec4(_Color.rgb * (0.45 + 0.55 * diffuse * _TerrainTreeLightColors0.rgb), 1.0);
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = gl_Color; }
#endif
" }
        }
    }
}
Dependency "BillboardShader" = "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex"
Fallback Off
}
