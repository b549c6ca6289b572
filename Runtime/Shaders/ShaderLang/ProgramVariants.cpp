/*
 * Builds the variant list of a program stage from its parsed sub-programs and later picks one
 * variant for a keyword set. Conversion checks parameter ranges, creates a SubProgram, fills its
 * channels and tables, and sorts the results by keyword mask before a ProgramVariants list takes
 * ownership of those it keeps. Lookup scores the stored masks and remembers the last answer. The
 * parameter hash goes through the same lookup, so hashing also moves each stage's cache.
 */
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"

#include <bit>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <vector>

#include "Runtime/Foundation/HashFunctions.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderLang/ParsedProgram.h"

namespace ShaderLang
{
namespace
{
int Popcount(uint32_t bits)
{
    return std::popcount(bits);
}

// On the null renderer a sub-program passes even without a program object; elsewhere it needs a
// program that reports itself supported.
bool IsUsableProgram(const SubProgram& sub)
{
    return (sub.GetProgram() != nullptr && sub.GetProgram()->IsSupported()) ||
           GetGfxDevice().GetRenderer() == kGfxRendererNull;
}
} // namespace

ProgramVariants::ProgramVariants(int32_t capacity)
{
    // A capacity of zero or less leaves both arrays null, which delete[] accepts, and AddVariant
    // then finds no room from the start.
    m_Capacity = capacity > 0 ? capacity : 0;
    if (m_Capacity > 0)
    {
        m_Programs = new SubProgram*[m_Capacity]();
        m_Keywords = new ShaderKeywordSet[m_Capacity];
    }
}

ProgramVariants::~ProgramVariants()
{
    // Through the device: a threaded device releases the programs on its own thread.
    for (int32_t i = 0; i < m_Count; ++i)
        GetGfxDevice().DestroySubProgram(m_Programs[i]);
    delete[] m_Programs;
    delete[] m_Keywords;
}

void ProgramVariants::AddVariant(SubProgram* subProgram, const ShaderKeywordSet& mask)
{
    if (subProgram == nullptr)
        return;
    m_HasVariants = true;
    // Both tests have to hold: a usable program that arrives when the list is full is deleted and
    // marks the list incomplete, just like an unusable one.
    if (IsUsableProgram(*subProgram) && m_Count < m_Capacity)
    {
        m_Programs[m_Count] = subProgram;
        m_Keywords[m_Count] = mask;
        ++m_Count;
        // The newcomer may score better than the cached choice for the same keywords, so the next
        // lookup has to scan again.
        m_CachedIndex = -1;
        return;
    }
    m_VariantDropped = true;
    delete subProgram; // program, then tables, then the record
}

void ProgramVariants::AddFailedVariant()
{
    m_HasVariants = true;
    m_VariantDropped = true;
}

int32_t ProgramVariants::FindBestVariantIndex(const ShaderKeywordSet& keywords)
{
    // An index of -1 means there is no cached answer, so an empty list is examined again on each
    // call, which costs little more than the m_Count test.
    if (m_CachedIndex != -1 && m_CachedKeywords == keywords)
        return m_CachedIndex;
    m_CachedKeywords = keywords;
    if (m_Count == 0)
    {
        m_CachedIndex = -1;
        return -1;
    }
    int32_t best = -1;
    // Two 32-bit words limit the penalty to 16 * 64 = 1024, so each real score is above INT_MIN
    // and a non-empty list yields an index even if all its variants want keywords that are off.
    int32_t bestScore = INT_MIN;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        int32_t score = 0;
        for (int w = 0; w < 2; ++w)
        {
            const uint32_t set = keywords.GetWord(w);
            const uint32_t mask = m_Keywords[i].GetWord(w);
            // With keywords A and B on, mask A scores 1, mask A+B scores 2, an empty mask 0, and
            // mask A+B+C scores 2 - 16 = -14. A variant without keywords therefore normally beats
            // one that needs a missing keyword.
            score += Popcount(set & mask) - 16 * Popcount(mask & ~set);
        }
        if (score > bestScore)
        {
            bestScore = score;
            best = i;
        }
    }
    m_CachedIndex = best;
    return best;
}

SubProgram* ProgramVariants::FindBestVariant(const ShaderKeywordSet& keywords)
{
    const int32_t i = FindBestVariantIndex(keywords);
    return i < 0 ? nullptr : m_Programs[i];
}

uint32_t ProgramVariants::ComputeChannels()
{
    // The indices are looked up on the first call and reused by all lists afterwards.
    static const int32_t kShadowKeywords[3] = {GetShaderKeywordIndex("SHADOWS_DEPTH"),
                                               GetShaderKeywordIndex("SHADOWS_SCREEN"),
                                               GetShaderKeywordIndex("SHADOWS_CUBE")};
    uint32_t channels = 0;
    // Cleared first, so that a repeated call reflects the present variants only.
    m_UsesShadowKeywords = false;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        channels |= m_Programs[i]->GetChannels().sourceMask;
        for (int32_t keyword : kShadowKeywords)
            m_UsesShadowKeywords = m_UsesShadowKeywords || m_Keywords[i].IsEnabled(keyword);
    }
    return channels;
}

uint32_t ComputeProgramParamsHash(uint32_t passIdentity, ProgramVariants* const stages[kProgramStageCount],
                                  const ShaderKeywordSet& keywords, const PropertySheet* sheet)
{
    GpuProgramParamTable* tables[kProgramStageCount] = {};
    // Starts with the 12 bytes of the three header words; each selected table then adds its size,
    // so the buffer is sized before values are gathered.
    size_t size = 12;
    for (int s = 0; s < kProgramStageCount; ++s)
    {
        SubProgram* sub = stages[s] != nullptr ? stages[s]->FindBestVariant(keywords) : nullptr;
        if (sub == nullptr)
            continue;
        tables[s] = sub->GetParamTable(0);
        size += (size_t)std::max(tables[s]->GetValuesSize(), 0);
    }
    alignas(16) uint8_t stackBuffer[2000];
    // A size of 1984 gives 1999 and stays on the stack, 1985 goes to the heap. The pointer
    // comparison at the end relies on this choice to decide whether to free.
    uint8_t* buffer = size + 15 <= 1999 ? stackBuffer : (uint8_t*)KAVRA_MALLOC(kMemTempAlloc, size);
    const uint32_t header[3] = {passIdentity, keywords.GetWord(0), keywords.GetWord(1)};
    memcpy(buffer, header, sizeof(header));
    uint8_t* out = buffer + 12;
    for (GpuProgramParamTable* table : tables)
    {
        if (table == nullptr)
            continue;
        bool failed = false;
        out = table->GatherValues(sheet, out, buffer, nullptr, failed);
    }
    // Only the bytes written up to the last GatherValues are hashed, so the undefined rest of the
    // buffer cannot alter the result.
    const uint32_t hash = MurmurHash2A(buffer, (int)(out - buffer), 0x9747B28Cu);
    if (buffer != stackBuffer)
        KAVRA_FREE(kMemTempAlloc, buffer);
    return hash;
}

namespace
{
// Parameter indices and counts come from the text; the device indexes its tables with them.
const int32_t kMaxParamIndex = 65535;
const int32_t kMaxTextureUnitIndex = 31;

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// The first parameter the device could not take, described for the error list; empty when all fit.
std::string FindBadParameter(const ParsedProgram& parsed)
{
    // The %.100s in each format cuts long names so that the numbers after them still fit.
    char text[256];
    for (const ParsedVectorParam& p : parsed.vectorParams)
        if (!InRange(p.index, 0, kMaxParamIndex) || !InRange(p.componentCount, 1, 4))
        {
            snprintf(text, sizeof(text), "vector '%.100s' (index %d, %d components)", p.name.c_str(), p.index,
                     p.componentCount);
            return text;
        }
    for (const ParsedMatrixParam& p : parsed.matrixParams)
        if (!InRange(p.index, 0, kMaxParamIndex) || !InRange(p.rowCount, 1, 4))
        {
            snprintf(text, sizeof(text), "matrix '%.100s' (index %d, %d rows)", p.name.c_str(), p.index, p.rowCount);
            return text;
        }
    for (const ParsedTextureParam& p : parsed.textureParams)
        if (!InRange(p.unit, 0, kMaxTextureUnitIndex) || !InRange(p.sampler, 0, kMaxTextureUnitIndex))
        {
            snprintf(text, sizeof(text), "texture '%.100s' (unit %d, sampler %d)", p.name.c_str(), p.unit, p.sampler);
            return text;
        }
    for (const ParsedBufferParam& p : parsed.bufferParams)
        if (!InRange(p.index, 0, kMaxParamIndex))
        {
            snprintf(text, sizeof(text), "buffer '%.100s' (index %d)", p.name.c_str(), p.index);
            return text;
        }
    return std::string();
}
} // namespace

SubProgram* ConvertProgramVariant(const ParsedProgram& parsed, ShaderErrors& errors, GpuPropertyNameList* usage)
{
    // Checked before the SubProgram exists, so a refusal has nothing to release.
    const std::string bad = FindBadParameter(parsed);
    if (!bad.empty())
    {
        errors.AddError("Program parameter out of range: " + bad, parsed.line, false);
        return nullptr;
    }
    SubProgram* sub = new SubProgram(parsed.programText, &errors, usage);
    VertexChannelBindings& channels = sub->GetChannels();
    // Bindings already present after construction win. Otherwise the parsed ones are copied, and
    // if those are empty too, the vertex channel is bound so that the program has an input.
    if (channels.targetMask == 0)
    {
        parsed.channels.CopyTo(channels);
        channels.RecomputeDirectlyWired();
        if (channels.targetMask == 0)
            channels.Bind(kVertexChannelVertex, kVertexTargetVertex);
    }
    GpuProgramParamTable& table = sub->GetParams();
    for (const ParsedVectorParam& p : parsed.vectorParams)
        table.AddVectorParam(p.index, p.valueType, p.componentCount, p.name.c_str(), usage);
    for (const ParsedMatrixParam& p : parsed.matrixParams)
        table.AddMatrixParam(p.index, p.name.c_str(), p.rowCount, 4, usage);
    table.MakeReady();
    for (const ParsedTextureParam& p : parsed.textureParams)
        table.AddTextureParam(p.unit, p.sampler, p.name.c_str(), p.dimension, usage);
    // Exceeding the unit limit does not reject the variant; it only flags the program. The count
    // is right only after the loop above has added the textures.
    if (sub->GetProgram() != nullptr &&
        GetGraphicsCaps().maxTextureImageUnits < (int)table.GetTextureParams().size())
        sub->GetProgram()->SetTooManyTextures(true);
    for (const ParsedBufferParam& p : parsed.bufferParams)
        table.AddBufferParam(p.index, p.name.c_str(), usage);
    return sub;
}

namespace
{
struct VariantGroup
{
    ShaderKeywordSet mask;
    std::vector<SubProgram*> good;
    std::vector<SubProgram*> notGood;
    int32_t failed = 0; // conversions refused before reaching the device
};
} // namespace

ProgramVariants* ConvertProgramStage(const ParsedProgramStage& stage, ShaderErrors& errors, GpuPropertyNameList* usage)
{
    static const int32_t kShadowsNative = GetShaderKeywordIndex("SHADOWS_NATIVE");
    const bool nativeShadows =
        GetRealGfxDevice().GetRenderer() == kGfxRendererNull || GetGraphicsCaps().supportsShadowCompare;
    std::vector<VariantGroup> groups;
    for (const std::unique_ptr<ParsedProgram>& parsed : stage.programs)
    {
        ShaderKeywordSet mask;
        mask.SetWord(0, parsed->keywordMask[0]);
        mask.SetWord(1, parsed->keywordMask[1]);
        // Groups keep the order in which their masks first appear. That order carries over into
        // the list, where the first of equally scored variants wins.
        size_t group = 0;
        while (group < groups.size() && groups[group].mask != mask)
            ++group;
        if (group == groups.size())
            groups.push_back(VariantGroup{mask, {}, {}, 0});
        // Sub-programs skipped here or by the source test below are not counted as failed, so they
        // do not make the list incomplete. Their group may stay empty and then adds nothing.
        if (!nativeShadows && mask.IsEnabled(kShadowsNative))
            continue;
        if (!IsGpuProgramSourceSupported(parsed->programText.c_str()))
            continue;
        SubProgram* sub = ConvertProgramVariant(*parsed, errors, usage);
        if (sub == nullptr)
        {
            ++groups[group].failed;
            continue;
        }
        if (sub->GetProgram() != nullptr && sub->GetProgram()->IsSupported())
            groups[group].good.push_back(sub);
        else
            groups[group].notGood.push_back(sub);
    }
    // Counts exactly what the next loop hands to AddVariant, so no variant is refused for lack of
    // room.
    size_t total = 0;
    for (VariantGroup& g : groups)
        total += g.good.empty() ? g.notGood.size() : g.good.size();
    ProgramVariants* variants = new ProgramVariants((int32_t)total);
    for (VariantGroup& g : groups)
    {
        std::vector<SubProgram*>& kept = g.good.empty() ? g.notGood : g.good;
        std::vector<SubProgram*>& dropped = g.good.empty() ? g.good : g.notGood;
        for (SubProgram* sub : kept)
            variants->AddVariant(sub, g.mask);
        // Refused conversions matter only if no variant of the mask compiled: 2 good and 1 failed
        // leave the list complete, while 0 good and 1 failed mark it incomplete.
        if (g.good.empty())
            for (int32_t i = 0; i < g.failed; ++i)
                variants->AddFailedVariant();
        for (SubProgram* sub : dropped)
            GetGfxDevice().DestroySubProgram(sub);
    }
    return variants;
}
} // namespace ShaderLang
