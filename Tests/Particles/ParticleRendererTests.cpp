// The legacy particle renderer: the flip-book tile grid built from the tile counts, the tile list
// a caller hands it (and the counts it refuses), the limits of its setters and consistency check,
// its fields written by the data writer and read back from the file, and objects of the older
// stored form (one tile count) loaded through the asset file manager.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Support/LogCapture.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/FuzzSerializedObjects.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The comma expression runs the registration while this file's globals are initialised and then
// yields true, so the flag only records that the call was made. The old-form load test asserts it.
const bool s_ParticleRendererModule = (RegisterModule_Particles(), true);

// Owns one renderer for the length of a test. Reset runs before a test sees the object, and the
// defaults checked below are read after it. A Held must stay the sole owner: a copy would share
// the pointer and delete the renderer twice.
struct Held
{
    ParticleRenderer* renderer = NewObject<ParticleRenderer>();
    Held() { renderer->Reset(); }
    ~Held() { DeleteObjectInternal(renderer); }
    ParticleRenderer* operator->() { return renderer; }
};

// Compares each component on its own, so a failure names the one that differs. The tolerance is
// absolute, which suits texture rectangles whose values lie between 0 and 1.
void ExpectRect(const Rectf& expected, const Rectf& actual)
{
    // Thirds do not sum exactly in floats.
    EXPECT_NEAR(expected.x, actual.x, 1e-6f);
    EXPECT_NEAR(expected.y, actual.y, 1e-6f);
    EXPECT_NEAR(expected.width, actual.width, 1e-6f);
    EXPECT_NEAR(expected.height, actual.height, 1e-6f);
}
} // namespace

TEST(ParticleRenderer, NewRendererIsTheLegacyParticleTypeInvisibleWithItsDefaults)
{
    Held r;
    EXPECT_EQ(kRendererLegacyParticle, r->GetRendererType());
    EXPECT_FALSE(r->GetVisibleRequest());
    EXPECT_EQ(0, r->GetRenderMode());
    EXPECT_EQ(2.0f, r->GetLengthScale());
    EXPECT_EQ(0.0f, r->GetVelocityScale());
    EXPECT_EQ(0.0f, r->GetCameraVelocityScale());
    EXPECT_EQ(0.25f, r->GetMaxParticleSize());
    EXPECT_EQ(1, r->GetUVAnimationXTile());
    EXPECT_EQ(1, r->GetUVAnimationYTile());
    EXPECT_EQ(1.0f, r->GetUVAnimationCycles());
    // A grid of 1 x 1 is represented by an empty list, not by one full rectangle.
    EXPECT_TRUE(r->GetUVTiles().empty());
}

// With 4 columns and 2 rows, tile i lies in column i % 4 and row i / 4, and y counts up from the
// bottom of the texture. Tile 3 is the end of the top row, at x 0.75 and y 0.5. Tile 5 is column 1
// of the lower row, at x 0.25 and y 0.
TEST(ParticleRenderer, TileCountsBuildTheGridLeftToRightThenTopRowDown)
{
    Held r;
    r->SetUVAnimationXTile(4);
    r->SetUVAnimationYTile(2);
    ASSERT_EQ(8u, r->GetUVTiles().size());
    ExpectRect(Rectf(0, 0.5f, 0.25f, 0.5f), r->GetUVTiles()[0]);
    ExpectRect(Rectf(0.75f, 0.5f, 0.25f, 0.5f), r->GetUVTiles()[3]);
    ExpectRect(Rectf(0.25f, 0, 0.25f, 0.5f), r->GetUVTiles()[5]);
    // Counts below 1 are 1; back to a single tile there is no list.
    r->SetUVAnimationXTile(0);
    EXPECT_EQ(1, r->GetUVAnimationXTile());
    // The row count is still 2, so the grid is now 1 x 2. Each setter rebuilds at once from its
    // own new count and the other one's present value.
    EXPECT_EQ(2u, r->GetUVTiles().size());
    r->SetUVAnimationYTile(-5);
    EXPECT_EQ(1, r->GetUVAnimationYTile());
    EXPECT_TRUE(r->GetUVTiles().empty());
}

TEST(ParticleRenderer, AnUnchangedCountKeepsAListSetByHand)
{
    Held r;
    r->SetUVAnimationXTile(2);
    // Three rectangles against a grid of two tiles: if the setter call with the same count rebuilt
    // the list, the size would drop to 2.
    const Rectf mine[3] = {Rectf(0, 0, 1, 1), Rectf(0.5f, 0.5f, 0.5f, 0.5f), Rectf(0.1f, 0.2f, 0.3f, 0.4f)};
    r->SetUVTiles(mine, 3);
    r->SetUVAnimationXTile(2);
    ASSERT_EQ(3u, r->GetUVTiles().size());
    ExpectRect(mine[2], r->GetUVTiles()[2]);
    // A changed count rebuilds from the grid.
    r->SetUVAnimationXTile(3);
    // The size alone proves nothing here, because the list set by hand also had three entries. The
    // rectangle does: tile 1 of a 3 x 1 grid starts at one third with full height, while the old
    // entry 1 was the upper right quarter.
    EXPECT_EQ(3u, r->GetUVTiles().size());
    ExpectRect(Rectf(1.0f / 3.0f, 0, 1.0f / 3.0f, 1), r->GetUVTiles()[1]);
}

TEST(ParticleRenderer, TileListsOfNoOrTooManyRectanglesAreKeptEmpty)
{
    Held r;
    const Rectf one[1] = {Rectf(0, 0, 1, 1)};
    // The array behind the pointer holds a single rectangle, so the cases with huge counts also
    // rely on the count being refused before any element is read.
    struct Case
    {
        const Rectf* tiles;
        int32_t count;
    };
    // A million rectangles or more are not kept.
    for (const Case& c : {Case{one, 0}, Case{one, -1}, Case{one, ParticleRenderer::kMaxUVTiles},
                          Case{one, 2147483647}, Case{nullptr, 1}})
    {
        // A valid list goes in first, so an empty result shows that the refused call cleared the
        // old tiles and did not just leave an empty list alone.
        r->SetUVTiles(one, 1);
        r->SetUVTiles(c.tiles, c.count);
        EXPECT_TRUE(r->GetUVTiles().empty()) << c.count;
    }
    // Nor is a grid of a million tiles or more (a damaged file's counts would allocate gigabytes):
    // the error names the grid.
    LogCapture log(LogCapture::kQuietConsole);
    // 1024 columns by one row is still an acceptable grid. Only the next call brings the product
    // to 1,048,576 tiles and is refused.
    r->SetUVAnimationXTile(1 << 10);
    r->SetUVAnimationYTile(1 << 10);
    EXPECT_TRUE(r->GetUVTiles().empty());
    EXPECT_EQ(1, log.Count("a texture grid of 1024 x 1024 tiles is too large"));
    // Changing the columns first gives 16384 x 1024 and then 16384 x 16384, which is 268,435,456
    // tiles and still fits a 32-bit int.
    r->SetUVAnimationXTile(1 << 14);
    r->SetUVAnimationYTile(1 << 14);
    EXPECT_TRUE(r->GetUVTiles().empty());
    // The counts are stored even while the grid is refused: this row count of 1024 is still there
    // when the columns fall to 1023. That product, 1,047,552, is just below the refused 1,048,576
    // and is built in full.
    r->SetUVAnimationYTile(1 << 10);
    r->SetUVAnimationXTile(1023);
    EXPECT_EQ(1023u * 1024u, r->GetUVTiles().size());
}

TEST(ParticleRenderer, CyclesAndSizesAreNotNegativeAfterTheSetterOrTheConsistencyCheck)
{
    Held r;
    r->SetUVAnimationCycles(-2.0f);
    EXPECT_EQ(0.0f, r->GetUVAnimationCycles());
    r->SetUVAnimationCycles(3.5f);
    EXPECT_EQ(3.5f, r->GetUVAnimationCycles());
    // The cycles above are read straight after their setter, but the size is read only after
    // CheckConsistency. The test therefore fixes what the check leaves behind, not what the size
    // setter does with a negative value.
    r->SetMaxParticleSize(-1.0f);
    r->CheckConsistency();
    EXPECT_EQ(0.0f, r->GetMaxParticleSize());
}

// Each field gets a value other than its default, so one that was lost on the way would show up as
// the default.
TEST(ParticleRenderer, FieldsGoThroughAWrittenFileAndTheGridIsRebuiltAfterLoading)
{
    Held stored;
    stored->SetRenderMode(3);
    stored->SetLengthScale(1.5f);
    stored->SetVelocityScale(0.25f);
    stored->SetCameraVelocityScale(0.75f);
    stored->SetMaxParticleSize(0.125f);
    stored->SetUVAnimationXTile(2);
    stored->SetUVAnimationYTile(3);
    stored->SetUVAnimationCycles(4.0f);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_ParticleRenderer, *stored.renderer));
    TempFolder folder;
    ASSERT_TRUE(writer.WriteToFile(folder.Path("particles")));
    std::ifstream in(folder.Path("particles"), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Counts the objects handed to the callback. Without the final check, a file in which no
    // renderer was found would skip every expectation and still pass.
    int read = 0;
    FuzzSerializedFile file(bytes.data(), bytes.size());
    file.ReadEach<ParticleRenderer>(ClassID_ParticleRenderer, "ParticleRenderer", [&](ParticleRenderer& loaded) {
        ++read;
        // The tile list is not stored: none until the loader's post-load step builds it.
        EXPECT_TRUE(loaded.GetUVTiles().empty());
        // The test makes both calls itself, since the object arrives here without its tile list.
        // PostLoad must come before the tile checks.
        loaded.CheckConsistency();
        loaded.PostLoad(kPostLoadReadFromFileBit);
        EXPECT_EQ(3, loaded.GetRenderMode());
        EXPECT_EQ(1.5f, loaded.GetLengthScale());
        EXPECT_EQ(0.25f, loaded.GetVelocityScale());
        EXPECT_EQ(0.75f, loaded.GetCameraVelocityScale());
        EXPECT_EQ(0.125f, loaded.GetMaxParticleSize());
        EXPECT_EQ(2, loaded.GetUVAnimationXTile());
        EXPECT_EQ(3, loaded.GetUVAnimationYTile());
        EXPECT_EQ(4.0f, loaded.GetUVAnimationCycles());
        // The assertion leaves only the callback, and it guards the access to index 5 below.
        ASSERT_EQ(6u, loaded.GetUVTiles().size());
        // With 2 columns and 3 rows, tile 5 is column 1 of the bottom row: x 0.5, y 0, a third
        // high.
        ExpectRect(Rectf(0.5f, 0, 0.5f, 1.0f / 3.0f), loaded.GetUVTiles()[5]);
    });
    EXPECT_EQ(1, read);
}

namespace
{
// A renderer of the first stored version: the renderer part, the four scales and one
// "m_AnimatedTextureCount" where the tile record is now.
struct StoredParticleRendererVersion1
{
    // A real renderer supplies the base part of the record. The other fields come from the members
    // below.
    ParticleRenderer* renderer = NewObject<ParticleRenderer>();
    float cameraVelocityScale = 0.5f;
    // Comes back through GetRenderMode, where the load test expects 1.
    int32_t stretchParticles = 1;
    float lengthScale = 3.0f, velocityScale = 0.125f, maxParticleSize = 0.5f;
    int32_t animatedTextureCount = 3;

    StoredParticleRendererVersion1() { renderer->Reset(); }
    ~StoredParticleRendererVersion1() { DeleteObjectInternal(renderer); }

    // Both overloads below run this one function, so the type tree and the data agree on names and
    // order. A field added to only one of them would make the file describe bytes it does not
    // hold.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        // The cast picks the base class's Transfer, so only the Renderer part of the object goes
        // out here.
        static_cast<Renderer&>(*renderer).Transfer(transfer);
        transfer.Transfer(cameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(stretchParticles, "m_StretchParticles", 0x800);
        transfer.Transfer(lengthScale, "m_LengthScale", 0x800);
        transfer.Transfer(velocityScale, "m_VelocityScale");
        transfer.Transfer(maxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(animatedTextureCount, "m_AnimatedTextureCount");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The data overload writes bare fields, while the tree needs a root node around them. The root
    // carries the real type's name, and the version is set before that node is closed.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "ParticleRenderer", this, 0);
        Fields(transfer);
        transfer.SetVersion(1);
        transfer.EndTransfer();
    }
};
} // namespace

// The old count is the columns; rows and cycles keep their defaults and the grid follows.
TEST(ParticleRendererFiles, AnOldTileCountLoadsAsTheColumnsThroughTheAssetFileManager)
{
    ASSERT_TRUE(s_ParticleRendererModule);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        ScopedDataFiles data;
        const std::string path = data.Path("old renderer");
        {
            // The inner scope destroys the stored object and the writer before loading starts, so
            // the values checked below can only come from the file.
            StoredParticleRendererVersion1 stored;
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(1, ClassID_ParticleRenderer, stored));
            ASSERT_TRUE(writer.WriteToFile(path));
        }
        // Created after the file is written, so it counts errors from loading alone.
        LogCapture log(LogCapture::kQuietConsole);
        ParticleRenderer* loaded = ReadBack<ParticleRenderer>(data, path);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(3, loaded->GetUVAnimationXTile());
        EXPECT_EQ(1, loaded->GetUVAnimationYTile());
        EXPECT_EQ(1.0f, loaded->GetUVAnimationCycles());
        // Three columns by one default row. The test does not call PostLoad itself, so the load
        // has built the grid.
        EXPECT_EQ(3u, loaded->GetUVTiles().size());
        EXPECT_EQ(1, loaded->GetRenderMode());
        EXPECT_EQ(3.0f, loaded->GetLengthScale());
        EXPECT_EQ(0.125f, loaded->GetVelocityScale());
        EXPECT_EQ(0.5f, loaded->GetCameraVelocityScale());
        EXPECT_EQ(0.5f, loaded->GetMaxParticleSize());
        EXPECT_EQ(0, log.Count(LogType::Error));
        // The loaded object goes before the next pass writes and loads a file of the same name.
        // The pointer must not be used after this.
        DeleteLoadedObjects(data, path);
    }
}

// The current form through the same road: the tile record, and no old count read.
TEST(ParticleRendererFiles, TheCurrentFormLoadsItsTileRecordThroughTheAssetFileManager)
{
    ScopedDataFiles data;
    const std::string path = data.Path("renderer");
    {
        Held stored;
        stored->SetUVAnimationXTile(4);
        stored->SetUVAnimationYTile(2);
        stored->SetUVAnimationCycles(0.5f);
        stored->SetRenderMode(2);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_ParticleRenderer, *stored.renderer));
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    ParticleRenderer* loaded = ReadBack<ParticleRenderer>(data, path);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(4, loaded->GetUVAnimationXTile());
    EXPECT_EQ(2, loaded->GetUVAnimationYTile());
    EXPECT_EQ(0.5f, loaded->GetUVAnimationCycles());
    // Again 4 x 2 tiles without a PostLoad call in the test.
    EXPECT_EQ(8u, loaded->GetUVTiles().size());
    EXPECT_EQ(2, loaded->GetRenderMode());
    DeleteLoadedObjects(data, path);
}
