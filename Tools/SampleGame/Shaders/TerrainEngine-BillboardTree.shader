// Far terrain trees: every vertex of a quad stands at the tree's foot and is moved out along the
// imposter camera's right and up axes by its corner offset (second texture coordinates). The
// picture comes from the imposter texture: u is the prototype's rectangle edge, the sign of the
// first coordinates' y tells the bottom from the top. Cut where the picture is background.
Shader "Hidden/TerrainEngine/BillboardTree" {
Properties {
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent-100" "IgnoreProjector" = "True" "RenderType" = "TreeBillboard" }
    Pass {
        Cull Off
        Lighting Off
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform vec4 _TreeBillboardCameraRight;
uniform vec4 _TreeBillboardCameraUp;
void main()
{
    vec4 pos = gl_Vertex;
    pos.xyz += _TreeBillboardCameraRight.xyz * gl_MultiTexCoord1.x + _TreeBillboardCameraUp.xyz * gl_MultiTexCoord1.y;
    gl_Position = gl_ModelViewProjectionMatrix * pos;
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = vec4(gl_MultiTexCoord0.x, gl_MultiTexCoord0.y > 0.0 ? 1.0 : 0.0, 0.0, 0.0);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
void main()
{
    vec4 texel = texture2D(_MainTex, gl_TexCoord[0].xy);
    if (texel.a < 0.5)
        discard;
    gl_FragColor = vec4(texel.rgb * gl_Color.rgb, 1.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
