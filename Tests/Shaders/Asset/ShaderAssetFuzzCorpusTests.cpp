// The shader-asset fuzz target's seeds (written at build time by MakeShaderAssetSeeds) replayed
// through the target's body, then every cut and damaged copy of them.
#include <gtest/gtest.h>

#include <string>

#include "Shaders/Fuzz/ShaderAssetFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(ShaderAssetFuzzCorpus, SeedsReadParseAndFindTheirNames)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ShaderAssetFuzz::Outcome outcome;
        ShaderAssetFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.shaders, 4);
        // "broken" cannot be parsed; the others run unless they need what the null device lacks.
        EXPECT_GE(outcome.supported, 2);
        EXPECT_EQ(outcome.mappers, 1);
        // Without an asset file manager the references resolve to no object: the four entries
        // share one key.
        EXPECT_GE(outcome.names, 1);
        EXPECT_TRUE(log.Contains("Unsupported: broken\n"));
    };
    EXPECT_EQ(ReplayCorpus(KAVRA_SHADER_ASSET_SEED_CORPUS, replay), 4u);
}

TEST(ShaderAssetFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { ShaderAssetFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { ShaderAssetFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_SHADER_ASSET_SEED_CORPUS, replay);
}
