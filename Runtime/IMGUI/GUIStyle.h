#pragma once
// What a control shows (GUIContent) and how it looks (GUIStyle with its eight states and four
// offsets), the style's font fallbacks and the built-in skin; and the style's drawing (state choice,
// background, content placement and clipping, cursors, selections, input-method underlines) and
// measuring. Drawing runs on repaint events inside a GUI pass, after the clip stack loaded the pass's
// projection and clip matrix.
#include <cstdint>
#include <string>
#include <utility>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/UTF16String.h"
#include "Runtime/Textures/Texture2D.h"

class GeneratedTextMesh;
class Material;
class MonoBehaviour;
class GUIState;

typedef struct _MonoObject MonoObject;

class GUIContent
{
public:
    UTF16String text;
    UTF16String tooltip;
    int32_t image = 0; // instance ID of a Texture, 0 for none

    // From a managed GUIContent: its text, tooltip and texture. A null object gives empty content
    // and a warning.
    static void FromManaged(MonoObject* managed, GUIContent& out);
};

struct GUIStyleState
{
    PPtr<Texture2D> background;
    ColorRGBAf textColor = ColorRGBAf(0, 0, 0, 1);

    // The background resolves to a live texture (loaded if needed).
    bool HasBackground() const { return background.Get() != nullptr; }

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(background, "m_Background");
        transfer.Transfer(textColor, "m_TextColor");
    }
};

struct RectOffset
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;

    RectOffset() = default;
    RectOffset(int32_t l, int32_t r, int32_t t, int32_t b) : left(l), right(r), top(t), bottom(b) {}
    // Sides come from scripts and data: sums are taken in 64 bits and saturate to the 32-bit range.
    static int32_t SaturatedSum(int32_t a, int32_t b)
    {
        const int64_t sum = (int64_t)a + (int64_t)b;
        return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : (int32_t)sum;
    }
    int32_t GetHorizontal() const { return SaturatedSum(left, right); }
    int32_t GetVertical() const { return SaturatedSum(top, bottom); }
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - (float)left, r.y - (float)top, r.width + (float)GetHorizontal(),
                     r.height + (float)GetVertical());
    }
    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + (float)left, r.y + (float)top, r.width - (float)GetHorizontal(),
                     r.height - (float)GetVertical());
    }

    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};

enum GUIImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

class GUIStyle
{
public:
    enum StateIndex
    {
        kNormal = 0, kHover, kActive, kFocused, kOnNormal, kOnHover, kOnActive, kOnFocused, kStateCount
    };
    enum OffsetIndex
    {
        kBorder = 0, kMargin, kPadding, kOverflow, kOffsetCount
    };

    std::string name;
    GUIStyleState states[kStateCount];
    RectOffset offsets[kOffsetCount];
    PPtr<Font> font;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t clipping = 0;
    int32_t imagePosition = kImageLeft;
    Vector2f contentOffset = Vector2f(0.0f, 0.0f);
    Vector2f clipOffset = Vector2f(0.0f, 0.0f);
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    bool stretchWidth = true;
    bool stretchHeight = false;

    GUIStyle() = default;
    // Every field, the name included.
    static void CopyConstruct(GUIStyle& destination, const GUIStyle& source) { destination = source; }

    GUIStyleState& normal() { return states[kNormal]; }
    RectOffset& border() { return offsets[kBorder]; }
    RectOffset& padding() { return offsets[kPadding]; }
    RectOffset& overflow() { return offsets[kOverflow]; }
    const RectOffset& GetPadding() const { return offsets[kPadding]; }

    // --- Fonts ---
    // The style's font when it resolves, else the GUI default font, else the built-in one.
    Font* GetCurrentFont() const;
    float GetLineHeight() const;
    // Null means the built-in "Arial.ttf".
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();
    // "Arial.ttf" from the built-in resources, looked up once (logged and null when missing).
    static Font* GetBuiltinDefaultFont();

    // --- Drawing ---
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                    const ColorRGBAf& cursorColor) const;
    const GUIStyleState& GetStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                       bool hasKeyboardFocus) const;

    // Where the content's image and text land inside rect (widths 0 for parts not drawn), for the
    // given text size; exposed for the drawing and its tests.
    struct ContentLayout
    {
        Rectf imageRect = Rectf(0, 0, 0, 0);
        Rectf textRect = Rectf(0, 0, 0, 0);
        Vector2f total = Vector2f(0, 0);
    };
    ContentLayout LayoutContent(const Rectf& rect, Vector2f imageSize, Vector2f textSize) const;

    // --- Measuring ---
    Vector2f CalcSize(const GUIContent& content) const;
    float CalcHeight(const GUIContent& content, float width) const;
    std::pair<float, float> CalcMinMaxWidth(const GUIContent& content) const;
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index) const;
    int32_t GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point) const;
    int32_t GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;
    // The text layout of the content inside rect; the colour is part of the cache key. Without a
    // colour (measuring) it is the default text colour of the state. Null without text.
    GeneratedTextMesh* GetGeneratedText(const Rectf& rect, const GUIContent& content, const ColorRGBAf& color) const;
    GeneratedTextMesh* GetGeneratedText(const GUIState& state, const Rectf& rect, const GUIContent& content) const;

    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // With the colour of the global GUI state, or the normal text colour without one.
    GeneratedTextMesh* GetMeasuringText(const Rectf& rect, const GUIContent& content) const;
    void DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState& look) const;
    void DrawContent(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& look) const;
    void DrawText(const Rectf& textRect, GeneratedTextMesh& text) const;
    Rectf ContentClipRect(const GUIState& state, const Rectf& rect) const;
    void DrawSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                       const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawComposition(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& look,
                         int32_t first, int32_t last) const;
};

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    static const char* const kStates[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                     "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    static const char* const kOffsets[kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
    transfer.Transfer(name, "m_Name");
    transfer.Align();
    for (int i = 0; i < kStateCount; ++i)
        transfer.Transfer(states[i], kStates[i]);
    for (int i = 0; i < kOffsetCount; ++i)
        transfer.Transfer(offsets[i], kOffsets[i]);
    transfer.Transfer(font, "m_Font");
    transfer.Transfer(fontSize, "m_FontSize");
    transfer.Transfer(fontStyle, "m_FontStyle");
    transfer.Transfer(alignment, "m_Alignment");
    transfer.Transfer(wordWrap, "m_WordWrap");
    transfer.Transfer(richText, "m_RichText");
    transfer.Align();
    transfer.Transfer(clipping, "m_TextClipping");
    transfer.Transfer(imagePosition, "m_ImagePosition");
    transfer.Transfer(contentOffset, "m_ContentOffset", 0x20);
    transfer.Transfer(fixedWidth, "m_FixedWidth");
    transfer.Transfer(fixedHeight, "m_FixedHeight");
    transfer.Transfer(stretchWidth, "m_StretchWidth");
    transfer.Transfer(stretchHeight, "m_StretchHeight");
    transfer.Align();
}

// The three GUI materials, made on first use (each also makes the clip texture).
Material* GetGUIBlendMaterial();
Material* GetGUITextMaterial();
Material* GetGUIBlitMaterial();

// Slot 0 is the built-in "GameSkin/GameSkin.guiskin", loaded on first use; slots 1 and 2 stay empty
// in the player; other indices give null.
MonoBehaviour* GetBuiltinGUISkin(int32_t index);
// Forgets the remembered font and skin IDs (tests, engine shutdown).
void ResetGUIStyleGlobals();

// The script-field serialization of RectOffset and GUIStyle fields through these records, with
// managed objects that have no record getting one of their own.
void RegisterGUIStyleRecordBindings();
