// The plain copy of image filters and Graphics.Blit without a material: "_MainTex" as it is.
Shader "Hidden/BlitCopy" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
}
SubShader {
    Pass {
        ZTest Always Cull Off ZWrite Off Fog { Mode Off }
        SetTexture [_MainTex] { combine texture }
    }
}
Fallback Off
}
