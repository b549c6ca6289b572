// KavraEngine.GUIElement, GUILayer, GUIText and GUITexture. Most calls read or write one field;
// the rest call the element's own operation.
#include "Runtime/GUIElements/GUIElementBindings.h"

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GUIElements/GUIText.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"

namespace
{
// Negative -> 0, above 1 -> 255, else c x 255; then rounded by + 0.5. NaN counts as 0.
uint8_t ColorChannelToByte(float c)
{
    // The negated test also catches NaN, which must not reach the integer conversion below.
    if (!(c >= 0.0f))
        return 0;
    if (c > 1.0f)
        return 255;
    // 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
    return (uint8_t)(c * 255.0f + 0.5f);
}

// The GUI's RectOffset record: four ints, left, right, top, bottom.
struct BorderRecord
{
    // The record travels as an untyped pointer and is cast to this struct, so the order and size
    // of the fields must match what the RectOffset binding creates.
    int32_t left, right, top, bottom;
};

// ---- GUIElement

mono_bool GUIElement_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position, MonoObject* camera)
{
    // The position's z is ignored. The result of ResolveScriptSelf is used without a null check,
    // here and in the calls below, so they depend on it yielding an object.
    Camera* resolved = ResolveScriptObject<Camera>(camera);
    GUIElement* element = ResolveScriptSelf<GUIElement>(self);
    return element->HitTest(Vector2f(position->x, position->y), GetCameraOrWindowRect(resolved));
}

Rectf GUIElement_GetScreenRect(MonoObject* self, MonoObject* camera)
{
    Camera* resolved = ResolveScriptObject<Camera>(camera);
    GUIElement* element = ResolveScriptSelf<GUIElement>(self);
    return element->GetScreenRect(GetCameraOrWindowRect(resolved));
}

// ---- GUILayer

MonoObject* GUILayer_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position)
{
    // Only x and y of the position count. No hit becomes a managed null.
    GUIElement* hit = ResolveScriptSelf<GUILayer>(self)->HitTest(Vector2f(position->x, position->y));
    return hit != nullptr ? GetOrCreateScriptingWrapper(hit) : nullptr;
}

// ---- GUITexture

GUITexture* Texture_(MonoObject* self)
{
    return ResolveScriptSelf<GUITexture>(self);
}

void GUITexture_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = Texture_(self)->GetColor();
}

void GUITexture_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    Texture_(self)->SetColor(*value);
}

MonoObject* GUITexture_get_texture(MonoObject* self)
{
    Texture* texture = Texture_(self)->GetTexture();
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

void GUITexture_set_texture(MonoObject* self, MonoObject* value)
{
    GUITexture* element = Texture_(self);
    // A null value, or a wrapper with ID 0, clears the texture. So does an object that is not a
    // Texture, because the cast then yields null.
    const int32_t id = value != nullptr ? GetInstanceIDFromManagedWrapper(value) : 0;
    element->SetTexture(id != 0 ? dynamic_cast<Texture*>(Object::IDToPointer(id)) : nullptr);
}

void GUITexture_INTERNAL_get_pixelInset(MonoObject* self, Rectf* value)
{
    *value = Texture_(self)->GetPixelInset();
}

void GUITexture_INTERNAL_set_pixelInset(MonoObject* self, const Rectf* value)
{
    Texture_(self)->SetPixelInset(*value);
}

MonoObject* GUITexture_get_border(MonoObject* self)
{
    GUITexture* element = Texture_(self);
    const ScriptRecordBinding* binding = GetScriptRecordBinding(kScriptRecordRectOffset);
    MonoClass* klass = GetEngineScriptClass("RectOffset", true);
    // Both lookups are checked before anything is created, so a failure here returns null with no
    // half-built object.
    if (binding == nullptr || klass == nullptr)
        return nullptr;
    MonoObject* offset = CreateScriptingObjectOfClass(klass);
    if (offset == nullptr)
        return nullptr;
    // The new record is filled from the element and then attached to the managed object; this
    // function does not free it. Script gets a copy of the borders: changing it has no effect on
    // the element until it is passed to set_border.
    BorderRecord* record = static_cast<BorderRecord*>(binding->create());
    element->GetBorders(record->left, record->right, record->top, record->bottom);
    SetScriptRecordPointer(offset, record);
    return offset;
}

void GUITexture_set_border(MonoObject* self, MonoObject* value)
{
    GUITexture* element = Texture_(self);
    const BorderRecord* record = static_cast<const BorderRecord*>(GetScriptRecordPointer(value));
    // Raised before the element changes. The line after it reads the record, so this call must not
    // return.
    if (record == nullptr)
        RaiseNullException();
    element->SetBorders(record->left, record->right, record->top, record->bottom);
}

// ---- GUIText

GUIText* Text_(MonoObject* self)
{
    return ResolveScriptSelf<GUIText>(self);
}

MonoString* GUIText_get_text(MonoObject* self)
{
    return CreateScriptingStringFromStdString(Text_(self)->m_Text);
}

void GUIText_set_text(MonoObject* self, MonoString* value)
{
    GUIText* text = Text_(self);
    text->m_Text = ScriptingStringToStdString(value);
}

MonoObject* GUIText_get_material(MonoObject* self)
{
    GUIText* text = Text_(self);
    Material* material = text->GetMaterial();
    // Reached only when neither the text, its font nor the default font could supply a material.
    if (material == nullptr)
        material = dynamic_cast<Material*>(GetBuiltinResourceManager().GetResource(ClassID_Material, "Font.mat"));
    if (material == nullptr)
        return nullptr;
    // Reading the property can therefore change the element: when a different material comes back,
    // it is stored in the text below, and the next read starts from that instance instead of the
    // original.
    Material* instance = Material::GetInstanceForRenderer(material, text, true);
    if (instance == nullptr)
        return nullptr;
    if (instance != material)
        text->SetMaterial(PPtr<Material>(instance->GetInstanceID()));
    return GetOrCreateScriptingWrapper(instance);
}

void GUIText_set_material(MonoObject* self, MonoObject* value)
{
    GUIText* text = Text_(self);
    Material* material = ResolveScriptObject<Material>(value);
    // Null stores ID 0, which makes GUIText::GetFontAndMaterial turn to the font's own material,
    // then to the default font's.
    text->SetMaterial(PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0));
}

MonoObject* GUIText_get_font(MonoObject* self)
{
    // GetFont falls back to the default font, so script can read a font that was never assigned.
    Font* font = Text_(self)->GetFont();
    return font != nullptr ? GetOrCreateScriptingWrapper(font) : nullptr;
}

void GUIText_set_font(MonoObject* self, MonoObject* value)
{
    GUIText* text = Text_(self);
    // Only the ID is stored; whether it names a Font is checked when GUIText resolves it, and
    // anything else then counts as no font. GUITexture_set_texture differs in resolving its object
    // at once.
    text->SetFont(PPtr<Font>(value != nullptr ? GetInstanceIDFromManagedWrapper(value) : 0));
}

void GUIText_Internal_GetPixelOffset(MonoObject* self, Vector2f* value)
{
    *value = Text_(self)->m_PixelOffset;
}

void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const Vector2f* value)
{
    Text_(self)->m_PixelOffset = *value;
}

// The accessors from here on just read or write a field. Nothing needs invalidating after a write,
// because GUIText::GetLayout passes the current values to the mesh cache on every call. Alignment
// and anchor are 16-bit fields, so their setters narrow the int.
int32_t GUIText_get_alignment(MonoObject* self) { return Text_(self)->m_Alignment; }
void GUIText_set_alignment(MonoObject* self, int32_t value) { Text_(self)->m_Alignment = (int16_t)value; }
int32_t GUIText_get_anchor(MonoObject* self) { return Text_(self)->m_Anchor; }
void GUIText_set_anchor(MonoObject* self, int32_t value) { Text_(self)->m_Anchor = (int16_t)value; }
float GUIText_get_lineSpacing(MonoObject* self) { return Text_(self)->m_LineSpacing; }
void GUIText_set_lineSpacing(MonoObject* self, float value) { Text_(self)->m_LineSpacing = value; }
float GUIText_get_tabSize(MonoObject* self) { return Text_(self)->m_TabSize; }
void GUIText_set_tabSize(MonoObject* self, float value) { Text_(self)->m_TabSize = value; }
int32_t GUIText_get_fontSize(MonoObject* self) { return Text_(self)->m_FontSize; }
void GUIText_set_fontSize(MonoObject* self, int32_t value) { Text_(self)->m_FontSize = value; }
int32_t GUIText_get_fontStyle(MonoObject* self) { return Text_(self)->m_FontStyle; }
void GUIText_set_fontStyle(MonoObject* self, int32_t value) { Text_(self)->m_FontStyle = value; }
mono_bool GUIText_get_richText(MonoObject* self) { return Text_(self)->m_RichText; }
// mono_bool is an integer type; any non-zero value counts as true.
void GUIText_set_richText(MonoObject* self, mono_bool value) { Text_(self)->m_RichText = value != 0; }

void GUIText_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    // The colour is held as bytes, so a value set from script comes back rounded: 0.5 is stored as
    // 128 and read as about 0.502.
    const ColorRGBA32 c = Text_(self)->m_Color;
    *value = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void GUIText_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    // Channels outside 0 to 1 are clamped here, so a brighter colour is not kept.
    Text_(self)->m_Color = ColorRGBA32(ColorChannelToByte(value->r), ColorChannelToByte(value->g),
                                       ColorChannelToByte(value->b), ColorChannelToByte(value->a));
}

// Builds the managed name and the function name from the same two words: (GUIText, get_font) gives
// "KavraEngine.GUIText::get_font" and GUIText_get_font. A function must therefore be named class,
// underscore, method. The cast to const void* drops the signature, so the compiler cannot notice a
// mismatch with the managed declaration; parameters and return type have to be kept in step by
// hand.
#define KAVRA_ICALL(klass, name) {"KavraEngine." #klass "::" #name, (const void*)&klass##_##name}
const InternalCallEntry kGUIElementBindings[] = {
    KAVRA_ICALL(GUIElement, INTERNAL_CALL_HitTest),
    KAVRA_ICALL(GUIElement, GetScreenRect),
    KAVRA_ICALL(GUITexture, INTERNAL_get_color),
    KAVRA_ICALL(GUITexture, INTERNAL_set_color),
    KAVRA_ICALL(GUITexture, get_texture),
    KAVRA_ICALL(GUITexture, set_texture),
    KAVRA_ICALL(GUITexture, INTERNAL_get_pixelInset),
    KAVRA_ICALL(GUITexture, INTERNAL_set_pixelInset),
    KAVRA_ICALL(GUITexture, get_border),
    KAVRA_ICALL(GUITexture, set_border),
    KAVRA_ICALL(GUIText, get_text),
    KAVRA_ICALL(GUIText, set_text),
    KAVRA_ICALL(GUIText, get_material),
    KAVRA_ICALL(GUIText, set_material),
    KAVRA_ICALL(GUIText, Internal_GetPixelOffset),
    KAVRA_ICALL(GUIText, INTERNAL_CALL_Internal_SetPixelOffset),
    KAVRA_ICALL(GUIText, get_font),
    KAVRA_ICALL(GUIText, set_font),
    KAVRA_ICALL(GUIText, get_alignment),
    KAVRA_ICALL(GUIText, set_alignment),
    KAVRA_ICALL(GUIText, get_anchor),
    KAVRA_ICALL(GUIText, set_anchor),
    KAVRA_ICALL(GUIText, get_lineSpacing),
    KAVRA_ICALL(GUIText, set_lineSpacing),
    KAVRA_ICALL(GUIText, get_tabSize),
    KAVRA_ICALL(GUIText, set_tabSize),
    KAVRA_ICALL(GUIText, get_fontSize),
    KAVRA_ICALL(GUIText, set_fontSize),
    KAVRA_ICALL(GUIText, get_fontStyle),
    KAVRA_ICALL(GUIText, set_fontStyle),
    KAVRA_ICALL(GUIText, get_richText),
    KAVRA_ICALL(GUIText, set_richText),
    KAVRA_ICALL(GUIText, INTERNAL_get_color),
    KAVRA_ICALL(GUIText, INTERNAL_set_color),
    KAVRA_ICALL(GUILayer, INTERNAL_CALL_HitTest),
};
#undef KAVRA_ICALL
} // namespace

void RegisterGUIElementBindings()
{
    // The count comes from the array itself, so a new row needs no other change. The table has
    // static storage and stays valid after this call.
    RegisterInternalCallTable(kGUIElementBindings, int(sizeof(kGUIElementBindings) / sizeof(kGUIElementBindings[0])));
}
