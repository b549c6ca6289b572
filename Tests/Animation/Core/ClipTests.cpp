// Clip evaluation: the streamed seek, dense sampling with its unclamped fraction, constants, and the
// check of clips from files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Support/LogCapture.h"

namespace
{
// Gives the raw 32 bits of a float, both to write floats into the word stream and to compare
// results. Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal. The copy through
// memcpy reads the representation without breaking the aliasing rules.
uint32_t ClipTestBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// One key of a frame: the curve it belongs to and a cubic in the time since the frame, highest
// power first. At the frame's own time the delta is 0, so the value there is c3.
struct ClipTestKey
{
    // Signed, so that a test can write -1; the stream then holds it as 0xFFFFFFFF.
    int32_t curve;
    float c0, c1, c2, c3;
};

// A key stream in words, frame by frame; End() appends the +infinity frame.
struct ClipTestStream
{
    // A frame takes 2 + 5 * keys words: the time's bits, the key count, then an index and four
    // coefficients for each key. A frame of two keys is 12 words long.
    std::vector<uint32_t> words;
    // Neither the order of times nor the curve indices are checked here, so the same helper can
    // write the damaged streams that validation has to refuse.
    void Frame(float time, std::vector<ClipTestKey> keys)
    {
        words.push_back(ClipTestBits(time));
        words.push_back(static_cast<uint32_t>(keys.size()));
        for (const ClipTestKey& k : keys)
        {
            words.push_back(static_cast<uint32_t>(k.curve));
            for (float c : {k.c0, k.c1, k.c2, k.c3})
                words.push_back(ClipTestBits(c));
        }
    }
    void End() { Frame(std::numeric_limits<float>::infinity(), {}); }
};

// The plain scalar Horner form the stream defines.
float ClipTestHorner(const ClipTestKey& k, float keyTime, float t)
{
    // The delta counts from the time of the key's own frame. The order of the operations matters
    // too: grouping the products differently would round differently and break the exact
    // comparisons below.
    const float d = t - keyTime;
    return ((k.c0 * d + k.c1) * d + k.c2) * d + k.c3;
}

// Builds clips and the state needed to evaluate them. MakeClip fills a clip's three parts, Memory
// makes the state that keeps the stream's read position and cache between calls, and Output makes
// the array the values go to. Each helper records what it creates, and TearDown releases it.
class ClipTest : public ::testing::Test
{
protected:
    // Samples lie frame by frame, so three frames of two curves need six floats. The sizes are
    // stored as given and not compared with each other, which lets the validation test pass counts
    // that do not fit.
    Clip* MakeClip(const ClipTestStream& stream, uint32_t streamedCurves, int32_t frames = 0, uint32_t denseCurves = 0,
                   std::vector<float> samples = {}, float rate = 30.0f, float begin = 0.0f,
                   std::vector<float> constants = {})
    {
        Clip* clip = CreateClip(heap);
        // Recorded at once, so that TearDown releases the clip however the test ends, including a
        // return from a failed ASSERT.
        clips.push_back(clip);
        clip->m_StreamedClip.curveCount = streamedCurves;
        clip->m_StreamedClip.dataSize = static_cast<uint32_t>(stream.words.size());
        // The words are copied because the caller's stream is often a temporary. The null check
        // below is needed as memcpy may not be given a null pointer even for zero bytes.
        uint32_t* data = AllocateAnimationArray<uint32_t>(heap, clip->m_StreamedClip.dataSize);
        if (data != nullptr)
            std::memcpy(data, stream.words.data(), stream.words.size() * 4);
        clip->m_StreamedClip.data = data;
        clip->m_DenseClip.m_FrameCount = frames;
        clip->m_DenseClip.m_CurveCount = denseCurves;
        clip->m_DenseClip.m_SampleRate = rate;
        clip->m_DenseClip.m_BeginTime = begin;
        clip->m_DenseClip.m_SampleArraySize = static_cast<uint32_t>(samples.size());
        float* s = AllocateAnimationArray<float>(heap, clip->m_DenseClip.m_SampleArraySize);
        if (s != nullptr)
            std::memcpy(s, samples.data(), samples.size() * 4);
        clip->m_DenseClip.m_SampleArray = s;
        AllocateConstantClipData(clip->m_ConstantClip, static_cast<uint32_t>(constants.size()), heap);
        if (!constants.empty())
            std::memcpy(clip->m_ConstantClip.data.Get(), constants.data(), constants.size() * 4);
        return clip;
    }
    // Each call makes a new memory with its own read position, so a test can evaluate one clip
    // from several independent states.
    ClipMemory* Memory(const Clip& clip)
    {
        memories.push_back(CreateClipMemory(clip, heap));
        return memories.back();
    }
    ClipOutput* Output(const Clip& clip)
    {
        outputs.push_back(CreateClipOutput(clip, heap));
        return outputs.back();
    }
    // Outputs and memories go before the clips they were made for. The framework also calls this
    // after a fatal failure in the test body.
    void TearDown() override
    {
        for (ClipOutput* o : outputs)
            DestroyClipOutput(o, heap);
        for (ClipMemory* m : memories)
            DestroyClipMemory(m, heap);
        for (Clip* c : clips)
            DestroyClip(c, heap);
    }

    // Everything the helpers create comes from this allocator and has to be given back to the same
    // one.
    AnimationHeapAllocator heap{kMemAnimation};
    std::vector<Clip*> clips;
    std::vector<ClipMemory*> memories;
    std::vector<ClipOutput*> outputs;
};

// Curve 0 has one key that stays in force throughout; curve 1 changes from k1 to k1b at 0.5. At
// 0.25, k0 gives ((0.25 - 2) * 0.25 + 0.5) * 0.25 + 3 = 3.015625.
TEST_F(ClipTest, StreamedKeysComeIntoForceInTimeAndGoingBackRereads)
{
    const ClipTestKey k0{0, 1.0f, -2.0f, 0.5f, 3.0f};
    const ClipTestKey k1{1, 0.25f, 1.0f, -1.0f, 2.0f};
    const ClipTestKey k1b{1, -3.0f, 0.5f, 2.0f, -1.0f};
    ClipTestStream stream;
    stream.Frame(0.0f, {k0, k1});
    stream.Frame(0.5f, {k1b});
    stream.End();
    Clip* clip = MakeClip(stream, 2);
    ASSERT_TRUE(ValidateClip(*clip, "Stream", 0));
    ClipMemory* memory = Memory(*clip);
    ClipOutput* output = Output(*clip);

    EvaluateClip(*clip, 0.25f, *memory, *output);
    // Copied out, since the next evaluation overwrites the output and these values are needed
    // again after going back.
    const float first[2] = {output->m_Values[0], output->m_Values[1]};
    EXPECT_EQ(first[0], ClipTestHorner(k0, 0.0f, 0.25f));
    EXPECT_EQ(first[1], ClipTestHorner(k1, 0.0f, 0.25f));
    // Two header words and two keys of five words make 12. The frame at 0.5 is not yet due at
    // 0.25.
    EXPECT_EQ(memory->m_ReadPosition, 12u); // past the first frame only

    EvaluateClip(*clip, 0.75f, *memory, *output);
    EXPECT_EQ(output->m_Values[0], ClipTestHorner(k0, 0.0f, 0.75f));
    EXPECT_EQ(output->m_Values[1], ClipTestHorner(k1b, 0.5f, 0.75f)); // the delta is 0.25 again

    // The cache now holds k1b, whose time is after 0.25. Only reading the stream again from its
    // start brings k1 back into force.
    EvaluateClip(*clip, 0.25f, *memory, *output);
    EXPECT_EQ(output->m_Values[0], first[0]);
    EXPECT_EQ(output->m_Values[1], first[1]);
    // The single-curve call uses the same memory, which stands at 0.25 after the step back, so it
    // has to move forward over the frame at 0.5 itself.
    EXPECT_EQ(EvaluateClipCurve(*clip, 0.75f, *memory, 1), ClipTestHorner(k1b, 0.5f, 0.75f));
}

// The first key has slope 1 and value 0 at time 0, so up to the second key the curve's value
// equals the time.
TEST_F(ClipTest, TheSameTimeTwiceReadsNoFrame)
{
    ClipTestStream stream;
    stream.Frame(0.0f, {{0, 0, 0, 1, 0}});
    stream.Frame(1.0f, {{0, 0, 0, 0, 5}});
    stream.End();
    Clip* clip = MakeClip(stream, 1);
    ClipMemory* memory = Memory(*clip);
    ClipOutput* output = Output(*clip);
    EvaluateClip(*clip, 0.5f, *memory, *output);
    EXPECT_EQ(output->m_Values[0], 0.5f);
    // Overwrite the due frame's key in the cache: a second seek to the same time must not restore it.
    memory->m_Cache[0].coefficients[3] = 9.0f;
    EvaluateClip(*clip, 0.5f, *memory, *output);
    // The altered key gives 1 * 0.5 + 9 = 9.5. Had the frame been read again, the constant term
    // would be 0 and the result 0.5.
    EXPECT_EQ(output->m_Values[0], 9.5f);
    // One frame with one key is 2 + 5 = 7 words; the frame at 1.0 has not been read.
    EXPECT_EQ(memory->m_ReadPosition, 7u);
    // Far past every key; an infinite time stops at the end frame.
    EvaluateClip(*clip, std::numeric_limits<float>::infinity(), *memory, *output);
    // Two frames of 7 words. The end frame's time equals the infinite time asked for, yet it is
    // not consumed: the position stays at its first word.
    EXPECT_EQ(memory->m_ReadPosition, 14u);
}

// A time that is no number leaves the stream's position where it was: an earlier time afterwards
// still reads the stream from its start (5 from the first key), not the later key backwards.
TEST_F(ClipTest, ATimeThatIsNoNumberKeepsTheStreamsPosition)
{
    ClipTestStream stream;
    stream.Frame(0.0f, {{0, 0, 0, 0, 5.0f}});
    stream.Frame(0.5f, {{0, 0, 0, 0.0625f, -1.0f}});
    stream.End();
    Clip* clip = MakeClip(stream, 1);
    const float kInf = std::numeric_limits<float>::infinity();
    // Three odd times through both entry points make six runs, each with a new memory, so one run
    // cannot hide what another did to the position.
    for (float odd : {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf})
        for (bool wholeClip : {true, false})
        {
            SCOPED_TRACE(testing::Message() << odd << (wholeClip ? " EvaluateClip" : " EvaluateClipCurve"));
            ClipMemory* memory = Memory(*clip);
            ClipOutput* output = Output(*clip);
            // Gives both entry points the same shape: move the memory to t and return curve 0.
            auto at = [&](float t) {
                if (!wholeClip)
                    return EvaluateClipCurve(*clip, t, *memory, 0);
                EvaluateClip(*clip, t, *memory, *output);
                return output->m_Values[0];
            };
            // The second key is in force with a delta of 0.25: 0.0625 * 0.25 - 1 = -0.984375.
            EXPECT_EQ(-0.984375f, at(0.75f));
            // The value is ignored; what counts is how the memory behaves in the calls after it.
            at(odd);
            // Running the later key backwards would give 0.0625 * -0.25 - 1 = -1.015625 instead of
            // 5.
            EXPECT_EQ(5.0f, at(0.25f));
            EXPECT_EQ(-0.984375f, at(0.75f));
        }
}

TEST_F(ClipTest, DenseSamplesInterpolateWithAnUnclampedFraction)
{
    // 30 frames per second from time 1, three frames of two curves.
    const std::vector<float> samples = {10.0f, -1.0f, 16.0f, -2.0f, 40.0f, -4.0f};
    // The position in frames is (time - begin) * rate. At 1 + 1/60 it is 0.5, so curve 0 gives 10
    // + 0.5 * (16 - 10) = 13; at 1 - 1/60 it is -0.5, which gives 7.
    Clip* clip = MakeClip(ClipTestStream{}, 0, 3, 2, samples, 30.0f, 1.0f);
    ASSERT_TRUE(ValidateClip(*clip, "Dense", 0));
    ClipMemory* memory = Memory(*clip);
    ClipOutput* output = Output(*clip);
    struct Case
    {
        float time;
        float a, b;
    };
    const Case cases[] = {
        {1.0f + 1.0f / 60.0f, 13.0f, -1.5f}, // half way between frames 0 and 1
        {1.0f - 1.0f / 60.0f, 7.0f, -0.5f},  // s0 - 0.5 (s1 - s0): backwards along the first interval
        {0.0f, 10.0f, -1.0f},                // more than a frame early: frame 0
        {5.0f, 40.0f, -4.0f},                // after the last frame: frame 2
        {1.0f + 2.0f / 30.0f, 40.0f, -4.0f},
    };
    for (const Case& c : cases)
    {
        EvaluateClip(*clip, c.time, *memory, *output);
        // A tolerance is needed because 1/60 and 1/30 have no exact float form, so the fraction is
        // only close to the one meant.
        EXPECT_NEAR(output->m_Values[0], c.a, 1e-4f) << c.time;
        EXPECT_NEAR(output->m_Values[1], c.b, 1e-4f) << c.time;
        // Compared exactly, since the whole-clip and the single-curve call must agree on the same
        // sample and fraction.
        EXPECT_EQ(EvaluateClipCurve(*clip, c.time, *memory, 1), output->m_Values[1]);
    }
    // Times that are not numbers or far out stay inside the samples.
    for (float t : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, std::numeric_limits<float>::infinity()})
        EvaluateClip(*clip, t, *memory, *output);
}

// Values are laid out as streamed curves, then dense, then constant. The count given to the memory
// covers all three kinds, so the constants get what is left after the first two.
TEST_F(ClipTest, ConstantsFollowTheOtherCurvesUpToTheMemorysCount)
{
    ClipTestStream stream;
    stream.Frame(0.0f, {{0, 0, 0, 0, 1.0f}});
    stream.End();
    // One streamed curve, one dense curve with a single frame, and three constants: five curves in
    // all. At 0.5 the dense part is past its only frame and holds 2.
    Clip* clip = MakeClip(stream, 1, 1, 1, {2.0f}, 30.0f, 0.0f, {3.0f, 4.0f, 5.0f});
    ASSERT_TRUE(ValidateClip(*clip, "Mixed", 0));
    EXPECT_EQ(GetClipCurveCount(*clip), 5u);
    ClipOutput* output = Output(*clip);
    ClipMemory* all = Memory(*clip);
    EXPECT_EQ(all->m_ConstantCount, 3u);
    EvaluateClip(*clip, 0.5f, *all, *output);
    const float expected[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(output->m_Values[i], expected[i]) << i;
    // Index 4 is past the streamed and the dense curve, so it picks constant 4 - 2 = 2, the last
    // one.
    EXPECT_EQ(EvaluateClipCurve(*clip, 0.5f, *all, 4), 5.0f);

    // n = streamed + dense: no constant is written.
    ClipMemory* none = CreateClipMemoryForCount(*clip, 2, heap);
    memories.push_back(none);
    EXPECT_EQ(none->m_ConstantCount, 0u);
    // A marker that no part of the clip produces; writing the first constant would turn it into 3.
    output->m_Values[2] = -7.0f;
    EvaluateClip(*clip, 0.5f, *none, *output);
    EXPECT_EQ(output->m_Values[2], -7.0f);
    // A count beyond the clip's constants is cut to them.
    ClipMemory* over = CreateClipMemoryForCount(*clip, 100, heap);
    memories.push_back(over);
    EXPECT_EQ(over->m_ConstantCount, 3u);
    // Four values less one streamed and one dense curve leave room for two of the three constants.
    ClipMemory* two = CreateClipMemoryForCount(*clip, 4, heap);
    memories.push_back(two);
    EXPECT_EQ(two->m_ConstantCount, 2u);
}

// With no streamed curves the dense value comes first and the constant follows it. At one frame
// per second, 0.25 gives 1 + 0.25 * (3 - 1) = 1.5.
TEST_F(ClipTest, NoStreamedCurvesMeansNoCache)
{
    Clip* clip = MakeClip(ClipTestStream{}, 0, 2, 1, {1.0f, 3.0f}, 1.0f, 0.0f, {8.0f});
    ASSERT_TRUE(ValidateClip(*clip, "NoStream", 0));
    ClipMemory* memory = Memory(*clip);
    EXPECT_TRUE(memory->m_Cache.IsNull());
    ClipOutput* output = Output(*clip);
    EvaluateClip(*clip, 0.25f, *memory, *output);
    EXPECT_EQ(output->m_Values[0], 1.5f);
    EXPECT_EQ(output->m_Values[1], 8.0f);
}

// Random streams over random times, forwards and backwards, against the scalar Horner form of the
// key in force: bit for bit, for the four-at-a-time path and the remainder alike.
TEST_F(ClipTest, RandomStreamsMatchTheScalarHornerFormBitForBit)
{
    // A fixed seed, so that a failure comes back on the next run with the same build.
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> coefficient(-4.0f, 4.0f);
    int evaluations = 0;
    for (int clipIndex = 0; clipIndex < 20; ++clipIndex)
    {
        // Between 1 and 11 curves, which covers clips of fewer than four, whole groups of four and
        // groups with a remainder.
        const uint32_t curves = 1 + rng() % 11;
        // Frames at increasing times; the first frame keys every curve.
        std::vector<float> times = {0.0f};
        const int frameCount = 2 + static_cast<int>(rng() % 20);
        // About one frame in three repeats the time before it. Both frames then come into force
        // together, and the later one's keys must win.
        for (int f = 1; f < frameCount; ++f)
            times.push_back(times.back() + (rng() % 3 == 0 ? 0.0f : std::uniform_real_distribution<float>(0.01f, 0.5f)(rng)));
        // The model to compare with: for each curve, its keys with their times, in stream order.
        std::vector<std::vector<std::pair<float, ClipTestKey>>> keysByCurve(curves);
        ClipTestStream stream;
        for (int f = 0; f < frameCount; ++f)
        {
            std::vector<ClipTestKey> keys;
            // After the first frame a curve gets a key about one time in three, so frames without
            // a key occur too. The first frame has to key them all, or a curve would have no value
            // at early times.
            for (uint32_t c = 0; c < curves; ++c)
                if (f == 0 || rng() % 3 == 0)
                {
                    // Braces evaluate their items from left to right, so the random draws reach
                    // the coefficients in a fixed order.
                    const ClipTestKey k{int32_t(c), coefficient(rng), coefficient(rng), coefficient(rng), coefficient(rng)};
                    keys.push_back(k);
                    keysByCurve[c].push_back({times[f], k});
                }
            stream.Frame(times[f], keys);
        }
        stream.End();
        Clip* clip = MakeClip(stream, curves);
        ASSERT_TRUE(ValidateClip(*clip, "Random", 0));
        ClipMemory* memory = Memory(*clip);
        ClipOutput* output = Output(*clip);
        // Reaches half a second past the last frame, so the last keys are also tested beyond the
        // end of the stream.
        std::uniform_real_distribution<float> when(0.0f, times.back() + 0.5f);
        for (int i = 0; i < 500; ++i, ++evaluations)
        {
            // The times are not sorted, so the one memory is driven both forwards and backwards.
            const float t = when(rng);
            EvaluateClip(*clip, t, *memory, *output);
            for (uint32_t c = 0; c < curves; ++c)
            {
                // The last key of the curve at or before t; a later key of the same time wins.
                const std::pair<float, ClipTestKey>* inForce = nullptr;
                // The keys are in rising time order, so the last match is the one in force; the
                // loop therefore goes on after a match.
                for (const auto& k : keysByCurve[c])
                    if (k.first <= t)
                        inForce = &k;
                ASSERT_NE(inForce, nullptr);
                const float expected = ClipTestHorner(inForce->second, inForce->first, t);
                // An ASSERT stops at the first difference, as one wrong key could otherwise report
                // hundreds of failures.
                ASSERT_EQ(ClipTestBits(output->m_Values[c]), ClipTestBits(expected)) << clipIndex << " t " << t << " curve " << c;
            }
        }
    }
    // 20 clips at 500 times each; this catches a change to the loops that would test less.
    EXPECT_EQ(evaluations, 10000);
}

// Each case breaks one rule of an otherwise usable clip, and the report must carry the given name
// and instance ID. The same good parts must then pass without a message.
TEST_F(ClipTest, DamagedClipsAreRefusedByName)
{
    struct Case
    {
        const char* what;
        ClipTestStream stream;
        uint32_t streamedCurves;
        int32_t frames;
        uint32_t denseCurves;
        std::vector<float> samples;
    };
    // Its words are 0 to 11 for the first frame, 12 to 18 for the second and 19 to 20 for the end.
    // The damaged copies below rely on these places.
    ClipTestStream good;
    good.Frame(0.0f, {{0, 1, 2, 3, 4}, {1, 1, 2, 3, 4}});
    good.Frame(0.5f, {{1, 0, 0, 0, 1}});
    good.End();
    ClipTestStream badCurve;
    // The cases declare two streamed curves, so 2 is the first index out of range.
    badCurve.Frame(0.0f, {{2, 1, 2, 3, 4}});
    badCurve.End();
    ClipTestStream negativeCurve;
    negativeCurve.Frame(0.0f, {{-1, 1, 2, 3, 4}});
    negativeCurve.End();
    ClipTestStream noEnd;
    noEnd.Frame(0.0f, {{0, 1, 2, 3, 4}});
    ClipTestStream backwards;
    backwards.Frame(0.5f, {{0, 1, 2, 3, 4}});
    // The time steps back from 0.5 to 0.25, while both curves do get a key, so only the order is
    // wrong.
    backwards.Frame(0.25f, {{1, 1, 2, 3, 4}});
    backwards.End();
    ClipTestStream cut = good;
    cut.words.resize(9); // the first frame's second key cut short
    ClipTestStream hugeCount = good;
    // Word 1 is the first frame's key count. Five words for each of so many keys is a size that no
    // longer fits in 32 bits.
    hugeCount.words[1] = 0x7FFFFFFF;
    ClipTestStream negativeCount = good;
    negativeCount.words[1] = 0xFFFFFFFF;
    ClipTestStream endWithKeys;
    endWithKeys.Frame(0.0f, {{0, 1, 2, 3, 4}});
    endWithKeys.Frame(std::numeric_limits<float>::infinity(), {{0, 1, 2, 3, 4}});
    ClipTestStream trailing = good;
    trailing.words.push_back(0);
    ClipTestStream oneCurveKeyed;
    // Both keys name curve 0. The number of keys matches the number of curves, but curve 1 has
    // none.
    oneCurveKeyed.Frame(0.0f, {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}});
    oneCurveKeyed.End();
    ClipTestStream nanTime;
    // Comparisons with NaN are false, so a test such as time < previous would not catch this one.
    nanTime.Frame(std::numeric_limits<float>::quiet_NaN(), {{0, 1, 2, 3, 4}});
    nanTime.End();

    const Case cases[] = {
        {"curve index", badCurve, 2, 0, 0, {}},
        {"negative curve", negativeCurve, 2, 0, 0, {}},
        {"no end frame", noEnd, 2, 0, 0, {}},
        {"decreasing times", backwards, 2, 0, 0, {}},
        {"cut key", cut, 2, 0, 0, {}},
        {"huge key count", hugeCount, 2, 0, 0, {}},
        {"negative key count", negativeCount, 2, 0, 0, {}},
        {"end frame with keys", endWithKeys, 2, 0, 0, {}},
        {"words after the end", trailing, 2, 0, 0, {}},
        {"time not a number", nanTime, 2, 0, 0, {}},
        {"streamed curves without a stream", ClipTestStream{}, 2, 0, 0, {}},
        {"a streamed curve without a key", oneCurveKeyed, 2, 0, 0, {}},
        {"short samples", good, 2, 3, 2, {1, 2, 3, 4, 5}},
        {"dense curves without frames", good, 2, 0, 2, {}},
        {"negative frames", good, 2, -1, 0, {}},
    };
    for (const Case& c : cases)
    {
        Clip* clip = MakeClip(c.stream, c.streamedCurves, c.frames, c.denseCurves, c.samples);
        // Made after the clip and anew for each case, so the count covers this one validation.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateClip(*clip, "Run", 17)) << c.what;
        // An ASSERT, because the next line reads the first entry.
        ASSERT_EQ(log.Count(), 1) << c.what;
        EXPECT_EQ(log.Entries()[0].instanceID, 17);
        EXPECT_TRUE(log.Contains("'Run'")) << c.what;
    }
    // The good stream with all its parts passes quietly.
    Clip* clip = MakeClip(good, 2, 3, 2, {1, 2, 3, 4, 5, 6}, 30.0f, 0.0f, {7.0f});
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_TRUE(ValidateClip(*clip, "Run", 17));
        EXPECT_EQ(log.Count(), 0);
    }
    // Missing constants behind a count, and a binding that does not name every curve once.
    Clip* noConstants = MakeClip(good, 2);
    // This clip was made without constants, so the raised count has no values behind it.
    noConstants->m_ConstantClip.dataSize = 3;
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateClip(*noConstants, "Run", 17));
    }
    // The clip has 2 streamed, 2 dense and 1 constant curve. A binding of four entries therefore
    // leaves one curve out, and one of five fits.
    const uint32_t types[] = {kFloatType, kFloatType, kFloatType, kFloatType, kFloatType};
    ValueArrayConstant* binding = CreateValueArrayConstant(types, 4, heap);
    clip->m_Binding = binding;
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateClip(*clip, "Run", 17));
        EXPECT_TRUE(log.Contains("binding"));
    }
    // The clip still holds the old pointer until the new binding is assigned, so it must not be
    // used in between.
    DestroyValueArrayConstant(binding, heap);
    binding = CreateValueArrayConstant(types, 5, heap);
    clip->m_Binding = binding;
    EXPECT_TRUE(ValidateClip(*clip, "Run", 17));
    // The five curves have indices 0 to 4, so 5 names none of them and leaves one curve unnamed.
    binding->m_ValueArray[4].m_Index = 5;
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(ValidateClip(*clip, "Run", 17));
        EXPECT_TRUE(log.Contains("'Run'"));
    }
    // The test owns the binding, so it is taken off the clip before it is destroyed and TearDown
    // does not meet a stale pointer.
    clip->m_Binding = nullptr;
    DestroyValueArrayConstant(binding, heap);
}

// A clip built in one block and copied elsewhere as bytes evaluates to the same bits.
TEST(ClipBlob, ACopiedClipEvaluatesTheSame)
{
    AnimationBlockAllocator blob(64);
    // The clip and all its arrays have to fit in this one block, because a single byte copy moves
    // them later; the block count is asserted below.
    ASSERT_TRUE(blob.AddBlock(2048));
    ClipTestStream stream;
    // Five curves use both the four-at-a-time path and its remainder.
    stream.Frame(0.0f, {{0, 1, 2, 3, 4}, {1, -1, 0.5f, 2, 1}, {2, 0, 0, 1, 0}, {3, 1, 1, 1, 1}, {4, 2, 0, 0, 3}});
    stream.Frame(0.3f, {{2, 0.5f, 0.5f, 0.5f, 0.5f}});
    stream.End();
    Clip* clip = CreateClip(blob);
    clip->m_StreamedClip.curveCount = 5;
    clip->m_StreamedClip.dataSize = static_cast<uint32_t>(stream.words.size());
    uint32_t* words = AllocateAnimationArray<uint32_t>(blob, clip->m_StreamedClip.dataSize);
    std::memcpy(words, stream.words.data(), stream.words.size() * 4);
    clip->m_StreamedClip.data = words;
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_CurveCount = 1;
    clip->m_DenseClip.m_SampleRate = 10.0f;
    clip->m_DenseClip.m_SampleArraySize = 2;
    float* samples = AllocateAnimationArray<float>(blob, 2);
    samples[0] = 1.0f;
    samples[1] = 2.0f;
    clip->m_DenseClip.m_SampleArray = samples;
    AllocateConstantClipData(clip->m_ConstantClip, 1, blob);
    clip->m_ConstantClip.data[0] = 6.0f;
    ASSERT_EQ(blob.GetBlockCount(), 1u);
    const uint8_t* start = blob.GetFirstBlock()->data;
    // The distance from the block's start to the free pointer covers the clip and every array
    // allocated after it.
    const size_t used = static_cast<size_t>(blob.GetFreePointer() - start);

    AnimationHeapAllocator heap(kMemAnimation);
    // The memory and output come from the heap, not the block, so evaluating does not change what
    // is copied. The times lie before the key at 0.3, after it, and before it again, so the stream
    // is also read backwards.
    auto evaluate = [&heap](const Clip& c) {
        ClipMemory* m = CreateClipMemory(c, heap);
        ClipOutput* o = CreateClipOutput(c, heap);
        std::vector<uint32_t> bits;
        for (float t : {0.05f, 0.4f, 0.1f})
        {
            EvaluateClip(c, t, *m, *o);
            for (uint32_t i = 0; i < GetClipCurveCount(c); ++i)
                bits.push_back(ClipTestBits(o->m_Values[i]));
        }
        DestroyClipOutput(o, heap);
        DestroyClipMemory(m, heap);
        return bits;
    };
    const std::vector<uint32_t> original = evaluate(*clip);
    // Rounded up to whole words, with four words to spare.
    std::vector<uint32_t> moved((used + 3) / 4 + 4);
    std::memcpy(moved.data(), start, used);
    // With the first block gone, the copy can only work if its references to its arrays do not
    // depend on the old address.
    blob.Release();
    // The clip keeps the offset it had in the block. The old pointers serve only to work out that
    // distance.
    const auto* copy = reinterpret_cast<const Clip*>(reinterpret_cast<const uint8_t*>(moved.data()) +
                                                     (reinterpret_cast<const uint8_t*>(clip) - start));
    EXPECT_TRUE(ValidateClip(*copy, "Copy", 0));
    EXPECT_EQ(evaluate(*copy), original);
}
}
