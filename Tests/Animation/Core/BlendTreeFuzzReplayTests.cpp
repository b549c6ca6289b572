// The blend tree fuzz body on every compiler: trees built by the engine's constructors and encoded
// pass and evaluate, and cut, damaged and random copies are read, refused or evaluated safely.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Animation/Core/Fuzz/BlendTreeFuzzBody.h"
#include "Support/LogCapture.h"

namespace
{
// Builds four valid trees, one 1D and one for each 2D type, and returns them as encoded bytes that
// the tests feed to the fuzz body. One test runs the seeds unchanged and expects them to be read,
// validated and evaluated. The other runs shortened, bit-flipped and random bytes, where getting
// through each run without a crash is the main result.
std::vector<std::vector<uint8_t>> BlendTreeReplaySeeds()
{
    AnimationHeapAllocator heap(kMemAnimation);
    std::vector<std::vector<uint8_t>> seeds;
    auto add = [&](std::vector<BlendTreeNodeConstant*> nodes, std::vector<float> values) {
        BlendTreeConstant* tree = CreateBlendTree(nodes.data(), static_cast<uint32_t>(nodes.size()), heap);
        seeds.push_back(BlendTreeFuzz::Encode(*tree, values));
        DestroyBlendTree(tree, heap);
    };
    const uint32_t two[] = {1, 2};
    const uint32_t three[] = {1, 2, 3};
    const float thresholds[] = {0.0f, 1.0f};
    const BlendPosition positions[] = {{0, 0}, {1, 0}, {0, 1}};
    add({CreateBlend1dNode(5, 2, two, thresholds, heap), CreateBlendTreeLeafNode(0, 1, false, 0, heap),
         CreateBlendTreeLeafNode(1, -1, true, 0.5f, heap)},
        {0.25f, 2.0f, -1.0f});
    for (uint32_t type : {uint32_t(kBlend2dSimpleDirectional), uint32_t(kBlend2dFreeformDirectional), uint32_t(kBlend2dFreeformCartesian)})
        add({CreateBlend2dNode(5, 6, type, 3, three, positions, heap), CreateBlendTreeLeafNode(0, 1, false, 0, heap),
             CreateBlendTreeLeafNode(1, 1, false, 0, heap), CreateBlendTreeLeafNode(2, 1, false, 0, heap)},
            {0.3f, 0.2f, 0.0f, 0.0f, -1.0f, 2.0f});
    return seeds;
}

TEST(BlendTreeFuzzReplay, EncodedTreesPassAndEvaluate)
{
    for (const std::vector<uint8_t>& seed : BlendTreeReplaySeeds())
    {
        BlendTreeFuzz::Outcome outcome;
        // A capture for each seed keeps the first text in the failure message tied to the seed
        // that failed.
        LogCapture log(LogCapture::kQuietConsole);
        BlendTreeFuzz::RunInput(seed.data(), seed.size(), &outcome);
        EXPECT_TRUE(outcome.read);
        EXPECT_TRUE(outcome.valid) << (log.Count() != 0 ? log.Texts()[0] : "");
        EXPECT_GT(outcome.evaluations, 0);
    }
}

TEST(BlendTreeFuzzReplay, CutDamagedAndRandomInputsAreHandled)
{
    LogCapture log(LogCapture::kQuietConsole);
    std::mt19937 rng(67);
    int refused = 0;
    for (const std::vector<uint8_t>& seed : BlendTreeReplaySeeds())
    {
        // Lengths run 0, 3, 6 and so on below the full size, so the empty input is covered and the
        // intact seed is not repeated.
        for (size_t cut = 0; cut < seed.size(); cut += 3)
            BlendTreeFuzz::RunInput(seed.data(), cut);
        for (int i = 0; i < 1500; ++i)
        {
            std::vector<uint8_t> damaged = seed;
            // One to three single-bit flips keep most of the encoding intact, so many inputs get
            // past reading and reach validation. Two flips can hit the same bit and cancel, so a
            // single run is not required to be refused.
            const int flips = 1 + static_cast<int>(rng() % 3);
            for (int f = 0; f < flips; ++f)
                damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            BlendTreeFuzz::Outcome outcome;
            BlendTreeFuzz::RunInput(damaged.data(), damaged.size(), &outcome);
            // Counts only inputs that could be read but failed validation, not those rejected
            // while reading.
            refused += outcome.read && !outcome.valid;
        }
    }
    for (int i = 0; i < 500; ++i)
    {
        // Sizes run from 0 to 299. About three bytes in four are limited to 0 to 3, which makes
        // small counts and indices likelier than uniform noise would.
        std::vector<uint8_t> bytes(rng() % 300);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 4);
        BlendTreeFuzz::RunInput(bytes.data(), bytes.size());
    }
    // Without this check the test would also pass if validation never refused a damaged tree.
    EXPECT_GT(refused, 0);
}
}
