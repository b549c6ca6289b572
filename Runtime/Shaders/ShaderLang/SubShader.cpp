/*
 * Holds an ordered list of reference-counted passes and derives from their tags what a renderer
 * needs: render path bits, shadow pass indices, queue and vertex channel mask. Each list entry
 * owns one reference, which the destructor or RemovePass gives back. The support test may shorten
 * the list, while a separate count tracks the passes that can be drawn. Tags are compared as
 * interned IDs, except in the light mode search, which compares text.
 */
#include "Runtime/Shaders/ShaderLang/SubShader.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"

namespace ShaderLang
{
namespace
{
// Tag IDs the finalisation and the support test compare with, interned once for the process.
struct SubShaderTagIDs
{
    int32_t lightMode = GetShaderTagID("LIGHTMODE");
    int32_t shadowCaster = GetShaderTagID("SHADOWCASTER");
    int32_t shadowCollector = GetShaderTagID("SHADOWCOLLECTOR");
    int32_t vertexLMRGBM = GetShaderTagID("VertexLMRGBM");
    int32_t forceNoShadowCasting = GetShaderTagID("ForceNoShadowCasting");
    int32_t trueValue = GetShaderTagID("true");
    int32_t queue = GetShaderTagID("QUEUE");
};

// The IDs are interned on the first call, not at program start, and later calls return the same
// set.
const SubShaderTagIDs& SubShaderTags()
{
    static const SubShaderTagIDs ids;
    return ids;
}

// Returns -1 when the tag is absent. This cannot clash with a stored value, because interned IDs
// count up from 0.
int32_t FindTag(const std::map<int32_t, int32_t>& tags, int32_t tag)
{
    std::map<int32_t, int32_t>::const_iterator i = tags.find(tag);
    return i != tags.end() ? i->second : -1;
}

bool IsShadowLightMode(const Pass& pass)
{
    const int32_t mode = FindTag(pass.GetTags(), SubShaderTags().lightMode);
    return mode != -1 && (mode == SubShaderTags().shadowCaster || mode == SubShaderTags().shadowCollector);
}
} // namespace

SubShader::SubShader() = default;

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// The clone shares the Pass objects and copies only the pointers. Each one therefore needs its own
// Retain, or the two destructors would release the same reference twice.
SubShader* SubShader::Clone() const
{
    SubShader* clone = KAVRA_NEW(SubShader, kMemShader)();
    clone->m_Passes = dynamic_array<Pass*>(m_Passes.get_memory_label());
    clone->m_Passes.assign(m_Passes.begin(), m_Passes.end());
    for (Pass* pass : clone->m_Passes)
        pass->Retain();
    // Passes the support test left uncounted count again: the borrower tests them itself.
    clone->m_ValidPassCount = (int32_t)m_Passes.size();
    clone->m_Tags = m_Tags;
    clone->m_ChannelMask = m_ChannelMask;
    clone->m_LOD = m_LOD;
    clone->m_CastsShadows = m_CastsShadows;
    clone->m_ShadowCasterPass = m_ShadowCasterPass;
    clone->m_ShadowCollectorPass = m_ShadowCollectorPass;
    return clone;
}

// Takes over the caller's reference, unlike InsertPassFront, which adds one of its own.
void SubShader::AppendPass(Pass* pass)
{
    m_Passes.push_back(pass);
    ++m_ValidPassCount;
}

void SubShader::InsertPassFront(Pass* pass)
{
    if (m_Passes.size() == m_Passes.capacity())
        m_Passes.reserve(m_Passes.size() + 1);
    // Every existing pass moves up by one, so a pass index found before the insertion no longer
    // names the same pass.
    m_Passes.insert(m_Passes.begin(), pass->Retain());
    ++m_ValidPassCount;
}

// Appends each source pass whose name matches exactly, case included, and shares it by reference.
// Returns how many were appended, so 0 means the name was not found.
int32_t SubShader::AddPassUsePass(const SubShader& source, const std::string& passName, SubShader& target)
{
    int32_t added = 0;
    for (Pass* pass : source.m_Passes)
    {
        if (pass->GetName() != passName)
            continue;
        target.m_Passes.push_back(pass->Retain());
        ++added;
    }
    return added;
}

int32_t SubShader::GetTag(int32_t tagID) const
{
    return FindTag(m_Tags, tagID);
}

// Returns the index of the first match, or -1 for an unknown code or when no pass has the mode.
// Text is compared without regard to case.
int32_t SubShader::FindPassWithLightMode(int32_t code) const
{
    const char* name = GetLightModeName(code);
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        const int32_t value = FindTag(m_Passes[i]->GetTags(), SubShaderTags().lightMode);
        if (value != -1 && StrICmp(GetShaderTagName(value).c_str(), name) == 0)
            return (int32_t)i;
    }
    return -1;
}

void SubShader::PostLoadFinalize()
{
    m_RenderPathBits = 0;
    m_ForwardAddUsesShadowPrograms = 0;
    bool hasAlwaysPass = false;
    for (Pass* pass : m_Passes)
    {
        switch (pass->ComputeLightMode())
        {
        case kLightModeVertex: m_RenderPathBits |= kRenderPathBitVertexLit; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: m_RenderPathBits |= kRenderPathBitVertexLitLightmaps; break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: m_RenderPathBits |= kRenderPathBitPrePass; break;
        case kLightModeForwardBase: m_RenderPathBits |= kRenderPathBitForward; break;
        case kLightModeForwardAdd:
            m_HasForwardAdd = 1;
            // Stages without a program are null. One stage with shadow keywords is enough to set
            // the flag.
            for (ProgramVariants* stage : pass->GetState().programs)
                if (stage != nullptr && stage->UsesShadowKeywords())
                    m_ForwardAddUsesShadowPrograms = 1;
            break;
        case kLightModeAlways: hasAlwaysPass = true; break;
        default: break;
        }
    }
    // Always passes count only when no other pass chose a path. Always alone gives vertex-lit and
    // forward, while Always beside a prepass pass leaves just the prepass bit.
    if (m_RenderPathBits == 0 && hasAlwaysPass)
        m_RenderPathBits = kRenderPathBitVertexLit | kRenderPathBitForward;

    m_ShadowCasterPass = FindPassWithLightMode(kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassWithLightMode(kLightModeShadowCollector);

    // Tag names ignore case, so "True" and "TRUE" share the ID compared here.
    if (GetTag(SubShaderTags().forceNoShadowCasting) == SubShaderTags().trueValue)
        m_CastsShadows = 0;

    // The queue stays -1 when there is no tag or its name cannot be parsed; only the second case
    // logs an error.
    m_Queue = -1;
    const int32_t queue = GetTag(SubShaderTags().queue);
    if (queue != -1)
    {
        const std::string name = GetShaderTagName(queue);
        int32_t value = -1;
        if (ParseRenderQueueName(name.c_str(), value))
            m_Queue = value;
        else
            ErrorString("Undefined Queue: '" + name + "'");
    }
}

void SubShader::RemovePass(int32_t index)
{
    // The pointer is saved first because erase drops the slot. Release may then delete the pass.
    Pass* pass = m_Passes[index];
    m_Passes.erase(m_Passes.begin() + index);
    pass->Release();
    --m_ValidPassCount;
}

// Without a fixed-function pipeline a sub-shader survives dropped passes only when shadow passes
// are what is left (a default look goes in front of them later); with one, only passes for RGBM
// lightmaps may go.
bool SubShader::IsSupported(const PropertySheet* defaults)
{
    const bool fixedFunction = GetGraphicsCaps().hasFixedFunction;
    bool removed = false;
    // The index moves on only when a pass stays. Removing pass 1 of 0, 1, 2 brings old pass 2 to
    // index 1, which must be tested next.
    for (int32_t i = 0; i < (int32_t)m_Passes.size();)
    {
        Pass& pass = *m_Passes[i];
        if (pass.IsSupported(defaults))
        {
            ++i;
            continue;
        }
        // Shadow passes that cannot run stay in the list but are not drawn.
        if (IsShadowLightMode(pass))
        {
            --m_ValidPassCount;
            ++i;
            continue;
        }
        if (!fixedFunction)
        {
            RemovePass(i);
            removed = true;
            continue;
        }
        if (FindTag(pass.GetTags(), SubShaderTags().lightMode) == SubShaderTags().vertexLMRGBM)
        {
            RemovePass(i);
            continue;
        }
        // With fixed function, one other unsupported pass rejects the whole sub-shader.
        return false;
    }
    if (!removed)
        return true;
    if (m_Passes.empty())
        return false;
    // After a removal, any ordinary pass still in the list rejects the sub-shader, even though
    // that pass passed its own test.
    for (Pass* pass : m_Passes)
        if (!IsShadowLightMode(*pass))
            return false;
    m_OnlyShadowPasses = 1;
    return true;
}

uint32_t SubShader::ComputeChannelMask(const PropertySheet* sheet)
{
    // Starts from zero so that channels of passes since removed drop out of the union.
    m_ChannelMask = 0;
    for (Pass* pass : m_Passes)
        m_ChannelMask |= pass->ComputeChannels(sheet);
    return m_ChannelMask;
}

void SubShader::ReleasePassPrograms()
{
    for (Pass* pass : m_Passes)
        pass->ReleaseDeviceResources();
}
} // namespace ShaderLang
