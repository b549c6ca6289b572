// The web-stream fuzz targets' seeds (written at build time by MakeWebStreamSeeds through the data
// writer) replayed through the targets' bodies: every seed is a whole stream whose directory
// reads; damaged copies of each run through the bodies without breaking their checks.
#include <gtest/gtest.h>

#include <algorithm>

#include "Player/Fuzz/WebStreamFuzzBody.h"
#include "Player/Fuzz/WebStreamProgressiveFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(WebStreamFuzzCorpus, SeedsAreWholeStreamsAndTheirDamageIsRefused)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        const WebStreamFuzz::Outcome outcome = WebStreamFuzz::RunInput(bytes.data(), bytes.size());
        EXPECT_EQ(kWebStreamParsed, outcome.headerResult);
        EXPECT_TRUE(outcome.payloadRead);

        // Every truncation and a flipped byte at every position: the body's checks hold.
        LogCapture log(LogCapture::kQuietConsole);
        const auto run = [](const uint8_t* data, size_t size) { WebStreamFuzz::RunInput(data, size); };
        ForEachCut(bytes, {}, run);
        ForEachFlippedByte(bytes, {}, run);
    };
    EXPECT_GT(ReplayCorpus(KAVRA_WEB_STREAM_SEED_CORPUS, replay), 0u);
}

// The progressive target's seeds (the same streams behind a piece-size prefix) replayed through
// its body: each decodes without error; cut and damaged copies keep the body's checks.
TEST(WebStreamFuzzCorpus, ProgressiveSeedsDecodeAndTheirDamageIsRefused)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_GT(bytes.size(), WebStreamProgressiveFuzz::kPrefixSize);
        const WebStreamProgressiveFuzz::Outcome outcome =
            WebStreamProgressiveFuzz::RunInput(bytes.data(), bytes.size());
        EXPECT_TRUE(outcome.decoded);
        EXPECT_FALSE(outcome.error) << outcome.errorText;
        const bool emptyDirectory = name.find("empty-directory") != std::string::npos;
        EXPECT_EQ(emptyDirectory, outcome.files == 0);

        // Cuts and flipped bytes spread over the stream (its piece size stays): the checks hold.
        LogCapture log(LogCapture::kQuietConsole);
        const CorpusPositions spread{WebStreamProgressiveFuzz::kPrefixSize, std::max<size_t>(1, bytes.size() / 24)};
        ForEachCut(bytes, spread, [](const uint8_t* data, size_t size)
                   { EXPECT_TRUE(WebStreamProgressiveFuzz::RunInput(data, size).error); });
        ForEachFlippedByte(bytes, spread, [](const uint8_t* data, size_t size)
                           { WebStreamProgressiveFuzz::RunInput(data, size); });
    };
    EXPECT_GT(ReplayCorpus(KAVRA_WEB_STREAM_PROGRESSIVE_SEED_CORPUS, replay), 0u);
}
