#pragma once
// Three vertical strips drawn with one GLSL pass and one material sheet (tint red, scale 1); the
// middle strip's draw gets a property block (tint green, scale 0.5) handed to the device after the
// pass. Used on the OpenGL device directly and behind the device client.
#include <string>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/TestShaderFinder.h"

inline constexpr char kPropertyBlockShader[] = R"(Shader "block/tint" { SubShader { Pass {
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _BlockTint;
uniform float _BlockScale;
void main() { gl_FragColor = _BlockTint * _BlockScale; }
#endif
" }
}
} } })";

// x from left to right in clip space, the full height.
inline void DrawClipSpaceStrip(GfxDevice& device, float left, float right)
{
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(left, -1, 0);
    device.ImmediateVertex(left, 1, 0);
    device.ImmediateVertex(right, 1, 0);
    device.ImmediateVertex(right, -1, 0);
    device.ImmediateEnd();
}

// False when the shader did not convert; the strips cover -1..-1/3, -1/3..1/3, 1/3..1.
inline bool DrawPropertyBlockStrips(GfxDevice& device)
{
    ShaderLang::ShaderErrors errors;
    ShaderLang::RuntimeShader* shader = ParseRuntimeShader(kPropertyBlockShader, nullptr, errors, kGfxRendererOpenGL);
    if (shader == nullptr)
        return false;
    ShaderLang::Pass* pass = shader->GetActiveSubShader().GetPass(0);
    ShaderLang::PropertySheet* material = ShaderLang::PropertySheet::Create();
    const FastPropertyName tint("_BlockTint"), scale("_BlockScale");
    material->SetVectorProp(tint.index, 1, 0, 0, 1);
    material->SetFloatProp(scale.index, 1.0f);
    MaterialPropertyBlock block;
    block.AddPropertyVector(tint, Vector4f(0, 1, 0, 1));
    block.AddPropertyFloat(scale, 0.5f);

    const float third = 1.0f / 3.0f;
    const float edges[4] = {-1, -third, third, 1};
    for (int i = 0; i < 3; ++i)
    {
        pass->ApplyPass(0, material);
        if (i == 1)
            block.ApplyToDevice(device);
        DrawClipSpaceStrip(device, edges[i], edges[i + 1]);
    }
    material->Release();
    DestroyRuntimeShader(shader);
    return errors.IsEmpty();
}
