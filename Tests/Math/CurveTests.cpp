/*
 * Pins down how curves are evaluated, edited and serialized, using small curves whose results can
 * mostly be worked out by hand. Evaluate and EvaluateClamp each keep a cache of the last segment,
 * and EvaluateWithoutCache serves as the reference for them. A cache time of infinity marks an
 * empty cache, so tests read GetCache after a call to see whether it stored, kept or dropped a
 * segment. Outside the keys the wrap codes decide: 2 repeats, 4 ping-pongs and 8 clamps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Math/AnimationCurve.h"
#include "CurveTestTransfer.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    return curve;
}

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}
} // namespace

TEST(CurveTests, DefaultCurveState)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(curve.GetPreInfinityInternal(), 2);
    EXPECT_EQ(curve.GetPostInfinityInternal(), 2);
    EXPECT_EQ(curve.GetContainer().get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(curve.GetCache().index, 0);
    // No finite time is at or past infinity, so the first lookup has to miss.
    EXPECT_EQ(curve.GetCache().time, kInf);
    EXPECT_EQ(curve.GetCache().timeEnd, 0.0f);
    EXPECT_EQ(curve.GetClampCache().coeff[3], 0.0f);
    float first, last;
    curve.GetRange(first, last);
    EXPECT_EQ(first, kInf);
    EXPECT_EQ(last, -kInf);
    EXPECT_EQ(curve.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(curve.FindIndex(0.0f), -1);
}

TEST(CurveTests, SmoothstepValues)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1)});
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
    // Zero slopes give 3t^2 - 2t^3, here 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(0.75f), 0.84375f);
}

TEST(CurveTests, SteppedOnlyByPositiveInfinity)
{
    // A slope of positive infinity on either side of a segment holds the left key's value until
    // the right key's time.
    AnimationCurve stepped = MakeCurve({Key(0, 0, 0, kInf), Key(1, 1)});
    for (float t : {0.0f, 0.1f, 0.5f, 0.999f})
    {
        EXPECT_EQ(stepped.Evaluate(t), 0.0f) << t;
        EXPECT_EQ(stepped.EvaluateWithoutCache(t), 0.0f) << t;
    }
    EXPECT_EQ(stepped.Evaluate(1.0f), 1.0f);
    EXPECT_EQ(stepped.Evaluate(5.0f), 1.0f);

    AnimationCurve steppedRight = MakeCurve({Key(0, 0), Key(1, 1, kInf, 0)});
    EXPECT_EQ(steppedRight.Evaluate(0.5f), 0.0f);

    AnimationCurve negative = MakeCurve({Key(0, 0, 0, -kInf), Key(1, 1)});
    EXPECT_FALSE(std::isfinite(negative.Evaluate(0.5f)));
}

TEST(CurveTests, TinySegmentUsesMinimumWidth)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 1), Key(0.00005f, 1, 1, 0)});
    // Called only to fill the cache. The keys are 0.00005 apart, under the 0.0001 minimum, so the
    // coefficients are built from dx = 0.0001.
    curve.Evaluate(0.00001f);
    const auto& cache = curve.GetCache();
    const float dx = 0.0001f;
    const float invDx2 = 1.0f / (dx * dx);
    EXPECT_FLOAT_EQ(cache.coeff[0], (1.0f * dx + 1.0f * dx - 1.0f - 1.0f) * invDx2 / dx);
    EXPECT_FLOAT_EQ(cache.coeff[1], (3.0f - 2.0f * dx - dx) * invDx2);
    EXPECT_EQ(cache.coeff[2], 1.0f);
}

TEST(CurveTests, CachedAndUncachedAgreeOnRandomTimes)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> slope(-3.0f, 3.0f);
    AnimationCurve curve;
    float time = -2.0f;
    for (int i = 0; i < 12; ++i)
    {
        time += std::uniform_real_distribution<float>(0.05f, 1.0f)(rng);
        Keyframe k = Key(time, slope(rng), slope(rng), slope(rng));
        ASSERT_GE(curve.AddKey(k), 0);
    }
    const int modes[] = {2, 4, 8};
    std::uniform_real_distribution<float> any(-20.0f, 20.0f);
    for (int pre : modes)
        for (int post : modes)
        {
            // The curve is shared by the nine mode pairs, so a segment cached under the old mode
            // could show up here as a mismatch.
            curve.SetPreInfinity(pre);
            curve.SetPostInfinity(post);
            for (int i = 0; i < 400; ++i)
            {
                // Random jumps and small steps, so both the cache hits and the searches run.
                const float t = (i % 3 == 0) ? any(rng) : std::fmod(i * 0.037f, 12.0f) - 3.0f;
                const float cached = curve.Evaluate(t);
                const float uncached = curve.EvaluateWithoutCache(t);
                ASSERT_NEAR(cached, uncached, 2e-3f * (1.0f + std::fabs(uncached))) << "t=" << t << " pre=" << pre << " post=" << post;
            }
        }
}

TEST(CurveTests, ClampedEvaluationHoldsEnds)
{
    AnimationCurve curve = MakeCurve({Key(1, 2, 0, 1), Key(3, 5, 1, 0)});
    // Repeat is set on both sides to show that EvaluateClamp ignores it.
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(2);
    EXPECT_EQ(curve.EvaluateClamp(-4.0f), 2.0f);
    // Before the first key the cached span starts 1000 before the asked time, -4 - 1000, and ends
    // at the first key, so nearby times can reuse it.
    EXPECT_EQ(curve.GetClampCache().time, -1004.0f);
    EXPECT_EQ(curve.GetClampCache().timeEnd, 1.0f);
    EXPECT_EQ(curve.EvaluateClamp(10.0f), 5.0f);
    EXPECT_EQ(curve.GetClampCache().timeEnd, kInf);
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(2.0f), curve.EvaluateWithoutCache(2.0f));
    // The clamp cache is separate: Evaluate left its own cache alone.
    EXPECT_EQ(curve.GetCache().time, kInf);

    AnimationCurve single = MakeCurve({Key(4, 7)});
    EXPECT_EQ(single.EvaluateClamp(-10.0f), 7.0f);
    EXPECT_EQ(single.EvaluateClamp(4.0f), 7.0f);
    EXPECT_EQ(single.EvaluateClamp(10.0f), 7.0f);
    EXPECT_EQ(single.Evaluate(10.0f), 7.0f);
}

TEST(CurveTests, RepeatIntervals)
{
    AnimationCurve curve = MakeCurve({Key(1, 0, 0, 2), Key(2, 3, 0, 0), Key(3, 1, -1, 0)});
    curve.SetPostInfinity(2);
    curve.SetPreInfinity(2);
    const float at1 = curve.EvaluateWithoutCache(1.0f);
    const float at25 = curve.EvaluateWithoutCache(2.5f);
    const float at26 = curve.EvaluateWithoutCache(2.6f);
    // The range 1 to 3 repeats every 2 and its end maps to its start, so 3.0 gives the first key's
    // 0, not the last key's 1.
    EXPECT_FLOAT_EQ(curve.Evaluate(3.0f), at1);
    EXPECT_NEAR(curve.Evaluate(4.5f), at25, 1e-5f);
    // The segment is stored in the caller's time: keys 2 to 3 shifted by one period of 2 become 4
    // to 5. Taking a copy keeps these numbers for the comparison after the next call.
    const auto cache = curve.GetCache();
    EXPECT_EQ(cache.time, 4.0f);
    EXPECT_EQ(cache.timeEnd, 5.0f);
    EXPECT_NEAR(curve.Evaluate(4.6f), at26, 1e-5f);
    EXPECT_EQ(curve.GetCache().time, cache.time); // a cache hit
    EXPECT_EQ(curve.GetCache().index, cache.index);
    EXPECT_NEAR(curve.Evaluate(-0.5f), curve.EvaluateWithoutCache(1.5f), 1e-5f); // pre repeat
}

TEST(CurveTests, PingPongLeavesCacheUntouched)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 1), Key(2, 4, 1, 0)});
    curve.SetPostInfinity(4);
    curve.SetPreInfinity(4);
    // The keys span 0 to 2, so 3 mirrors to 4 - 3 = 1 and 4 is back at 0.
    EXPECT_FLOAT_EQ(curve.Evaluate(3.0f), curve.EvaluateWithoutCache(1.0f));
    EXPECT_FLOAT_EQ(curve.Evaluate(4.0f), curve.EvaluateWithoutCache(0.0f));
    EXPECT_FLOAT_EQ(curve.Evaluate(-1.0f), curve.EvaluateWithoutCache(1.0f));
    // These mirrored times store no segment, so a later call cannot hit on one.
    EXPECT_EQ(curve.GetCache().time, kInf);
    EXPECT_FLOAT_EQ(curve.WrapTime(5.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve.WrapTime(-3.0f), 1.0f);
}

TEST(CurveTests, ClampIntervals)
{
    AnimationCurve curve = MakeCurve({Key(5, 3), Key(6, 8)});
    EXPECT_EQ(curve.Evaluate(2.0f), 3.0f);
    EXPECT_EQ(curve.GetCache().time, -998.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, 5.0f);
    EXPECT_EQ(curve.Evaluate(9.0f), 8.0f);
    EXPECT_EQ(curve.GetCache().time, 6.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, kInf);
    EXPECT_EQ(curve.WrapTime(1.0f), 5.0f);
    EXPECT_EQ(curve.WrapTime(7.0f), 6.0f);
}

TEST(CurveTests, KeysAllAtOneTimeStayFinite)
{
    AnimationCurve curve = MakeCurve({Key(1, 2), Key(1, 4)});
    // A zero-length key range leaves no period to wrap by, so WrapTime returns the shared key time
    // and the results stay finite.
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(4);
    EXPECT_TRUE(std::isfinite(curve.Evaluate(3.0f)));
    EXPECT_TRUE(std::isfinite(curve.Evaluate(-3.0f)));
    EXPECT_EQ(curve.WrapTime(3.0f), 1.0f);
}

TEST(CurveTests, WrapModeMapping)
{
    struct Case { int wrap; int stored; int reported; };
    // Stored codes are 0 for ping-pong, 1 for repeat and 2 for clamp. The other wrap values tried
    // here are stored as clamp and read back as 8, so 1 does not survive a round trip.
    const Case cases[] = {{2, 1, 2}, {4, 0, 4}, {0, 2, 8}, {1, 2, 8}, {8, 2, 8}, {7, 2, 8}};
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.SetPostInfinity(c.wrap);
        curve.SetPreInfinity(c.wrap);
        EXPECT_EQ(curve.GetPostInfinityInternal(), c.stored) << c.wrap;
        EXPECT_EQ(curve.GetPostInfinity(), c.reported) << c.wrap;
        EXPECT_EQ(curve.GetPreInfinity(), c.reported) << c.wrap;
    }
    EXPECT_EQ(CurveInfinityToWrapMode(5), 8);
    EXPECT_EQ(WrapModeToCurveInfinity(2), 1);
}

TEST(CurveTests, AddKeyKeepsOrderAndRefusesDuplicates)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(Key(2, 2)), 0);
    EXPECT_EQ(curve.AddKey(Key(0, 0)), 0);
    EXPECT_EQ(curve.AddKey(Key(1, 1)), 1);
    EXPECT_EQ(curve.GetContainer().capacity(), 3u); // grows to exactly the count
    // Fills the cache first, so that the refused AddKey below has something to invalidate.
    curve.Evaluate(0.5f);
    ASSERT_NE(curve.GetCache().time, kInf);
    EXPECT_EQ(curve.AddKey(Key(1, 9)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).value, 1.0f);
    EXPECT_EQ(curve.GetCache().time, kInf); // invalidated even when refused

    curve.RemoveKeys(0, 2);
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).time, 2.0f);
}

TEST(CurveTests, FindIndex)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 0), Key(2, 0), Key(3, 0), Key(4, 0), Key(5, 0), Key(6, 0)});
    EXPECT_EQ(curve.FindIndex(0.0f), -1);
    EXPECT_EQ(curve.FindIndex(6.0f), -1);
    EXPECT_EQ(curve.FindIndex(-1.0f), -1);
    EXPECT_EQ(curve.FindIndex(2.5f), 2);
    EXPECT_EQ(curve.FindIndex(3.0f), 2); // lower bound: the key at 3 starts the next segment
    EXPECT_EQ(curve.FindIndexCached(1, 2.5f), 2);
    EXPECT_EQ(curve.FindIndexCached(5, 2.5f), 2);
    // Unlike FindIndex, times outside the keys are clamped to the first or last segment; seven
    // keys make segment 5 the last.
    EXPECT_EQ(curve.FindIndexCached(-1, 100.0f), 5);
    EXPECT_EQ(curve.FindIndexCached(-1, -100.0f), 0);

    int lhs, rhs;
    // FindSegment puts a time equal to a key in the segment that starts there, so 3.0 gives 3 and
    // 4 where FindIndex gives 2. At the last key both sides are 6, whatever the hint.
    for (int hint : {-1, 0, 3, 6})
    {
        curve.FindSegment(hint, 3.0f, lhs, rhs);
        EXPECT_EQ(lhs, 3) << hint;
        EXPECT_EQ(rhs, 4) << hint;
        curve.FindSegment(hint, 6.0f, lhs, rhs);
        EXPECT_EQ(lhs, 6) << hint;
        EXPECT_EQ(rhs, 6) << hint;
    }
    curve.FindSegment(42, 1.5f, lhs, rhs); // a stale hint only costs a search
    EXPECT_EQ(lhs, 1);
}

TEST(CurveTests, OffsetAndScale)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)});
    // Stretching time by 2 halves the slopes, which keeps the shape: the line now rises from 0 to
    // 1 over two units, at slope 0.5.
    curve.ScaleTimes(2.0f);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, 0.5f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 0.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.5f);

    // The order matters for the expected numbers: the keys move to times 1 and 3, then values 0
    // and 1 become 0 and 2, then 1 and 3. The midpoint at time 2 is 2.
    curve.OffsetTimes(1.0f);
    curve.ScaleValues(2.0f);
    curve.OffsetValues(1.0f);
    EXPECT_EQ(curve.GetKey(0).time, 1.0f);
    EXPECT_EQ(curve.GetKey(1).value, 3.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 2.0f);
}

TEST(CurveTests, SteppedVariants)
{
    KeyframeVec3 a(0.0f, Vector3f(0, 0, 0)), b(1.0f, Vector3f(1, 1, 1));
    // For vectors the step is per component: y holds 0 while x and z reach 0.5.
    a.outSlope.y = kInf;
    AnimationCurveVec3 vec;
    const KeyframeVec3 vecKeys[] = {a, b};
    vec.Assign(vecKeys, vecKeys + 2);
    const Vector3f v = vec.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.5f);
    const Vector3f w = vec.EvaluateWithoutCache(0.5f);
    EXPECT_EQ(w.y, 0.0f);
    EXPECT_FLOAT_EQ(w.x, 0.5f);

    KeyframeQuat qa(0.0f, Quaternionf(0, 0, 0, 1)), qb(1.0f, Quaternionf(1, 1, 1, 0));
    // One infinite component holds the whole left quaternion, not just y.
    qa.outSlope.y = kInf;
    AnimationCurveQuat quat;
    const KeyframeQuat quatKeys[] = {qa, qb};
    quat.Assign(quatKeys, quatKeys + 2);
    EXPECT_EQ(quat.Evaluate(0.5f), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(quat.EvaluateWithoutCache(0.5f), Quaternionf(0, 0, 0, 1));

    Quaternionf held(0.5f, 0.5f, 0.5f, 0.5f);
    HandleSteppedKey(qa, qb, held);
    EXPECT_EQ(held, Quaternionf(0, 0, 0, 1));
    Quaternionf slope(0, 0, 0, 0);
    HandleSteppedTangent(qa, qb, slope);
    EXPECT_EQ(slope.y, kInf);
    EXPECT_EQ(slope.x, 0.0f); // slopes are held per component
    Vector3f vs(0, 0, 0);
    // The assignment yields vs by reference, so it is reset to 5 and then passed on to be changed;
    // only y takes the left key's 0.
    HandleSteppedKey(a, b, vs = Vector3f(5, 5, 5));
    EXPECT_EQ(vs, Vector3f(5, 0, 5));

    AnimationCurveQuat empty;
    // An empty curve gives zeros throughout, w included, and so not the identity rotation.
    EXPECT_EQ(empty.Evaluate(1.0f), Quaternionf(0, 0, 0, 0));
    AnimationCurveVec3 emptyVec;
    EXPECT_EQ(emptyVec.Evaluate(1.0f), Vector3f(0, 0, 0));
}

TEST(CurveTests, SerializedForm)
{
    AnimationCurve curve = MakeCurve({Key(0, 1, 2, 3), Key(4, 5, 6, 7)});
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(4);

    curvetest::TypeRecorder recorder;
    recorder.Transfer(curve, "m_Curve0");
    const char* expected[][2] = {
        {"m_Curve0", "AnimationCurve"}, {"m_Curve", "vector"}, {"Array", "Array"}, {"size", "int"},
        {"data", "Keyframe"}, {"time", "float"}, {"value", "float"}, {"inSlope", "float"},
        {"outSlope", "float"}, {"m_PreInfinity", "int"}, {"m_PostInfinity", "int"}};
    ASSERT_EQ(recorder.nodes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(recorder.nodes[i].name, expected[i][0]) << i;
        EXPECT_EQ(recorder.nodes[i].type, expected[i][1]) << i;
    }
    EXPECT_EQ(recorder.nodes[4].byteSize, 16);

    curvetest::TypeRecorder vecRecorder;
    AnimationCurveVec3 vec;
    // An empty curve is enough, since the recorder describes arrays from a scratch element.
    vecRecorder.Transfer(vec, "curve");
    EXPECT_EQ(vecRecorder.nodes[0].type, "AnimationCurve");
    EXPECT_EQ(vecRecorder.nodes[4].type, "Keyframe");
    EXPECT_EQ(vecRecorder.nodes[6].type, "Vector3f");
    // A vector key is a 4-byte time plus a value and two slopes of 12 bytes, 40 in total. The type
    // names match the float curve's, so the layout is what tells them apart.
    EXPECT_EQ(vecRecorder.nodes[4].byteSize, 40);

    for (uint32_t flags : {0u, curvetest::kSwapped})
    {
        curvetest::StreamWriter writer(flags);
        writer.Transfer(curve, "curve");
        // Count, two 16-byte keys, then the two infinity ints: 44 bytes without padding.
        EXPECT_EQ(writer.bytes.size(), 4u + 2 * 16 + 8);
        AnimationCurve read;
        // Evaluated before the read, so that the checks below cover a curve already in use, whose
        // caches must both come out empty.
        read.Evaluate(1.0f);
        curvetest::StreamReader reader(writer.bytes, flags);
        reader.Transfer(read, "curve");
        ASSERT_EQ(read.GetKeyCount(), 2);
        EXPECT_EQ(read.GetKey(1).outSlope, 7.0f);
        EXPECT_EQ(read.GetPostInfinityInternal(), 0);
        EXPECT_EQ(read.GetCache().time, kInf);
        EXPECT_EQ(read.GetClampCache().time, kInf);
    }
}
