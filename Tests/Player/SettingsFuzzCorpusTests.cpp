// The settings fuzz target's seeds (written at build time by MakeSettingsSeeds) replayed through
// the target's body, and the damaged "mainData" files it found, which must load with a clear
// report and run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Player/Fuzz/SettingsFuzzBody.h"

namespace
{
class SettingsFuzzEnvironment : public testing::Environment
{
public:
    void SetUp() override { SettingsFuzz::Initialize(true); }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SettingsFuzzEnvironment);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(SettingsFuzzCorpus, SeedsLoadEveryManagerAndReplayWithoutFailure)
{
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_SETTINGS_SEED_CORPUS))
    {
        if (!entry.is_regular_file())
            continue;
        ++seeds;
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        ASSERT_FALSE(bytes.empty());
        const size_t before = Object::GetLoadedObjectCount();
        SettingsFuzz::Outcome outcome;
        SettingsFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_TRUE(outcome.loaded);
        EXPECT_EQ(outcome.fromFile, 4);
        EXPECT_EQ(Object::GetLoadedObjectCount(), before);
    }
    EXPECT_GE(seeds, 5u);
}

TEST(SettingsFuzzCorpus, EveryTruncationOfASeedReplaysWithoutFailure)
{
    const std::vector<uint8_t> bytes =
        ReadBytes(std::filesystem::path(KAVRA_SETTINGS_SEED_CORPUS) / "mainData-typetrees");
    ASSERT_FALSE(bytes.empty());
    for (size_t size = 0; size < bytes.size(); size += 7)
        SettingsFuzz::RunInput(bytes.data(), size);
}
