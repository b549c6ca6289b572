// The LightmapSettings fuzz target's seeds (written at build time by MakeLightmapSettingsSeeds)
// replayed through the target's body, then cut and damaged copies of them.
#include <gtest/gtest.h>

#include <string>

#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Textures/Fuzz/LightmapSettingsFuzzBody.h"
#include "Textures/Fuzz/LightmapSettingsSeeds.h"

TEST(LightmapSettingsFuzzCorpus, SeedsReadTheirLightmaps)
{
    LightmapSettingsFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The corpus file's name leads back to the seed that describes it. An unknown name stops
        // this replay at the assertion, before seed is dereferenced below.
        const LightmapSettingsSeeds::Seed* seed = nullptr;
        for (const LightmapSettingsSeeds::Seed& s : LightmapSettingsSeeds::AllSeeds())
            if (name == s.name)
                seed = &s;
        ASSERT_NE(seed, nullptr) << name;
        // The capture is made anew for each seed, so the error count at the end belongs to that
        // seed alone.
        LogCapture log(LogCapture::kQuietConsole);
        LightmapSettingsFuzz::Outcome outcome;
        LightmapSettingsFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.settings, 1) << name;
        EXPECT_EQ(outcome.lightmaps, seed->lightmaps) << name;
        EXPECT_EQ(outcome.tableMismatches, 0) << name;
        // The stored switch counts only in mode 1: a seed with dual set and mode 2 must give 0.
        EXPECT_EQ(outcome.dual, seed->dual && seed->mode == 1 ? 1 : 0) << name;
        // Only the full list's append goes past the limit.
        EXPECT_EQ(log.Count(LogType::Error), seed->lightmaps > 127 ? 1 : 0) << name << ": " << log.Text();
    };
    // Comparing the number of replays with the number of seeds catches a seed whose file is absent
    // from the corpus, which the lookup by name would not notice.
    EXPECT_EQ(ReplayCorpus(KAVRA_LIGHTMAP_SETTINGS_SEED_CORPUS, replay), LightmapSettingsSeeds::AllSeeds().size());
}

TEST(LightmapSettingsFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    LightmapSettingsFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        LightmapSettingsFuzz::Outcome outcome;
        // All runs of one seed write to the same Outcome, which is examined once after the last of
        // them.
        auto run = [&](const uint8_t* data, size_t size) { LightmapSettingsFuzz::RunInput(data, size, &outcome); };
        ForEachCut(bytes, {0, 13, 64}, run);
        ForEachFlippedByte(bytes, {0, 3, 0}, run);
        EXPECT_EQ(outcome.tableMismatches, 0);
    };
    ReplayCorpus(KAVRA_LIGHTMAP_SETTINGS_SEED_CORPUS, replay);
}
