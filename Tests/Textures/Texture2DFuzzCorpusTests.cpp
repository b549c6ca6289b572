// The Texture2D fuzz target's seeds (written at build time by MakeTexture2DSeeds) replayed through
// the target's body, then every cut and damaged copy of them: each seed reads with its pixels and
// uploads; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Textures/Fuzz/Texture2DFuzzBody.h"

TEST(Texture2DFuzzCorpus, SeedsReadWithTheirPixels)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        Texture2DFuzz::Outcome outcome;
        Texture2DFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.textures, 1);
        EXPECT_EQ(outcome.withPixels, 2); // before and after the upload
        // The pixel operations refuse formats they cannot read or write with a message; nothing else
        // may be reported.
        for (const std::string& error : log.Texts(LogType::Error))
            EXPECT_EQ(error.rfind("Unsupported texture format - needs to be", 0), 0u) << error;
    };
    EXPECT_GE(ReplayCorpus(KAVRA_TEXTURE2D_SEED_CORPUS, replay), 9u);
}

TEST(Texture2DFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { Texture2DFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { Texture2DFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_TEXTURE2D_SEED_CORPUS, replay);
}
