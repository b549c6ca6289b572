// A sky from a cube map: the skybox's vertex positions are the view directions.
Shader "RenderFX/Skybox Cubed" {
Properties {
    _Tex ("Cubemap", Cube) = "white" {}
}
SubShader {
    Tags { "Queue" = "Background" "RenderType" = "Background" }
    Pass {
        ZWrite Off Cull Off Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec3 direction;
void main()
{
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    direction = gl_MultiTexCoord0.xyz;
}
#endif
#ifdef FRAGMENT
uniform samplerCube _Tex;
varying vec3 direction;
void main()
{
    gl_FragColor = textureCube(_Tex, direction);
}
#endif
" }
        }
    }
}
}
