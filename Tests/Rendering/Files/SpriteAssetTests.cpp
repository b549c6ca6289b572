// The sprite asset over real textures (null device): the quad mesh and bounds from rectangle, pivot
// and scale; the tight mesh and outline paths of an opaque disc; rectangles that reach outside their
// texture; the stored form through the data writer and the asset-file manager; destruction waiting
// for the device and telling immediate-draw users. And the immediate draws that need no pixels: the
// sub-mesh choice, the matrices of DrawMeshNow with and without a current camera, the sprite's
// bytes in the dynamic buffer, the colour bytes and the procedural draws'
// messages and statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/ImmediateDraws.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Stands in for the graphics device and logs fence waits, procedural draws and view matrices, so
// that tests can check what the engine handed over without rendering. The fixture below installs
// one instance per test, the tests call the sprite, mesh and immediate-draw code, then compare
// these logs or the null device's dynamic buffer with values worked out by hand. The logs only
// grow, so a test that draws more than once clears the log it reads between draws or counts on the
// sum.
class FenceDevice : public GfxNullDevice
{
public:
    // Records the fence and returns at once; the null device has no work to wait for, so the log
    // is the only trace of a wait.
    void WaitOnCpuFence(uint32_t fence) override { waited.push_back(fence); }
    void DrawProcedural(int32_t primitive, int32_t vertexCount, int32_t instanceCount) override
    {
        // Primitive 3 with 6 vertices and 2 instances becomes "3 6 2". Indirect draws get a
        // leading word below, so the two kinds can't be mistaken for each other in the one list.
        procedural.push_back(std::to_string(primitive) + " " + std::to_string(vertexCount) + " " +
                             std::to_string(instanceCount));
    }
    void DrawProceduralIndirect(int32_t primitive, int32_t id, uint32_t offset) override
    {
        procedural.push_back("indirect " + std::to_string(primitive) + " " + std::to_string(id) + " " +
                             std::to_string(offset));
    }
    // Logs the matrix and still passes it on to the base: the DrawMeshNow test reads GetViewMatrix
    // afterwards, which would miss the change if the call stopped here.
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        views.push_back(matrix);
        GfxNullDevice::SetViewMatrix(matrix);
    }
    std::vector<uint32_t> waited;
    std::vector<std::string> procedural;
    std::vector<Matrix4x4f> views;
};

// Compares bits, not values: 0 and -0 count as different, and there is no tolerance. That suits
// matrices that were saved and put back, which must return unchanged.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// In texels. The disc covers columns and rows 20 to 59, so a 64 x 64 texture holds it whole with
// four clear columns on the right and four clear rows at the top.
constexpr int kDiscCentre = 40, kDiscRadius = 20;

// Installs the recording device for one test and cleans up after it. Objects handed to Track are
// deleted in TearDown; an object the test deletes itself must not be tracked, or it would be
// deleted twice.
class SpriteAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A copy by value, taken before a test changes the global capabilities (vertex colour
        // swap, instancing, compute shaders), so that TearDown can put them back for the next
        // test.
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // Deleting comes before the device is removed, because a sprite with a pending fence waits
        // on the device when it is destroyed.
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Returns its argument with its own type, so creation and registration fit in one expression.
    template<class T>
    T* Track(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    // width x height RGBA32; opaque white inside the disc around (kDiscCentre, kDiscCentre), clear
    // elsewhere.
    Texture2D* DiscTexture(int width, int height)
    {
        Texture2D* texture = Track(NewObject<Texture2D>());
        EXPECT_TRUE(texture->CreateImage(width, height, kTexFormatRGBA32));
        // Four bytes per texel, rows packed without padding. Row 0 is the bottom one, matching the
        // rectangles and the v coordinate, which both grow upwards.
        uint8_t* texels = texture->GetRawImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Measured from texel centres. On row 40, column 20 lies 19.5 left of the centre
                // and is inside, column 19 lies 20.5 left and is outside; the right side mirrors
                // this at columns 59 and 60.
                const float dx = x + 0.5f - kDiscCentre, dy = y + 0.5f - kDiscCentre;
                const bool inside = dx * dx + dy * dy <= (float)(kDiscRadius * kDiscRadius);
                uint8_t* t = texels + ((size_t)y * width + x) * 4;
                // The clear texels are white too, so alpha alone separates the disc from its
                // surroundings.
                t[0] = t[1] = t[2] = 255;
                t[3] = inside ? 255 : 0;
            }
        return texture;
    }

    // The opaque pixels' bounds: columns and rows of the disc, as the pixel rectangle they cover.
    static Rectf DiscBounds(const Texture2D& texture)
    {
        // The minima start above and the maxima below any texel index used here, so the first
        // opaque texel sets all four. The texture must have an opaque texel: without one the width
        // would come out negative.
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        const uint8_t* texels = texture.GetRawImageData();
        for (int y = 0; y < texture.GetDataHeight(); ++y)
            for (int x = 0; x < texture.GetDataWidth(); ++x)
                if (texels[((size_t)y * texture.GetDataWidth() + x) * 4 + 3] != 0)
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        // x1 and y1 are the last covered column and row, so one is added to get the far edge:
        // columns 20 to 59 give x = 20 and width 59 + 1 - 20 = 40.
        return Rectf((float)x0, (float)y0, (float)(x1 + 1 - x0), (float)(y1 + 1 - y0));
    }

    FenceDevice m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
};

// rect holds the part of disc inside block, and reaches at most three pixels further out (never
// past the block).
void ExpectAround(const Rectf& disc, const Rectf& block, const Rectf& rect)
{
    // The part of the disc the block leaves visible. Where the block cuts the disc, both limits
    // for that side meet and the edge must match exactly; elsewhere the rectangle has three pixels
    // of play.
    const float left = std::max(disc.x, block.x), right = std::min(disc.GetXMax(), block.GetXMax());
    const float bottom = std::max(disc.y, block.y), top = std::min(disc.GetYMax(), block.GetYMax());
    EXPECT_LE(rect.x, left);
    EXPECT_GE(rect.x, std::max(block.x, left - 3));
    EXPECT_GE(rect.GetXMax(), right);
    EXPECT_LE(rect.GetXMax(), std::min(block.GetXMax(), right + 3));
    EXPECT_LE(rect.y, bottom);
    EXPECT_GE(rect.y, std::max(block.y, bottom - 3));
    EXPECT_GE(rect.GetYMax(), top);
    EXPECT_LE(rect.GetYMax(), std::min(block.GetYMax(), top + 3));
}

// Every vertex: its position, scaled back to pixels and moved by the pivot, is the texel its uv names.
void ExpectVerticesOnTheirTexels(const Sprite& sprite, float pivotX, float pivotY, float width, float height)
{
    // Undoes the sprite's scale. With 10 pixels per unit and the pivot at texel 16, a vertex on
    // texel 20 has x = 0.4, and 0.4 * 10 + 16 = 20 must equal u * width. The pivot is passed in
    // texture pixels, not as a fraction.
    const float ppu = sprite.GetPixelsToUnits();
    for (const SpriteVertex& v : sprite.GetRenderData().vertices)
    {
        EXPECT_NEAR(v.x * ppu + pivotX, v.u * width, 1e-3f);
        EXPECT_NEAR(v.y * ppu + pivotY, v.v * height, 1e-3f);
        // Sprite meshes are flat, whichever way they were made.
        EXPECT_EQ(0.0f, v.z);
    }
}
} // namespace

// Works out corners, texture coordinates and bounds by hand for five rectangles and compares them
// with the generated quad. Two cases ask for mesh type 1 with one side of 31 pixels, just under
// the 32 a tight mesh needs, once in width and once in height.
TEST_F(SpriteAssetTest, QuadMeshAndBoundsFollowRectanglePivotAndScale)
{
    struct Case
    {
        Rectf rect;
        // A fraction of the rectangle, not limited to 0..1: the last case puts the pivot half a
        // width to the left and a full height above the top edge.
        Vector2f pivot;
        float ppu;
        int32_t meshType;
    };
    // Tight meshes need mesh type 1 and 32 x 32 pixels; each of these gets the quad.
    const Case cases[] = {
        {Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0},  {Rectf(0, 0, 64, 32), Vector2f(0, 0), 100, 0},
        {Rectf(16, 8, 31, 40), Vector2f(1, 0.25f), 50, 1},    {Rectf(8, 4, 40, 31), Vector2f(0.5f, 1), 10, 1},
        {Rectf(32, 16, 24, 48), Vector2f(-0.5f, 2), 1, 2},
    };
    Texture2D* texture = DiscTexture(64, 64);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rect.x) + "," + std::to_string(c.rect.y) + " " + std::to_string(c.rect.width) +
                     "x" + std::to_string(c.rect.height));
        Sprite* sprite = Track(NewObject<Sprite>());
        sprite->Initialize(texture, c.rect, c.pivot, c.ppu, 0, c.meshType);
        const float s = 1.0f / c.ppu;
        // The offset runs from the rectangle's centre to the pivot, in pixels. Pivot (0, 0) on 64
        // x 32 gives (-32, -16).
        const float ox = (c.pivot.x - 0.5f) * c.rect.width, oy = (c.pivot.y - 0.5f) * c.rect.height;
        EXPECT_NEAR(ox, sprite->GetOffset().x, 1e-4f);
        EXPECT_NEAR(oy, sprite->GetOffset().y, 1e-4f);
        // The centred edges moved back by the offset, in units. For pivot (0, 0), width 64 and 100
        // pixels per unit: left = -0.32 + 0.32 = 0 and right = 0.32 + 0.32 = 0.64, so the sprite
        // starts at its pivot.
        const float left = -c.rect.width * 0.5f * s - ox * s, right = c.rect.width * 0.5f * s - ox * s;
        const float bottom = -c.rect.height * 0.5f * s - oy * s, top = c.rect.height * 0.5f * s - oy * s;
        // The 64-texel texture is already a power of two, so no padding enters the coordinates.
        // The third case spans 16 / 64 to 47 / 64.
        const float u0 = c.rect.x / 64, u1 = (c.rect.x + c.rect.width) / 64;
        const float v0 = c.rect.y / 64, v1 = (c.rect.y + c.rect.height) / 64;
        // Corner order is top left, top right, bottom left, bottom right. The index list checked
        // below relies on it: 0, 1, 2 is the upper left triangle and 2, 1, 3 the lower right one.
        const float expected[4][4] = {{left, top, u0, v1}, {right, top, u1, v1}, {left, bottom, u0, v0}, {right, bottom, u1, v0}};
        const SpriteStoredRenderData& data = sprite->GetRenderData();
        // Fatal, since the loop below reads four vertices.
        ASSERT_EQ(4u, data.vertices.size());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(expected[i][0], data.vertices[i].x, 1e-5f) << i;
            EXPECT_NEAR(expected[i][1], data.vertices[i].y, 1e-5f) << i;
            EXPECT_NEAR(expected[i][2], data.vertices[i].u, 1e-6f) << i;
            EXPECT_NEAR(expected[i][3], data.vertices[i].v, 1e-6f) << i;
        }
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), std::vector<uint16_t>(data.indices.begin(), data.indices.end()));
        EXPECT_EQ(c.rect, data.textureRect);
        // A quad covers the whole rectangle, so nothing is trimmed from its lower left corner.
        EXPECT_EQ(Vector2f(0, 0), data.textureRectOffset);
        const AABB bounds = sprite->GetBounds();
        EXPECT_NEAR((left + right) * 0.5f, bounds.GetCenter().x, 1e-5f);
        EXPECT_NEAR((bottom + top) * 0.5f, bounds.GetCenter().y, 1e-5f);
        EXPECT_NEAR((right - left) * 0.5f, bounds.GetExtent().x, 1e-5f);
        EXPECT_NEAR((top - bottom) * 0.5f, bounds.GetExtent().y, 1e-5f);
        // The half depth is a fixed 0.1 units. It does not follow the scale: the cases run from 1
        // to 100 pixels per unit and expect the same value.
        EXPECT_NEAR(0.1f, bounds.GetExtent().z, 1e-6f);
        EXPECT_EQ(0.0f, bounds.GetCenter().z);
    }
}

// Follows one disc through the tight mesh, its texture rectangle and the collider outline. The
// pivot is off centre and the scale differs from 1, so a mix-up of pixels, units or pivot would
// shift the result.
TEST_F(SpriteAssetTest, TightMeshOfAnOpaqueDiscStaysInsideTheRectangleAndReportsTheDiscsBounds)
{
    Texture2D* texture = DiscTexture(80, 80);
    const Rectf rect(0, 0, 80, 80);
    Sprite* sprite = Track(NewObject<Sprite>());
    // Pivot (0.25, 0.75) of 80 pixels is texel (20, 60); with 20 pixels per unit the disc's centre
    // lands at (1, -1) units.
    sprite->Initialize(texture, rect, Vector2f(0.25f, 0.75f), 20, 0, 1);
    const SpriteStoredRenderData& data = sprite->GetRenderData();
    // Four vertices would mean the quad had been used instead of the traced mesh.
    ASSERT_GT(data.vertices.size(), 4u);
    ASSERT_EQ(0u, data.indices.size() % 3);
    // Has to hold before the winding check, which uses indices to look up vertices.
    for (uint16_t index : data.indices)
        ASSERT_LT(index, data.vertices.size());
    // The mesh lies inside the rectangle, each vertex on the texel its uv names.
    const AABB bounds = sprite->GetBounds();
    // The small slack covers rounding in the centre and extent form of the bounds.
    for (const SpriteVertex& v : data.vertices)
    {
        EXPECT_GE(v.x, bounds.GetMin().x - 1e-5f);
        EXPECT_LE(v.x, bounds.GetMax().x + 1e-5f);
        EXPECT_GE(v.y, bounds.GetMin().y - 1e-5f);
        EXPECT_LE(v.y, bounds.GetMax().y + 1e-5f);
    }
    // Texture coordinates are over the device size (80 pads to 128 without NPOT support).
    ExpectVerticesOnTheirTexels(*sprite, 80 * 0.25f, 80 * 0.75f, (float)texture->GetGLWidth(), (float)texture->GetGLHeight());
    // Counter-clockwise triangles face the camera the quad's do: the reversed order of the
    // tessellator keeps the winding of the quad's (0, 1, 2).
    const SpriteVertex& a = data.vertices[data.indices[0]];
    const SpriteVertex& b = data.vertices[data.indices[1]];
    const SpriteVertex& c = data.vertices[data.indices[2]];
    // Twice the signed area of the first triangle. For a quad of 0.64 x 0.64 units, vertices 0, 1,
    // 2 give 0.64 * -0.64 - 0 = -0.4096, so the tight mesh has to come out negative as well.
    EXPECT_LT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f);

    // The texture rectangle is the outline's: the disc's bounds, grown a little (extrude 0 traces
    // with 1, and the outline is pushed out by one more pixel).
    ExpectAround(DiscBounds(*texture), Rectf(0, 0, 80, 80), data.textureRect);
    // The sprite's rectangle starts at (0, 0), so the offset within it equals the position in the
    // texture. The next test covers rectangles that start elsewhere.
    EXPECT_EQ(Vector2f(data.textureRect.x, data.textureRect.y), data.textureRectOffset);

    // Outline paths for colliders: around the pivot, as far out as the grown disc.
    std::vector<dynamic_array<Vector2f>> paths;
    // The disc is one solid shape without holes, hence exactly one path.
    sprite->GenerateOutlinePaths(0.5f, 0, true, paths, -1);
    ASSERT_EQ(1u, paths.size());
    ASSERT_GE(paths[0].size(), 3u);
    // The disc's centre seen from the pivot, in units: (40 - 20) / 20 = 1 and (40 - 60) / 20 = -1.
    const float cx = (kDiscCentre - 20.0f) / 20, cy = (kDiscCentre - 60.0f) / 20;
    for (const Vector2f& p : paths[0])
    {
        // Distance from the disc's centre, turned back into pixels. With a radius of 20, the
        // path's corners may lie between 17 and 24 pixels out.
        const float r = std::sqrt((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)) * 20;
        EXPECT_LE(r, kDiscRadius + 4.0f);
        EXPECT_GE(r, kDiscRadius - 3.0f);
    }
}

// Checks that clipping to the texture changes which pixels are traced but not where the pivot
// lies: vertex positions stay relative to the full rectangle, even where that hangs over an edge.
TEST_F(SpriteAssetTest, RectanglesReachingOutsideTheTextureReadOnlyItsPixelsAndKeepThePivot)
{
    Texture2D* texture = DiscTexture(64, 64);
    struct Case
    {
        Rectf rect;
    };
    // Left of and below the texture (stored or from a script), past its right and top edges, and
    // partly off every side.
    for (const Rectf rect : {Rectf(-16, -8, 64, 64), Rectf(20, 24, 80, 60), Rectf(-10, -10, 100, 100)})
    {
        SCOPED_TRACE(std::to_string(rect.x) + "," + std::to_string(rect.y));
        Sprite* sprite = Track(NewObject<Sprite>());
        sprite->Initialize(texture, rect, Vector2f(0.5f, 0.5f), 10, 0, 1);
        const SpriteStoredRenderData& data = sprite->GetRenderData();
        ASSERT_GT(data.vertices.size(), 4u);
        for (const SpriteVertex& v : data.vertices)
        {
            // A coordinate outside 0..1 would sample beyond the texture's own pixels.
            EXPECT_GE(v.u, 0.0f);
            EXPECT_LE(v.u, 1.0f);
            EXPECT_GE(v.v, 0.0f);
            EXPECT_LE(v.v, 1.0f);
        }
        // The pivot is still the rectangle's centre in texture pixels.
        ExpectVerticesOnTheirTexels(*sprite, rect.x + rect.width / 2, rect.y + rect.height / 2, 64, 64);
        // The tight rectangle is the disc's part inside the clipped block, grown a little.
        const float x0 = std::max(0.0f, rect.x), y0 = std::max(0.0f, rect.y);
        // For the rectangle at (-16, -8) of 64 x 64 the block is (0, 0, 48, 56). The disc reaches
        // 60, so the right and top edges must be exactly 48 and 56, while the left and bottom ones
        // may lie between 17 and 20.
        ExpectAround(DiscBounds(*texture), Rectf(x0, y0, std::min(64.0f, rect.GetXMax()) - x0, std::min(64.0f, rect.GetYMax()) - y0),
                     data.textureRect);
        // Measured from the unclipped corner. With the rectangle at x = -16 and the traced part at
        // x = 17 to 20, the offset is 33 to 36.
        EXPECT_EQ(Vector2f(data.textureRect.x - rect.x, data.textureRect.y - rect.y), data.textureRectOffset);
    }
    // Wholly outside: no pixels to trace, the quad.
    LogCapture log(LogCapture::kQuietConsole);
    Sprite* outside = Track(NewObject<Sprite>());
    // Ends at x = -60, so it shares no column with the texture.
    outside->Initialize(texture, Rectf(-100, 0, 40, 40), Vector2f(0.5f, 0.5f), 10, 0, 1);
    EXPECT_EQ(4u, outside->GetRenderData().vertices.size());
    std::vector<dynamic_array<Vector2f>> paths;
    outside->GenerateOutlinePaths(0.5f, 0, true, paths, -1);
    // The mesh falls back to a quad, but an outline has no such fallback: no pixels means no path.
    EXPECT_TRUE(paths.empty());
}

// Writes a sprite and its texture to a data file and loads them through the asset-file manager.
// The tight mesh must come back bit for bit, so it has to be stored and not traced again with
// other results.
TEST_F(SpriteAssetTest, WrittenSpriteReadsBackEqual)
{
    Texture2D* texture = DiscTexture(64, 64);
    Sprite* original = Track(NewObject<Sprite>());
    original->SetName("Disc");
    // The values differ from field to field, so two fields swapped between writing and reading
    // would show up in the comparisons below.
    original->Initialize(texture, Rectf(4, 2, 60, 56), Vector2f(0.3f, 0.6f), 32, 3, 1);
    ASSERT_GT(original->GetRenderData().vertices.size(), 4u);
    // Two combinations: little-endian without type trees, and big-endian with them.
    for (const bool bigEndian : {false, true})
    {
        SerializedFileWriterOptions options;
        options.bigEndian = bigEndian;
        options.typeTrees = bigEndian;
        SerializedFileWriter writer(options);
        // Ties the sprite's texture reference to object 2, the number the texture is added under
        // two lines below. The two numbers must agree for the loaded sprite to find its texture.
        writer.MapReference(texture->GetInstanceID(), 0, 2);
        ASSERT_TRUE(writer.AddObject(1, ClassID_Sprite, *original));
        ASSERT_TRUE(writer.AddObject(2, ClassID_Texture2D, *texture));
        ScopedDataFiles files;
        const std::string path = files.Path(bigEndian ? "sprite-big" : "sprite");
        ASSERT_TRUE(writer.WriteToFile(path));
        // Looking the ID up loads the object from the file. The cast also fails the test if an
        // object of another class comes back.
        Sprite* sprite = dynamic_cast<Sprite*>(Object::IDToPointer(files.manager->GetInstanceIDFromPathAndFileID(path, 1)));
        ASSERT_NE(nullptr, sprite);
        EXPECT_STREQ("Disc", sprite->GetName());
        EXPECT_EQ(original->GetRect(), sprite->GetRect());
        EXPECT_EQ(original->GetOffset(), sprite->GetOffset());
        EXPECT_EQ(32.0f, sprite->GetPixelsToUnits());
        EXPECT_EQ(3u, sprite->GetExtrude());
        const SpriteStoredRenderData& a = original->GetRenderData();
        const SpriteStoredRenderData& b = sprite->GetRenderData();
        // The texture is resolved through the stored reference, which shows that the mapping to
        // object 2 worked.
        ASSERT_NE(nullptr, b.texture.Get());
        EXPECT_EQ(64, b.texture->GetDataWidth());
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        // Compared as raw bytes, without tolerance, for both byte orders.
        EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(SpriteVertex)));
        EXPECT_EQ(std::vector<uint16_t>(a.indices.begin(), a.indices.end()),
                  std::vector<uint16_t>(b.indices.begin(), b.indices.end()));
        EXPECT_EQ(a.textureRect, b.textureRect);
        EXPECT_EQ(a.textureRectOffset, b.textureRectOffset);
        EXPECT_EQ(a.settingsRaw, b.settingsRaw);
        EXPECT_EQ(original->GetBounds().GetExtent(), sprite->GetBounds().GetExtent());
        // Taken while the sprite still exists, for the lookup after its deletion.
        const int32_t id = sprite->GetInstanceID();
        // The loaded pair isn't tracked, so it is deleted here. The texture goes first: b refers
        // into the sprite, which must still be alive when b.texture is read.
        DeleteObjectInternal(b.texture.Get());
        DeleteObjectInternal(sprite);
        // The lookup must not load, or the manager could bring the sprite back from its file.
        EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(id));
    }
}

// A sprite that a draw may still be reading has to wait for its fence before its memory goes, and
// objects holding on to it have to hear of the deletion. Both are checked on one sprite with fence
// 7 and three users.
TEST_F(SpriteAssetTest, DestructionWaitsForTheDeviceAndTellsItsImmediateDrawUsers)
{
    // Keeps the notifications in order, so a second call to the same user would show as an extra
    // entry.
    struct User : IntermediateSpriteUser
    {
        void OnSpriteNotify(int mode) override { modes.push_back(mode); }
        std::vector<int> modes;
    };
    // Not tracked, because the test deletes it itself.
    Sprite* sprite = NewObject<Sprite>();
    sprite->Initialize(DiscTexture(64, 64), Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100, 0, 0);
    User first, second, gone;
    sprite->AddIntermediateUser(first);
    sprite->AddIntermediateUser(second);
    sprite->AddIntermediateUser(gone);
    // A user that has left must hear nothing later, even though its object still exists.
    gone.Unlink();
    sprite->SetCurrentCPUFence(7);
    DeleteObjectInternal(sprite);
    EXPECT_EQ(std::vector<uint32_t>{7}, m_Device.waited);
    EXPECT_EQ(std::vector<int>{IntermediateSpriteUser::kSpriteDeleted}, first.modes);
    EXPECT_EQ(std::vector<int>{IntermediateSpriteUser::kSpriteDeleted}, second.modes);
    EXPECT_TRUE(gone.modes.empty());
    // The users outlive the sprite, so deletion has to take them off its list; otherwise their
    // links would point into freed memory.
    EXPECT_FALSE(first.IsLinked());
    EXPECT_FALSE(second.IsLinked());

    // Without a pending fence nothing is waited for.
    Sprite* plain = NewObject<Sprite>();
    DeleteObjectInternal(plain);
    // Still the one entry from fence 7.
    EXPECT_EQ(1u, m_Device.waited.size());
}

TEST_F(SpriteAssetTest, SubMeshChoiceDrawsTheLastForLargerAndNegativeIndices)
{
    // Packs each DrawVBO call into one number: the first index plus 1000 times the index count.
    // Indices take two bytes, so 6 indices from byte 6 give 6 / 2 + 6 * 1000 = 6003. The parts
    // stay apart while the first index is below 1000.
    struct RecordingVBO : VBO
    {
        void UpdateVertexData(const VertexUploadData&) override {}
        void UpdateIndexData(const IndexUploadData&) override {}
        void DrawVBO(const VertexChannelBindings&, uint32_t firstIndexByte, uint32_t indexCount, int32_t, uint32_t,
                     uint32_t) override
        {
            draws.push_back(firstIndexByte / 2 + indexCount * 1000);
        }
        // Not recorded: a draw that came this way would leave the list empty and fail the
        // comparison.
        void DrawWithClientIndices(const VertexChannelBindings&, const uint16_t*, uint32_t, int32_t, uint32_t, uint32_t,
                                   uint32_t) override
        {
        }
        bool MapVertexStream(VertexStreamMapping&, int32_t) override { return false; }
        void UnmapVertexStream(int32_t) override {}
        bool VertexDataLost() const override { return false; }
        int32_t GetRuntimeMemorySize() const override { return 0; }
        std::vector<uint32_t> draws;
    };
    Mesh* mesh = Track(NewObject<Mesh>());
    const Vector3f corners[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(corners, 4));
    // One array serves three sub-meshes: its first three indices, all six, and its last three. The
    // first and third have equal counts, so only their start tells them apart.
    const uint32_t tri[] = {0, 1, 2, 0, 2, 3};
    mesh->SetSubMeshCount(3);
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices(tri, 6, 1, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices(tri + 3, 3, 2, kMeshTopologyTriangles));
    struct Case
    {
        int32_t index, chosen;
    };
    VertexChannelBindings bindings;
    // Indices 3 and 7 lie past the end and -1 and -5 below zero; the four of them pick sub-mesh 2,
    // the last. Valid indices pick themselves.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{7, 2}, Case{-1, 2}, Case{-5, 2}})
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.chosen, ChooseDrawSubMesh(*mesh, c.index));
        // New for each case, so the list holds exactly the draw of that case.
        RecordingVBO vbo;
        EXPECT_TRUE(DrawVBOSubMesh(vbo, *mesh, bindings, c.index));
        const SubMesh& s = mesh->GetSubMeshFast((uint32_t)c.chosen);
        EXPECT_EQ(std::vector<uint32_t>{s.firstByte / 2 + s.indexCount * 1000}, vbo.draws);
    }
    Mesh* empty = Track(NewObject<Mesh>());
    // With no sub-meshes there is no last one to fall back on: the choice is -1, the draw reports
    // false and the buffer isn't touched.
    empty->SetSubMeshCount(0);
    RecordingVBO vbo;
    EXPECT_EQ(-1, ChooseDrawSubMesh(*empty, 0));
    EXPECT_FALSE(DrawVBOSubMesh(vbo, *empty, bindings, 0));
    EXPECT_TRUE(vbo.draws.empty());
}

// Conversion clamps to 0..1, multiplies by 255 and rounds to nearest: 0.5 gives 127.5 and so 128,
// 0.75 gives 191.25 and so 191, 0.002 gives 0.51 and so 1. NaN becomes 0. Swapping exchanges the
// first and third byte and leaves green and alpha in place.
TEST_F(SpriteAssetTest, ColourBytesAreClampedRoundedAndSwappedWhereTheDeviceAsks)
{
    struct Case
    {
        ColorRGBAf color;
        bool swap;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {ColorRGBAf(1.2f, 0.5f, -1, 1), false, {255, 128, 0, 255}},
        {ColorRGBAf(1.2f, 0.5f, -1, 1), true, {0, 128, 255, 255}},
        {ColorRGBAf(0.25f, 0.75f, 0.1f, 0), false, {64, 191, 26, 0}},
        {ColorRGBAf(NAN, 2, 0.002f, 0.5f), false, {0, 255, 1, 128}},
    };
    for (const Case& c : cases)
    {
        uint8_t bytes[4];
        SpriteColorBytes(c.color, c.swap, bytes);
        EXPECT_EQ(std::vector<uint8_t>(c.bytes, c.bytes + 4), std::vector<uint8_t>(bytes, bytes + 4));
    }
}

// Reads the vertices back as raw memory. They are 24 bytes each: position in bytes 0 to 11, colour
// in 12 to 15, texture coordinates in 16 to 23.
TEST_F(SpriteAssetTest, DrawSpriteRawFillsTheDynamicBufferWithPositionColourAndUV)
{
    Sprite* sprite = Track(NewObject<Sprite>());
    sprite->Initialize(DiscTexture(64, 64), Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, 1);
    const SpriteStoredRenderData& data = sprite->GetRenderData();
    VertexChannelBindings bindings;
    for (const bool swap : {false, true})
    {
        // Changes the global capabilities; TearDown restores them.
        GetGraphicsCaps().swapVertexColorRedBlue = swap;
        DrawSpriteRaw(bindings, *sprite, ColorRGBAf(1, 0.5f, 0, 0.25f));
        const DynamicVBO& vbo = m_Device.GetDynamicVBO();
        // The second pass expects the same count, not twice as much, so each draw has to start its
        // vertices anew.
        ASSERT_EQ(data.vertices.size(), vbo.GetVertexCount());
        ASSERT_EQ(data.indices.size(), vbo.GetIndexCount());
        EXPECT_EQ(24u, vbo.GetStride());
        // 13 = 1 + 4 + 8: three channels, one for each of the three fields of the layout.
        EXPECT_EQ(13u, vbo.GetChannelMask());
        const uint8_t* v = vbo.GetVertexMemory();
        for (size_t i = 0; i < data.vertices.size(); ++i, v += 24)
        {
            float f[5];
            // Two copies step over the colour: f[0] to f[2] take the position and f[3] and f[4]
            // the texture coordinates.
            std::memcpy(f, v, 12);
            std::memcpy(f + 3, v + 16, 8);
            EXPECT_EQ(data.vertices[i].x, f[0]);
            EXPECT_EQ(data.vertices[i].y, f[1]);
            EXPECT_EQ(data.vertices[i].u, f[3]);
            EXPECT_EQ(data.vertices[i].v, f[4]);
            // Colour (1, 0.5, 0, 0.25) is 255, 128, 0, 64 in bytes; with the swap, 255 and 0
            // change places.
            const uint8_t expected[4] = {(uint8_t)(swap ? 0 : 255), 128, (uint8_t)(swap ? 255 : 0), 64};
            EXPECT_EQ(0, std::memcmp(expected, v + 12, 4)) << i;
        }
        EXPECT_EQ(0, std::memcmp(data.indices.data(), vbo.GetIndexMemory(), data.indices.size() * 2));
    }
}

// An index equal to the vertex count is the smallest invalid one, so it tests the exact limit of
// the check made on loading.
TEST_F(SpriteAssetTest, StoredSpriteWhoseIndicesPassItsVerticesIsRefusedAndDrawsNothing)
{
    Texture2D* texture = DiscTexture(64, 64);
    Sprite* original = Track(NewObject<Sprite>());
    original->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, 0);
    // One index at the vertex count: the draw would read a fifth vertex.
    const_cast<SpriteStoredRenderData&>(original->GetRenderData()).indices[5] = 4;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_Sprite, *original));
    ScopedDataFiles files;
    const std::string path = files.Path("bad-sprite");
    ASSERT_TRUE(writer.WriteToFile(path));
    LogCapture log(LogCapture::kQuietConsole);
    Sprite* sprite = dynamic_cast<Sprite*>(Object::IDToPointer(files.manager->GetInstanceIDFromPathAndFileID(path, 1)));
    // The sprite itself still loads; it loses only its indices.
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(1, log.Count("has indices that name vertices it lacks"));
    EXPECT_EQ(0u, sprite->GetIndexCount());
    // Leaves an empty chunk in the dynamic buffer, so that a drawable chunk found below could only
    // come from DrawSpriteRaw.
    m_Device.GetDynamicVBO().CommitChunk(0, 0);
    VertexChannelBindings bindings;
    DrawSpriteRaw(bindings, *sprite, ColorRGBAf(1, 1, 1, 1));
    EXPECT_FALSE(m_Device.GetDynamicVBO().HasDrawableChunk());
    EXPECT_EQ(0u, m_Device.GetDynamicVBO().GetIndexCount());
    DeleteObjectInternal(sprite);
}

// Runs direct and indirect draws against devices with different abilities. A refused draw must log
// one error and reach neither the device nor the statistics; an accepted one must reach the device
// once and be counted if statistics are on.
TEST_F(SpriteAssetTest, ProceduralDrawsReportWhatTheDeviceCannotDoAndCountWhatTheyDraw)
{
    struct Case
    {
        bool instancing, compute;
        bool indirect;
        int32_t handle;
        int32_t vertices, instances;
        const char* message; // null: drawn
        int triangles;
    };
    // Up to one instance needs no instancing support, two or more do. Indirect draws need both
    // instancing and compute shaders, and a handle other than 0. Direct draws count vertices times
    // instances, 6 * 3 = 18, and an indirect one counts 1.
    const Case cases[] = {
        {false, false, false, 0, 6, 1, nullptr, 6},
        {false, false, false, 0, 6, 0, nullptr, 0},
        {false, false, false, 0, 6, 2, "Can't do instanced Graphics.DrawProcedural", 0},
        {true, false, false, 0, 6, 3, nullptr, 18},
        {true, false, true, 5, 0, 0, "Can't do indirect Graphics.DrawProcedural", 0},
        {false, true, true, 5, 0, 0, "Can't do indirect Graphics.DrawProcedural", 0},
        {true, true, true, 0, 0, 0, "Graphics.DrawProcedural with invalid buffer", 0},
        {true, true, true, 5, 0, 0, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message != nullptr ? c.message : "drawn");
        GetGraphicsCaps().supportsInstancing = c.instancing;
        GetGraphicsCaps().supportsComputeShaders = c.compute;
        m_Device.procedural.clear();
        DeviceFrameStats& stats = m_Device.GetFrameStats();
        // The device lives through the whole loop, so its counters and the draw log are cleared
        // for each case.
        stats.counters = DeviceFrameStats::Counters();
        stats.collecting = true;
        LogCapture log(LogCapture::kQuietConsole);
        if (c.indirect)
            DrawProceduralIndirect(3, c.handle, 16);
        else
            DrawProcedural(3, c.vertices, c.instances);
        if (c.message != nullptr)
        {
            EXPECT_EQ(std::vector<std::string>{c.message}, log.Texts(LogType::Error));
            EXPECT_TRUE(m_Device.procedural.empty());
            EXPECT_EQ(0, stats.counters.drawCalls);
            continue;
        }
        EXPECT_EQ(0, log.Count(LogType::Error));
        ASSERT_EQ(1u, m_Device.procedural.size());
        // The indirect form carries the handle 5 and the offset 16 through unchanged.
        EXPECT_EQ(c.indirect ? "indirect 3 5 16" : "3 6 " + std::to_string(c.instances), m_Device.procedural[0]);
        EXPECT_EQ(1, stats.counters.drawCalls);
        EXPECT_EQ(c.triangles, stats.counters.triangles);
        EXPECT_EQ(c.triangles, stats.counters.trianglesCopy);
        EXPECT_EQ(c.triangles, stats.counters.vertices);
        // Statistics off: drawn, not counted.
        stats.collecting = false;
        stats.counters = DeviceFrameStats::Counters();
        if (c.indirect)
            DrawProceduralIndirect(3, c.handle, 16);
        else
            DrawProcedural(3, c.vertices, c.instances);
        // One entry from the counted draw above and one from this draw.
        EXPECT_EQ(2u, m_Device.procedural.size());
        EXPECT_EQ(0, stats.counters.drawCalls);
    }
}

// Runs both forms of DrawMeshNow, with and without a camera, on a mesh and on one without
// sub-meshes. The device's matrices must be the same before and after, even when there is nothing
// to draw.
TEST_F(SpriteAssetTest, DrawMeshNowSeesThroughTheCurrentCameraAndRestoresBothMatrices)
{
    Mesh* mesh = Track(NewObject<Mesh>());
    const Vector3f corners[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(corners, 3));
    const uint32_t tri[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles));
    Mesh* empty = Track(NewObject<Mesh>());
    empty->SetSubMeshCount(0);
    Matrix4x4f view, world, object;
    // Three different translations, so a matrix put back in the wrong place can't pass for the
    // right one.
    view.SetTranslate(Vector3f(0, 0, -4));
    world.SetTranslate(Vector3f(5, 6, 7));
    object.SetTranslate(Vector3f(1, 1, 1));
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);

    GameObject* holder = NewGameObject("Camera");
    // Away from the origin, so that the camera's view matrix differs from the one set by hand.
    holder->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    Camera* camera = NewObject<Camera>();
    camera->Reset();
    holder->AttachComponent(*camera);
    camera->PostLoad(kPostLoadDefault);
    for (const bool withCamera : {false, true})
        for (Mesh* drawn : {mesh, empty})
            for (const int form : {0, 1})
            {
                SCOPED_TRACE(std::string(withCamera ? "camera " : "no camera ") + (drawn == mesh ? "mesh " : "empty ") +
                             std::to_string(form));
                GetRenderManager().SetCurrentCamera(withCamera ? camera : nullptr);
                // Setting the matrices also writes to the device's log, so the log is cleared
                // after this and before the draw.
                m_Device.SetViewMatrix(view);
                m_Device.SetWorldMatrix(world);
                m_Device.views.clear();
                // Both forms describe the same placement, translation (1, 1, 1) without rotation.
                // The first asks for sub-mesh -1, which means the last, the second for sub-mesh 0.
                if (form == 0)
                    DrawMeshNow(bindings, *drawn, object, -1);
                else
                    DrawMeshNow(bindings, *drawn, Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), 0);
                EXPECT_TRUE(SameMatrix(view, m_Device.GetViewMatrix()));
                EXPECT_TRUE(SameMatrix(world, m_Device.GetWorldMatrix()));
                // With a camera the view is set twice, to the camera's matrix and back again;
                // without one it is set once.
                ASSERT_EQ(withCamera ? 2u : 1u, m_Device.views.size());
                if (withCamera)
                {
                    EXPECT_TRUE(SameMatrix(camera->GetWorldToCameraMatrix(), m_Device.views[0]));
                }
            }
    // The manager must let go of the camera before the object that owns it is deleted.
    GetRenderManager().SetCurrentCamera(nullptr);
    DeleteGameObjectTree(holder);
}
