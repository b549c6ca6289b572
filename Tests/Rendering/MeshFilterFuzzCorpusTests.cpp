// The MeshFilter fuzz target's seeds (written at build time by MakeMeshFilterSeeds) replayed through
// the target's body, then cut and damaged copies of them: each seed, the older one with its
// renamed field too, reads its filter without a message; damaged files never crash or read outside a
// block.
#include <gtest/gtest.h>

#include <string>

#include "Rendering/Fuzz/MeshFilterFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(MeshFilterFuzzCorpus, SeedsReadWithTheirMesh)
{
    MeshFilterFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        MeshFilterFuzz::Outcome outcome;
        MeshFilterFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.filters, 1) << name;
        EXPECT_EQ(log.Count(LogType::Error), 0) << name << ": " << log.Text();
    };
    EXPECT_GE(ReplayCorpus(KAVRA_MESH_FILTER_SEED_CORPUS, replay), 4u);
}

TEST(MeshFilterFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    MeshFilterFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 13, 64}, [](const uint8_t* data, size_t size) { MeshFilterFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { MeshFilterFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_MESH_FILTER_SEED_CORPUS, replay);
}
