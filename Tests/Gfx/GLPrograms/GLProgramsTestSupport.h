#pragma once
// Shared pieces of the program and combiner tests: solid test textures made with plain GL calls
// and registered with the device, and binding programs with their gathered values.
#include "Gfx/GL/GLTestSupport.h"

#include <vector>

#include "Runtime/Gfx/GL/GLPrograms.h"
#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"

// The device reads property values only through the shader layer's lookups, as in the player.
inline const bool g_ShaderValueLookupsInstalled = (ShaderLang::InstallDeviceValueLookups(), true);

// A 2x2 texture of one colour (0-255 values), registered under a new texture ID.
inline TextureID MakeSolidTexture(int r, int g, int b, int a)
{
    GfxDeviceGL& device = TestGLDevice();
    GLuint name = 0;
    gGL.glGenTextures(1, &name);
    gGL.glBindTexture(GL_TEXTURE_2D, name);
    uint8_t pixels[16];
    for (int i = 0; i < 4; ++i)
    {
        pixels[i * 4 + 0] = (uint8_t)r;
        pixels[i * 4 + 1] = (uint8_t)g;
        pixels[i * 4 + 2] = (uint8_t)b;
        pixels[i * 4 + 3] = (uint8_t)a;
    }
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    // The bind above went behind the device's back.
    device.InvalidateState();
    const TextureID id = device.CreateTextureID();
    device.RegisterNativeTexture(id, (intptr_t)name);
    device.SetTextureParams(id, 2, 0, 1, 1, false, 0);
    return id;
}

// A texture ID of a dimension in a sheet's slot, as the render loops assign device textures.
inline void SetSheetTexture(ShaderLang::PropertySheet& sheet, int32_t name, TextureID texture, int32_t dimension)
{
    ShaderLang::PropertySheet::TextureEntry& entry = sheet.GetOrCreateTextureEntry(name);
    entry.texEnv->SetTexture(texture, dimension, nullptr, &entry.scaleOffset->x);
}

inline void SetSheetVector(ShaderLang::PropertySheet& sheet, int32_t name, const float value[4])
{
    sheet.SetVectorProp(name, value[0], value[1], value[2], value[3]);
}

// Binds a vertex and a fragment program (either may be null) with values gathered from sheet (null:
// global and built-in values only).
struct ProgramBinder
{
    std::vector<uint8_t> buffers[kShaderTypeCount];

    void Bind(GpuProgram* vertex, GpuProgramParamTable* vertexParams, GpuProgram* fragment,
              GpuProgramParamTable* fragmentParams, const ShaderLang::PropertySheet* sheet)
    {
        GpuProgram* programs[kShaderTypeCount] = {};
        GpuProgramParamTable* params[kShaderTypeCount] = {};
        const uint8_t* data[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex;
        programs[kShaderFragment] = fragment;
        params[kShaderVertex] = vertexParams;
        params[kShaderFragment] = fragmentParams;
        for (int t = 0; t < kShaderTypeCount; ++t)
        {
            if (params[t] == nullptr)
                continue;
            buffers[t].assign((size_t)params[t]->GetValuesSize() + 1, 0);
            bool failed = false;
            params[t]->GatherValues(sheet, buffers[t].data(), buffers[t].data(), nullptr, failed);
            data[t] = buffers[t].data();
        }
        TestGLDevice().SetShadersThreadable(programs, params, data);
    }
    static void Unbind()
    {
        GpuProgram* programs[kShaderTypeCount] = {};
        GpuProgramParamTable* params[kShaderTypeCount] = {};
        const uint8_t* data[kShaderTypeCount] = {};
        TestGLDevice().SetShadersThreadable(programs, params, data);
    }
};

inline void ClearToBlack()
{
    const float black[4] = {0, 0, 0, 0};
    TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
}

inline int ScreenWidth()
{
    return TestGLDevice().GetCurrentTargetWidth();
}
inline int ScreenHeight()
{
    return TestGLDevice().GetCurrentTargetHeight();
}
