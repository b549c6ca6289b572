// KavraEngine.Shader and KavraEngine.Material. Property names given as strings are converted before
// self is resolved; a null or gone self, and a required argument that does not resolve, raise
// NullReferenceException with nothing changed.
#include "Runtime/Shaders/ShaderBindings.h"

#include <algorithm>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ScriptingPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"
#include "Runtime/Shaders/ShaderWarmup.h"

namespace
{
// Written by Material_SetPass and read when a script draws; a shader ID of 0 means that no pass
// was set.
ScriptCurrentPass s_CurrentPass;
// An optional veto on Material_SetPass; while it is null no pass is held back.
ScriptPassFilterFunction* s_PassFilter = nullptr;

// Null goes back to the script as null, so a lookup that finds nothing raises no exception here.
MonoObject* WrapperOf(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// A null result is left to the caller to judge: Shader_SetGlobalTexture raises on it, while
// Material_SetTexture hands it on to the material.
Object* TextureFromWrapper(MonoObject* wrapper)
{
    return ScriptingWrapperToObject(wrapper, ClassID_Texture);
}

// A null string becomes an empty one, so calls that take their text through here cannot tell the
// two apart and do not raise for null.
std::string StringArgument(MonoString* text)
{
    return text != nullptr ? ScriptingStringRefToStdString(text) : std::string();
}

// A null name does not raise either: it gives the index -1, and the caller goes on with that.
FastPropertyName PropertyName(MonoString* name)
{
    return ScriptingStringToPropertyName(reinterpret_cast<ScriptingStringPtr>(name));
}

// Wraps an ID, such as one from Shader_PropertyToID, without checking that a name was ever
// registered for it.
FastPropertyName IDName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// A managed ComputeBuffer's first field holds its native buffer.
int32_t ComputeBufferHandle(MonoObject* buffer)
{
    // Either level can be missing, the managed object or the native buffer behind it; both cases
    // give the handle 0.
    const ComputeBuffer* record = buffer != nullptr ? static_cast<const ComputeBuffer*>(GetScriptRecordPointer(buffer)) : nullptr;
    return record != nullptr ? record->GetHandle() : 0;
}

// ---------------------------------------------------------------- KavraEngine.Shader

MonoObject* Shader_Find(MonoString* name)
{
    const std::string text = StringArgument(name);
    ScriptMapper* mapper = GetScriptMapperPtr();
    // A script gets null both when no shader has the name and when the global managers are not
    // loaded.
    return mapper != nullptr ? WrapperOf(mapper->FindShader(text)) : nullptr;
}

// Asks the built-in resources and not the name map, so the shader need not be listed in the
// ScriptMapper.
MonoObject* Shader_FindBuiltin(MonoString* name)
{
    const std::string text = StringArgument(name);
    return WrapperOf(GetBuiltinResourceManager().GetResource(ClassID_Shader, text));
}

// ResolveScriptSelf raises instead of returning null, which is why its result, here and through
// Self further down, is used without a check.
MonoBoolean Shader_get_isSupported(MonoObject* self)
{
    return ResolveScriptSelf<Shader>(self)->IsSupported();
}

// Global keywords are switched by index, so the name is turned into one first. The switch affects
// the shared global set, not a single material.
void Shader_EnableKeyword(MonoString* keyword)
{
    const std::string name = StringArgument(keyword);
    GlobalShaderKeywords.Enable(GetShaderKeywordIndex(name.c_str()));
}

void Shader_DisableKeyword(MonoString* keyword)
{
    const std::string name = StringArgument(keyword);
    GlobalShaderKeywords.Disable(GetShaderKeywordIndex(name.c_str()));
}

int32_t Shader_get_maximumLOD(MonoObject* self)
{
    return ResolveScriptSelf<Shader>(self)->GetMaximumLOD();
}

void Shader_set_maximumLOD(MonoObject* self, int32_t lod)
{
    ResolveScriptSelf<Shader>(self)->SetMaximumLOD(lod);
}

int32_t Shader_get_globalMaximumLOD()
{
    return Shader::GetGlobalMaximumLOD();
}

// Costs far more than the limit of a single shader: a changed value makes Shader finalise all
// loaded shaders again, while an equal value returns at once.
void Shader_set_globalMaximumLOD(int32_t lod)
{
    Shader::SetGlobalMaximumLOD(lod);
}

int32_t Shader_get_renderQueue(MonoObject* self)
{
    Shader* shader = ResolveScriptSelf<Shader>(self);
    // The queue comes from the parsed text, so a shader left waiting by a threaded load or a
    // reload is parsed here first. If there is still no runtime shader afterwards, the script gets
    // 2000.
    shader->ParseIfNeeded();
    const ShaderLang::RuntimeShader* runtime = shader->GetRuntimeShader();
    return runtime != nullptr ? runtime->GetRenderQueue() : 2000;
}

// Global values are stored as given: colours are not converted to the linear space.
void Shader_INTERNAL_CALL_SetGlobalColor(int32_t name, const ColorRGBAf* color)
{
    ShaderLang::GetGlobalPropertySheet().SetColorProp(name, *color);
}

void Shader_SetGlobalFloat(int32_t name, float value)
{
    ShaderLang::GetGlobalPropertySheet().SetFloatProp(name, value);
}

void Shader_SetGlobalTexture(int32_t name, MonoObject* texture)
{
    Object* object = TextureFromWrapper(texture);
    // Null is refused, so a script cannot clear a global texture through this call.
    if (object == nullptr)
        RaiseNullException();
    // The cast gives null for an object that has no TexEnvTexture side, and that null is what the
    // sheet receives.
    ShaderLang::GetGlobalPropertySheet().SetTexture(name, dynamic_cast<ShaderLang::TexEnvTexture*>(object));
}

void Shader_INTERNAL_CALL_SetGlobalMatrix(int32_t name, const Matrix4x4f* matrix)
{
    // A matrix has no property kind of its own in this call: it goes in as an array of 16 floats.
    ShaderLang::GetGlobalPropertySheet().SetFloatArray(name, 16, matrix->GetPtr());
}

// Both act on a slot the global sheet already has; a name without one changes nothing.
void Shader_SetGlobalTexGenMode(MonoString* name, int32_t mode)
{
    const FastPropertyName property = PropertyName(name);
    if (ShaderLang::TexEnv* slot = ShaderLang::GetGlobalPropertySheet().FindTexEnv(property.index))
        slot->SetTexGen(mode);
}

void Shader_SetGlobalTextureMatrixName(MonoString* name, MonoString* matrixName)
{
    // The null test comes first because the length may only be asked of a real string. A null name
    // gets past both checks without a message and turns into the index -1 below. Empty names are
    // logged and change nothing, but raise no exception.
    if (name != nullptr && mono_string_length(name) == 0)
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty propertyName");
        return;
    }
    if (matrixName != nullptr && mono_string_length(matrixName) == 0)
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty matrixName");
        return;
    }
    const FastPropertyName property = PropertyName(name);
    const FastPropertyName matrix = PropertyName(matrixName);
    if (ShaderLang::TexEnv* slot = ShaderLang::GetGlobalPropertySheet().FindTexEnv(property.index))
        slot->SetMatrixName(matrix.index);
}

void Shader_SetGlobalBuffer(MonoString* name, MonoObject* buffer)
{
    const FastPropertyName property = PropertyName(name);
    // The sheet receives the handle and not the managed object, so a null buffer sets 0 under the
    // name.
    ShaderLang::GetGlobalPropertySheet().SetComputeBuffer(property.index, ComputeBufferHandle(buffer));
}

// A name not seen before is registered by the call, so asking for an ID never reports an unknown
// name. Scripts can keep the ID and pass it to the calls that take an integer name, which saves
// converting the string each time.
int32_t Shader_PropertyToID(MonoString* name)
{
    return PropertyName(name).index;
}

void Shader_WarmupAllShaders()
{
    WarmupAllShadersFromScript();
}

// ---------------------------------------------------------------- KavraEngine.Material

__attribute__((always_inline)) inline Material* Self(MonoObject* self)
{
    return ResolveScriptSelf<Material>(self);
}

MonoObject* Material_get_shader(MonoObject* self)
{
    return WrapperOf(Self(self)->GetShader());
}

void Material_set_shader(MonoObject* self, MonoObject* shader)
{
    Material* material = Self(self);
    // The material is required but the shader is not: ResolveScriptObject gives null for one that
    // does not resolve, and SetShader receives that null.
    material->SetShader(ResolveScriptObject<Shader>(shader));
}

void Material_INTERNAL_CALL_SetColor(MonoObject* self, int32_t name, const ColorRGBAf* color)
{
    Self(self)->SetColor(IDName(name), *color);
}

ColorRGBAf Material_GetColor(MonoObject* self, int32_t name)
{
    return Self(self)->GetColor(IDName(name));
}

void Material_SetTexture(MonoObject* self, int32_t name, MonoObject* texture)
{
    Material* material = Self(self);
    material->SetTexture(IDName(name), TextureFromWrapper(texture));
}

MonoObject* Material_GetTexture(MonoObject* self, int32_t name)
{
    return WrapperOf(Self(self)->GetTexture(IDName(name)));
}

void Material_Internal_GetTextureOffset(MonoObject* self, MonoString* name, Vector2f* offset)
{
    // The result goes back through the pointer, which is written only after the material was
    // resolved, so a raise leaves the script's value as it was.
    const FastPropertyName property = PropertyName(name);
    *offset = Self(self)->GetTextureOffset(property);
}

void Material_Internal_GetTextureScale(MonoObject* self, MonoString* name, Vector2f* scale)
{
    const FastPropertyName property = PropertyName(name);
    *scale = Self(self)->GetTextureScale(property);
}

void Material_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f* offset)
{
    const FastPropertyName property = PropertyName(name);
    Self(self)->SetTextureOffset(property, *offset);
}

void Material_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f* scale)
{
    const FastPropertyName property = PropertyName(name);
    Self(self)->SetTextureScale(property, *scale);
}

void Material_INTERNAL_CALL_SetMatrix(MonoObject* self, int32_t name, const Matrix4x4f* matrix)
{
    Self(self)->SetMatrix(IDName(name), *matrix);
}

Matrix4x4f Material_GetMatrix(MonoObject* self, int32_t name)
{
    return Self(self)->GetMatrix(IDName(name));
}

void Material_SetFloat(MonoObject* self, int32_t name, float value)
{
    Self(self)->SetFloat(IDName(name), value);
}

float Material_GetFloat(MonoObject* self, int32_t name)
{
    return Self(self)->GetFloat(IDName(name));
}

void Material_SetBuffer(MonoObject* self, MonoString* name, MonoObject* buffer)
{
    const FastPropertyName property = PropertyName(name);
    // As with the global call, a null or released buffer is passed on as the handle 0.
    Self(self)->SetBuffer(property, ComputeBufferHandle(buffer));
}

MonoBoolean Material_HasProperty(MonoObject* self, int32_t name)
{
    return Self(self)->HasProperty(IDName(name));
}

MonoString* Material_GetTag(MonoObject* self, MonoString* tag, MonoBoolean searchFallbacks, MonoString* defaultValue)
{
    // Resolved before the first std::string exists in this frame: a raise unwinds past the frame
    // without running destructors, so strings made earlier would leak. The keyword calls below
    // keep the same order.
    Material* material = Self(self);
    const std::string value =
        material->GetTag(StringArgument(tag), searchFallbacks != 0, StringArgument(defaultValue));
    return CreateScriptingStringFromStdString(value);
}

void Material_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    // All three materials are resolved before anything is written, so a missing start or end
    // leaves the target unchanged.
    Material* from = ResolveScriptSelf<Material>(start);
    Material* to = ResolveScriptSelf<Material>(end);
    Material* material = Self(self);
    // Written so that NaN lands on 0.
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    // By now t lies within 0 to 1: a script's 1.5 has become 1 and its -2 has become 0.
    material->LerpRuntimeSheet(*from, *to, t);
}

int32_t Material_get_passCount(MonoObject* self)
{
    return Self(self)->GetPassCount();
}

// Sub-shader 0 is applied, so the index is checked against its passes (the active sub-shader may
// have more); negative indices never reach the material.
int32_t ValidPassCountOfFirstSubShader(Material& material)
{
    Shader* shader = material.GetShader();
    const ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Without a shader, a runtime shader or a sub-shader the count is 0, which makes
    // Material_SetPass refuse any index.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return 0;
    return runtime->GetSubShader(0).GetValidPassCount();
}

MonoBoolean Material_SetPass(MonoObject* self, int32_t pass)
{
    Material* material = Self(self);
    const int32_t count = ValidPassCountOfFirstSubShader(*material);
    // With 2 valid passes, 0 and 1 go on, while 2 and -1 are logged and give false. A refused
    // index leaves s_CurrentPass as it was, so the pass set before stays current.
    if (pass < 0 || pass >= count)
    {
        ErrorStringFormat("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                          material->GetName(), count);
        return false;
    }
    // Asked only after the range check, so the filter is never given an invalid index. Its refusal
    // logs nothing and also keeps the previous pass current.
    if (s_PassFilter != nullptr && !s_PassFilter(pass, *material))
        return false;
    // The ID is stored even if applying the pass then gives no channels. A later draw therefore
    // gets null channels without being told that SetPass is missing.
    s_CurrentPass.shaderInstanceID = material->GetShaderPPtr().GetInstanceID();
    s_CurrentPass.channels = material->SetPass((uint32_t)pass, 0, true);
    // Null channels are the only sign that the pass could not be applied.
    return s_CurrentPass.channels != nullptr;
}

int32_t Material_get_renderQueue(MonoObject* self)
{
    return Self(self)->GetActualRenderQueue();
}

void Material_set_renderQueue(MonoObject* self, int32_t queue)
{
    Self(self)->SetCustomRenderQueue(queue);
}

// The script's constructor has already made the wrapper, so the new material is tied to that one
// and does not get a second. If no material could be made, the wrapper stays unconnected.
void ConnectNewMaterial(MonoObject* wrapper, Material* material)
{
    if (material != nullptr && wrapper != nullptr)
        ConnectManagedWrapperToObject(wrapper, material);
}

void Material_Internal_CreateWithString(MonoObject* wrapper, MonoString* text)
{
    const std::string source = StringArgument(text);
    ConnectNewMaterial(wrapper, Material::CreateMaterialFromShaderText(source.c_str(), 0));
}

void Material_Internal_CreateWithShader(MonoObject* wrapper, MonoObject* shader)
{
    // Raises before anything is created, so no material is made without a shader to start from.
    Shader* resolved = ResolveScriptSelf<Shader>(shader);
    ConnectNewMaterial(wrapper, Material::CreateMaterial(*resolved, 0));
}

void Material_Internal_CreateWithMaterial(MonoObject* wrapper, MonoObject* source)
{
    Material* resolved = ResolveScriptSelf<Material>(source);
    ConnectNewMaterial(wrapper, Material::CreateMaterialFromMaterial(*resolved, 0));
}

void Material_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* source)
{
    Material* from = ResolveScriptObject<Material>(source);
    // Tested before self is resolved: a null source is only logged, and no exception follows even
    // if self is gone as well.
    if (from == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    Self(self)->CopyPropertiesFromMaterial(*from);
}

void Material_EnableKeyword(MonoObject* self, MonoString* keyword)
{
    Material* material = Self(self);
    material->EnableKeyword(StringArgument(keyword));
}

void Material_DisableKeyword(MonoObject* self, MonoString* keyword)
{
    Material* material = Self(self);
    material->DisableKeyword(StringArgument(keyword));
}

MonoArray* Material_get_shaderKeywords(MonoObject* self)
{
    // Builds a new managed array for each call, so a script that edits the array has to assign it
    // back for the material to change.
    return CreateScriptingStringArray(Self(self)->GetShaderKeywords());
}

void Material_set_shaderKeywords(MonoObject* self, MonoArray* keywords)
{
    std::vector<std::string> names;
    // A null array counts as length 0 and reaches the material as an empty list. A null element
    // likewise becomes an empty name.
    const int32_t count = GetScriptingArrayLengthOrZero(keywords);
    names.reserve((size_t)count);
    for (int32_t i = 0; i < count; ++i)
        names.push_back(StringArgument(reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(keywords, i))));
    // Self would raise at once, with the vector still holding memory; ResolveScriptObject returns
    // null instead and leaves time to free it. Resolving this late also means that the names are
    // converted even for a material that is gone.
    Material* material = ResolveScriptObject<Material>(self);
    if (material == nullptr)
    {
        // The names' destructor must run before the raise unwinds past this frame.
        names.clear();
        // Clearing destroys the strings but leaves the vector's own block allocated; this asks for
        // that to be released too.
        names.shrink_to_fit();
        RaiseNullException();
    }
    material->SetShaderKeywords(names);
}

// One token gives both the script-side name and the function: SHADER_CALL(Find) becomes
// "KavraEngine.Shader::Find" with the address of Shader_Find. A function here must therefore be
// named exactly like the managed method, with the class name and an underscore in front.
#define SHADER_CALL(name) {"KavraEngine.Shader::" #name, (const void*)&Shader_##name}
#define MATERIAL_CALL(name) {"KavraEngine.Material::" #name, (const void*)&Material_##name}

// The addresses are stored as plain pointers, so the compiler cannot compare a signature with its
// managed declaration. A parameter changed on one side has to be changed on the other by hand, or
// the call reads wrong arguments.
const InternalCallEntry kShaderBindings[] = {
    SHADER_CALL(Find),
    SHADER_CALL(FindBuiltin),
    SHADER_CALL(get_isSupported),
    SHADER_CALL(EnableKeyword),
    SHADER_CALL(DisableKeyword),
    SHADER_CALL(get_maximumLOD),
    SHADER_CALL(set_maximumLOD),
    SHADER_CALL(get_globalMaximumLOD),
    SHADER_CALL(set_globalMaximumLOD),
    SHADER_CALL(get_renderQueue),
    SHADER_CALL(INTERNAL_CALL_SetGlobalColor),
    SHADER_CALL(SetGlobalFloat),
    SHADER_CALL(SetGlobalTexture),
    SHADER_CALL(INTERNAL_CALL_SetGlobalMatrix),
    SHADER_CALL(SetGlobalTexGenMode),
    SHADER_CALL(SetGlobalTextureMatrixName),
    SHADER_CALL(SetGlobalBuffer),
    SHADER_CALL(PropertyToID),
    SHADER_CALL(WarmupAllShaders),
    MATERIAL_CALL(get_shader),
    MATERIAL_CALL(set_shader),
    MATERIAL_CALL(INTERNAL_CALL_SetColor),
    MATERIAL_CALL(GetColor),
    MATERIAL_CALL(SetTexture),
    MATERIAL_CALL(GetTexture),
    MATERIAL_CALL(Internal_GetTextureOffset),
    MATERIAL_CALL(Internal_GetTextureScale),
    MATERIAL_CALL(INTERNAL_CALL_SetTextureOffset),
    MATERIAL_CALL(INTERNAL_CALL_SetTextureScale),
    MATERIAL_CALL(INTERNAL_CALL_SetMatrix),
    MATERIAL_CALL(GetMatrix),
    MATERIAL_CALL(SetFloat),
    MATERIAL_CALL(GetFloat),
    MATERIAL_CALL(SetBuffer),
    MATERIAL_CALL(HasProperty),
    MATERIAL_CALL(GetTag),
    MATERIAL_CALL(Lerp),
    MATERIAL_CALL(get_passCount),
    MATERIAL_CALL(SetPass),
    MATERIAL_CALL(get_renderQueue),
    MATERIAL_CALL(set_renderQueue),
    MATERIAL_CALL(Internal_CreateWithString),
    MATERIAL_CALL(Internal_CreateWithShader),
    MATERIAL_CALL(Internal_CreateWithMaterial),
    MATERIAL_CALL(CopyPropertiesFromMaterial),
    MATERIAL_CALL(EnableKeyword),
    MATERIAL_CALL(DisableKeyword),
    MATERIAL_CALL(get_shaderKeywords),
    MATERIAL_CALL(set_shaderKeywords),
};
// 19 Shader calls and 30 Material calls. An entry that is forgotten or listed twice stops the
// build, and adding a call means raising this number as well.
static_assert(sizeof(kShaderBindings) / sizeof(kShaderBindings[0]) == 49, "Shader and Material have 49 calls");
#undef SHADER_CALL
#undef MATERIAL_CALL
} // namespace

// Hands out the record itself and not a copy, so a caller can change or reset the current pass
// through it.
ScriptCurrentPass& GetScriptCurrentPass()
{
    return s_CurrentPass;
}

// Null has two causes: no pass was ever set, which is logged here, or the last SetPass gave no
// channels, which passes silently. The caller has to skip the draw in both cases.
const VertexChannelBindings* GetScriptCurrentPassChannelsForDraw()
{
    if (s_CurrentPass.shaderInstanceID == 0)
    {
        ErrorString("Render requires material.SetPass before!");
        return nullptr;
    }
    return s_CurrentPass.channels;
}

// Null removes the filter, and Material_SetPass then skips the question.
void SetScriptPassFilterFunction(ScriptPassFilterFunction* function)
{
    s_PassFilter = function;
}

// Has to run before a script calls one of these methods, because the runtime finds the native
// functions through the registered names.
void RegisterShaderBindings()
{
    RegisterInternalCallTable(kShaderBindings, int(sizeof(kShaderBindings) / sizeof(kShaderBindings[0])));
}
