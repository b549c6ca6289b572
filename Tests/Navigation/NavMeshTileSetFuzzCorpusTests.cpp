// The tile-set fuzz target's seeds, cut short and damaged, through its body on every compiler.
#include <gtest/gtest.h>

#include "Navigation/Fuzz/NavMeshTileSetFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

// A fuzz body's result of 0 does not tell whether a seed was accepted, so each seed is also loaded
// directly and the successes are counted. The results for cut and flipped inputs are ignored;
// those runs just have to come back.
TEST(NavMeshTileSetFuzzCorpus, SeedsCutAndDamagedRunThrough)
{
    LogCapture capture(LogCapture::kQuietConsole);
    const CorpusPositions positions{0, 1, 0};
    size_t loaded = 0;
    const CorpusReplay replay = [&](const std::string&, const std::vector<uint8_t>& bytes) {
        TiledNavMesh mesh;
        if (mesh.LoadTileSet(bytes.data(), bytes.size()) == kNavMeshSuccess)
            ++loaded;
        EXPECT_EQ(NavMeshTileSetFuzz::RunInput(bytes.data(), bytes.size()), 0);
        ForEachCut(bytes, positions, [](const uint8_t* data, size_t size) { NavMeshTileSetFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, positions, [](const uint8_t* data, size_t size) { NavMeshTileSetFuzz::RunInput(data, size); });
    };
    // The exact count makes a missing or added seed fail the test, so an empty corpus cannot pass.
    EXPECT_EQ(ReplayCorpus(KAVRA_NAVMESH_TILESET_SEED_CORPUS, replay), 7u);
    EXPECT_EQ(loaded, 4u); // the little-endian seeds
}
