// Fixed-function lighting without lights and a black ambient: the material's emission alone, so
// property blocks' values reach the device's material colours.
Shader "Tests/EmissionLit" {
Properties { _Emission ("Emission", Color) = (0, 0, 0, 1) }
SubShader {
    Pass { Cull Off Lighting On Material { Diffuse (0, 0, 0, 1) Ambient (0, 0, 0, 1) Emission [_Emission] } }
}
}
