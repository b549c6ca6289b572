// The detail layers of a terrain: patches from the detail resolution, counts written and read over
// rectangles of samples (clipped to the terrain, kept within 0..255, empty layers leaving their
// patch), the layers a rectangle holds, and the reports of bad calls.
#include <gtest/gtest.h>

#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
TerrainData* NewDetailedTerrain(int32_t prototypes)
{
    TerrainData* data = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    data->GetDetailDatabase().m_DetailPrototypes.resize((size_t)prototypes);
    return data;
}
} // namespace

TEST(DetailDatabase, ResolutionGivesPatchesAndSamples)
{
    struct Case
    {
        int32_t resolution, perPatch, patches, samples;
    };
    const Case cases[] = {{1024, 16, 64, 16}, {1024, 5, 204, 8}, {100, 200, 0, 200}, {3000, 2000, 1, 1000}, {64, 8, 8, 8}};
    DetailDatabase details;
    EXPECT_EQ(8, details.m_PatchSamples);
    for (const Case& c : cases)
    {
        details.SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(c.patches, details.m_PatchCount) << c.resolution << " " << c.perPatch;
        EXPECT_EQ(c.samples, details.m_PatchSamples) << c.resolution << " " << c.perPatch;
        EXPECT_EQ((size_t)c.patches * c.patches, details.m_Patches.size());
    }
    // No division by a resolution per patch below 1.
    LogCapture log(LogCapture::kQuietConsole);
    for (int32_t perPatch : {0, -3})
        details.SetDetailResolution(64, perPatch);
    EXPECT_EQ(2, log.Count("The detail resolution per patch must be at least 1")) << log.Text();
    EXPECT_EQ(8, details.m_PatchCount);
}

// 4 x 4 patches of 16 samples: a block across four patches written and read back, 300 stored as
// 255 and -4 as 0; zeros over a layer take it out of its patches.
TEST(DetailDatabase, LayersAreWrittenAndReadOverPatches)
{
    TerrainData* data = NewDetailedTerrain(2);
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailResolution(64, 16);
    const int32_t w = 6, h = 5, x = 13, y = 14;
    std::vector<int32_t> counts((size_t)w * h);
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = (int32_t)i * 3;
    counts[0] = 300;
    counts[1] = -4;
    details.SetLayers(x, y, w, h, 1, counts.data());
    EXPECT_FALSE(details.IsPatchEmpty(0, 0));
    EXPECT_FALSE(details.IsPatchEmpty(1, 1));
    EXPECT_TRUE(details.IsPatchEmpty(2, 2));
    EXPECT_FALSE(details.IsPatchDirty(0, 0));
    std::vector<int32_t> read(counts.size(), 0);
    details.GetLayer(x, y, w, h, 1, read.data());
    EXPECT_EQ(255, read[0]);
    EXPECT_EQ(0, read[1]);
    for (size_t i = 2; i < counts.size(); ++i)
        EXPECT_EQ(std::min(counts[i], 255), read[i]) << i;
    // Layer 0 is in no patch: the map is left as it was.
    std::vector<int32_t> none(counts.size(), 7);
    details.GetLayer(x, y, w, h, 0, none.data());
    EXPECT_EQ(std::vector<int32_t>(counts.size(), 7), none);
    // All zeros: the layer leaves every patch it was in.
    std::vector<int32_t> zeros(counts.size(), 0);
    details.SetLayers(x, y, w, h, 1, zeros.data());
    for (int32_t py = 0; py < 2; ++py)
        for (int32_t px = 0; px < 2; ++px)
            EXPECT_TRUE(details.IsPatchEmpty(px, py)) << px << ", " << py;
    DestroyObjectHighLevel(data, true);
}

// A rectangle reaching past the terrain's edge writes only what lies on it; one starting at or
// beyond the edge, or of width 0, touches nothing (and no map element before the caller's).
TEST(DetailDatabase, RectanglesAreClippedToTheTerrain)
{
    TerrainData* data = NewDetailedTerrain(1);
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailResolution(64, 16);
    std::vector<int32_t> fives(100, 5);
    details.SetLayers(60, 60, 10, 10, 0, fives.data());
    std::vector<int32_t> read(64 * 64, 0);
    details.GetLayer(0, 0, 64, 64, 0, read.data());
    int written = 0;
    for (int32_t v : read)
        written += v == 5 ? 1 : 0;
    EXPECT_EQ(16, written);
    EXPECT_EQ(5, read[63 * 64 + 63]);
    EXPECT_EQ(0, read[59 * 64 + 63]);
    for (const auto& [xBase, width] : std::vector<std::pair<int32_t, int32_t>>{{64, 4}, {100, 4}, {10, 0}, {-8, 4}})
    {
        std::vector<int32_t> guard(3 * 4 * 4, -1);
        int32_t* map = guard.data() + 16;
        details.GetLayer(xBase, 62, width, 2, 0, map);
        EXPECT_EQ(std::vector<int32_t>(guard.size(), -1), guard) << xBase << " " << width;
        details.SetLayers(xBase, 10, width, 2, 0, map);
    }
    details.GetLayer(0, 0, 64, 64, 0, read.data());
    written = 0;
    for (int32_t v : read)
        written += v != 0 ? 1 : 0;
    EXPECT_EQ(16, written);
    DestroyObjectHighLevel(data, true);
}

// Each layer once, ascending; stored layer numbers naming no prototype are left out.
TEST(DetailDatabase, SupportedLayersAreListedOnceAscending)
{
    TerrainData* data = NewDetailedTerrain(3);
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailResolution(32, 16);
    std::vector<int32_t> ones(16 * 16, 1);
    details.SetLayers(16, 0, 16, 16, 2, ones.data());
    details.SetLayers(0, 16, 16, 16, 0, ones.data());
    details.SetLayers(16, 16, 16, 16, 2, ones.data());
    details.m_Patches[0].layerIndices.push_back(7);
    int32_t layers[3] = {-1, -1, -1};
    EXPECT_EQ(2, details.GetSupportedLayers(0, 0, 32, 32, layers));
    EXPECT_EQ(0, layers[0]);
    EXPECT_EQ(2, layers[1]);
    EXPECT_EQ(-1, layers[2]);
    EXPECT_EQ(1, details.GetSupportedLayers(16, 0, 16, 16, nullptr));
    EXPECT_EQ(0, details.GetSupportedLayers(0, 0, 16, 16, nullptr));
    // A patch whose stored counts are short gets them completed when written.
    details.m_Patches[3].numberOfObjects.resize(10);
    details.SetLayers(16, 16, 16, 16, 2, ones.data());
    EXPECT_EQ((size_t)16 * 16, details.m_Patches[3].numberOfObjects.size());
    DestroyObjectHighLevel(data, true);
}

TEST(DetailDatabase, BadCallsAreReported)
{
    TerrainData* data = NewDetailedTerrain(1);
    DetailDatabase& details = data->GetDetailDatabase();
    LogCapture log(LogCapture::kQuietConsole);
    int32_t map[4] = {1, 1, 1, 1};
    details.SetLayers(0, 0, 2, 2, 0, map);
    details.GetLayer(0, 0, 2, 2, 0, map);
    EXPECT_EQ(0, details.GetSupportedLayers(0, 0, 2, 2, nullptr));
    EXPECT_EQ(3, log.Count("Terrain has zero detail resolution")) << log.Text();
    details.SetDetailResolution(32, 16);
    details.SetLayers(0, 0, 2, 2, 1, map);
    details.SetLayers(0, 0, 2, 2, -1, map);
    EXPECT_EQ(2, log.Count("Detail index out of bounds in DetailDatabase.SetLayers"));
    details.RemoveDetailPrototype(0);
    EXPECT_EQ(1, log.Count("only implemented in editor"));
    EXPECT_EQ(1u, details.m_DetailPrototypes.size());
    DestroyObjectHighLevel(data, true);
}

namespace
{
Texture2D* NewSolidTexture(int size)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    texture->PostLoad(kPostLoadDefault);
    EXPECT_TRUE(texture->CreateImage(size, size, kTexFormatRGBA32, 0));
    FillTextureWithColor(*texture, ColorRGBAf(0.5f, 1.0f, 0.25f, 1.0f));
    return texture;
}
} // namespace

// Texture prototypes become unit quads whose texture coordinates lie in their atlas rectangle; a
// prototype whose prefab has no renderer, and one with neither prefab nor texture, end empty
// without a report. Replacing the prototypes refreshes them at once.
TEST(DetailDatabase, PrototypesGetTheirMeshesAndAtlasRectangles)
{
    TerrainData* data = NewDetailedTerrain(0);
    DetailDatabase& details = data->GetDetailDatabase();
    Texture2D* grass = NewSolidTexture(16);
    Texture2D* flower = NewSolidTexture(8);
    GameObject* bare = NewGameObject("Bare prefab");
    std::vector<DetailPrototype> prototypes(4);
    prototypes[0].prototypeTexture = PPtr<Texture2D>(grass->GetInstanceID());
    prototypes[1].prototypeTexture = PPtr<Texture2D>(flower->GetInstanceID());
    prototypes[2].prototype = PPtr<GameObject>(bare->GetInstanceID());
    prototypes[2].usePrototypeMesh = 1;
    prototypes[2].vertices = {Vector3f(1, 2, 3)};
    prototypes[2].normals = {Vector3f(0, 0, 1)};
    LogCapture log(LogCapture::kQuietConsole);
    details.SetDetailPrototypes(prototypes);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    EXPECT_FALSE(details.m_PrototypesDirty);
    Texture2D* atlas = details.GetDetailAtlas();
    ASSERT_NE(nullptr, atlas);
    EXPECT_LE(atlas->GetDataWidth(), 2048);
    for (int i = 0; i < 2; ++i)
    {
        const DetailPrototype& quad = details.m_DetailPrototypes[i];
        ASSERT_EQ(4u, quad.vertices.size());
        EXPECT_EQ(Vector3f(-0.5f, 1, 0), quad.vertices[1]);
        EXPECT_EQ(ColorRGBA32(160, 160, 160, 0), quad.colors[0]);
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0}), quad.triangles);
        // The rectangle holds the texture's texels in the atlas.
        const int size = i == 0 ? 16 : 8;
        EXPECT_NEAR((float)size / atlas->GetDataWidth(), quad.uvs[2].x - quad.uvs[0].x, 1e-5f) << i;
        EXPECT_NEAR((float)size / atlas->GetDataHeight(), quad.uvs[2].y - quad.uvs[0].y, 1e-5f) << i;
    }
    EXPECT_TRUE(details.m_DetailPrototypes[2].vertices.empty());
    EXPECT_EQ(1u, details.m_DetailPrototypes[2].normals.size());
    EXPECT_TRUE(details.m_DetailPrototypes[3].vertices.empty());
    // A load marks them dirty again; a refresh when dirty only.
    details.SetDetailPrototypesDirty();
    details.RefreshPrototypesIfDirty();
    EXPECT_FALSE(details.m_PrototypesDirty);
    EXPECT_EQ(atlas, details.GetDetailAtlas());
    DestroyObjectHighLevel(data, true);
    DestroyObjectHighLevel(bare, true);
    DeleteObjectInternal(grass);
    DeleteObjectInternal(flower);
}

// A background load packs the stored preload list on the loading thread (an atlas without
// instance ID) and the main-thread step finishes it at once: instance ID, and the quads'
// coordinates in the rectangles found there. A plain load leaves the prototypes dirty.
TEST(DetailDatabase, TheLoadingThreadPacksThePreloadList)
{
    Texture2D* grass = NewSolidTexture(16);
    Texture2D* flower = NewSolidTexture(8);
    for (bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        TerrainData* data = NewDetailedTerrain(2);
        DetailDatabase& details = data->GetDetailDatabase();
        details.m_DetailPrototypes[0].prototypeTexture = PPtr<Texture2D>(grass->GetInstanceID());
        details.m_DetailPrototypes[1].prototypeTexture = PPtr<Texture2D>(flower->GetInstanceID());
        details.m_PreloadTextureAtlasData.push_back(PPtr<Texture2D>(grass->GetInstanceID()));
        details.m_PreloadTextureAtlasData.push_back(PPtr<Texture2D>(flower->GetInstanceID()));
        if (threaded)
        {
            data->PostLoadThreaded();
            ASSERT_NE(nullptr, details.GetDetailAtlas());
            EXPECT_EQ(0, details.GetDetailAtlas()->GetInstanceID());
            ASSERT_EQ(2u, details.m_PreloadAtlasRects.size());
        }
        data->PostLoad(threaded ? kPostLoadThreadedIntegration : kPostLoadReadOnMainThread);
        EXPECT_EQ(!threaded, details.m_PrototypesDirty);
        if (threaded)
        {
            ASSERT_NE(nullptr, details.GetDetailAtlas());
            EXPECT_NE(0, details.GetDetailAtlas()->GetInstanceID());
            const Rectf rect = details.m_PreloadAtlasRects[1];
            ASSERT_EQ(4u, details.m_DetailPrototypes[1].uvs.size());
            EXPECT_EQ(Vector2f(rect.x + rect.width, rect.y + rect.height), details.m_DetailPrototypes[1].uvs[2]);
        }
        DestroyObjectHighLevel(data, true);
    }
    DeleteObjectInternal(grass);
    DeleteObjectInternal(flower);
}
