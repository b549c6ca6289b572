/*
 * Turns a parsed list of sub-shaders into one usable shader: which sub-shader is active, which
 * serves each rendering path, and which queue it draws in. ResolveFallback appends clones and
 * ResolveDependencies erases unsupported entries, so both change what an index into the list
 * means. PostLoadFinalize derives the indices, the queue and the projector flag from the list as
 * it then stands, and has to run after them. The getters only read those results. The shader owns
 * its sub-shaders and holds one reference to its default property sheet.
 */
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderFinder.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"

namespace ShaderLang
{
uint32_t g_RuntimeShaderGeneration = 0;

namespace
{
int32_t s_GlobalMaximumLOD = INT_MAX;

struct ShaderTagIDs
{
    int32_t queue = GetShaderTagID("QUEUE");
    int32_t ignoreProjector = GetShaderTagID("IGNOREPROJECTOR");
    int32_t trueValue = GetShaderTagID("true");
};

// The static is built on the first call, so the tag names are looked up then and not during
// program start-up; later calls reuse the same IDs.
const ShaderTagIDs& TagIDs()
{
    static const ShaderTagIDs ids;
    return ids;
}

void DestroySubShader(SubShader* subShader)
{
    KAVRA_DELETE(subShader, kMemShader);
}
} // namespace

int32_t GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumLOD;
}

// Only stores the limit. A shader that is already finalised keeps its selection until its
// PostLoadFinalize runs again.
void SetGlobalMaximumShaderLOD(int32_t lod)
{
    s_GlobalMaximumLOD = lod;
}

bool ParseRenderQueueName(const char* text, int32_t& value)
{
    static const struct
    {
        const char* name;
        int32_t base;
    } kQueues[] = {{"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000},
                   {"OVERLAY", 4000}};
    if (text == nullptr)
        return false;
    std::string upper(text);
    // Only ASCII letters are folded, one char for one, so positions in upper and in text stay the
    // same; the offset below is read from text on that basis.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    for (const auto& queue : kQueues)
    {
        const size_t length = strlen(queue.name);
        if (upper.compare(0, length, queue.name) != 0)
            continue;
        if (upper.size() == length)
        {
            value = queue.base;
            return true;
        }
        const char* rest = text + length;
        char* end = nullptr;
        const long long offset = strtoll(rest, &end, 10);
        // No number after the name, as in "GeometryX": no other entry shares the prefix, so the
        // loop runs out and returns false. Text after a number is ignored, so "Geometry+10x" gives
        // 2010.
        if (end == rest)
            continue;
        // An offset far outside the int range saturates instead of overflowing the sum.
        const long long limit = 1LL << 40;
        // The offset is first held within 2^40 either way, so adding the base cannot overflow 64
        // bits; the sum is then held to the int range. "Transparent+1" gives 3001, and
        // "Background-99999999999" gives INT_MIN.
        const long long sum = queue.base + (offset > limit ? limit : offset < -limit ? -limit : offset);
        value = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : (int32_t)sum;
        return true;
    }
    return false;
}

RuntimeShader::RuntimeShader() = default;

RuntimeShader::~RuntimeShader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    for (SubShader* subShader : m_SubShaders)
        DestroySubShader(subShader);
}

// The old sheet is released before the new one is stored, so passing the sheet already held needs
// a further reference for this call to take over.
void RuntimeShader::SetDefaultProperties(PropertySheet* sheet)
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

void RuntimeShader::PostLoadFinalize()
{
    AdvanceRuntimeShaderGeneration();
    for (SubShader* subShader : m_SubShaders)
        subShader->PostLoadFinalize();

    const int32_t limit = m_MaximumLOD == -1 ? s_GlobalMaximumLOD : m_MaximumLOD;
    const int32_t count = (int32_t)m_SubShaders.size();
    m_ActiveSubShader = -1;
    for (int32_t path = 0; path < kRenderPathCount; ++path)
    {
        m_RenderPathSubShaders[path] = -1;
        for (int32_t i = 0; i < count; ++i)
        {
            const SubShader& subShader = *m_SubShaders[i];
            if (subShader.GetLOD() > limit)
                continue;
            // Set before the path test, so the active sub-shader is the first one within the limit
            // even if it serves no path at all.
            if (m_ActiveSubShader == -1)
                m_ActiveSubShader = i;
            if (subShader.GetRenderPathBits() & (1u << path))
            {
                m_RenderPathSubShaders[path] = i;
                break;
            }
        }
    }
    // A richer path is served only by a sub-shader no later than one serving a simpler path.
    for (int32_t path = kRenderPathForward; path <= kRenderPathPrePass; ++path)
    {
        const int32_t entry = m_RenderPathSubShaders[path];
        if (entry == -1)
            continue;
        // With vertex-lit at 0, forward at 1 and pre-pass at 0, forward is reset to -1 because 0
        // comes before 1, while pre-pass stays: an equal index is allowed.
        for (int32_t lower = 0; lower < path; ++lower)
            if (m_RenderPathSubShaders[lower] != -1 && m_RenderPathSubShaders[lower] < entry)
            {
                m_RenderPathSubShaders[path] = -1;
                break;
            }
    }
    // When every sub-shader exceeds the limit, the first becomes active anyway, while the path
    // entries stay -1. An empty list also ends with index 0, which is why the count is checked
    // below.
    if (m_ActiveSubShader == -1)
        m_ActiveSubShader = 0;

    // Reset first, so a missing queue tag or a name that fails to parse leaves 2000 and not the
    // result of an earlier run.
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    if (m_ActiveSubShader >= count)
        return;
    const SubShader& active = *m_SubShaders[m_ActiveSubShader];
    const int32_t queue = active.GetTag(TagIDs().queue);
    if (queue != -1)
    {
        const std::string name = GetShaderTagName(queue);
        if (!ParseRenderQueueName(name.c_str(), m_RenderQueue))
            ErrorString("Undefined Queue: '" + name + "'");
    }
    m_IgnoreProjector = active.GetTag(TagIDs().ignoreProjector) == TagIDs().trueValue;
}

void RuntimeShader::SetMaximumLOD(int32_t lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    PostLoadFinalize();
}

int32_t RuntimeShader::GetTag(int32_t tagID, bool activeOnly) const
{
    if (activeOnly)
    {
        // The index is 0 for an empty list, so it has to be checked against the size.
        if (m_ActiveSubShader < 0 || m_ActiveSubShader >= (int32_t)m_SubShaders.size())
            return -1;
        return m_SubShaders[m_ActiveSubShader]->GetTag(tagID);
    }
    for (const SubShader* subShader : m_SubShaders)
    {
        const int32_t value = subShader->GetTag(tagID);
        if (value != -1)
            return value;
    }
    return -1;
}

int32_t RuntimeShader::GetSubShaderQueue(int32_t index) const
{
    if (index < 0 || index >= (int32_t)m_SubShaders.size())
        return m_RenderQueue;
    const int32_t queue = m_SubShaders[index]->GetQueue();
    return queue != -1 ? queue : m_RenderQueue;
}

// The pointer refers into m_Dependencies and goes stale when SetDependencies replaces the list.
const std::string* RuntimeShader::GetDependencyShaderName(const std::string& dependency) const
{
    for (const auto& entry : m_Dependencies)
        if (entry.first == dependency)
            return &entry.second;
    return nullptr;
}

PropertySheet* RuntimeShader::CreatePropertySheet() const
{
    if (m_DefaultProperties == nullptr)
        return PropertySheet::Create();
    return PropertySheet::CreateCopy(*m_DefaultProperties);
}

void RuntimeShader::ReleaseDeviceResources()
{
    for (SubShader* subShader : m_SubShaders)
        subShader->ReleasePassPrograms();
}

void RuntimeShader::PrepareStateObjects(uint32_t hash, const PropertySheet* sheet)
{
    for (SubShader* subShader : m_SubShaders)
        for (int32_t i = 0; i < subShader->GetValidPassCount() && i < subShader->GetPassCount(); ++i)
        {
            Pass* pass = subShader->GetPass(i);
            if (pass->GetKind() == kPassNormal)
                Pass::GetStateObjects(pass->GetState(), hash, sheet);
        }
}

void RuntimeShader::ResolveFallback(ShaderFinder* finder)
{
    if (m_FallbackName.empty())
        return;
    const RuntimeShader* fallback = finder != nullptr ? finder->FindShader(m_FallbackName) : nullptr;
    if (fallback == nullptr)
    {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    // The finder may hand back this very shader: lend from a snapshot of the list.
    const std::vector<SubShader*> lent(fallback->m_SubShaders);
    m_SubShaders.reserve(m_SubShaders.size() + lent.size());
    // Clones let each shader delete its own list independently. They go after the shader's own
    // sub-shaders, so the first-match search in PostLoadFinalize prefers the own ones.
    for (const SubShader* subShader : lent)
        m_SubShaders.push_back(subShader->Clone());
}

void RuntimeShader::ResolveDependencies(ShaderFinder* finder)
{
    for (const auto& [dependency, shaderName] : m_Dependencies)
        if (finder == nullptr || finder->FindShader(shaderName) == nullptr)
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", m_Name.c_str(), dependency.c_str(),
                          shaderName.c_str());

    // Walking backwards means an erase moves only entries that were already tested.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
        if (!m_SubShaders[i]->IsSupported(m_DefaultProperties))
        {
            DestroySubShader(m_SubShaders[i]);
            m_SubShaders.erase(m_SubShaders.begin() + (ptrdiff_t)i);
        }

    // State detection takes a sheet by reference, so a shader without defaults lends it a
    // temporary empty one, released at the end. The support test and the channel mask get the
    // plain pointer, which may be null.
    PropertySheet* empty = m_DefaultProperties == nullptr ? PropertySheet::Create() : nullptr;
    const PropertySheet& defaults = m_DefaultProperties != nullptr ? *m_DefaultProperties : *empty;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->ComputeChannelMask(m_DefaultProperties);
        for (int32_t i = 0; i < subShader->GetValidPassCount() && i < subShader->GetPassCount(); ++i)
        {
            Pass* pass = subShader->GetPass(i);
            if (pass->GetKind() == kPassNormal)
                Pass::DetectPropertyDependentState(pass->GetState(), defaults, m_StatePropertyIDs);
        }
    }
    if (empty != nullptr)
        empty->Release();
}
} // namespace ShaderLang
