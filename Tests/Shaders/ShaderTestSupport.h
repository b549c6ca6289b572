#pragma once
// Shared pieces of the property-sheet and texture-slot tests: a texture as slots see it (no object,
// no device unless a subclass uploads one) and a fixture that leaves the shader language's global
// values fresh for every test.
#include <gtest/gtest.h>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"

class TestTexEnvTexture : public ShaderLang::TexEnvTexture
{
public:
    TestTexEnvTexture(TextureID id, int32_t dimension, int32_t width, int32_t height)
        : m_Dimension(dimension), m_Width(width), m_Height(height)
    {
        m_TextureID = id;
        m_TexelSizeX = 1.0f / (float)width;
        m_TexelSizeY = 1.0f / (float)height;
    }
    // A texture going away detaches the slots that still show it.
    ~TestTexEnvTexture() override { DetachTexEnvUsers(); }

    void SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
        NotifyUVScaleChanged();
    }
    void SetMipBias(float bias)
    {
        m_MipBias = bias;
        NotifyMipBiasChanged();
    }

    int GetTextureDimension() const override { return m_Dimension; }
    int GetGLWidth() const override { return m_Width; }
    int GetGLHeight() const override { return m_Height; }
    float GetTexEnvMipBias() const override { return m_MipBias; }

private:
    int32_t m_Dimension;
    int32_t m_Width;
    int32_t m_Height;
    float m_MipBias = 0.0f;
};

inline int32_t PropertyID(const char* name)
{
    return FastPropertyName(name).index;
}

class ShaderLangTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ShaderLang::CleanupShaderLang();
        for (uint32_t i = 0; ShaderLang::GetBuiltinTexEnv(i) != nullptr; ++i)
            ShaderLang::GetBuiltinTexEnv(i)->SetTexture(0, 0, nullptr, nullptr);
        GetGfxDevice().GetBuiltinParamValues() = BuiltinShaderValues();
    }
};
