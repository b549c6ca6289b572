// Style records without a device: offsets, copies, the state a style draws with for each flag
// combination, and where image and text land for each image position and alignment.
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Registers the texture classes once, before the first test of the program runs; NewTexture needs
// Texture2D registered. The pointer handed to AddGlobalTestEnvironment below belongs to the test
// framework, which deletes it, so nothing here frees it.
class TextureClassEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The whole block is skipped when the class is already registered, so a program that
        // registers its textures elsewhere does not do it twice.
        if (!Object::IsClassRegistered(ClassID_Texture2D))
        {
            // The base class goes first, then the class derived from it, and the bit sets are
            // built last, once both are registered.
            Texture::RegisterClass();
            Texture2D::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
};
::testing::Environment* const s_TextureClassEnvironment = ::testing::AddGlobalTestEnvironment(new TextureClassEnvironment);

// Makes a texture with an instance ID but no image, which is enough for a background that only has
// to exist. The caller owns it and must end it with DeleteObjectInternal.
Texture2D* NewTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    return texture;
}
} // namespace

TEST(RectOffset, AddGrowsAndRemoveShrinks)
{
    // The arguments are left, right, top, bottom. Add moves the corner out by left and top and
    // grows the size by both sums: x 10 - 1 = 9, y 10 - 3 = 7, width 100 + 1 + 2 = 103, height 50
    // + 3 + 4 = 57. Remove does the reverse.
    const RectOffset o(1, 2, 3, 4);
    EXPECT_EQ(Rectf(9, 7, 103, 57), o.Add(Rectf(10, 10, 100, 50)));
    EXPECT_EQ(Rectf(11, 13, 97, 43), o.Remove(Rectf(10, 10, 100, 50)));
    EXPECT_EQ(3, o.GetHorizontal());
    EXPECT_EQ(7, o.GetVertical());
    const RectOffset fresh;
    EXPECT_EQ(0, fresh.left + fresh.right + fresh.top + fresh.bottom);
}

TEST(RectOffset, SumsSaturateInsteadOfOverflowing)
{
    // Both pairs leave the 32-bit range when added, one upwards and one downwards, so each sum
    // must stop at its own limit rather than wrap round.
    const RectOffset big(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    EXPECT_EQ(INT32_MAX, big.GetHorizontal());
    EXPECT_EQ(INT32_MIN, big.GetVertical());
    // With an empty rectangle the resulting size is the clamped sum alone.
    const Rectf grown = big.Add(Rectf(0, 0, 0, 0));
    EXPECT_FLOAT_EQ((float)INT32_MAX, grown.width);
    EXPECT_FLOAT_EQ((float)INT32_MIN, grown.height);
    const Rectf shrunk = big.Remove(Rectf(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(-(float)INT32_MAX, shrunk.width);
    // The negation is done in float: the positive counterpart of INT32_MIN does not fit an
    // int32_t, but as a float it is exactly 2147483648.
    EXPECT_FLOAT_EQ(-(float)INT32_MIN, shrunk.height);
    // Operands at the two limits still add up to an ordinary value, -1, which must come through
    // unclamped.
    EXPECT_EQ(-1, RectOffset(INT32_MAX, INT32_MIN, 0, 0).GetHorizontal());
}

TEST(GUIStyle, DefaultsAndCopies)
{
    GUIStyle source;
    EXPECT_TRUE(source.richText);
    EXPECT_TRUE(source.stretchWidth);
    EXPECT_FALSE(source.stretchHeight);
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), source.states[GUIStyle::kOnFocused].textColor);
    source.name = "button";
    source.states[GUIStyle::kHover].textColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    GUIStyle copy;
    // The target is already a constructed style, so its default values must be replaced by those
    // of the source.
    GUIStyle::CopyConstruct(copy, source);
    EXPECT_EQ("button", copy.name);
    EXPECT_EQ(source.states[GUIStyle::kHover].textColor, copy.states[GUIStyle::kHover].textColor);
    // Writing to the copy must leave the source black: the two styles share no state records.
    copy.normal().textColor = ColorRGBAf(1, 0, 0, 1);
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), source.normal().textColor);
}

// The cases fix an order of preference. A disabled control ignores hover, press and focus; a press
// counts only while hovered and then beats focus; focus falls back to hover and then to normal. An
// "on" control uses the second set of states, and goes back to plain normal when the states it
// could use there have no background.
TEST(GUIStyle, StateChoiceNeverPicksAStateWithoutBackground)
{
    // Every state but those named in `bare` has its own texture.
    enum : unsigned
    {
        // One bit for each state index, so that `bare` can name several states at once; F | H, for
        // instance, leaves out both the focused and the hover texture.
        N = 1u << GUIStyle::kNormal, H = 1u << GUIStyle::kHover, A = 1u << GUIStyle::kActive,
        F = 1u << GUIStyle::kFocused, ON = 1u << GUIStyle::kOnNormal, OH = 1u << GUIStyle::kOnHover,
        OA = 1u << GUIStyle::kOnActive, OF = 1u << GUIStyle::kOnFocused
    };
    struct Case
    {
        const char* name;
        unsigned bare;
        // The first four are passed straight to GetStyleState; `enabled` travels in the GUIState
        // instead.
        bool hover, active, on, focus, enabled;
        // Index into GUIStyle::states of the record that must be chosen.
        int expected;
    };
    const Case cases[] = {
        {"plain", 0, false, false, false, false, true, GUIStyle::kNormal},
        {"hover", 0, true, false, false, false, true, GUIStyle::kHover},
        {"hover without background", H, true, false, false, false, true, GUIStyle::kNormal},
        {"active needs hover", 0, false, true, false, false, true, GUIStyle::kNormal},
        {"active and hovered", 0, true, true, false, false, true, GUIStyle::kActive},
        {"focus", 0, false, false, false, true, true, GUIStyle::kFocused},
        {"focus falls back to hover", F, false, false, false, true, true, GUIStyle::kHover},
        {"focus with neither", F | H, false, false, false, true, true, GUIStyle::kNormal},
        {"active beats focus", 0, true, true, false, true, true, GUIStyle::kActive},
        {"disabled", 0, true, true, false, true, false, GUIStyle::kNormal},
        {"on", 0, false, false, true, false, true, GUIStyle::kOnNormal},
        {"on hover", 0, true, false, true, false, true, GUIStyle::kOnHover},
        {"on active", 0, true, true, true, false, true, GUIStyle::kOnActive},
        {"on focus", 0, false, false, true, true, true, GUIStyle::kOnFocused},
        {"on hover, disabled", 0, true, true, true, false, false, GUIStyle::kOnNormal},
        {"on without backgrounds", ON | OH, true, false, true, false, true, GUIStyle::kNormal},
        {"on normal bare, hover kept", ON, true, false, true, false, true, GUIStyle::kOnHover},
        {"on, disabled, onNormal bare", ON, false, false, true, false, false, GUIStyle::kNormal},
    };
    // The textures are shared by all the cases, since only the presence of a background differs
    // between them.
    Texture2D* textures[GUIStyle::kStateCount];
    for (Texture2D*& t : textures)
        t = NewTexture();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh style for each case, so no background stays behind from the case before.
        GUIStyle style;
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            if ((c.bare & (1u << i)) == 0)
                style.states[i].background = textures[i];
        GUIState state;
        state.enabled = c.enabled ? 1 : 0;
        const GUIStyleState& look = style.GetStyleState(state, c.hover, c.active, c.on, c.focus);
        // Comparing addresses shows which record was chosen; several records hold equal values, so
        // comparing their contents could not tell them apart.
        EXPECT_EQ(&style.states[c.expected], &look);
    }
    // A destroyed background counts as none.
    GUIStyle style;
    style.states[GUIStyle::kHover].background = textures[1];
    // The style still refers to the texture after this, so the choice must notice that the object
    // is gone and fall back to normal.
    DeleteObjectInternal(textures[1]);
    GUIState state;
    EXPECT_EQ(&style.states[GUIStyle::kNormal], &style.GetStyleState(state, true, false, false, false));
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        if (i != 1)
            DeleteObjectInternal(textures[i]);
}

// Alignments count row by row through a grid of three by three: 0 is upper left, 1 upper centre, 4
// the middle and 8 lower right. Padding is taken off first, images shrink to fit but never grow,
// and a part that is not drawn gets an empty rectangle.
TEST(GUIStyle, ContentRectanglesFollowImagePositionAndAlignment)
{
    struct Case
    {
        const char* name;
        // Plain integers, so that the table can also hold values outside the enumerations, such as
        // 99 or -7.
        int imagePosition, alignment;
        RectOffset padding;
        Vector2f contentOffset;
        Rectf rect;
        // Natural sizes before any scaling; a zero size means there is no such part.
        Vector2f image, text;
        Rectf imageRect, textRect;
    };
    // "image left, centred" in numbers: padding 2 leaves 100 x 20 at (12, 12). Image, gap and text
    // take 10 + 1 + 40 = 51, so the image starts at 12 + 24.5 = 36.5, rounded to 37, and the text
    // at 37 + 11 = 48. In "image above, shrunk" the text keeps its 14, leaving 30 of the 44 for
    // the image: 20 x 60 becomes 10 x 30, centred over the text at (40 - 10) / 2 = 15.
    const Case cases[] = {
        // 32 x 32 scaled to the 20-high content; the text one pixel after the image.
        {"image left, scaled", kImageLeft, 0, RectOffset(), Vector2f(0, 0), Rectf(0, 0, 100, 20), Vector2f(32, 32),
         Vector2f(40, 14), Rectf(0, 0, 20, 20), Rectf(21, 3, 40, 14)},
        {"image left, centred", kImageLeft, 4, RectOffset(2, 2, 2, 2), Vector2f(0, 0), Rectf(10, 10, 104, 24),
         Vector2f(10, 10), Vector2f(40, 14), Rectf(37, 17, 10, 10), Rectf(48, 15, 40, 14)},
        {"image above", kImageAbove, 1, RectOffset(), Vector2f(0, 0), Rectf(0, 0, 100, 100), Vector2f(20, 30),
         Vector2f(40, 14), Rectf(40, 0, 20, 30), Rectf(30, 30, 40, 14)},
        {"image above, shrunk", kImageAbove, 0, RectOffset(), Vector2f(0, 0), Rectf(0, 0, 100, 44), Vector2f(20, 60),
         Vector2f(40, 14), Rectf(15, 0, 10, 30), Rectf(0, 30, 40, 14)},
        {"image only, grows no bigger", kImageOnly, 8, RectOffset(), Vector2f(0, 0), Rectf(0, 0, 100, 100),
         Vector2f(16, 8), Vector2f(0, 0), Rectf(84, 92, 16, 8), Rectf(0, 0, 0, 0)},
        {"image only, shrunk", kImageOnly, 0, RectOffset(), Vector2f(0, 0), Rectf(0, 0, 50, 50), Vector2f(100, 50),
         Vector2f(0, 0), Rectf(0, 0, 50, 25), Rectf(0, 0, 0, 0)},
        {"text only, lower right", kTextOnly, 8, RectOffset(1, 3, 1, 3), Vector2f(0, 0), Rectf(0, 0, 100, 50),
         Vector2f(32, 32), Vector2f(40, 14), Rectf(0, 0, 0, 0), Rectf(57, 33, 40, 14)},
        {"text only, middle, offset", kTextOnly, 4, RectOffset(), Vector2f(2.4f, -3), Rectf(0, 0, 100, 50),
         Vector2f(0, 0), Vector2f(41, 15), Rectf(0, 0, 0, 0), Rectf(32, 15, 41, 15)},
        // Stored styles come from files: values past the tables read as upper left and text only.
        {"alignment past the table", kTextOnly, 99, RectOffset(), Vector2f(0, 0), Rectf(0, 0, 100, 50),
         Vector2f(0, 0), Vector2f(40, 14), Rectf(0, 0, 0, 0), Rectf(0, 0, 40, 14)},
        {"negative alignment, unknown image position", -7, -1, RectOffset(), Vector2f(0, 0), Rectf(5, 5, 100, 50),
         Vector2f(10, 10), Vector2f(40, 14), Rectf(0, 0, 0, 0), Rectf(5, 5, 40, 14)},
        {"no text", kImageLeft, 0, RectOffset(), Vector2f(0, 0), Rectf(0, 0, 100, 50), Vector2f(10, 10),
         Vector2f(0, 0), Rectf(0, 0, 10, 10), Rectf(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIStyle style;
        style.imagePosition = c.imagePosition;
        style.alignment = c.alignment;
        style.padding() = c.padding;
        style.contentOffset = c.contentOffset;
        const GUIStyle::ContentLayout layout = style.LayoutContent(c.rect, c.image, c.text);
        EXPECT_EQ(c.imageRect, layout.imageRect);
        EXPECT_EQ(c.textRect, layout.textRect);
    }
}
