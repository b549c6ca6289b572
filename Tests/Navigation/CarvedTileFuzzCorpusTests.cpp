// The carved-tile fuzz target's seeds, cut short and damaged, through its body on every compiler.
#include <gtest/gtest.h>

#include "Navigation/Fuzz/CarvedTileFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(CarvedTileFuzzCorpus, SeedsCutAndDamagedRunThrough)
{
    LogCapture capture(LogCapture::kQuietConsole);
    const CorpusPositions positions{0, 1, 0};
    const CorpusReplay replay = [&](const std::string&, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(CarvedTileFuzz::RunInput(bytes.data(), bytes.size()), 0);
        ForEachCut(bytes, positions, [](const uint8_t* data, size_t size) { CarvedTileFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, positions, [](const uint8_t* data, size_t size) { CarvedTileFuzz::RunInput(data, size); });
    };
    EXPECT_EQ(ReplayCorpus(KAVRA_CARVED_TILE_SEED_CORPUS, replay), 16u);
}

TEST(CarvedTileFuzzCorpus, BoxesSweptOverTheTileGiveValidTiles)
{
    LogCapture capture(LogCapture::kQuietConsole);
    for (int base = 4; base < 8; ++base)
        for (int x = 0; x < 256; x += 9)
            for (int turn = 0; turn < 256; turn += 37)
            {
                const uint8_t input[] = {(uint8_t)base, 2, (uint8_t)x, 128, (uint8_t)(255 - x), 15, 30, 9, (uint8_t)turn,
                    (uint8_t)(x / 2 + 60), 130, 128, 25, 25, 25, (uint8_t)(turn + 11)};
                ASSERT_EQ(CarvedTileFuzz::RunInput(input, sizeof(input)), 0);
            }
}
