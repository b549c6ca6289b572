// Lens flare quads: the flare texture's colour times the vertex colour, added to what is behind.
// Flares are drawn after the scene, so they neither test nor write depth. "_FlareTexture" is the
// global texture the flare manager sets for each flare: it is no material property, whose default
// texture the flare material would draw with instead.
Shader "Hidden/Internal-Flare" {
SubShader {
    Tags { "RenderType" = "Overlay" }
    Pass {
        ZWrite Off ZTest Always Cull Off Lighting Off Fog { Mode Off }
        Blend One One
        BindChannels {
            Bind "vertex", vertex
            Bind "color", color
            Bind "texcoord", texcoord
        }
        SetTexture [_FlareTexture] { combine texture * primary }
    }
}
Fallback Off
}
