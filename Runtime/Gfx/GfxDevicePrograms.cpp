// The device operations on programs and combiners shared by every device (the null device's).
#include <algorithm>
#include <cstring>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"

// The renderer comes from the real device, not from this one, so a device that only forwards or
// records still gets a program for the renderer that will run it.
GpuProgram* GfxDevice::CreateGpuProgram(const std::string& source, GpuProgramCreationResult& output)
{
    return CreateGpuProgramForDevice(GetRealGfxDevice().GetRenderer(), nullptr, source, output);
}

// This version only records which parameter tables are active and reads no values from the
// buffers. A type without a program gets null even if a table was passed, so GetActiveParams does
// not return a table left from the previous shaders.
void GfxDevice::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                     GpuProgramParamTable* const params[kShaderTypeCount],
                                     const uint8_t* const buffers[kShaderTypeCount])
{
    for (int t = 0; t < kShaderTypeCount; ++t)
        m_ActiveParams[t] = programs[t] != nullptr ? params[t] : nullptr;
}

// Gathers the property values of each usable sub-program into a buffer per shader type, then
// passes programs, tables and buffers on in one call. Types that are skipped stay null in all
// three arrays, which clears what was active for them.
void GfxDevice::SetShadersMainThread(ShaderLang::SubProgram* const subPrograms[kShaderTypeCount],
                                     const ShaderLang::PropertySheet* properties)
{
    // Negative modes count as no fog; CreateShaderParameters limits the upper end.
    const int32_t fogMode = GetFogParams().mode > 0 ? GetFogParams().mode : 0;
    GpuProgram* programs[kShaderTypeCount] = {};
    GpuProgramParamTable* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    for (int t = 0; t < kShaderTypeCount; ++t)
    {
        ShaderLang::SubProgram* sub = subPrograms[t];
        if (sub == nullptr || sub->GetProgram() == nullptr)
            continue;
        GpuProgramParamTable* table = CreateShaderParameters(sub, fogMode);
        if (table == nullptr)
            continue;
        std::vector<uint8_t>& values = m_MainThreadShaderValues[t];
        // The size is held at zero or above before the cast, since a negative one would become
        // huge. With the 16 extra bytes, 48 bytes of values get a buffer of 64, and a table
        // without values still has a real pointer to pass. The pointer holds until this type's
        // vector is resized again, so it must be used before the next call.
        values.resize((size_t)std::max(table->GetValuesSize(), 0) + 16);
        bool failed = false;
        table->GatherValues(properties, values.data(), values.data(), nullptr, failed);
        programs[t] = sub->GetProgram();
        params[t] = table;
        buffers[t] = values.data();
    }
    SetShadersThreadable(programs, params, buffers);
}

// Picks the table for a fog mode and fills it on first use. Modes are limited to 0 to 3, so 7 uses
// table 3. The returned table still belongs to the sub-program.
GpuProgramParamTable* GfxDevice::CreateShaderParameters(ShaderLang::SubProgram* subProgram, int32_t fogMode)
{
    if (subProgram == nullptr)
        return nullptr;
    const int mode = fogMode < 0 ? 0 : fogMode > 3 ? 3 : fogMode;
    GpuProgramParamTable* table = subProgram->GetParamTable(mode);
    if (!subProgram->IsParamTableCreated(mode))
    {
        // Separate tables of the fog modes start as copies of the plain one.
        if (table != subProgram->GetParamTable(0))
            *table = *subProgram->GetParamTable(0);
        // Marked once, so later calls keep the table as it is. Changes made to table 0 after this
        // point do not reach a separate table.
        subProgram->SetParamTableCreated(mode);
    }
    return table;
}

void GfxDevice::DestroySubProgram(ShaderLang::SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    // The active tables are borrowed from sub-programs, so those of this one are cleared before it
    // is deleted; otherwise GetActiveParams could return a dangling pointer. Every mode is
    // compared because each may have its own table.
    for (int t = 0; t < kShaderTypeCount; ++t)
        for (int mode = 0; mode < ShaderLang::SubProgram::kParamTableCount; ++mode)
            if (m_ActiveParams[t] == subProgram->GetParamTable(mode))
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
    // Zero stages are valid even with a null array and give an empty object. More stages than the
    // hardware has texture units give null.
    if (count < 0 || (count > 0 && stages == nullptr) || count > GetGraphicsCaps().maxTextureUnits)
        return nullptr;
    TextureCombiners* combiners = new TextureCombiners();
    combiners->CopyStages(count, stages);
    return combiners;
}

// Takes the pointer by reference to null the caller's copy, so a second call deletes null and does
// nothing.
void GfxDevice::DeleteTextureCombiners(TextureCombiners*& combiners)
{
    delete combiners;
    combiners = nullptr;
}

// Fills one binding and four color floats per stage: with a count of 3, bindings needs 3 entries
// and colors 12 floats, the last stage starting at colors[8]. The count must not exceed the stages
// held by combiners.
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
    // Goes straight to the real device. Units from 8 up get their texture but no texture
    // transform.
    GfxDevice& real = GetRealGfxDevice();
    real.SetTextureByID(kShaderFragment, unit, binding.textureID, binding.GetDimension(), binding.mipBias);
    if (unit < 8)
        real.SetTextureTransform(unit, binding.GetDimension(), binding.GetTexGen(), binding.IsIdentity(),
                                 binding.matrix);
}

ShaderLang::SubProgram::SubProgram(const std::string& source, ShaderErrors* errors, GpuPropertyNameList* usage)
    : SubProgram(GetGfxDevice(), source, errors, usage)
{
}

ShaderLang::SubProgram::SubProgram(GfxDevice& device, const std::string& source, ShaderErrors* errors,
                                   GpuPropertyNameList* usage)
{
    // The device may name the properties its parameters read; the conversion adds the parsed ones.
    (void)usage;
    GpuProgramCreationResult output;
    m_Program = device.CreateGpuProgram(source, output);
    // Must come before the parameters are copied, as it allocates the table that m_Params[0]
    // points to. Only table 0 is filled here; separate tables of other fog modes are filled by
    // CreateShaderParameters.
    ResetParamTables((output.flags & 1) != 0);
    if (output.HasParams())
        *m_Params[0] = output.GetParams();
    if (output.HasChannels())
        m_Channels = output.GetChannels();
    // Added, not replacing: every failing variant of a pass keeps its own compile message.
    if (errors != nullptr && output.HasErrors() && !output.GetErrors().IsEmpty() && &output.GetErrors() != errors)
        errors->AddErrors(output.GetErrors());
}

void ShaderLang::SubProgram::ResetParamTables(bool separate)
{
    for (int i = 0; i < kParamTableCount; ++i)
    {
        GpuProgramParamTable* table = m_Params[i];
        if (table == nullptr)
            continue;
        // Several slots may share one table, so each slot holding it is nulled before the single
        // delete. If all slots share, the first pass empties them all and the later passes skip;
        // deleting slot by slot would free the same table repeatedly.
        for (int j = i; j < kParamTableCount; ++j)
            if (m_Params[j] == table)
                m_Params[j] = nullptr;
        delete table;
    }
    if (separate)
        for (GpuProgramParamTable*& table : m_Params)
            table = new GpuProgramParamTable();
    else
    {
        GpuProgramParamTable* shared = new GpuProgramParamTable();
        for (GpuProgramParamTable*& table : m_Params)
            table = shared;
    }
    m_CreatedTables = 1;
}

// Frees the program and each distinct table once, and leaves null pointers behind, so a repeated
// call has nothing to free. No table may be used after this until ResetParamTables allocates new
// ones.
void ShaderLang::SubProgram::Destroy()
{
    delete m_Program;
    m_Program = nullptr;
    for (int i = 0; i < kParamTableCount; ++i)
    {
        GpuProgramParamTable* table = m_Params[i];
        if (table == nullptr)
            continue;
        for (int j = i; j < kParamTableCount; ++j)
            if (m_Params[j] == table)
                m_Params[j] = nullptr;
        delete table;
    }
}
