// A replacement shader that draws each object's own _Color over whatever is there: the last draw
// at a pixel shows.
Shader "Tests/ReplacementOverwrite" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
SubShader {
    Pass { Cull Off Lighting Off ZTest Always ZWrite Off Color [_Color] }
}
}
