// KavraEngine.ProceduralMaterial and ProceduralTexture: thin calls from scripts to the procedural
// classes. Strings are converted before the object is resolved (a raise unwinds past these frames).
#include "Runtime/ProceduralMaterials/ProceduralScriptBindings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
struct ScriptVector4
{
    float x, y, z, w;
};

ProceduralMaterial* Self(MonoObject* self)
{
    return ResolveScriptSelf<ProceduralMaterial>(self);
}
ProceduralTexture* SelfTexture(MonoObject* self)
{
    return ResolveScriptSelf<ProceduralTexture>(self);
}

void SetFieldObject(MonoObject* object, MonoClass* klass, const char* name, MonoObject* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}
template<class T>
void SetFieldValue(MonoObject* object, MonoClass* klass, const char* name, T value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, &value);
}

MonoArray* PM_GetProceduralPropertyDescriptions(MonoObject* self)
{
    ProceduralMaterial* material = Self(self);
    MonoClass* klass = GetEngineAssemblyImage() != nullptr
                           ? mono_class_from_name(GetEngineAssemblyImage(), "KavraEngine", "ProceduralPropertyDescription")
                           : nullptr;
    if (klass == nullptr)
        return nullptr;
    MutexAutoLock lock(SubstanceInputLock());
    std::vector<SubstanceInput>& inputs = material->GetInputs();
    MonoArray* array = CreateScriptingArray(klass, (int32_t)inputs.size());
    MonoClass* stringClass = mono_get_string_class();
    for (size_t i = 0; i < inputs.size() && array != nullptr; ++i)
    {
        const SubstanceInput& input = inputs[i];
        MonoObject* d = CreateScriptingObjectOfClass(klass);
        if (d == nullptr)
            continue;
        SetFieldObject(d, klass, "name", (MonoObject*)CreateScriptingStringFromStdString(input.name));
        SetFieldObject(d, klass, "label", (MonoObject*)CreateScriptingStringFromStdString(input.label));
        SetFieldObject(d, klass, "group", (MonoObject*)CreateScriptingStringFromStdString(input.group));
        SetFieldValue<int32_t>(d, klass, "type", input.type);
        SetFieldValue<MonoBoolean>(d, klass, "hasRange", (input.flags & kSubstanceInputClamp) != 0);
        SetFieldValue<float>(d, klass, "minimum", input.minimum);
        SetFieldValue<float>(d, klass, "maximum", input.maximum);
        SetFieldValue<float>(d, klass, "step", input.step);
        MonoArray* labels = CreateScriptingArray(stringClass, (int32_t)input.enumValues.size());
        for (size_t e = 0; e < input.enumValues.size() && labels != nullptr; ++e)
            SetScriptingArrayElement(labels, (int32_t)e, (MonoObject*)CreateScriptingStringFromStdString(input.enumValues[e].text));
        SetFieldObject(d, klass, "enumOptions", (MonoObject*)labels);
        SetScriptingArrayElement(array, (int32_t)i, d);
    }
    return array;
}

MonoBoolean PM_HasProceduralProperty(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    return Self(self)->HasProceduralProperty(n);
}
MonoBoolean PM_GetProceduralBoolean(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    return Self(self)->GetProceduralBoolean(n);
}
void PM_SetProceduralBoolean(MonoObject* self, MonoString* name, MonoBoolean value)
{
    const std::string n = ScriptingStringRefToStdString(name);
    Self(self)->SetProceduralBoolean(n, value != 0);
}
float PM_GetProceduralFloat(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    return Self(self)->GetProceduralFloat(n);
}
void PM_SetProceduralFloat(MonoObject* self, MonoString* name, float value)
{
    const std::string n = ScriptingStringRefToStdString(name);
    Self(self)->SetProceduralFloat(n, value);
}
ScriptVector4 PM_GetProceduralVector(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    float v[4];
    Self(self)->GetProceduralVector(n, v);
    return {v[0], v[1], v[2], v[3]};
}
void PM_INTERNAL_CALL_SetProceduralVector(MonoObject* self, MonoString* name, const ScriptVector4* value)
{
    const std::string n = ScriptingStringRefToStdString(name);
    const float v[4] = {value->x, value->y, value->z, value->w};
    Self(self)->SetProceduralVector(n, v);
}
ScriptVector4 PM_GetProceduralColor(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    float v[4];
    Self(self)->GetProceduralColor(n, v);
    return {v[0], v[1], v[2], v[3]};
}
void PM_INTERNAL_CALL_SetProceduralColor(MonoObject* self, MonoString* name, const ScriptVector4* value)
{
    const std::string n = ScriptingStringRefToStdString(name);
    const float v[4] = {value->x, value->y, value->z, value->w};
    Self(self)->SetProceduralColor(n, v);
}
int32_t PM_GetProceduralEnum(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    return Self(self)->GetProceduralEnum(n);
}
void PM_SetProceduralEnum(MonoObject* self, MonoString* name, int32_t index)
{
    const std::string n = ScriptingStringRefToStdString(name);
    Self(self)->SetProceduralEnum(n, index);
}
MonoObject* PM_GetProceduralTexture(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    return GetOrCreateScriptingWrapper(Self(self)->GetProceduralTexture(n));
}
void PM_SetProceduralTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    const std::string n = ScriptingStringRefToStdString(name);
    ProceduralMaterial* material = Self(self);
    material->SetProceduralTexture(n, ResolveScriptObject<Texture2D>(texture));
}
MonoBoolean PM_IsProceduralPropertyCached(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    return Self(self)->IsProceduralPropertyCached(n);
}
void PM_CacheProceduralProperty(MonoObject* self, MonoString* name, MonoBoolean value)
{
    const std::string n = ScriptingStringRefToStdString(name);
    Self(self)->CacheProceduralProperty(n, value != 0);
}
void PM_ClearCache(MonoObject* self)
{
    Self(self)->ClearCache();
}
int32_t PM_get_cacheSize(MonoObject* self)
{
    return Self(self)->GetProceduralCacheSize();
}
void PM_set_cacheSize(MonoObject* self, int32_t size)
{
    Self(self)->SetProceduralCacheSize(size);
}
int32_t PM_get_animationUpdateRate(MonoObject* self)
{
    return Self(self)->GetAnimationUpdateRate();
}
void PM_set_animationUpdateRate(MonoObject* self, int32_t rate)
{
    Self(self)->SetAnimationUpdateRate(rate);
}
void PM_RebuildTextures(MonoObject* self)
{
    Self(self)->RebuildTextures();
}
void PM_RebuildTexturesImmediately(MonoObject* self)
{
    Self(self)->RebuildTexturesImmediately();
}
MonoBoolean PM_get_isProcessing(MonoObject* self)
{
    return Self(self)->IsProcessing();
}
void PM_StopRebuilds()
{
    ProceduralMaterial::StopRebuilds();
}
MonoBoolean PM_get_isLoadTimeGenerated(MonoObject* self)
{
    ProceduralMaterial* material = Self(self);
    if ((material->GetFlags() & kProceduralAnimated) != 0)
        return true;
    return material->GetLoadingBehavior() != kProceduralLoadNothing;
}
void PM_set_isLoadTimeGenerated(MonoObject* self, MonoBoolean value)
{
    Self(self)->SetLoadingBehavior(value != 0 ? kProceduralLoadGenerate : kProceduralLoadNothing);
}
int32_t PM_get_loadingBehavior(MonoObject* self)
{
    return Self(self)->GetLoadingBehavior();
}
MonoBoolean PM_get_isSupported()
{
    return ProceduralMaterial::IsSupported();
}
int32_t PM_get_substanceProcessorUsage()
{
    return ProceduralMaterial::GetSubstanceProcessorUsage();
}
void PM_set_substanceProcessorUsage(int32_t usage)
{
    ProceduralMaterial::SetSubstanceProcessorUsage(usage);
}
MonoString* PM_get_preset(MonoObject* self)
{
    return CreateScriptingStringFromStdString(Self(self)->GetPreset());
}
void PM_set_preset(MonoObject* self, MonoString* text)
{
    const std::string t = ScriptingStringRefToStdString(text);
    Self(self)->SetPreset(t);
}
MonoArray* PM_GetGeneratedTextures(MonoObject* self)
{
    ProceduralMaterial* material = Self(self);
    MonoClass* textureClass = GetEngineAssemblyImage() != nullptr
                                  ? mono_class_from_name(GetEngineAssemblyImage(), "KavraEngine", "Texture")
                                  : nullptr;
    if (textureClass == nullptr)
        return nullptr;
    std::vector<PPtr<ProceduralTexture>>& textures = material->GetTextureReferences();
    MonoArray* array = CreateScriptingArray(textureClass, (int32_t)textures.size());
    for (size_t i = 0; i < textures.size() && array != nullptr; ++i)
        SetScriptingArrayElement(array, (int32_t)i,
                                 GetScriptingWrapperForInstanceID(textures[i].GetInstanceID(), ClassID_ProceduralTexture));
    return array;
}
MonoObject* PM_GetGeneratedTexture(MonoObject* self, MonoString* name)
{
    const std::string n = ScriptingStringRefToStdString(name);
    ProceduralMaterial* material = Self(self);
    for (const PPtr<ProceduralTexture>& reference : material->GetTextureReferences())
    {
        if (reference.IsNull())
            continue;
        ProceduralTexture* texture = dynamic_cast<ProceduralTexture*>(Object::IDToPointer(reference.GetInstanceID()));
        if (texture != nullptr && n == texture->GetName())
            return GetOrCreateScriptingWrapper(texture);
    }
    return nullptr;
}
MonoBoolean PM_get_isReadable(MonoObject* self)
{
    return (Self(self)->GetFlags() & kProceduralReadable) != 0;
}
void PM_set_isReadable(MonoObject* self, MonoBoolean value)
{
    ProceduralMaterial* material = Self(self);
    material->SetFlags(value != 0 ? material->GetFlags() | kProceduralReadable : material->GetFlags() & ~(uint32_t)kProceduralReadable);
}

int32_t PT_GetProceduralOutputType(MonoObject* self)
{
    return SelfTexture(self)->GetType();
}
MonoObject* PT_GetProceduralMaterial(MonoObject* self)
{
    return GetOrCreateScriptingWrapper(SelfTexture(self)->GetMaterial());
}
MonoBoolean PT_HasBeenGenerated(MonoObject* self)
{
    return SelfTexture(self)->GetUploadState() == ProceduralTexture::kUploadGenerated;
}
MonoArray* PT_GetPixels32(MonoObject* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Sizes in 64 bits: the product of two script numbers can pass the array limit.
    const int64_t count = (int64_t)std::max(1, blockWidth) * (int64_t)std::max(1, blockHeight);
    if (common == nullptr || count > INT32_MAX)
        return nullptr;
    MonoArray* array = CreateScriptingArray(common->color32, (int32_t)count);
    if (array == nullptr)
        return nullptr;
    SelfTexture(self)->GetPixels32(x, y, blockWidth, blockHeight, GetScriptingArrayElements<ColorRGBA32>(array),
                                   (uint64_t)count);
    return array;
}

#define PM_CALL(name) {"KavraEngine.ProceduralMaterial::" #name, (const void*)&PM_##name}
#define PT_CALL(name) {"KavraEngine.ProceduralTexture::" #name, (const void*)&PT_##name}
const InternalCallEntry kProceduralBindings[] = {
    PM_CALL(GetProceduralPropertyDescriptions),
    PM_CALL(HasProceduralProperty),
    PM_CALL(GetProceduralBoolean),
    PM_CALL(SetProceduralBoolean),
    PM_CALL(GetProceduralFloat),
    PM_CALL(SetProceduralFloat),
    PM_CALL(GetProceduralVector),
    PM_CALL(INTERNAL_CALL_SetProceduralVector),
    PM_CALL(GetProceduralColor),
    PM_CALL(INTERNAL_CALL_SetProceduralColor),
    PM_CALL(GetProceduralEnum),
    PM_CALL(SetProceduralEnum),
    PM_CALL(GetProceduralTexture),
    PM_CALL(SetProceduralTexture),
    PM_CALL(IsProceduralPropertyCached),
    PM_CALL(CacheProceduralProperty),
    PM_CALL(ClearCache),
    PM_CALL(get_cacheSize),
    PM_CALL(set_cacheSize),
    PM_CALL(get_animationUpdateRate),
    PM_CALL(set_animationUpdateRate),
    PM_CALL(RebuildTextures),
    PM_CALL(RebuildTexturesImmediately),
    PM_CALL(get_isProcessing),
    PM_CALL(StopRebuilds),
    PM_CALL(get_isLoadTimeGenerated),
    PM_CALL(set_isLoadTimeGenerated),
    PM_CALL(get_loadingBehavior),
    PM_CALL(get_isSupported),
    PM_CALL(get_substanceProcessorUsage),
    PM_CALL(set_substanceProcessorUsage),
    PM_CALL(get_preset),
    PM_CALL(set_preset),
    PM_CALL(GetGeneratedTextures),
    PM_CALL(GetGeneratedTexture),
    PM_CALL(get_isReadable),
    PM_CALL(set_isReadable),
    PT_CALL(GetProceduralOutputType),
    PT_CALL(GetProceduralMaterial),
    PT_CALL(HasBeenGenerated),
    PT_CALL(GetPixels32),
};
static_assert(sizeof(kProceduralBindings) / sizeof(kProceduralBindings[0]) == 41, "every procedural call has its entry");

void RegisterProceduralBindings()
{
    RegisterInternalCallTable(kProceduralBindings, (int)(sizeof(kProceduralBindings) / sizeof(kProceduralBindings[0])));
}
} // namespace

void InstallProceduralScriptBindings()
{
    static bool s_Added = false;
    if (!s_Added)
        AddModuleICallRegistration(&RegisterProceduralBindings);
    s_Added = true;
}

int GetProceduralScriptBindingCount()
{
    return (int)(sizeof(kProceduralBindings) / sizeof(kProceduralBindings[0]));
}
