// The sprite, line and trail fuzz target's seeds (written at build time by MakeSpriteLineTrailSeeds)
// replayed through the target's body, then cut and damaged copies of them: each seed reads its one
// object without a message and keeps what was stored; damaged files never crash or read outside a
// block.
#include <gtest/gtest.h>

#include <string>

#include "Rendering/Fuzz/SpriteLineTrailFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(SpriteLineTrailFuzzCorpus, SeedsReadOneObjectEach)
{
    SpriteLineTrailFuzz::Initialize();
    int sprites = 0, lines = 0, trails = 0, spriteRenderers = 0;
    const CorpusReplay replay = [&](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        SpriteLineTrailFuzz::Outcome outcome;
        SpriteLineTrailFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.sprites + outcome.spriteRenderers + outcome.lines + outcome.trails, 1) << name;
        if (outcome.sprites == 1)
        {
            EXPECT_EQ(outcome.indices, 6u) << name;
        }
        sprites += outcome.sprites;
        lines += outcome.lines;
        trails += outcome.trails;
        spriteRenderers += outcome.spriteRenderers;
        EXPECT_EQ(log.Count(LogType::Error), 0) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(KAVRA_SPRITE_LINE_TRAIL_SEED_CORPUS, replay), 8u);
    EXPECT_EQ(2, sprites);
    EXPECT_EQ(2, spriteRenderers);
    EXPECT_EQ(2, lines);
    EXPECT_EQ(2, trails);
}

TEST(SpriteLineTrailFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    SpriteLineTrailFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { SpriteLineTrailFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0},
                           [](const uint8_t* data, size_t size) { SpriteLineTrailFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_SPRITE_LINE_TRAIL_SEED_CORPUS, replay);
}
