#pragma once
// Arbitrary bytes read as a clip the way a reader fills one (counts first, then arrays that must be
// backed by bytes), checked with ValidateClip, and, when it passes, evaluated forwards, backwards and
// curve by curve at times from the input. Nothing may crash, hang or touch memory outside a block.
//
// Input: nine little-endian 32-bit words (streamed curves, stream words, dense frames, dense curves,
// sample rate, begin time, sample count, constant count, time count), then the stream words, the
// samples, the constants and the times.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Foundation/MemoryLabels.h"

namespace ClipFuzz
{
struct Outcome
{
    bool read = false;  // the bytes held every array the counts promise
    bool valid = false; // ... and the clip passed its check
    int evaluations = 0;
};

struct Header
{
    uint32_t streamedCurves, streamWords;
    int32_t denseFrames;
    uint32_t denseCurves;
    float sampleRate, beginTime;
    uint32_t sampleCount, constantCount, timeCount;
};

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Words(void* out, uint64_t count)
    {
        if (count > (m_Size - m_Pos) / 4)
            return false;
        if (count == 0)
            return true;
        std::memcpy(out, m_Data + m_Pos, size_t(count) * 4);
        m_Pos += size_t(count) * 4;
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    Reader reader(data, size);
    Header h;
    static_assert(sizeof(Header) == 36, "nine words");
    if (!reader.Words(&h, 9))
    {
        if (out != nullptr)
            *out = outcome;
        return 0;
    }
    AnimationBlockAllocator blob(4096);
    // One block for the whole clip when the counts fit the bytes, as a clip reader gives its blob.
    const uint64_t words = uint64_t(h.streamWords) + h.sampleCount + h.constantCount;
    if (words <= size / 4)
        blob.AddBlock(size_t(words) * 4 + 256);
    Clip* clip = CreateClip(blob);
    clip->m_StreamedClip.curveCount = h.streamedCurves;
    clip->m_DenseClip.m_FrameCount = h.denseFrames;
    clip->m_DenseClip.m_CurveCount = h.denseCurves;
    clip->m_DenseClip.m_SampleRate = h.sampleRate;
    clip->m_DenseClip.m_BeginTime = h.beginTime;
    bool read = words <= size / 4;
    if (read)
    {
        clip->m_StreamedClip.dataSize = h.streamWords;
        uint32_t* stream = AllocateAnimationArray<uint32_t>(blob, h.streamWords);
        clip->m_StreamedClip.data = stream;
        clip->m_DenseClip.m_SampleArraySize = h.sampleCount;
        float* samples = AllocateAnimationArray<float>(blob, h.sampleCount);
        clip->m_DenseClip.m_SampleArray = samples;
        AllocateConstantClipData(clip->m_ConstantClip, h.constantCount, blob);
        read = reader.Words(stream, h.streamWords) && reader.Words(samples, h.sampleCount) &&
               reader.Words(clip->m_ConstantClip.data.Get(), h.constantCount);
    }
    std::vector<float> times;
    if (read && h.timeCount <= size / 4)
    {
        times.resize(h.timeCount);
        read = reader.Words(times.data(), h.timeCount);
    }
    outcome.read = read;
    if (read && ValidateClip(*clip, "fuzz", 0))
    {
        outcome.valid = true;
        AnimationHeapAllocator heap(kMemAnimation);
        ClipMemory* memory = CreateClipMemory(*clip, heap);
        ClipOutput* output = CreateClipOutput(*clip, heap);
        const uint32_t curves = GetClipCurveCount(*clip);
        volatile float sink = 0.0f;
        for (size_t i = 0; i < times.size() && i < 256; ++i)
        {
            EvaluateClip(*clip, times[i], *memory, *output);
            if (curves != 0)
                sink = sink + output->m_Values[i % curves] + EvaluateClipCurve(*clip, times[i], *memory, uint32_t(i % curves));
            ++outcome.evaluations;
        }
        DestroyClipOutput(output, heap);
        DestroyClipMemory(memory, heap);
    }
    if (out != nullptr)
        *out = outcome;
    return 0;
}

// The input of a clip, for seeds and tests.
inline std::vector<uint8_t> Encode(const Header& h, const std::vector<uint32_t>& stream, const std::vector<float>& samples,
                                   const std::vector<float>& constants, const std::vector<float>& times)
{
    std::vector<uint8_t> bytes(sizeof(Header));
    std::memcpy(bytes.data(), &h, sizeof(Header));
    auto append = [&bytes](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    append(stream.data(), stream.size() * 4);
    append(samples.data(), samples.size() * 4);
    append(constants.data(), constants.size() * 4);
    append(times.data(), times.size() * 4);
    return bytes;
}
} // namespace ClipFuzz
