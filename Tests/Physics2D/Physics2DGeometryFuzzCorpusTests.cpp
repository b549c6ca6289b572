// The 2D geometry fuzz target's seeds (kept in the tree) through its body on every compiler: the
// pieces and edges each seed must give, then cut and damaged copies, none of which may trip a
// Box2D assertion or break the rules the pieces are built under.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Physics2D/Fuzz/Physics2DGeometryFuzzBody.h"
#include "Support/FuzzCorpus.h"

TEST(Physics2DGeometryFuzzCorpus, SeedsGiveTheirPiecesAndEdges)
{
    struct Expected
    {
        int paths, minPieces, maxPieces, edges;
    };
    const std::map<std::string, Expected> expected = {
        {"collinear", {1, 0, 0, 3}},
        // A tangle of crossing edges on a small grid, where the tessellator once put an
        // intersection 1,456,000 away (a coordinate read from beside the stored intersection).
        {"crossing-edges-far-intersection", {1, 1, 400, 41}},
        // Merged points: (0.005, 0) onto (0, 0), (1, 0.001) onto (1, 0).
        {"edge-merges", {1, 1, 2, 3}},
        {"far-pose-mirrored", {1, 1, 1, 6}},
        {"figure-eight", {1, 2, 4, 3}},
        // Non-finite and far points leave no edge at all and their path no piece; the triangle at
        // 1,000,000 is still within reach.
        {"huge", {2, 1, 1, 0}},
        {"l-shape", {1, 2, 4, 5}},
        {"nan-and-square", {2, 1, 2, 0}},
        {"pentagon", {1, 1, 1, 4}},
        {"repeated", {1, 0, 0, 1}},
        {"ring", {2, 2, 16, 7}},
        // Scaled by 0.001 the hexagon of radius 2 is 0.002 across a side: everything merges.
        // Many crossings: made vertices whose coordinates were once split across storage blocks.
        {"tessellator-intersection-triples", {1, 1, 400, 41}},
        {"tiny-scale", {1, 0, 0, 0}},
        {"twelve-points", {1, 2, 12, 11}},
    };
    const CorpusReplay replay = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const Physics2DGeometryFuzz::Outcome outcome = Physics2DGeometryFuzz::RunInput(bytes.data(), bytes.size());
        EXPECT_TRUE(outcome.ok) << outcome.failure;
        const auto it = expected.find(name);
        ASSERT_NE(expected.end(), it);
        EXPECT_EQ(it->second.paths, outcome.paths);
        EXPECT_GE(outcome.pieces, it->second.minPieces);
        EXPECT_LE(outcome.pieces, it->second.maxPieces);
        EXPECT_EQ(it->second.edges, outcome.edges);
    };
    EXPECT_EQ(expected.size(), ReplayCorpus(KAVRA_PHYSICS2D_GEOMETRY_SEED_CORPUS, replay));
}

TEST(Physics2DGeometryFuzzCorpus, CutAndDamagedSeedsRunThrough)
{
    const CorpusReplay replay = [](const std::string&, const std::vector<uint8_t>& bytes) {
        ForEachCut(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) {
            const Physics2DGeometryFuzz::Outcome outcome = Physics2DGeometryFuzz::RunInput(data, size);
            EXPECT_TRUE(outcome.ok) << size << ": " << outcome.failure;
        });
        ForEachFlippedByte(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) {
            const Physics2DGeometryFuzz::Outcome outcome = Physics2DGeometryFuzz::RunInput(data, size);
            EXPECT_TRUE(outcome.ok) << outcome.failure;
        });
    };
    ReplayCorpus(KAVRA_PHYSICS2D_GEOMETRY_SEED_CORPUS, replay);
}
