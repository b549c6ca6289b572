// The web-stream fuzz target's seeds (written at build time by MakeWebStreamSeeds) replayed
// through the target's body: every seed is a whole stream whose directory reads; damaged copies
// of each run through the body without breaking its checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Player/Fuzz/WebStreamFuzzBody.h"
#include "Support/LogCapture.h"

namespace
{
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(WebStreamFuzzCorpus, SeedsAreWholeStreamsAndTheirDamageIsRefused)
{
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_WEB_STREAM_SEED_CORPUS))
    {
        if (!entry.is_regular_file())
            continue;
        ++seeds;
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        ASSERT_FALSE(bytes.empty());
        const WebStreamFuzz::Outcome outcome = WebStreamFuzz::RunInput(bytes.data(), bytes.size());
        EXPECT_EQ(kWebStreamParsed, outcome.headerResult);
        EXPECT_TRUE(outcome.payloadRead);

        // Every truncation and a flipped byte at every position: the body's checks hold.
        LogCapture log(LogCapture::kQuietConsole);
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            WebStreamFuzz::RunInput(bytes.data(), cut);
        std::vector<uint8_t> damaged = bytes;
        for (size_t i = 0; i < damaged.size(); ++i)
        {
            damaged[i] ^= 0xa5;
            WebStreamFuzz::RunInput(damaged.data(), damaged.size());
            damaged[i] ^= 0xa5;
        }
    }
    EXPECT_GT(seeds, 0u);
}
