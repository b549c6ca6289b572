// The SkinnedMeshRenderer fuzz target's seeds (written at build time by MakeSkinnedMeshRendererSeeds)
// replayed through the target's body, then cut and damaged copies of them: each seed reads its bones
// without a message; damaged files never crash or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Rendering/Fuzz/SkinnedMeshRendererFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(SkinnedMeshRendererFuzzCorpus, SeedsReadWithTheirBones)
{
    SkinnedMeshRendererFuzz::Initialize();
    int bones = 0;
    const CorpusReplay replay = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        SkinnedMeshRendererFuzz::Outcome outcome;
        SkinnedMeshRendererFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.renderers, 1) << name;
        bones += outcome.bones;
        // Setting a weight without a mesh is the one error expected.
        EXPECT_EQ(log.Count(LogType::Error), 1) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(KAVRA_SKINNED_MESH_RENDERER_SEED_CORPUS, replay), 4u);
    EXPECT_EQ(bones, 6);
}

TEST(SkinnedMeshRendererFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    SkinnedMeshRendererFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { SkinnedMeshRendererFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0},
                           [](const uint8_t* data, size_t size) { SkinnedMeshRendererFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_SKINNED_MESH_RENDERER_SEED_CORPUS, replay);
}
