// The settings fuzz target's seeds (written at build time by MakeSettingsSeeds) replayed through
// the target's body, and the damaged "mainData" files it found, which must load with a clear
// report and run.
#include <gtest/gtest.h>

#include "Player/Fuzz/SettingsFuzzBody.h"
#include "Support/FuzzCorpus.h"

namespace
{
class SettingsFuzzEnvironment : public testing::Environment
{
public:
    void SetUp() override { SettingsFuzz::Initialize(true); }
};
testing::Environment* const s_SettingsFuzzEnvironment = testing::AddGlobalTestEnvironment(new SettingsFuzzEnvironment);
} // namespace

TEST(SettingsFuzzCorpus, SeedsLoadEveryManagerAndReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        const size_t before = Object::GetLoadedObjectCount();
        SettingsFuzz::Outcome outcome;
        SettingsFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_TRUE(outcome.loaded);
        EXPECT_EQ(outcome.fromFile, 4);
        EXPECT_EQ(Object::GetLoadedObjectCount(), before);
    };
    EXPECT_GE(ReplayCorpus(KAVRA_SETTINGS_SEED_CORPUS, replay), 5u);
}

TEST(SettingsFuzzCorpus, EveryTruncationOfASeedReplaysWithoutFailure)
{
    const std::vector<uint8_t> bytes =
        ReadCorpusFile(std::filesystem::path(KAVRA_SETTINGS_SEED_CORPUS) / "mainData-typetrees");
    ASSERT_FALSE(bytes.empty());
    ForEachCut(bytes, {0, 7}, [](const uint8_t* data, size_t size) { SettingsFuzz::RunInput(data, size); });
}
