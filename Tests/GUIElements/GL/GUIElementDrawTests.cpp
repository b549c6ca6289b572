// GUI elements drawn on the OpenGL device (llvmpipe) and read back: DrawGUITexture's pixel snapping,
// source rectangles and nine slices, GUITexture's placement, borders and tint, and GUIText's glyphs,
// which show FreeType's coverage where the anchor and the pixel offset put them. A texture whose
// texels encode their own column and row shows which texel every pixel samples; the expected texel
// is computed from the grid the drawing's formulas give. Also: a changed master texture limit
// rebuilds a GUI texture's sheet, text without pixel correction scales, and a texture padded to a
// power of two shows only its own texels, through the tests' shader and the shipped one. The tests'
// GUI texture shader (Support/GUITextureTestShader.h) is registered as the built-in
// "Internal-GUITexture.shader".
#include "Gfx/GL/GLTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GUIElements/GUIElementsModule.h"
#include "Runtime/GUIElements/GUIText.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/GUIElementTestSupport.h"
#include "Support/GUITextureTestShader.h"
#include "Support/TestGameObjects.h"

namespace
{

// Side of the test texture. A texel stores 8 x column + 4 and 8 x row + 4 as bytes, so the last
// column, 31, gives 252; a 33rd column would give 260 and no longer fit.
constexpr int kTexels = 32;

// Registered while statics are initialised, before the tests run. GoogleTest takes ownership of
// the environment and deletes it, so nothing here may.
testing::Environment* const s_GUIElementGLEnvironment = testing::AddGlobalTestEnvironment(new GUIElementGLEnvironment);

// A value through a piecewise-linear grid (lines p[0..3] in either direction, values v[0..3]) at a
// pixel centre; false outside the grid.
bool ThroughGrid(const float p[4], const float v[4], float centre, float& out)
{
    // The first segment holding the centre decides. With p = {0, 8, 24, 32} and v = {0, 0.25,
    // 0.75, 1}, centre 4.5 lies in the first segment and gives 4.5 / 8 x 0.25 = 0.140625.
    for (int i = 0; i < 3; ++i)
    {
        const float lo = std::min(p[i], p[i + 1]), hi = std::max(p[i], p[i + 1]);
        // A border of 0 makes an empty segment; passing over it also keeps the division below from
        // dividing by zero. The range is half open, so a centre on a line shared by two segments
        // belongs to one of them only.
        if (hi > lo && centre >= lo && centre < hi)
        {
            // With descending lines both differences are negative, so the quotient still runs from
            // 0 at p[i] to 1 at p[i + 1].
            out = v[i] + (centre - p[i]) / (p[i + 1] - p[i]) * (v[i + 1] - v[i]);
            return true;
        }
    }
    return false;
}

// The texel a coordinate samples with point filtering; false too near a texel edge to tell.
bool TexelOf(float coordinate, int& texel)
{
    const float t = coordinate * kTexels;
    const float f = t - std::floor(t);
    // This close to an edge the device's interpolation may round to either neighbour. For example
    // 0.25 x 32 = 8.0 has fraction 0 and is refused, while 0.265625 x 32 = 8.5 is clearly texel 8.
    if (f < 0.02f || f > 0.98f)
        return false;
    texel = (int)std::floor(t);
    // A coordinate outside 0 to 1 is refused as well: 1.01 x 32 = 32.32 would be texel 32, one
    // past the last.
    return texel >= 0 && texel < kTexels;
}

// Components run from 0 to 255, and 128 is neutral because the shader doubles the tint: 2 x 128 /
// 255 is 1.004, which moves a channel by less than one step.
struct Tint
{
    int r, g, b, a;
};

// The shader over black: texel x tint x 2, clamped, times its alpha.
void ExpectedPixel(int column, int row, const Tint& tint, int out[3])
{
    // Red carries the column and green the row, in steps of 8 that stay well apart under the
    // comparison's tolerance; blue is the same in every texel.
    const float texel[3] = {(8.0f * column + 4) / 255.0f, (8.0f * row + 4) / 255.0f, 100.0f / 255.0f};
    const float tints[3] = {tint.r / 255.0f, tint.g / 255.0f, tint.b / 255.0f};
    // Alpha is doubled and clamped like the colours, so 64 gives 128 / 255, about half, and
    // anything from 128 up is opaque.
    const float alpha = std::min(1.0f, 2.0f * tint.a / 255.0f);
    // The colour is clamped before alpha scales it. Column 31 under red 255 and alpha 100 reaches
    // 1.98, is clamped to 1 and then scaled by 200 / 255, which gives 200.
    for (int c = 0; c < 3; ++c)
        out[c] = (int)std::lround(std::min(1.0f, 2.0f * texel[c] * tints[c]) * alpha * 255.0f);
}

// Every pixel of a grid (columns xs/ss, GL rows ys/ts) shows its texel under the tint; the ring of
// pixels around the grid's outline stays black. Returns the number of pixels checked.
int ExpectGrid(const float xs[4], const float ss[4], const float ys[4], const float ts[4], const Tint& tint)
{
    // Taking the smaller and larger end allows lines in either direction. The outer lines must
    // already be whole pixels, because the casts would cut off a fraction.
    const int left = (int)std::min(xs[0], xs[3]), right = (int)std::max(xs[0], xs[3]);
    const int bottom = (int)std::min(ys[0], ys[3]), top = (int)std::max(ys[0], ys[3]);
    int wrong = 0, checked = 0;
    for (int y = bottom; y < top; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            float s = 0, t = 0;
            int column = 0, row = 0;
            // Pixels whose texel is uncertain are left out and not counted. The caller therefore
            // sets a lower bound on the returned count, or a grid with nothing compared would
            // pass.
            if (!ThroughGrid(xs, ss, x + 0.5f, s) || !ThroughGrid(ys, ts, y + 0.5f, t) || !TexelOf(s, column) ||
                !TexelOf(t, row))
                continue;
            int expected[3];
            ExpectedPixel(column, row, tint, expected);
            const Pixel p = ReadPixel(x, y);
            ++checked;
            // The pixel's own alpha is passed as the expected one, so only the colour is compared.
            // Every mismatch is counted, but only the first five are printed, to keep a failing
            // run readable.
            if (!PixelNear(p, expected[0], expected[1], expected[2], p.a, 3) && ++wrong < 6)
                ADD_FAILURE() << "pixel " << x << "," << y << " texel " << column << "," << row << " shows " << p.r
                              << " " << p.g << " " << p.b;
        }
    }
    EXPECT_EQ(0, wrong);
    // The grid ends before right and top, so those are the first column and row outside it. This
    // loop includes the ring's corners. The grid must lie at least one pixel inside the target for
    // these reads to land on it.
    for (int x = left - 1; x <= right; ++x)
    {
        EXPECT_TRUE(PixelNear(ReadPixel(x, bottom - 1), 0, 0, 0, ReadPixel(x, bottom - 1).a)) << x;
        EXPECT_TRUE(PixelNear(ReadPixel(x, top), 0, 0, 0, ReadPixel(x, top).a)) << x;
    }
    for (int y = bottom; y < top; ++y)
    {
        EXPECT_TRUE(PixelNear(ReadPixel(left - 1, y), 0, 0, 0, ReadPixel(left - 1, y).a)) << y;
        EXPECT_TRUE(PixelNear(ReadPixel(right, y), 0, 0, 0, ReadPixel(right, y).a)) << y;
    }
    return checked;
}

class GUIElementDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        InstallTextureDeviceHooks();
        ShaderLang::InstallDeviceValueLookups();
        // The tests share one device, so state left behind by an earlier test is dropped before
        // anything is drawn.
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        m_Width = TestGLDevice().GetCurrentTargetWidth();
        m_Height = TestGLDevice().GetCurrentTargetHeight();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        // The window is the whole target, so screen coordinates and the pixels read back use the
        // same scale.
        GetRenderManager().SetWindowRect(Rectf(0, 0, (float)m_Width, (float)m_Height));

        m_Shader = NewObject<Shader>();
        m_Shader->Reset();
        ASSERT_TRUE(m_Shader->SetScript(kGUITextureTestShader));
        // The drawing code looks its shader up by this name, so the registration has to stand
        // before a test's first draw.
        GetBuiltinResourceManager().RegisterResource("Internal-GUITexture.shader", ClassID_Shader, 1,
                                                     m_Shader->GetInstanceID());
        m_Texture = CreateGeneratedTexture2D(kTexels, kTexels, kTexFormatRGBA32, &FillTexelCoordinates, false);
        ASSERT_NE(nullptr, m_Texture);
        // Point filtering is what TexelOf counts on; blended neighbours would show colours that
        // belong to no single column and row.
        m_Texture->SetFilterMode(0);
        m_Texture->ApplySamplerSettings();
        // ExpectedPixel assumes a black background, and the ring checks take black to mean that
        // nothing was drawn there.
        TestGLDevice().Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
    }
    void TearDown() override
    {
        // The elements use the fonts, materials and textures deleted further down, so they are
        // destroyed first.
        for (GameObject* go : m_Objects)
            DestroyObjectHighLevel(go);
        // Cached meshes were generated for fonts that are about to be deleted, so the cache is
        // emptied while those fonts still exist.
        GeneratedTextMeshCache::Flush();
        // The shared material goes with its shader.
        ReleaseGUITextureMaterial();
        // The registrations hold instance IDs of objects deleted just below; clearing them keeps a
        // later lookup from finding an ID whose object is gone.
        GetBuiltinResourceManager().ClearResources();
        for (Object* object : m_Owned)
            DeleteObjectInternal(object);
        DeleteObjectInternal(m_Texture);
        DeleteObjectInternal(m_Shader);
        TestGLDevice().InvalidateState();
        ResetTestDeviceState();
        // OpenGL keeps an error flag until it is read, so this check also catches errors that
        // earlier calls of the test raised and nobody fetched.
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }

    // GUI pixels: y grows downward from the top of the screen.
    void LoadGUIMatrix()
    {
        Matrix4x4f projection, identity;
        // Passing the height as the bottom and 0 as the top is what turns y downward. GUI row y
        // then appears in GL row m_Height - 1 - y, the conversion the read-back positions rely on.
        projection.SetOrtho(0.0f, (float)m_Width, (float)m_Height, 0.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        GfxDevice& device = GetGfxDevice();
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }

    // The position is a fraction of the viewport, 0.5 being its middle. The object belongs to
    // m_Objects from here on, so a test that destroys it early must also take it off that list.
    GameObject* NewObjectAt(const char* name, const Vector3f& position, const Vector3f& scale)
    {
        GameObject* go = NewGameObject(name);
        m_Objects.push_back(go);
        GetTransform(*go)->SetLocalPosition(position);
        GetTransform(*go)->SetLocalScale(scale);
        return go;
    }

    int m_Width = 0, m_Height = 0;
    Shader* m_Shader = nullptr;
    Texture2D* m_Texture = nullptr;
    std::vector<GameObject*> m_Objects;
    // Deleted in TearDown in the order of adding, after the game objects. Tests add an object
    // right after creating it, so that an ASSERT which leaves the test early does not leak it.
    std::vector<Object*> m_Owned;
};
} // namespace

// Draws every case before reading any back, so a rectangle that spilled onto another would show as
// well. The expected grid is worked out independently in GL rows.
TEST_F(GUIElementDraw, DrawGUITextureSnapsToPixelsAndKeepsBordersUnstretched)
{
    // The rectangle is in GUI pixels with y down, the source in fractions of the texture with y
    // up. Borders count texels, and each border texel takes one pixel on the screen.
    struct Case
    {
        Rectf rect;
        Rectf source;
        int left, right, top, bottom;
        Tint tint;
    };
    // Far apart on the screen, so each is read back alone.
    const Case cases[] = {
        {Rectf(10.4f, 20.6f, 100.2f, 50.5f), Rectf(0, 0, 1, 1), 0, 0, 0, 0, {128, 128, 128, 128}},
        {Rectf(200, 100, 100, 40), Rectf(0, 0, 1, 1), 8, 8, 8, 8, {128, 128, 128, 128}},
        {Rectf(340.6f, 200.2f, 120, 90), Rectf(0.25f, 0.5f, 0.5f, 0.5f), 4, 6, 2, 10, {255, 64, 128, 100}},
        {Rectf(20, 300, 60, 70), Rectf(0.5f, 0, 0.5f, 1), 0, 0, 0, 0, {200, 128, 30, 255}},
    };
    LoadGUIMatrix();
    LogCapture log(LogCapture::kQuietConsole);
    for (const Case& c : cases)
        DrawGUITexture(c.rect, m_Texture, c.source, c.left, c.right, c.top, c.bottom,
                       ColorRGBA32((uint8_t)c.tint.r, (uint8_t)c.tint.g, (uint8_t)c.tint.b, (uint8_t)c.tint.a), nullptr);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y);
        // Both edges are rounded, not the width. The first case runs from 10.4 to 110.6, which
        // becomes 10 to 111: 101 pixels, although its width of 100.2 alone would round to 100.
        const float x0 = std::floor(c.rect.x + 0.5f), x1 = std::floor(c.rect.x + c.rect.width + 0.5f);
        const float y0 = std::floor(c.rect.y + 0.5f), y1 = std::floor(c.rect.y + c.rect.height + 0.5f);
        const float s0 = c.source.x, s1 = c.source.x + c.source.width;
        const float t0 = c.source.y, t1 = c.source.y + c.source.height;
        const float l = (float)c.left, r = (float)c.right, t = (float)c.top, b = (float)c.bottom;
        const float xs[4] = {x0, x0 + l, x1 - r, x1};
        // Borders move inward equally in pixels and in texels; only the middle stretches. In the
        // third case xs is {341, 345, 455, 461} and ss is {0.25, 0.375, 0.5625, 0.75}, so the 110
        // middle pixels share texels 12 to 17.
        const float ss[4] = {s0, s0 + l / kTexels, s1 - r / kTexels, s1};
        // GUI rows y1 (the bottom on the screen) up to y0, as GL rows counted from the bottom.
        const float guiRows[4] = {y1, y1 - b, y0 + t, y0};
        const float ys[4] = {m_Height - guiRows[0], m_Height - guiRows[1], m_Height - guiRows[2],
                             m_Height - guiRows[3]};
        const float ts[4] = {t0, t0 + b / kTexels, t1 - t / kTexels, t1};
        // The smallest case covers 4000 pixels, so the bound fails only when almost all of them
        // were skipped as uncertain.
        EXPECT_GT(ExpectGrid(xs, ss, ys, ts, c.tint), 500);
    }
    // The first rectangle covers x 10 to 111 and y 21 to 71 exactly.
    EXPECT_FALSE(PixelNear(ReadPixel(10, m_Height - 22), 0, 0, 0, 255));
    // The rectangle's last GUI row is 70, which is GL row m_Height - 71; its last column is 110.
    EXPECT_FALSE(PixelNear(ReadPixel(110, m_Height - 71), 0, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(111, m_Height - 22), 0, 0, 0, ReadPixel(111, m_Height - 22).a));
    // GL row m_Height - 21 is GUI row 20, the one just above the rectangle.
    EXPECT_TRUE(PixelNear(ReadPixel(10, m_Height - 21), 0, 0, 0, ReadPixel(10, m_Height - 21).a));
    // With borders 8 on a 32-texel texture, the 8 corner pixels show texels 0 to 7, one each.
    for (int i = 0; i < 8; ++i)
    {
        // The second rectangle ends before GUI row 140, so its lowest row is GL row m_Height -
        // 140. Stepping right and up together follows the diagonal of the lower left corner, where
        // column and row are equal.
        const Pixel p = ReadPixel(200 + i, m_Height - 140 + i);
        EXPECT_TRUE(PixelNear(p, 8 * i + 4, 8 * i + 4, 100, p.a, 3)) << i;
    }
}

TEST_F(GUIElementDraw, DrawGUITextureWithoutTextureReportsAndDrawsNothing)
{
    LoadGUIMatrix();
    LogCapture log(LogCapture::kQuietConsole);
    DrawGUITexture(Rectf(0, 0, 50, 50), nullptr, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(1, log.Count(LogType::Error));
    EXPECT_NE(std::string::npos, log.Text().find("DrawGUITexture: texture is null"));
    // GUI pixel (10, 9) lies inside the refused rectangle, so black here shows that nothing was
    // drawn.
    EXPECT_TRUE(PixelNear(ReadPixel(10, m_Height - 10), 0, 0, 0, ReadPixel(10, m_Height - 10).a));
}

// Unlike DrawGUITexture's rectangles, an element's rectangle has y upward, so the grid below needs
// no flip from GUI rows to GL rows.
TEST_F(GUIElementDraw, GUITexturesArePlacedByTransformAndInsetWithBordersAndTint)
{
    // The color is what the element is given, the tint the bytes it has to arrive as: 0.25 becomes
    // 64, 0.5 becomes 128, and 1.5 is clamped to 255.
    struct Case
    {
        Vector3f position, scale;
        Rectf inset;
        int left, right, top, bottom;
        ColorRGBAf color;
        Tint tint;
    };
    const Case cases[] = {
        // 32 x 32 pixels centred in the camera rectangle; the default tint is neutral.
        {Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-16, -16, 32, 32), 0, 0, 0, 0,
         ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), {128, 128, 128, 128}},
        {Vector3f(0.25f, 0.75f, 0), Vector3f(0.25f, 0.25f, 1), Rectf(2.3f, -3, 10, 6), 8, 4, 6, 2,
         ColorRGBAf(1.5f, 0.25f, 0.5f, 0.5f), {255, 64, 128, 128}},
        {Vector3f(0.8f, 0.2f, 0), Vector3f(0.1f, 0.2f, 1), Rectf(0, 0, 0, 0), 3, 3, 3, 3,
         ColorRGBAf(0.5f, 0.5f, 0.5f, 0.25f), {128, 128, 128, 64}},
    };
    const Rectf cameraRect(0, 0, (float)m_Width, (float)m_Height);
    std::vector<GUITexture*> elements;
    for (const Case& c : cases)
    {
        GameObject* go = NewObjectAt("Texture", c.position, c.scale);
        GUITexture* element = AddComponent<GUITexture>(*go);
        ASSERT_NE(nullptr, element);
        element->SetTexture(m_Texture);
        element->SetPixelInset(c.inset);
        element->SetBorders(c.left, c.right, c.top, c.bottom);
        element->SetColor(c.color);
        elements.push_back(element);
    }
    // The capture starts after the elements are set up, so the count covers the drawing alone.
    LogCapture log(LogCapture::kQuietConsole);
    for (GUITexture* element : elements)
        element->RenderGUIElement(cameraRect);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();

    for (size_t i = 0; i < elements.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The position is the centre of the scaled area, and the inset then shifts and enlarges
        // it. On a target 640 wide the second case starts at 0.125 x 640 + 2.3 = 82.3 and is 0.25
        // x 640 + 10 = 170 wide.
        const Rectf expected((c.position.x - c.scale.x / 2) * m_Width + c.inset.x,
                             (c.position.y - c.scale.y / 2) * m_Height + c.inset.y,
                             c.scale.x * m_Width + c.inset.width, c.scale.y * m_Height + c.inset.height);
        const Rectf r = elements[i]->GetScreenRect(cameraRect);
        EXPECT_FLOAT_EQ(expected.x, r.x);
        EXPECT_FLOAT_EQ(expected.y, r.y);
        EXPECT_FLOAT_EQ(expected.width, r.width);
        EXPECT_FLOAT_EQ(expected.height, r.height);
        // The pixels are derived from the reported rectangle, which the comparisons above have
        // tied to the formula. Again each edge is rounded by itself: 82.3 to 252.3 becomes 82 to
        // 252.
        const float x0 = std::floor(r.x + 0.5f), x1 = std::floor(r.x + r.width + 0.5f);
        const float y0 = std::floor(r.y + 0.5f), y1 = std::floor(r.y + r.height + 0.5f);
        const float l = (float)c.left, rt = (float)c.right, t = (float)c.top, b = (float)c.bottom;
        const float xs[4] = {x0, x0 + l, x1 - rt, x1};
        const float ss[4] = {0, l / kTexels, 1 - rt / kTexels, 1};
        // y upward: the bottom row shows the texture's first row.
        const float ys[4] = {y0, y0 + b, y1 - t, y1};
        const float ts[4] = {0, b / kTexels, 1 - t / kTexels, 1};
        EXPECT_GT(ExpectGrid(xs, ss, ys, ts, c.tint), 300);
    }
    const int cx = m_Width / 2, cy = m_Height / 2;
    // With an even target size the first case covers cx - 16 to cx + 15, so this is its lower left
    // pixel and cx + 16 is already outside.
    EXPECT_FALSE(PixelNear(ReadPixel(cx - 16, cy - 16), 0, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(cx + 16, cy), 0, 0, 0, ReadPixel(cx + 16, cy).a));
    EXPECT_TRUE(PixelNear(ReadPixel(cx, cy + 16), 0, 0, 0, ReadPixel(cx, cy + 16).a));
}

// The same font bytes go to the engine and straight to FreeType, whose bitmap is the reference.
// The place of the glyph is put together from the generated mesh's quad, the anchor's offset and
// the rounded position, and then compared pixel by pixel.
TEST_F(GUIElementDraw, GUITextGlyphsShowFreeTypeCoverageWhereTheAnchorPutsThem)
{
    const std::string bytes = ReadWholeFile(kLiberationSansPath);
    ASSERT_FALSE(bytes.empty());
    Shader* fontShader = NewObject<Shader>();
    fontShader->Reset();
    m_Owned.push_back(fontShader);
    ASSERT_TRUE(fontShader->SetScript(ReadWholeFile(KAVRA_FONT_SHADER).c_str()));
    Texture2D* fontTexture = NewObject<Texture2D>();
    fontTexture->Reset();
    m_Owned.push_back(fontTexture);
    Font* font = NewObject<Font>();
    font->Reset();
    m_Owned.push_back(font);
    font->SetTexture(PPtr<Texture>(fontTexture));
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    // The ascent and the line spacing return in the expectations below: the glyph's top lies at 13
    // less FreeType's top, and a single line is 18 high.
    font->SetAscent(13.0f);
    font->SetLineSpacing(18.0f);
    font->SetFontNames({"Liberation Sans"});
    font->SetFontData(bytes.data(), bytes.size());
    // Stands in for the step that follows reading a font from a file, so the settings and the font
    // data have to be in place before it.
    font->PostLoad(1);
    Material* material = NewObject<Material>();
    material->Reset();
    m_Owned.push_back(material);
    material->SetShaderReference(PPtr<Shader>(fontShader));
    material->SetTexture(FastPropertyName("_MainTex"), fontTexture);
    // White leaves the tint to the text's own colour, which is what the pixel comparison
    // multiplies by.
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    font->SetMaterial(PPtr<Material>(material));

    const FreeTypeGlyph a = RenderGlyphWithFreeType(bytes, 'A');
    // An empty bitmap would let the comparison loops run zero times, so the test stops here
    // instead.
    ASSERT_GT(a.width, 0);
    ASSERT_GT(a.rows, 0);
    const Rectf cameraRect(0, 0, (float)m_Width, (float)m_Height);
    struct Case
    {
        Vector3f position;
        Vector2f pixelOffset;
        int16_t anchor;
        ColorRGBA32 color;
    };
    // Apart on the screen; anchors upper left, middle centre and lower right.
    const Case cases[] = {
        {Vector3f(0.25f, 0.75f, 0), Vector2f(0, 0), kUpperLeft, ColorRGBA32(255, 255, 255, 255)},
        {Vector3f(0.5f, 0.5f, 0), Vector2f(3.4f, -2.6f), kMiddleCenter, ColorRGBA32(255, 200, 100, 255)},
        {Vector3f(0.75f, 0.25f, 0), Vector2f(-10, 5), kLowerRight, ColorRGBA32(100, 255, 50, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        // Each case is read back over a fresh black target, so nothing from the case before can
        // stand in for a missing glyph.
        TestGLDevice().Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        GameObject* go = NewObjectAt("Text", c.position, Vector3f(1, 1, 1));
        GUIText* text = AddComponent<GUIText>(*go);
        ASSERT_NE(nullptr, text);
        text->m_Text = "A";
        text->m_Anchor = c.anchor;
        text->m_PixelOffset = c.pixelOffset;
        text->m_Color = c.color;
        text->SetFont(PPtr<Font>(font));
        LogCapture log(LogCapture::kQuietConsole);
        text->RenderGUIElement(cameraRect);
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        // Where the layout put the glyph's quad (y down), and the block's offset for the anchor.
        GeneratedTextMesh* entry = GeneratedTextMeshCache::Get(UTF16String("A"), font, c.anchor, 0, 0.0f, 4.0f, 1.0f,
                                                               true, true, c.color, 0, 0);
        // The text is a single glyph, so the first four vertices are its quad. Their order is not
        // relied on: the loop takes the smallest and largest coordinates.
        ASSERT_GE(entry->vertices.size(), 4u);
        float qx = 1e9f, qy = 1e9f, qx1 = -1e9f, qy1 = -1e9f;
        for (int i = 0; i < 4; ++i)
        {
            qx = std::min(qx, entry->vertices[(size_t)i].x);
            qy = std::min(qy, entry->vertices[(size_t)i].y);
            qx1 = std::max(qx1, entry->vertices[(size_t)i].x);
            qy1 = std::max(qy1, entry->vertices[(size_t)i].y);
        }
        // The quad must have the bitmap's size exactly. Only then does one texel fall on one
        // pixel, which the comparison below needs.
        EXPECT_EQ(a.width, (int)std::lround(qx1 - qx));
        EXPECT_EQ(a.rows, (int)std::lround(qy1 - qy));
        // x = the bitmap's left, y (down) = the ascent less the bitmap's top.
        EXPECT_EQ(a.left, (int)std::lround(qx));
        EXPECT_EQ(13 - a.top, (int)std::lround(qy));
        const float w = entry->textRect.width, h = entry->textRect.height;
        const Vector2f offset = entry->GetTextOffset(Rectf(0, 0, -w, 2 * h));
        // The offset and the position are rounded separately and then added. Rounding the sum
        // could differ by a pixel: 0.4 and 0.4 give 0 + 0 apart but 1 together.
        const float ox = std::floor(offset.x + 0.5f), oy = std::floor(offset.y + 0.5f);
        // On a target of 640 x 480 the middle case gives 3.4 + 320 = 323.4, rounded to 323, and
        // 240 - 2.6 = 237.4, rounded to 237.
        const float px = std::floor(c.pixelOffset.x + c.position.x * m_Width + 0.5f);
        const float py = std::floor(c.position.y * m_Height + c.pixelOffset.y + 0.5f);
        // A layout point (x, y) lands on (px + ox + x, py + oy - y).
        const int left = (int)(px + ox + qx), top = (int)(py + oy - qy);

        int wrong = 0, inked = 0;
        for (int r = 0; r < a.rows; ++r)
        {
            for (int col = 0; col < a.width; ++col)
            {
                const int coverage = a.coverage[(size_t)(r * a.width + col)];
                // Counts clearly covered texels, so that a nearly blank bitmap cannot pass by
                // matching a black screen.
                inked += coverage > 128 ? 1 : 0;
                // Bitmap rows run downward and GL rows upward. The value top is the edge above the
                // glyph, so bitmap row 0 is GL row top - 1.
                const Pixel p = ReadPixel(left + col, top - 1 - r);
                // Coverage acts as alpha over black, so it scales the text's colour: coverage 128
                // under green 200 gives 200 x 128 / 255, which is 100.
                if (!PixelNear(p, (int)std::lround(c.color.r * coverage / 255.0f),
                               (int)std::lround(c.color.g * coverage / 255.0f),
                               (int)std::lround(c.color.b * coverage / 255.0f), p.a, 4) &&
                    ++wrong < 6)
                    ADD_FAILURE() << "texel " << col << "," << r << " coverage " << coverage << " pixel " << p.r << " "
                                  << p.g << " " << p.b;
            }
        }
        EXPECT_EQ(0, wrong);
        EXPECT_GT(inked, 10);

        // The screen rectangle (the window is the camera here) holds the block: its top edge at
        // py + oy, its height the text's.
        const Rectf screen = text->GetScreenRect(cameraRect);
        EXPECT_FLOAT_EQ(px + ox, screen.x);
        EXPECT_FLOAT_EQ(py + oy - h, screen.y);
        EXPECT_FLOAT_EQ(w, screen.width);
        EXPECT_FLOAT_EQ(h, screen.height);
        EXPECT_FLOAT_EQ(18.0f, h);
        // Aims at the middle of the glyph's bitmap, a point that has to lie within the text's
        // block.
        EXPECT_TRUE(text->HitTest(Vector2f(left + a.width / 2.0f, top - a.rows / 2.0f), cameraRect));
        // This object was added last, so pop_back removes exactly its entry; left in the list, it
        // would be destroyed a second time in TearDown.
        DestroyObjectHighLevel(go);
        m_Objects.pop_back();
    }
}

// Both fonts come from the same bytes but fill separate textures. The default font's texture is
// given other characters first, so a draw that sampled it instead of the element's own would show
// the wrong shape.
TEST_F(GUIElementDraw, ADynamicFontWithoutAMaterialDrawsItsOwnGlyphsWithTheDefaultFontsMaterial)
{
    const std::string bytes = ReadWholeFile(kLiberationSansPath);
    ASSERT_FALSE(bytes.empty());
    Shader* fontShader = NewObject<Shader>();
    fontShader->Reset();
    m_Owned.push_back(fontShader);
    ASSERT_TRUE(fontShader->SetScript(ReadWholeFile(KAVRA_FONT_SHADER).c_str()));
    // Every call makes a font with a texture of its own, both handed to m_Owned. No material is
    // set, so the caller decides which font gets one.
    auto makeFont = [&](const char* family) {
        Texture2D* texture = NewObject<Texture2D>();
        texture->Reset();
        m_Owned.push_back(texture);
        Font* font = NewObject<Font>();
        font->Reset();
        m_Owned.push_back(font);
        font->SetTexture(PPtr<Texture>(texture));
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetAscent(13.0f);
        font->SetLineSpacing(18.0f);
        font->SetFontNames({family});
        font->SetFontData(bytes.data(), bytes.size());
        font->PostLoad(1);
        return font;
    };
    // The default font has a material over its own texture; the element's font has none.
    Font* builtin = makeFont("Liberation Sans");
    Material* builtinMaterial = NewObject<Material>();
    builtinMaterial->Reset();
    m_Owned.push_back(builtinMaterial);
    builtinMaterial->SetShaderReference(PPtr<Shader>(fontShader));
    // Kept for the end of the test, where the material's slot must still hold this texture.
    Object* builtinTexture = builtin->GetTexture().Get();
    builtinMaterial->SetTexture(FastPropertyName("_MainTex"), builtinTexture);
    builtinMaterial->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    builtin->SetMaterial(PPtr<Material>(builtinMaterial));
    GetBuiltinResourceManager().RegisterResource("Arial.ttf", ClassID_Font, 2, builtin->GetInstanceID());
    // If the lookup gave another font, the checks below would say nothing about the fallback, so
    // the test stops.
    ASSERT_EQ(builtin, GetDefaultTextFont());
    // Something else in the default font's texture, where the element's glyph lies in its own.
    const UTF16String other("._-");
    ASSERT_TRUE(builtin->RequestCharactersInTexture(other.data, other.length, 0, 0));
    Font* own = makeFont("Liberation Sans");

    GameObject* go = NewObjectAt("Text", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1));
    GUIText* text = AddComponent<GUIText>(*go);
    ASSERT_NE(nullptr, text);
    text->m_Text = "A";
    text->m_Anchor = kUpperLeft;
    text->SetFont(PPtr<Font>(own));
    // The material offered is the default font's, although the element's font is a different one;
    // the texture swap happens only in drawing.
    EXPECT_EQ(builtinMaterial, text->GetMaterial());
    const Rectf cameraRect(0, 0, (float)m_Width, (float)m_Height);
    text->RenderGUIElement(cameraRect);

    const FreeTypeGlyph a = RenderGlyphWithFreeType(bytes, 'A');
    GeneratedTextMesh* entry = GeneratedTextMeshCache::Get(UTF16String("A"), own, kUpperLeft, 0, 0.0f, 4.0f, 1.0f,
                                                           true, true, ColorRGBA32(255, 255, 255, 255), 0, 0);
    ASSERT_GE(entry->vertices.size(), 4u);
    float qx = 1e9f, qy = 1e9f;
    for (int i = 0; i < 4; ++i)
    {
        qx = std::min(qx, entry->vertices[(size_t)i].x);
        qy = std::min(qy, entry->vertices[(size_t)i].y);
    }
    // The anchor is upper left and there is no pixel offset, so the glyph sits at the rounded
    // position plus its quad, with no block offset to add.
    const float px = std::floor(0.5f * m_Width + 0.5f), py = std::floor(0.5f * m_Height + 0.5f);
    const int left = (int)(px + qx), top = (int)(py - qy);
    int wrong = 0, inked = 0;
    for (int r = 0; r < a.rows; ++r)
    {
        for (int col = 0; col < a.width; ++col)
        {
            const int coverage = a.coverage[(size_t)(r * a.width + col)];
            inked += coverage > 128 ? 1 : 0;
            const Pixel p = ReadPixel(left + col, top - 1 - r);
            // The text and the material are white, so each channel shows the coverage itself.
            if (!PixelNear(p, coverage, coverage, coverage, p.a, 4) && ++wrong < 6)
                ADD_FAILURE() << "texel " << col << "," << r << " coverage " << coverage << " pixel " << p.r;
        }
    }
    EXPECT_EQ(0, wrong);
    EXPECT_GT(inked, 10);
    // The shared material keeps its own texture for every other user.
    const ShaderLang::PropertySheet* sheet = builtinMaterial->GetRuntimeSheet();
    ASSERT_NE(nullptr, sheet);
    const ShaderLang::TexEnv* slot = sheet->FindTexEnv(FastPropertyName("_MainTex").index);
    ASSERT_NE(nullptr, slot);
    // The cast goes through Texture, the class that joins the two sides, so that the pointer is
    // adjusted to the right base before it is compared.
    EXPECT_EQ(static_cast<ShaderLang::TexEnvTexture*>(static_cast<Texture*>(builtinTexture)), slot->GetOwnerTexture());
}

TEST_F(GUIElementDraw, AChangedMasterTextureLimitRebuildsAMipmappedTexturesSheetAtTheNextDraw)
{
    // The last argument asks for mip levels, which the master texture limit chooses among.
    Texture2D* mipmapped = CreateGeneratedTexture2D(24, 12, kTexFormatRGBA32, &FillTexelCoordinates, true);
    ASSERT_NE(nullptr, mipmapped);
    m_Owned.push_back(mipmapped);
    GameObject* go = NewObjectAt("Texture", Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1));
    GUITexture* element = AddComponent<GUITexture>(*go);
    ASSERT_NE(nullptr, element);
    element->SetTexture(mipmapped);
    element->SetPixelInset(Rectf(-12, -6, 24, 12));
    const Rectf cameraRect(0, 0, (float)m_Width, (float)m_Height);
    element->RenderGUIElement(cameraRect);
    const ShaderLang::PropertySheet* first = element->GetPropertySheet();
    ASSERT_NE(nullptr, first);
    element->RenderGUIElement(cameraRect);
    // With nothing changed, a second draw must reuse the sheet. Without this check an element that
    // rebuilt it at every draw would pass the rest.
    EXPECT_EQ(first, element->GetPropertySheet());
    const int limit = Texture::GetMasterTextureLimit();
    // The limit is shared by all textures, so the test raises it by one from its present value and
    // puts that value back later.
    Texture::SetMasterTextureLimit(limit + 1, false);
    element->RenderGUIElement(cameraRect);
    EXPECT_NE(first, element->GetPropertySheet());
    const ShaderLang::PropertySheet* second = element->GetPropertySheet();
    // Putting the limit back serves as a second change too, so the next draw has to rebuild the
    // sheet again.
    Texture::SetMasterTextureLimit(limit, false);
    element->RenderGUIElement(cameraRect);
    EXPECT_NE(second, element->GetPropertySheet());
}

TEST_F(GUIElementDraw, WithoutPixelCorrectionTheTextScalesByThePixelScaleInsideItsScreenRect)
{
    const std::string bytes = ReadWholeFile(kLiberationSansPath);
    ASSERT_FALSE(bytes.empty());
    Shader* fontShader = NewObject<Shader>();
    fontShader->Reset();
    m_Owned.push_back(fontShader);
    ASSERT_TRUE(fontShader->SetScript(ReadWholeFile(KAVRA_FONT_SHADER).c_str()));
    Texture2D* fontTexture = NewObject<Texture2D>();
    fontTexture->Reset();
    m_Owned.push_back(fontTexture);
    Font* font = NewObject<Font>();
    font->Reset();
    m_Owned.push_back(font);
    font->SetTexture(PPtr<Texture>(fontTexture));
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetAscent(13.0f);
    font->SetLineSpacing(18.0f);
    font->SetFontNames({"Liberation Sans"});
    font->SetFontData(bytes.data(), bytes.size());
    font->PostLoad(1);
    Material* material = NewObject<Material>();
    material->Reset();
    m_Owned.push_back(material);
    material->SetShaderReference(PPtr<Shader>(fontShader));
    material->SetTexture(FastPropertyName("_MainTex"), fontTexture);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    font->SetMaterial(PPtr<Material>(material));

    // Scale (2, 1.5): a layout pixel is pixel scale x 0.05 x scale of the viewport.
    GameObject* go = NewObjectAt("Text", Vector3f(0.3f, 0.6f, 0), Vector3f(2.0f, 1.5f, 1));
    GUIText* text = AddComponent<GUIText>(*go);
    ASSERT_NE(nullptr, text);
    text->m_Text = "HH";
    // Set before the first draw and measurement. The mesh fetched below is asked for with the
    // matching false, where the pixel-correct tests pass true.
    text->m_PixelCorrect = false;
    text->m_Anchor = kMiddleCenter;
    text->SetFont(PPtr<Font>(font));
    const Rectf cameraRect(0, 0, (float)m_Width, (float)m_Height);
    text->RenderGUIElement(cameraRect);

    GeneratedTextMesh* entry = GeneratedTextMeshCache::Get(UTF16String("HH"), font, kMiddleCenter, 0, 0.0f, 4.0f, 1.0f,
                                                           true, false, ColorRGBA32(255, 255, 255, 255), 0, 0);
    const float w = entry->textRect.width, h = entry->textRect.height;
    // Both factors are fractions of the viewport for one layout pixel; multiplied by the target's
    // width or height they give screen pixels, as in the checks that follow.
    const float sx = font->GetPixelScale() * 0.05f * 2.0f, sy = font->GetPixelScale() * 0.05f * 1.5f;
    const Rectf screen = text->GetScreenRect(cameraRect);
    // Centred on the position, w x h layout pixels scaled into the window.
    EXPECT_NEAR(w * sx * m_Width, screen.width, 1e-3f);
    EXPECT_NEAR(h * sy * m_Height, screen.height, 1e-3f);
    // The anchor is middle centre, so the centre of the rectangle, not a corner, has to lie at the
    // object's position, within half a pixel.
    EXPECT_NEAR(0.3f * m_Width, screen.x + screen.width / 2, 0.5f);
    EXPECT_NEAR(0.6f * m_Height, screen.y + screen.height / 2, 0.5f);

    // Every inked pixel lies inside the rectangle; the ink spans most of its width.
    int minX = 1 << 30, maxX = -1, outside = 0;
    // Reads the whole target and not just the expected area, so stray ink anywhere counts as
    // outside.
    for (int y = 0; y < m_Height; ++y)
        for (int x = 0; x < m_Width; ++x)
        {
            const Pixel p = ReadPixel(x, y);
            if (p.r + p.g + p.b == 0)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            // A pixel covers x to x + 1, so it counts as outside only when it does not touch the
            // rectangle: it ends before the left edge or begins past the right one, and likewise
            // in y.
            if (x + 1 < screen.x || x > screen.x + screen.width || y + 1 < screen.y || y > screen.y + screen.height)
                ++outside;
        }
    EXPECT_EQ(0, outside);
    // Without any ink minX keeps its huge start value and maxX stays -1, so the difference is far
    // below zero and a blank screen fails here.
    EXPECT_GT(maxX - minX, 0.7f * screen.width);
}

TEST_F(GUIElementDraw, APaddedTextureShowsOnlyItsOwnTexels)
{
    // A device without non-power-of-two textures pads 24 x 12 texels into 32 x 16.
    GraphicsCaps& caps = GetGraphicsCaps();
    const int npot = caps.npotSupport;
    caps.npotSupport = 0;
    Texture2D* padded = CreateGeneratedTexture2D(24, 12, kTexFormatRGBA32, &FillTexelCoordinates, false);
    // The device's real value returns before the ASSERT, so a failed creation cannot leave the
    // setting changed for later tests.
    caps.npotSupport = npot;
    ASSERT_NE(nullptr, padded);
    m_Owned.push_back(padded);
    padded->SetFilterMode(0);
    padded->ApplySamplerSettings();
    // Confirms that padding took place; an unpadded texture would pass the checks below without
    // testing the scale.
    ASSERT_EQ(32, padded->GetGLWidth());
    ASSERT_EQ(16, padded->GetGLHeight());

    // The tests' fixed-function stand-in and the built-in shader the data writer ships (a program of
    // its own, which must apply the slot's scale itself).
    const std::string builtin = ReadWholeFile(KAVRA_GUI_TEXTURE_SHADER);
    ASSERT_FALSE(builtin.empty());
    for (const char* text : {kGUITextureTestShader, builtin.c_str()})
    {
        // Compares addresses, not text. The list holds this very pointer, and builtin is not
        // modified meanwhile, so c_str() still returns it.
        SCOPED_TRACE(text == builtin.c_str() ? "built-in shader" : "stand-in shader");
        // The shared material was built on the script used before, so it is released before the
        // shader gets the next one.
        ReleaseGUITextureMaterial();
        ASSERT_TRUE(m_Shader->SetScript(text));
        TestGLDevice().Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        caps.npotSupport = 0;

        // 48 x 24 pixels: two a texel, of the 24 x 12 texture's own texels only.
        GameObject* go = NewObjectAt("Texture", Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1));
        GUITexture* element = AddComponent<GUITexture>(*go);
        ASSERT_NE(nullptr, element);
        element->SetTexture(padded);
        element->SetPixelInset(Rectf(-24, -12, 48, 24));
        element->RenderGUIElement(Rectf(0, 0, (float)m_Width, (float)m_Height));
        // DrawGUITexture takes its rectangle through the current matrices, so the y-down pixel
        // projection is loaded for it here; the element above was given a camera rectangle
        // instead.
        LoadGUIMatrix();
        DrawGUITexture(Rectf(20, 20, 48, 24), padded, ColorRGBA32(128, 128, 128, 128));
        caps.npotSupport = npot;

        const int x0 = m_Width / 2 - 24, y0 = m_Height / 2 - 12;
        // The GUI rectangle spans rows 20 to 43 from the top, so its lowest row is GL row m_Height
        // - 44.
        const int gx0 = 20, gy0 = m_Height - 20 - 24;
        int wrong = 0;
        for (int j = 0; j < 24; ++j)
        {
            for (int i = 0; i < 48; ++i)
            {
                // Both draws show the texture's first row at the bottom, so the same offset (i, j)
                // must show the same texel in each.
                const Pixel pixels[2] = {ReadPixel(x0 + i, y0 + j), ReadPixel(gx0 + i, gy0 + j)};
                // Pixels 0 and 1 show column 0, and pixels 46 and 47 show column 23, the last real
                // one. If the padding were in view, pixel 47 would sample column 31 of the 32
                // instead.
                for (const Pixel& p : pixels)
                    if (!PixelNear(p, 8 * (i / 2) + 4, 8 * (j / 2) + 4, 100, p.a, 3) && ++wrong < 6)
                        ADD_FAILURE() << "pixel " << i << "," << j << " shows " << p.r << " " << p.g << " " << p.b;
            }
        }
        EXPECT_EQ(0, wrong);
    }
}
