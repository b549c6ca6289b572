// Text meshes written by the data writer and read back through the asset-file manager in both byte
// orders, with and without type trees; and the mesh a text mesh builds from the text layout: the
// anchor places the block around the origin, the alignment lines up the lines within it, the
// character size scales it, y points up, and the game object's mesh renderer gets the mesh (also
// when it is added later). Setting an unchanged value rebuilds nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Text/Fuzz/TextMeshSeeds.h"

namespace
{
const char kTextMeshFontPath[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

std::vector<char> ReadFontBytes()
{
    std::ifstream in(kTextMeshFontPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A dynamic Liberation Sans font at 16 pixels with a texture of its own.
class TextMeshGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("KAVRA_FONT_FOLDERS", "", 1);
        m_Font = NewObject<Font>();
        m_Font->Reset();
        m_Texture = NewObject<Texture2D>();
        m_Texture->Reset();
        m_Font->SetTexture(PPtr<Texture>(m_Texture));
        m_Font->SetConvertCase(Font::kDynamicFont);
        m_Font->SetFontSize(16);
        m_Font->SetFontNames({"Liberation Sans"});
        const std::vector<char> bytes = ReadFontBytes();
        ASSERT_FALSE(bytes.empty());
        m_Font->SetFontData(bytes.data(), bytes.size());
        m_Font->PostLoad(1);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHighLevel(gameObject, true);
        GeneratedTextMeshCache::Flush();
        DeleteObjectInternal(m_Font);
        DeleteObjectInternal(m_Texture);
    }

    // A game object with a text mesh (and the mesh renderer it requires) in our font.
    TextMesh* MakeTextMesh(const char* text)
    {
        GameObject* gameObject = NewGameObject("Text");
        m_Objects.push_back(gameObject);
        std::string error;
        TextMesh* textMesh = static_cast<TextMesh*>(AddComponent(*gameObject, ClassID_TextMesh, nullptr, &error));
        EXPECT_NE(nullptr, textMesh) << error;
        textMesh->SetFont(PPtr<Font>(m_Font));
        textMesh->SetText(text);
        return textMesh;
    }

    // The layout entry the text mesh's settings ask for.
    GeneratedTextMesh* Layout(const TextMesh& t)
    {
        return GeneratedTextMeshCache::Get(UTF16String(t.GetText().c_str()), m_Font, t.GetAnchor(), t.GetAlignment(),
                                           0.0f, t.GetTabSize(), t.GetLineSpacing(), t.GetRichText(), false,
                                           t.GetColor(), t.GetFontSize(), t.GetFontStyle());
    }

    static std::vector<Vector3f> Positions(Mesh& mesh)
    {
        dynamic_array<Vector3f> out(kMemTempAlloc);
        mesh.ExtractVertices(out);
        return std::vector<Vector3f>(out.begin(), out.end());
    }

    // Smallest and largest local x and y over the visible quads (those the indices name).
    static void QuadExtent(Mesh& mesh, float& minX, float& maxX, float& minY, float& maxY)
    {
        const std::vector<Vector3f> p = Positions(mesh);
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        mesh.GetTriangles(triangles);
        minX = minY = 1e9f;
        maxX = maxY = -1e9f;
        for (uint32_t i : triangles)
        {
            minX = std::min(minX, p[i].x);
            maxX = std::max(maxX, p[i].x);
            minY = std::min(minY, p[i].y);
            maxY = std::max(maxY, p[i].y);
        }
    }

    Font* m_Font = nullptr;
    Texture2D* m_Texture = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST(TextMeshFile, EveryReaderRestoresEveryField)
{
    for (const FontSeeds::Seed& seed : FontSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        TextMeshSeeds::StoredTextMesh stored;
        stored.text = "Zw\xC3\xB6lf <b>x</b>"; // 13 bytes: the alignment after the text matters
        ASSERT_TRUE(TextMeshSeeds::WriteTextMesh(path, seed, stored));
        LogCapture log(LogCapture::kQuietConsole);
        TextMesh* textMesh =
            dynamic_cast<TextMesh*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
        ASSERT_NE(nullptr, textMesh);
        EXPECT_EQ(stored.text, textMesh->GetText());
        EXPECT_EQ(-0.5f, textMesh->GetOffsetZ());
        EXPECT_EQ(2.5f, textMesh->GetCharacterSize());
        EXPECT_EQ(1.25f, textMesh->GetLineSpacing());
        EXPECT_EQ(8, textMesh->GetAnchor());
        EXPECT_EQ(2, textMesh->GetAlignment());
        EXPECT_EQ(6.0f, textMesh->GetTabSize());
        EXPECT_EQ(24, textMesh->GetFontSize());
        EXPECT_EQ(3, textMesh->GetFontStyle());
        EXPECT_FALSE(textMesh->GetRichText());
        EXPECT_TRUE(textMesh->GetFontReference().IsNull());
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), textMesh->GetColor());
        // Without a game object nothing is built.
        EXPECT_EQ(0u, textMesh->GetApplyCount());
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();

        // Written again by the engine's own transfer, it reads back the same.
        SerializedFileWriterOptions options;
        options.bigEndian = seed.bigEndian;
        options.typeTrees = seed.typeTrees;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(5, ClassID_TextMesh, *textMesh));
        const std::string again = data.Path(std::string("again-") + seed.name);
        ASSERT_TRUE(writer.WriteToFile(again));
        TextMesh* reread =
            dynamic_cast<TextMesh*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(again, 5)));
        ASSERT_NE(nullptr, reread);
        EXPECT_EQ(stored.text, reread->GetText());
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), reread->GetColor());
        EXPECT_EQ(8, reread->GetAnchor());
        EXPECT_EQ(2, reread->GetAlignment());
        EXPECT_EQ(6.0f, reread->GetTabSize());
        EXPECT_FALSE(reread->GetRichText());
        DeleteLoadedObjects(data, again);
        DeleteLoadedObjects(data, path);
    }
}

TEST(TextMeshFile, ConstructionAndResetValues)
{
    TextMesh* textMesh = NewObject<TextMesh>();
    EXPECT_EQ("", textMesh->GetText());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), textMesh->GetColor());
    EXPECT_TRUE(textMesh->GetRichText());
    EXPECT_EQ(0, textMesh->GetFontSize());
    textMesh->Reset();
    EXPECT_EQ(1.0f, textMesh->GetCharacterSize());
    EXPECT_EQ(1.0f, textMesh->GetLineSpacing());
    EXPECT_EQ(4.0f, textMesh->GetTabSize());
    EXPECT_EQ(0.0f, textMesh->GetOffsetZ());
    EXPECT_EQ(0, textMesh->GetAnchor());
    DeleteObjectInternal(textMesh);
}

TEST_F(TextMeshGeometry, VerticesAreTheLayoutPlacedByAnchorSizeAndFlip)
{
    TextMesh* textMesh = MakeTextMesh("Hi there");
    textMesh->SetCharacterSize(3.0f);
    textMesh->SetOffsetZ(0.25f);
    Mesh* mesh = textMesh->GetMesh();
    ASSERT_NE(nullptr, mesh);
    MeshRenderer* renderer = textMesh->GetGameObject().QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(mesh->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(kHideAndDontSave, mesh->GetHideFlags());

    GeneratedTextMesh* entry = Layout(*textMesh);
    const std::vector<Vector3f> p = Positions(*mesh);
    ASSERT_EQ(entry->vertices.size(), p.size());
    const float s = 3.0f * m_Font->GetPixelScale();
    // Upper left, left alignment: no offset; y flips.
    for (size_t i = 0; i < p.size(); ++i)
    {
        EXPECT_NEAR(s * entry->vertices[i].x, p[i].x, 1e-4f) << i;
        EXPECT_NEAR(-s * entry->vertices[i].y, p[i].y, 1e-4f) << i;
        EXPECT_NEAR(0.25f, p[i].z, 1e-6f) << i;
    }
    dynamic_array<Vector2f> uv(kMemTempAlloc);
    ASSERT_TRUE(mesh->ExtractUv(0, uv));
    EXPECT_EQ(entry->vertices[4].u, uv[4].x);
    EXPECT_EQ(entry->vertices[4].v, uv[4].y);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    ASSERT_TRUE(mesh->GetIndices(indices, 0));
    ASSERT_EQ(entry->indices[0].size(), indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(entry->indices[0][i], indices[i]);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    ASSERT_TRUE(mesh->ExtractColors32(colors));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), colors[0]);

    // The bounds are the text rectangle placed like the vertices (glyphs may reach past it).
    const AABB bounds = mesh->GetBounds();
    EXPECT_NEAR(0.0f, bounds.GetMin().x, 1e-4f);
    EXPECT_NEAR(s * entry->textRect.width, bounds.GetMax().x, 1e-4f);
    EXPECT_NEAR(-s * entry->textRect.height, bounds.GetMin().y, 1e-4f);
    EXPECT_NEAR(0.0f, bounds.GetMax().y, 1e-4f);

    // Character size 6 doubles every position and the bounds.
    const std::vector<Vector3f> before = p;
    const AABB boundsBefore = bounds;
    textMesh->SetOffsetZ(0.0f);
    textMesh->SetCharacterSize(6.0f);
    const std::vector<Vector3f> after = Positions(*textMesh->GetMesh());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_NEAR(2.0f * before[i].x, after[i].x, 1e-3f);
        EXPECT_NEAR(2.0f * before[i].y, after[i].y, 1e-3f);
    }
    EXPECT_NEAR(2.0f * boundsBefore.GetExtent().x, textMesh->GetMesh()->GetBounds().GetExtent().x, 1e-3f);
}

TEST_F(TextMeshGeometry, TheAnchorPlacesTheBlockAroundTheOrigin)
{
    TextMesh* textMesh = MakeTextMesh("Wide line\nab");
    struct Case
    {
        int16_t anchor;
        float x0, y1; // expected min x and max y as fractions of (-w, h)
    };
    // x: left 0, centre -w/2, right -w; y (top edge): upper 0, middle h/2, lower h.
    const Case cases[] = {{kUpperLeft, 0, 0},     {kUpperCenter, 0.5f, 0}, {kUpperRight, 1, 0},
                          {kMiddleLeft, 0, 0.5f}, {kMiddleCenter, 0.5f, 0.5f}, {kLowerRight, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        textMesh->SetAnchor(c.anchor);
        GeneratedTextMesh* entry = Layout(*textMesh);
        const float s = m_Font->GetPixelScale();
        const float w = entry->textRect.width, h = entry->textRect.height;
        const Matrix4x4f m = textMesh->ComputeLayoutMatrix(*entry);
        const Vector3f origin = m.MultiplyPoint3(Vector3f(0, 0, 0));
        EXPECT_NEAR(-c.x0 * s * w, origin.x, 1e-4f);
        EXPECT_NEAR(c.y1 * s * h, origin.y, 1e-4f);
        if (c.anchor == kLowerRight)
        {
            // The block ends at the origin on both axes: x from -s w to 0, y from 0 to s h.
            const Vector3f farCorner = m.MultiplyPoint3(Vector3f(w, h, 0));
            EXPECT_NEAR(0.0f, farCorner.x, 1e-4f);
            EXPECT_NEAR(0.0f, farCorner.y, 1e-4f);
        }
    }
}

TEST_F(TextMeshGeometry, CentredLinesCentreOnTheWidestLineWhichStartsAtTheOrigin)
{
    TextMesh* textMesh = MakeTextMesh("MMMMMMMM\nii");
    textMesh->SetAlignment(kCenter);
    float minX, maxX, minY, maxY;
    QuadExtent(*textMesh->GetMesh(), minX, maxX, minY, maxY);
    const float s = m_Font->GetPixelScale();
    GeneratedTextMesh* entry = Layout(*textMesh);
    const float w = entry->textRect.width;
    // The widest line's glyphs sit within [0, s w] (a glyph may overhang its advance by a pixel).
    EXPECT_NEAR(0.0f, minX, 2.0f * s);
    EXPECT_NEAR(s * w, maxX, 2.0f * s);
    // The narrow line's quads (the last two characters, vertices 36..43) centre on s w / 2.
    const std::vector<Vector3f> p = Positions(*textMesh->GetMesh());
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = 36; i < 44; ++i)
    {
        lo = std::min(lo, p[i].x);
        hi = std::max(hi, p[i].x);
    }
    EXPECT_NEAR(s * w / 2.0f, (lo + hi) / 2.0f, 2.0f * s);
}

TEST_F(TextMeshGeometry, UnchangedValuesRebuildNothing)
{
    TextMesh* textMesh = MakeTextMesh("Same");
    const uint32_t applied = textMesh->GetApplyCount();
    textMesh->SetText("Same");
    textMesh->SetColor(textMesh->GetColor());
    textMesh->SetCharacterSize(textMesh->GetCharacterSize());
    textMesh->SetAnchor(textMesh->GetAnchor());
    textMesh->SetFont(PPtr<Font>(m_Font));
    EXPECT_EQ(applied, textMesh->GetApplyCount());
    textMesh->SetText("Other");
    textMesh->SetText("Other");
    EXPECT_EQ(applied + 1, textMesh->GetApplyCount());
}

TEST_F(TextMeshGeometry, AMeshRendererAddedLaterGetsTheTextMeshAtOnce)
{
    GameObject* gameObject = NewGameObject("Late");
    m_Objects.push_back(gameObject);
    TextMesh* textMesh = NewObject<TextMesh>();
    textMesh->Reset();
    gameObject->AttachComponent(*textMesh);
    textMesh->SetFont(PPtr<Font>(m_Font));
    textMesh->SetText("Late");
    std::string error;
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*gameObject, ClassID_MeshRenderer, nullptr, &error));
    ASSERT_NE(nullptr, renderer) << error;
    EXPECT_EQ(textMesh->GetMesh()->GetInstanceID(), renderer->GetSharedMesh().GetInstanceID());
    EXPECT_EQ(textMesh->GetMesh(), renderer->GetCachedMesh());
}

TEST_F(TextMeshGeometry, ATextureRebuildRefreshesEveryTextMesh)
{
    TextMesh* a = MakeTextMesh("abc");
    TextMesh* b = MakeTextMesh("xyz");
    const uint32_t appliedA = a->GetApplyCount(), appliedB = b->GetApplyCount();
    // Fill the 256 x 256 texture with large glyphs used this frame, then ask for more next frame.
    std::vector<uint16_t> many;
    for (uint16_t c = 0x0410; c < 0x0410 + 64; ++c)
        many.push_back(c);
    ASSERT_TRUE(m_Font->RequestCharactersInTexture(many.data(), (int)many.size(), 32, 0));
    AdvanceFontUsageFrame();
    std::vector<uint16_t> other;
    for (uint16_t c = 0x00C0; c < 0x00C0 + 60; ++c)
        other.push_back(c);
    ASSERT_TRUE(m_Font->RequestCharactersInTexture(other.data(), (int)other.size(), 32, 0));
    EXPECT_GT(a->GetApplyCount(), appliedA);
    EXPECT_GT(b->GetApplyCount(), appliedB);
    // The refreshed meshes name the glyphs where the rebuilt texture holds them.
    GeneratedTextMesh* entry = Layout(*a);
    dynamic_array<Vector2f> uv(kMemTempAlloc);
    ASSERT_TRUE(a->GetMesh()->ExtractUv(0, uv));
    ASSERT_EQ(entry->vertices.size(), uv.size());
    for (size_t i = 0; i < uv.size(); ++i)
        EXPECT_EQ(entry->vertices[i].u, uv[i].x) << i;
}

TEST_F(TextMeshGeometry, TheBoundsAreTheTextRectanglePlacedLikeTheVertices)
{
    // Spaces widen the text rectangle without ink; the line height is not the glyphs' height.
    for (const char* text : {"ab  ", " ", "x\n\n", "Wide line\nab"})
    {
        SCOPED_TRACE(text);
        TextMesh* textMesh = MakeTextMesh(text);
        textMesh->SetAnchor(kMiddleCenter);
        textMesh->SetCharacterSize(2.0f);
        GeneratedTextMesh* entry = Layout(*textMesh);
        const Matrix4x4f m = textMesh->ComputeLayoutMatrix(*entry);
        const Rectf& r = entry->textRect;
        const Vector3f a = m.MultiplyPoint3(Vector3f(r.x, r.y, 0));
        const Vector3f b = m.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0));
        const AABB bounds = textMesh->GetMesh()->GetBounds();
        EXPECT_NEAR(std::min(a.x, b.x), bounds.GetMin().x, 1e-4f);
        EXPECT_NEAR(std::max(a.x, b.x), bounds.GetMax().x, 1e-4f);
        EXPECT_NEAR(std::min(a.y, b.y), bounds.GetMin().y, 1e-4f);
        EXPECT_NEAR(std::max(a.y, b.y), bounds.GetMax().y, 1e-4f);
        EXPECT_NEAR(0.0f, bounds.GetExtent().z, 1e-6f);
        EXPECT_GT(bounds.GetExtent().y, 0.0f);
    }
}

TEST(TextMeshStaticFont, SizeAndStyleMarkupOnAStaticFontIsReportedAndIgnored)
{
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetConvertCase(0);
    font->SetFontSize(16);
    dynamic_array<CharacterInfo> infos(kMemFont);
    CharacterInfo x;
    x.index = 'x';
    x.width = 8;
    x.vert = Rectf(0, 0, 8, -10);
    x.uv = Rectf(0, 0, 0.5f, 0.5f);
    infos.push_back(x);
    font->SetCharacterInfos(infos);
    ASSERT_FALSE(font->IsDynamic());
    const char* kMessage = "Font size and style overrides are only supported for dynamic fonts.";
    struct Case
    {
        const char* text;
        bool warns;
    };
    const Case cases[] = {{"<size=30>x</size>", true}, {"<b>x</b>", true},     {"<i>x</i>", true},
                          {"<color=red>x</color>", false}, {"<size=30>x", false}, {"x", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogCapture log(LogCapture::kQuietConsole);
        GeneratedTextMesh* entry = GeneratedTextMeshCache::Get(UTF16String(c.text), font, kUpperLeft, 0, 0.0f, 4.0f,
                                                               1.0f, true, false, ColorRGBA32(255, 255, 255, 255), 0, 0);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(c.warns, log.Contains(kMessage)) << log.Text();
        // Reported once, when the entry is made.
        LogCapture again(LogCapture::kQuietConsole);
        GeneratedTextMeshCache::Get(UTF16String(c.text), font, kUpperLeft, 0, 0.0f, 4.0f, 1.0f, true, false,
                                    ColorRGBA32(255, 255, 255, 255), 0, 0);
        EXPECT_FALSE(again.Contains(kMessage));
    }
    // The size is ignored: the marked character advances as the plain one.
    GeneratedTextMesh* sized = GeneratedTextMeshCache::Get(UTF16String("<size=30>x</size>"), font, kUpperLeft, 0, 0.0f,
                                                           4.0f, 1.0f, true, false, ColorRGBA32(255, 255, 255, 255), 0, 0);
    GeneratedTextMesh* plain = GeneratedTextMeshCache::Get(UTF16String("x"), font, kUpperLeft, 0, 0.0f, 4.0f, 1.0f,
                                                           true, false, ColorRGBA32(255, 255, 255, 255), 0, 0);
    EXPECT_EQ(plain->textRect.width, sized->textRect.width);
    GeneratedTextMeshCache::Flush();
    DeleteObjectInternal(font);
}
