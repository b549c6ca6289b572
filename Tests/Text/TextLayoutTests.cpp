// Text layout on a static fixture font with round metrics: lines, wrapping, tabs, kerning, alignment,
// pixel correction, rich-text sub-meshes and quads, caret queries, the cache and drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Text/TextLayout.h"
#include "Support/LogCapture.h"
#include "Text/TextTestSupport.h"

namespace
{
// Size 16, line spacing 20, ascent 12; every printable character advances 10 ('i' 7, space 5) with
// a glyph box 8 wide and 12 high one unit right of the pen; the pair (A, V) kerns by -2.
class TextLayoutTest : public ::testing::Test
{
protected:
    // The cache is shared by the whole process, so it is emptied first: tests here count its
    // entries and rely on fresh layouts. The metrics are round numbers so that the positions
    // expected below can be worked out by hand.
    void SetUp() override
    {
        GeneratedTextMeshCache::Flush();
        m_Font = NewStaticFont();
        m_Font->SetFontSize(16);
        m_Font->SetLineSpacing(20);
        m_Font->SetAscent(12);
        dynamic_array<CharacterInfo> infos(kMemFont);
        // Codes 32 to 126, the printable ASCII range.
        for (uint32_t code = 32; code < 127; ++code)
        {
            CharacterInfo info;
            info.index = code;
            info.width = code == ' ' ? 5.0f : code == 'i' ? 7.0f : 10.0f;
            // The negative height makes the box reach up from the baseline. With an ascent of 12
            // the baseline lies 12 below the line's top, so a glyph fills y 0 to 12 exactly.
            info.vert = Rectf(1, 0, 8, -12);
            // Each character has its own column, 1/128 wide, between v 0.5 and 0.75, so a wrong
            // glyph shows up in its u value.
            info.uv = Rectf((float)(code - 32) / 128.0f, 0.5f, 1.0f / 128.0f, 0.25f);
            infos.push_back(info);
        }
        m_Font->SetCharacterInfos(infos);
        // The key is ordered, left character first: "AV" is kerned, "VA" is not.
        m_Font->GetKerningValues()[std::make_pair((uint16_t)'A', (uint16_t)'V')] = -2.0f;
    }
    void TearDown() override
    {
        // Layouts made from the font are dropped before the font itself.
        GeneratedTextMeshCache::Flush();
        DestroyFont(m_Font);
    }

    // Goes through the cache, so equal arguments can return the same object. The cache owns the
    // result: do not delete it, and do not use it after a flush or an eviction that removes it.
    GeneratedTextMesh* Layout(const char* text, float wrap = 0, int alignment = kLeft, bool rich = false,
                              bool pixelCorrect = false, float tabSize = 4, int anchor = kUpperLeft)
    {
        return GeneratedTextMeshCache::Get(UTF16String(text), m_Font, anchor, alignment, wrap, tabSize, 1.0f, rich,
                                           pixelCorrect, ColorRGBA32(10, 20, 30, 255), 0, 0);
    }

    Font* m_Font = nullptr;
};

// Cursor i is the caret before character i; one more entry marks the end of the text. The fatal
// check leaves only this helper, and the calling test carries on.
void ExpectCursor(const GeneratedTextMesh& m, int index, float x, float y)
{
    ASSERT_LT((size_t)index, m.cursorPositions.size());
    EXPECT_FLOAT_EQ(x, m.cursorPositions[(size_t)index].x) << "cursor " << index;
    EXPECT_FLOAT_EQ(y, m.cursorPositions[(size_t)index].y) << "cursor " << index;
}
} // namespace

TEST_F(TextLayoutTest, EmptyTextIsOneDegenerateQuad)
{
    GeneratedTextMesh* m = Layout("");
    // A layout has one quad more than it has characters, so empty text still has four vertices. No
    // index refers to them and nothing is drawn, yet the height is that of one line.
    EXPECT_EQ(4u, m->vertices.size());
    EXPECT_EQ(0u, m->GetIndexCount());
    EXPECT_EQ(1u, m->cursorPositions.size());
    EXPECT_FLOAT_EQ(0.0f, m->textRect.width);
    EXPECT_FLOAT_EQ(20.0f, m->textRect.height);
}

TEST_F(TextLayoutTest, GlyphQuadsTextureAndColour)
{
    GeneratedTextMesh* m = Layout("ab");
    ASSERT_EQ(12u, m->vertices.size());
    // Three quads but indices for only two: 2 x 6 = 12. The extra quad at the end is not drawn.
    ASSERT_EQ(12u, m->indices[0].size());
    // The second letter's quad. Its pen is at 10 and the box starts one unit later, so it covers x
    // 11 to 19. Corner 0 is the top left, corner 2 the bottom right.
    const TextVertex* b = &m->vertices[4];
    EXPECT_FLOAT_EQ(11.0f, b[0].x);
    EXPECT_FLOAT_EQ(0.0f, b[0].y);
    EXPECT_FLOAT_EQ(19.0f, b[2].x);
    EXPECT_FLOAT_EQ(12.0f, b[2].y);
    EXPECT_FLOAT_EQ((98.0f - 32.0f) / 128.0f, b[0].u);
    // v runs against y: the top corner has the larger value, 0.5 + 0.25.
    EXPECT_FLOAT_EQ(0.75f, b[0].v);
    EXPECT_FLOAT_EQ(0.5f, b[2].v);
    EXPECT_TRUE(b[1].color == ColorRGBA32(10, 20, 30, 255));
    // The corner pattern is 1, 2, 0 and 2, 3, 0, here moved by the four vertices of the first
    // letter.
    const uint16_t expected[6] = {5, 6, 4, 6, 7, 4};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(expected[k], m->indices[0][(size_t)(6 + k)]);
    // The width adds up the advances, 10 + 10, and does not stop at the last glyph's edge at 19.
    EXPECT_FLOAT_EQ(20.0f, m->textRect.width);
}

TEST_F(TextLayoutTest, LinesWrappingTabsAndKerning)
{
    struct Case
    {
        const char* text;
        float wrap, tabSize;
        int index;
        float x, y;
    };
    // In "aa bb" the advances are 10, 10, 5, 10, 10. The first 'b' ends exactly at 35 and still
    // fits, the second would reach 45, so the word moves down from index 3. In "aaaa" with width
    // 25 the third letter would reach 30 and starts the next line. Kerning gives "AV" 10 - 2 + 10
    // = 18.
    const Case cases[] = {
        {"a\nb", 0, 4, 2, 0, 20},       // second line
        {"aa bb", 35, 4, 3, 0, 20},     // the word moves down whole
        {"aa bb", 35, 4, 5, 20, 20},
        {"aaaa", 25, 4, 2, 0, 20},      // a word longer than the line breaks where it overflows
        {"aaaa", 25, 4, 4, 20, 20},
        {"a", 5, 4, 0, 0, 20},          // a first character wider than the line leaves it empty
        {"a\tb", 0, 4, 2, 12, 0},       // pen 10, tab size 4: 12
        {"a\tb", 0, 5, 2, 15, 0},       // on a stop: the next one
        {"a\tb", 0, 0, 2, 10, 0},       // no stops
        {"AV", 0, 4, 2, 18, 0},         // kerned
        {"AB", 0, 4, 2, 20, 0},
    };
    for (const Case& c : cases)
    {
        GeneratedTextMeshCache::Flush();
        GeneratedTextMesh* m = Layout(c.text, c.wrap, kLeft, false, false, c.tabSize);
        ExpectCursor(*m, c.index, c.x, c.y);
    }
    GeneratedTextMesh* two = Layout("a\nb");
    EXPECT_FLOAT_EQ(40.0f, two->textRect.height);
    GeneratedTextMesh* kerned = Layout("AV");
    // The kerning is applied before the second glyph is placed: pen 8 plus the box offset of 1.
    EXPECT_FLOAT_EQ(9.0f, kerned->vertices[4].x);
    GeneratedTextMesh* first = Layout("a", 5);
    // The glyph itself moves to the second line, not just the caret.
    EXPECT_FLOAT_EQ(20.0f, first->vertices[0].y);
}

TEST_F(TextLayoutTest, AlignmentAndPixelCorrection)
{
    // A wrapped line is aligned without its trailing space.
    GeneratedTextMesh* right = Layout("aa bb", 35, kRight);
    // Right-aligned lines end at x 0. "aa" is 20 wide, so it starts at -20 and its glyph box at
    // -19; counting the space would give -24.
    EXPECT_FLOAT_EQ(-19.0f, right->vertices[0].x);
    ExpectCursor(*right, 3, -20, 20);
    EXPECT_FLOAT_EQ(-right->textRect.width, right->textRect.x);

    GeneratedTextMesh* centre = Layout("i", 0, kCenter, false, true);
    // Half of the 'i' is 3.5. With pixel correction the caret lands on -3 but the text rectangle
    // starts at -4, so the two are rounded separately.
    ExpectCursor(*centre, 0, -3, 0);
    EXPECT_FLOAT_EQ(-2.0f, centre->vertices[0].x);
    EXPECT_FLOAT_EQ(-4.0f, centre->textRect.x); // -floor(3.5 + 0.5)

    GeneratedTextMesh* plain = Layout("i", 0, kCenter);
    ExpectCursor(*plain, 0, -3.5f, 0);
}

TEST_F(TextLayoutTest, RichTextColoursMaterialsAndSubMeshes)
{
    // Source positions used below: the colour tag is 0 to 10, 'a' is 11, its closing tag 12 to 19,
    // the material tag 20 to 31, 'b' is 32, its closing tag 33 to 43, 'c' is 44 and the end is 45.
    GeneratedTextMesh* m = Layout("<color=red>a</color><material=2>b</material>c", 0, kLeft, true);
    // The count is the highest material used plus one. Sub-mesh 0 holds 'a' and 'c', sub-mesh 2
    // holds 'b'.
    EXPECT_EQ(3, m->subMeshCount);
    EXPECT_EQ(12u, m->indices[0].size());
    EXPECT_EQ(6u, m->indices[2].size());
    // Markup characters keep their quads, so character i starts at vertex i * 4 with or without
    // tags.
    EXPECT_TRUE(m->vertices[11 * 4].color == ColorRGBA32(255, 0, 0, 255));
    // Markup characters are empty quads with no advance.
    ExpectCursor(*m, 11, 0, 0);
    ExpectCursor(*m, 12, 0, 0); // inside a tag
    ExpectCursor(*m, 20, 0, 0); // the next tag follows at once
    ExpectCursor(*m, 32, 10, 0);
    ExpectCursor(*m, 45, 30, 0);

    // The same text without rich text shows the tags.
    GeneratedTextMesh* shown = Layout("<b>a</b>");
    // Eight characters of 10 each, tags included.
    ExpectCursor(*shown, 8, 80, 0);
}

TEST_F(TextLayoutTest, MaterialIndexAboveSevenIsResetAndCountsAsZero)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Both indices, one too high and one negative, fall back to material 0, so the two letters
    // give 2 x 6 = 12 indices in the first sub-mesh.
    GeneratedTextMesh* m = Layout("<material=9>a</material><material=-1>b</material>", 0, kLeft, true);
    EXPECT_EQ(1, m->subMeshCount);
    EXPECT_EQ(12u, m->indices[0].size());
    EXPECT_TRUE(log.Contains("Only 8 materials are allowed per TextMesh."));
    std::vector<uint16_t> none;
    // The count alone would not show indices written to a list beyond it, so the remaining lists
    // are checked too.
    for (int k = 1; k < kMaxTextMaterials; ++k)
        EXPECT_TRUE(m->indices[k].empty());
}

TEST_F(TextLayoutTest, SizesOutOfRangeRenderNothing)
{
    const char* texts[] = {"<size=99999999>a</size>b", "<size=-5>a</size>b", "<size=4097>a</size>b"};
    for (const char* text : texts)
    {
        GeneratedTextMeshCache::Flush();
        GeneratedTextMesh* m = Layout(text, 0, kLeft, true);
        // Each text ends in 'b', the only letter outside the size tag.
        const int b = (int)strlen(text) - 1;
        // 'b' starts at x 0, so the letter before it took up no width.
        ExpectCursor(*m, b, 0, 0);
        EXPECT_EQ(6u, m->indices[0].size()) << text;
        // The rejected size must not stretch the line either.
        EXPECT_FLOAT_EQ(20.0f, m->textRect.height) << text;
    }
    // A size in range raises the line height and pushes the first line down.
    GeneratedTextMesh* big = Layout("<size=32>a</size>", 0, kLeft, true);
    // Twice the font's size doubles the line: 20 x 32 / 16 = 40.
    EXPECT_FLOAT_EQ(40.0f, big->textRect.height);
    // The tag is nine characters long, so the letter is quad 9. The doubled ascent of 24 less the
    // glyph's height of 12 gives 12: a static font's glyph is not enlarged.
    EXPECT_FLOAT_EQ(12.0f, big->vertices[9 * 4].y);
}

TEST_F(TextLayoutTest, QuadImages)
{
    const char* text = "<quad material=1 x=0.25 y=0.5 width=0.5 height=1>a";
    GeneratedTextMesh* m = Layout(text, 0, kLeft, true);
    // All but the final 'a'; this is also the index of that letter.
    const int tagLength = (int)strlen(text) - 1;
    EXPECT_EQ(2, m->subMeshCount);
    ASSERT_EQ(6u, m->indices[1].size());
    // The image takes the quad of the tag's last character, the closing bracket. It is 12 high,
    // and the ratio of width to height, 0.5 to 1, makes it 6 wide.
    const TextVertex* q = &m->vertices[(size_t)(tagLength - 1) * 4];
    EXPECT_FLOAT_EQ(0.0f, q[0].x);
    EXPECT_FLOAT_EQ(0.0f, q[0].y);
    EXPECT_FLOAT_EQ(6.0f, q[2].x);
    EXPECT_FLOAT_EQ(12.0f, q[2].y);
    EXPECT_FLOAT_EQ(0.25f, q[0].u);
    // The top edge is y + height = 0.5 + 1. The value is not limited to 1.
    EXPECT_FLOAT_EQ(1.5f, q[0].v);
    EXPECT_FLOAT_EQ(0.75f, q[2].u);
    // The text goes on right after the image, whose advance is its width of 6.
    ExpectCursor(*m, tagLength, 6, 0);
    // A zero-height texture rectangle gives no image.
    GeneratedTextMesh* flat = Layout("<quad height=0>", 0, kLeft, true);
    // With a height of 0 there is no ratio to work out a width from, so the tag gives no indices.
    EXPECT_TRUE(flat->indices[0].empty());
}

TEST_F(TextLayoutTest, CaretQueries)
{
    GeneratedTextMesh* m = Layout("ab\ncd");
    const Rectf rect(100, 50, 200, 100);
    // Index 4 is the caret between 'c' and 'd', as the line break counts as index 2: 100 + 10
    // across, 50 + 20 down.
    const Vector2f c = m->GetCursorPosition(rect, 4);
    EXPECT_FLOAT_EQ(110.0f, c.x);
    EXPECT_FLOAT_EQ(70.0f, c.y);
    EXPECT_FLOAT_EQ(120.0f, m->GetCursorPosition(rect, 99).x); // clamped to the end
    struct Case
    {
        float x, y;
        int index;
    };
    // The row is chosen by y and the nearest caret in it by x. At 104 the pointer is 4 into a
    // letter 10 wide and picks its left side, at 106 its right; exactly halfway, 105, stays left.
    // Far to the right on the first line gives 2, its end, not 3 on the next line. Points above or
    // below the text use the first or last line.
    const Case cases[] = {{104, 55, 0}, {106, 55, 1}, {116, 55, 2}, {190, 55, 2}, {114, 75, 4},
                          {90, 75, 3},  {116, 200, 5}, {105, -100, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(k.index, m->GetCursorIndex(rect, Vector2f(k.x, k.y))) << k.x << "," << k.y;

    // The alignment follows the anchor's side. The offset is that corner of the rectangle: 100 +
    // 200 = 300 across, and 50 + 100 less the text height of 40 = 110 down.
    GeneratedTextMesh* lower = Layout("ab\ncd", 0, kAlignmentFromAnchor, false, false, 4, kLowerRight);
    EXPECT_EQ(kRight, lower->alignment);
    const Vector2f o = lower->GetTextOffset(rect);
    EXPECT_FLOAT_EQ(300.0f, o.x);
    EXPECT_FLOAT_EQ(110.0f, o.y);
}

TEST_F(TextLayoutTest, CacheKeysAndAnyAnchor)
{
    GeneratedTextMesh* a = Layout("key", 0, kAlignmentFromAnchor, false, false, 4, kUpperLeft);
    GeneratedTextMesh* b = Layout("key", 0, kAlignmentFromAnchor, false, false, 4, kUpperCenter);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, Layout("key", 0, kAlignmentFromAnchor, false, false, 4, kUpperLeft));
    // kAnyAnchor takes an entry that already exists instead of adding one of its own.
    EXPECT_EQ(a, Layout("key", 0, kAlignmentFromAnchor, false, false, 4, kAnyAnchor));
    EXPECT_NE(a, Layout("kez", 0, kAlignmentFromAnchor, false, false, 4, kUpperLeft));
    EXPECT_NE(a, Layout("key", 0, kAlignmentFromAnchor, true, false, 4, kUpperLeft));
    // The two anchors, the other text and the rich-text variant; the two repeated requests add
    // nothing.
    EXPECT_EQ(4u, GeneratedTextMeshCache::GetEntryCount());

    // A static font ignores size and style: such requests share the plain entry.
    LogCapture log(LogCapture::kQuietConsole);
    // Left alignment is passed directly here, yet the entry made with kAlignmentFromAnchor is
    // found, so the anchor is turned into an alignment before entries are compared.
    GeneratedTextMesh* sized = GeneratedTextMeshCache::Get(UTF16String("key"), m_Font, kUpperLeft, kLeft, 0, 4, 1.0f,
                                                           false, false, ColorRGBA32(10, 20, 30, 255), 30, 1);
    EXPECT_EQ(a, sized);
}

TEST_F(TextLayoutTest, EvictionAfterFiveUnusedFrames)
{
    GeneratedTextMesh* old = Layout("old");
    GeneratedTextMesh* kept = Layout("kept");
    // The frames are set by hand, so the test need not run real frames to age the entries.
    old->lastUsedFrame = 100;
    kept->lastUsedFrame = 105;
    // At frame 105 the older entry is five frames old and stays; at 106 it is six and goes.
    GeneratedTextMeshCache::EvictUnused(105);
    EXPECT_EQ(2u, GeneratedTextMeshCache::GetEntryCount());
    GeneratedTextMeshCache::EvictUnused(106);
    ASSERT_EQ(1u, GeneratedTextMeshCache::GetEntryCount());
    EXPECT_EQ(kept, Layout("kept"));
    // The player loop's step sweeps at the current frame.
    ASSERT_NE(nullptr, GetPlayerFrameSteps().releaseStaleGUIStates);
    // Six frames back is just past the limit, so the sweep removes this entry and leaves the one
    // laid out next.
    kept->lastUsedFrame = GeneratedTextMeshCache::GetCurrentFrame() - 6;
    Layout("fresh");
    GetPlayerFrameSteps().releaseStaleGUIStates();
    ASSERT_EQ(1u, GeneratedTextMeshCache::GetEntryCount());
    // A font texture rebuild flushes through the font hooks.
    FlushTextCaches();
    EXPECT_EQ(0u, GeneratedTextMeshCache::GetEntryCount());
}

TEST_F(TextLayoutTest, LongTextIsCutAtTheIndexLimit)
{
    // Indices have 16 bits and a character takes four vertices, so at most 65536 / 4 = 16384 quads
    // can be addressed. 20000 characters go beyond that.
    std::string text(20000, 'a');
    GeneratedTextMesh* m = Layout(text.c_str());
    EXPECT_EQ(kMaxTextCharacters, m->count);
    // The extra quad and the end caret are kept even when the text is cut.
    EXPECT_EQ((size_t)(kMaxTextCharacters + 1) * 4, m->vertices.size());
    EXPECT_EQ((size_t)kMaxTextCharacters + 1, m->cursorPositions.size());
}

namespace
{
// Lends out its own vectors as chunk memory, so a test can read what was written after the draw.
// They stay valid until the next accepted reservation replaces their contents.
class ChunkVBO : public DynamicVBO
{
public:
    // Makes the next reservations fail, as a full buffer might.
    bool refuse = false;
    int commits = 0, draws = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t mask = 0;
    bool ReserveChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int32_t, void** outVertices,
                      void** outIndices) override
    {
        if (refuse)
            return false;
        mask = channelMask;
        // 24 bytes for each vertex. This must match the size of TextVertex, because the test
        // compares the two buffers byte by byte.
        vertices.assign((size_t)maxVertices * 24, 0);
        indices.assign(maxIndices, 0);
        *outVertices = vertices.data();
        *outIndices = indices.data();
        return true;
    }
    void CommitChunk(uint32_t, uint32_t) override { ++commits; }
    void DrawChunk(const VertexChannelBindings&) override { ++draws; }
};

// A null device with one change: dynamic geometry goes to the recording buffer above.
class ChunkDevice : public GfxNullDevice
{
public:
    DynamicVBO& GetDynamicVBO() override { return vbo; }
    ChunkVBO vbo;
};
} // namespace

TEST_F(TextLayoutTest, RenderCopiesEverySubMeshIntoOneChunk)
{
    ChunkDevice device;
    // The device installed before (the OpenGL one of earlier tests) is put back afterwards, also
    // when an assertion ends the test.
    struct RestoreDevice
    {
        // Read before the test device is installed. As this object is created after the device, it
        // is destroyed first, and the old device is back before the test one goes away.
        GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        ~RestoreDevice() { SetGfxDevice(previous); }
    } restore;
    SetGfxDevice(&device);
    GeneratedTextMesh* m = Layout("a<material=1>b</material>", 0, kLeft, true);
    VertexChannelBindings bindings;
    m->Render(bindings);
    EXPECT_EQ(1, device.vbo.draws);
    EXPECT_EQ(13u, device.vbo.mask);
    // Two sub-meshes of six indices share one chunk and one draw call.
    ASSERT_EQ(12u, device.vbo.indices.size());
    EXPECT_EQ(1, device.vbo.indices[0]);
    // 'b' is character 13, after one letter and a tag of 12. Its first index is 4 x 13 + 1 = 53,
    // so indices count from the start of the whole mesh, not of the sub-mesh.
    EXPECT_EQ(4 * 13 + 1, device.vbo.indices[6]);
    EXPECT_EQ(0, memcmp(device.vbo.vertices.data(), m->vertices.data(), device.vbo.vertices.size()));

    // A refused chunk draws nothing.
    device.vbo.refuse = true;
    m->Render(bindings);
    // Both counters stay at 1 from the first call: a refused reservation is neither committed nor
    // drawn.
    EXPECT_EQ(1, device.vbo.draws);
    EXPECT_EQ(1, device.vbo.commits);
}

TEST(TextLayoutDynamicFont, MarkupSizesOutOfRangeNeverReachTheFont)
{
    GeneratedTextMeshCache::Flush();
    // The limit is global, so it is fixed for the test and put back at the end. The checks in
    // between are not fatal, so a failed one does not skip that.
    const int savedLimit = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 4096;
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const char* texts[] = {"<size=99999999>a</size>b", "<size=-3>a</size>b", "<size=5000>a</size>b"};
    for (const char* text : texts)
    {
        GeneratedTextMesh* m = GeneratedTextMeshCache::Get(UTF16String(text), font, kUpperLeft, kLeft, 0, 4, 1.0f, true,
                                                           false, ColorRGBA32(255, 255, 255, 255), 0, 0);
        EXPECT_EQ(6u, m->indices[0].size()) << text;
        // The height equals that of plain text at the font's own size; the rejected size plays no
        // part in it.
        EXPECT_FLOAT_EQ(font->GetLineSpacing(16), m->textRect.height) << text;
    }
    // Looks at what the font was really asked for: a request at a rejected size would have left a
    // record with that size.
    for (const CharacterInfo& info : font->GetCharacterInfos())
        EXPECT_TRUE(info.size == 0 || info.size == 16) << info.size;

    GeneratedTextMesh* big = GeneratedTextMeshCache::Get(UTF16String("<size=32>a</size>"), font, kUpperLeft, kLeft, 0,
                                                         4, 1.0f, true, false, ColorRGBA32(255, 255, 255, 255), 0, 0);
    EXPECT_EQ(6u, big->indices[0].size());
    // The counterpart: a size within range does reach the font, which then holds the glyph at 32.
    EXPECT_TRUE(font->HasCharacterInTexture('a', 32, 0));
    // The cached layouts belong to this font and have to go before it is destroyed.
    GeneratedTextMeshCache::Flush();
    DestroyFont(font);
    GetGraphicsCaps().maxTextureSize = savedLimit;
}
