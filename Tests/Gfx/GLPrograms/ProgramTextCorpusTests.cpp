// The program-text fuzz target's seeds replayed on every compiler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Gfx/Fuzz/ProgramTextFuzzBody.h"

TEST(ProgramTextFuzzCorpus, SeedsRunThrough)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_PROGRAM_TEXT_SEED_CORPUS))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(ProgramTextFuzz::RunInput(bytes.data(), bytes.size()), 0) << entry.path();
        ++count;
    }
    EXPECT_GE(count, 6);
    // Edge inputs beyond the seeds.
    const uint8_t empty = 0;
    EXPECT_EQ(ProgramTextFuzz::RunInput(&empty, 0), 0);
    const uint8_t lone[2] = {4, '#'};
    EXPECT_EQ(ProgramTextFuzz::RunInput(lone, sizeof(lone)), 0);
}
