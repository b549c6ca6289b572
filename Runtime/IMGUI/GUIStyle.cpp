/*
 * Draws and measures GUI content with a style, and looks up the fonts, materials and skin it
 * needs. Drawing by control ID first works out hover, active and focus, then goes on to the
 * general Draw, which snaps the rect to pixels, picks a style state and draws background before
 * content. Text meshes come from a shared cache, and LayoutContent places text and image inside
 * the padding. The measuring methods build the same kind of mesh without drawing it. Drawing
 * changes the global clip rect and the device's view matrix, so the methods that narrow or replace
 * them put them back afterwards.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIState.h"
#include <mono/metadata/object.h>

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Fonts and skins are held by instance ID, so an unloaded one is loaded again when next resolved.
int32_t s_DefaultFont = 0;
// The default is the built-in font, loaded at its first use (a game that draws no text never reads
// it or makes its glyph texture).
bool s_DefaultIsBuiltin = false;
// 0 means not looked up yet, here as in the other cached instance IDs.
int32_t s_BuiltinFont = 0;
bool s_BuiltinFontMissingLogged = false;
int32_t s_BuiltinSkins[3] = {0, 0, 0};

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    // Tints multiply channel by channel, so a white GUI colour leaves the style's colour as it is.
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Disabled controls draw at half alpha.
ColorRGBAf EnabledAlpha(const GUIState& state, ColorRGBAf c)
{
    if (state.enabled == 0)
        c.a *= 0.5f;
    return c;
}

float NearestStylePixel(float v)
{
    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. Shapes therefore round
    // the same way on both sides of the origin, which std::round would not do.
    return std::floor(v + 0.5f);
}

Texture* ResolveTexture(int32_t instanceID)
{
    return PPtr<Texture>(instanceID).Get();
}

Vector2f TextureSize(const Texture* texture)
{
    // A missing image gets size zero, which LayoutContent and CalcSize read as no image.
    if (texture == nullptr)
        return Vector2f(0.0f, 0.0f);
    if (const Texture2D* t2d = dynamic_cast<const Texture2D*>(texture))
        return Vector2f((float)t2d->GetDataWidth(), (float)t2d->GetDataHeight());
    return Vector2f((float)texture->GetGLWidth(), (float)texture->GetGLHeight());
}

// The scale that fits an image (iw, ih) into (w, h), within 0 and 1; 0 when it has no size.
float FitScale(float w, float h, float iw, float ih)
{
    if (iw <= 0.0f || ih <= 0.0f)
        return 0.0f;
    // Images shrink but do not grow. A 200 by 100 image in a 100 by 100 box gets min(1, 0.5) =
    // 0.5, and a 20 by 20 image there stays at 1.
    return std::clamp(std::min(h / ih, w / iw), 0.0f, 1.0f);
}

Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.GetXMax(), b.GetXMax()), y1 = std::min(a.GetYMax(), b.GetYMax());
    // Rects that do not meet give size zero instead of a negative one: spans 0 to 10 and 20 to 30
    // give x0 = 20, x1 = 10 and width 0. DrawContent tests for this.
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

// Every texture the styles draw goes through here: backgrounds, images and solid fills.
void DrawStyleTexture(const Rectf& rect, Texture* texture, const RectOffset& border, const ColorRGBAf& color,
                      Material* material)
{
    // The material is null when its shader could not be loaded; the error has been logged by then,
    // so the draw is just dropped.
    if (material == nullptr)
        return;
    // The nine-slice form sets the material's passes itself.
    DrawGUITexture(rect, texture, border.left, border.right, border.top, border.bottom, ColorRGBA32(color), material);
}

// A solid fill: the white built-in texture times the colour.
void DrawFill(const Rectf& rect, const ColorRGBAf& color)
{
    if (Texture2D* white = DefaultTextures::White())
        DrawStyleTexture(rect, white, RectOffset(), color, GetGUIBlendMaterial());
}

Material* CreateGUIMaterial(const char* shaderName)
{
    Shader* shader = static_cast<Shader*>(GetBuiltinResourceManager().GetResource(ClassID_Shader, shaderName));
    InitializeGUIClipTexture();
    if (shader == nullptr)
    {
        ErrorStringFormat("The GUI shader %s could not be loaded", shaderName);
        return nullptr;
    }
    return Material::CreateMaterial(*shader, 13);
}

Material* GetOrCreateGUIMaterial(int32_t& instanceID, const char* shaderName)
{
    // The cached ID is resolved at every call, so a material that has been destroyed is simply
    // made again. After a failure the ID is 0 and the next call tries once more.
    if (Material* material = PPtr<Material>(instanceID).Get())
        return material;
    Material* material = CreateGUIMaterial(shaderName);
    instanceID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

int32_t s_BlendMaterial = 0, s_TextMaterial = 0, s_BlitMaterial = 0;
} // namespace

// --- Content ---

namespace
{
UTF16String ManagedTextField(MonoObject* managed, MonoClassField* field)
{
    // Stays null when the class has no such field or the string is null; both cases give empty
    // text.
    MonoString* text = nullptr;
    if (field != nullptr)
        mono_field_get_value(managed, field, &text);
    if (text == nullptr)
        return UTF16String();
    return UTF16String(reinterpret_cast<const uint16_t*>(mono_string_chars(text)), mono_string_length(text));
}
} // namespace

void GUIContent::FromManaged(MonoObject* managed, GUIContent& out)
{
    // Cleared before anything is read, so a reused record keeps nothing of its former content,
    // even when the managed object is null.
    out.text = UTF16String();
    out.tooltip = UTF16String();
    out.image = 0;
    if (managed == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        return;
    }
    MonoClass* klass = mono_object_get_class(managed);
    out.text = ManagedTextField(managed, mono_class_get_field_from_name(klass, "m_Text"));
    out.tooltip = ManagedTextField(managed, mono_class_get_field_from_name(klass, "m_Tooltip"));
    MonoObject* image = nullptr;
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "m_Image"))
        mono_field_get_value(managed, field, &image);
    // The image is kept as an instance ID, not as a pointer, and resolved when it is laid out or
    // drawn. Anything that is not a texture counts as no image.
    if (Object* texture = ScriptingWrapperToObject(image, ClassID_Texture))
        out.image = dynamic_cast<Texture*>(texture) != nullptr ? texture->GetInstanceID() : 0;
}

// --- Materials ---

Material* GetGUIBlendMaterial()
{
    return GetOrCreateGUIMaterial(s_BlendMaterial, "Internal-GUITextureClip.shader");
}

Material* GetGUITextMaterial()
{
    return GetOrCreateGUIMaterial(s_TextMaterial, "Internal-GUITextureClipText.shader");
}

Material* GetGUIBlitMaterial()
{
    return GetOrCreateGUIMaterial(s_BlitMaterial, "Internal-GUITextureBlit.shader");
}

// --- Fonts and skins ---

Font* GUIStyle::GetBuiltinDefaultFont()
{
    // The cached font is tried first; the resource manager is asked only at the first use or after
    // the font has gone.
    if (Font* font = PPtr<Font>(s_BuiltinFont).Get())
        return font;
    Object* found = GetBuiltinResourceManager().GetResource(ClassID_Font, "Arial.ttf");
    Font* font = dynamic_cast<Font*>(found);
    if (font == nullptr)
    {
        // Once: text is drawn every frame.
        if (!s_BuiltinFontMissingLogged)
            LogString("Couldn't load default font or font material!");
        s_BuiltinFontMissingLogged = true;
        return nullptr;
    }
    s_BuiltinFont = font->GetInstanceID();
    return font;
}

void GUIStyle::SetDefaultFont(Font* font)
{
    // Null does not mean no font: it selects the built-in one, which is still not loaded until
    // GetDefaultFont needs it.
    s_DefaultIsBuiltin = font == nullptr;
    s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

Font* GUIStyle::GetDefaultFont()
{
    if (s_DefaultIsBuiltin)
        return GetBuiltinDefaultFont();
    // Null until SetDefaultFont has been called, since the ID is 0 and the built-in flag is off;
    // GetCurrentFont covers that case.
    return PPtr<Font>(s_DefaultFont).Get();
}

Font* GUIStyle::GetCurrentFont() const
{
    // The order is the style's own font, the default font, then the built-in one. Callers must
    // still handle null, which comes back when the built-in font cannot be loaded either.
    if (Font* own = font.Get())
        return own;
    if (Font* fallback = GetDefaultFont())
        return fallback;
    return GetBuiltinDefaultFont();
}

float GUIStyle::GetLineHeight() const
{
    Font* current = GetCurrentFont();
    return current != nullptr ? current->GetLineSpacing(fontSize) : 0.0f;
}

MonoBehaviour* GetBuiltinGUISkin(int32_t index)
{
    // Valid indexes are 0 to 2, the size of s_BuiltinSkins. The range is checked before the array
    // is read.
    if (index < 0 || index > 2)
        return nullptr;
    if (MonoBehaviour* skin = PPtr<MonoBehaviour>(s_BuiltinSkins[index]).Get())
        return skin;
    // The player ships only the game skin.
    if (index != 0)
        return nullptr;
    Object* found = GetBuiltinResourceManager().GetResource(ClassID_MonoBehaviour, "GameSkin/GameSkin.guiskin");
    MonoBehaviour* skin = dynamic_cast<MonoBehaviour*>(found);
    s_BuiltinSkins[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    return skin;
}

void ResetGUIStyleGlobals()
{
    // Only forgets the IDs and destroys no object. Each one is looked up or made anew at its next
    // use.
    s_DefaultFont = s_BuiltinFont = 0;
    s_DefaultIsBuiltin = false;
    s_BuiltinFontMissingLogged = false;
    s_BuiltinSkins[0] = s_BuiltinSkins[1] = s_BuiltinSkins[2] = 0;
    s_BlendMaterial = s_TextMaterial = s_BlitMaterial = 0;
}

// --- State choice ---

const GUIStyleState& GUIStyle::GetStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                              bool hasKeyboardFocus) const
{
    // The states are read as two runs of four, in the order normal, hover, active, focused, one
    // run starting at kNormal and the other at kOnNormal. Changing the order of the enum would
    // break the offsets 1 to 3 below.
    const GUIStyleState* s = on ? &states[kOnNormal] : &states[kNormal];
    const GUIStyleState& sNormal = s[0];
    const GUIStyleState& sHover = s[1];
    const GUIStyleState& sActive = s[2];
    const GUIStyleState& sFocused = s[3];
    const GUIStyleState* pick = nullptr;
    // Later tests override earlier ones, so active beats focus and focus beats hover. A state
    // takes part only when it has a background; one that sets just a text colour is passed over.
    if (isHover && sHover.HasBackground())
        pick = &sHover;
    if (hasKeyboardFocus)
    {
        // A focused control without a focused background borrows the hover one, even when the
        // mouse is elsewhere.
        if (sFocused.HasBackground())
            pick = &sFocused;
        else if (sHover.HasBackground())
            pick = &sHover;
    }
    // A pressed control shows its active look only while it is hovered too, so dragging off it
    // shows that a release would not count.
    if (isActive && isHover && sActive.HasBackground())
        pick = &sActive;
    const GUIStyleState& offNormal = states[kNormal];
    if (!on)
    {
        // A disabled control that is off shows the normal state, whatever was picked above.
        if (state.enabled == 0)
            pick = &offNormal;
        return pick != nullptr && pick->HasBackground() ? *pick : offNormal;
    }
    const GUIStyleState* result = &sNormal;
    if (pick != nullptr && pick->HasBackground() && state.enabled != 0)
        result = pick;
    // An on control falls back twice: from the picked state to on-normal, then to off-normal. A
    // style with backgrounds only for normal and hover therefore looks normal when on, hovered or
    // not.
    return result->HasBackground() ? *result : offNormal;
}

// --- Text ---

GeneratedTextMesh* GUIStyle::GetGeneratedText(const Rectf& rect, const GUIContent& content, const ColorRGBAf& color) const
{
    Font* current = GetCurrentFont();
    const Rectf r = GetPadding().Remove(rect);
    // Stays 0 when the style does not wrap words.
    float wrapWidth = 0.0f;
    if (wordWrap)
    {
        // Word wrap with an image-only style has no text to lay out, so the result is null and
        // callers must test for it.
        if (imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = r.width;
        if (imagePosition == kImageLeft)
        {
            const Vector2f image = TextureSize(ResolveTexture(content.image));
            // The text wraps beside the scaled image. With 200 by 20 left inside the padding and a
            // 40 by 40 image, the scale is 0.5, the image takes 20, and the text wraps at 180.
            if (image.x > 0.0f && image.y > 0.0f)
                wrapWidth -= NearestStylePixel(image.x * FitScale(r.width, r.height, image.x, image.y));
        }
    }
    return GeneratedTextMeshCache::Get(content.text, current, alignment, kAlignmentFromAnchor, wrapWidth, 16.0f, 1.0f,
                                       richText, true, ColorRGBA32(color), fontSize, fontStyle);
}

GeneratedTextMesh* GUIStyle::GetGeneratedText(const GUIState& state, const Rectf& rect, const GUIContent& content) const
{
    // Takes the normal state's text colour, whereas DrawContent passes in the colour of the state
    // it picked.
    const ColorRGBAf color = EnabledAlpha(state, Multiply(Multiply(state.color, state.contentColor), states[kNormal].textColor));
    return GetGeneratedText(rect, content, color);
}

GeneratedTextMesh* GUIStyle::GetMeasuringText(const Rectf& rect, const GUIContent& content) const
{
    // Measuring also works while no GUI state exists; the text colour then goes in without the GUI
    // tints.
    if (const GUIState* state = GetGUIStatePtr())
        return GetGeneratedText(*state, rect, content);
    return GetGeneratedText(rect, content, states[kNormal].textColor);
}

// --- Content placement ---

GUIStyle::ContentLayout GUIStyle::LayoutContent(const Rectf& rect, Vector2f image, Vector2f text) const
{
    // The share of the free space that goes to the left of and above the content, for the nine
    // anchors row by row from the upper left. Index 4 is the centre, and index 8 puts all free
    // space before the content.
    static const float kAlign[9][2] = {{0, 0}, {0.5f, 0}, {1, 0}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f},
                                       {0, 1}, {0.5f, 1}, {1, 1}};
    const Rectf c = GetPadding().Remove(rect);
    float iw = image.x, ih = image.y;
    const float tw = text.x, th = text.y;
    ContentLayout out;
    Vector2f total;
    switch (imagePosition)
    {
        case kImageLeft:
            if (iw > 0.0f)
            {
                // The text keeps its size and the image takes what is left. With a 100 by 20 area,
                // text 60 wide and an 80 by 40 image, both limits give 0.5, so the image becomes
                // 40 by 20. Text wider than the area makes the second limit negative, and the
                // clamp then removes the image.
                const float t = ih > 0.0f ? std::clamp(std::min(c.height / ih, (c.width - tw) / iw), 0.0f, 1.0f) : 0.0f;
                iw = NearestStylePixel(iw * t);
                ih = NearestStylePixel(ih * t);
            }
            total = Vector2f(iw + tw, std::max(th, ih));
            break;
        case kImageAbove:
            if (iw > 0.0f)
            {
                // The same with the axes swapped: the image may fill the width, but only the
                // height that the text leaves.
                const float t = ih > 0.0f ? std::clamp(std::min(c.width / iw, (c.height - th) / ih), 0.0f, 1.0f) : 0.0f;
                iw = NearestStylePixel(iw * t);
                ih = NearestStylePixel(ih * t);
            }
            total = Vector2f(std::max(tw, iw), ih + th);
            break;
        case kImageOnly:
            if (iw > 0.0f && ih > 0.0f)
            {
                // The cap of 1 keeps a small image at its own size: 32 by 32 in a 64 by 64 area is
                // not enlarged.
                const float t = std::min(std::min(c.height / ih, c.width / iw), 1.0f);
                iw = NearestStylePixel(iw * t);
                ih = NearestStylePixel(ih * t);
            }
            total = Vector2f(iw, ih);
            break;
        default:
            total = Vector2f(tw, th);
            break;
    }
    // An alignment outside 0 to 8 is treated as upper left, so the table is not read out of range.
    const int a = alignment >= 0 && alignment < 9 ? alignment : 0;
    // The origin is rounded to a whole pixel. With an area 101 wide at x 10, content 50 wide and
    // centre alignment, 25.5 + 10 + 0.5 gives 36. Content larger than the area makes the free
    // space negative, so centred content sticks out on both sides.
    const float ox = std::floor((c.width - total.x) * kAlign[a][0] + c.x + contentOffset.x + 0.5f);
    const float oy = std::floor((c.height - total.y) * kAlign[a][1] + c.y + contentOffset.y + 0.5f);
    out.total = total;
    switch (imagePosition)
    {
        case kImageLeft:
            if (iw > 0.0f)
                out.imageRect = Rectf(ox, oy + (total.y - ih) * 0.5f, iw, ih);
            // One pixel separates the text from the image; it is not counted in the total width.
            // Parts with no width leave their rect unset, and DrawContent skips them.
            if (tw > 0.0f)
                out.textRect = Rectf(iw > 0.0f ? ox + iw + 1.0f : ox, oy + (total.y - th) * 0.5f, tw, th);
            break;
        case kImageAbove:
        case kImageOnly:
            // Image and text are each centred in the total width, which is that of the wider one,
            // so they line up under any alignment.
            if (iw > 0.0f)
                out.imageRect = Rectf(std::floor((total.x - iw) * 0.5f + ox + 0.5f), oy, iw, ih);
            if (imagePosition == kImageAbove && tw > 0.0f)
                out.textRect = Rectf(std::floor((total.x - tw) * 0.5f + ox + 0.5f), oy + ih, tw, th);
            break;
        default:
            if (tw > 0.0f)
                out.textRect = Rectf(ox, oy, tw, th);
            break;
    }
    return out;
}

// --- Drawing ---

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    // A fixed size other than 0 replaces the caller's size; 0 means the rect decides.
    const float width = fixedWidth != 0.0f ? fixedWidth : rect.width;
    const float height = fixedHeight != 0.0f ? fixedHeight : rect.height;
    // The edges are rounded, not the size, so neighbours that share an edge meet without a gap. A
    // rect at 0.4 with width 10.3 covers 0 to 11, and one that starts at 10.7 begins at 11.
    const float x0 = NearestStylePixel(rect.x), x1 = NearestStylePixel(rect.x + width);
    const float y0 = NearestStylePixel(rect.y), y1 = NearestStylePixel(rect.y + height);
    const Rectf r(x0, y0, x1 - x0, y1 - y0);
    // Only vertical culling: scroll views are tall, rarely wide.
    const Rectf& visible = state.clipStack.GetVisibleRect();
    // Compared after rounding and strictly, so a control that just touches the visible edge is
    // still drawn.
    if (y1 < visible.y || y0 > visible.y + visible.height)
        return;
    // Hover is dropped while the shared flag forbids it. As the active look needs hover as well,
    // that is then hidden too.
    const GUIStyleState& look = GetStyleState(state, isHover && state.GetControlIDs().hoverAllowed, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, look);
    DrawContent(state, r, content, look);
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const
{
    const Vector2f mouse = state.GetCurrentEvent().mousePosition;
    const bool inRect = rect.Contains(mouse.x, mouse.y);
    const bool hot = controlID == state.GetControlIDs().hotControl;
    bool hover = false;
    // mouseUsed is set for any control under the mouse inside the clip, even if another control is
    // hot. The hover look is then held back, so a drag does not light up the controls it crosses.
    if (inRect && state.clipStack.GetEnabled())
    {
        state.mouseUsed = 1;
        hover = hot || state.GetControlIDs().hotControl == 0;
    }
    const bool enabled = state.enabled != 0;
    // Active leaves out the clip test, but GetStyleState also wants hover, so a hot control under
    // a clipped mouse does not look pressed.
    const bool active = hot && inRect && enabled;
    const bool keyboardFocus = controlID == state.keyboardControl && enabled && state.showKeyboardFocus != 0;
    Draw(state, rect, content, hover, active, on, keyboardFocus);
    // Each call replaces the tooltip set before, so where controls overlap the one drawn last
    // provides the text.
    if (content.tooltip.length > 0)
    {
        if (hot || hover || active)
            state.SetMouseTooltip(content.tooltip);
        if (keyboardFocus)
            state.SetKeyboardTooltip(content.tooltip);
    }
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& r, const GUIStyleState& look) const
{
    // Set before the background is looked up, so the clip rect is up to date even for a style
    // without a background.
    SetGUIClipRect(state.clipStack.GetVisibleRect());
    Texture2D* background = look.background.Get();
    if (background == nullptr)
        return;
    const ColorRGBAf color = EnabledAlpha(state, Multiply(state.color, state.backgroundColor));
    // The overflow offsets enlarge the drawn image beyond the control's rect, while layout and
    // mouse tests keep the rect itself. The border offsets give the parts that the nine-slice
    // drawing keeps unstretched.
    DrawStyleTexture(offsets[kOverflow].Add(r), background, offsets[kBorder], color, GetGUIBlendMaterial());
}

Rectf GUIStyle::ContentClipRect(const GUIState& state, const Rectf& rect) const
{
    Rectf c = GetPadding().Remove(rect);
    // The clip area moves with the content by both offsets, and is then cut to the visible rect so
    // that content cannot show outside the enclosing clip.
    c.x += contentOffset.x + clipOffset.x;
    c.y += contentOffset.y + clipOffset.y;
    return Intersect(state.clipStack.GetVisibleRect(), c);
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& r, const GUIContent& content, const GUIStyleState& look) const
{
    const ColorRGBAf base = Multiply(state.color, state.contentColor);
    const ColorRGBAf textColor = EnabledAlpha(state, Multiply(base, look.textColor));
    const ColorRGBAf imageColor = EnabledAlpha(state, base);
    GeneratedTextMesh* text = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    // Text that is empty or hidden keeps size zero, and LayoutContent then leaves its rect empty.
    if (imagePosition != kImageOnly && content.text.length > 0)
    {
        text = GetGeneratedText(r, content, textColor);
        if (text != nullptr)
            textSize = Vector2f(text->textRect.width, text->textRect.height);
    }
    Texture* image = imagePosition != kTextOnly ? ResolveTexture(content.image) : nullptr;
    const ContentLayout layout = LayoutContent(r, TextureSize(image), textSize);

    const Rectf c = GetPadding().Remove(r);
    bool contentClip = false;
    // The narrower clip is used only when the content is larger than the padded area. Content that
    // fits is clipped by the visible rect alone, even if an offset pushes it into the padding.
    if (clipping != 0 && (layout.total.x > c.width || layout.total.y > c.height))
    {
        const Rectf clip = ContentClipRect(state, r);
        // Nothing of the content can show, so the method leaves before it changes the clip rect
        // and has nothing to restore.
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
        SetGUIClipRect(clip);
        contentClip = true;
    }
    else
        SetGUIClipRect(state.clipStack.GetVisibleRect());
    // Text goes first, so an image that overlaps it lies on top.
    if (layout.textRect.width > 0.0f && text != nullptr)
        DrawText(layout.textRect, *text);
    if (layout.imageRect.width > 0.0f && image != nullptr)
        DrawStyleTexture(layout.imageRect, image, RectOffset(), imageColor, GetGUIBlendMaterial());
    // The clip rect is global and stays for the next draw, so the narrow one must not be left
    // behind.
    if (contentClip)
        SetGUIClipRect(state.clipStack.GetVisibleRect());
}

void GUIStyle::DrawText(const Rectf& textRect, GeneratedTextMesh& text) const
{
    Material* material = GetGUITextMaterial();
    Font* current = GetCurrentFont();
    // The font is needed for its glyph texture, the material for the passes; without either no
    // text is drawn.
    if (material == nullptr || current == nullptr)
        return;
    Object* fontTexture = current->GetTexture().Get();
    // A font without a texture of its own lends the main texture of its material instead.
    if (fontTexture == nullptr)
    {
        if (Material* fontMaterial = current->GetMaterial().Get())
            fontTexture = fontMaterial->GetTexture(FastPropertyName("_MainTex"));
    }
    static const FastPropertyName kColor("_Color"), kMainTex("_MainTex");
    // The text colour is in the vertices.
    material->SetColor(kColor, ColorRGBAf(1, 1, 1, 1));
    material->SetTexture(kMainTex, fontTexture);

    GfxDevice& device = GetGfxDevice();
    // The text is moved into place through the view matrix, not through its vertices, so one
    // cached mesh can be drawn at different positions. Both matrices are saved because the draws
    // that follow expect the old ones.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Vector2f offset = text.GetTextOffset(textRect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view);
    const Shader* shader = material->GetShader();
    // A negative index, or a missing shader, is taken as subshader 0 before the cast to unsigned.
    const int32_t subShader = shader != nullptr ? std::max(shader->GetActiveSubShaderIndex(), 0) : 0;
    const int32_t passCount = material->GetPassCount();
    for (int32_t pass = 0; pass < passCount; ++pass)
    {
        // A pass that yields no channel bindings is skipped, as the mesh cannot be rendered
        // without them.
        if (const VertexChannelBindings* bindings = material->SetPass((uint32_t)pass, (uint32_t)subShader))
            text.Render(*bindings);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int32_t first, int32_t last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    const float width = fixedWidth != 0.0f ? fixedWidth : rect.width;
    const float height = fixedHeight != 0.0f ? fixedHeight : rect.height;
    // Unlike Draw, this rounds position and size separately and does no culling: x 0.4 with width
    // 10.3 gives a width of 10 here and 11 there.
    const Rectf r(NearestStylePixel(rect.x), NearestStylePixel(rect.y), NearestStylePixel(width), NearestStylePixel(height));
    const GUIStyleState& look = GetStyleState(state, isHover && state.GetControlIDs().hoverAllowed, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, look);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawComposition(state, r, content, look, first, last);
            // The composed range is underlined instead of filled. Setting first to last makes the
            // next call draw just a caret at its end.
            first = last;
        }
        // Comes after the background and before the content, so the fill lies behind the letters.
        DrawSelection(state, r, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(state, r, content, look);
}

void GUIStyle::DrawSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                             const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (state.enabled == 0)
        return;
    const float lineHeight = GetLineHeight();
    Rectf area = GetPadding().Remove(rect);
    if (clipping != 0)
    {
        // With clipping on, area becomes the visible part of the content, so full-width fills
        // below stop at that edge and not at the padding.
        area = ContentClipRect(state, rect);
        SetGUIClipRect(area);
    }
    const float left = area.x, right = area.GetXMax();
    // GetCursorPixelPosition adds clipOffset and this takes it off again, so only contentOffset
    // shifts the caret and the selection.
    auto position = [&](int32_t i) { return GetCursorPixelPosition(rect, content, i) - clipOffset; };
    if (first == last)
    {
        Vector2f p = position(first);
        // A caret behind the last character may land on the right edge of the rect, where it would
        // not be seen; one pixel to the left keeps it inside.
        if (first == content.text.length && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawFill(Rectf(p.x, p.y, 1.0f, lineHeight), Multiply(cursorColor, state.color));
    }
    else
    {
        const ColorRGBAf color = Multiply(selectionColor, state.color);
        // The ends are put in order, so a selection made backwards looks the same.
        const Vector2f a = position(std::min(first, last));
        const Vector2f b = position(std::max(first, last));
        if (a.y == b.y)
            DrawFill(Rectf(a.x, a.y, b.x - a.x + 1.0f, lineHeight), color);
        else
        {
            // Several lines need up to three fills. With left 10, right 110, line height 16, a at
            // (40, 0) and b at (30, 48), the first covers 40 to 110, the middle one starts at y 16
            // with height 32, and the last covers 10 to 31. For two adjoining lines the middle
            // height is 0.
            DrawFill(Rectf(a.x, a.y, right - a.x, lineHeight), color);
            DrawFill(Rectf(left, a.y + lineHeight, area.width, b.y - a.y - lineHeight), color);
            // A selection that ends at the start of a line marks nothing on that line.
            if (b.x != left)
                DrawFill(Rectf(left, b.y, b.x - left + 1.0f, lineHeight), color);
        }
    }
    if (clipping != 0)
        SetGUIClipRect(state.clipStack.GetVisibleRect());
}

void GUIStyle::DrawComposition(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& look,
                               int32_t first, int32_t last) const
{
    if (state.enabled == 0)
        return;
    const float lineHeight = GetLineHeight();
    Rectf area = GetPadding().Remove(rect);
    if (clipping != 0)
    {
        area = ContentClipRect(state, rect);
        SetGUIClipRect(area);
    }
    const ColorRGBAf color = Multiply(Multiply(state.color, state.contentColor), look.textColor);
    // Three percent of the line height but at least one pixel: 1 for a height of 20, 1.5 for a
    // height of 50.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float lineStep = std::ceil(lineHeight);
    auto position = [&](int32_t i) { return GetCursorPixelPosition(rect, content, i) - clipOffset; };
    const Vector2f a = position(std::min(first, last));
    const Vector2f b = position(std::max(first, last));
    auto underline = [&](float x0, float x1, float y) {
        // The underline's lower edge lies at 95 percent of the line height. For a height of 20 and
        // thickness 1 it covers y + 18 to y + 19.
        DrawFill(Rectf(x0, y + 0.95f * lineHeight - thickness, x1 - x0, thickness), color);
    };
    float x = a.x, y = a.y;
    // Bounded by the text's height; a NaN position stops at once.
    while (b.y - 0.01f > y)
    {
        // Each line before the last is underlined to the right edge. With a at y 0, b at y 32 and
        // a step of 16, the loop covers y 0 and 16, and the call after it covers 32 up to b. The
        // 0.01 keeps a rounding difference from adding a line.
        underline(x, area.GetXMax() + 1.0f, y);
        y += lineStep;
        x = area.x;
        // The line height is 0 when no font is found; y would then never reach b and the loop
        // would not end.
        if (lineStep <= 0.0f)
            break;
    }
    underline(x, b.x + 1.0f, y);
    if (clipping != 0)
        SetGUIClipRect(state.clipStack.GetVisibleRect());
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                          const ColorRGBAf& cursorColor) const
{
    if (state.enabled == 0)
        return;
    // Sets no clip rect of its own, so the caret is cut by whichever one is in force.
    const Vector2f p = GetCursorPixelPosition(rect, content, index) - clipOffset;
    DrawFill(Rectf(p.x, p.y, 1.0f, GetLineHeight()), Multiply(cursorColor, state.color));
}

// --- Measuring ---

Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    // With both sizes fixed the content cannot matter, so no text mesh is generated.
    if (fixedWidth != 0.0f && fixedHeight != 0.0f)
        return Vector2f(fixedWidth, fixedHeight);
    Vector2f text(0.0f, 0.0f);
    if (content.text.length > 0 && imagePosition != kImageOnly)
    {
        if (GeneratedTextMesh* mesh = GetMeasuringText(Rectf(0, 0, 0, 0), content))
            text = Vector2f(mesh->textRect.width, mesh->textRect.height);
    }
    const Vector2f image = imagePosition != kTextOnly ? TextureSize(ResolveTexture(content.image)) : Vector2f(0, 0);
    Vector2f size;
    switch (imagePosition)
    {
        case kImageLeft: size = Vector2f(image.x + text.x, std::max(image.y, text.y)); break;
        case kImageAbove: size = Vector2f(std::max(image.x, text.x), image.y + text.y); break;
        case kImageOnly: size = image; break;
        default: size = text; break;
    }
    const bool hasImage = image.x > 0.0f || image.y > 0.0f;
    const bool hasText = content.text.length > 0 && imagePosition != kImageOnly;
    // Empty content still gets one line of height, so an empty text field does not collapse to its
    // padding. Image-only styles are left out.
    if (!hasImage && !hasText && imagePosition != kImageOnly)
        size.y = GetLineHeight();
    const RectOffset& pad = GetPadding();
    // Padding is added to measured sizes but not to fixed ones. Text of 50 by 16 with padding 4 on
    // each side gives 58 by 24; with fixedWidth 100 it gives 100 by 24.
    return Vector2f(fixedWidth != 0.0f ? fixedWidth : size.x + (float)pad.GetHorizontal(),
                    fixedHeight != 0.0f ? fixedHeight : size.y + (float)pad.GetVertical());
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (fixedHeight != 0.0f)
        return fixedHeight;
    float textHeight = 0.0f;
    if (content.text.length > 0 && imagePosition != kImageOnly)
    {
        // Only the width is known here. The large height keeps an ordinary image from being scaled
        // down by height when GetGeneratedText works out the wrap width beside it.
        if (GeneratedTextMesh* mesh = GetMeasuringText(Rectf(0, 0, width, 1000.0f), content))
            textHeight = mesh->textRect.height;
    }
    // The image counts at its full height, not at a size scaled to the given width.
    const float imageHeight = imagePosition != kTextOnly ? TextureSize(ResolveTexture(content.image)).y : 0.0f;
    float height;
    switch (imagePosition)
    {
        case kImageLeft: height = std::max(textHeight, imageHeight); break;
        case kImageAbove: height = textHeight + imageHeight; break;
        case kImageOnly: height = imageHeight; break;
        default: height = textHeight; break;
    }
    return height + (float)GetPadding().GetVertical();
}

std::pair<float, float> GUIStyle::CalcMinMaxWidth(const GUIContent& content) const
{
    if (fixedWidth != 0.0f)
        return {fixedWidth, fixedWidth};
    float minWidth = 0.0f, maxWidth = 0.0f;
    if (content.text.length > 0 && imagePosition != kImageOnly)
    {
        // Size and style are passed only when the style's own font resolves; with a fallback font
        // zeros go in instead.
        const bool ownFont = font.Get() != nullptr;
        GeneratedTextMesh* mesh = GeneratedTextMeshCache::Get(
            content.text, GetCurrentFont(), alignment, kAlignmentFromAnchor, 0.0f, 16.0f, 1.0f, richText, true,
            ColorRGBA32(255, 255, 255, 255), ownFont ? fontSize : 0, ownFont ? fontStyle : 0);
        maxWidth = mesh->textRect.width;
        // The text is measured unwrapped for the maximum. Wrapping text may be squeezed to 32 but
        // not below its own width: 200 gives 32 and 200, while 20 gives 20 and 20.
        minWidth = wordWrap && maxWidth >= 32.0f ? 32.0f : maxWidth;
    }
    const float imageWidth = imagePosition != kTextOnly ? TextureSize(ResolveTexture(content.image)).x : 0.0f;
    switch (imagePosition)
    {
        case kImageOnly: minWidth = maxWidth = imageWidth; break;
        case kImageAbove:
            minWidth = std::max(minWidth, imageWidth);
            maxWidth = std::max(maxWidth, imageWidth);
            break;
        case kImageLeft:
            // Side by side the widths add up: text of 32 to 200 with an image of 16 gives 48 to
            // 216. Stacked, the wider part decides.
            minWidth += imageWidth;
            maxWidth += imageWidth;
            break;
        default: break;
    }
    const float pad = (float)GetPadding().GetHorizontal();
    return {minWidth + pad, maxWidth + pad};
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const
{
    GeneratedTextMesh* mesh = GetMeasuringText(rect, content);
    if (mesh == nullptr)
        return Vector2f(0.0f, 0.0f);
    // The mesh answers relative to the padded rect. Both offsets are added here, and
    // GetCursorStringIndex takes them off again, so the two methods must change together.
    return mesh->GetCursorPosition(GetPadding().Remove(rect), index) + contentOffset + clipOffset;
}

int32_t GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    GeneratedTextMesh* mesh = GetMeasuringText(rect, content);
    if (mesh == nullptr)
        return 0;
    // The point is moved back by the offsets before the mesh looks for the index, so a click is
    // matched to the text where it is drawn.
    return mesh->GetCursorIndex(GetPadding().Remove(rect), point - contentOffset - clipOffset);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    Font* current = GetCurrentFont();
    if (current == nullptr)
        return 0;
    // The characters are measured at the style's size and style, so they are put in the texture so.
    current->RequestCharactersInTexture(text.data, text.length, fontSize, fontStyle);
    const float available = width - (float)GetPadding().GetHorizontal();
    float sum = 0.0f;
    for (int32_t i = 0; i < text.length; ++i)
    {
        const float advance = current->GetCharacterWidth(text.data[i], fontSize, fontStyle);
        // A character without a width makes the whole answer -1, which callers must tell apart
        // from 0, the result when there is no font or not even the first character fits.
        if (advance == 0.0f)
            return -1;
        sum += advance;
        // With width 40, padding 5 on each side and characters 12 wide, 30 is available. The sums
        // 12, 24, 36 pass it at index 2, so 2 characters fit. A sum equal to the available width
        // still fits.
        if (sum > available)
            return i;
    }
    return text.length;
}

// --- Record bindings ---

namespace
{
// Kept in static storage because registration hands out their addresses, which have to stay valid
// afterwards.
ScriptRecordBinding s_RectOffsetBinding;
ScriptRecordBinding s_StyleBinding;

template<class Record>
bool AttachRecord(MonoObject* object)
{
    // Tested before the allocation, so a null object leaves no record without an owner.
    if (object == nullptr)
        return false;
    SetScriptRecordPointer(object, KAVRA_NEW(Record, kMemMono)());
    return true;
}
} // namespace

void RegisterGUIStyleRecordBindings()
{
    s_RectOffsetBinding = MakeScriptRecordBinding<RectOffset>("RectOffset");
    // The remap is cleared for RectOffset alone; GUIStyle keeps the one MakeScriptRecordBinding
    // gave it.
    s_RectOffsetBinding.remap = nullptr;
    s_RectOffsetBinding.attach = &AttachRecord<RectOffset>;
    s_StyleBinding = MakeScriptRecordBinding<GUIStyle>("GUIStyle");
    s_StyleBinding.attach = &AttachRecord<GUIStyle>;
    // Handed over last, when the bindings are fully filled in.
    SetScriptRecordBinding(kScriptRecordRectOffset, &s_RectOffsetBinding);
    SetScriptRecordBinding(kScriptRecordGUIStyle, &s_StyleBinding);
}
