// The height-field fuzz target's seeds (written at build time by MakeHeightFieldSeeds) replayed
// through the target's body: accepted fields become shapes that bodies land on and rays hit, the
// refused descriptions make nothing, and cut or damaged seeds never crash, leave a non-finite pose
// or keep a field.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Physics/Fuzz/HeightFieldFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(HeightFieldFuzzCorpus, SeedsMakeTheFieldsTheyDescribe)
{
    HeightFieldFuzz::Initialize();
    struct Expected
    {
        int heightFields, shapes, rayHits;
    };
    // The holed seed's middle ray falls through the hole.
    const std::map<std::string, Expected> expected = {
        {"flat", {1, 1, 3}},          {"slope-with-hole", {1, 1, 2}}, {"smallest", {1, 1, 3}},
        {"wide-stride", {1, 1, 3}},   {"short-samples", {0, 0, 0}},   {"one-row", {0, 0, 0}},
        {"bad-format", {0, 0, 0}},    {"zero-height-scale", {1, 0, 0}},
    };
    LogCapture log(LogCapture::kQuietConsole);
    const CorpusReplay replay = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        HeightFieldFuzz::Outcome outcome;
        HeightFieldFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        const auto it = expected.find(name);
        ASSERT_NE(expected.end(), it) << name;
        EXPECT_EQ(it->second.heightFields, outcome.heightFields) << name;
        EXPECT_EQ(it->second.shapes, outcome.shapes) << name;
        EXPECT_EQ(it->second.rayHits, outcome.rayHits) << name;
        EXPECT_EQ(outcome.shapes, outcome.reloads) << name;
        EXPECT_TRUE(outcome.finite) << name;
        EXPECT_TRUE(outcome.released) << name;
    };
    EXPECT_EQ(expected.size(), ReplayCorpus(KAVRA_HEIGHT_FIELD_SEED_CORPUS, replay));
    EXPECT_TRUE(log.Contains("fewer than 9 x 9 samples need")) << log.Text();
}

TEST(HeightFieldFuzzCorpus, CutAndDamagedSeedsStayFinite)
{
    HeightFieldFuzz::Initialize();
    LogCapture log(LogCapture::kQuietConsole);
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        auto run = [](const uint8_t* data, size_t size) {
            HeightFieldFuzz::Outcome outcome;
            HeightFieldFuzz::RunInput(data, size, &outcome);
            EXPECT_TRUE(outcome.finite) << size;
            EXPECT_TRUE(outcome.released) << size;
        };
        ForEachCut(bytes, {0, 7, 24}, run);
        ForEachFlippedByte(bytes, {0, 3, 24}, run);
    };
    ReplayCorpus(KAVRA_HEIGHT_FIELD_SEED_CORPUS, replay);
}
