// A replacement shader: objects tagged "RenderType" = "Opaque" draw green, "Transparent" blue.
Shader "Tests/Replacement" {
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass { Cull Off Lighting Off Color (0, 1, 0, 1) }
}
SubShader {
    Tags { "RenderType" = "Transparent" "Queue" = "Transparent" }
    Pass { Cull Off Lighting Off Color (0, 0, 1, 1) }
}
}
