// The tile fuzz target's seeds, cut short and damaged, through its body on every compiler.
#include <gtest/gtest.h>

#include "Navigation/Fuzz/NavMeshTileFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(NavMeshTileFuzzCorpus, SeedsCutAndDamagedRunThrough)
{
    LogCapture capture(LogCapture::kQuietConsole);
    const CorpusPositions positions{0, 1, 0};
    const CorpusReplay replay = [&](const std::string&, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(NavMeshTileFuzz::RunInput(bytes.data(), bytes.size()), 0);
        ForEachCut(bytes, positions, [](const uint8_t* data, size_t size) { NavMeshTileFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, positions, [](const uint8_t* data, size_t size) { NavMeshTileFuzz::RunInput(data, size); });
    };
    EXPECT_EQ(ReplayCorpus(KAVRA_NAVMESH_TILE_SEED_CORPUS, replay), 35u);
}

TEST(NavMeshTileFuzzCorpus, EveryChangeKindIsRefusedOrQueriedOverManyValues)
{
    // A sweep over every kind of change and a spread of values and records.
    LogCapture capture(LogCapture::kQuietConsole);
    for (int base = 0; base < 8; ++base)
        for (int what = 0; what < 9; ++what)
            for (int value = 0; value < 40; ++value)
            {
                const uint8_t input[] = {(uint8_t)base, 30, 60, 200, 120, (uint8_t)what, (uint8_t)(value * 37),
                    (uint8_t)(value * 11), (uint8_t)(value * 29), (uint8_t)(value * 97)};
                ASSERT_EQ(NavMeshTileFuzz::RunInput(input, sizeof(input)), 0);
            }
}
