// KavraEngine.TextMesh: the text, font and layout settings and the colour of text meshes. Setters
// store and rebuild the mesh only when the value changes; none clamps.
#include "Runtime/Text/TextMeshBindings.h"

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"

namespace
{
// The bindings below turn their managed object into the native component here and use the result
// without a null test, so they rely on ResolveScriptSelf not to return null.
TextMesh* Self(MonoObject* self)
{
    return ResolveScriptSelf<TextMesh>(self);
}

// Negative -> 0, above 1 -> 255, else c x 255; then rounded by + 0.5. NaN, which no byte holds,
// counts as 0.
uint8_t ColorChannelToByte(float c)
{
    // The test is written as a negation because every comparison with NaN is false: c < 0.0f would
    // let NaN through to the cast below, where converting it to an integer is undefined.
    if (!(c >= 0.0f))
        return 0;
    // Cuts off values the byte cast could not hold. Exactly 1 passes on to the formula and still
    // ends at 255, since 255.5 is truncated.
    if (c > 1.0f)
        return 255;
    // The cast truncates, so the added half makes it round to nearest: 0.5 gives 127.5 + 0.5 =
    // 128, and 0.2 gives 51.
    return (uint8_t)(c * 255.0f + 0.5f);
}

MonoString* TextMesh_get_text(MonoObject* self)
{
    return CreateScriptingStringFromStdString(Self(self)->GetText());
}

void TextMesh_set_text(MonoObject* self, MonoString* value)
{
    // Resolved in a statement of its own, so the component is looked up before the managed string
    // is converted, whatever order the compiler picks inside a call expression.
    TextMesh* textMesh = Self(self);
    textMesh->SetText(ScriptingStringToStdString(value));
}

MonoObject* TextMesh_get_font(MonoObject* self)
{
    // This is the font in effect, not the stored reference: with no font set, scripts get the
    // built-in one. GetFontReference would tell the two cases apart.
    Font* font = Self(self)->GetFont();
    return font != nullptr ? GetOrCreateScriptingWrapper(font) : nullptr;
}

void TextMesh_set_font(MonoObject* self, MonoObject* value)
{
    TextMesh* textMesh = Self(self);
    // A null from the script becomes instance ID 0, the empty reference, after which GetFont falls
    // back to the built-in font. Otherwise only the ID is taken from the wrapper; the font object
    // itself is not touched here.
    textMesh->SetFont(PPtr<Font>(value != nullptr ? GetInstanceIDFromManagedWrapper(value) : 0));
}

int32_t TextMesh_get_fontSize(MonoObject* self)
{
    return Self(self)->GetFontSize();
}

void TextMesh_set_fontSize(MonoObject* self, int32_t value)
{
    Self(self)->SetFontSize(value);
}

int32_t TextMesh_get_fontStyle(MonoObject* self)
{
    return Self(self)->GetFontStyle();
}

void TextMesh_set_fontStyle(MonoObject* self, int32_t value)
{
    // Passed on at its full 32 bits, unlike alignment and anchor, whose fields are 16 bits wide.
    Self(self)->SetFontStyle(value);
}

float TextMesh_get_offsetZ(MonoObject* self)
{
    return Self(self)->GetOffsetZ();
}

void TextMesh_set_offsetZ(MonoObject* self, float value)
{
    Self(self)->SetOffsetZ(value);
}

int32_t TextMesh_get_alignment(MonoObject* self)
{
    return Self(self)->GetAlignment();
}

void TextMesh_set_alignment(MonoObject* self, int32_t value)
{
    // Narrowed before the call, so SetAlignment compares and stores 16-bit values; the getter
    // widens the field back to the script's 32-bit integer.
    Self(self)->SetAlignment((int16_t)value);
}

int32_t TextMesh_get_anchor(MonoObject* self)
{
    return Self(self)->GetAnchor();
}

void TextMesh_set_anchor(MonoObject* self, int32_t value)
{
    Self(self)->SetAnchor((int16_t)value);
}

float TextMesh_get_characterSize(MonoObject* self)
{
    return Self(self)->GetCharacterSize();
}

void TextMesh_set_characterSize(MonoObject* self, float value)
{
    Self(self)->SetCharacterSize(value);
}

float TextMesh_get_lineSpacing(MonoObject* self)
{
    return Self(self)->GetLineSpacing();
}

void TextMesh_set_lineSpacing(MonoObject* self, float value)
{
    Self(self)->SetLineSpacing(value);
}

float TextMesh_get_tabSize(MonoObject* self)
{
    return Self(self)->GetTabSize();
}

void TextMesh_set_tabSize(MonoObject* self, float value)
{
    Self(self)->SetTabSize(value);
}

mono_bool TextMesh_get_richText(MonoObject* self)
{
    return Self(self)->GetRichText();
}

void TextMesh_set_richText(MonoObject* self, mono_bool value)
{
    // Any nonzero value counts as true, so the component sees a plain bool to compare with its
    // field.
    Self(self)->SetRichText(value != 0);
}

void TextMesh_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    // The colour is stored as bytes, so a script reads back the rounded value: 0.5 was stored as
    // 128 and returns as about 0.502. Writing that back gives 128 again, so a read followed by a
    // write changes nothing.
    const ColorRGBA32 c = Self(self)->GetColor();
    *value = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void TextMesh_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    TextMesh* textMesh = Self(self);
    // All four channels are converted before SetColor compares, so two float colours that round to
    // the same bytes count as equal and cause no rebuild.
    textMesh->SetColor(ColorRGBA32(ColorChannelToByte(value->r), ColorChannelToByte(value->g),
                                   ColorChannelToByte(value->b), ColorChannelToByte(value->a)));
}

// Each row pairs a managed method's full name with its function. The cast to const void* drops the
// signature, so the compiler cannot notice a mismatch: parameters and return type must be kept in
// step with the managed declaration by hand. Colours go through pointers, under INTERNAL_ names.
const InternalCallEntry kTextMeshBindings[] = {
    {"KavraEngine.TextMesh::get_text", (const void*)&TextMesh_get_text},
    {"KavraEngine.TextMesh::set_text", (const void*)&TextMesh_set_text},
    {"KavraEngine.TextMesh::get_font", (const void*)&TextMesh_get_font},
    {"KavraEngine.TextMesh::set_font", (const void*)&TextMesh_set_font},
    {"KavraEngine.TextMesh::get_fontSize", (const void*)&TextMesh_get_fontSize},
    {"KavraEngine.TextMesh::set_fontSize", (const void*)&TextMesh_set_fontSize},
    {"KavraEngine.TextMesh::get_fontStyle", (const void*)&TextMesh_get_fontStyle},
    {"KavraEngine.TextMesh::set_fontStyle", (const void*)&TextMesh_set_fontStyle},
    {"KavraEngine.TextMesh::get_offsetZ", (const void*)&TextMesh_get_offsetZ},
    {"KavraEngine.TextMesh::set_offsetZ", (const void*)&TextMesh_set_offsetZ},
    {"KavraEngine.TextMesh::get_alignment", (const void*)&TextMesh_get_alignment},
    {"KavraEngine.TextMesh::set_alignment", (const void*)&TextMesh_set_alignment},
    {"KavraEngine.TextMesh::get_anchor", (const void*)&TextMesh_get_anchor},
    {"KavraEngine.TextMesh::set_anchor", (const void*)&TextMesh_set_anchor},
    {"KavraEngine.TextMesh::get_characterSize", (const void*)&TextMesh_get_characterSize},
    {"KavraEngine.TextMesh::set_characterSize", (const void*)&TextMesh_set_characterSize},
    {"KavraEngine.TextMesh::get_lineSpacing", (const void*)&TextMesh_get_lineSpacing},
    {"KavraEngine.TextMesh::set_lineSpacing", (const void*)&TextMesh_set_lineSpacing},
    {"KavraEngine.TextMesh::get_tabSize", (const void*)&TextMesh_get_tabSize},
    {"KavraEngine.TextMesh::set_tabSize", (const void*)&TextMesh_set_tabSize},
    {"KavraEngine.TextMesh::get_richText", (const void*)&TextMesh_get_richText},
    {"KavraEngine.TextMesh::set_richText", (const void*)&TextMesh_set_richText},
    {"KavraEngine.TextMesh::INTERNAL_get_color", (const void*)&TextMesh_INTERNAL_get_color},
    {"KavraEngine.TextMesh::INTERNAL_set_color", (const void*)&TextMesh_INTERNAL_set_color},
};
} // namespace

void RegisterTextMeshBindings()
{
    // The count comes from the array itself, so a new row needs no change here.
    RegisterInternalCallTable(kTextMeshBindings, int(sizeof(kTextMeshBindings) / sizeof(kTextMeshBindings[0])));
}
