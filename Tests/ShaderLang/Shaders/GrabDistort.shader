Shader "FX/Glass/Distort" {
Properties {
	_BumpAmt ("Distortion", range (0,128)) = 10
	_MainTex ("Tint Color (RGB)", 2D) = "white" {}
	_Cube ("Reflection", CUBE) = "" { TexGen CubeReflect }
	_Detail ("Detail", 2D) = "gray" { TexGen SphereMap Matrix [_DetailMatrix] LightmapMode }
}

Category {
	Tags { "Queue"="Transparent" "RenderType"="Opaque" }

	SubShader {
		// Grab what is behind the object into a texture.
		GrabPass {
			Name "BASE"
			Tags { "LightMode" = "Always" }
			"_GrabTexture"
		}
		UsePass "VertexLit/SHADOWCASTER"
		Pass {
			Name "BASE"
			Tags { "LightMode" = "Always" }
			Fog { Mode Exp2 Density 0.05 Range 10, 100 }
			SetTexture [_GrabTexture] { combine texture lerp (texture alpha) previous }
			SetTexture [_Cube] { combine texture +- previous, one - texture }
			SetTexture [_Detail] { combine previous * texture + constant QUAD }
		}
	}

	SubShader {
		Blend DstColor Zero
		Pass {
			Name "BASE"
			SetTexture [_MainTex] { combine texture }
		}
	}
}
Dependency "BaseMapShader" = "Diffuse"
CustomEditor "GlassEditor"
}
