// The strip fuzz target's seeds, cut short and damaged, through its body on every compiler.
#include <gtest/gtest.h>

#include "Meshes/Fuzz/StripifyFuzzBody.h"
#include "Support/FuzzCorpus.h"

TEST(StripifyFuzzCorpus, SeedsCutAndDamagedRunThrough)
{
    const CorpusPositions positions{0, 1, 0};
    const CorpusReplay replay = [&](const std::string&, const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(StripifyFuzz::RunInput(bytes.data(), bytes.size()), 0);
        ForEachCut(bytes, positions, [](const uint8_t* data, size_t size) { StripifyFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, positions, [](const uint8_t* data, size_t size) { StripifyFuzz::RunInput(data, size); });
    };
    EXPECT_GE(ReplayCorpus(KAVRA_STRIPIFY_SEED_CORPUS, replay), 6u);
}
