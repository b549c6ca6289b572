/*
 * Converts a rotation curve to three packed vectors (times, values, slopes) and back. Compression
 * copies keys into flat temporary arrays and packs each array whole; decompression first checks
 * that the item counts agree, then restores the times, which also creates the keys, and fills in
 * values and slopes by key index. The layout of the slope array is known only from its item count,
 * so both directions must keep the same arrangement.
 */
#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"

void PackCurveTimes(const AnimationCurveQuat& curve, PackedIntVector& times)
{
    // Steps of 1/100 s from the earlier of 0 and the first key: keys before 0 come back shifted so
    // that the first lies at 0 (the stored form has no sign).
    const int count = curve.GetKeyCount();
    // Starting at 0 leaves curves without negative times unshifted. Keys at -0.5, 0 and 0.25 s
    // give base -0.5, steps 0, 50, 75 and stored differences 0, 50, 25; they unpack to 0, 0.5 and
    // 0.75 s.
    float base = 0.0f;
    for (int k = 0; k < count; ++k)
        base = std::min(base, curve.GetKey(k).time);
    dynamic_array<uint32_t> differences(kMemTempAlloc);
    differences.resize_uninitialized((size_t)count);
    uint32_t previous = 0;
    for (int k = 0; k < count; ++k)
    {
        const uint32_t t = (uint32_t)((curve.GetKey(k).time - base) * 100.0f);
        differences[k] = t - previous;
        previous = t;
    }
    times.PackInts(differences.data(), differences.size());
}

bool UnpackCurveTimes(const PackedIntVector& times, AnimationCurveQuat& curve)
{
    if (!times.IsConsistent())
        return false;
    dynamic_array<uint32_t> differences(kMemTempAlloc);
    differences.resize_uninitialized(times.m_NumItems);
    times.UnpackInts(differences.data());
    AnimationCurveQuat::KeyframeContainer& keys = curve.GetContainer();
    // Values and slopes hold the default keyframe's until the caller sets them.
    keys.resize_initialized(times.m_NumItems, AnimationCurveQuat::Keyframe());
    uint32_t sum = 0;
    for (uint32_t k = 0; k < times.m_NumItems; ++k)
    {
        sum += differences[k];
        keys[k].time = (float)(0.01 * (double)sum);
    }
    // The times were written straight into the container, so whatever the curve had cached from
    // its former keys no longer applies.
    curve.InvalidateCache();
    return true;
}

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& source)
{
    const AnimationCurveQuat& curve = source.curve;
    const int count = curve.GetKeyCount();
    m_Path = source.path;
    m_PreInfinity = curve.GetPreInfinityInternal();
    m_PostInfinity = curve.GetPostInfinityInternal();
    PackCurveTimes(curve, m_Times);

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized((size_t)count);
    // Out-slopes are stored only when some key's differ from its in-slopes.
    bool outSlopesDiffer = false;
    for (int k = 0; k < count; ++k)
    {
        const AnimationCurveQuat::Keyframe& key = curve.GetKey(k);
        values[k] = key.value;
        // A bitwise comparison: 0.0 and -0.0 count as different, which only costs space.
        outSlopesDiffer = outSlopesDiffer || memcmp(&key.inSlope, &key.outSlope, sizeof(Quaternionf)) != 0;
    }
    m_Values.PackQuats(values.data(), values.size());

    dynamic_array<float> slopes(kMemTempAlloc);
    // All in-slopes come first, then all out-slopes: 3 keys take 12 floats, or 24 with the
    // out-slopes starting at float 12.
    slopes.resize_uninitialized((size_t)count * (outSlopesDiffer ? 8 : 4));
    for (int k = 0; k < count; ++k)
    {
        memcpy(&slopes[(size_t)k * 4], &curve.GetKey(k).inSlope, 16);
        if (outSlopesDiffer)
            memcpy(&slopes[(size_t)(count + k) * 4], &curve.GetKey(k).outSlope, 16);
    }
    m_Slopes.PackFloats(slopes.data(), 1, 4, (int)slopes.size(), 6, false);
}

bool CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& destination) const
{
    // 64 bits wide so that count * 8 below cannot wrap around and match a wrong item count.
    const uint64_t count = m_Times.m_NumItems;
    const bool consistent = m_Times.IsConsistent() && m_Values.IsConsistent() && m_Slopes.IsConsistent() &&
                            m_Values.m_NumItems == count &&
                            (m_Slopes.m_NumItems == count * 4 || m_Slopes.m_NumItems == count * 8);
    if (!consistent)
    {
        ErrorStringFormat("Compressed rotation curve '%s' refused: its keys, values and slopes do not agree",
                          m_Path.c_str());
        return false;
    }
    AnimationCurveQuat curve;
    // Must come before the loop below, which indexes the keys created here. The result needs no
    // test because m_Times was checked above.
    UnpackCurveTimes(m_Times, curve);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized((size_t)count);
    m_Values.UnpackQuats(values.data());
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(m_Slopes.m_NumItems);
    if (m_Slopes.m_NumItems != 0)
        m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
    // With only 4 floats per key the offset stays 0, so each out-slope is read from the same place
    // as its in-slope.
    const size_t outOffset = m_Slopes.m_NumItems == count * 8 && count != 0 ? (size_t)count * 4 : 0;
    for (size_t k = 0; k < count; ++k)
    {
        AnimationCurveQuat::Keyframe& key = curve.GetKey((int)k);
        key.value = values[k];
        memcpy(&key.inSlope, &slopes[k * 4], 16);
        memcpy(&key.outSlope, &slopes[outOffset + k * 4], 16);
    }
    curve.SetPreInfinity(CurveInfinityToWrapMode(m_PreInfinity));
    curve.SetPostInfinity(CurveInfinityToWrapMode(m_PostInfinity));
    curve.InvalidateCache();
    destination.curve = curve;
    destination.path = m_Path;
    return true;
}
