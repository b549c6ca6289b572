/*
 * Evaluates animation curves stored as streamed cubics, uniform samples or constants, and creates,
 * frees and checks the records involved. A streamed evaluation first moves a cursor through the
 * key stream, copying due keys into a per-evaluator cache, then computes cubics from that cache;
 * dense and constant curves are read straight from the clip. The cursor and cache live in
 * ClipMemory, so one memory serves one clip and one evaluator at a time. The evaluation loops
 * index without bounds checks on curve numbers, which is why ValidateClip has to pass first.
 */
#include "Runtime/Animation/Core/Clip.h"

#include "Runtime/Animation/Core/Float4.h"
#include "Runtime/Foundation/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// A frame header is its time followed by its key count.
constexpr uint32_t kClipFrameHeaderWords = 2;
// A key is a curve index followed by four coefficients.
constexpr uint32_t kClipKeyWords = 5;
constexpr uint32_t kClipEndFrameTimeBits = 0x7F800000u; // +infinity
// Far beyond any real clip; keeps every size computed from the counts well inside 32 bits.
constexpr uint64_t kMaxClipCurves = uint64_t(1) << 24;

float ClipWordAsFloat(uint32_t word)
{
    // Copying the bits reads the word as a float without breaking the aliasing rules, as a pointer
    // cast would.
    float f;
    std::memcpy(&f, &word, sizeof(f));
    return f;
}

float ClipHorner(const StreamedCacheEntry& key, float time)
{
    // The cubic runs on time since the key, not on clip time. With a key at 1.0, coefficients (0,
    // 0, 2, 5) and time 1.5, d is 0.5 and the result is 2 * 0.5 + 5 = 6.
    const float d = time - key.time;
    return ((key.coefficients[0] * d + key.coefficients[1]) * d + key.coefficients[2]) * d + key.coefficients[3];
}

// Reads the frames that became due by time into the cache. Going back in time restarts the stream.
// The end frame (+infinity) is never applied: it has no keys, and past it lies nothing to read.
void SeekStreamedClip(const StreamedClip& clip, float time, ClipMemory& memory)
{
    // NaN is no position: kept as the last time, no later time would compare below it, and the
    // stream would never be read again from its start.
    if (time == memory.m_Time || std::isnan(time))
        return;
    if (time < memory.m_Time)
    {
        // Keys are stored forwards and cannot be undone, so an earlier time means reading again
        // from word 0. Stepping back a little late in a long clip therefore costs a replay of the
        // stream up to that time.
        memory.m_Time = -std::numeric_limits<float>::infinity();
        memory.m_ReadPosition = 0;
    }
    const uint32_t* data = clip.data.Get();
    StreamedCacheEntry* cache = memory.m_Cache.Get();
    uint32_t pos = memory.m_ReadPosition;
    // The sum is made in 64 bits so that it cannot wrap near the top of the range. The end frame
    // is recognised by its bits, which also stops the loop when time itself is +infinity.
    while (uint64_t(pos) + kClipFrameHeaderWords <= clip.dataSize && data[pos] != kClipEndFrameTimeBits)
    {
        const float frameTime = ClipWordAsFloat(data[pos]);
        // A frame exactly at time is applied. The negated form also stops on a NaN frame time, for
        // which a plain greater-than test would carry on.
        if (!(frameTime <= time))
            break;
        const uint32_t keyCount = data[pos + 1];
        const uint32_t* key = data + pos + kClipFrameHeaderWords;
        for (uint32_t k = 0; k < keyCount; ++k, key += kClipKeyWords)
        {
            // The curve index is used unchecked; ValidateClip guarantees that it lies below the
            // streamed count, which is the cache's size. Later keys of the same curve overwrite
            // earlier ones, so the newest due key stays in force.
            StreamedCacheEntry& entry = cache[key[0]];
            entry.time = frameTime;
            std::memcpy(entry.coefficients, key + 1, sizeof(entry.coefficients));
        }
        // A frame with 3 keys takes 2 + 5 * 3 = 17 words.
        pos += kClipFrameHeaderWords + kClipKeyWords * keyCount;
    }
    // Position and time are stored together: the next seek to a later time continues here and
    // relies on the cache holding the keys before this position.
    memory.m_ReadPosition = pos;
    memory.m_Time = time;
}

struct DenseFrames
{
    uint32_t f0;
    uint32_t f1;
    float fraction;
};

// The two frames around time and the unclamped fraction between them.
DenseFrames FindDenseFrames(const DenseClip& clip, float time)
{
    // At 30 samples per second from begin time 0, time 0.25 gives x = 7.5: frames 7 and 8 with
    // fraction 0.5.
    const float x = clip.m_SampleRate * (time - clip.m_BeginTime);
    const float whole = std::trunc(x);
    // Needs at least one frame; both evaluators test the frame count before calling.
    const float last = static_cast<float>(clip.m_FrameCount - 1);
    // Clamped as floats first, so that no time turns into an integer out of range (NaN gives frame 0).
    const float n0 = whole >= 0.0f ? (whole < last ? whole : last) : 0.0f;
    // Beyond the last frame both indices are the last one, so the difference is zero and the last
    // sample holds. In the same way x = -1.5 gives frame 0 twice, while x = -0.5 gives frames 0
    // and 1 with fraction -0.5.
    const float n1 = whole + 1.0f >= 0.0f ? (whole + 1.0f < last ? whole + 1.0f : last) : 0.0f;
    // A frame count beyond 2^24 has no exact float: the integer limit has the last word.
    const uint32_t lastFrame = static_cast<uint32_t>(clip.m_FrameCount - 1);
    const uint32_t f0 = std::min(static_cast<uint32_t>(n0), lastFrame);
    const uint32_t f1 = std::min(static_cast<uint32_t>(n1), lastFrame);
    return DenseFrames{f0, f1, x - whole};
}

float DenseValue(const DenseClip& clip, const DenseFrames& frames, uint32_t curve)
{
    const float* samples = clip.m_SampleArray.Get();
    // The product is made in size_t because frames times curves may exceed 32 bits. With 3 curves,
    // frame 2 of curve 1 is sample 2 * 3 + 1 = 7.
    const float s0 = samples[size_t(frames.f0) * clip.m_CurveCount + curve];
    const float s1 = samples[size_t(frames.f1) * clip.m_CurveCount + curve];
    return s0 + (s1 - s0) * frames.fraction;
}

// Returns false so that a check in ValidateClip can report and fail in one statement.
bool ClipFails(const char* objectName, int32_t instanceID, const char* what)
{
    ErrorStringObjectFormat(instanceID, "The animation clip '%s' is damaged: %s.", objectName != nullptr ? objectName : "",
                            what);
    return false;
}
}

uint32_t EvaluatedCurveCount(const Clip& clip, const ClipMemory& memory)
{
    // Added in 64 bits and capped at the 32-bit maximum, so that a sum too large cannot wrap to a
    // small, plausible count.
    const uint64_t count = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + memory.m_ConstantCount;
    return count < 0xFFFFFFFFu ? static_cast<uint32_t>(count) : 0xFFFFFFFFu;
}

uint32_t GetClipCurveCount(const Clip& clip)
{
    // A plain 32-bit sum: ValidateClip's curve limit keeps it from wrapping for a checked clip.
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.dataSize;
}

Clip* CreateClip(AnimationAllocator& allocator)
{
    return AllocateAnimationRecord<Clip>(allocator);
}

void AllocateConstantClipData(ConstantClip& constant, uint32_t count, AnimationAllocator& allocator)
{
    constant.dataSize = count;
    constant.data = AllocateAnimationArray<float>(allocator, count);
}

void DestroyClip(Clip* clip, AnimationAllocator& allocator)
{
    if (clip == nullptr)
        return;
    // The arrays go before the record, because their pointers are read out of it.
    AnimationAllocator::DeallocateIfNotNull(clip->m_StreamedClip.data.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(clip->m_DenseClip.m_SampleArray.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(clip->m_ConstantClip.data.Get(), allocator);
    allocator.Deallocate(clip);
}

ClipMemory* CreateClipMemoryForCount(const Clip& clip, uint32_t n, AnimationAllocator& allocator)
{
    ClipMemory* memory = AllocateAnimationRecord<ClipMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    memory->m_CacheCount = streamed;
    StreamedCacheEntry* cache = AllocateAnimationArray<StreamedCacheEntry>(allocator, streamed);
    // A curve whose first key lies after the evaluated time reads zeros, not stale memory.
    if (cache != nullptr)
        std::memset(static_cast<void*>(cache), 0, size_t(streamed) * sizeof(StreamedCacheEntry));
    memory->m_Cache = cache;
    // Minus infinity lies before any frame time, so the first seek counts as a forward one and
    // starts at word 0.
    memory->m_Time = -std::numeric_limits<float>::infinity();
    memory->m_ReadPosition = 0;
    // Streamed and dense curves are evaluated in full whatever n is; n limits the constants. With
    // 4 streamed, 2 dense and 3 constant curves, n = 8 leaves 8 - 6 = 2 constants, and n = 5
    // leaves none.
    const uint64_t variable = uint64_t(streamed) + clip.m_DenseClip.m_CurveCount;
    const uint64_t constants = n > variable ? n - variable : 0;
    memory->m_ConstantCount = static_cast<uint32_t>(constants < clip.m_ConstantClip.dataSize ? constants : clip.m_ConstantClip.dataSize);
    return memory;
}

ClipMemory* CreateClipMemory(const Clip& clip, AnimationAllocator& allocator)
{
    // The count of 0 gives a memory with no constants; the full constant count is then put in its
    // place.
    ClipMemory* memory = CreateClipMemoryForCount(clip, 0, allocator);
    if (memory != nullptr)
        memory->m_ConstantCount = clip.m_ConstantClip.dataSize;
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, AnimationAllocator& allocator)
{
    if (memory == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(memory->m_Cache.Get(), allocator);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutputForCount(uint32_t n, AnimationAllocator& allocator)
{
    ClipOutput* output = AllocateAnimationRecord<ClipOutput>(allocator);
    if (output != nullptr)
        output->m_Values = AllocateAnimationArray<float>(allocator, n);
    return output;
}

ClipOutput* CreateClipOutput(const Clip& clip, AnimationAllocator& allocator)
{
    // Sized for the whole clip, so it also fits an evaluation through a memory with fewer
    // constants.
    return CreateClipOutputForCount(GetClipCurveCount(clip), allocator);
}

void DestroyClipOutput(ClipOutput* output, AnimationAllocator& allocator)
{
    if (output == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(output->m_Values.Get(), allocator);
    allocator.Deallocate(output);
}

// Fills output in curve order, moving out past each block as it is written. The output must have
// room for EvaluatedCurveCount values, and the memory must have been created for this clip, since
// its cache is indexed by the clip's streamed count.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* out = output.m_Values.Get();
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (streamed != 0)
    {
        // One seek serves every streamed curve, and it must come before the cache is read.
        SeekStreamedClip(clip.m_StreamedClip, time, memory);
        const StreamedCacheEntry* cache = memory.m_Cache.Get();
        const float4 t(time);
        uint32_t i = 0;
        // Four curves at a time, with the arithmetic of ClipHorner lane by lane.
        for (; i + 4 <= streamed; i += 4)
        {
            // The cache keeps a curve's time and coefficients together, so the values of four
            // entries are regrouped here into one vector per coefficient.
            const StreamedCacheEntry* e = cache + i;
            const float4 keyTime(e[0].time, e[1].time, e[2].time, e[3].time);
            const float4 c0(e[0].coefficients[0], e[1].coefficients[0], e[2].coefficients[0], e[3].coefficients[0]);
            const float4 c1(e[0].coefficients[1], e[1].coefficients[1], e[2].coefficients[1], e[3].coefficients[1]);
            const float4 c2(e[0].coefficients[2], e[1].coefficients[2], e[2].coefficients[2], e[3].coefficients[2]);
            const float4 c3(e[0].coefficients[3], e[1].coefficients[3], e[2].coefficients[3], e[3].coefficients[3]);
            const float4 d = t - keyTime;
            // An unaligned store, so out needs no 16-byte alignment.
            _mm_storeu_ps(out + i, (((c0 * d + c1) * d + c2) * d + c3).v);
        }
        // The up to three curves left over; 10 streamed curves give two groups of four and two
        // single ones.
        for (; i < streamed; ++i)
            out[i] = ClipHorner(cache[i], time);
        out += streamed;
    }
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount != 0)
    {
        // Without frames there is nothing to interpolate, so the dense block is filled with zeros
        // and keeps its place in the output. FindDenseFrames is called once because the frame pair
        // is the same for every curve.
        if (dense.m_FrameCount > 0)
        {
            const DenseFrames frames = FindDenseFrames(dense, time);
            for (uint32_t c = 0; c < dense.m_CurveCount; ++c)
                out[c] = DenseValue(dense, frames, c);
        }
        else
            std::fill(out, out + dense.m_CurveCount, 0.0f);
        out += dense.m_CurveCount;
    }
    // Skipping a zero count keeps memcpy away from a constant pointer that may be null.
    if (memory.m_ConstantCount != 0)
        std::memcpy(out, clip.m_ConstantClip.data.Get(), size_t(memory.m_ConstantCount) * sizeof(float));
}

// Finds the encoding by subtracting the block sizes in turn. With 4 streamed, 2 dense and 3
// constant curves, index 7 becomes 3, then 1, and reads constant 1. The constant count comes from
// the clip, not from the memory, and an index past the last curve gives 0.
float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t index)
{
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    if (index < streamed)
    {
        // This moves the same cursor as EvaluateClip. Calls that alternate between a late and an
        // early time restart the stream again and again, so callers do best to ask in rising time
        // order.
        SeekStreamedClip(clip.m_StreamedClip, time, memory);
        return ClipHorner(memory.m_Cache[index], time);
    }
    index -= streamed;
    const DenseClip& dense = clip.m_DenseClip;
    if (index < dense.m_CurveCount)
        return dense.m_FrameCount > 0 ? DenseValue(dense, FindDenseFrames(dense, time), index) : 0.0f;
    index -= dense.m_CurveCount;
    if (index < clip.m_ConstantClip.dataSize)
        return clip.m_ConstantClip.data[index];
    return 0.0f;
}

// Checks run from cheap to costly and lean on one another: counts are bounded before memory is
// sized by them, and a frame's extent is confirmed before its keys are read. The first failure is
// reported and ends the check.
bool ValidateClip(const Clip& clip, const char* objectName, int32_t instanceID)
{
    const uint64_t streamed = clip.m_StreamedClip.curveCount;
    const uint64_t denseCurves = clip.m_DenseClip.m_CurveCount;
    const uint64_t constants = clip.m_ConstantClip.dataSize;
    if (streamed + denseCurves + constants > kMaxClipCurves)
        return ClipFails(objectName, instanceID, "it has too many curves");

    // The key stream, frame by frame.
    const StreamedClip& stream = clip.m_StreamedClip;
    const uint32_t* data = stream.data.Get();
    if (stream.dataSize != 0 && data == nullptr)
        return ClipFails(objectName, instanceID, "its key stream is missing");
    // Each curve needs a key of its own (five words), so a count no stream backs is refused before
    // anything is sized by it.
    if (streamed * kClipKeyWords > stream.dataSize)
        return ClipFails(objectName, instanceID, "it has more streamed curves than its key stream has keys");
    // A stream with words in it is walked even when the clip has no streamed curves; any key in it
    // then fails, as no curve index is valid.
    if (streamed != 0 || stream.dataSize != 0)
    {
        std::vector<bool> keyed(streamed, false);
        uint64_t keyedCount = 0;
        uint64_t pos = 0;
        float previous = -std::numeric_limits<float>::infinity();
        bool ended = false;
        while (!ended)
        {
            if (pos + kClipFrameHeaderWords > stream.dataSize)
                return ClipFails(objectName, instanceID, "its key stream has no end frame");
            const float frameTime = ClipWordAsFloat(data[pos]);
            const int32_t keyCount = static_cast<int32_t>(data[pos + 1]);
            // NaN compares false with everything, so it needs its own test. Equal times pass, so
            // several frames may share one time.
            if (std::isnan(frameTime) || frameTime < previous)
                return ClipFails(objectName, instanceID, "the frame times of its key stream decrease");
            // The sign is tested first, because the cast to unsigned would turn a negative count
            // into a huge one.
            if (keyCount < 0 || pos + kClipFrameHeaderWords + uint64_t(kClipKeyWords) * uint64_t(keyCount) > stream.dataSize)
                return ClipFails(objectName, instanceID, "a frame of its key stream runs past the stream's end");
            // The same bit test as in SeekStreamedClip, so both agree on where the stream ends.
            if (data[pos] == kClipEndFrameTimeBits)
            {
                if (keyCount != 0)
                    return ClipFails(objectName, instanceID, "the end frame of its key stream holds keys");
                ended = true;
            }
            for (int32_t k = 0; k < keyCount; ++k)
            {
                const int32_t curve = static_cast<int32_t>(data[pos + kClipFrameHeaderWords + uint64_t(kClipKeyWords) * k]);
                if (curve < 0 || uint64_t(curve) >= streamed)
                    return ClipFails(objectName, instanceID, "a key of its stream names a curve it does not have");
                if (!keyed[curve])
                {
                    // Counting a curve at its first key lets the final test compare two numbers
                    // instead of scanning the flags.
                    keyed[curve] = true;
                    ++keyedCount;
                }
            }
            previous = frameTime;
            pos += kClipFrameHeaderWords + uint64_t(kClipKeyWords) * uint64_t(keyCount);
        }
        if (pos != stream.dataSize)
            return ClipFails(objectName, instanceID, "its key stream goes on after the end frame");
        // The cache holds only what keys put there.
        if (keyedCount != streamed)
            return ClipFails(objectName, instanceID, "a streamed curve has no key");
    }

    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_FrameCount < 0)
        return ClipFails(objectName, instanceID, "its dense frame count is negative");
    if (denseCurves != 0 && dense.m_FrameCount == 0)
        return ClipFails(objectName, instanceID, "it has dense curves but no dense frame");
    // The frame count is known to be non-negative here, so widening it is exact, and with the
    // curve limit above the product fits in 64 bits.
    if (uint64_t(dense.m_SampleArraySize) < uint64_t(dense.m_FrameCount) * denseCurves)
        return ClipFails(objectName, instanceID, "its dense samples are fewer than frames times curves");
    if (dense.m_SampleArraySize != 0 && dense.m_SampleArray.IsNull())
        return ClipFails(objectName, instanceID, "its dense samples are missing");
    if (constants != 0 && clip.m_ConstantClip.data.IsNull())
        return ClipFails(objectName, instanceID, "its constant values are missing");

    // The binding is optional: a clip without one passes.
    if (const ValueArrayConstant* binding = clip.m_Binding.Get())
    {
        if (binding->m_Count != streamed + denseCurves + constants)
            return ClipFails(objectName, instanceID, "its binding does not name every curve once");
        if (!ValidateValueArrayConstant(*binding, objectName, instanceID))
            return false;
    }
    return true;
}
