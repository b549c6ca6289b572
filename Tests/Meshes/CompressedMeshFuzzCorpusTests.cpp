// The compressed-mesh fuzz target's seeds (written at build time by MakeCompressedMeshSeeds) through
// the target's body, then cut and damaged copies of them.
#include <gtest/gtest.h>

#include "Meshes/Fuzz/CompressedMeshFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(CompressedMeshFuzzCorpus, SeedsReadWithoutErrors)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(0, CompressedMeshFuzz::RunInput(bytes.data(), bytes.size()));
        EXPECT_EQ(0, log.Count(LogType::Error));
    };
    EXPECT_GE(ReplayCorpus(KAVRA_COMPRESSED_MESH_SEED_CORPUS, replay), 9u);
}

TEST(CompressedMeshFuzzCorpus, CutAndDamagedSeedsReplayWithoutFailure)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes)
    {
        LogCapture log(LogCapture::kQuietConsole);
        const CorpusPositions everyByte{0, 1, 0};
        ForEachCut(bytes, everyByte, [](const uint8_t* data, size_t size) { CompressedMeshFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, everyByte,
                           [](const uint8_t* data, size_t size) { CompressedMeshFuzz::RunInput(data, size); });
    };
    ReplayCorpus(KAVRA_COMPRESSED_MESH_SEED_CORPUS, replay);
}

// Inputs the fuzzer found, kept as they came.
TEST(CompressedMeshFuzzCorpus, FoundInputsRunThrough)
{
    const std::vector<std::vector<uint8_t>> inputs = {
        // A compressed mesh of one packed vector with items and no bits: nothing to unpack into.
        {0x6f, 0x04, 0x04},
    };
    LogCapture log(LogCapture::kQuietConsole);
    for (const std::vector<uint8_t>& input : inputs)
        EXPECT_EQ(0, CompressedMeshFuzz::RunInput(input.data(), input.size()));
}
