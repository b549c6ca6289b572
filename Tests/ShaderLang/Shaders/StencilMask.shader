Shader "Hidden/StencilMask" {
Properties {
	[PerRendererData] _MainTex ("Sprite Texture", 2D) = "white" {}
	[HideInInspector] _Ref ("Stencil Ref", Float) = 1
	[Toggle] _Invert ("Invert", Float) = 0
	_Offset ("Offset", Vector) = (0, 0, 0, 0)
}
SubShader {
	Tags { "Queue"="Geometry-1" }
	ColorMask 0
	ZWrite Off
	Stencil {
		Ref [_Ref]
		Comp always
		Pass replace
		ReadMask 255
		WriteMask 255
		FailFront Keep
		ZFailBack IncrWrap
	}
	Pass {
		Cull Back
		ZTest LEqual
		BlendOp RevSub, Add
		Blend One Zero, SrcAlpha OneMinusSrcAlpha
	}
}
Fallback Off
}
