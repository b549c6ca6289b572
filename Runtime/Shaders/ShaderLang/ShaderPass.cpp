/*
 * Turns parsed passes into runtime passes and applies them to the graphics device. Conversion
 * copies the state, records which properties it reads and builds a first set of device state
 * objects under key 0. Applying a pass sets fog, programs, material, color and the state objects
 * chosen by key, then notes the pass, its key and its sheet in process-wide variables. A draw's
 * property block later uses that note to send again just the parts of the fixed-function state
 * that read one of its properties. State that depends on property values is cached per pass, keyed
 * by a hash of those values.
 */
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "Runtime/Foundation/HashFunctions.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/GraphicsHelper.h"
#include "Runtime/Gfx/ShaderValueLookups.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"

namespace ShaderLang
{
namespace
{
bool s_PassStencilStates = true;
SceneFogModeGetter* s_SceneFogMode = nullptr;

// The pass applied last, whose fixed-function state a draw's property block may override. Passes
// and sheets may go on a loading thread while the main thread draws: the fields are atomic.
struct AppliedPass
{
    std::atomic<Pass*> pass{nullptr};
    std::atomic<uint32_t> key{0};
    std::atomic<const PropertySheet*> sheet{nullptr};
};
AppliedPass s_AppliedPass;

bool RefersTo(const ValueRef& ref, int32_t id)
{
    return ref.property == id;
}

// A vector can name one property as a whole or a separate property in each component, so all five
// places count.
bool RefersTo(const VectorRef& ref, int32_t id)
{
    return ref.property == id || ref.x.property == id || ref.y.property == id || ref.z.property == id ||
           ref.w.property == id;
}

// Accepts ids from 0 to 0x3FFFFFFF. Negative ids become large numbers in the unsigned compare and
// fail too, so literals (-1) are never recorded as property uses.
bool IsOrdinaryProperty(int32_t id)
{
    return id != -1 && (uint32_t)id <= 0x3FFFFFFFu;
}

// Truncation toward zero into the int range; the caller has excluded NaN and infinities.
int64_t SaturatingTruncate(float value)
{
    // The limits are tested before the cast because converting a float outside the target's range
    // is undefined in C++. As a float, 2147483647 rounds up to 2147483648, and the next smaller
    // float, 2147483520, converts exactly.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return (int64_t)value;
}

// NaN and both infinities give INT_MIN; finite values beyond the range stop at its ends.
int32_t TruncateUnclamped(float value)
{
    if (!std::isfinite(value))
        return INT_MIN;
    return (int32_t)SaturatingTruncate(value);
}

// Keeps the low eight bits instead of clamping: 255.9 gives 255, 256 gives 0 and -1 gives 255. NaN
// and infinities become INT_MIN, whose low byte is 0.
uint8_t TruncateToByte(float value)
{
    return (uint8_t)((uint32_t)TruncateUnclamped(value) & 0xFFu);
}

float Eval(const ValueRef& ref, const PropertySheet* sheet)
{
    return EvaluateValueRef(ref, sheet);
}

// A property reference counts as use whatever its value, since that is known only on evaluation. A
// set of literals is unused just when it holds 8, 0, 0, 0.
bool IsStencilSetInUse(const StencilRefs& set)
{
    if (set.comp.property != -1 || set.pass.property != -1 || set.fail.property != -1 || set.zFail.property != -1)
        return true;
    return set.comp.value != 8.0f || set.pass.value != 0.0f || set.fail.value != 0.0f || set.zFail.value != 0.0f;
}

void EvaluateStencilFace(const StencilRefs& set, const PropertySheet* sheet, StencilFaceDesc& face)
{
    face.func = TruncateAndClamp(Eval(set.comp, sheet), 0, 8);
    face.passOp = TruncateAndClamp(Eval(set.pass, sheet), 0, 7);
    face.failOp = TruncateAndClamp(Eval(set.fail, sheet), 0, 7);
    face.zFailOp = TruncateAndClamp(Eval(set.zFail, sheet), 0, 7);
}

// A parse-tree reference: a literal is kept, a property reference reads 0 until evaluated.
ValueRef ConvertRef(const ValueRef& ref)
{
    return ref.property == -1 ? ref : ValueRef::Property(ref.property);
}

// A reference to a whole property gets literal zeros in its components, so that a leftover
// component reference cannot match in RefersTo. Otherwise each component is converted by itself
// and may still name a property.
VectorRef ConvertRef(const VectorRef& ref)
{
    if (ref.property != -1)
    {
        VectorRef out = VectorRef::Property(ref.property);
        out.x = out.y = out.z = out.w = ValueRef::Literal(0);
        return out;
    }
    VectorRef out;
    out.x = ConvertRef(ref.x);
    out.y = ConvertRef(ref.y);
    out.z = ConvertRef(ref.z);
    out.w = ConvertRef(ref.w);
    return out;
}

// Keeps the order of first appearance. ComputePropertyValuesHash walks such a list in order, so
// the order is part of the key.
void AppendUnique(dynamic_array<int32_t>& list, int32_t id)
{
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// The position in this table is the light mode code, so the order has to agree with the kLightMode
// constants; ComputeLightMode searches it and GetLightModeName indexes it.
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS",      "VERTEX",       "VERTEXLM",     "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD",  "PREPASSBASE",  "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR"};

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    // The casts matter because toupper is undefined for negative char values other than EOF.
    for (size_t i = 0; i < n; ++i)
        if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i]))
            return false;
    return true;
}
} // namespace

const char* GetLightModeName(int32_t code)
{
    return code >= 0 && code < kLightModeCount ? kLightModeNames[code] : nullptr;
}

// Cuts toward zero first and clamps afterwards. For the range 0 to 8, 2.9 gives 2, -0.5 gives 0
// and 12 gives 8. NaN and both infinities give low, so positive infinity yields 0 here and not 8.
int32_t TruncateAndClamp(float value, int32_t low, int32_t high)
{
    if (!std::isfinite(value))
        return low;
    const int64_t truncated = SaturatingTruncate(value);
    if (truncated < low)
        return low;
    if (truncated > high)
        return high;
    return (int32_t)truncated;
}

// Evaluates each reference against the sheet and forces the results into the ranges of the
// descriptions. The reference values for alpha test and stencil are not part of them; ApplyState
// passes those separately, so a change of either needs no new state object.
void EvaluateStateDescs(const PassState& state, const PropertySheet* sheet, BlendStateDesc& blend,
                        DepthStateDesc& depth, RasterStateDesc& raster, StencilStateDesc& stencil)
{
    blend.srcBlend = TruncateAndClamp(Eval(state.srcBlend, sheet), 0, 10);
    blend.dstBlend = TruncateAndClamp(Eval(state.dstBlend, sheet), 0, 10);
    blend.srcBlendAlpha = TruncateAndClamp(Eval(state.srcBlendAlpha, sheet), 0, 10);
    blend.dstBlendAlpha = TruncateAndClamp(Eval(state.dstBlendAlpha, sheet), 0, 10);
    blend.blendOp = TruncateAndClamp(Eval(state.blendOp, sheet), 0, 20);
    blend.blendOpAlpha = TruncateAndClamp(Eval(state.blendOpAlpha, sheet), 0, 20);
    blend.renderTargetWriteMask = (uint32_t)TruncateAndClamp(Eval(state.colorMask, sheet), 0, 15);
    blend.alphaTest = TruncateAndClamp(Eval(state.alphaTestFunc, sheet), 0, 8);
    blend.alphaToMask = Eval(state.alphaToMask, sheet) != 0.0f ? 1 : 0;

    depth.depthWrite = Eval(state.zWrite, sheet) != 0.0f ? 1 : 0;
    depth.depthFunc = TruncateAndClamp(Eval(state.zTest, sheet), 0, 8);

    raster.cullMode = TruncateAndClamp(Eval(state.cull, sheet), 0, 2);
    // The units are cut to a whole number (1.7 becomes 1) while the slope factor below keeps its
    // fraction.
    raster.depthBias = (float)TruncateUnclamped(Eval(state.offsetUnits, sheet));
    raster.slopeScaledDepthBias = Eval(state.offsetFactor, sheet);

    stencil.readMask = TruncateToByte(Eval(state.stencilReadMask, sheet));
    stencil.writeMask = TruncateToByte(Eval(state.stencilWriteMask, sheet));
    // Set 0 holds the commands given without a face, set 1 those for the front and set 2 those for
    // the back, as ConvertStateBlock fills them.
    const StencilRefs* front = &state.stencil[1];
    const StencilRefs* back = &state.stencil[2];
    // A set without a face replaces just one of the two: the back set when front faces are culled,
    // the front set in every other cull mode. The other face keeps its own set. The cull mode must
    // therefore be evaluated before this point.
    if (IsStencilSetInUse(state.stencil[0]))
    {
        if (raster.cullMode == kCullFront)
            back = &state.stencil[0];
        else
            front = &state.stencil[0];
    }
    // One face in use is enough to enable the stencil. A face that is not in use keeps the values
    // its description was constructed with.
    stencil.stencilEnable = 0;
    if (IsStencilSetInUse(*front))
    {
        EvaluateStencilFace(*front, sheet, stencil.front);
        stencil.stencilEnable = 1;
    }
    if (IsStencilSetInUse(*back))
    {
        EvaluateStencilFace(*back, sheet, stencil.back);
        stencil.stencilEnable = 1;
    }
}

// Sends the chosen programs to the device in one of two ways. A device that is not threadable gets
// the programs and the sheet themselves; a threadable one gets programs, parameter tables and
// values already read from the sheet. Entries of programs may be null.
void SetGpuPrograms(GfxDevice& device, SubProgram* const programs[kProgramStageCount], const PropertySheet* sheet)
{
    if (!device.IsThreadable())
    {
        device.SetShadersMainThread(programs, sheet);
        return;
    }
    GpuProgram* gpuPrograms[kShaderTypeCount] = {};
    GpuProgramParamTable* params[kShaderTypeCount] = {};
    const uint8_t* bufferPointers[kShaderTypeCount] = {};
    bool any = false;
    for (int32_t t = 0; t < kProgramStageCount && t < kShaderTypeCount; ++t)
        any |= programs[t] != nullptr && programs[t]->GetProgram() != nullptr;
    if (!any)
    {
        // Fixed-function passes: nothing to gather.
        device.SetShadersThreadable(gpuPrograms, params, bufferPointers);
        return;
    }
    // Values are gathered here so that a worker thread needs no sheet.
    const int32_t fogMode = device.GetFogParams().mode > 0 ? device.GetFogParams().mode : 0;
    // The vectors are freed when this function returns, so the pointers into them hold only for
    // the SetShadersThreadable call at the end.
    std::vector<uint8_t> buffers[kShaderTypeCount];
    for (int32_t t = 0; t < kProgramStageCount && t < kShaderTypeCount; ++t)
    {
        SubProgram* sub = programs[t];
        if (sub == nullptr || sub->GetProgram() == nullptr)
            continue;
        // Without a table the stage stays null in all three arrays, so the device never sees a
        // program without its parameters.
        GpuProgramParamTable* table = device.CreateShaderParameters(sub, fogMode);
        if (table == nullptr)
            continue;
        // A table without values leaves the buffer pointer null, yet the program and its table are
        // still passed on.
        if (table->GetValuesSize() > 0)
        {
            buffers[t].resize((size_t)table->GetValuesSize() + 16);
            bool failed = false;
            table->GatherValues(sheet, buffers[t].data(), buffers[t].data(), nullptr, failed);
            bufferPointers[t] = buffers[t].data();
        }
        gpuPrograms[t] = sub->GetProgram();
        params[t] = table;
    }
    device.SetShadersThreadable(gpuPrograms, params, bufferPointers);
}

// Each value's hash seeds the next, so the result depends on the order of the ids. The ids
// themselves are not hashed, which makes a key meaningful only within the pass whose list produced
// it. An empty list gives 0. The bytes of the float are hashed, so 0.0 and -0.0 give different
// keys.
uint32_t ComputePropertyValuesHash(const dynamic_array<int32_t>& ids, const PropertySheet* sheet)
{
    uint32_t hash = 0;
    for (int32_t id : ids)
    {
        const float value = EvaluateValueRef(ValueRef::Property(id), sheet);
        hash = MurmurHash2A(&value, sizeof(value), hash);
    }
    return hash;
}

void SetSceneFogModeGetter(SceneFogModeGetter* getter)
{
    s_SceneFogMode = getter;
}

// Without a getter the mode is 0, which ApplyState takes as no fog.
int32_t GetSceneFogMode()
{
    return s_SceneFogMode != nullptr ? s_SceneFogMode() : 0;
}

// Judges the pass by its first state objects, which ConvertStateBlock makes from the global sheet.
// For blend modes that read properties, the answer therefore holds for the values at conversion
// and not for a material's. A pass without state objects counts as supported unless one of its
// program stages failed.
bool PassState::IsBlendSupported() const
{
    if (programStageFailed)
        return false;
    if (stateObjects.empty() || stateObjects[0].blend == nullptr)
        return true;
    const BlendStateDesc& d = stateObjects[0].blend->sourceState;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A factor taken from the very color it multiplies squares that color, for example source
    // times source color, and that needs a capability of its own.
    if ((d.srcBlend == kBlendSrcColor || d.srcBlend == kBlendOneMinusSrcColor || d.dstBlend == kBlendDstColor ||
         d.dstBlend == kBlendOneMinusDstColor) &&
        !caps.supportsBlendSquare)
        return false;
    // Without separate blending the alpha factors and operation must equal the color ones; a pass
    // that merely repeats them still passes.
    if (!caps.supportsSeparateBlend &&
        (d.srcBlendAlpha != d.srcBlend || d.dstBlendAlpha != d.dstBlend || d.blendOpAlpha != d.blendOp))
        return false;
    auto isSub = [](int32_t op) { return op == 1 || op == 2; };
    auto isMinMax = [](int32_t op) { return op == 3 || op == 4; };
    if ((isSub(d.blendOp) || isSub(d.blendOpAlpha)) && !caps.supportsBlendSubtract)
        return false;
    if ((isMinMax(d.blendOp) || isMinMax(d.blendOpAlpha)) && !caps.supportsBlendMinMax)
        return false;
    // Logic operations: no device of this player offers them.
    if (d.blendOp >= 5 && d.blendOp <= 20)
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------------

Pass::Pass(int32_t kind) : m_Kind(kind)
{
}

Pass::~Pass()
{
    Pass* self = this;
    // Clears the note of the applied pass only if it still names this one, so that a later
    // property block does not reach a destroyed pass. The local copy is needed because
    // compare_exchange_strong overwrites its expected value on a mismatch.
    s_AppliedPass.pass.compare_exchange_strong(self, nullptr);
    ReleasePrograms(m_State);
    if (m_Combiners != nullptr)
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
}

// Drops one reference and destroys the pass with the last one, so a caller must not touch the pass
// after giving up its own.
void Pass::Release()
{
    if (--m_RefCount == 0)
    {
        Pass* self = this;
        KAVRA_DELETE(self, kMemShader);
    }
}

// Slots are set to null after their release, so a second call, such as the destructor's after
// ReleaseDeviceResources, does not release a stage twice.
void Pass::ReleasePrograms(PassState& state)
{
    for (ProgramVariants*& stage : state.programs)
        if (stage != nullptr)
        {
            stage->Release();
            stage = nullptr;
        }
}

void Pass::ReleaseDeviceResources()
{
    ReleasePrograms(m_State);
    if (m_Combiners != nullptr)
        GetGfxDevice().DeleteTextureCombiners(m_Combiners);
}

// Without a LIGHTMODE tag, a pass with lighting gets the vertex mode and any other the always
// mode. A tag decides over both; an unknown name is reported and treated as always. The result is
// also stored in m_LightModeWord together with the pass options.
int32_t Pass::ComputeLightMode()
{
    static const int32_t lightModeTag = GetShaderTagID("LIGHTMODE");
    static const int32_t requireOptionsTag = GetShaderTagID("REQUIREOPTIONS");
    int32_t code = m_State.lighting ? kLightModeVertex : kLightModeAlways;
    auto mode = m_Tags.find(lightModeTag);
    if (mode != m_Tags.end())
    {
        const std::string value = GetShaderTagName(mode->second);
        code = -1;
        for (int32_t i = 0; i < kLightModeCount && code < 0; ++i)
            if (EqualsNoCase(value, kLightModeNames[i]))
                code = i;
        if (code < 0)
        {
            ErrorString("Invalid lightMode: " + value);
            code = kLightModeAlways;
        }
    }
    int32_t options = 0;
    auto required = m_Tags.find(requireOptionsTag);
    if (required != m_Tags.end())
    {
        std::string value = GetShaderTagName(required->second);
        for (char& c : value)
            c = (char)std::toupper((unsigned char)c);
        // A substring search, so the option is also found among other words in the tag's value.
        if (value.find("SOFTVEGETATION") != std::string::npos)
            options |= kPassOptionSoftVegetation;
    }
    // The code sits above the low 16 bits and the options within them: FORWARDBASE is code 4 and,
    // without options, gives 0x00040000.
    m_LightModeWord = (code << 16) | options;
    return code;
}

// Runs the cheap checks first and creates the texture combiners last, as the final test of
// support. They are kept for ApplyPass, and while they exist later calls do not read the sheet.
bool Pass::IsSupported(const PropertySheet* sheet)
{
    if (m_Kind == kPassUse)
        return false;
    if (m_Kind == kPassGrab)
        return IsGrabPassSupported();
    // A device without fixed-function hardware needs both a vertex and a fragment program; one of
    // them is not enough.
    if (!GetGraphicsCaps().hasFixedFunction &&
        (m_State.programs[kShaderVertex] == nullptr || m_State.programs[kShaderFragment] == nullptr))
        return false;
    if (!m_State.IsBlendSupported())
        return false;
    if (m_Combiners != nullptr)
        return true;
    m_Combiners = GetGfxDevice().CreateTextureCombiners(GetTextureStageCount(), m_TextureStages.data(), sheet);
    return m_Combiners != nullptr;
}

// Both results are -1 for a stage outside the pass's range.
void Pass::GetTextureStageInfo(int32_t stage, const PropertySheet* sheet, int32_t& dimension, int32_t& texGen) const
{
    dimension = -1;
    texGen = -1;
    if (stage < 0 || stage >= GetTextureStageCount())
        return;
    GetShaderValueLookups().getTextureInfo(sheet, m_TextureStages[stage].textureProperty, dimension, texGen);
}

// Returns the mask of vertex sources the pass needs, from its programs and its own bindings. It
// also completes m_Channels, which ApplyPass hands out when no vertex program is selected, so the
// bindings are changed here and not just read.
uint32_t Pass::ComputeChannels(const PropertySheet* sheet)
{
    enum { kSrcPosition = 0, kSrcNormal = 1, kSrcColor = 2, kSrcUV0 = 3 };
    enum { kTgtPosition = 1, kTgtColor = 2, kTgtNormal = 3, kTgtAllUVs = 4, kTgtUV0 = 5 };
    // With no bindings in the shader text, they are derived from lighting, color material and the
    // texture stages.
    if (m_Channels.targetMask == 0)
    {
        m_Channels.Bind(kSrcPosition, kTgtPosition);
        if (m_State.lighting)
            m_Channels.Bind(kSrcNormal, kTgtNormal);
        if (m_State.colorMaterial != 0)
            m_Channels.Bind(kSrcColor, kTgtColor);
        for (int32_t i = 0; i < GetTextureStageCount() && kTgtUV0 + i < kVertexTargetCount; ++i)
        {
            int32_t dimension, texGen;
            GetTextureStageInfo(i, sheet, dimension, texGen);
            // Generation modes 1, 4 and 5 work from the normal and mode 2 needs no source. Every
            // other value, -1 included, reads the first UV set.
            if (texGen == 1 || texGen == 4 || texGen == 5)
                m_Channels.Bind(kSrcNormal, kTgtNormal);
            else if (texGen != 2)
                m_Channels.Bind(kSrcUV0, kTgtUV0 + i);
        }
    }
    else
    {
        // A binding to all UVs is a placeholder; 255 means the shader did not use it. It is spread
        // over the stages whose texture is in the sheet and has no generated coordinates: with two
        // such stages its source goes to targets 5 and 6. The placeholder is then removed.
        const int32_t source = m_Channels.sourceForTarget[kTgtAllUVs];
        if (source != 255)
        {
            for (int32_t i = 0; i < GetTextureStageCount() && kTgtUV0 + i < kVertexTargetCount; ++i)
            {
                const int32_t id = m_TextureStages[i].textureProperty;
                const TexEnv* texEnv = sheet != nullptr ? sheet->FindTexEnv(id) : nullptr;
                int32_t dimension = -1, texGen = -1;
                if (texEnv != nullptr)
                    sheet->GetTextureInfoProp(id, dimension, texGen);
                if (texEnv != nullptr && texGen == 0)
                    m_Channels.Bind(source, kTgtUV0 + i);
            }
            m_Channels.Unbind(kTgtAllUVs);
        }
        // Position is bound even if the shader's own bindings leave it out.
        m_Channels.Bind(kSrcPosition, kTgtPosition);
    }
    return m_ProgramChannels | m_Channels.sourceMask;
}

// Makes the state objects for a key unless the pass already has them. For a known key the sheet is
// not evaluated again, so the key must stand for all the values that state reads.
void Pass::GetStateObjects(PassState& state, uint32_t key, const PropertySheet* sheet)
{
    for (const PassStateObjects& entry : state.stateObjects)
        if (entry.key == key)
            return;
    BlendStateDesc blend;
    DepthStateDesc depth;
    RasterStateDesc raster;
    StencilStateDesc stencil;
    EvaluateStateDescs(state, sheet, blend, depth, raster, stencil);
    GfxDevice& device = GetGfxDevice();
    PassStateObjects entry;
    entry.key = key;
    entry.blend = device.CreateBlendState(blend);
    entry.depth = device.CreateDepthState(depth);
    entry.raster = device.CreateRasterState(raster);
    entry.stencil = device.CreateStencilState(stencil);
    // Grows the capacity in steps of 1, 2, 4, 8 and so on. Growth can move the entries, so callers
    // search for theirs after this call and keep no pointer across it.
    if (state.stateObjects.size() == state.stateObjects.capacity())
        state.stateObjects.reserve(state.stateObjects.empty() ? 1 : state.stateObjects.size() * 2);
    state.stateObjects.push_back(entry);
}

// Sends the whole state of a normal pass and returns the channels of its vertex program, or null
// if none was selected.
const VertexChannelBindings* Pass::ApplyState(PassState& state, uint32_t key, const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    // A fog mode of -1 means the pass leaves the choice to the scene.
    const int32_t fogMode = state.fogMode == -1 ? (s_SceneFogMode != nullptr ? s_SceneFogMode() : 0) : state.fogMode;
    if (fogMode != 0)
        GraphicsHelper::SetFog(fogMode, state.fogStart, state.fogEnd, state.fogDensity, state.fogColor, sheet);
    else
        device.DisableFog();

    const VertexChannelBindings* programChannels = nullptr;
    SubProgram* selected[kProgramStageCount] = {};
    for (int32_t i = 0; i < kProgramStageCount; ++i)
        if (state.programs[i] != nullptr)
            selected[i] = state.programs[i]->FindBestVariant();
    // Comes after the fog calls because SetGpuPrograms asks the device for the current fog mode
    // when it creates the parameter tables.
    SetGpuPrograms(device, selected, sheet);
    if (selected[kShaderVertex] != nullptr)
        programChannels = &selected[kShaderVertex]->GetChannels();

    device.SetFFLighting(state.lighting != 0, state.separateSpecular != 0, state.colorMaterial);
    // Material colors are sent only if something can read them: fixed-function lighting or a
    // vertex program.
    if (state.lighting || state.programs[kShaderVertex] != nullptr)
        GraphicsHelper::SetMaterial(state.matAmbient, state.matDiffuse, state.matSpecular, state.matEmission,
                                    state.shininess, sheet);
    GraphicsHelper::SetColor(state.color, sheet);

    // The caller's key does not cover properties without a default in the shader, so it is
    // replaced by a hash of the current values and the matching objects are made on demand.
    if (state.propertyDependent)
    {
        key = ComputePropertyValuesHash(state.propertyDependentIDs, sheet);
        GetStateObjects(state, key, sheet);
    }
    if (state.stateObjects.empty())
        GetStateObjects(state, 0, &GetGlobalPropertySheet());
    // A key that no entry has falls back to the first entry, which is why the list must not be
    // empty here.
    const PassStateObjects* entry = &state.stateObjects[0];
    for (const PassStateObjects& e : state.stateObjects)
        if (e.key == key)
        {
            entry = &e;
            break;
        }
    // The alpha and stencil reference values are evaluated on each call and travel beside the
    // state objects, so they can change without new ones.
    GraphicsHelper::SetBlendState(entry->blend, state.alphaTestRef, sheet);
    device.SetDepthState(entry->depth);
    device.SetRasterState(entry->raster);
    if (s_PassStencilStates)
        device.SetStencilState(entry->stencil, TruncateUnclamped(EvaluateValueRef(state.stencilRef, sheet)));
    return programChannels;
}

// Applies a pass of any kind. A normal pass returns the channels to draw with, either the vertex
// program's or its own; the other kinds return null.
const VertexChannelBindings* Pass::ApplyPass(uint32_t key, const PropertySheet* sheet)
{
    if (m_Kind == kPassGrab)
        ApplyGrabPass(m_GrabName);
    if (m_Kind != kPassNormal)
    {
        // A grab or use pass has no state that a property block could override, so the note is
        // emptied and later blocks do nothing.
        NoteAppliedPass(nullptr, 0, nullptr);
        return nullptr;
    }
    const VertexChannelBindings* programChannels = ApplyState(m_State, key, sheet);
    GfxDevice& device = GetGfxDevice();
    // Combiners serve only draws without a fragment program, so this test has to follow
    // ApplyState, which sets the programs.
    if (!device.IsShaderActive(kShaderFragment) && m_Combiners != nullptr)
        device.SetTextureCombiners(m_Combiners, sheet);
    NoteAppliedPass(this, key, sheet);
    return programChannels != nullptr ? programChannels : &m_Channels;
}

// Keeps plain pointers without taking a reference. The destructor of Pass and
// ForgetAppliedPassSheet clear them again.
void NoteAppliedPass(Pass* pass, uint32_t key, const PropertySheet* sheet)
{
    s_AppliedPass.pass.store(pass, std::memory_order_relaxed);
    s_AppliedPass.key.store(key, std::memory_order_relaxed);
    s_AppliedPass.sheet.store(sheet, std::memory_order_relaxed);
}

// Drops the note if it refers to this sheet, so that a property block does not read through it
// afterwards. Null is turned away first because it would match a pass applied without a sheet and
// forget that pass for no reason.
void ForgetAppliedPassSheet(const PropertySheet* sheet)
{
    if (sheet != nullptr && s_AppliedPass.sheet.compare_exchange_strong(sheet, nullptr))
        s_AppliedPass.pass.store(nullptr, std::memory_order_relaxed);
}

// Finds out which groups of the applied pass's state read a property of the block, then sends just
// those groups again with the block's values in front. Returns false when no pass is noted or
// nothing matches. True means a match, even if nothing was sent, as with a fog property while the
// fog mode is 0.
bool ApplyPropertyBlockToAppliedPass(const PropertyBlockOverlay& block)
{
    Pass* pass = s_AppliedPass.pass.load(std::memory_order_relaxed);
    if (pass == nullptr || block.recordCount == 0)
        return false;
    PassState& state = pass->GetState();
    const TextureStage* stages = pass->GetTextureStages();
    const int32_t stageCount = pass->GetTextureStageCount();
    bool fog = false, material = false, color = false, alphaRef = false, stencilRef = false, states = false,
         combiners = false;
    for (uint32_t i = 0; i < block.recordCount; ++i)
    {
        const int32_t id = block.records[i].nameIndex;
        if (id == -1)
            continue;
        // A texture record can affect only the combiners, through the texture of a stage. Value
        // records are compared with all other references, including the constant colors of the
        // stages.
        if (block.records[i].texDim != 0)
        {
            for (int32_t s = 0; s < stageCount; ++s)
                combiners = combiners || stages[s].textureProperty == id;
            continue;
        }
        fog = fog || RefersTo(state.fogStart, id) || RefersTo(state.fogEnd, id) || RefersTo(state.fogDensity, id) ||
              RefersTo(state.fogColor, id);
        material = material || RefersTo(state.matAmbient, id) || RefersTo(state.matDiffuse, id) ||
                   RefersTo(state.matSpecular, id) || RefersTo(state.matEmission, id) || RefersTo(state.shininess, id);
        color = color || RefersTo(state.color, id);
        alphaRef = alphaRef || RefersTo(state.alphaTestRef, id);
        stencilRef = stencilRef || RefersTo(state.stencilRef, id);
        states = states ||
                 std::find(state.propertyDependentIDs.begin(), state.propertyDependentIDs.end(), id) !=
                     state.propertyDependentIDs.end();
        for (int32_t s = 0; s < stageCount; ++s)
            combiners = combiners || RefersTo(stages[s].constantColor, id);
    }
    // Leaves before the overlay is set and the device is touched, for blocks that concern only the
    // programs.
    if (!(fog || material || color || alphaRef || stencilRef || states || combiners))
        return false;

    // The pass's own references, now read through the block first.
    ScopedPropertyBlockOverlay overlay(block);
    const PropertySheet* sheet = s_AppliedPass.sheet.load(std::memory_order_relaxed);
    GfxDevice& device = GetGfxDevice();
    const int32_t fogMode = state.fogMode == -1 ? (s_SceneFogMode != nullptr ? s_SceneFogMode() : 0) : state.fogMode;
    if (fog && fogMode != 0)
        GraphicsHelper::SetFog(fogMode, state.fogStart, state.fogEnd, state.fogDensity, state.fogColor, sheet);
    if (material && (state.lighting || state.programs[kShaderVertex] != nullptr))
        GraphicsHelper::SetMaterial(state.matAmbient, state.matDiffuse, state.matSpecular, state.matEmission,
                                    state.shininess, sheet);
    if (color)
        GraphicsHelper::SetColor(state.color, sheet);
    if (states || alphaRef || stencilRef)
    {
        // State objects made from block values are keyed by those values, never by the material's key.
        uint32_t key = s_AppliedPass.key.load(std::memory_order_relaxed);
        // The noted key is the one ApplyPass received. For a property-dependent pass ApplyState
        // replaced it with a hash, so the hash is computed again here even if only a reference
        // value changed. When the block changes a state property, the new values need a key of
        // their own. Otherwise the noted key still finds the right objects.
        if (state.propertyDependent || states)
        {
            key = ComputePropertyValuesHash(state.propertyDependentIDs, sheet);
            Pass::GetStateObjects(state, key, sheet);
        }
        if (state.stateObjects.empty())
            Pass::GetStateObjects(state, 0, &GetGlobalPropertySheet());
        const PassStateObjects* entry = &state.stateObjects[0];
        for (const PassStateObjects& e : state.stateObjects)
            if (e.key == key)
            {
                entry = &e;
                break;
            }
        // The blend state and the alpha reference go out in one call, so a change of the reference
        // alone sends the same blend state again.
        GraphicsHelper::SetBlendState(entry->blend, state.alphaTestRef, sheet);
        // Depth and raster state carry no separate reference value, so they are sent only when a
        // state property is in the block.
        if (states)
        {
            device.SetDepthState(entry->depth);
            device.SetRasterState(entry->raster);
        }
        if (s_PassStencilStates)
            device.SetStencilState(entry->stencil, TruncateUnclamped(EvaluateValueRef(state.stencilRef, sheet)));
    }
    // As in ApplyPass, combiners are left alone while a fragment program is active.
    if (combiners && pass->GetCombiners() != nullptr && !device.IsShaderActive(kShaderFragment))
        device.SetTextureCombiners(pass->GetCombiners(), sheet);
    return true;
}

// Collects the properties that the state objects are built from and adds them to the shader's
// list. The pass becomes property-dependent only if one of them has no float default in the
// shader; otherwise ApplyState keeps to the key its caller gives. Must run after the state has
// been converted.
void Pass::DetectPropertyDependentState(PassState& state, const PropertySheet& shaderDefaults,
                                        dynamic_array<int32_t>& shaderIDs)
{
    state.propertyDependentIDs.clear();
    // Together with the stencil sets below, these are all the references EvaluateStateDescs reads.
    // One missing here would not enter the hash, and a change of its property would go on using
    // old state objects.
    const ValueRef* refs[] = {&state.alphaTestFunc, &state.srcBlend, &state.dstBlend, &state.srcBlendAlpha,
                              &state.dstBlendAlpha, &state.colorMask, &state.alphaToMask, &state.blendOp,
                              &state.blendOpAlpha, &state.zWrite, &state.zTest, &state.cull, &state.offsetUnits,
                              &state.offsetFactor, &state.stencilReadMask, &state.stencilWriteMask};
    auto visit = [&](const ValueRef& ref) {
        if (!IsOrdinaryProperty(ref.property))
            return;
        AppendUnique(state.propertyDependentIDs, ref.property);
        if (shaderDefaults.GetFloats().find(ref.property) == shaderDefaults.GetFloats().end())
            state.propertyDependent = 1;
    };
    for (const ValueRef* ref : refs)
        visit(*ref);
    for (const StencilRefs& set : state.stencil)
    {
        visit(set.comp);
        visit(set.pass);
        visit(set.fail);
        visit(set.zFail);
    }
    for (int32_t id : state.propertyDependentIDs)
        AppendUnique(shaderIDs, id);
}

// Keeps the names sorted and free of duplicates through a binary search, and counts a property's
// size only at its first use: two references to one float add 4 bytes, not 8. The sub-shader's
// list is updated even if this pass already knew the name, and may be null.
void Pass::RecordPropertyUse(int32_t id, PropertyUsage& usage, dynamic_array<int32_t>* subShaderIDs, int32_t size)
{
    if (!IsOrdinaryProperty(id))
        return;
    auto at = std::lower_bound(usage.names.begin(), usage.names.end(), id);
    if (at == usage.names.end() || *at != id)
    {
        usage.names.insert(at, id);
        usage.byteCount += size;
    }
    if (subShaderIDs != nullptr)
        AppendUnique(*subShaderIDs, id);
}

// A property for the whole vector counts 16 bytes. Otherwise each component that names a property
// counts 4, so a literal color with only its alpha from a property adds 4.
void Pass::RecordVectorRefUse(const VectorRef& ref, PropertyUsage& usage, dynamic_array<int32_t>* subShaderIDs)
{
    if (ref.property == -1)
    {
        RecordPropertyUse(ref.x.property, usage, subShaderIDs, 4);
        RecordPropertyUse(ref.y.property, usage, subShaderIDs, 4);
        RecordPropertyUse(ref.z.property, usage, subShaderIDs, 4);
        RecordPropertyUse(ref.w.property, usage, subShaderIDs, 4);
    }
    else
        RecordPropertyUse(ref.property, usage, subShaderIDs, 16);
}

// ---------------------------------------------------------------------------------------------

void ConvertStateBlock(PassState& s, const ParsedState& p, dynamic_array<int32_t>* ids, PropertyUsage& usage)
{
    // The last argument is true for values read each time the pass is applied. State-object values
    // pass false; DetectPropertyDependentState gathers those instead.
    auto scalar = [&](ValueRef& out, const ValueRef& in, bool record) {
        out = ConvertRef(in);
        if (record)
            Pass::RecordPropertyUse(in.property, usage, ids, 4);
    };
    auto vector = [&](VectorRef& out, const VectorRef& in) {
        out = ConvertRef(in);
        Pass::RecordVectorRefUse(out, usage, ids);
    };
    scalar(s.alphaTestRef, p.alphaTestRef, true);
    scalar(s.alphaTestFunc, p.alphaTestFunc, false);
    scalar(s.shininess, p.shininess, true);
    vector(s.color, p.color);
    vector(s.matDiffuse, p.matDiffuse);
    vector(s.matAmbient, p.matAmbient);
    vector(s.matSpecular, p.matSpecular);
    vector(s.matEmission, p.matEmission);
    scalar(s.stencilRef, p.stencilRef, true);
    s.lighting = p.lighting ? 1 : 0;
    s.separateSpecular = p.separateSpecular ? 1 : 0;
    scalar(s.fogStart, p.fogStart, true);
    scalar(s.fogEnd, p.fogEnd, true);
    scalar(s.fogDensity, p.fogDensity, true);
    vector(s.fogColor, p.fogColor);
    s.fogMode = p.fogMode;
    s.colorMaterial = p.colorMaterial;
    scalar(s.srcBlend, p.srcBlend, false);
    scalar(s.dstBlend, p.dstBlend, false);
    scalar(s.srcBlendAlpha, p.srcBlendAlpha, false);
    scalar(s.dstBlendAlpha, p.dstBlendAlpha, false);
    scalar(s.blendOp, p.blendOp, false);
    scalar(s.blendOpAlpha, p.blendOpAlpha, false);
    scalar(s.colorMask, p.colorMask, false);
    scalar(s.alphaToMask, p.alphaToMask, false);
    scalar(s.zWrite, p.zWrite, false);
    scalar(s.zTest, p.zTest, false);
    scalar(s.cull, p.cull, false);
    scalar(s.offsetFactor, p.offsetFactor, false);
    scalar(s.offsetUnits, p.offsetUnits, false);
    scalar(s.stencilReadMask, p.stencilReadMask, false);
    scalar(s.stencilWriteMask, p.stencilWriteMask, false);
    scalar(s.stencil[0].comp, p.stencilComp, false);
    scalar(s.stencil[0].pass, p.stencilPass, false);
    scalar(s.stencil[0].fail, p.stencilFail, false);
    scalar(s.stencil[0].zFail, p.stencilZFail, false);
    scalar(s.stencil[1].comp, p.stencilCompFront, false);
    scalar(s.stencil[1].pass, p.stencilPassFront, false);
    scalar(s.stencil[1].fail, p.stencilFailFront, false);
    scalar(s.stencil[1].zFail, p.stencilZFailFront, false);
    scalar(s.stencil[2].comp, p.stencilCompBack, false);
    scalar(s.stencil[2].pass, p.stencilPassBack, false);
    scalar(s.stencil[2].fail, p.stencilFailBack, false);
    scalar(s.stencil[2].zFail, p.stencilZFailBack, false);
    // The first entry has key 0 and the global sheet's values. IsBlendSupported judges by it and
    // ApplyState falls back to it, so all references must be converted before this call.
    Pass::GetStateObjects(s, 0, &GetGlobalPropertySheet());
}

// Builds a normal pass from its parsed form. A program stage that fails does not stop the
// conversion: the pass is still returned, marked so that IsSupported turns it down. The list of
// sub-shader ids may be null.
Pass* ConvertPass(const ParsedPass& parsed, ShaderErrors& errors, dynamic_array<int32_t>* subShaderIDs)
{
    Pass* pass = KAVRA_NEW(Pass, kMemShader)(kPassNormal);
    pass->m_Usage = PropertyUsage();
    ConvertStateBlock(pass->m_State, parsed.state, subShaderIDs, pass->m_Usage);
    parsed.state.channels.CopyTo(pass->m_Channels);
    for (const auto& tag : parsed.state.tags)
        pass->m_Tags[tag.first] = tag.second;
    pass->m_Name = parsed.state.name;
    for (int32_t i = 0; i < kParsedProgramSlotCount && i < kProgramStageCount; ++i)
    {
        if (parsed.programs[i] == nullptr)
            continue;
        ProgramVariants* variants = ConvertProgramStage(*parsed.programs[i], errors, &pass->m_Usage);
        if (variants == nullptr)
        {
            pass->m_State.programStageFailed = 1;
            continue;
        }
        if (variants->IsComplete())
        {
            // The slot takes its own reference, and the Release at the end of the loop body gives
            // up the one from ConvertProgramStage. An incomplete stage gets no slot, so it loses
            // that reference without being kept.
            variants->AddRef();
            pass->m_State.programs[i] = variants;
            pass->m_ProgramChannels |= variants->ComputeChannels();
        }
        else
            pass->m_State.programStageFailed = 1;
        variants->Release();
    }
    // The runtime stages stand at the same indices as the parsed ones; ComputeChannels relies on
    // the index to choose the UV target.
    pass->m_TextureStages.resize_initialized(parsed.textureStages.size());
    for (size_t i = 0; i < parsed.textureStages.size(); ++i)
    {
        const ParsedTextureStage& in = parsed.textureStages[i];
        TextureStage& out = pass->m_TextureStages[i];
        out.textureProperty = in.textureProperty;
        Pass::RecordPropertyUse(in.textureProperty, pass->m_Usage, subShaderIDs, 80);
        out.matrixProperty = in.matrixProperty;
        Pass::RecordPropertyUse(in.matrixProperty, pass->m_Usage, subShaderIDs, 64);
        out.colorCombiner = in.colorCombiner;
        out.alphaCombiner = in.alphaCombiner;
        if (in.hasConstantColor)
        {
            out.constantColor = ConvertRef(in.constantColor);
            out.hasConstantColor = true;
            // Records the converted color, whose components are literals when one property
            // supplies the whole vector, so nothing is counted twice.
            Pass::RecordVectorRefUse(out.constantColor, pass->m_Usage, subShaderIDs);
        }
    }
    return pass;
}

// A grab pass takes over only name, tags and texture name and has no state or programs. Without a
// texture name, m_GrabName keeps its initial value.
Pass* ConvertGrabPass(const ParsedGrabPass& parsed)
{
    Pass* pass = KAVRA_NEW(Pass, kMemShader)(kPassGrab);
    pass->m_Name = parsed.name;
    for (const auto& tag : parsed.tags)
        pass->m_Tags[tag.first] = tag.second;
    if (!parsed.textureName.empty())
        pass->m_GrabName = FastPropertyName(parsed.textureName.c_str()).index;
    return pass;
}
// While disabled, applying a pass or a property block leaves the device's stencil state as it is;
// it does not reset it.
void SetPassStencilStatesEnabled(bool enabled)
{
    s_PassStencilStates = enabled;
}

bool ArePassStencilStatesEnabled()
{
    return s_PassStencilStates;
}
} // namespace ShaderLang
