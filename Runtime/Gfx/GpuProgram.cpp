/*
 * Creates device programs from their texts and keeps the table of values, textures and buffers a
 * program reads. The Add methods fill the table and count the bytes its values need; the first
 * lookup or gather after a change sorts the value parameters by name. GatherValues then writes the
 * current values into the caller's buffer in table order: value parameters, textures, buffers. On
 * request it also records patches, which tell where in the buffer a value not held by the sheet
 * was written. Program creation and the support check both go by the prefix of the text.
 */
#include "Runtime/Gfx/GpuProgram.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"

namespace
{
bool PrefixMatches(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

const char* const kArbPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
// Recognised languages that this factory never builds; their texts give null without an error in
// the output.
const char* const kForeignPrefixes[] = {
    "vs_1_1", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11",
    "vs_4_0", "vs_5_0", "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0",
    "vs_360", "ps_360", "sce_vp_rsx", "sce_fp_rsx", "agal_vs", "agal_ps"};
const char kATIMessage[] = "@TODO: found ATIfs1.0 shader; those are not supported anymore\n";
} // namespace

// ---- parameter table ----

void GpuProgramParamTable::AddToList(GpuPropertyNameList* list, int32_t name, int32_t bytes)
{
    if (list == nullptr || IsBuiltinShaderProperty(name))
        return;
    // The binary search keeps the list sorted and free of duplicates. A name read by several
    // programs counts its bytes once, with the size of its first entry.
    std::vector<int32_t>::iterator i = std::lower_bound(list->names.begin(), list->names.end(), name);
    if (i != list->names.end() && *i == name)
        return;
    list->names.insert(i, name);
    list->byteCount += bytes;
}

void GpuProgramParamTable::AddVectorParam(int32_t index, int32_t type, int32_t dimension, const char* name,
                                          GpuPropertyNameList* list)
{
    // The instance scale is kept in a binding of its own: it takes no room in the gathered values
    // and is not put in the usage list.
    if (name != nullptr && strcmp(name, kBuiltinInstanceScaleName) == 0)
    {
        m_ScaleBinding.index = index;
        m_ScaleBinding.dimension = (uint16_t)dimension;
        return;
    }
    const int32_t id = RegisterShaderPropertyName(name);
    m_ValueParams.push_back(GpuValueParam{id, index, 1, type, 1, (uint8_t)dimension});
    // Even a single float takes 16 bytes, as GatherValues pads it to four floats.
    m_ValuesSize += 16;
    m_State = kStateChanged;
    AddToList(list, id, 16);
}

void GpuProgramParamTable::AddMatrixParam(int32_t index, const char* name, int32_t rows, int32_t cols,
                                          GpuPropertyNameList* list)
{
    // Built-in instance matrices go to their own slots, outside the gathered values, like the
    // scale above.
    const int instance = FindBuiltinInstanceMatrix(name);
    if (instance >= 0)
    {
        m_InstanceMatrices[instance].index = index;
        m_InstanceMatrices[instance].rows = (uint16_t)rows;
        m_InstanceMatrices[instance].cols = (uint16_t)cols;
        return;
    }
    const int32_t id = RegisterShaderPropertyName(name);
    m_ValueParams.push_back(GpuValueParam{id, index, 1, 0, (uint8_t)rows, (uint8_t)cols});
    // A 4-byte count of floats, then room for 16 of them: 68 bytes.
    m_ValuesSize += 4 + 64;
    m_State = kStateChanged;
    AddToList(list, id, 4 + 64);
}

void GpuProgramParamTable::AddTextureParam(int32_t index, int32_t samplerUnit, const char* name, int32_t dimension,
                                           GpuPropertyNameList* list)
{
    const int32_t id = RegisterShaderPropertyName(name);
    m_TextureParams.push_back(GpuTextureParam{id, index, samplerUnit, dimension});
    m_ValuesSize += (int32_t)sizeof(TexEnvBinding);
    m_State = kStateChanged;
    AddToList(list, id, (int32_t)sizeof(TexEnvBinding));
}

void GpuProgramParamTable::AddBufferParam(int32_t index, const char* name, GpuPropertyNameList* list)
{
    // The state is left alone, since MakeReady sorts value parameters only and buffers are
    // gathered in the order they were added.
    const int32_t id = RegisterShaderPropertyName(name);
    m_BufferParams.push_back(GpuBufferParam{id, index});
    m_ValuesSize += 4;
    AddToList(list, id, 4);
}

void GpuProgramParamTable::AddValueParamRecord(const GpuValueParam& entry)
{
    // A 4 x 4 matrix counts 68 bytes, a three-component vector 16, and an array of 8 vectors 68 as
    // well.
    m_ValueParams.push_back(entry);
    // Counted as GatherValues lays the entry out, so the gathered values never outgrow the size.
    m_ValuesSize += (entry.rows != 1 || entry.arraySize > 1) ? 4 + 64 : 16;
    m_State = kStateChanged;
}

void GpuProgramParamTable::AddTextureParamRecord(const GpuTextureParam& entry)
{
    m_TextureParams.push_back(entry);
    m_ValuesSize += (int32_t)sizeof(TexEnvBinding);
    m_State = kStateChanged;
}

// Sorting moves the entries, so pointers from FindValueParam and values gathered earlier no longer
// match the table if parameters were added since.
void GpuProgramParamTable::MakeReady()
{
    std::sort(m_ValueParams.begin(), m_ValueParams.end(),
              [](const GpuValueParam& a, const GpuValueParam& b) { return a.name < b.name; });
    m_NameLookup.clear();
    // Built after the sort because position indexes the sorted array. It has 16 bits, so it can
    // address at most 65536 entries.
    for (size_t i = 0; i < m_ValueParams.size(); ++i)
        m_NameLookup.push_back(NameLookup{m_ValueParams[i].name, -1, (uint16_t)i});
    std::sort(m_NameLookup.begin(), m_NameLookup.end(),
              [](const NameLookup& a, const NameLookup& b) { return a.name < b.name; });
    m_State = kStateReady;
}

// May sort first, hence not const. The pointer holds only until parameters are added again.
const GpuValueParam* GpuProgramParamTable::FindValueParam(int32_t name)
{
    if (m_State == kStateChanged)
        MakeReady();
    for (const NameLookup& entry : m_NameLookup)
        if (entry.name == name)
            return &m_ValueParams[entry.position];
    return nullptr;
}

// The dimension has to match too: a 2D texture is not found when a cube map of the same name is
// asked for.
const GpuTextureParam* GpuProgramParamTable::FindTextureParam(int32_t name, int32_t dimension) const
{
    for (const GpuTextureParam& t : m_TextureParams)
        if (t.name == name && t.dimension == dimension)
            return &t;
    return nullptr;
}

// Entries must be written in the same order and sizes for whoever reads the buffer by this table.
// failed is only ever raised here, so the caller clears it beforehand.
uint8_t* GpuProgramParamTable::GatherValues(const ShaderLang::PropertySheet* sheet, uint8_t* out,
                                            const uint8_t* bufferStart, GpuParamPatchLists* patches, bool& failed)
{
    if (m_State == kStateChanged)
        MakeReady();
    const ShaderValueLookups& lookups = GetShaderValueLookups();
    auto record = [&](int kind, int32_t name, int32_t source, const void* value, const uint8_t* at) {
        // Values from the sheet need no patch. For global and built-in values the patch keeps the
        // address they were read from; other sources leave it null. Offsets count from
        // bufferStart, which may lie before this table's first value.
        if (patches == nullptr || source == ShaderLang::kValueSourceSheet)
            return;
        const bool live = source == ShaderLang::kValueSourceGlobal || source == ShaderLang::kValueSourceBuiltin;
        patches->lists[kind].push_back(GpuParamPatch{name, live ? value : nullptr, (size_t)(at - bufferStart)});
    };
    for (const GpuValueParam& p : m_ValueParams)
    {
        int32_t source = 0;
        if (p.rows != 1 || p.arraySize > 1)
        {
            // At least 16 floats are asked for, so a 3 x 3 matrix wants 16 and not 9. The product
            // is taken in 64 bits and limited to the int32 range for the lookup.
            const int64_t wanted = std::max<int64_t>((int64_t)p.arraySize * p.rows * p.cols, 16);
            int32_t count = 0;
            const float* values =
                lookups.getArray(sheet, p.name, (int32_t)std::min<int64_t>(wanted, INT32_MAX), count, source);
            // The table reserved room for 16 floats per matrix; larger arrays get what the table holds.
            const int32_t written = (int32_t)std::min<int64_t>(std::min<int64_t>(wanted, count), 16);
            record(kPatchMatrix, p.name, source, values, out);
            // An array of 8 four-float vectors wants 32 floats; if the lookup has them all, 16 are
            // written. With fewer, the count says how many are valid, and the rest of the 64 bytes
            // keeps its old contents.
            memcpy(out, &written, 4);
            memcpy(out + 4, values, (size_t)written * 4);
            out += 4 + 64;
        }
        else if (p.cols == 1)
        {
            const float* v = lookups.getFloat(sheet, p.name, source);
            record(kPatchScalar, p.name, source, v, out);
            const float value[4] = {v[0], 0.0f, 0.0f, 0.0f};
            memcpy(out, value, 16);
            out += 16;
        }
        else
        {
            const float* v = lookups.getVector(sheet, p.name, source);
            record(kPatchVector, p.name, source, v, out);
            // Copies four floats whatever the number of columns, so the lookup must point at four
            // readable ones.
            memcpy(out, v, 16);
            out += 16;
        }
    }
    for (const GpuTextureParam& t : m_TextureParams)
    {
        TexEnvBinding binding;
        int32_t source = 0;
        // GLSL samplers carry their unit in the index's top byte.
        const int32_t unit = t.samplerUnit >= 0 ? t.samplerUnit : (int32_t)((uint32_t)t.index >> 24);
        lookups.prepareTexture(sheet, t.name, t.dimension, unit, binding, source);
        // Nothing holds the texture: the default bound now may not be what a replay needs.
        if (patches != nullptr && (source == ShaderLang::kValueSourceDefault || source == ShaderLang::kValueSourceNone))
            failed = true;
        // No address is kept for a texture, even a global one: the patch carries only the name and
        // the place of the binding.
        record(kPatchTexture, t.name, source, nullptr, out);
        memcpy(out, &binding, sizeof(binding));
        out += sizeof(binding);
    }
    for (const GpuBufferParam& b : m_BufferParams)
    {
        int32_t source = 0;
        const int32_t id = lookups.getComputeBuffer(sheet, b.name, source);
        record(kPatchBuffer, b.name, source, nullptr, out);
        memcpy(out, &id, 4);
        out += 4;
    }
    return out;
}

GpuProgramParamTable& GpuProgramCreationResult::GetParams()
{
    if (!m_Params)
        m_Params.reset(new GpuProgramParamTable());
    return *m_Params;
}

// Asking creates the list, and HasErrors is true from then on even if nothing is added. To merely
// look, test HasErrors first.
ShaderLang::ShaderErrors& GpuProgramCreationResult::GetErrors()
{
    if (!m_Errors)
        m_Errors.reset(new ShaderLang::ShaderErrors());
    return *m_Errors;
}

VertexChannelBindings& GpuProgramCreationResult::GetChannels()
{
    if (!m_Channels)
        m_Channels.reset(new VertexChannelBindings());
    return *m_Channels;
}

// ---- programs ----

bool GpuProgram::IsSupported() const
{
    if (m_NotSupported)
        return false;
    // Only GLSL on OpenGL depends on a capability; other programs count as supported unless they
    // were flagged.
    if (GetGfxDevice().GetRenderer() == kGfxRendererOpenGL && m_Kind == kGpuProgramGLSL)
        return GetGraphicsCaps().supportsGLSL;
    return true;
}

bool IsGpuProgramSourceSupported(const char* source)
{
    if (source == nullptr)
        return false;
    // Asks the real device, not a client in front of it, as that is what would run the program.
    const int32_t r = GetRealGfxDevice().GetRenderer();
    // The null renderer accepts every text; OpenGL accepts only the listed prefixes, so "vs_3_0"
    // is refused there.
    bool known = r == kGfxRendererNull;
    for (const char* prefix : kArbPrefixes)
        known = known || PrefixMatches(source, prefix);
    if (known)
        return r == kGfxRendererOpenGL || r == kGfxRendererNull;
    if (PrefixMatches(source, "!!ATIfs1.0"))
        ConsolePrintf("%s", kATIMessage);
    // GLES, Direct3D, console and unknown languages alike: no program of this device would come
    // of it, so the sub-program must not count as usable.
    return false;
}

// Null does not always come with an error: languages of other devices and missing factories are
// silent, and only empty or unrecognised texts add one to output.
GpuProgram* CreateGpuProgramForDevice(int32_t renderer, const GpuProgramFactory* factory, const std::string& source,
                                      GpuProgramCreationResult& output)
{
    const char* text = source.c_str();
    int32_t arbKind = kGpuProgramNone;
    if (PrefixMatches(text, "!!ARBvp1.0") || PrefixMatches(text, "3.0-!!ARBvp1.0"))
        arbKind = kGpuProgramArbVertex;
    else if (PrefixMatches(text, "!!ARBfp1.0") || PrefixMatches(text, "3.0-!!ARBfp1.0"))
        arbKind = kGpuProgramArbFragment;
    if (arbKind != kGpuProgramNone)
    {
        if (renderer != kGfxRendererOpenGL || factory == nullptr || factory->createArb == nullptr)
            return nullptr;
        // The ARB creator gets the text with its prefix, while the GLSL one below gets it without
        // the six characters of "!!GLSL".
        return factory->createArb(source, arbKind);
    }
    if (PrefixMatches(text, "!!GLSL"))
    {
        if (renderer != kGfxRendererOpenGL || factory == nullptr || factory->createGlsl == nullptr)
            return nullptr;
        return factory->createGlsl(source.substr(6), output);
    }
    if (PrefixMatches(text, "!!GLES"))
        return nullptr;
    if (PrefixMatches(text, "!!ATIfs1.0"))
    {
        ConsolePrintf("%s", kATIMessage);
        return nullptr;
    }
    for (const char* prefix : kForeignPrefixes)
        if (PrefixMatches(text, prefix))
            return nullptr;
    // Compared as a whole text, not as a prefix: "!!error" alone is reported on the console, while
    // "!!error x" ends up as unrecognised, with its first ten characters quoted.
    if (source == "!!error")
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
    else if (source.empty())
        output.GetErrors().AddError("Empty program string", -1, false);
    else
        output.GetErrors().AddError("Unrecognized program string: " + source.substr(0, 10) + " ...", -1, false);
    return nullptr;
}
