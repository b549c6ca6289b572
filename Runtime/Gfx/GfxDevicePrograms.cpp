// The device operations on programs and combiners shared by every device (the null device's).
#include <cstring>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"

GpuProgram* GfxDevice::CreateGpuProgram(const std::string& source, GpuProgramCreationResult& output)
{
    return CreateGpuProgramForDevice(GetRealGfxDevice().GetRenderer(), nullptr, source, output);
}

void GfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                     GpuProgramParamTable* const params[kShaderTypeCount],
                                     const uint8_t* const buffers[kShaderTypeCount])
{
    for (int t = 0; t < kShaderTypeCount; ++t)
        m_ActiveParams[t] = programs[t] != nullptr ? params[t] : nullptr;
}

GpuProgramParamTable* GfxDevice::CreateShaderParameters(GpuSubProgram* subProgram, int32_t fogMode)
{
    if (subProgram == nullptr)
        return nullptr;
    const int mode = fogMode < 0 ? 0 : fogMode > 3 ? 3 : fogMode;
    if (!subProgram->params[mode])
    {
        subProgram->params[mode].reset(new GpuProgramParamTable());
        if (mode != 0 && subProgram->params[0])
            *subProgram->params[mode] = *subProgram->params[0];
    }
    return subProgram->params[mode].get();
}

void GfxDevice::DestroySubProgram(GpuSubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    for (int t = 0; t < kShaderTypeCount; ++t)
        for (const std::unique_ptr<GpuProgramParamTable>& table : subProgram->params)
            if (table && m_ActiveParams[t] == table.get())
                m_ActiveParams[t] = nullptr;
    delete subProgram;
}

const GpuProgramParamTable* GfxDevice::GetActiveParams(int32_t shaderType) const
{
    if (shaderType < 0 || shaderType >= kShaderTypeCount)
        return nullptr;
    return m_ActiveParams[shaderType];
}

TextureCombiners* GfxDevice::CreateTextureCombiners(int32_t count, const ShaderLang::TextureStage* stages,
                                                    const ShaderLang::PropertySheet* properties)
{
    if (count < 0 || (count > 0 && stages == nullptr) || count > GetGraphicsCaps().maxTextureUnits)
        return nullptr;
    TextureCombiners* combiners = new TextureCombiners();
    combiners->count = count;
    combiners->stages = stages;
    return combiners;
}

void GfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

void GatherTextureCombinerValues(const TextureCombiners& combiners, int32_t count,
                                 const ShaderLang::PropertySheet* properties, TexEnvBinding* bindings, float* colors)
{
    const ShaderValueLookups& lookups = GetShaderValueLookups();
    for (int32_t i = 0; i < count; ++i)
    {
        const ShaderLang::TextureStage& stage = combiners.stages[i];
        int32_t source = 0;
        lookups.prepareTexture(properties, stage.textureProperty, 5, i, bindings[i], source);
        ShaderLang::EvaluateVectorRef(stage.constantColor, properties, &colors[i * 4]);
    }
}

void GfxDevice::ApplyTexEnvToDevice(int32_t stage, int32_t unit, const TexEnvBinding& binding)
{
    GfxDevice& real = GetRealGfxDevice();
    real.SetTextureByID(kShaderFragment, unit, binding.textureID, binding.GetDimension(), binding.mipBias);
    if (unit < 8)
        real.SetTextureTransform(unit, binding.GetDimension(), binding.GetTexGen(), binding.IsIdentity(),
                                 binding.matrix);
}

GpuSubProgram* CreateGpuSubProgram(GfxDevice& device, const std::string& source, ShaderLang::ShaderErrors* errors)
{
    GpuProgramCreationResult result;
    GpuSubProgram* sub = new GpuSubProgram();
    sub->program.reset(device.CreateGpuProgram(source, result));
    if (result.HasParams())
        sub->params[0].reset(new GpuProgramParamTable(result.GetParams()));
    else
        sub->params[0].reset(new GpuProgramParamTable());
    if (result.HasChannels())
        sub->channels = result.GetChannels();
    if (errors != nullptr && result.HasErrors())
        errors->AddErrors(result.GetErrors());
    return sub;
}
