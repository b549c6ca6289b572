#pragma once
// The shader asset: a text asset whose text is a shader; on load it parses the text into a
// runtime shader. A shader whose text cannot be parsed or run uses the built-in magenta "Default"
// runtime shader (shared, never owned). Main thread only, except the threaded post-load, which
// only detaches the default runtime shader so the main thread parses the text on first use.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/PPtr.h"

namespace ShaderLang
{
class Pass;
class PropertySheet;
class RuntimeShader;
} // namespace ShaderLang
struct VertexChannelBindings;

class Shader : public TextAsset
{
    KAVRA_DECLARE_OBJECT_CLASS(Shader, TextAsset)
    KAVRA_DECLARE_SERIALIZE(Shader)

public:
    typedef std::vector<PPtr<Shader>> Dependencies;

    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    // Parses the stored text, then finalises.
    void PostLoad(int32_t mode) override;
    // On a loading thread: only lets go of the default runtime shader and asks for a parse.
    void PostLoadThreaded() override;
    // Stores the text and parses it; whether the text gave a shader that runs here.
    bool SetScript(const std::string& text) override;
    // The name the text declares.
    const std::string& GetDeclaredName() const override { return m_ShaderName; }
    const char* GetName() const override { return m_ShaderName.c_str(); }

    // Replaces the runtime shader with the text's (the default one when it cannot run); the
    // caller finalises with FinishParse. A shader being parsed is not parsed again (false).
    bool Parse(const char* text, size_t length);
    // Finalises the runtime shader and looks up the shadow passes.
    void FinishParse();
    // Parses the stored text when a threaded load or a reload left the shader without one.
    void ParseIfNeeded();
    bool NeedsParse() const { return m_NeedsParse; }
    // True while this shader's text is being parsed (other shaders' lookups must not use it).
    bool IsParsing() const { return m_Parsing; }

    // Null while the shader waits for a parse (threaded load, reload).
    ShaderLang::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    // Whether the text gave a shader that runs here (not the default one).
    bool IsSupported() const;
    int32_t GetActiveSubShaderIndex() const;
    int32_t GetSubShaderCount() const;
    // The pass count of the active sub-shader (0 without a runtime shader).
    int32_t GetPassCount() const;
    // The first sub-shader whose tag has exactly that value; -1 when none.
    int32_t GetSubShaderWithTagValue(int32_t tagID, int32_t valueID) const;
    // Null when the sub-shader casts no shadows; else its caster pass, or the shader's.
    ShaderLang::Pass* GetShadowCasterPassToUse(int32_t subShaderIndex) const;
    ShaderLang::Pass* GetShadowCollectorPassToUse(int32_t subShaderIndex) const;
    ShaderLang::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    ShaderLang::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    // False for grab passes and passes whose render state reads property values.
    bool IsPassRecordable(int32_t subShaderIndex, int32_t passIndex) const;
    // Applies one pass; the channel bindings the draw must use, or null.
    const VertexChannelBindings* ApplyPass(int32_t subShaderIndex, int32_t passIndex, uint32_t hash,
                                                       const ShaderLang::PropertySheet* sheet) const;
    // A copy of the default property values (the caller's reference); null without runtime shader.
    ShaderLang::PropertySheet* CreatePropertySheet() const;
    // -1 when the global maximum applies.
    int32_t GetMaximumLOD() const;
    void SetMaximumLOD(int32_t lod);
    static int32_t GetGlobalMaximumLOD();
    // A change finalises every loaded shader again.
    static void SetGlobalMaximumLOD(int32_t lod);

    // The shader named for a dependency of the text, found in this shader's search mode.
    Shader* GetDependency(const std::string& dependencyName);
    // Whether the shader is in the dependency lists, followed through the listed shaders.
    bool DependsOn(const Shader* shader) const;
    const Dependencies& GetDependencies() const { return m_Dependencies; }
    Dependencies& GetDependencies() { return m_Dependencies; }
    // True: references are looked up among the dependencies only. Stored shaders always are.
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }

    // Every loaded shader parses its text again (after the device lost its programs).
    static void ReloadAll();
    // Every loaded shader lets go of its runtime shader and waits for a parse (before the device
    // that owns their programs goes).
    static void DropAllRuntimeShaders();
    // The built-in default runtime shader goes (the default shader object's with it); the
    // shutdown form also cleans up the shader language.
    static void DestroyDefaultRuntimeShader(bool shutdown);
    // Built on first use; "Default Shader has errors! Something is wrong." when its text breaks.
    static ShaderLang::RuntimeShader* GetDefaultRuntimeShader();

private:
    friend class ShaderDependencyFinder;
    friend Shader* GetDefaultShader();
    void LookUpShadowPasses();
    void DropRuntimeShader();
    bool DependsOn(const Shader* shader, std::vector<int32_t>& visited) const;

    ShaderLang::RuntimeShader* m_RuntimeShader = nullptr;
    ShaderLang::Pass* m_ShadowCasterPass = nullptr;
    ShaderLang::Pass* m_ShadowCollectorPass = nullptr;
    std::string m_ShaderName;
    Dependencies m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = false;
    bool m_Parsing = false;
};

// The default shader object (hide flags 13), made on first use. Materials without a usable
// shader render with it.
Shader* GetDefaultShader();

// Materials drop their recorded passes when every shader reloads; the material layer installs it.
typedef void ClearMaterialPassCachesFunction();
void SetClearMaterialPassCachesFunction(ClearMaterialPassCachesFunction* function);
ClearMaterialPassCachesFunction* GetClearMaterialPassCachesFunction();
