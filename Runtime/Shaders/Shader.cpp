/*
 * Turns shader text into a runtime shader and replaces it when the text changes, a reload is asked
 * for or the device goes. Parse builds the runtime shader; FinishParse then finalises it and
 * caches the shadow passes, so the two run in that order. When the text gives nothing that runs,
 * the shader borrows one shared default runtime shader, which must not be deleted as if it were
 * its own. A parse may look up other shaders and parse them on the way, so nesting is counted and
 * re-entry refused. m_NeedsParse marks a shader whose parse is put off until ParseIfNeeded.
 */
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderConversion.h"
#include "Runtime/Shaders/ShaderLang/ShaderFinder.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"

namespace
{
// One sub-shader forced to count as supported, one pass: no culling, constant magenta.
const char kDefaultShaderText[] = "Shader \"Default\" {\tSubShader { Tags {\"ForceSupported\"=\"True\"} Pass { Cull "
                                  "Off SetTexture [_Dummy] { constantColor (1,0,1,1) combine constant } } }\t \n}";
static_assert(sizeof(kDefaultShaderText) - 1 == 150, "the built-in default shader text is 150 bytes");

// Borrowed by any number of shaders at once; comparing a shader's pointer with this one tells a
// borrowed runtime shader from an owned one.
ShaderLang::RuntimeShader* s_DefaultRuntimeShader = nullptr;
// Parses started by lookups inside other parses (fallbacks, UsePass, dependencies of shaders that
// wait for their parse) nest; stored lists can chain any number of shaders.
constexpr int kMaxNestedParses = 32;
// The number of Parse calls now on the stack; it has no lock, so parses must stay on one thread.
int s_NestedParses = 0;
// Set by GetDefaultShader and cleared by the object's destructor, after which the next request
// makes a new one.
Shader* s_DefaultShader = nullptr;
ClearMaterialPassCachesFunction* s_ClearMaterialPassCaches = nullptr;

// Without a device the OpenGL kind is assumed, so text can be parsed before a device exists.
int32_t CurrentRendererKind()
{
    return IsGfxDevice() ? (int32_t)GetGfxDevice().GetRenderer() : (int32_t)kGfxRendererOpenGL;
}

// Needs no finder, since the text names no other shader. The result is not finalised here; that
// happens when a shader showing it goes through FinishParse. If the parse gives null the pointer
// stays null, and the next main-thread use tries again.
void BuildDefaultRuntimeShader()
{
    ShaderLang::InitializeShaderLang();
    ShaderLang::ShaderErrors errors;
    ShaderLang::ParsedShader* tree = nullptr;
    // Keep the name of a shader whose parse asked for the default one.
    const std::string savedName = ShaderLang::CurrentShaderName;
    ShaderLang::RuntimeShader* shader = ShaderLang::ParseShader(kDefaultShaderText, sizeof(kDefaultShaderText) - 1,
                                                                nullptr, tree, errors, CurrentRendererKind());
    ShaderLang::DestroyParsedShader(tree);
    ShaderLang::CurrentShaderName = savedName;
    if (!errors.IsEmpty())
        ErrorString("Default Shader has errors! Something is wrong.");
    s_DefaultRuntimeShader = shader;
}

// True when the pass's "LIGHTMODE" tag names the mode, in any letter case.
bool PassHasLightMode(const ShaderLang::Pass& pass, int32_t lightModeTag, const char* mode)
{
    // Tag values are stored as IDs too, so the value is turned back into text before it is
    // compared.
    auto tag = pass.GetTags().find(lightModeTag);
    return tag != pass.GetTags().end() && StrICmp(GetShaderTagName(tag->second).c_str(), mode) == 0;
}
} // namespace

// How a parse finds the shaders its text names: among the dependency list alone (baked), or
// through the name map, recording what it found in the list.
class ShaderDependencyFinder : public ShaderLang::ShaderFinder
{
public:
    explicit ShaderDependencyFinder(Shader& shader) : m_Shader(shader) {}
    // A baked list is the only source of references and must survive the parse. An unbaked list is
    // emptied so that the lookups that follow refill it, which drops shaders the new text no
    // longer names.
    void BeginConversion() override
    {
        if (!m_Shader.m_ShaderIsBaked)
            m_Shader.m_Dependencies.clear();
    }
    ShaderLang::RuntimeShader* FindShader(const std::string& name) override
    {
        Shader* found = FindShaderInDependencies(name, m_Shader.m_Dependencies, m_Shader.m_ShaderIsBaked);
        // The found shader keeps ownership of what is returned here.
        return found != nullptr ? found->GetRuntimeShader() : nullptr;
    }

private:
    Shader& m_Shader;
};

KAVRA_IMPLEMENT_SERIALIZE(Shader)

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Comes before the early return because these are the references a remap pass has to visit;
    // the flag below holds none.
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    if (transfer.IsRemapPPtrTransfer())
        return;
    // Stored shaders are always baked: their references resolve from the list alone.
    bool baked = transfer.IsReading() ? m_ShaderIsBaked : true;
    // When reading, the local starts from the member, so a transfer that leaves it untouched
    // changes nothing.
    transfer.Transfer(baked, "m_ShaderIsBaked");
    if (transfer.IsReading())
        m_ShaderIsBaked = baked;
    transfer.Align();
}

// A new shader shows the default runtime shader until its text is parsed. One created off the main
// thread may borrow the pointer if it exists already, but skips finalising; PostLoadThreaded later
// detaches it.
Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode)
{
    // A loading thread must not build it (it talks to the device); the main thread does on use.
    if (s_DefaultRuntimeShader == nullptr && Thread::CurrentThreadIsMainThread())
        BuildDefaultRuntimeShader();
    m_RuntimeShader = s_DefaultRuntimeShader;
    if (mode != kCreateObjectFromNonMainThread && m_RuntimeShader != nullptr)
        FinishParse();
}

Shader::~Shader()
{
    DropRuntimeShader();
    // Without this GetDefaultShader would go on returning a destroyed object.
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
}

// Leaves m_NeedsParse alone, so the caller decides whether the text is to be parsed again. The
// cached shadow passes point into the runtime shader and have to go with it.
void Shader::DropRuntimeShader()
{
    // Passes lent to other shaders (UsePass, fallbacks) keep their programs: each pass gives its
    // device objects back with its last reference.
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
        KAVRA_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    // Advanced even when only the shared default was let go, as this shader's passes change either
    // way.
    ShaderLang::AdvanceRuntimeShaderGeneration();
}

// A true result from Parse does not mean that the text was good, only that the runtime shader was
// replaced and needs finalising. False means that nothing was touched.
void Shader::PostLoad(int32_t mode)
{
    TextAsset::PostLoad(mode);
    if (Parse(m_Script.data(), m_Script.size()))
        FinishParse();
}

// Clears pointers only: the default runtime shader is borrowed, so there is nothing to delete on
// this thread. A shader that already has a runtime shader of its own keeps it and asks for no
// parse.
void Shader::PostLoadThreaded()
{
    if (m_RuntimeShader != nullptr && m_RuntimeShader == s_DefaultRuntimeShader)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
        m_NeedsParse = true;
    }
    else if (m_RuntimeShader == nullptr)
        m_NeedsParse = true;
}

bool Shader::SetScript(const std::string& text)
{
    TextAsset::SetScript(text);
    // Parse clears these as well, but not when it refuses to start.
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    if (Parse(m_Script.data(), m_Script.size()))
        FinishParse();
    return m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader;
}

// Once the counter is raised, every way out has to lower it and clear m_Parsing, or this shader
// could never be parsed again and the nesting limit would shrink for good.
bool Shader::Parse(const char* text, size_t length)
{
    // A lookup that reaches this shader while its own text is converted must not start over.
    if (m_Parsing)
        return false;
    // Tested before any state changes, so a refused shader keeps its runtime shader and its
    // pending flag and can be parsed by a later call. With 32 parses on the stack, the 33rd is
    // refused.
    if (s_NestedParses >= kMaxNestedParses)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Shader references nest more than %d deep; '%s' is not parsed now",
                                kMaxNestedParses, m_ShaderName.c_str());
        return false;
    }
    ++s_NestedParses;
    m_Parsing = true;
    // Cleared before the outcome is known, so a text that fails is not parsed again on each use.
    m_NeedsParse = false;
    // The old runtime shader goes first, so for the length of the parse GetRuntimeShader gives
    // null and not passes of the old text.
    DropRuntimeShader();

    ShaderDependencyFinder finder(*this);
    ShaderLang::ShaderErrors errors;
    ShaderLang::ParsedShader* tree = nullptr;
    ShaderLang::RuntimeShader* shader =
        ShaderLang::ParseShader(text, length, &finder, tree, errors, CurrentRendererKind());
    ShaderLang::DestroyParsedShader(tree);
    // The name is a global shared by all parses, so it is copied before another one can start.
    m_ShaderName = ShaderLang::CurrentShaderName;
    // Why a shader is pink: every scanner, parser, conversion and compile message, once per parse.
    errors.LogErrors(m_ShaderName.c_str(), "", GetInstanceID());

    // Fetched even when the parse worked, because the shadow-only case below borrows a pass from
    // it.
    ShaderLang::RuntimeShader* fallback = GetDefaultRuntimeShader();
    // Without fixed-function hardware a first sub-shader may be left with shadow passes alone and
    // nothing to draw the surface; it then gets the default shader's pass in front. Each condition
    // guards the next: sub-shader 0 and pass 0 are read only after the counts show that they
    // exist.
    if (!GetGraphicsCaps().hasFixedFunction && shader != nullptr && fallback != nullptr &&
        shader->GetSubShaderCount() > 0 && shader->GetSubShader(0).HasOnlyShadowPasses() &&
        fallback->GetSubShaderCount() > 0 && fallback->GetActiveSubShader().GetPassCount() > 0)
    {
        ConsolePrintf("Unsupported: %s\n", m_ShaderName.c_str());
        shader->GetSubShader(0).InsertPassFront(fallback->GetActiveSubShader().GetPass(0));
    }
    if (shader == nullptr)
    {
        ConsolePrintf("Unsupported: %s\n", m_ShaderName.c_str());
        // May still be null when no default could be built; FinishParse and the getters accept
        // that.
        shader = fallback;
    }
    m_RuntimeShader = shader;
    // The advance in DropRuntimeShader covered the loss of the old runtime shader; this one covers
    // the arrival of the new one.
    ShaderLang::AdvanceRuntimeShaderGeneration();
    m_Parsing = false;
    --s_NestedParses;
    return true;
}

// Must stay repeatable on the same runtime shader: the shared default comes through here for each
// shader that shows it.
void Shader::FinishParse()
{
    if (m_RuntimeShader == nullptr)
        return;
    m_RuntimeShader->PostLoadFinalize();
    LookUpShadowPasses();
}

void Shader::ParseIfNeeded()
{
    if (!m_NeedsParse || m_Parsing)
        return;
    // The default object was given no text of its own, so it takes the built-in runtime shader
    // instead of parsing.
    if (this == s_DefaultShader)
    {
        m_NeedsParse = false;
        // If this call has to build the default, it has already filled in and finished this
        // object; the lines here repeat that and cover a default that existed before.
        m_RuntimeShader = GetDefaultRuntimeShader();
        FinishParse();
        return;
    }
    if (Parse(m_Script.data(), m_Script.size()))
        FinishParse();
}

// Walks all sub-shaders, not just the active one, and keeps the first match of each kind. If
// sub-shader 0 has no caster while 1 and 2 do, the one from 1 is kept and serves as the fallback
// for the whole shader. The pointers hold only until the runtime shader is dropped.
void Shader::LookUpShadowPasses()
{
    ShaderLang::AdvanceRuntimeShaderGeneration();
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    if (m_RuntimeShader == nullptr)
        return;
    const int32_t lightModeTag = GetShaderTagID("LIGHTMODE");
    for (int32_t s = 0; s < m_RuntimeShader->GetSubShaderCount(); ++s)
    {
        const ShaderLang::SubShader& subShader = m_RuntimeShader->GetSubShader(s);
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShaderLang::Pass* pass = subShader.GetPass(p);
            if (m_ShadowCasterPass == nullptr && PassHasLightMode(*pass, lightModeTag, "SHADOWCASTER"))
                m_ShadowCasterPass = pass;
            if (m_ShadowCollectorPass == nullptr && PassHasLightMode(*pass, lightModeTag, "SHADOWCOLLECTOR"))
                m_ShadowCollectorPass = pass;
        }
    }
}

// Starts no parse, so a shader still waiting for one counts as unsupported.
bool Shader::IsSupported() const
{
    return m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader;
}

// The 0 given without a runtime shader does not promise that a sub-shader 0 exists.
int32_t Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShaderIndex() : 0;
}

int32_t Shader::GetSubShaderCount() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetSubShaderCount() : 0;
}

int32_t Shader::GetPassCount() const
{
    // The count is tested first because an active sub-shader can only be asked for when there is
    // one.
    if (m_RuntimeShader == nullptr || m_RuntimeShader->GetSubShaderCount() == 0)
        return 0;
    return m_RuntimeShader->GetActiveSubShader().GetPassCount();
}

int32_t Shader::GetSubShaderWithTagValue(int32_t tagID, int32_t valueID) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int32_t i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
        if (m_RuntimeShader->GetSubShader(i).GetTag(tagID) == valueID)
            return i;
    return -1;
}

ShaderLang::Pass* Shader::GetShadowCasterPassToUse(int32_t subShaderIndex) const
{
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const ShaderLang::SubShader& subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    if (!subShader.CastsShadows())
        return nullptr;
    const int32_t own = subShader.GetShadowCasterPass();
    // With 3 passes, an own index of 2 gives pass 2, while -1 or 3 falls back to the shader-wide
    // caster, which may belong to another sub-shader.
    return own >= 0 && own < subShader.GetPassCount() ? subShader.GetPass(own) : m_ShadowCasterPass;
}

// Has no CastsShadows test, unlike the caster lookup: a sub-shader that casts nothing can still
// give a collector pass.
ShaderLang::Pass* Shader::GetShadowCollectorPassToUse(int32_t subShaderIndex) const
{
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const ShaderLang::SubShader& subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    const int32_t own = subShader.GetShadowCollectorPass();
    return own >= 0 && own < subShader.GetPassCount() ? subShader.GetPass(own) : m_ShadowCollectorPass;
}

namespace
{
// Checks both indices, so the public calls built on it accept any numbers, negative ones included.
ShaderLang::Pass* FindPass(const ShaderLang::RuntimeShader* shader, int32_t subShaderIndex, int32_t passIndex)
{
    if (shader == nullptr || subShaderIndex < 0 || subShaderIndex >= shader->GetSubShaderCount())
        return nullptr;
    const ShaderLang::SubShader& subShader = shader->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return nullptr;
    return subShader.GetPass(passIndex);
}
} // namespace

bool Shader::IsPassRecordable(int32_t subShaderIndex, int32_t passIndex) const
{
    ShaderLang::Pass* pass = FindPass(m_RuntimeShader, subShaderIndex, passIndex);
    if (pass == nullptr)
        return false;
    // Recording a pass whose state reads properties would freeze the values of that moment.
    return pass->GetKind() != ShaderLang::kPassGrab && pass->GetState().propertyDependent == 0;
}

const VertexChannelBindings* Shader::ApplyPass(int32_t subShaderIndex, int32_t passIndex, uint32_t hash,
                                               const ShaderLang::PropertySheet* sheet) const
{
    ShaderLang::Pass* pass = FindPass(m_RuntimeShader, subShaderIndex, passIndex);
    // A null result does not tell a missing pass from a null returned by the pass itself.
    return pass != nullptr ? pass->ApplyPass(hash, sheet) : nullptr;
}

ShaderLang::PropertySheet* Shader::CreatePropertySheet() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->CreatePropertySheet() : nullptr;
}

int32_t Shader::GetMaximumLOD() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetMaximumLOD() : -1;
}

// The limit is held by the runtime shader and not by this object, so a parse that replaces the
// runtime shader loses it, and without one the call does nothing.
void Shader::SetMaximumLOD(int32_t lod)
{
    if (m_RuntimeShader != nullptr)
        m_RuntimeShader->SetMaximumLOD(lod);
}

int32_t Shader::GetGlobalMaximumLOD()
{
    return ShaderLang::GetGlobalMaximumShaderLOD();
}

void Shader::SetGlobalMaximumLOD(int32_t lod)
{
    if (lod == ShaderLang::GetGlobalMaximumShaderLOD())
        return;
    ShaderLang::SetGlobalMaximumShaderLOD(lod);
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Shader, &shaders, false);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        // The shadow passes need no new lookup: they were chosen from all sub-shaders, whichever
        // one is active.
        if (shader->m_RuntimeShader != nullptr)
            shader->m_RuntimeShader->PostLoadFinalize();
    }
}

Shader* Shader::GetDependency(const std::string& dependencyName)
{
    if (m_RuntimeShader == nullptr)
        return nullptr;
    const std::string* shaderName = m_RuntimeShader->GetDependencyShaderName(dependencyName);
    if (shaderName == nullptr)
        return nullptr;
    // An unbaked shader may gain an entry in its dependency list through this lookup.
    return FindShaderInDependencies(*shaderName, m_Dependencies, m_ShaderIsBaked);
}

bool Shader::DependsOn(const Shader* shader) const
{
    std::vector<int32_t> visited;
    return DependsOn(shader, visited);
}

// Visits lists depth first. If A lists B and B lists A, asking A about C visits A, then B, then
// meets A again and stops with false. A shader depends on itself only when some list leads back to
// it.
bool Shader::DependsOn(const Shader* shader, std::vector<int32_t>& visited) const
{
    if (shader == nullptr)
        return false;
    // A list reached twice (a cycle, or two paths) is walked once.
    if (std::find(visited.begin(), visited.end(), GetInstanceID()) != visited.end())
        return false;
    visited.push_back(GetInstanceID());
    const int32_t target = shader->GetInstanceID();
    // Direct entries are compared by ID before the second loop resolves any of them, so a listed
    // shader counts even when it cannot be resolved.
    for (const PPtr<Shader>& dependency : m_Dependencies)
        if (dependency.GetInstanceID() == target)
            return true;
    for (const PPtr<Shader>& dependency : m_Dependencies)
    {
        const Shader* listed = dependency.Get();
        if (listed != nullptr && listed->DependsOn(shader, visited))
            return true;
    }
    return false;
}

void Shader::DropAllRuntimeShaders()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Shader, &objects, false);
    for (Object* object : objects)
    {
        Shader* shader = static_cast<Shader*>(object);
        shader->DropRuntimeShader();
        shader->m_NeedsParse = true;
    }
    // Materials may hold passes recorded from the runtime shaders just dropped, so they have to
    // forget them in the same call.
    if (s_ClearMaterialPassCaches != nullptr)
        s_ClearMaterialPassCaches();
}

// All shaders drop their runtime shaders before the first one parses; otherwise a fallback or
// UsePass could pick up passes from before the reload.
void Shader::ReloadAll()
{
    DropAllRuntimeShaders();
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Shader, &objects, false);
    // Keep them by ID: a parse may load or destroy shaders.
    std::vector<int32_t> ids;
    ids.reserve(objects.size());
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    // A shader a fallback or UsePass of an earlier one reached was parsed already.
    for (int32_t id : ids)
        if (Shader* shader = PPtr<Shader>::Deref(id))
            shader->ParseIfNeeded();
}

// Off the main thread this only returns what exists already, which may be null.
ShaderLang::RuntimeShader* Shader::GetDefaultRuntimeShader()
{
    if (s_DefaultRuntimeShader == nullptr && Thread::CurrentThreadIsMainThread())
    {
        BuildDefaultRuntimeShader();
        // The default object may have lost its runtime shader to DestroyDefaultRuntimeShader; a
        // rebuild hands it the new one at once.
        if (s_DefaultShader != nullptr && s_DefaultRuntimeShader != nullptr)
        {
            s_DefaultShader->m_RuntimeShader = s_DefaultRuntimeShader;
            s_DefaultShader->m_NeedsParse = false;
            s_DefaultShader->FinishParse();
        }
    }
    return s_DefaultRuntimeShader;
}

void Shader::DestroyDefaultRuntimeShader(bool shutdown)
{
    if (s_DefaultRuntimeShader != nullptr)
    {
        // Shaders still showing it (unsupported ones, those made before their text) let go.
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_Shader, &objects, false);
        for (Object* object : objects)
        {
            Shader* shader = static_cast<Shader*>(object);
            if (shader->m_RuntimeShader == s_DefaultRuntimeShader)
            {
                shader->m_RuntimeShader = nullptr;
                shader->m_ShadowCasterPass = nullptr;
                shader->m_ShadowCollectorPass = nullptr;
                // The next ParseIfNeeded tries the shader's text again instead of leaving it
                // empty.
                shader->m_NeedsParse = true;
            }
        }
        KAVRA_DELETE(s_DefaultRuntimeShader, kMemShader);
        // Null lets the next main-thread use build a new one.
        s_DefaultRuntimeShader = nullptr;
    }
    if (shutdown)
        ShaderLang::CleanupShaderLang();
}

Shader* GetDefaultShader()
{
    if (s_DefaultShader != nullptr)
        return s_DefaultShader;
    Shader* shader = static_cast<Shader*>(
        Object::AllocateAndAssignInstanceID(Shader::Factory(kMemBaseObject, kCreateObjectDefault)));
    if (shader == nullptr)
        return nullptr;
    shader->Reset();
    // Set before the runtime shader is requested, because a build started by that request fills in
    // the object through this pointer.
    s_DefaultShader = shader;
    shader->m_ShaderName = "Default";
    shader->m_NeedsParse = false;
    shader->m_RuntimeShader = Shader::GetDefaultRuntimeShader();
    shader->FinishParse();
    shader->SetHideFlags(kHideAndDontSave);
    return shader;
}

// Null removes the hook; DropAllRuntimeShaders tests for it before calling.
void SetClearMaterialPassCachesFunction(ClearMaterialPassCachesFunction* function)
{
    s_ClearMaterialPassCaches = function;
}

ClearMaterialPassCachesFunction* GetClearMaterialPassCachesFunction()
{
    return s_ClearMaterialPassCaches;
}
