// The cloth-mesh fuzz target's seeds replayed through its body: each seed cooks with the kit and
// makes an interactive cloth that steps with finite vertices and leaves no cloth mesh behind; cut
// and damaged copies never crash or leak. Cooked cloth data with hostile counts is refused by the
// kit's reader.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Physics/Fuzz/ClothMeshFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

TEST(ClothMeshFuzzCorpus, SeedsMakeClothsThatStepAndLeaveNothingBehind)
{
    ClothMeshFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        ClothMeshFuzz::Outcome outcome;
        ClothMeshFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(1, outcome.kitMeshes) << name;
        EXPECT_EQ(0, outcome.rawMeshes) << name;
        EXPECT_EQ(1, outcome.cloths) << name;
        EXPECT_TRUE(outcome.finite) << name;
        EXPECT_TRUE(outcome.released) << name;
    };
    EXPECT_EQ(5u, ReplayCorpus(KAVRA_CLOTH_MESH_SEED_CORPUS, replay));
}

TEST(ClothMeshFuzzCorpus, CutAndDamagedSeedsLeaveNothingBehind)
{
    ClothMeshFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        auto check = [](const uint8_t* data, size_t size) {
            ClothMeshFuzz::Outcome outcome;
            ClothMeshFuzz::RunInput(data, size, &outcome);
            EXPECT_TRUE(outcome.finite) << size;
            EXPECT_TRUE(outcome.released) << size;
        };
        ForEachCut(bytes, {0, 1, 0}, check);
        ForEachFlippedByte(bytes, {0, 1, 0}, check);
    };
    ReplayCorpus(KAVRA_CLOTH_MESH_SEED_CORPUS, replay);
}

TEST(ClothMeshFuzzCorpus, HostileCookedClothDataIsRefused)
{
    ClothMeshFuzz::Initialize();
    auto cooked = [](std::vector<uint32_t> words) {
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    };
    const uint32_t magic = 0x4d4c434bu;
    const uint32_t nan = 0x7fc00000u;
    const std::vector<std::vector<uint8_t>> cases = {
        cooked({magic, 1, 0, 0xFFFFFFFFu, 1}),               // a point count past every limit
        cooked({magic, 1, 0, 3, 0x40000000u, 0, 0, 0}),      // more triangles than bytes
        cooked({magic, 1, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7}), // an index naming no point
        cooked({magic, 1, 0, 3, 1, nan, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}), // a point that is not a number
        cooked({magic, 2, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}),  // another format version
    };
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        LogCapture log(LogCapture::kQuietConsole);
        PhysicsMemoryStream stream(cases[i].data(), (uint32_t)cases[i].size());
        EXPECT_EQ(nullptr, sdk.createClothMesh(stream));
        EXPECT_EQ(1, log.Count("createClothMesh: invalid cooked data")) << log.Text();
    }
    // The same data with a valid index reads.
    const std::vector<uint8_t> good = cooked({magic, 1, 0, 3, 1, 0, 0, 0, 0x3f800000u, 0, 0, 0, 0, 0x3f800000u, 0, 1, 2});
    PhysicsMemoryStream stream(good.data(), (uint32_t)good.size());
    NxClothMesh* mesh = sdk.createClothMesh(stream);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(3u, mesh->getPoints().size());
    sdk.releaseClothMesh(*mesh);
}
