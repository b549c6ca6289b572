#pragma once
// The animation fuzz targets' bodies: arbitrary bytes opened as a serialized file of clips (read by
// whichever reader the file asks for: native, swapped or converting), as the stored form of one clip
// read by the native reader straight from memory (the muscle clip's blob reader), and as the parts
// of one compressed rotation curve handed to the decoder. Every clip read is then used: its range,
// its muscle clip evaluated at a few times. Nothing may crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/ClipMuscleConstant.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/SerializedCopy.h"
#include "Support/FuzzSerializedObjects.h"

namespace AnimationClipFuzz
{
struct Outcome
{
    int clips = 0;        // clips read
    int muscleClips = 0;  // ... that kept a muscle clip
    int curves = 0;       // rotation, vector and float curves read
};

inline void UseClip(AnimationClip& clip, Outcome& outcome)
{
    ++outcome.clips;
    clip.PostLoad(0);
    float start, stop;
    clip.GetRange(start, stop);
    outcome.curves += (int)(clip.GetRotationCurves().size() + clip.GetPositionCurves().size() +
                            clip.GetScaleCurves().size() + clip.GetFloatCurves().size());
    for (FloatCurve& curve : clip.GetFloatCurves())
        if (curve.curve.GetKeyCount() > 0)
            (void)curve.curve.Evaluate(start);
    const ClipMuscleConstant* muscle = clip.GetMuscleClip();
    if (muscle == nullptr || muscle->m_Clip.IsNull())
        return;
    ++outcome.muscleClips;
    const Clip& core = *muscle->m_Clip;
    AnimationHeapAllocator allocator(kMemTempAlloc);
    ClipMemory* memory = CreateClipMemory(core, allocator);
    ClipOutput* output = CreateClipOutput(core, allocator);
    if (memory != nullptr && output != nullptr)
        for (float t : {muscle->m_StartTime, 0.5f * (muscle->m_StartTime + muscle->m_StopTime), muscle->m_StopTime})
            EvaluateClip(core, t, *memory, *output);
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
}

inline int RunFileInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<AnimationClip>(ClassID_AnimationClip, "AnimationClip", [&](AnimationClip& clip) { UseClip(clip, outcome); });
    if (out != nullptr)
        *out = outcome;
    return 0;
}

inline int RunObjectInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    AnimationClip clip(kMemBaseObject, kCreateObjectDefault);
    ReadObjectFromVector(clip, bytes, 0);
    UseClip(clip, outcome);
    if (out != nullptr)
        *out = outcome;
    return 0;
}

// The bytes as: key count, value count, slope count (4 bytes each), time bit size, slope bit size
// (1 byte each), slope start and range (4 bytes each), then the three byte arrays split in thirds.
inline int RunCompressedCurveInput(const uint8_t* data, size_t size, int* keys = nullptr)
{
    constexpr size_t kHeader = 22;
    if (size < kHeader)
        return 0;
    CompressedAnimationCurve compressed;
    compressed.m_Path = "fuzz";
    memcpy(&compressed.m_Times.m_NumItems, data, 4);
    memcpy(&compressed.m_Values.m_NumItems, data + 4, 4);
    memcpy(&compressed.m_Slopes.m_NumItems, data + 8, 4);
    compressed.m_Times.m_BitSize = data[12];
    compressed.m_Slopes.m_BitSize = data[13];
    memcpy(&compressed.m_Slopes.m_Start, data + 14, 4);
    memcpy(&compressed.m_Slopes.m_Range, data + 18, 4);
    const size_t rest = size - kHeader, third = rest / 3;
    const uint8_t* p = data + kHeader;
    compressed.m_Times.m_Data.assign(p, p + third);
    compressed.m_Values.m_Data.assign(p + third, p + 2 * third);
    compressed.m_Slopes.m_Data.assign(p + 2 * third, p + rest);
    QuaternionCurve curve;
    const bool decoded = compressed.DecompressQuatCurve(curve);
    if (keys != nullptr)
        *keys = decoded ? curve.curve.GetKeyCount() : -1;
    return 0;
}
} // namespace AnimationClipFuzz
