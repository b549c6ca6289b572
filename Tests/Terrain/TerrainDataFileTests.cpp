// Terrain data written by the data writer and read back through the asset file manager in the whole
// engine: the stored layout round-trips byte for byte in every file form, hostile heightmaps load
// empty with an error naming the asset, old detail prototypes are upgraded, the height query of the
// terrain interface and the physics height field's block updates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Support/GameObjectLevelWriter.h"
#include "Support/LevelLoading.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Path 1 is the terrain data under test in the files WriteOne writes. Path 2 holds a second object
// of the same file, either another terrain data or the grass prefab, whose transform then follows
// at path 3.
constexpr int32_t kTerrainPath = 1;
constexpr int32_t kOtherPath = 2;

// A hill over the middle of the terrain.
float Hill(int x, int z, int side)
{
    // Both coordinates run from -0.5 to 0.5, so with 33 samples a side x = 16 gives 16 / 32 - 0.5
    // = 0. The height is 0.8 at the centre and 0.8 - 3 x 0.25 = 0.05 at the middle of an edge. At
    // a corner the formula gives -0.7, which the clamp turns into flat ground.
    const float u = (float)x / (float)(side - 1) - 0.5f, v = (float)z / (float)(side - 1) - 0.5f;
    return std::max(0.0f, 0.8f - 3.0f * (u * u + v * v));
}

// Builds a terrain with something in each kind of record, mostly values other than the defaults,
// so that a field lost or swapped in a round trip shows up in the bytes. The tests start from it
// and change only what they are about.
StoredTerrain RichTerrain(int resolution)
{
    // The side passed to Hill is the adjusted size, the number of samples the heightmap really
    // has, so the hill stays centred.
    StoredTerrain terrain = MakeStoredTerrain(resolution, Vector3f(200.0f, 40.0f, 300.0f), [resolution](int x, int z) {
        return Hill(x, z, Heightmap::GetAdjustedSize(resolution));
    });
    SplatPrototype splat;
    splat.tileSize = Vector2f(10.0f, 20.0f);
    splat.tileOffset = Vector2f(5.0f, 5.0f);
    terrain.splats.m_Splats.push_back(splat);
    // A default splat beside the changed one covers both cases. Two splats fit in one alpha
    // texture, and the entry pushed below is a null reference.
    terrain.splats.m_Splats.push_back(SplatPrototype());
    terrain.splats.m_AlphaTextures.push_back(PPtr<Texture2D>());
    terrain.splats.m_AlphamapResolution = 64;
    terrain.splats.m_BaseMapResolution = 32;
    DetailPatch patch;
    patch.bounds = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    patch.layerIndices = {0, 1, 2};
    // Five counts do not fill three layers of 16 x 16 samples. That is enough for a round trip,
    // where the counts are plain data. A test that builds patch meshes has to set up patches of
    // its own.
    patch.numberOfObjects = {7, 8, 9, 10, 11};
    terrain.details.m_Patches.push_back(patch);
    terrain.details.m_DetailPrototypes.push_back(DetailPrototype());
    terrain.details.m_DetailPrototypes[0].minWidth = 0.25f;
    terrain.details.m_PatchCount = 1;
    terrain.details.m_PatchSamples = 16;
    terrain.details.m_RandomRotations.push_back(Vector3f(0.1f, 0.2f, 0.3f));
    TreeInstance tree;
    tree.position = Vector3f(0.25f, 0.0f, 0.75f);
    tree.color = ColorRGBA32(1, 2, 3, 4);
    tree.index = 0;
    terrain.details.m_TreeInstances.push_back(tree);
    terrain.details.m_TreePrototypes.push_back(TreePrototype());
    return terrain;
}

// Reads the whole file in binary mode, in blocks of up to 4096 bytes. A file that cannot be opened
// gives an empty vector and no failure of its own.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// Writes one object under kTerrainPath as terrain data, whatever C++ type describes it: a
// StoredTerrain, a loaded TerrainData or the older layout OldTerrain. The type only has to
// transfer the fields of the record. A failed ASSERT in here leaves this helper, not the test that
// called it.
template<class Target>
void WriteOne(const std::string& path, Target& object, const SerializedFileWriterOptions& options,
              const std::function<void(SerializedFileWriter&)>& more = {})
{
    SerializedFileWriter writer(options);
    // Further objects first: their references are mapped before the terrain data is written.
    if (more)
        more(writer);
    ASSERT_TRUE(writer.AddObject(kTerrainPath, ClassID_TerrainData, object));
    ASSERT_TRUE(writer.WriteToFile(path));
}

TerrainManagerInterface& Terrains()
{
    return *GetTerrainManagerInterface();
}
} // namespace

// Googletest makes a new fixture for each test, so each one has its own m_Data for file paths and
// for reading back. Path names only need to differ within one test.
class TerrainDataFileTest : public ::testing::Test
{
protected:
    ScopedDataFiles m_Data;
};

// Writes a terrain, loads it, writes the loaded object with the same options and compares the two
// files. The byte comparison covers the fields that are not checked one by one. The single checks
// before it catch values that would be lost in the first write already.
TEST_F(TerrainDataFileTest, StoredLayoutRoundTripsInEveryFileForm)
{
    struct Form
    {
        bool typeTrees, bigEndian;
    };
    for (const Form form : {Form{true, false}, Form{false, false}, Form{true, true}, Form{false, true}})
    {
        SerializedFileWriterOptions options;
        options.typeTrees = form.typeTrees;
        options.bigEndian = form.bigEndian;
        StoredTerrain stored = RichTerrain(33);
        // Run-time only: neither written nor read.
        stored.details.m_TreeInstances[0].cameraDistanceSqr = 9.0f;
        // The two flags become digits, so the four forms use the tags 10, 00, 11 and 01 and do not
        // overwrite each other's files.
        const std::string tag = std::to_string(form.typeTrees) + std::to_string(form.bigEndian);
        const std::string first = m_Data.Path("first" + tag), second = m_Data.Path("second" + tag);
        WriteOne(first, stored, options);
        TerrainData* loaded = ReadBack<TerrainData>(m_Data, first, kTerrainPath);
        ASSERT_NE(nullptr, loaded) << form.typeTrees << form.bigEndian;
        EXPECT_STREQ("Ground", loaded->GetName());
        const Heightmap& map = loaded->GetHeightmap();
        EXPECT_EQ(33, map.GetWidth());
        // One level goes with 33 samples a side; two levels would need 65.
        EXPECT_EQ(1, map.GetLevels());
        // The raw 16-bit samples are compared, not heights in world units, so no rounding can hide
        // a difference.
        EXPECT_EQ(stored.heightmap.heights, std::vector<int16_t>(map.GetRawHeights().begin(), map.GetRawHeights().end()));
        EXPECT_EQ(7, loaded->GetDetailDatabase().m_Patches[0].numberOfObjects[0]);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), loaded->GetTreeInstances()[0].color);
        // The 9 set before writing must not come back: the loaded tree has 0 here.
        EXPECT_EQ(0.0f, loaded->GetTreeInstances()[0].cameraDistanceSqr);
        WriteOne(second, *loaded, options);
        EXPECT_EQ(FileBytes(first), FileBytes(second)) << "type trees " << form.typeTrees << " big " << form.bigEndian;
        DeleteLoadedObjects(m_Data, first);
    }
}

// Transfers only the heightmap into memory and looks at the bytes. The 33 x 33 = 1089 samples take
// 2178 bytes, which is not a multiple of four, so two bytes of padding must follow before the next
// array.
TEST_F(TerrainDataFileTest, HeightsArePaddedToFourBytes)
{
    StoredTerrain stored = RichTerrain(33);
    // Index 1088 is the last of the 1089 samples. The value -1 has both bytes 0xFF, which sets it
    // apart from the zero padding behind it in either byte order.
    stored.heightmap.heights[1088] = -1; // the last sample: its bytes end right before the padding
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter memory(bytes);
        DirectWriter writer(0);
        // Writing has to be started on the memory target before the transfer and finished after
        // it. The bytes are looked at only once both writers have gone out of scope.
        writer.GetCachedWriter().StartWriting(memory);
        writer.Transfer(stored.heightmap, "m_Heightmap");
        writer.GetCachedWriter().FinishWriting();
    }
    // The sum is the sample count (4), the samples (2178), the padding (2) and the count of the
    // next array (4), 2188 bytes in all. Checking it first keeps the fixed offsets below inside
    // the buffer.
    ASSERT_GE(bytes.size(), (size_t)(4 + 2178 + 2 + 4));
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(1089, count);
    EXPECT_EQ(0xFF, bytes[4 + 2176]);
    EXPECT_EQ(0xFF, bytes[4 + 2177]);
    EXPECT_EQ(0, bytes[4 + 2178]);
    EXPECT_EQ(0, bytes[4 + 2179]);
    // The next array starts at 4 + 2178 + 2 = 2184. Its count is the 5 patch errors of a 33 x 33
    // heightmap. Without the padding this read would land two bytes too far and give another
    // number.
    std::memcpy(&count, bytes.data() + 4 + 2180, 4);
    EXPECT_EQ(5, count);
}

// Each case breaks one property of a valid heightmap and stores it next to an undamaged terrain.
// The load must still give an object, with its heightmap emptied and one error that names the
// asset, and the neighbour must not be affected.
TEST_F(TerrainDataFileTest, HostileHeightmapsLoadEmptyWithAnErrorNamingTheAsset)
{
    struct Case
    {
        const char* what;
        std::function<void(StoredHeightmap&)> damage;
        const char* message;
    };
    // The undamaged map has 33 x 33 samples, one level, 1089 heights and 5 patch errors. Arrays
    // that are too long are refused as well as short ones, so the counts have to match exactly.
    // The negative size matters because -33 x -33 is also 1089: a check of the product alone would
    // let it through.
    const Case cases[] = {
        {"short heights", [](StoredHeightmap& h) { h.heights.resize(1000); }, "holds 1000 height samples"},
        {"long heights", [](StoredHeightmap& h) { h.heights.resize(1200); }, "holds 1200 height samples"},
        {"short errors", [](StoredHeightmap& h) { h.errors.resize(4); }, "4 patch errors"},
        {"short min/max", [](StoredHeightmap& h) { h.minMax.resize(9); }, "9 patch heights"},
        {"levels beyond the width", [](StoredHeightmap& h) { h.levels = 2; }, "where its 2 levels need 65 x 65"},
        {"width beyond the levels", [](StoredHeightmap& h) { h.width = 65; }, "65 x 33 samples"},
        {"no levels", [](StoredHeightmap& h) { h.levels = 0; }, "0 heightmap levels"},
        {"too many levels", [](StoredHeightmap& h) { h.levels = 13; }, "13 heightmap levels"},
        {"negative size", [](StoredHeightmap& h) { h.width = h.height = -33; }, "-33 x -33 samples"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        StoredTerrain bad = RichTerrain(33);
        c.damage(bad.heightmap);
        StoredTerrain good = RichTerrain(33);
        // The undamaged terrain gets a name of its own, so that the log can show which of the two
        // an error is about.
        good.name = "Fine";
        const std::string path = m_Data.Path("hostile" + std::to_string(n++));
        WriteOne(path, bad, SerializedFileWriterOptions(), [&](SerializedFileWriter& writer) {
            EXPECT_TRUE(writer.AddObject(kOtherPath, ClassID_TerrainData, good));
        });
        LogCapture log(LogCapture::kQuietConsole);
        TerrainData* loaded = ReadBack<TerrainData>(m_Data, path, kTerrainPath);
        ASSERT_NE(nullptr, loaded) << c.what;
        // The asset name and the detail of the case are counted separately, and each must appear
        // exactly once. A second report for the same heightmap would fail the test.
        EXPECT_EQ(1, log.Count(std::string("The terrain data \"Ground\" ") + "")) << c.what << ": " << log.Text();
        EXPECT_EQ(1, log.Count(c.message)) << c.what << ": " << log.Text();
        Heightmap& map = loaded->GetHeightmap();
        EXPECT_TRUE(map.IsEmpty()) << c.what;
        EXPECT_TRUE(map.GetRawHeights().empty());
        EXPECT_TRUE(map.GetPrecomputedErrors().empty());
        EXPECT_EQ(nullptr, map.GetPhysicsHeightfield()) << c.what;
        // The odd start value shows that a query that returns false leaves the output alone.
        float height = -7.0f;
        EXPECT_FALSE(Terrains().GetInterpolatedHeight(loaded, Vector3f::zero, Vector3f(-0.5f, 0, -0.5f), height));
        EXPECT_EQ(-7.0f, height);
        // Queries and edits of the emptied heightmap are harmless.
        EXPECT_EQ(0.0f, map.GetInterpolatedHeight(0.5f, 0.5f));
        dynamic_array<int32_t> patches;
        map.RecomputeInvalidatedPatches(patches);
        EXPECT_TRUE(patches.empty());
        // The other terrain data of the file loads as usual.
        TerrainData* fine = ReadBack<TerrainData>(m_Data, path, kOtherPath);
        ASSERT_NE(nullptr, fine);
        EXPECT_EQ(33, fine->GetHeightmap().GetWidth());
        EXPECT_EQ(0, log.Count("\"Fine\""));
        DeleteLoadedObjects(m_Data, path);
    }
}

// The query takes the terrain's position, then a world position, and returns a world height. It
// has to shift the point into the terrain, scale it by the size and add the terrain's own y.
TEST_F(TerrainDataFileTest, InterfaceHeightQueryCoversTheTerrainsRectangle)
{
    StoredTerrain stored = RichTerrain(65);
    const std::string path = m_Data.Path("terrain");
    WriteOne(path, stored, SerializedFileWriterOptions());
    TerrainData* terrain = ReadBack<TerrainData>(m_Data, path, kTerrainPath);
    ASSERT_NE(nullptr, terrain);
    const Heightmap& map = terrain->GetHeightmap();
    // With a size of 200 x 300 this position makes the terrain cover x from 100 to 300 and z from
    // -50 to 250. The three coordinates differ, so mixing up axes or leaving out the offset gives
    // wrong results.
    const Vector3f at(100.0f, 5.0f, -50.0f);
    struct Case
    {
        float x, z;
        bool inside;
    };
    // The size is 200 x 300: the far edges count as inside.
    const Case cases[] = {{100.0f, -50.0f, true}, {200.0f, 100.0f, true}, {300.0f, 250.0f, true},
                          {300.1f, 100.0f, false}, {99.9f, 100.0f, false}, {150.0f, 250.5f, false},
                          {150.0f, -50.5f, false}};
    // The query's y of 77 must have no influence: the expected height comes from x and z only. For
    // (200, 100) the normalised position is 100 / 200 = 0.5 and 150 / 300 = 0.5, the centre. For
    // points outside, the -1 must still be there.
    for (const Case& c : cases)
    {
        float height = -1.0f;
        EXPECT_EQ(c.inside, Terrains().GetInterpolatedHeight(terrain, at, Vector3f(c.x, 77.0f, c.z), height))
            << c.x << " " << c.z;
        if (c.inside)
            EXPECT_FLOAT_EQ(5.0f + map.GetInterpolatedHeight((c.x - 100.0f) / 200.0f, (c.z + 50.0f) / 300.0f), height);
        else
            EXPECT_EQ(-1.0f, height);
    }
    // The hill's top at the centre: 0.8 of the height.
    float top = 0.0f;
    ASSERT_TRUE(Terrains().GetInterpolatedHeight(terrain, at, Vector3f(200.0f, 0.0f, 100.0f), top));
    // The expected height is 5 + 32 = 37. Heights are stored as 16-bit steps of about 40 / 32766 =
    // 0.0012, so the result can be slightly off 37 but stays well within the tolerance.
    EXPECT_NEAR(5.0f + 0.8f * 40.0f, top, 0.01f);
    // Objects that are no terrain data give no height.
    GameObject* other = NewGameObject("Other");
    // One start value serves both calls below, as neither an object of another class nor a null
    // pointer may write to it.
    float height = -1.0f;
    EXPECT_FALSE(Terrains().GetInterpolatedHeight(other, at, Vector3f(200.0f, 0.0f, 100.0f), height));
    EXPECT_FALSE(Terrains().GetInterpolatedHeight(nullptr, at, Vector3f(200.0f, 0.0f, 100.0f), height));
    EXPECT_EQ(-1.0f, height);
    DestroyObjectHighLevel(other, true);
    DeleteLoadedObjects(m_Data, path);
}

// Edits a small block of heights and checks its corners, the nearest samples beyond it and the
// heightmap itself, so that a wrong offset, a swapped axis or a block one sample too large is
// noticed.
TEST_F(TerrainDataFileTest, HeightEditsUpdateThePhysicsHeightFieldBlock)
{
    StoredTerrain stored = RichTerrain(65);
    const std::string path = m_Data.Path("terrain");
    WriteOne(path, stored, SerializedFileWriterOptions());
    TerrainData* terrain = ReadBack<TerrainData>(m_Data, path, kTerrainPath);
    ASSERT_NE(nullptr, terrain);
    Heightmap& map = terrain->GetHeightmap();
    // The pointer is fetched once, before the edit, and used again after it. The edit must
    // therefore change this height field in place: replacing it with a new one would leave the
    // pointer stale.
    NxHeightField* field = map.GetPhysicsHeightfield();
    ASSERT_NE(nullptr, field);
    // The stored heights run along z first: sample (x, z) is at x * 65 + z. At (32, 32) a swap of
    // the two would not show, so the later checks use points off the diagonal.
    EXPECT_EQ(stored.heightmap.heights[(size_t)32 * 65 + 32], field->getSample(32, 32).height);
    // The block given to SetHeights is laid out the other way round from the stored heights: x
    // runs first, so (x, z) within the block is at z * 3 + x. Index 2 is then x = 2, z = 0, which
    // is sample (12, 20) after adding the start (10, 20).
    std::vector<float> block(3 * 5, 0.5f);
    block[2] = 1.0f; // sample (12, 20)
    map.SetHeights(10, 20, 3, 5, block.data(), true);
    // A height of 1.0 is stored as 32766 and 0.5 as 16383. The block covers x from 10 to 12 and z
    // from 20 to 24, so the two checks that follow are its far corners.
    EXPECT_EQ(32766, field->getSample(12, 20).height);
    EXPECT_EQ(16383, field->getSample(10, 24).height);
    EXPECT_EQ(16383, field->getSample(12, 24).height);
    // Sample (13, 20) is the first one past the block in x, and (10, 25) below is the first one
    // past it in z. Both must keep the heights that were loaded.
    EXPECT_EQ(stored.heightmap.heights[(size_t)13 * 65 + 20], field->getSample(13, 20).height);
    EXPECT_EQ(stored.heightmap.heights[(size_t)10 * 65 + 25], field->getSample(10, 25).height);
    // The heightmap's own samples must agree with the physics copy. Here (12, 20) is index 12 * 65
    // + 20 = 800.
    EXPECT_EQ(map.GetRawHeights()[(size_t)12 * 65 + 20], 32766);
    DeleteLoadedObjects(m_Data, path);
}

// A detail prototype stored before the mesh flag existed: version 1, no "usePrototypeMesh".
struct OldDetailPrototype
{
    // The values follow the order in which Transfer writes them. The two references matter most
    // for the upgrade: the loaded mesh flag depends on whether the prototype is set.
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1, maxWidth = 2, minHeight = 1, maxHeight = 2, noiseSpread = 10, bendFactor = 1;
    ColorRGBAf healthyColor, dryColor;
    float lightmapFactor = 1;
    int32_t renderMode = 2;

    // The type goes by the name DetailPrototype, not by the name of this struct, so the record
    // passes for an ordinary detail prototype in the file.
    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version marks the record as the older layout. The transfers after it define that
        // layout, so their names and order must stay as they are, and adding the mesh flag here
        // would defeat the test.
        transfer.SetVersion(1);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
    }
};

// The detail record of an older file: old prototypes and no preloaded atlas list.
struct OldDetailDatabase
{
    std::vector<DetailPatch> patches;
    std::vector<OldDetailPrototype> prototypes;
    // Neither the counts here nor the wind values further down are zero, and several are checked
    // after loading, which shows that the fields behind the shorter prototypes were read from the
    // right place.
    int32_t patchCount = 3, patchSamples = 8;
    std::vector<Vector3f> rotations;
    ColorRGBAf tint = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    float strength = 0.6f, amount = 0.7f, speed = 0.8f;
    std::vector<TreeInstance> trees;
    std::vector<TreePrototype> treePrototypes;

    // As with the prototype, the file gets the type name DetailDatabase.
    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The strings are the field names in the stored record; the member names of this struct do
        // not matter. After the tree prototypes the record ends, where the loaded type also has a
        // list of preloaded atlas data.
        transfer.Transfer(patches, "m_Patches");
        transfer.Transfer(prototypes, "m_DetailPrototypes");
        transfer.Transfer(patchCount, "m_PatchCount");
        transfer.Transfer(patchSamples, "m_PatchSamples");
        transfer.Transfer(rotations, "m_RandomRotations");
        transfer.Transfer(tint, "WavingGrassTint");
        transfer.Transfer(strength, "m_WavingGrassStrength");
        transfer.Transfer(amount, "m_WavingGrassAmount");
        transfer.Transfer(speed, "m_WavingGrassSpeed");
        transfer.Transfer(trees, "m_TreeInstances");
        transfer.Transfer(treePrototypes, "m_TreePrototypes");
    }
};

using OldTerrain = BasicStoredTerrain<OldDetailDatabase>;

// Writes terrain data with the older detail records and loads it as the present type, in both byte
// orders. The mesh flag must be worked out from the prototype reference, and the absent atlas list
// must come out empty.
TEST_F(TerrainDataFileTest, OldDetailPrototypesAndMissingAtlasListAreUpgraded)
{
    for (bool bigEndian : {false, true})
    {
        OldTerrain old;
        old.name = "Old";
        // Only the heightmap is taken from the generated terrain. It has to be a valid one, or the
        // load would report an error and break the check for an empty error log at the end.
        old.heightmap = MakeStoredTerrain(33, Vector3f(10, 10, 10), [](int, int) { return 0.0f; }).heightmap;
        GameObject* prefab = NewGameObject("Grass");
        // The two prototypes cover both outcomes: the first refers to a prefab and must get the
        // mesh flag 1, the second has a null reference and must get 0.
        old.details.prototypes.resize(2);
        old.details.prototypes[0].prototype = PPtr<GameObject>(prefab->GetInstanceID());
        old.details.prototypes[0].minWidth = 0.5f;
        TreeInstance tree;
        tree.index = 3;
        old.details.trees.push_back(tree);
        SerializedFileWriterOptions options;
        options.bigEndian = bigEndian;
        const std::string path = m_Data.Path(bigEndian ? "old-big" : "old");
        WriteOne(path, old, options, [&](SerializedFileWriter& writer) {
            // The reference in the terrain data holds the prefab's instance ID, so that ID is tied
            // to path 2 before the terrain data is written. The transform gets path 3, as the
            // prefab and its transform refer to each other.
            writer.MapReference(prefab->GetInstanceID(), 0, kOtherPath);
            writer.MapReference(GetTransform(*prefab)->GetInstanceID(), 0, kOtherPath + 1);
            EXPECT_TRUE(writer.AddObject(kOtherPath, ClassID_GameObject, *prefab));
            EXPECT_TRUE(writer.AddObject(kOtherPath + 1, ClassID_Transform, *GetTransform(*prefab)));
        });
        // The prefab in memory is destroyed after writing, so the objects met from here on come
        // from the file.
        DestroyObjectHighLevel(prefab, true);
        LogCapture log(LogCapture::kQuietConsole);
        // The prefab is live when the prototype is read.
        GameObject* live = ReadBack<GameObject>(m_Data, path, kOtherPath);
        ASSERT_NE(nullptr, live);
        TerrainData* loaded = ReadBack<TerrainData>(m_Data, path, kTerrainPath);
        ASSERT_NE(nullptr, loaded);
        const DetailDatabase& details = loaded->GetDetailDatabase();
        ASSERT_EQ(2u, details.m_DetailPrototypes.size());
        EXPECT_EQ(1, details.m_DetailPrototypes[0].usePrototypeMesh);
        EXPECT_EQ(0, details.m_DetailPrototypes[1].usePrototypeMesh);
        // The upgrade must set the flag without touching the stored values. The width of 0.5
        // differs from the struct's default of 1.
        EXPECT_EQ(0.5f, details.m_DetailPrototypes[0].minWidth);
        EXPECT_TRUE(details.m_PreloadTextureAtlasData.empty());
        EXPECT_EQ(3, details.m_PatchCount);
        EXPECT_EQ(0.8f, details.m_WavingGrassSpeed);
        ASSERT_EQ(1u, loaded->GetTreeInstances().size());
        // The trees are stored behind the prototypes and the wind values, so a correct index shows
        // that reading was still in step there. The index is kept although the file has no tree
        // prototypes.
        EXPECT_EQ(3, loaded->GetTreeInstances()[0].index);
        EXPECT_EQ(33, loaded->GetHeightmap().GetWidth());
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        DeleteLoadedObjects(m_Data, path);
    }
}

// Splats whose alpha textures a damaged list leaves out: the list grows to one texture per four
// splats (reported), and the missing textures are made: the first with all weight on layer 0, the
// others with none.
TEST_F(TerrainDataFileTest, TooFewAlphaTexturesGrowWithEmptyWeights)
{
    // Five splats at four to a texture need two alpha textures, and the list stored here has none.
    StoredTerrain stored = RichTerrain(33);
    stored.splats.m_Splats.resize_initialized(5, SplatPrototype());
    stored.splats.m_AlphaTextures.clear();
    // The size of 20 is neither the 64 that RichTerrain sets nor a power of two, so the new
    // textures can only have it from the stored record.
    stored.splats.m_AlphamapResolution = 20;
    const std::string path = m_Data.Path("splats");
    WriteOne(path, stored, SerializedFileWriterOptions());
    LogCapture log(LogCapture::kQuietConsole);
    TerrainData* loaded = ReadBack<TerrainData>(m_Data, path, kTerrainPath);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1, log.Count("The terrain data \"Ground\" holds 0 alpha textures where its 5 splats need 2")) << log.Text();
    SplatDatabase& splats = loaded->GetSplatDatabase();
    ASSERT_EQ(2u, splats.m_AlphaTextures.size());
    Texture2D* first = splats.GetAlphaTexture(0);
    Texture2D* second = splats.GetAlphaTexture(1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(20, first->GetDataWidth());
    EXPECT_EQ(kTexFormatARGB32, first->GetTextureFormat());
    // The two pixels are away from the corner at (0, 0), in different places, to show that more
    // than the first texel was filled.
    const ColorRGBAf a = first->GetPixel(0, 3, 7), b = second->GetPixel(0, 19, 0);
    EXPECT_EQ(1.0f, a.r);
    EXPECT_EQ(0.0f, a.g + a.b + a.a);
    EXPECT_EQ(0.0f, b.r + b.g + b.b + b.a);
    // The load computed and uploaded the base map of the stored size.
    EXPECT_FALSE(splats.m_BasemapDirty);
    ASSERT_NE(nullptr, splats.GetBasemap());
    EXPECT_EQ(stored.splats.m_BaseMapResolution, splats.GetBasemap()->GetDataWidth());
    EXPECT_NE(0, splats.GetBasemap()->GetInstanceID());
    // A whole list is kept as it is; beyond 128 splats no textures are made.
    splats.m_Splats.resize_initialized(200, SplatPrototype());
    // The log is cleared so that the next count covers only the Init call below, not the load.
    log.Clear();
    splats.Init(0, "Ground");
    EXPECT_EQ(1, log.Count("has 200 splats, more than the 128 the terrain draws")) << log.Text();
    // The list is sized for the drawable splats: 128 / 4 = 32 entries, where 200 splats would take
    // 50.
    EXPECT_EQ(32u, splats.m_AlphaTextures.size());
    // Entries from 2 on were added by the Init call above and are deleted here. The first two are
    // left, as the next step needs them.
    for (size_t i = 2; i < splats.m_AlphaTextures.size(); ++i)
        DeleteObjectInternal(splats.GetAlphaTexture(i));
    splats.m_Splats.resize_initialized(5, SplatPrototype());
    // Shrinking keeps the first two entries, so Init meets a full list for five splats and has to
    // leave the textures as they are.
    splats.m_AlphaTextures.resize_initialized(2, PPtr<Texture2D>());
    Texture2D* kept = first;
    splats.Init(0, "Ground");
    EXPECT_EQ(kept, splats.GetAlphaTexture(0));
    DeleteObjectInternal(first);
    DeleteObjectInternal(second);
    DeleteLoadedObjects(m_Data, path);
}

// A level whose terrain collider holds terrain data of 9 splats with one stored alpha texture: the
// loading thread prepares the terrain data, so its list is not grown. Layers of the missing textures
// 1 and 2 read as zero weights, each texture reported once per call; writes to them are reported.
TEST_F(TerrainDataFileTest, AlphaTexturesMissingAfterALevelLoadReadAsZeroWeights)
{
    // The texture is built by hand because its contents must be known. Reset and PostLoad come
    // before the image is created.
    Texture2D* alpha = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    alpha->Reset();
    alpha->PostLoad(kPostLoadDefault);
    ASSERT_TRUE(alpha->CreateImage(16, 16, kTexFormatARGB32, 1));
    // The four weights are 51, 102, 153 and 204 as bytes, so they survive storage in eight bits
    // and differ enough to show a swapped channel.
    FillTextureWithColor(*alpha, ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f));
    TerrainData* data = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    data->SetName("Ground");
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(100.0f, 10.0f, 100.0f));
    // Nine splats need three alpha textures: layers 0 to 3 in the first, 4 to 7 in the second and
    // 8 in the third. Only the first is stored.
    data->GetSplatDatabase().m_Splats.resize_initialized(9, SplatPrototype());
    data->GetSplatDatabase().m_AlphaTextures.push_back(PPtr<Texture2D>(alpha->GetInstanceID()));
    data->GetSplatDatabase().m_AlphamapResolution = 16;
    GameObject* ground = NewGameObject("Terrain");
    TerrainCollider* collider = AddComponent<TerrainCollider>(*ground);
    ASSERT_NE(nullptr, collider);
    collider->SetTerrainData(TerrainDataReference(data->GetInstanceID()));
    const std::string path = m_Data.Path("alphamap-level");
    ASSERT_TRUE(WriteGameObjectLevel(path, {ground}, {alpha, data}));
    // The originals are destroyed before the level is loaded. Otherwise the search by class below
    // would find two terrain data objects and could pick the wrong one.
    DestroyObjectHighLevel(ground, true);
    DeleteObjectInternal(data);
    DeleteObjectInternal(alpha);

    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(LoadLevelNow(path)) << log.Text();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_TerrainData, &ids, false);
    ASSERT_EQ(1u, ids.size()) << log.Text();
    TerrainData* loaded = dynamic_cast<TerrainData*>(Object::IDToPointerNoLoad(ids[0]));
    ASSERT_NE(nullptr, loaded);
    SplatDatabase& splats = loaded->GetSplatDatabase();
    // The list still has its single entry after the load. This is the state the rest of the test
    // depends on.
    ASSERT_EQ(1u, splats.m_AlphaTextures.size());
    Texture2D* loadedAlpha = splats.GetAlphaTexture(0);
    ASSERT_NE(nullptr, loadedAlpha);
    const int w = 3, h = 2, n = 9;
    const float stored[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    // The first round reads the stored weights. The second first writes 1.0 to the nine layers,
    // which can only reach the four layers that have a texture.
    for (bool afterWrite : {false, true})
    {
        SCOPED_TRACE(afterWrite);
        log.Clear();
        if (afterWrite)
        {
            const std::vector<float> written((size_t)w * h * n, 1.0f);
            splats.SetAlphamaps(4, 5, w, h, written.data());
            EXPECT_EQ(1, log.Count("splatdatabase alphamap 1 is null")) << log.Text();
            EXPECT_EQ(1, log.Count("splatdatabase alphamap 2 is null")) << log.Text();
            // Cleared again after the write, so that the read below is counted alone and not
            // together with the two reports of the write.
            log.Clear();
        }
        // Filled with -1, so that a layer the read skips is told apart from one it sets to zero.
        std::vector<float> weights((size_t)w * h * n, -1.0f);
        splats.GetAlphamaps(4, 5, w, h, weights.data());
        for (size_t p = 0; p < (size_t)w * h; ++p)
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(k < 4 ? (afterWrite ? 1.0f : stored[k]) : 0.0f, weights[p * n + (size_t)k], 0.51f / 255.0f)
                    << "pixel " << p << " layer " << k;
        // The block has 3 x 2 = 6 pixels, yet each missing texture is reported once. The total of
        // two errors below rules out any others.
        EXPECT_EQ(1, log.Count("splatdatabase alphamap 1 is null")) << log.Text();
        EXPECT_EQ(1, log.Count("splatdatabase alphamap 2 is null")) << log.Text();
        EXPECT_EQ(2, log.Count(LogType::Error)) << log.Text();
    }
    // The level goes first, then the terrain data and its texture are destroyed one by one, and
    // the preload manager started for the load is shut down last.
    UnloadPreviousLevel();
    DestroyObjectHighLevel(loaded, true);
    DestroyObjectHighLevel(loadedAlpha, true);
    ShutdownPreloadManager();
}

// Stored detail records that disagree with themselves: a layer number beyond the one prototype,
// a patch count of 3 over one stored patch, short counts in a second patch. Loaded through the
// asset file manager, the queries and every patch mesh of every mode skip what names nothing and
// build only the layer that has a prototype.
TEST_F(TerrainDataFileTest, HostileDetailRecordsAreSkipped)
{
    StoredTerrain stored = RichTerrain(33);
    // Details alone: the other records' own reports stay out of the count.
    stored.splats.m_Splats.clear();
    stored.splats.m_AlphaTextures.clear();
    stored.details.m_TreeInstances.clear();
    stored.details.m_TreePrototypes.clear();
    DetailPatch whole;
    // Layer 5 has no prototype and is put first on purpose. The counts are stored layer after
    // layer, 8 x 8 = 64 for each, so the usable layer 0 has to be read from the second 64 even
    // though the first layer is skipped.
    whole.layerIndices = {5, 0};
    whole.numberOfObjects.assign(2 * 8 * 8, 1);
    DetailPatch shortCounts;
    // Two layers of 64 samples would need 128 counts and this patch has three. Its layer 0 does
    // have a prototype, so only the short count list keeps it from being built.
    shortCounts.layerIndices = {0, 1};
    shortCounts.numberOfObjects = {4, 4, 4};
    stored.details.m_Patches = {whole, shortCounts};
    stored.details.m_DetailPrototypes.resize(1);
    stored.details.m_DetailPrototypes[0].renderMode = 0;
    stored.details.m_PatchCount = 3;
    stored.details.m_PatchSamples = 8;
    const std::string path = m_Data.Path("hostile details");
    WriteOne(path, stored, SerializedFileWriterOptions());
    LogCapture log(LogCapture::kQuietConsole);
    TerrainData* terrain = ReadBack<TerrainData>(m_Data, path, kTerrainPath);
    ASSERT_NE(nullptr, terrain);
    DetailDatabase& details = terrain->GetDetailDatabase();
    int32_t layers[4] = {};
    // The area of 24 x 24 samples is the whole grid of 3 patches with 8 samples each. The patches
    // name layers 5, 0 and 1, but only 0 has a prototype, so one layer is returned.
    EXPECT_EQ(1, details.GetSupportedLayers(0, 0, 24, 24, layers));
    EXPECT_EQ(0, layers[0]);
    // The prototype's quad, as a prepared texture prototype has it.
    DetailPrototype& quad = details.m_DetailPrototypes[0];
    // Four corners and two triangles, so each object placed adds four vertices to a patch mesh.
    quad.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
    quad.colors.assign(4, ColorRGBA32(255, 255, 255, 255));
    quad.uvs.assign(4, Vector2f(0, 0));
    quad.triangles = {0, 1, 2, 2, 3, 0};
    int built = 0;
    // The loops run one patch beyond the grid of three in both directions, so positions outside it
    // are asked for as well as positions inside it that have no stored patch.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int32_t mode = 0; mode < kDetailDrawModeCount; ++mode)
                if (Mesh* mesh = details.BuildPatchMesh(x, y, terrain->GetHeightmap().GetSize(), -1, mode, 1.0f))
                {
                    ++built;
                    EXPECT_EQ(0, x);
                    EXPECT_EQ(0, y);
                    // Layer 0 has a count of 1 in each of its 64 samples, which gives 64 quads of
                    // 4 vertices, 256 in all.
                    EXPECT_EQ(64u * 4u, mesh->GetVertexCount());
                    DeleteObjectInternal(mesh);
                }
    // Of the 16 positions in each draw mode only patch (0, 0) gives a mesh, and in one mode only,
    // as its single usable layer has one render mode.
    EXPECT_EQ(1, built);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyObjectHighLevel(terrain, true);
}
