// The Mesh fuzz target's seeds (written at build time by MakeMeshSeeds) replayed through the
// target's body, then every cut and damaged copy of them: each seed reads with its vertices and
// indices; damaged files never crash, break the load checks or read outside a block.
#include <gtest/gtest.h>

#include <string>

#include "Meshes/Fuzz/MeshFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(MeshFuzzCorpus, SeedsReadWithTheirGeometry)
{
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        MeshFuzz::Outcome outcome;
        MeshFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(outcome.meshes, 1) << name;
        EXPECT_EQ(outcome.withVertices, 2) << name; // before and after the upload
        EXPECT_GT(outcome.indexSum, 0u) << name;
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << name;
    };
    EXPECT_GE(ReplayCorpus(KAVRA_MESH_SEED_CORPUS, replay), 12u);
}

TEST(MeshFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 29, 64}, [](const uint8_t* data, size_t size) { MeshFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 11, 0}, [](const uint8_t* data, size_t size) { MeshFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_MESH_SEED_CORPUS, replay);
}
