// KavraEngine.LightmapSettings.lightmaps and the conversion of KavraEngine.LightmapData: each of its
// two texture fields is the wrapper of the engine texture (null for none). Without a loaded level's
// settings the getter gives an empty array and the setter changes nothing.
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingArrays.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/LightmapSettings.h"

namespace
{
// Managed class and the two field handles that the getter and setter need. Both fields being
// non-null implies klass is non-null, because they are looked up only once the class is found.
struct LightmapDataClass
{
    MonoClass* klass = nullptr;
    MonoClassField* lightmap = nullptr;
    MonoClassField* indirect = nullptr;
};

// Looked up for the engine assembly loaded now (a reload brings a new image).
LightmapDataClass GetLightmapDataClass()
{
    // Cache key: the handles in s_Class are valid only for this image, so a changed image pointer
    // is what triggers a new lookup.
    static MonoImage* s_Image = nullptr;
    static LightmapDataClass s_Class;
    MonoImage* image = GetEngineAssemblyImage();
    if (image != s_Image)
    {
        s_Image = image;
        // Emptied before the lookup, so handles from the previous image cannot survive when the
        // new image is null or lacks the class. A failed lookup is cached too and is not repeated
        // until the image changes.
        s_Class = LightmapDataClass();
        if (image != nullptr)
            s_Class.klass = mono_class_from_name(image, "KavraEngine", "LightmapData");
        if (s_Class.klass != nullptr)
        {
            s_Class.lightmap = mono_class_get_field_from_name(s_Class.klass, "m_Lightmap");
            s_Class.indirect = mono_class_get_field_from_name(s_Class.klass, "m_IndirectLightmap");
        }
    }
    return s_Class;
}

// Reads one texture reference as an instance ID, the form SetInstanceID takes. A null reference,
// or one that does not resolve to a Texture2D, becomes 0.
int32_t TextureFieldToInstanceID(MonoObject* data, MonoClassField* field)
{
    MonoObject* wrapper = nullptr;
    // For a reference field Mono writes the object pointer through the address given, hence
    // &wrapper.
    mono_field_get_value(data, field, &wrapper);
    const Texture2D* texture = ResolveScriptObject<Texture2D>(wrapper);
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

MonoArray* LightmapSettings_get_lightmaps()
{
    const LightmapDataClass type = GetLightmapDataClass();
    // A missing class or field gives null, since no array of that type can be filled. That differs
    // from the empty array returned when only the settings are absent.
    if (type.klass == nullptr || type.lightmap == nullptr || type.indirect == nullptr)
        return nullptr;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    static const std::vector<LightmapData> s_None;
    return VectorToScriptingClassArray(settings != nullptr ? settings->GetLightmaps() : s_None, type.klass,
                                       [&type](const LightmapData& data, MonoObject* element) {
                                           // Unlike mono_field_get_value, the setter takes the
                                           // object pointer itself for a reference field, not the
                                           // address of a variable holding it.
                                           mono_field_set_value(
                                               element, type.lightmap,
                                               GetScriptingWrapperForPPtr(data.m_Lightmap));
                                           mono_field_set_value(element, type.indirect,
                                                                GetScriptingWrapperForPPtr(data.m_IndirectLightmap));
                                       });
}

// Converts the whole array before touching the settings, so a failed conversion leaves the current
// lightmaps as they were.
void LightmapSettings_set_lightmaps(MonoArray* array)
{
    const LightmapDataClass type = GetLightmapDataClass();
    if (type.lightmap == nullptr || type.indirect == nullptr)
        return;
    bool converted = false;
    {
        std::vector<LightmapData> lightmaps;
        converted = ScriptingClassArrayToVector(array, lightmaps, [&type](MonoObject* element, LightmapData& data) {
            data.m_Lightmap.SetInstanceID(TextureFieldToInstanceID(element, type.lightmap));
            data.m_IndirectLightmap.SetInstanceID(TextureFieldToInstanceID(element, type.indirect));
        });
        if (converted)
        {
            // Looked up after the conversion, so an array that cannot be converted raises whether
            // or not settings exist. SetLightmaps also rebuilds the resolved texture table, so the
            // table matches the new list on return.
            if (LightmapSettings* settings = GetLightmapSettingsPtr())
                settings->SetLightmaps(lightmaps);
        }
    }
    // Raised once the vector is gone: the raise unwinds past destructors.
    if (!converted)
        RaiseIfNull(nullptr);
}

// The colour space the lightmaps were baked in is fixed by the bake.
void LightmapSettings_set_bakedColorSpace(int32_t)
{
}

// Each name must match the managed declaration. The casts to const void* hide signatures from the
// compiler, so a changed parameter list here has to be matched by hand on the managed side.
const InternalCallEntry kLightmapSettingsBindings[] = {
    {"KavraEngine.LightmapSettings::get_lightmaps", (const void*)&LightmapSettings_get_lightmaps},
    {"KavraEngine.LightmapSettings::set_lightmaps", (const void*)&LightmapSettings_set_lightmaps},
    {"KavraEngine.LightmapSettings::set_bakedColorSpace", (const void*)&LightmapSettings_set_bakedColorSpace},
};
} // namespace

void RegisterLightmapSettingsBindings()
{
    RegisterInternalCallTable(kLightmapSettingsBindings,
                              (int)(sizeof(kLightmapSettingsBindings) / sizeof(kLightmapSettingsBindings[0])));
}
