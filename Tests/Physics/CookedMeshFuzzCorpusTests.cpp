// The cooked-mesh fuzz target's seeds (real meshes cooked at build time by MakeCookedMeshSeeds)
// replayed through the target's body: each makes a mesh of its own kind only, which the world
// steps and casts against; cut copies are all refused, damaged ones never crash or leave a mesh
// behind. Hand-made cooked data with hostile counts, indices and points is refused with the
// reader's message; degenerate meshes the reader accepts (one point, a flat hull, triangles on one
// vertex) keep the world finite.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Physics/Fuzz/CookedMeshFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"

namespace
{
bool EndsWith(const std::string& name, const std::string& end)
{
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Cooked data as the kit writes it: "KVCM", version, kind, counts, points, then indices.
std::vector<uint8_t> Cooked(uint32_t version, uint32_t kind, const std::vector<uint32_t>& counts,
                            const std::vector<float>& points, const std::vector<uint32_t>& indices)
{
    std::vector<uint8_t> bytes;
    auto word = [&](const void* value) {
        const uint8_t* b = static_cast<const uint8_t*>(value);
        bytes.insert(bytes.end(), b, b + 4);
    };
    const uint32_t header[3] = {0x4d43564bu, version, kind};
    for (const uint32_t& w : header)
        word(&w);
    for (const uint32_t& c : counts)
        word(&c);
    for (const float& p : points)
        word(&p);
    for (const uint32_t& i : indices)
        word(&i);
    return bytes;
}

const std::vector<float> kTrianglePoints = {0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(CookedMeshFuzzCorpus, SeedsMakeTheirKindOfMeshAndStandUpToTheWorld)
{
    CookedMeshFuzz::Initialize();
    const CorpusReplay replay = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        CookedMeshFuzz::Outcome outcome;
        CookedMeshFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        const bool convex = EndsWith(name, "-convex");
        EXPECT_TRUE(convex || EndsWith(name, "-triangles")) << name;
        EXPECT_EQ(convex ? 1 : 0, outcome.convexMeshes);
        EXPECT_EQ(convex ? 0 : 1, outcome.triangleMeshes);
        EXPECT_EQ(1, outcome.shapes);
        // Every seed's mesh lies under the three rays straight down.
        EXPECT_EQ(3, outcome.rayHits);
        EXPECT_TRUE(outcome.finite);
        EXPECT_TRUE(outcome.released);
        // The reader of the other kind refuses the data, once.
        EXPECT_EQ(1, log.Count(LogType::Error)) << log.Text();
        EXPECT_EQ(1, log.Count(convex ? "createTriangleMesh: invalid cooked data" : "createConvexMesh: invalid cooked data"))
            << log.Text();
    };
    EXPECT_EQ(6u, ReplayCorpus(KAVRA_COOKED_MESH_SEED_CORPUS, replay));
}

TEST(CookedMeshFuzzCorpus, CutSeedsAreRefusedAndDamagedOnesLeaveNothingBehind)
{
    CookedMeshFuzz::Initialize();
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        // Every count is checked against the bytes left, so no cut leaves a mesh.
        ForEachCut(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) {
            CookedMeshFuzz::Outcome outcome;
            CookedMeshFuzz::RunInput(data, size, &outcome);
            EXPECT_EQ(0, outcome.convexMeshes + outcome.triangleMeshes) << size;
        });
        ForEachFlippedByte(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) {
            CookedMeshFuzz::Outcome outcome;
            CookedMeshFuzz::RunInput(data, size, &outcome);
            EXPECT_TRUE(outcome.finite);
            EXPECT_TRUE(outcome.released);
        });
    };
    ReplayCorpus(KAVRA_COOKED_MESH_SEED_CORPUS, replay);
}

TEST(CookedMeshFuzzCorpus, HostileCookedDataIsRefused)
{
    CookedMeshFuzz::Initialize();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<float> nanPoint = {0, 0, 0, kNaN, 0, 0, 0, 0, 1};
    const std::vector<float> hugePoint = {0, 0, 0, std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 1};
    const Case cases[] = {
        {"another version", Cooked(2, 2, {3, 1}, kTrianglePoints, {0, 1, 2})},
        {"an unknown kind", Cooked(1, 3, {3, 1}, kTrianglePoints, {0, 1, 2})},
        {"no points", Cooked(1, 2, {0, 1}, {}, {0, 0, 0})},
        {"no triangles", Cooked(1, 2, {3, 0}, kTrianglePoints, {})},
        {"a point count past the data", Cooked(1, 2, {0xffffffffu, 1}, kTrianglePoints, {0, 1, 2})},
        {"a triangle count past the data", Cooked(1, 2, {3, 0x40000000u}, kTrianglePoints, {0, 1, 2})},
        {"a triangle count past the limit", Cooked(1, 2, {3, (1u << 21) + 1}, kTrianglePoints, {0, 1, 2})},
        {"an index past the points", Cooked(1, 2, {3, 1}, kTrianglePoints, {0, 1, 3})},
        {"a NaN point", Cooked(1, 2, {3, 1}, nanPoint, {0, 1, 2})},
        {"an infinite hull point", Cooked(1, 1, {3}, hugePoint, {})},
        {"a hull count past the data", Cooked(1, 1, {4}, kTrianglePoints, {})},
        {"a hull count whose size wraps 32 bits", Cooked(1, 1, {0x15555556u}, kTrianglePoints, {})},
        {"an empty hull", Cooked(1, 1, {0}, {}, {})},
        {"a header alone", Cooked(1, 1, {}, {}, {})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log(LogCapture::kQuietConsole);
        CookedMeshFuzz::Outcome outcome;
        CookedMeshFuzz::RunInput(c.bytes.data(), c.bytes.size(), &outcome);
        EXPECT_EQ(0, outcome.convexMeshes + outcome.triangleMeshes);
        EXPECT_EQ(1, log.Count("createConvexMesh: invalid cooked data")) << log.Text();
        EXPECT_EQ(1, log.Count("createTriangleMesh: invalid cooked data")) << log.Text();
    }
}

TEST(CookedMeshFuzzCorpus, DegenerateMeshesTheReaderAcceptsKeepTheWorldFinite)
{
    CookedMeshFuzz::Initialize();
    struct Case
    {
        const char* name;
        bool convex;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a hull of one point", true, Cooked(1, 1, {1}, {0, 0, 0}, {})},
        {"a hull of one point twice", true, Cooked(1, 1, {2}, {0, 0, 0, 0, 0, 0}, {})},
        {"a flat hull", true, Cooked(1, 1, {3}, kTrianglePoints, {})},
        {"a hull far away", true, Cooked(1, 1, {3}, {1e30f, 0, 0, 1e30f, 1, 0, 1e30f, 0, 1}, {})},
        {"a hull of the largest floats", true,
         Cooked(1, 1, {2}, {-3e38f, -3e38f, -3e38f, 3e38f, 3e38f, 3e38f}, {})},
        // Found by the fuzzer: a box landing on this hull came out of the step with a NaN pose.
        {"a hull reaching out 1e10 over points of the smallest floats", true,
         Cooked(1, 1, {8},
                {0.5f, 0.5f, 0.5f, 0.5f, 8.448865646535191e-39f, 0.0f, 8.890823971795524e-39f, 0.74609375f,
                 5.7856362579534463e-39f, 2.350988701644575e-38f, 6.883037926917069e-41f, 0.0f,
                 8.828180325246348e-44f, 3.2145100135363784e-39f, 8192.1865234375f, -8590260224.0f,
                 1.3452465257518244e-43f, 2.2688423435883113e-41f, 8.828180325246348e-44f, -1.742218017578125f, -0.5f,
                 2.6764800668604006e-43f, 8.828180325246348e-44f, 2.6764800668604006e-43f},
                {})},
        {"triangles on one vertex", false, Cooked(1, 2, {3, 2}, kTrianglePoints, {1, 1, 1, 2, 2, 2})},
        {"triangles of the largest floats", false,
         Cooked(1, 2, {3, 1}, {-3e38f, 0, -3e38f, 3e38f, 0, -3e38f, 0, 0, 3e38f}, {0, 2, 1})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log(LogCapture::kQuietConsole);
        CookedMeshFuzz::Outcome outcome;
        CookedMeshFuzz::RunInput(c.bytes.data(), c.bytes.size(), &outcome);
        EXPECT_EQ(c.convex ? 1 : 0, outcome.convexMeshes);
        EXPECT_EQ(c.convex ? 0 : 1, outcome.triangleMeshes);
        EXPECT_TRUE(outcome.finite);
        EXPECT_TRUE(outcome.released);
        if (EndsWith(c.name, "smallest floats"))
        {
            EXPECT_LE(1, log.Count("a body's state became non-finite; it was put back")) << log.Text();
        }
    }
}
