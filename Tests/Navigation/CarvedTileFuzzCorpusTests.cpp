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

TEST(CarvedTileFuzzCorpus, AnUncutPolygonWithAnotherOutlineThanItsSourceGetsAFan)
{
    // Found by the fuzzer: a triangle of input vertices whose source is a quadrilateral of the tile
    // took the quadrilateral's detail triangles, which name a fourth vertex it does not have.
    const uint8_t input[] = {0x80, 0x2c, 0x68, 0x14, 0x14, 0x64, 0x00, 0x80, 0x14, 0x78, 0x80, 0x7d, 0x14, 0x94, 0x14, 0x28,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x8c, 0x80, 0x8c, 0x04, 0x14, 0x14, 0x00};
    EXPECT_EQ(CarvedTileFuzz::RunInput(input, sizeof(input)), 0);
}
