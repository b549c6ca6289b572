// The MeshRenderer fuzz target's seeds (written at build time by MakeRendererSeeds) replayed through
// the target's body, then cut and damaged copies of them: each seed reads its slots without a
// message; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Rendering/Fuzz/RendererFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(RendererFuzzCorpus, SeedsReadWithTheirSlots)
{
    RendererFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        RendererFuzz::Outcome outcome;
        RendererFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.renderers, 1) << name;
        EXPECT_EQ(log.Count(LogType::Error), 0) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(KAVRA_RENDERER_SEED_CORPUS, replay), 4u);
}

TEST(RendererFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    RendererFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { RendererFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { RendererFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_RENDERER_SEED_CORPUS, replay);
}
