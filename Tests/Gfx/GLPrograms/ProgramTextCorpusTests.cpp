// The program-text fuzz target's seeds replayed on every compiler.
#include <gtest/gtest.h>

#include "Gfx/Fuzz/ProgramTextFuzzBody.h"
#include "Support/FuzzCorpus.h"

TEST(ProgramTextFuzzCorpus, SeedsRunThrough)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    { EXPECT_EQ(ProgramTextFuzz::RunInput(bytes.data(), bytes.size()), 0); };
    EXPECT_GE(ReplayCorpus(KAVRA_PROGRAM_TEXT_SEED_CORPUS, replay), 6u);
    // Edge inputs beyond the seeds.
    const uint8_t empty = 0;
    EXPECT_EQ(ProgramTextFuzz::RunInput(&empty, 0), 0);
    const uint8_t lone[2] = {4, '#'};
    EXPECT_EQ(ProgramTextFuzz::RunInput(lone, sizeof(lone)), 0);
}
