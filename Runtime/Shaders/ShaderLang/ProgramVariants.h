#pragma once
// The compiled variants of one program stage of a pass, one per keyword combination, and the
// choice of the variant that fits the current keyword set best.
#include <cstdint>

#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"

namespace ShaderLang
{
struct ParsedProgram;
struct ParsedProgramStage;
class PropertySheet;

class ProgramVariants
{
public:
    // Room for capacity variants; the list starts with one reference.
    explicit ProgramVariants(int32_t capacity);
    virtual ~ProgramVariants();
    ProgramVariants(const ProgramVariants&) = delete;
    ProgramVariants& operator=(const ProgramVariants&) = delete;

    void AddRef() { ++m_RefCount; }
    void Release()
    {
        if (--m_RefCount == 0)
            delete this;
    }
    int32_t GetRefCount() const { return m_RefCount; }

    // Takes the sub-program (null is ignored). A program the device cannot use is destroyed at
    // once and the list counts as incomplete, except on the null device (kind 4), which keeps all.
    void AddVariant(SubProgram* subProgram, const ShaderKeywordSet& mask);
    // A variant whose conversion failed before it reached the device: the list is incomplete.
    void AddFailedVariant();
    bool IsComplete() const { return m_HasVariants && !m_VariantDropped; }

    // The variant for GlobalShaderKeywords, or null when the list is empty. Each keyword the set
    // shares with a variant's mask scores 1, each the mask has and the set lacks costs 16; the
    // first of the best wins. The last set and its answer are cached.
    SubProgram* FindBestVariant() { return FindBestVariant(GlobalShaderKeywords); }
    SubProgram* FindBestVariant(const ShaderKeywordSet& keywords);
    int32_t FindBestVariantIndex(const ShaderKeywordSet& keywords);

    // The union of the vertex channels all variants read; also notes whether any variant needs
    // a shadow keyword.
    uint32_t ComputeChannels();
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }

    int32_t GetCount() const { return m_Count; }
    int32_t GetCapacity() const { return m_Capacity; }
    SubProgram* GetVariant(int32_t i) const { return m_Programs[i]; }
    const ShaderKeywordSet& GetKeywords(int32_t i) const { return m_Keywords[i]; }
    bool HasVariants() const { return m_HasVariants; }
    bool WasVariantDropped() const { return m_VariantDropped; }
    const ShaderKeywordSet& GetCachedKeywords() const { return m_CachedKeywords; }
    int32_t GetCachedIndex() const { return m_CachedIndex; }

private:
    int32_t m_RefCount = 1;
    SubProgram** m_Programs = nullptr;
    ShaderKeywordSet* m_Keywords = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    ShaderKeywordSet m_CachedKeywords;
    int32_t m_CachedIndex = -1;
    bool m_HasVariants = false;
    bool m_VariantDropped = false;
    bool m_UsesShadowKeywords = false;
};

// The program stages of a pass in slot order (slot 0 unused by shader text); null: no program.
enum { kProgramStageCount = 6 };

// Hash of what a pass's selected variants would upload for a keyword set and sheet: the pass's
// identity, the set, then each stage's gathered values.
uint32_t ComputeProgramParamsHash(uint32_t passIdentity, ProgramVariants* const stages[kProgramStageCount],
                                  const ShaderKeywordSet& keywords, const PropertySheet* sheet);

// Turns a stage's parsed sub-programs into a variant list (one reference): sub-programs the device
// cannot use are skipped, variants are grouped by keyword mask and a group's compiled variants
// win over its failed ones. Compile and parameter errors go to errors; parameter names to usage.
ProgramVariants* ConvertProgramStage(const ParsedProgramStage& stage, ShaderErrors& errors,
                                     GpuPropertyNameList* usage);
// One sub-program through the device, its parsed bindings and parameters. Null when a parameter's
// index or count is out of range (logged at the sub-program's line).
SubProgram* ConvertProgramVariant(const ParsedProgram& parsed, ShaderErrors& errors, GpuPropertyNameList* usage);
} // namespace ShaderLang
