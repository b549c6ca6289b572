// A GLSL pass that draws the uniform _Tint: property blocks reach it per draw.
Shader "Tests/ProgramTint" {
Properties { _Tint ("Tint", Vector) = (1, 1, 1, 1) }
SubShader {
    Pass {
        Cull Off
        Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _Tint;
void main() { gl_FragColor = _Tint; }
#endif
" }
        }
    }
}
}
