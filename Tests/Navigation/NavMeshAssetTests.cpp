// The navigation mesh asset and the level's settings through the data writer and the asset file
// manager: meshes that load (both byte orders, with and without type trees), answers of the script
// queries against the tiled mesh's own query, the hand-over to the navigation manager and its
// release on a level change, empty and damaged tile sets, the height sampler over a terrain, the
// streamed form of the tile set and the triangulation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Navigation/Fuzz/NavMeshAssetSeeds.h"
#include "Navigation/NavMeshPathTestMeshes.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Support/LevelLoading.h"
#include "Support/LogCapture.h"
#include "Support/NavMeshTestTiles.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace NavMeshTestTiles;

namespace
{
constexpr int32_t kNavMeshPath = 1;
constexpr int32_t kSettingsPath = 2;
constexpr int32_t kTerrainPath = 3;
const char* const kCreateFailed = "Creating NavMesh failed";
const char* const kSwapFailed = "!dtNavMeshSetSwapEndian (&data[0], data.size ())";

// A level of a navigation mesh asset (unless withMesh is false) and the settings naming it; the
// stored bytes may be in the other order or damaged.
void WriteNavLevel(const std::string& path, const std::vector<uint8_t>& tileSet, bool withMesh = true,
    SerializedFileWriterOptions options = SerializedFileWriterOptions())
{
    SerializedFileWriter writer(options);
    StoredNavMeshSettings settings;
    if (withMesh)
    {
        // An instance ID that stands for the asset while the file is written.
        const int32_t meshID = 515151;
        writer.MapReference(meshID, 0, kNavMeshPath);
        settings.mesh = PPtr<NavMesh>(meshID);
        StoredNavMesh mesh(tileSet);
        EXPECT_TRUE(writer.AddObject(kNavMeshPath, ClassID_NavMesh, mesh));
    }
    EXPECT_TRUE(writer.AddObject(kSettingsPath, ClassID_NavMeshSettings, settings));
    EXPECT_TRUE(writer.WriteToFile(path));
}

// Level files get names of their own: the asset file manager keeps what it read of a path.
std::string LevelPath(ScopedDataFiles& data, const char* name)
{
    static int s_Count = 0;
    return data.Path(std::string(name) + "-" + std::to_string(++s_Count));
}

class LoadedLevels
{
public:
    LoadedLevels(ScopedDataFiles& data, std::vector<std::string> paths) : m_Data(data), m_Paths(std::move(paths)) {}
    ~LoadedLevels()
    {
        if (NavMeshSettings* settings = GetNavMeshSettings())
        {
            Object* mesh = Object::IDToPointerNoLoad(settings->GetNavMeshInstanceID());
            DeleteObjectInternal(settings);
            if (mesh != nullptr)
                DeleteObjectInternal(mesh);
        }
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
    }

private:
    ScopedDataFiles& m_Data;
    std::vector<std::string> m_Paths;
};

class NavMeshLevel : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The loaded level's objects go before the files.
        if (Object* settings = GetManagerPtrFromContext(ManagerContext::kNavMeshSettings))
            DestroyObjectHighLevel(settings, true);
        ShutdownPreloadManager();
    }

    static bool Load(const std::string& path) { return LoadLevelNow(path); }
    static NavMesh* LoadedMesh()
    {
        NavMeshSettings* settings = GetNavMeshSettings();
        return settings != nullptr ? settings->GetNavMesh() : nullptr;
    }
};

// The tiled mesh's own answers for the same bytes.
struct DirectMesh
{
    TiledNavMesh mesh;
    std::unique_ptr<NavMeshQuery, NavMeshPathTestMeshes::PathQueryDeleter> query;
    explicit DirectMesh(const std::vector<uint8_t>& set)
    {
        EXPECT_EQ(kNavMeshSuccess, mesh.LoadTileSet(set.data(), set.size()));
        query.reset(NavMeshQuery::Create(&mesh, 2048));
    }
};
} // namespace

TEST(NavMeshModule, TheManagerAndItsHookLiveWithTheSettingsClass)
{
    ASSERT_NE(nullptr, GetNavMeshManager());
    EXPECT_EQ(&NavigationPlayerLoopHook, GetPlayerLoopHooks().navigationUpdate);
    // No mesh: no crowd, and the hook returns at once.
    EXPECT_EQ(nullptr, GetNavMeshManager()->GetCrowd());
    EXPECT_EQ(nullptr, GetNavMeshManager()->GetNavMeshQuery());
    NavigationPlayerLoopHook();
    const char* expected[] = {"NavMeshLayers", "NavMesh", "NavMeshAgent", "NavMeshSettings"};
    const int32_t ids[] = {ClassID_NavMeshLayers, ClassID_NavMesh, ClassID_NavMeshAgent, ClassID_NavMeshSettings};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(expected[i], Object::ClassIDToString(ids[i]));
}

TEST_F(NavMeshLevel, AStoredMeshLoadsInEveryFormAndAnswersAsTheTiledMesh)
{
    for (bool typeTrees : {true, false})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(typeTrees ? "type trees" : "no type trees") + (bigEndian ? ", big" : ", little"));
            ScopedDataFiles data;
            const std::string path = LevelPath(data, "level");
            SerializedFileWriterOptions options;
            options.typeTrees = typeTrees;
            options.bigEndian = bigEndian;
            WriteNavLevel(path, GridTileSet(2, 1, bigEndian), true, options);
            LoadedLevels levels(data, {path});
            LogCapture log(LogCapture::kQuietConsole);
            ASSERT_TRUE(Load(path));
            NavMesh* mesh = LoadedMesh();
            ASSERT_NE(nullptr, mesh) << log.Text();
            ASSERT_NE(nullptr, mesh->GetTiledNavMesh());
            EXPECT_EQ(2, mesh->GetTiledNavMesh()->GetLoadedTileCount());
            EXPECT_EQ(mesh->GetTiledNavMesh(), GetNavMeshManager()->GetBoundNavMesh());
            // The writer's tiles: agent radius 0.5, height 2, climb 0.4, detail meshes.
            EXPECT_EQ(Vector3f(0.5f, 2.0f, 0.5f), mesh->GetQueryExtents());
            EXPECT_EQ(nullptr, mesh->GetHeightmapSampler());

            DirectMesh direct(GridTileSet(2, 1));
            NavMeshLayerFilter filter;
            NavMeshHitRecord hit;
            ASSERT_TRUE(mesh->SamplePosition(&hit, Vector3f(3, 0.5f, 4), filter, 1.0f));
            EXPECT_EQ(Vector3f(3, 0, 4), hit.position);
            EXPECT_FLOAT_EQ(0.5f, hit.distance);
            EXPECT_EQ(1, hit.mask);
            EXPECT_EQ(1, hit.hit);

            NavMeshPathRecord record;
            const float a[3] = {1, 0, 1}, b[3] = {19, 0, 9}, extents[3] = {0.5f, 2, 0.5f};
            ASSERT_EQ(4, mesh->CalculatePath(&record, Vector3f(a), Vector3f(b), filter));
            EXPECT_EQ(NavMeshPathRecord::kComplete, record.status);
            PolygonRef from = 0, to = 0;
            float pa[3], pb[3];
            direct.query->LocateNearestPolygon(a, extents, &filter, &from, pa);
            direct.query->LocateNearestPolygon(b, extents, &filter, &to, pb);
            direct.query->InitPathSearch(from, to, pa, pb, &filter);
            direct.query->ContinuePathSearch(65535, nullptr);
            PolygonRef expected[256];
            int count = 0;
            direct.query->FinishPathSearch(expected, &count, 256);
            ASSERT_EQ(4, count);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(expected[i], record.polygons[i]);
            Vector3f corners[8];
            ASSERT_EQ(2, mesh->CalculatePathCorners(corners, 8, record));
            EXPECT_EQ(Vector3f(a), corners[0]);
            EXPECT_EQ(Vector3f(b), corners[1]);
            // Too small a buffer: no corners.
            EXPECT_EQ(0, mesh->CalculatePathCorners(corners, 1, record));
            EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        }
}

TEST_F(NavMeshLevel, TheScriptQueriesMissAndHitAsTheirRulesSay)
{
    ScopedDataFiles data;
    const std::string path = LevelPath(data, "level");
    WriteNavLevel(path, GridTileSet(2, 1));
    LoadedLevels levels(data, {path});
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(Load(path));
    NavMesh* mesh = LoadedMesh();
    ASSERT_NE(nullptr, mesh);
    NavMeshLayerFilter filter;
    NavMeshHitRecord hit;
    // A polygon within the box but farther than the distance.
    EXPECT_FALSE(mesh->SamplePosition(&hit, Vector3f(3, 0.9f, 4), filter, 0.8f) && hit.distance > 0.8f);
    EXPECT_FALSE(mesh->SamplePosition(&hit, Vector3f(-0.7f, 0.7f, 4), filter, 0.8f));
    EXPECT_EQ(Vector3f::infinityVec, hit.position);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), hit.distance);
    EXPECT_EQ(0, hit.hit);

    // A ray that reaches its target: hit 0 at the target, at the mesh's height.
    EXPECT_FALSE(mesh->Raycast(&hit, Vector3f(1, 0, 1), Vector3f(15, 0.3f, 8), filter));
    EXPECT_EQ(0, hit.hit);
    EXPECT_EQ(Vector3f(15, 0, 8), hit.position);
    // One that leaves the mesh through its outer wall at x = 20.
    EXPECT_TRUE(mesh->Raycast(&hit, Vector3f(10, 0, 5), Vector3f(30, 0, 5), filter));
    EXPECT_EQ(1, hit.hit);
    EXPECT_NEAR(20.0f, hit.position.x, 1e-4f);
    EXPECT_NEAR(10.0f, hit.distance, 1e-4f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-5f);

    // The nearest wall of (3, 0, 1): the south border.
    ASSERT_TRUE(mesh->FindClosestEdge(&hit, Vector3f(3, 0, 1), filter));
    EXPECT_NEAR(0.0f, hit.position.z, 1e-5f);
    EXPECT_NEAR(1.0f, hit.distance, 1e-5f);

    // A target off the mesh whose nearest polygon is reachable: complete, ending on the mesh.
    NavMeshPathRecord record;
    EXPECT_EQ(4, mesh->CalculatePath(&record, Vector3f(1, 0, 1), Vector3f(20.3f, 0, 5), filter));
    EXPECT_EQ(NavMeshPathRecord::kComplete, record.status);
    EXPECT_NEAR(20.0f, record.end.x, 1e-5f);
    // Unreachable polygons: the walkable mask leaves out every polygon of flag 1.
    NavMeshLayerFilter none;
    none.walkableMask = 0;
    record.polygonCount = 77;
    EXPECT_EQ(0, mesh->CalculatePath(&record, Vector3f(1, 0, 1), Vector3f(19, 0, 9), none));
    EXPECT_EQ(77, record.polygonCount);
}

TEST_F(NavMeshLevel, ALevelChangeUnloadsTheOldMeshAndBindsTheNewOne)
{
    ScopedDataFiles data;
    const std::string first = LevelPath(data, "first"), empty = LevelPath(data, "none"), second = LevelPath(data, "second");
    WriteNavLevel(first, GridTileSet(2, 1));
    WriteNavLevel(empty, {}, false);
    WriteNavLevel(second, GridTileSet(2, 2));
    LoadedLevels levels(data, {first, empty, second});
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(Load(first));
    ASSERT_NE(nullptr, GetNavMeshManager()->GetBoundNavMesh());
    ASSERT_TRUE(Load(empty));
    EXPECT_EQ(nullptr, LoadedMesh());
    EXPECT_EQ(nullptr, GetNavMeshManager()->GetBoundNavMesh());
    ASSERT_TRUE(Load(second));
    NavMesh* mesh = LoadedMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(4, mesh->GetTiledNavMesh()->GetLoadedTileCount());
    EXPECT_EQ(mesh->GetTiledNavMesh(), GetNavMeshManager()->GetBoundNavMesh());
    // Rebuilding the asset lets the manager go of the mesh it had.
    mesh->SetMeshData(nullptr, 0);
    EXPECT_EQ(nullptr, GetNavMeshManager()->GetBoundNavMesh());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(NavMeshLevel, AnEmptyTileSetHandsOverNoMeshWithoutAMessage)
{
    ScopedDataFiles data;
    const std::string path = LevelPath(data, "level");
    WriteNavLevel(path, {});
    LoadedLevels levels(data, {path});
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(Load(path));
    NavMesh* mesh = LoadedMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(nullptr, mesh->GetTiledNavMesh());
    EXPECT_EQ(nullptr, GetNavMeshManager()->GetBoundNavMesh());
    NavMeshHitRecord hit;
    EXPECT_FALSE(mesh->SamplePosition(&hit, Vector3f(1, 0, 1), NavMeshLayerFilter(), 10.0f));
    NavMeshPathRecord record;
    EXPECT_EQ(0, mesh->CalculatePath(&record, Vector3f(1, 0, 1), Vector3f(2, 0, 2), NavMeshLayerFilter()));
    EXPECT_EQ(0, log.Count(LogType::Error) + log.Count(LogType::Warning)) << log.Text();
}

TEST_F(NavMeshLevel, DamagedTileSetsAreReportedOnceAndEveryQueryMisses)
{
    std::vector<uint8_t> badMagic = GridTileSet(2, 1);
    badMagic[0] ^= 0xFF;
    std::vector<uint8_t> cut = GridTileSet(2, 1);
    cut.resize(cut.size() - 40);
    std::vector<uint8_t> swappedCut = GridTileSet(2, 1, true);
    swappedCut.resize(swappedCut.size() - 40);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bigEndian;
        const char* message;
    } cases[] = {{"magic", badMagic, false, kCreateFailed}, {"cut", cut, false, kCreateFailed},
                 {"swapped and cut", swappedCut, true, kSwapFailed}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedDataFiles data;
        const std::string path = LevelPath(data, "level");
        SerializedFileWriterOptions options;
        options.bigEndian = c.bigEndian;
        WriteNavLevel(path, c.bytes, true, options);
        LoadedLevels levels(data, {path});
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_TRUE(Load(path));
        NavMesh* mesh = LoadedMesh();
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(1, log.Count(LogType::Error)) << log.Text();
        EXPECT_EQ(1, log.Count(c.message)) << log.Text();
        EXPECT_EQ(nullptr, mesh->GetTiledNavMesh());
        EXPECT_EQ(nullptr, GetNavMeshManager()->GetBoundNavMesh());
        // The stored bytes stay as they were.
        EXPECT_EQ(c.bytes.size(), mesh->GetMeshData().size());
        NavMeshHitRecord hit;
        EXPECT_FALSE(mesh->SamplePosition(&hit, Vector3f(1, 0, 1), NavMeshLayerFilter(), 10.0f));
        EXPECT_FALSE(mesh->Raycast(&hit, Vector3f(1, 0, 1), Vector3f(3, 0, 1), NavMeshLayerFilter()));
        EXPECT_FALSE(mesh->FindClosestEdge(&hit, Vector3f(1, 0, 1), NavMeshLayerFilter()));
        NavMeshTriangulation triangulation;
        mesh->Triangulate(&triangulation);
        EXPECT_TRUE(triangulation.vertices.empty());
    }
}

namespace
{
// A terrain interface over planar terrains (a 33 x 33 heightmap of known slope, whose bilinear
// interpolation is the plane itself): height = position.y + 0.25 x (x - position.x) over the
// terrain's 32 x 32 metres.
class SlopeTerrains : public TerrainManagerInterface
{
public:
    NxHeightField* GetPhysicsHeightfield(Heightmap&) override { return nullptr; }
    int32_t GetPhysicMaterialIndex(Heightmap&) override { return 0; }
    Vector3f GetHeightmapSize(Heightmap&) override { return Vector3f(32, 8, 32); }
    bool GetInterpolatedHeight(Object* terrainData, const Vector3f& position, const Vector3f& point, float& height) override
    {
        if (terrainData == nullptr || terrainData->GetClassID() != ClassID_TerrainData)
            return false;
        const float u = (point.x - position.x) / 32.0f, v = (point.z - position.z) / 32.0f;
        if (u < 0 || u > 1 || v < 0 || v > 1)
            return false;
        // Sample i is at 0.25 x i metres of height over the 33 columns; between samples the
        // interpolation is linear.
        const float column = u * 32.0f;
        const int i = std::min(31, (int)column);
        const float h0 = 0.25f * (float)i, h1 = 0.25f * (float)(i + 1);
        height = position.y + h0 + (h1 - h0) * (column - (float)i);
        return true;
    }
    void CullAllTerrains(uint32_t) override {}
    void SetLightmapIndexOnAllTerrains(int32_t) override {}
    void AddTerrainAndSetActive(NativeTerrain*) override {}
    void RemoveTerrain(NativeTerrain*) override {}
    NativeTerrain* GetActiveTerrain() override { return nullptr; }
    const std::list<NativeTerrain*>& GetActiveTerrains() override { return m_None; }
    void UnloadTerrainsFromGfxDevice() override {}
    void ReloadTerrainsToGfxDevice() override {}
    void CollectTreeRenderers(dynamic_array<SceneNode>&, dynamic_array<AABB>&) override {}
    Heightmap* GetHeightmap(Object&) override { return nullptr; }
    void LinkTerrainCollider(Heightmap&, TerrainColliderLink&) override {}
    TerrainTrees GetTrees(Object&) override { return TerrainTrees(); }

private:
    std::list<NativeTerrain*> m_None;
};

class ScopedTerrainInterface
{
public:
    explicit ScopedTerrainInterface(TerrainManagerInterface* terrain) : m_Previous(GetTerrainManagerInterface())
    {
        SetTerrainManagerInterface(terrain);
    }
    ~ScopedTerrainInterface() { SetTerrainManagerInterface(m_Previous); }

private:
    TerrainManagerInterface* m_Previous;
};
// The fan tile of the height tests: a flat square at height 1 over x, z in [0, 10] without detail
// meshes, climb 1 (so the probe is raised by 1.05).
std::vector<uint8_t> RaisedFanTileSet()
{
    NavMeshTileBuilder b;
    b.detailMeshes = false;
    b.agentClimb = 1.0f;
    NavMeshPathTestMeshes::Rect(b, 0, 10, 0, 10, 0, 0, 0, 0);
    for (size_t i = 1; i < b.vertices.size(); i += 3)
        b.vertices[i] = 1.0f;
    return BuildNavMeshTileSet(GridParameters(4), {{(1u << 10), b.Build()}});
}
} // namespace

TEST(NavMeshHeights, AFanTileOverATerrainTakesTheNearerHeightBelowTheProbe)
{
    SlopeTerrains terrains;
    ScopedTerrainInterface scope(&terrains);
    TerrainData* terrain = NewObject<TerrainData>();
    terrain->Reset();
    const std::vector<uint8_t> set = RaisedFanTileSet();

    NavMesh* mesh = NewObject<NavMesh>();
    // No heightmaps: a fan tile still gets a sampler, its heights the fan's.
    mesh->SetMeshData(set.data(), set.size());
    ASSERT_NE(nullptr, mesh->GetHeightmapSampler());
    EXPECT_FLOAT_EQ(1.05f, mesh->GetHeightmapSampler()->GetProbeRaise());
    HeightmapData entry;
    entry.position = Vector3f(-1, 0, -1);
    entry.terrainData = PPtr<Object>(terrain->GetInstanceID());
    mesh->GetHeightmaps().push_back(entry);
    mesh->Create();
    ASSERT_NE(nullptr, mesh->GetQuery());
    const HeightProvider* sampler = mesh->GetQuery()->GetHeightProvider();
    ASSERT_EQ(mesh->GetHeightmapSampler(), sampler);

    const NavMeshTileSlot* tile = mesh->GetTiledNavMesh()->GetTile(0);
    struct Case
    {
        float x, y;
        float expected;
    } cases[] = {
        // Terrain 0.25 x (x + 1): 0.5 at x = 1, below the probe (1 + 1.05) and farther than the fan.
        {1.0f, 1.0f, 1.0f},
        // At x = 4.2 the terrain is 1.3: nearer the probe 2.05 than the fan at 1.
        {4.2f, 1.0f, 1.3f},
        // At x = 9 the terrain (2.5) lies above the probe 2.05: the fan.
        {9.0f, 1.0f, 1.0f},
        // A probe from higher up (y 2, probe 3.05): terrain 2.5 at x = 9 is below and nearer.
        {9.0f, 2.0f, 2.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        const float p[3] = {c.x, c.y, 5.0f};
        float h = -100.0f;
        EXPECT_EQ(kNavMeshSuccess, sampler->GetPolygonHeight(tile, &tile->polygons[0], p, &h));
        EXPECT_NEAR(c.expected, h, 1e-5f);
    }
    // The terrain alone, without the raise, from the heightmap's own interpolation.
    for (float x : {0.0f, 2.6f, 7.3f})
    {
        const float p[3] = {x, 10.0f, 5.0f};
        float h = 0.0f;
        ASSERT_TRUE(mesh->GetHeightmapSampler()->GetTerrainHeight(p, &h));
        EXPECT_NEAR(0.25f * (x + 1.0f), h, 1e-5f);
    }
    // Outside the polygon and the terrain: neither, and the unraised height.
    const float outside[3] = {-5.0f, 1.0f, 5.0f};
    float h = 0.0f;
    EXPECT_EQ(kNavMeshFailure, sampler->GetPolygonHeight(tile, &tile->polygons[0], outside, &h));
    EXPECT_EQ(1.0f, h);
    // The queries see the sampler's heights.
    NavMeshHitRecord hit;
    ASSERT_TRUE(mesh->SamplePosition(&hit, Vector3f(4.2f, 1.3f, 5.0f), NavMeshLayerFilter(), 1.0f));
    EXPECT_NEAR(1.3f, hit.position.y, 1e-5f);
    DeleteObjectInternal(mesh);
    DeleteObjectInternal(terrain);
}

TEST_F(NavMeshLevel, TheSamplerReadsTheLevelsOwnTerrainThroughTheTerrainModule)
{
    // A terrain of 33 x 33 samples over 32 x 32 metres, 8 high, rising 0.25 a metre along x, at
    // (-1, 0, -1): the stored mesh names it in its heightmaps; the terrain module answers.
    ASSERT_NE(nullptr, GetTerrainManagerInterface());
    ScopedDataFiles data;
    const std::string path = LevelPath(data, "terrain");
    {
        SerializedFileWriter writer;
        const int32_t meshID = 616161, terrainID = 626262;
        writer.MapReference(meshID, 0, kNavMeshPath);
        writer.MapReference(terrainID, 0, kTerrainPath);
        StoredNavMesh mesh(RaisedFanTileSet());
        HeightmapData entry;
        entry.position = Vector3f(-1, 0, -1);
        entry.terrainData = PPtr<Object>(terrainID);
        mesh.heightmaps.push_back(entry);
        StoredNavMeshSettings settings;
        settings.mesh = PPtr<NavMesh>(meshID);
        StoredTerrain terrain = MakeStoredTerrain(33, Vector3f(32, 8, 32), [](int x, int) { return (float)x / 32.0f; });
        ASSERT_TRUE(writer.AddObject(kTerrainPath, ClassID_TerrainData, terrain));
        ASSERT_TRUE(writer.AddObject(kNavMeshPath, ClassID_NavMesh, mesh));
        ASSERT_TRUE(writer.AddObject(kSettingsPath, ClassID_NavMeshSettings, settings));
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    LoadedLevels levels(data, {path});
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(Load(path));
    NavMesh* mesh = LoadedMesh();
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(1u, mesh->GetHeightmaps().size());
    ASSERT_NE(nullptr, Object::IDToPointer(mesh->GetHeightmaps()[0].terrainData.GetInstanceID()));
    const HeightmapSampler* sampler = mesh->GetHeightmapSampler();
    ASSERT_NE(nullptr, sampler);
    EXPECT_EQ(mesh->GetTiledNavMesh(), GetNavMeshManager()->GetBoundNavMesh());
    // The terrain alone: the heightmap's interpolation, 0.25 x (x + 1), to its 16-bit steps.
    for (float x : {0.0f, 2.6f, 7.3f})
    {
        const float p[3] = {x, 10.0f, 5.0f};
        float h = 0.0f;
        ASSERT_TRUE(sampler->GetTerrainHeight(p, &h)) << x;
        EXPECT_NEAR(0.25f * (x + 1.0f), h, 1e-3f) << x;
    }
    // Over the fan: the nearer of the fan (1) and the terrain below the raised probe.
    const NavMeshTileSlot* tile = mesh->GetTiledNavMesh()->GetTile(0);
    const float cases[][3] = {{1.0f, 1.0f, 1.0f}, {4.2f, 1.0f, 1.3f}, {9.0f, 1.0f, 1.0f}, {9.0f, 2.0f, 2.5f}};
    for (const auto& c : cases)
    {
        const float p[3] = {c[0], c[1], 5.0f};
        float h = -100.0f;
        EXPECT_EQ(kNavMeshSuccess, sampler->GetPolygonHeight(tile, &tile->polygons[0], p, &h));
        EXPECT_NEAR(c[2], h, 1e-3f) << c[0] << " " << c[1];
    }
    // The script queries and the crowd's query see the terrain's heights.
    NavMeshHitRecord hit;
    ASSERT_TRUE(mesh->SamplePosition(&hit, Vector3f(4.2f, 1.3f, 5.0f), NavMeshLayerFilter(), 1.0f));
    EXPECT_NEAR(1.3f, hit.position.y, 1e-3f);
    ASSERT_NE(nullptr, GetNavMeshManager()->GetNavMeshQuery());
    EXPECT_EQ(sampler, GetNavMeshManager()->GetNavMeshQuery()->GetHeightProvider());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    // The level's loading took the terrain out of its file's mapping: it goes here.
    DeleteObjectInternal(Object::IDToPointer(mesh->GetHeightmaps()[0].terrainData.GetInstanceID()));
}

TEST(NavMeshAsset, TheTileSetIsReadFromAResourceImage)
{
    const std::vector<uint8_t> set = GridTileSet(2, 1);
    std::vector<uint8_t> image(16, 0xAB);
    image.insert(image.end(), set.begin(), set.end());
    const TempFile file(image.data(), image.size());
    ResourceImage loaded(file.Path(), false);
    ResourceImageGroup group;
    group.images[kResourceImageDefault] = &loaded;
    // An empty asset as written; its last two words (no bytes, no heightmaps) become the count and
    // offset of the tile set in the image, then no heightmaps.
    NavMesh* empty = NewObject<NavMesh>();
    dynamic_array<uint8_t> stream;
    {
        MemoryCacheWriter memory(stream);
        DirectWriter writer(TransferInstructionFlags::kReadWriteFromSerializedFile);
        writer.GetCachedWriter().StartWriting(memory);
        empty->TransferEntry(writer);
        writer.GetCachedWriter().FinishWriting();
    }
    DeleteObjectInternal(empty);
    ASSERT_GE(stream.size(), 8u);
    stream.resize_uninitialized(stream.size() - 8);
    for (uint32_t word : {(uint32_t)set.size(), 16u, 0u})
        for (int k = 0; k < 4; ++k)
            stream.push_back((uint8_t)(word >> (8 * k)));
    MemoryCacheReader memory(stream);
    DirectReader reader(TransferInstructionFlags::kReadWriteFromSerializedFile);
    CachedReader& cache = reader.GetCachedReader();
    cache.InitRead(memory, 0, stream.size());
    cache.SetResourceImageGroup(group);
    ASSERT_TRUE(cache.ActivateResourceImage(kResourceImageDefault));
    NavMesh* mesh = NewObject<NavMesh>();
    mesh->TransferEntry(reader);
    EXPECT_EQ(nullptr, cache.GetActiveResourceImage());
    ASSERT_EQ(set.size(), mesh->GetMeshData().size());
    EXPECT_FALSE(mesh->GetMeshData().owns_data());
    mesh->Create();
    ASSERT_NE(nullptr, mesh->GetTiledNavMesh());
    EXPECT_EQ(2, mesh->GetTiledNavMesh()->GetLoadedTileCount());
    DeleteObjectInternal(mesh);
}

TEST(NavMeshAsset, TriangulateCoversEverySlotWithPolygonFans)
{
    // An L of five rectangles (area 0) and a hexagon-free second tile in slot 1 after slot 0 went.
    const std::vector<uint8_t> set = GridTileSet(2, 1);
    NavMesh* mesh = NewObject<NavMesh>();
    mesh->SetMeshData(set.data(), set.size());
    ASSERT_NE(nullptr, mesh->GetTiledNavMesh());
    NavMeshTriangulation out;
    mesh->Triangulate(&out);
    // Four quads: four vertices and two triangles each, vertices not shared.
    EXPECT_EQ(16u, out.vertices.size());
    EXPECT_EQ(24u, out.indices.size());
    ASSERT_EQ(8u, out.layers.size());
    EXPECT_EQ(0, out.indices[0]);
    EXPECT_EQ(1, out.indices[1]);
    EXPECT_EQ(2, out.indices[2]);
    EXPECT_EQ(0, out.indices[3]);
    EXPECT_EQ(2, out.indices[4]);
    EXPECT_EQ(3, out.indices[5]);

    // The first tile removed: the loaded count is 1 but the tile lies in slot 1.
    TiledNavMesh* tiled = mesh->GetTiledNavMesh();
    ASSERT_EQ(kNavMeshSuccess, tiled->RemoveTile(tiled->EncodeTileRef(tiled->GetTile(0)), nullptr, nullptr));
    ASSERT_EQ(1, tiled->GetLoadedTileCount());
    mesh->Triangulate(&out);
    EXPECT_EQ(8u, out.vertices.size());
    for (const Vector3f& v : out.vertices)
        EXPECT_GE(v.x, 10.0f);
    DeleteObjectInternal(mesh);
}
