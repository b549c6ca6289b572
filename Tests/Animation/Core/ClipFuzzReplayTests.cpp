// The clip fuzz body on every compiler: encoded clips pass and evaluate, and cut, damaged and random
// copies of them are read, refused or evaluated without touching memory outside their blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Animation/Core/Fuzz/ClipFuzzBody.h"
#include "Support/LogCapture.h"

namespace
{
// Builds three encoded clips and runs them through the fuzz body, first intact and then altered.
// The intact clips must be read, found valid and evaluated at least once. The altered runs mostly
// check by finishing without a crash; their one assertion is that validation refused something.
// The float helper copies bits, so times and coefficients can sit in the same word stream as
// integer counts and curve indices.
uint32_t ClipReplayBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

std::vector<std::vector<uint8_t>> ClipReplaySeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    const uint32_t inf = 0x7F800000u;
    // Two streamed curves keyed at 0, one again at 0.5; two dense curves of three frames; a constant.
    const std::vector<uint32_t> stream = {ClipReplayBits(0.0f), 2, 0, ClipReplayBits(1.0f), 0, 0, ClipReplayBits(2.0f),
                                          1, ClipReplayBits(-1.0f), ClipReplayBits(0.5f), 0, ClipReplayBits(3.0f),
                                          ClipReplayBits(0.5f), 1, 1, 0, 0, ClipReplayBits(1.0f), ClipReplayBits(4.0f),
                                          inf, 0};
    // The times go backwards, repeat 0.6 and include a negative one, so evaluation can't rely on
    // steadily rising time.
    const std::vector<float> times = {0.1f, 0.6f, 0.2f, 5.0f, -1.0f, 0.6f};
    ClipFuzz::Header h{2, uint32_t(stream.size()), 3, 2, 30.0f, 0.0f, 6, 1, uint32_t(times.size())};
    seeds.push_back(ClipFuzz::Encode(h, stream, {1, 2, 3, 4, 5, 6}, {9.0f}, times));
    // Dense only.
    ClipFuzz::Header dense{0, 0, 4, 1, 10.0f, 1.0f, 4, 0, 3};
    seeds.push_back(ClipFuzz::Encode(dense, {}, {0, 1, 4, 9}, {}, {1.05f, 0.9f, 2.0f}));
    // Five streamed curves: the four-at-a-time path and the remainder.
    std::vector<uint32_t> five = {ClipReplayBits(0.0f), 5};
    // Each key is five words, the curve index and then four floats: curve 3 gives 3, 0.5, 3.0, 0,
    // 1.0. With the two-word head and tail the stream is 2 + 25 + 2 = 29 words.
    for (uint32_t c = 0; c < 5; ++c)
        for (uint32_t w : {c, ClipReplayBits(0.5f), ClipReplayBits(float(c)), 0u, ClipReplayBits(1.0f)})
            five.push_back(w);
    // The stream closes with a frame at infinite time that holds zero keys.
    five.push_back(inf);
    five.push_back(0);
    ClipFuzz::Header fiveHeader{5, uint32_t(five.size()), 0, 0, 30.0f, 0.0f, 0, 0, 2};
    seeds.push_back(ClipFuzz::Encode(fiveHeader, five, {}, {}, {0.25f, 0.75f}));
    return seeds;
}

TEST(ClipFuzzReplay, EncodedClipsPassAndEvaluate)
{
    for (const std::vector<uint8_t>& seed : ClipReplaySeeds())
    {
        ClipFuzz::Outcome outcome;
        LogCapture log(LogCapture::kQuietConsole);
        ClipFuzz::RunInput(seed.data(), seed.size(), &outcome);
        EXPECT_TRUE(outcome.read);
        // The count check keeps an empty log from being indexed.
        EXPECT_TRUE(outcome.valid) << (log.Count() != 0 ? log.Texts()[0] : "");
        EXPECT_GT(outcome.evaluations, 0);
    }
}

TEST(ClipFuzzReplay, CutDamagedAndRandomInputsAreHandled)
{
    LogCapture log(LogCapture::kQuietConsole);
    // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(53);
    int refused = 0;
    for (const std::vector<uint8_t>& seed : ClipReplaySeeds())
    {
        for (size_t cut = 0; cut < seed.size(); ++cut)
            ClipFuzz::RunInput(seed.data(), cut);
        for (int i = 0; i < 2000; ++i)
        {
            std::vector<uint8_t> damaged = seed;
            const int flips = 1 + static_cast<int>(rng() % 4);
            // Flips may hit the same bit twice and cancel out, so a copy can equal its seed and
            // still be valid.
            for (int f = 0; f < flips; ++f)
                damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            ClipFuzz::Outcome outcome;
            ClipFuzz::RunInput(damaged.data(), damaged.size(), &outcome);
            // Counts only inputs that were read in full form but failed validation.
            refused += outcome.read && !outcome.valid;
        }
    }
    for (int i = 0; i < 500; ++i)
    {
        // Lengths run from 0 to 199, so empty input is possible.
        std::vector<uint8_t> bytes(rng() % 200);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        ClipFuzz::RunInput(bytes.data(), bytes.size());
    }
    EXPECT_GT(refused, 0);
}
}
