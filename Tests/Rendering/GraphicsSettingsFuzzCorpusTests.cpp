// The GraphicsSettings fuzz target's seeds (written at build time by MakeGraphicsSettingsSeeds)
// replayed through the target's body, then every cut and damaged copy of them.
#include <gtest/gtest.h>

#include <string>

#include "Rendering/Fuzz/GraphicsSettingsFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(GraphicsSettingsFuzzCorpus, SeedsReadWithTheirLists)
{
    // A fresh log capture for each seed ties any logged error to the seed named in the failure
    // message.
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        GraphicsSettingsFuzz::Outcome outcome;
        GraphicsSettingsFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.settings, 1) << name;
        // The file name picks the expectation: a seed with "empty" in its name must yield no list
        // entries, any other at least one.
        if (name.find("empty") == std::string::npos)
            EXPECT_GT(outcome.entries, 0u) << name;
        else
            EXPECT_EQ(outcome.entries, 0u) << name;
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << name;
    };
    // The lower bound matters because an empty corpus would never call the lambda, and its checks
    // would pass unseen.
    EXPECT_GE(ReplayCorpus(KAVRA_GRAPHICS_SETTINGS_SEED_CORPUS, replay), 6u);
}

TEST(GraphicsSettingsFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        // No outcome is requested here: damaged input may be rejected or read, as long as RunInput
        // returns.
        ForEachCut(bytes, {0, 29, 64},
                   [](const uint8_t* data, size_t size) { GraphicsSettingsFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 11, 0},
                           [](const uint8_t* data, size_t size) { GraphicsSettingsFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_GRAPHICS_SETTINGS_SEED_CORPUS, replay);
}
