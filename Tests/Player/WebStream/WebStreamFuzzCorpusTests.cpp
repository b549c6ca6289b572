// The web-stream fuzz targets' seeds (written at build time by MakeWebStreamSeeds through the data
// writer) replayed through the targets' bodies: every seed is a whole stream whose directory
// reads; damaged copies of each run through the bodies without breaking their checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Player/Fuzz/WebStreamFuzzBody.h"
#include "Player/Fuzz/WebStreamProgressiveFuzzBody.h"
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

// The progressive target's seeds (the same streams behind a piece-size prefix) replayed through
// its body: each decodes without error; cut and damaged copies keep the body's checks.
TEST(WebStreamFuzzCorpus, ProgressiveSeedsDecodeAndTheirDamageIsRefused)
{
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_WEB_STREAM_PROGRESSIVE_SEED_CORPUS))
    {
        if (!entry.is_regular_file())
            continue;
        ++seeds;
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        ASSERT_GT(bytes.size(), WebStreamProgressiveFuzz::kPrefixSize);
        const WebStreamProgressiveFuzz::Outcome outcome = WebStreamProgressiveFuzz::RunInput(bytes.data(), bytes.size());
        EXPECT_TRUE(outcome.decoded);
        EXPECT_FALSE(outcome.error) << outcome.errorText;
        const bool emptyDirectory = entry.path().filename().string().find("empty-directory") != std::string::npos;
        EXPECT_EQ(emptyDirectory, outcome.files == 0);

        // Cuts and flipped bytes spread over the stream (its piece size stays): the checks hold.
        LogCapture log(LogCapture::kQuietConsole);
        const size_t step = std::max<size_t>(1, bytes.size() / 24);
        for (size_t cut = WebStreamProgressiveFuzz::kPrefixSize; cut < bytes.size(); cut += step)
            EXPECT_TRUE(WebStreamProgressiveFuzz::RunInput(bytes.data(), cut).error);
        std::vector<uint8_t> damaged = bytes;
        for (size_t i = WebStreamProgressiveFuzz::kPrefixSize; i < damaged.size(); i += step)
        {
            damaged[i] ^= 0xa5;
            WebStreamProgressiveFuzz::RunInput(damaged.data(), damaged.size());
            damaged[i] ^= 0xa5;
        }
    }
    EXPECT_GT(seeds, 0u);
}
