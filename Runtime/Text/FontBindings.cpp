// KavraEngine.Font: creating fonts from scripts, their material, names, characters and requests.
#include "Runtime/Text/FontBindings.h"

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"

namespace
{
// KavraEngine.CharacterInfo as the runtime lays it out.
struct ScriptingCharacterInfo
{
    // Elements of managed arrays are read and written through this struct directly, so field order
    // and widths may change only together with the managed type.
    int32_t index;
    Rectf uv;
    Rectf vert;
    float width;
    int32_t size;
    int32_t style;
    uint8_t flipped;
};

// Callers use the returned pointer unchecked: when no Font stands behind the wrapper, the managed
// null exception has to leave the call here, before anything is dereferenced.
Font* ResolveFont(MonoObject* self)
{
    Font* font = static_cast<Font*>(ScriptingWrapperToObject(self, ClassID_Font));
    if (font == nullptr)
        RaiseNullException();
    return font;
}

void Font_Internal_CreateFont(MonoObject* self, MonoString* name)
{
    Object* object = Object::Produce(ClassID_Font, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return;
    Font* font = static_cast<Font*>(object);
    // A produced object gets its defaults and its load step by hand before anything else touches
    // it; the name follows, with a null string stored as an empty one.
    font->Reset();
    font->SmartReset();
    font->PostLoad(0);
    const std::string text = name != nullptr ? ScriptingStringRefToStdString(name) : std::string();
    font->SetName(text.c_str());
    // Connected last, so scripts reach the font only once it is set up and named.
    ConnectManagedWrapperToObject(self, font);
}

MonoObject* Font_get_material(MonoObject* self)
{
    Font* font = ResolveFont(self);
    const int32_t id = font->GetMaterial().GetInstanceID();
    Object* material = id != 0 ? Object::IDToPointer(id) : nullptr;
    // The stored reference may be unset (id 0), may no longer lead to an object or may lead to one
    // of another class; scripts get null in all three cases.
    if (material == nullptr || !Object::IsDerivedFromClassID(material->GetClassID(), ClassID_Material))
        return nullptr;
    return GetOrCreateScriptingWrapper(material);
}

void Font_set_material(MonoObject* self, MonoObject* material)
{
    Font* font = ResolveFont(self);
    // A null material is stored as id 0, which the getter above turns back into null.
    font->SetMaterial(PPtr<Material>(material != nullptr ? GetInstanceIDFromManagedWrapper(material) : 0));
}

MonoBoolean Font_HasCharacter(MonoObject* self, uint16_t c)
{
    return ResolveFont(self)->HasCharacter(c, 0, 0);
}

MonoArray* Font_get_fontNames(MonoObject* self)
{
    return CreateScriptingStringArray(ResolveFont(self)->GetFontNames());
}

void Font_set_fontNames(MonoObject* self, MonoArray* names)
{
    Font* font = ResolveFont(self);
    std::vector<std::string> list;
    const int32_t count = GetScriptingArrayLengthOrZero(names);
    for (int32_t i = 0; i < count; ++i)
    {
        // Elements are object references, one pointer apart: with 8-byte pointers element 2 lies
        // at offset 16. A null element becomes an empty string, which keeps later names at their
        // positions.
        MonoString* name = *reinterpret_cast<MonoString**>(GetScriptingArrayStart(names) + sizeof(void*) * (size_t)i);
        list.push_back(name != nullptr ? ScriptingStringRefToStdString(name) : std::string());
    }
    font->SetFontNames(list);
}

MonoArray* Font_get_characterInfo(MonoObject* self)
{
    Font* font = ResolveFont(self);
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->characterInfo == nullptr)
        RaiseNullException();
    const int32_t count = (int32_t)font->GetCharacterInfos().size();
    MonoArray* array = CreateScriptingArray(common->characterInfo, count);
    // The allocation may have run managed code.
    font = ResolveFont(self);
    const dynamic_array<CharacterInfo>& infos = font->GetCharacterInfos();
    ScriptingCharacterInfo* out = reinterpret_cast<ScriptingCharacterInfo*>(GetScriptingArrayStart(array));
    // Bounded by both lengths, because the list may have changed since the array was sized: extra
    // entries are left out, and missing ones leave the tail as allocated.
    for (int32_t i = 0; i < count && (size_t)i < infos.size(); ++i)
    {
        const CharacterInfo& in = infos[(size_t)i];
        out[i] = ScriptingCharacterInfo{(int32_t)in.index, in.uv, in.vert, in.width, in.size, in.style,
                                        (uint8_t)(in.flipped ? 1 : 0)};
    }
    return array;
}

void Font_set_characterInfo(MonoObject* self, MonoArray* infos)
{
    Font* font = ResolveFont(self);
    const int32_t count = GetScriptingArrayLengthOrZero(infos);
    dynamic_array<CharacterInfo> list(kMemFont);
    const ScriptingCharacterInfo* in = count > 0 ? reinterpret_cast<const ScriptingCharacterInfo*>(GetScriptingArrayStart(infos)) : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        CharacterInfo info;
        info.index = (uint32_t)in[i].index;
        info.uv = in[i].uv;
        info.vert = in[i].vert;
        info.width = in[i].width;
        info.size = in[i].size;
        info.style = in[i].style;
        // Any nonzero byte counts as true, while the getter writes just 0 or 1.
        info.flipped = in[i].flipped != 0;
        list.push_back(info);
    }
    font->SetCharacterInfos(list);
}

void Font_RequestCharactersInTexture(MonoObject* self, MonoString* characters, int32_t size, int32_t style)
{
    Font* font = ResolveFont(self);
    if (characters == nullptr)
        return;
    const int32_t length = mono_string_length(characters);
    // Copied as UTF-16 units into native memory; each unit is later handled as a character code of
    // its own, so a surrogate pair arrives as two codes.
    std::vector<uint16_t> text((size_t)length);
    if (length > 0)
        memcpy(text.data(), mono_string_chars(characters), sizeof(uint16_t) * (size_t)length);
    // The result is dropped, so scripts are not told here when the characters do not fit.
    font->RequestCharactersInTexture(text.data(), length, size, style);
}

MonoBoolean Font_GetCharacterInfo(MonoObject* self, uint16_t ch, ScriptingCharacterInfo* info, int32_t size,
                                  int32_t style)
{
    Font* font = ResolveFont(self);
    // Glyphs not yet in the texture are not requested here; on false the caller's struct stays
    // untouched.
    if (!font->HasCharacterInTexture(ch, size, style))
        return false;
    bool flipped = false;
    Rectf vert(0, 0, 0, 0), uv(0, 0, 0, 0);
    font->GetCharacterRenderInfo(ch, size, style, vert, uv, flipped);
    info->index = ch;
    // Size and style echo the request, so a size of 0 comes back as 0.
    info->size = size;
    info->style = style;
    info->vert = vert;
    info->uv = uv;
    info->flipped = flipped ? 1 : 0;
    info->width = font->GetCharacterWidth(ch, size, style);
    return true;
}

// The casts drop the signatures, so each function's parameters have to match the managed
// declaration named beside it; the compiler cannot catch a mismatch.
const InternalCallEntry kFontBindings[] = {
    {"KavraEngine.Font::Internal_CreateFont", (const void*)&Font_Internal_CreateFont},
    {"KavraEngine.Font::get_material", (const void*)&Font_get_material},
    {"KavraEngine.Font::set_material", (const void*)&Font_set_material},
    {"KavraEngine.Font::HasCharacter", (const void*)&Font_HasCharacter},
    {"KavraEngine.Font::get_fontNames", (const void*)&Font_get_fontNames},
    {"KavraEngine.Font::set_fontNames", (const void*)&Font_set_fontNames},
    {"KavraEngine.Font::get_characterInfo", (const void*)&Font_get_characterInfo},
    {"KavraEngine.Font::set_characterInfo", (const void*)&Font_set_characterInfo},
    {"KavraEngine.Font::RequestCharactersInTexture", (const void*)&Font_RequestCharactersInTexture},
    {"KavraEngine.Font::GetCharacterInfo", (const void*)&Font_GetCharacterInfo},
};
} // namespace

void RegisterFontBindings()
{
    RegisterInternalCallTable(kFontBindings, int(sizeof(kFontBindings) / sizeof(kFontBindings[0])));
}
