#pragma once
// One sub-shader of a runtime shader: its passes (shared by reference with UsePass borrowers and
// fallback clones), the passes renderers iterate, its tags and LOD, and what finalisation derives
// from them: the rendering paths it serves, its shadow passes and its own queue.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"

namespace ShaderLang
{
class Pass;
class PropertySheet;

// Render-path bits of a sub-shader.
enum RenderPathBits : uint32_t
{
    kRenderPathBitVertexLit = 1,
    kRenderPathBitVertexLitLightmaps = 2,
    kRenderPathBitForward = 4,
    kRenderPathBitPrePass = 8,
};

class SubShader
{
public:
    // No passes, empty tags, LOD 0, casts shadows, no shadow passes, queue -1.
    SubShader();
    // Drops one reference on every pass.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A copy sharing the passes (one more reference each) with every pass counted again; the
    // finalisation results are cleared. Fallback shaders lend their sub-shaders this way.
    SubShader* Clone() const;

    // Takes over the caller's reference; the pass counts for rendering.
    void AppendPass(Pass* pass);
    // Puts the pass before all others with a reference of its own; it counts for rendering.
    void InsertPassFront(Pass* pass);
    // Appends (with a reference each) the passes of source whose name is exactly passName; the
    // valid-pass count is the caller's. Returns how many were added.
    static int32_t AddPassUsePass(const SubShader& source, const std::string& passName, SubShader& target);

    // Render paths, forward-add, shadow pass indices, casts-shadows and the own queue from the
    // passes' light modes and the tags.
    void PostLoadFinalize();
    // Whether the sub-shader can run here, with the shader's defaults; drops the passes it can
    // do without on the way (see the support rules in the source).
    bool IsSupported(const PropertySheet* defaults);
    // The OR of the vertex channels every pass needs; kept as the channel mask.
    uint32_t ComputeChannelMask(const PropertySheet* sheet);
    // Every pass gives its programs and combiners back to the device.
    void ReleasePassPrograms();
    // The first pass (of all) whose light mode tag names the code; -1 when none.
    int32_t FindPassWithLightMode(int32_t code) const;

    int32_t GetPassCount() const { return (int32_t)m_Passes.size(); }
    Pass* GetPass(int32_t index) const { return m_Passes[index]; }
    int32_t GetValidPassCount() const { return m_ValidPassCount; }
    void AddValidPasses(int32_t count) { m_ValidPassCount += count; }
    void ReservePasses(size_t count) { m_Passes.reserve(count); }
    std::map<int32_t, int32_t>& GetTags() { return m_Tags; }
    const std::map<int32_t, int32_t>& GetTags() const { return m_Tags; }
    // -1 when the sub-shader has no such tag.
    int32_t GetTag(int32_t tagID) const;
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    dynamic_array<int32_t>& GetReferencedProperties() { return m_ReferencedProperties; }
    int32_t GetLOD() const { return m_LOD; }
    void SetLOD(int32_t lod) { m_LOD = lod; }
    uint32_t GetRenderPathBits() const { return m_RenderPathBits; }
    bool HasForwardAddPass() const { return m_HasForwardAdd != 0; }
    bool ForwardAddUsesShadowPrograms() const { return m_ForwardAddUsesShadowPrograms != 0; }
    bool HasOnlyShadowPasses() const { return m_OnlyShadowPasses != 0; }
    bool CastsShadows() const { return m_CastsShadows != 0; }
    int32_t GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int32_t GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    int32_t GetQueue() const { return m_Queue; }

private:
    void RemovePass(int32_t index);

    dynamic_array<Pass*> m_Passes{kMemDynamicArray};
    int32_t m_ValidPassCount = 0;
    std::map<int32_t, int32_t> m_Tags;
    uint32_t m_ChannelMask = 0;
    // Parentheses: braces would make a one-element array of the label.
    dynamic_array<int32_t> m_ReferencedProperties = dynamic_array<int32_t>(kMemDynamicArray);
    int32_t m_LOD = 0;
    uint32_t m_RenderPathBits = 0;
    uint8_t m_HasForwardAdd = 0;
    uint8_t m_ForwardAddUsesShadowPrograms = 0;
    uint8_t m_OnlyShadowPasses = 0;
    uint8_t m_CastsShadows = 1;
    int32_t m_ShadowCasterPass = -1;
    int32_t m_ShadowCollectorPass = -1;
    int32_t m_Queue = -1;
};
} // namespace ShaderLang
