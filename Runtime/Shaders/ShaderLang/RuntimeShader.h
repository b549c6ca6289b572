#pragma once
// The executable form of one shader text: its sub-shaders in order (own ones, then those lent by
// the fallback shader), which sub-shader is active and which serves each rendering path, the
// render queue, the LOD limit, default property values and the names of its fallback and
// dependencies. Built by ParseShader, finalised after every parse and LOD change. Main thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"

namespace ShaderLang
{
class PropertySheet;
class ShaderFinder;
class SubShader;

enum RenderPath : int32_t
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmaps = 1,
    kRenderPathForward = 2,
    kRenderPathPrePass = 3,
    kRenderPathCount = 4,
};

class RuntimeShader
{
public:
    typedef std::vector<std::pair<std::string, std::string>> Dependencies;

    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Finalises every sub-shader, picks the active one and the render-path entries among those
    // within the LOD limit, and reads the active one's queue and ignore-projector tags.
    void PostLoadFinalize();
    // -1: the global maximum applies. A change finalises again.
    void SetMaximumLOD(int32_t lod);
    int32_t GetMaximumLOD() const { return m_MaximumLOD; }

    // The value ID of a tag: of the active sub-shader only, or of the first sub-shader that has
    // it; -1 when none has it.
    int32_t GetTag(int32_t tagID, bool activeOnly) const;
    // The sub-shader's own queue, else the shader's.
    int32_t GetSubShaderQueue(int32_t index) const;
    // The shader name of the first dependency declared under that name; null when none.
    const std::string* GetDependencyShaderName(const std::string& dependency) const;
    // A copy of the default properties; the caller owns its one reference.
    PropertySheet* CreatePropertySheet() const;
    // Programs and combiners of every pass go back to the device.
    void ReleaseDeviceResources();
    // Makes sure each counted pass has its state objects for the property-values hash.
    void PrepareStateObjects(uint32_t hash, const PropertySheet* sheet);

    // Appends clones of the fallback shader's sub-shaders (a missing one prints a console line).
    void ResolveFallback(ShaderFinder* finder);
    // Looks up the dependencies (for the finder's record), drops the sub-shaders that cannot run,
    // then computes channel masks and the properties render states read.
    void ResolveDependencies(ShaderFinder* finder);

    // Takes ownership.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    void ReserveSubShaders(size_t count) { m_SubShaders.reserve(count); }
    int32_t GetSubShaderCount() const { return (int32_t)m_SubShaders.size(); }
    SubShader& GetSubShader(int32_t index) const { return *m_SubShaders[index]; }
    int32_t GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[m_ActiveSubShader]; }
    // The sub-shader index serving a rendering path, -1 when none.
    int32_t GetRenderPathSubShader(int32_t path) const { return m_RenderPathSubShaders[path]; }
    int32_t GetRenderQueue() const { return m_RenderQueue; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    const dynamic_array<int32_t>& GetStatePropertyIDs() const { return m_StatePropertyIDs; }
    // Shared by the shader; null until the converter attaches it.
    PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    // Takes over the caller's reference.
    void SetDefaultProperties(PropertySheet* sheet);
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    void SetFallbackName(const std::string& name) { m_FallbackName = name; }
    const std::string& GetCustomEditorName() const { return m_CustomEditorName; }
    void SetCustomEditorName(const std::string& name) { m_CustomEditorName = name; }
    const Dependencies& GetDependencies() const { return m_Dependencies; }
    void SetDependencies(const Dependencies& dependencies) { m_Dependencies = dependencies; }

private:
    std::vector<SubShader*> m_SubShaders;
    int32_t m_RenderPathSubShaders[kRenderPathCount] = {-1, -1, -1, -1};
    int32_t m_ActiveSubShader = 0;
    int32_t m_RenderQueue = 2000;
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    // Parentheses: braces would make a one-element array of the label.
    dynamic_array<int32_t> m_StatePropertyIDs = dynamic_array<int32_t>(kMemDynamicArray);
    PropertySheet* m_DefaultProperties = nullptr;
    std::string m_Name;
    std::string m_FallbackName;
    std::string m_CustomEditorName;
    Dependencies m_Dependencies;
};

// The LOD limit of shaders without their own (-1); the largest int until something lowers it.
int32_t GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int32_t lod);

// Advanced whenever a shader's runtime shader, its finalisation or its shadow passes change, so
// that what was derived from them (which properties feed a material's state hashes) can be reused
// until then.
extern uint32_t g_RuntimeShaderGeneration;
inline uint32_t GetRuntimeShaderGeneration()
{
    return g_RuntimeShaderGeneration;
}
inline void AdvanceRuntimeShaderGeneration()
{
    ++g_RuntimeShaderGeneration;
}

// A queue name: Background 1000, Geometry 2000, AlphaTest 2450, Transparent 3000, Overlay 4000
// (any letter case), optionally followed by a signed offset ("Transparent+1"). A bare number is
// no queue name. On failure value is left as it was.
bool ParseRenderQueueName(const char* text, int32_t& value);
} // namespace ShaderLang
