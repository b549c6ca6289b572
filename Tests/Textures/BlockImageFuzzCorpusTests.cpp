// The block-image fuzz target's seeds, cut short and damaged, through its body on every compiler.
#include <gtest/gtest.h>

#include "Support/FuzzCorpus.h"
#include "Textures/Fuzz/BlockImageFuzzBody.h"

TEST(BlockImageFuzzCorpus, SeedsCutAndDamagedRunThrough)
{
    const CorpusPositions everyByte{0, 1, 0};
    const CorpusReplay replay = [&](const std::string&, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(BlockImageFuzz::RunInput(bytes.data(), bytes.size()), 0);
        ForEachCut(bytes, everyByte, [](const uint8_t* data, size_t size) { BlockImageFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, everyByte, [](const uint8_t* data, size_t size) { BlockImageFuzz::RunInput(data, size); });
    };
    EXPECT_GE(ReplayCorpus(KAVRA_BLOCK_IMAGE_SEED_CORPUS, replay), 7u);
}
