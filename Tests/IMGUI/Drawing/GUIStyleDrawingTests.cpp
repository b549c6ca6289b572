// Styles drawn on the OpenGL device (llvmpipe) inside a repaint pass of the clip stack, with the GUI
// shaders, the font and the textures of the built-in resources as the data writer stores them and
// the asset-file manager reads them. A label's glyph shows FreeType's coverage in the style's text
// colour at the place the content placement gives; a pushed clip cuts a background at its pixel
// edges; a clipping style cuts its text at the content rectangle; measuring uses the same font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Support/GUIElementTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace
{
// Size of the area the tests draw to and read from. The render target may be larger, but not
// smaller.
constexpr int kWidth = 640, kHeight = 480;

// GUI pixels count rows from the top; the read-back from the bottom.
Pixel GUIPixel(int x, int y)
{
    // With 480 rows, GUI row 0 is read-back row 479 and GUI row 479 is read-back row 0.
    return ReadPixel(x, kHeight - 1 - y);
}

class GUIStyleDrawing : public ::testing::Test
{
protected:
    // Runs once for the suite, since writing the resource files is shared by all its tests.
    // Objects already loaded are dropped before the table is registered, and the style globals and
    // default font are reset, so that materials, textures and font are looked up again through the
    // remapped path.
    static void SetUpTestSuite()
    {
        setenv("KAVRA_FONT_FOLDERS", "", 1);
        s_Folder = new TempFolder();
        ASSERT_TRUE(WriteBuiltinResourceFiles(s_Folder->Path("Contents"), s_Folder->Path("Contents/Data")));
        // A manager that already exists in the process is kept and only gets the new remap.
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
        // Sends requests for the library name to the file just written in the temporary folder.
        GetAssetFileManager().SetPathRemap("library/kavra default resources",
                                           s_Folder->Path("Contents/Resources/kavra default resources"));
        GetBuiltinResourceManager().ClearResources();
        RegisterBuiltinResourceTable();
        ResetGUIStyleGlobals();
        GUIStyle::SetDefaultFont(nullptr);
    }
    static void TearDownTestSuite()
    {
        // The loaded resources are let go before the folder that holds their file.
        GetBuiltinResourceManager().ClearResources();
        delete s_Folder;
        s_Folder = nullptr;
    }

    // Brings the shared device to a known state before each test: state caches, screen size,
    // viewport and a cleared target. Screen size and viewport agree, so one GUI unit covers one
    // pixel unless a test sets a matrix.
    void SetUp() override
    {
        GfxDeviceGL& device = TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        // Makes the device forget what it believes is bound, so the first draw sets its state
        // afresh.
        device.InvalidateState();
        ASSERT_GE(device.GetCurrentTargetWidth(), kWidth);
        ASSERT_GE(device.GetCurrentTargetHeight(), kHeight);
        GetScreenManager().SetSizeFromFloat((float)kWidth, (float)kHeight);
        DefaultTextures::Create();
        device.SetViewport(0, 0, kWidth, kHeight);
        const float black[4] = {0, 0, 0, 1};
        // Expected colours are worked out over opaque black, so pixels from an earlier test must
        // not remain.
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        // Capture begins after the device set-up, so TearDown judges just what the test itself
        // logged.
        m_Log = std::make_unique<LogCapture>(LogCapture::kQuietConsole);
        // A repaint pass with the mouse far away.
        m_State.GetCurrentEvent().type = kRepaint;
        // Outside the rectangles the tests draw, so no style takes its hover look by accident.
        m_State.GetCurrentEvent().mousePosition = Vector2f(-100, -100);
        m_State.GetCurrentEvent().delta = Vector2f(0, 0);
        // Comes after the event is filled in. The tests later hand this same event to Push, Pop
        // and SetMatrix.
        m_State.clipStack.BeginOnGUI(m_State.GetCurrentEvent());
    }
    void TearDown() override
    {
        // Makes a logged error fail the test, even where the pixels happen to be right.
        EXPECT_TRUE(m_Log->Texts(LogType::Error).empty()) << m_Log->Text();
        m_Log.reset();
    }

    // Shared by the whole suite, so it is static and managed by SetUpTestSuite and
    // TearDownTestSuite rather than per test.
    static TempFolder* s_Folder;
    GUIState m_State;
    std::unique_ptr<LogCapture> m_Log;
};
TempFolder* GUIStyleDrawing::s_Folder = nullptr;

// Content with just its text set; the other members keep their defaults.
GUIContent Text(const char* utf8)
{
    GUIContent content;
    content.text = UTF16String(utf8);
    return content;
}
} // namespace

TEST_F(GUIStyleDrawing, TheBuiltinMaterialsAndFontLoad)
{
    for (Material* material : {GetGUIBlendMaterial(), GetGUITextMaterial(), GetGUIBlitMaterial()})
    {
        ASSERT_NE(nullptr, material);
        EXPECT_GT(material->GetPassCount(), 0);
    }
    EXPECT_STREQ("Hidden/Internal-GUITextureClip", GetGUIBlendMaterial()->GetShader()->GetName());
    EXPECT_STREQ("Hidden/Internal-GUITextureClipText", GetGUITextMaterial()->GetShader()->GetName());
    EXPECT_NE(nullptr, GetGUIClipTexture());
    // A style without a font of its own, while SetUpTestSuite has cleared the default font, so the
    // lookup has to end at the built-in one.
    Font* font = GUIStyle().GetCurrentFont();
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("Arial", font->GetName());
    EXPECT_EQ(font, GUIStyle::GetBuiltinDefaultFont());
}

// Draws one letter, works out from the generated mesh where its quad must land, and compares each
// pixel there with the same glyph rendered directly by FreeType. Placement, text colour and
// blending are thus checked together.
TEST_F(GUIStyleDrawing, ALabelsGlyphShowsFreeTypesCoverageInTheTextColour)
{
    GUIStyle label;
    label.normal().textColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    label.padding() = RectOffset(3, 3, 2, 2);
    label.alignment = kMiddleCenter;
    const GUIContent content = Text("A");
    // The fraction is deliberate: drawing snaps 100.3 to 100, and the placement below is computed
    // from the snapped rectangle.
    const Rectf rect(100.3f, 50.0f, 200.0f, 30.0f);
    label.Draw(m_State, rect, content, false, false, false, false);

    // Where the text lands: the snapped rect, the content placement, the layout's own offset.
    const Rectf snapped(100, 50, 200, 30);
    GeneratedTextMesh* mesh = label.GetGeneratedText(snapped, content, label.normal().textColor);
    ASSERT_NE(nullptr, mesh);
    ASSERT_GE(mesh->vertices.size(), 4u);
    const Vector2f textSize(mesh->textRect.width, mesh->textRect.height);
    const Rectf textRect = label.LayoutContent(snapped, Vector2f(0, 0), textSize).textRect;
    // Centred in the content rectangle (103, 52, 194, 26).
    EXPECT_EQ(std::floor((194 - textSize.x) * 0.5f + 103 + 0.5f), textRect.x);
    EXPECT_EQ(std::floor((26 - textSize.y) * 0.5f + 52 + 0.5f), textRect.y);
    const Vector2f origin = mesh->GetTextOffset(textRect);
    // The content is one letter, so the first four vertices are its quad. The bounds start
    // inverted so that the first vertex sets them all.
    float qx = 1e9f, qy = 1e9f, qx1 = -1e9f, qy1 = -1e9f;
    for (int i = 0; i < 4; ++i)
    {
        qx = std::min(qx, mesh->vertices[i].x);
        qy = std::min(qy, mesh->vertices[i].y);
        qx1 = std::max(qx1, mesh->vertices[i].x);
        qy1 = std::max(qy1, mesh->vertices[i].y);
    }
    // The reference comes from the font file, not from the engine's glyph texture. The equal sizes
    // checked below mean that one texel covers one pixel, which the comparison depends on.
    const FreeTypeGlyph a = RenderGlyphWithFreeType(ReadWholeFile(kLiberationSansPath), 'A');
    ASSERT_GT(a.width, 0);
    EXPECT_EQ((float)a.width, qx1 - qx);
    EXPECT_EQ((float)a.rows, qy1 - qy);
    const int left = (int)(origin.x + qx), top = (int)(origin.y + qy);
    // The vertex colour (255, 128, 64), its alpha times the coverage, over black.
    const int tint[3] = {255, 128, 64};
    int wrong = 0, inked = 0;
    for (int r = 0; r < a.rows; ++r)
    {
        for (int c = 0; c < a.width; ++c)
        {
            const int coverage = a.coverage[(size_t)(r * a.width + c)];
            inked += coverage > 128 ? 1 : 0;
            const Pixel p = GUIPixel(left + c, top + r);
            // A coverage of 128 expects (128, 64, 32), give or take 4. The pixel's own alpha is
            // passed as the expected one, so alpha is not compared. All mismatches are counted,
            // but only the first five are reported.
            if (!PixelNear(p, (int)std::lround(tint[0] * coverage / 255.0), (int)std::lround(tint[1] * coverage / 255.0),
                           (int)std::lround(tint[2] * coverage / 255.0), p.a, 4) &&
                ++wrong < 6)
                ADD_FAILURE() << "texel " << c << "," << r << " coverage " << coverage << " pixel " << p.r << " " << p.g
                              << " " << p.b;
        }
    }
    EXPECT_EQ(0, wrong);
    // Guards against an empty glyph, for which an all-black area would match.
    EXPECT_GT(inked, 10);
    // Just left of, above and right of the quad the target must still be black, so the glyph is
    // neither smeared nor shifted.
    for (const Pixel& p : {GUIPixel(left - 2, top + 3), GUIPixel(left + 3, top - 2), GUIPixel(left + a.width + 1, top)})
        EXPECT_TRUE(PixelNear(p, 0, 0, 0, p.a));
}

TEST_F(GUIStyleDrawing, AGroupClipCutsABackgroundAtThePixel)
{
    GUIStyle box;
    box.normal().background = DefaultTextures::White();
    // The state's colour tints the white texture: 0.2, 0.6 and 1.0 become 51, 153 and 255.
    m_State.color = ColorRGBAf(0.2f, 0.6f, 1.0f, 1.0f);
    InputEvent& e = m_State.GetCurrentEvent();
    m_State.clipStack.Push(e, Rectf(50, 40, 30, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    // The visible rectangle is in local coordinates, so it starts at 0, 0 and not at 50, 40.
    EXPECT_EQ(Rectf(0, 0, 30, 20), m_State.clipStack.GetVisibleRect());
    // Far past the clip on every side.
    box.Draw(m_State, Rectf(-10, -10, 60, 50), GUIContent(), false, false, false, false);
    m_State.clipStack.Pop(e);

    const int inside[3] = {51, 153, 255};
    struct Probe
    {
        int x, y;
        bool in;
    };
    // The inside probes include the clip's four corner pixels, and the outside ones sit one pixel
    // past its edges or a few further. All the outside probes lie within the unclipped box, so
    // they are black only if the clip works.
    const Probe probes[] = {{50, 40, true},  {79, 40, true},  {50, 59, true},  {79, 59, true},  {65, 50, true},
                            {49, 40, false}, {80, 40, false}, {50, 39, false}, {50, 60, false}, {45, 35, false},
                            {85, 65, false}, {79, 60, false}};
    for (const Probe& probe : probes)
    {
        const Pixel p = GUIPixel(probe.x, probe.y);
        if (probe.in)
            EXPECT_TRUE(PixelNear(p, inside[0], inside[1], inside[2], p.a)) << probe.x << "," << probe.y;
        else
            EXPECT_TRUE(PixelNear(p, 0, 0, 0, p.a)) << probe.x << "," << probe.y;
    }
}

TEST_F(GUIStyleDrawing, AScrolledClipPlacesLocalCoordinatesOnTheScrolledPixels)
{
    GUIStyle box;
    box.normal().background = DefaultTextures::White();
    InputEvent& e = m_State.GetCurrentEvent();
    // Local q lands on q + scroll + the clip's corner.
    m_State.clipStack.Push(e, Rectf(100, 100, 60, 40), Vector2f(5, 3), Vector2f(0, 0), false);
    // With a scroll of (5, 3) the clip's top left corner is local (-5, -3); the size does not
    // change.
    EXPECT_EQ(Rectf(-5, -3, 60, 40), m_State.clipStack.GetVisibleRect());
    box.Draw(m_State, Rectf(0, 0, 4, 4), GUIContent(), false, false, false, false);
    m_State.clipStack.Pop(e);
    // The scan starts at the clip's corner and runs past the box. Local (0, 0) lands on (105,
    // 103), so the 4 x 4 box fills x 105 to 108 and y 103 to 106.
    for (int y = 100; y < 112; ++y)
    {
        for (int x = 100; x < 115; ++x)
        {
            const bool in = x >= 105 && x < 109 && y >= 103 && y < 107;
            const Pixel p = GUIPixel(x, y);
            EXPECT_TRUE(PixelNear(p, in ? 255 : 0, in ? 255 : 0, in ? 255 : 0, p.a)) << x << "," << y;
        }
    }
}

TEST_F(GUIStyleDrawing, AClippingStyleCutsItsTextAtTheContentRectangle)
{
    GUIStyle field;
    field.normal().textColor = ColorRGBAf(1, 1, 1, 1);
    field.padding() = RectOffset(2, 2, 2, 2);
    // Cuts at the content rectangle, not at the full one: 200 + 2 padding gives 202, and 40 - 4
    // leaves 36.
    field.clipping = 1;
    const GUIContent content = Text("WWWWWWWWWW");
    // Content rectangle (202, 102, 36, 20): the text is far wider.
    field.Draw(m_State, Rectf(200, 100, 40, 24), content, false, false, false, false);
    int inkedInside = 0, inkedOutside = 0;
    for (int y = 100; y < 124; ++y)
    {
        // Starts left of the control and ends far beyond it, so ink escaping on either side is
        // counted.
        for (int x = 195; x < 300; ++x)
        {
            const Pixel p = GUIPixel(x, y);
            // The small threshold ignores faint values and still catches partly covered edges of
            // the white text.
            const bool ink = p.r > 8;
            const bool inside = x >= 202 && x < 238 && y >= 102 && y < 122;
            (inside ? inkedInside : inkedOutside) += ink ? 1 : 0;
        }
    }
    // Without this, a text that was never drawn would pass the check for no ink outside.
    EXPECT_GT(inkedInside, 40);
    EXPECT_EQ(0, inkedOutside);

    // Without clipping the same text runs on past the rectangle.
    field.clipping = 0;
    // Drawn 40 rows lower, clear of the rows the first text used.
    field.Draw(m_State, Rectf(200, 140, 40, 24), content, false, false, false, false);
    int past = 0;
    // Counts from x 240, the right edge of the whole control, so ink in the padding does not help.
    for (int y = 140; y < 164; ++y)
        for (int x = 240; x < 300; ++x)
            past += GUIPixel(x, y).r > 8 ? 1 : 0;
    EXPECT_GT(past, 40);
}

TEST_F(GUIStyleDrawing, ACursorIsAOnePixelColumnOfTheLineHeight)
{
    GUIStyle field;
    field.padding() = RectOffset(4, 4, 4, 4);
    const GUIContent content = Text("ab");
    const Rectf rect(300, 200, 80, 30);
    // Draws the cursor without the text, which is why the neighbouring columns can be expected to
    // be plain black.
    field.DrawCursor(m_State, rect, content, 0, ColorRGBAf(0, 1, 0, 1));
    const Vector2f p = field.GetCursorPixelPosition(rect, content, 0);
    // Index 0 sits at the content corner: 300 + 4 and 200 + 4.
    EXPECT_EQ(Vector2f(304, 204), p);
    const int lineHeight = (int)field.GetLineHeight();
    ASSERT_GT(lineHeight, 10);
    for (int y = 204; y < 204 + lineHeight; ++y)
    {
        EXPECT_TRUE(PixelNear(GUIPixel(304, y), 0, 255, 0, 255)) << y;
        EXPECT_TRUE(PixelNear(GUIPixel(303, y), 0, 0, 0, 255)) << y;
        EXPECT_TRUE(PixelNear(GUIPixel(305, y), 0, 0, 0, 255)) << y;
    }
    // Disabled GUIs draw no cursor.
    m_State.enabled = 0;
    field.DrawCursor(m_State, Rectf(340, 200, 80, 30), content, 0, ColorRGBAf(0, 1, 0, 1));
    // Had the cursor been drawn, it would stand at x 344 from y 204 down for more than 10 rows, so
    // (344, 210) would be green.
    EXPECT_TRUE(PixelNear(GUIPixel(344, 210), 0, 0, 0, 255));
}

TEST_F(GUIStyleDrawing, ControlsFarBelowTheVisibleAreaDrawNothingWhileFarRightOnesAreDrawn)
{
    GUIStyle box;
    box.normal().background = DefaultTextures::White();
    InputEvent& e = m_State.GetCurrentEvent();
    m_State.clipStack.Push(e, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    // Culled: nothing, not even the clip matrix changes.
    SetGUIClipRect(Rectf(1, 2, 3, 4));
    box.Draw(m_State, Rectf(0, 1100, 50, 20), GUIContent(), false, false, false, false);
    const Matrix4x4f untouched = CalculateGUIClipTextureMatrix(Rectf(1, 2, 3, 4));
    EXPECT_EQ(untouched.Get(0, 0), GetGfxDevice().GetBuiltinParamValues().matrices[13].Get(0, 0));
    // Far to the right: drawn, and the clip matrix is the visible rect's.
    box.Draw(m_State, Rectf(5000, 10, 50, 20), GUIContent(), false, false, false, false);
    // Column 5000 lies off the target and cannot be read back, so the changed matrix is the sign
    // that this box was processed.
    EXPECT_EQ(CalculateGUIClipTextureMatrix(Rectf(0, 0, 100, 100)).Get(0, 0),
              GetGfxDevice().GetBuiltinParamValues().matrices[13].Get(0, 0));
    m_State.clipStack.Pop(e);
}

TEST_F(GUIStyleDrawing, MeasuringUsesTheStylesFontAndPadding)
{
    GUIStyle style;
    // Left and right add 8 to each width below, top and bottom add 6 to each height.
    style.padding() = RectOffset(3, 5, 2, 4);
    const GUIContent shortText = Text("W");
    const GUIContent longText = Text("a rather long line of words for wrapping");
    // The meshes serve as the reference: their text sizes plus padding are what the measuring
    // calls must return.
    GeneratedTextMesh* shortMesh = style.GetGeneratedText(m_State, Rectf(0, 0, 0, 0), shortText);
    GeneratedTextMesh* longMesh = style.GetGeneratedText(m_State, Rectf(0, 0, 0, 0), longText);
    ASSERT_NE(nullptr, shortMesh);
    ASSERT_NE(nullptr, longMesh);
    const float shortWidth = shortMesh->textRect.width, longWidth = longMesh->textRect.width;
    // The two limits keep the texts on different sides of the 32 pixel minimum tested below, and
    // make the long one wide enough to wrap.
    ASSERT_LT(shortWidth, 32.0f);
    ASSERT_GT(longWidth, 100.0f);
    EXPECT_EQ(Vector2f(shortWidth + 8, shortMesh->textRect.height + 6), style.CalcSize(shortText));
    // No content at all: one line high.
    EXPECT_EQ(Vector2f(8, style.GetLineHeight() + 6), style.CalcSize(GUIContent()));

    style.wordWrap = true;
    // With wrapping the minimum is 32 plus padding, 40 here, while the maximum is the unwrapped
    // width.
    EXPECT_EQ(std::make_pair(32.0f + 8, longWidth + 8), style.CalcMinMaxWidth(longText));
    // A text narrower than 32 is its own minimum, so both values are the same.
    EXPECT_EQ(std::make_pair(shortWidth + 8, shortWidth + 8), style.CalcMinMaxWidth(shortText));
    // Wrapped at 100 pixels less the padding: several lines.
    EXPECT_GT(style.CalcHeight(longText, 100), 2 * style.GetLineHeight() + 6);
    style.wordWrap = false;
    // Without wrapping the text cannot get narrower, so the minimum rises to the maximum. The
    // height then no longer depends on the width passed in.
    EXPECT_EQ(std::make_pair(longWidth + 8, longWidth + 8), style.CalcMinMaxWidth(longText));
    EXPECT_FLOAT_EQ(longMesh->textRect.height + 6, style.CalcHeight(longText, 100));

    style.fixedWidth = 70;
    // A fixed size is the whole control's size: 70 comes back as it is, with no padding added.
    EXPECT_EQ(std::make_pair(70.0f, 70.0f), style.CalcMinMaxWidth(longText));
    style.fixedHeight = 12;
    EXPECT_EQ(Vector2f(70, 12), style.CalcSize(longText));

    // Characters that fit: their advances summed against the width less the padding.
    GUIStyle plain;
    Font* font = plain.GetCurrentFont();
    ASSERT_NE(nullptr, font);
    const UTF16String abc("abc");
    // Widths are read from glyphs already in the font's texture, so the characters are requested
    // first.
    font->RequestCharactersInTexture(abc.data, abc.length, 0, 0);
    const float a = font->GetCharacterWidth('a'), b = font->GetCharacterWidth('b');
    ASSERT_GT(a, 0.0f);
    plain.padding() = RectOffset(1, 1, 0, 0);
    // The padding takes 2, which leaves exactly a + b, and an exact fit counts. With 1.9 the room
    // is 0.1 short, so only the first character fits.
    EXPECT_EQ(2, plain.GetNumCharactersThatFitWithinWidth(abc, a + b + 2.0f));
    EXPECT_EQ(1, plain.GetNumCharactersThatFitWithinWidth(abc, a + b + 1.9f));
    EXPECT_EQ(3, plain.GetNumCharactersThatFitWithinWidth(abc, 1000.0f));
}

TEST_F(GUIStyleDrawing, CharactersThatFitAreRequestedAtTheSizeTheyAreMeasuredAt)
{
    // A size nothing has drawn at yet: the glyphs must be put in the texture at that size first.
    GUIStyle sized;
    sized.fontSize = 37;
    sized.fontStyle = 1;
    Font* font = sized.GetCurrentFont();
    ASSERT_NE(nullptr, font);
    ASSERT_TRUE(font->IsDynamic());
    const UTF16String ab("ab");
    // Must stay ahead of any request for size 37 made by the test, since it shows that the call
    // brings in its own glyphs. The widths read next depend on those glyphs.
    EXPECT_EQ(2, sized.GetNumCharactersThatFitWithinWidth(ab, 1000.0f));
    const float a = font->GetCharacterWidth('a', 37, 1), b = font->GetCharacterWidth('b', 37, 1);
    ASSERT_GT(a, 0.0f);
    ASSERT_GT(b, 0.0f);
    // Measured at size 37: wider than at the font's own size.
    ASSERT_TRUE(font->RequestCharactersInTexture(ab.data, ab.length, 0, 0));
    EXPECT_GT(a, font->GetCharacterWidth('a', 0, 0));
    // Room for the first character and half of the second counts as one; the exact sum counts as
    // two.
    EXPECT_EQ(1, sized.GetNumCharactersThatFitWithinWidth(ab, a + b * 0.5f));
    EXPECT_EQ(2, sized.GetNumCharactersThatFitWithinWidth(ab, a + b));
}

namespace
{
// Solid 4 x 4 textures, one colour a state.
template<uint8_t R, uint8_t G, uint8_t B>
void FillSolid(Texture2D&, uint8_t* texel, int, int, int, int)
{
    // The colour sits in the template arguments because the texture generator takes a plain
    // function pointer, which leaves no room for extra data.
    texel[0] = R;
    texel[1] = G;
    texel[2] = B;
    texel[3] = 255;
}
} // namespace

// Each case draws the same control in the rectangle from (10, 10) to (30, 30) and reads its
// centre. The mouse at 15, 15 is inside and at 5, 5 outside. Each state has its own solid colour,
// so one pixel tells which was chosen.
TEST_F(GUIStyleDrawing, AControlDrawnByItsIDShowsTheStateTheMouseAndHotControlGiveIt)
{
    Texture2D* red = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillSolid<255, 0, 0>, false);
    Texture2D* green = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillSolid<0, 255, 0>, false);
    Texture2D* blue = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillSolid<0, 0, 255>, false);
    ASSERT_NE(nullptr, red);
    GUIStyle button;
    button.states[GUIStyle::kNormal].background = red;
    button.states[GUIStyle::kHover].background = green;
    button.states[GUIStyle::kActive].background = blue;
    GUIContent content = Text("");
    content.tooltip = UTF16String("tip");
    struct Case
    {
        const char* name;
        Vector2f mouse;
        int hotControl;
        bool hoverAllowed;
        int expected[3];
        // mouseUsed follows the mouse being over the rectangle, whichever look is drawn. The
        // tooltip shows when the control is hot, or when the mouse is over it and no other control
        // is hot.
        bool mouseUsed, tooltip;
    };
    // Any value other than the 9 that stands for the other control, and other than 0, which means
    // no control is hot.
    const int kID = 7;
    const Case cases[] = {
        {"away", Vector2f(5, 5), 0, true, {255, 0, 0}, false, false},
        {"hovered", Vector2f(15, 15), 0, true, {0, 255, 0}, true, true},
        {"another control is hot", Vector2f(15, 15), 9, true, {255, 0, 0}, true, false},
        {"held", Vector2f(15, 15), kID, true, {0, 0, 255}, true, true},
        {"held, mouse away", Vector2f(5, 5), kID, true, {255, 0, 0}, false, true},
        {"hover not allowed (a window above)", Vector2f(15, 15), 0, false, {255, 0, 0}, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, so a mouseUsed or tooltip left by one cannot satisfy the
        // next.
        GUIState state;
        state.GetCurrentEvent().type = kRepaint;
        state.GetCurrentEvent().mousePosition = c.mouse;
        state.clipStack.BeginOnGUI(state.GetCurrentEvent());
        state.GetControlIDs().hotControl = c.hotControl;
        state.GetControlIDs().hoverAllowed = c.hoverAllowed;
        button.Draw(state, Rectf(10, 10, 20, 20), content, kID, false);
        const Pixel p = GUIPixel(20, 20);
        EXPECT_TRUE(PixelNear(p, c.expected[0], c.expected[1], c.expected[2], p.a));
        EXPECT_EQ(c.mouseUsed ? 1 : 0, state.mouseUsed);
        // Fatal on a mismatch, because the text is read through the pointer just below.
        ASSERT_EQ(c.tooltip, state.GetMouseTooltip() != nullptr);
        if (c.tooltip)
        {
            EXPECT_EQ("tip", state.GetMouseTooltip()->ToUTF8());
        }
        EXPECT_EQ(nullptr, state.GetKeyboardTooltip());
        state.clipStack.EndOnGUI(state.GetCurrentEvent());
    }
    // The control IDs are shared by every state.
    m_State.GetControlIDs().hotControl = 0;
    m_State.GetControlIDs().hoverAllowed = true;
    // Keyboard focus: the focused state is missing, so the hover look shows, and the keyboard tooltip is set.
    GUIState state;
    state.GetCurrentEvent().type = kRepaint;
    state.GetCurrentEvent().mousePosition = Vector2f(-5, -5);
    state.clipStack.BeginOnGUI(state.GetCurrentEvent());
    state.keyboardControl = kID;
    // The controls stand side by side at x 10, 40 and 70, so each is drawn over untouched black.
    button.Draw(state, Rectf(40, 10, 20, 20), content, kID, false);
    EXPECT_TRUE(PixelNear(GUIPixel(50, 20), 0, 255, 0, 255));
    ASSERT_NE(nullptr, state.GetKeyboardTooltip());
    EXPECT_EQ("tip", state.GetKeyboardTooltip()->ToUTF8());
    // Disabled: normal, at half alpha over black.
    state.enabled = 0;
    button.Draw(state, Rectf(70, 10, 20, 20), content, kID, false);
    // Half of 255 over black is 128. This state still has keyboard focus on the control, so being
    // disabled takes precedence over focus.
    EXPECT_TRUE(PixelNear(GUIPixel(80, 20), 128, 0, 0, GUIPixel(80, 20).a, 3));
    state.clipStack.EndOnGUI(state.GetCurrentEvent());
}

TEST_F(GUIStyleDrawing, SelectionsFillFromTheFirstToTheLastCharacterAcrossLines)
{
    // Three words on three lines; the text itself is invisible, so only the fills show.
    GUIStyle field;
    field.wordWrap = true;
    // The alpha of 0 hides the glyphs but leaves the layout as it is.
    field.normal().textColor = ColorRGBAf(1, 1, 1, 0);
    const GUIContent content = Text("aaaa bbbb cccc");
    const Rectf rect(100, 300, 60, 80);
    const float lineHeight = field.GetLineHeight();
    // In "aaaa bbbb cccc" index 2 is inside the first word, 5 and 10 start the second and third,
    // and 12 is inside the third.
    const Vector2f first = field.GetCursorPixelPosition(rect, content, 2);
    const Vector2f startOfSecond = field.GetCursorPixelPosition(rect, content, 5);
    const Vector2f startOfThird = field.GetCursorPixelPosition(rect, content, 10);
    const Vector2f last = field.GetCursorPixelPosition(rect, content, 12);
    // Confirms that the words really broke onto three lines; the probes below would mean nothing
    // otherwise.
    ASSERT_EQ(100.0f, startOfSecond.x);
    ASSERT_GT(startOfSecond.y, first.y);
    ASSERT_GT(startOfThird.y, startOfSecond.y);
    ASSERT_EQ(startOfThird.y, last.y);
    const ColorRGBAf selection(0, 0, 1, 1);
    field.DrawWithTextSelection(m_State, rect, content, false, false, false, true, false, 2, 12, ColorRGBAf(1, 0, 0, 1),
                                selection);
    // Only the selection colour has blue in it, so a red cursor would not count as filled.
    auto filled = [](float x, float y) { return GUIPixel((int)x, (int)y).b > 200; };
    const float midLine = lineHeight * 0.5f;
    // Line one from the first character to the right edge; line two whole; line three up to the last.
    EXPECT_FALSE(filled(first.x - 1, first.y + midLine));
    EXPECT_TRUE(filled(first.x, first.y + midLine));
    // The rectangle spans x 100 to 159, so 159 is its last column and 160 the first one outside.
    EXPECT_TRUE(filled(159, first.y + midLine));
    EXPECT_FALSE(filled(160, first.y + midLine));
    EXPECT_TRUE(filled(100, startOfSecond.y + midLine));
    EXPECT_TRUE(filled(159, startOfSecond.y + midLine));
    EXPECT_TRUE(filled(100, last.y + midLine));
    // The column of the last position still belongs to the fill, and the one after it does not.
    EXPECT_TRUE(filled(last.x, last.y + midLine));
    EXPECT_FALSE(filled(last.x + 1, last.y + midLine));

    // Ending at the start of a line: two fills, nothing on that line.
    const Rectf lower(300, 300, 60, 80);
    field.DrawWithTextSelection(m_State, lower, content, false, false, false, true, false, 2, 10, ColorRGBAf(1, 0, 0, 1),
                                selection);
    EXPECT_TRUE(filled(359, first.y + midLine));
    EXPECT_TRUE(filled(300, startOfSecond.y + midLine));
    EXPECT_FALSE(filled(300, startOfThird.y + midLine));
    // Without keyboard focus no selection is drawn.
    field.DrawWithTextSelection(m_State, Rectf(500, 300, 60, 80), content, false, false, false, false, false, 2, 12,
                                ColorRGBAf(1, 0, 0, 1), selection);
    // The second line would be filled over its whole width, so x 510 would show a selection if one
    // were drawn.
    EXPECT_FALSE(filled(510, startOfSecond.y + midLine));
}

// Local x 10 to 14 and y 30 to 33 double to pixels 20 to 28 and 60 to 66, with the far ends
// excluded. The scan leaves a margin on each side, so a wrong offset shows as well as a wrong
// scale.
TEST_F(GUIStyleDrawing, TheGUIMatrixScalesLocalCoordinatesOntoThePixels)
{
    GUIStyle box;
    box.normal().background = DefaultTextures::White();
    InputEvent& e = m_State.GetCurrentEvent();
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    m_State.clipStack.SetMatrix(e, scale);
    box.Draw(m_State, Rectf(10, 30, 4, 3), GUIContent(), false, false, false, false);
    for (int y = 55; y < 70; ++y)
    {
        for (int x = 15; x < 32; ++x)
        {
            const bool in = x >= 20 && x < 28 && y >= 60 && y < 66;
            EXPECT_TRUE(PixelNear(GUIPixel(x, y), in ? 255 : 0, in ? 255 : 0, in ? 255 : 0, GUIPixel(x, y).a))
                << x << "," << y;
        }
    }
}

TEST_F(GUIStyleDrawing, ACompositionIsUnderlinedAndTheCursorSitsAtItsEnd)
{
    GUIStyle field;
    field.normal().textColor = ColorRGBAf(0, 1, 0, 1);
    const GUIContent content = Text("abc");
    const Rectf rect(400, 100, 100, 30);
    const float lineHeight = field.GetLineHeight();
    const Vector2f a = field.GetCursorPixelPosition(rect, content, 0);
    const Vector2f b = field.GetCursorPixelPosition(rect, content, 3);
    // Keeps the probes near both ends of the text clearly apart.
    ASSERT_GT(b.x, a.x + 10);
    field.DrawWithTextSelection(m_State, rect, content, false, false, false, true, true, 0, 3, ColorRGBAf(1, 0, 0, 1),
                                ColorRGBAf(0, 0, 1, 1));
    // One pixel thick (3% of the line height is less), its top at 0.95 of the line height less that.
    const int row = (int)std::floor(a.y + 0.95f * lineHeight - 1.0f + 0.5f);
    // The underline takes the text colour. It is probed just inside both ends, then one row below
    // and one column before it, where the target must be black. The letters have no descenders
    // that could put ink there.
    EXPECT_TRUE(PixelNear(GUIPixel((int)a.x + 1, row), 0, 255, 0, 255));
    EXPECT_TRUE(PixelNear(GUIPixel((int)b.x - 1, row), 0, 255, 0, 255));
    EXPECT_TRUE(PixelNear(GUIPixel((int)a.x + 1, row + 1), 0, 0, 0, 255));
    EXPECT_TRUE(PixelNear(GUIPixel((int)a.x - 1, row), 0, 0, 0, 255));
    // The selection became the cursor after the last character (at its end, drawn under the text).
    EXPECT_TRUE(PixelNear(GUIPixel((int)b.x, (int)(a.y + 2)), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(GUIPixel((int)b.x + 2, (int)(a.y + 2)), 0, 0, 0, 255));
}

TEST_F(GUIStyleDrawing, TheWrittenBuiltinResourcesHoldTheGameSkinAndTheGUIShaders)
{
    AssetFileManager& files = GetAssetFileManager();
    // A name of its own opens the written file separately from the library the other tests load
    // through the remap.
    const std::string library = "library/gui-skin-test";
    ASSERT_TRUE(files.LoadExternalStream(library, s_Folder->Path("Contents/Resources/kavra default resources")));
    // Held for as long as the test uses the file, its object infos and its type tree, which are
    // plain pointers.
    files.Lock();
    // Released on every way out, failed assertions included.
    struct Unlock
    {
        AssetFileManager& files;
        ~Unlock() { files.Unlock(); }
    } unlock{files};
    SerializedFile* file = files.GetSerializedFile(library);
    ASSERT_NE(nullptr, file);
    for (int32_t shader : {9000, 9001, 9002, 9003})
    {
        const ObjectInfo* info = file->FindObjectInfo(shader);
        ASSERT_NE(nullptr, info) << shader;
        EXPECT_EQ(ClassID_Shader, info->classID);
    }
    const ObjectInfo* skin = file->FindObjectInfo(11000);
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(ClassID_MonoBehaviour, skin->classID);
    // The tree stored in the file, so the check covers what was written for the skin.
    const TypeTree* tree = file->GetStoredTypeTree(skin->typeID);
    ASSERT_NE(nullptr, tree);
    std::vector<std::string> names;
    const TypeTree* box = nullptr;
    for (const TypeTree& child : tree->m_Children)
    {
        names.push_back(child.m_Name.c_str());
        // Points into the tree's own child list, so it is good only while the tree is.
        if (child.m_Name == "m_box")
            box = &child;
    }
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_Script",    "m_Name",
                                               "m_Font",       "m_box",     "m_button",    "m_toggle",
                                               "m_label",      "m_textField", "m_window", "m_CustomStyles"};
    // Compares order as well as names, because the tree's order is the order in which the fields
    // are stored.
    EXPECT_EQ(expected, names);
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("GUIStyle", box->m_Type.c_str());
    ASSERT_FALSE(box->m_Children.empty());
    EXPECT_STREQ("m_Name", box->m_Children.front().m_Name.c_str());
}

TEST_F(GUIStyleDrawing, APaddedBackgroundShowsOnlyItsOwnTexels)
{
    // A device without non-power-of-two textures pads 24 x 12 texels into 32 x 16.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global, so the real value is kept and put back right after each step that needs
    // the changed one.
    const int npot = caps.npotSupport;
    caps.npotSupport = 0;
    Texture2D* padded = CreateGeneratedTexture2D(24, 12, kTexFormatRGBA32, &FillTexelCoordinates, false);
    caps.npotSupport = npot;
    ASSERT_NE(nullptr, padded);
    // Each pixel is compared with the value of a single texel, so the sampler must not blend
    // neighbours; the new mode is applied before drawing.
    padded->SetFilterMode(0);
    padded->ApplySamplerSettings();
    // Shows that padding took place. An unpadded 24 wide texture would pass the rest without
    // testing it.
    ASSERT_EQ(32, padded->GetGLWidth());

    GUIStyle box;
    box.normal().background = padded;
    // The draw must see the same setting as the creation did, so that it treats the texture as
    // padded.
    caps.npotSupport = 0;
    box.Draw(m_State, Rectf(20, 20, 48, 24), GUIContent(), false, false, false, false);
    caps.npotSupport = npot;
    // Two pixels a texel, upright: the bottom row shows texel row 0.
    int wrong = 0;
    for (int j = 0; j < 24; ++j)
    {
        for (int i = 0; i < 48; ++i)
        {
            // j counts from the bottom: j = 0 reads GUI row 43, the last of the 24 rows.
            const Pixel p = GUIPixel(20 + i, 20 + 23 - j);
            // Pixel (47, 23) belongs to texel (23, 11) and expects 188 and 92. If the padding were
            // drawn too, the 32 x 16 texels would be squeezed into the box and the values would
            // drift from this.
            if (!PixelNear(p, 8 * (i / 2) + 4, 8 * (j / 2) + 4, 100, p.a, 3) && ++wrong < 6)
                ADD_FAILURE() << "pixel " << i << "," << j << " shows " << p.r << " " << p.g << " " << p.b;
        }
    }
    EXPECT_EQ(0, wrong);
    // Deleted by hand after the last draw, since the test created the texture itself.
    DeleteObjectInternal(padded);
}
