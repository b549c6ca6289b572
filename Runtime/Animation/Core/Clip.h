#pragma once
// A clip's curves in three encodings: streamed (cubic keys arriving in time order), dense (uniform
// samples, linearly interpolated) and constant. Curves are numbered streamed first, then dense, then
// constant; every output uses that order. Clips come from files: ValidateClip checks one once, after
// it is read, and evaluation trusts a checked clip.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/OffsetPtr.h"
#include "Runtime/Animation/Core/ValueArray.h"

#include <cstdint>

// The key stream: frames of {time (float), keyCount (int32), keyCount x {curve (int32), c0, c1, c2,
// c3 (floats)}} in non-decreasing time, ended by a frame of time +infinity with no keys. A key of
// time T gives its curve ((c0 d + c1) d + c2) d + c3 with d = t - T until the curve's next key.
struct StreamedClip
{
    uint32_t dataSize; // in 32-bit words
    OffsetPtr<uint32_t> data;
    uint32_t curveCount;
};

struct DenseClip
{
    int32_t m_FrameCount;
    uint32_t m_CurveCount;
    float m_SampleRate; // frames per second
    float m_BeginTime;  // seconds
    uint32_t m_SampleArraySize;
    OffsetPtr<float> m_SampleArray; // frame-major: sample (f, c) at f * m_CurveCount + c
};

struct ConstantClip
{
    uint32_t dataSize;
    OffsetPtr<float> data;
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding; // one entry per curve, in curve order
};

// The key in force for one streamed curve.
struct StreamedCacheEntry
{
    float time;
    float coefficients[4];
};

// One evaluator's position in one clip's stream.
struct ClipMemory
{
    uint32_t m_CacheCount; // the clip's streamed curve count
    OffsetPtr<StreamedCacheEntry> m_Cache;
    float m_Time;            // time of the last seek; -infinity when new
    uint32_t m_ReadPosition; // word index of the first frame not yet applied
    uint32_t m_ConstantCount; // how many constant values EvaluateClip writes
};

struct ClipOutput
{
    OffsetPtr<float> m_Values;
};

uint32_t GetClipCurveCount(const Clip& clip);
// Curves an evaluation through this memory writes: the streamed and dense ones and its constants.
uint32_t EvaluatedCurveCount(const Clip& clip, const ClipMemory& memory);

Clip* CreateClip(AnimationAllocator& allocator);
// Sets the constant count and allocates its values (not initialised).
void AllocateConstantClipData(ConstantClip& constant, uint32_t count, AnimationAllocator& allocator);
void DestroyClip(Clip* clip, AnimationAllocator& allocator);

// For evaluating every curve.
ClipMemory* CreateClipMemory(const Clip& clip, AnimationAllocator& allocator);
// For evaluating the first n curves (n >= streamed + dense); the constant count is cut to the clip's.
ClipMemory* CreateClipMemoryForCount(const Clip& clip, uint32_t n, AnimationAllocator& allocator);
void DestroyClipMemory(ClipMemory* memory, AnimationAllocator& allocator);

ClipOutput* CreateClipOutput(const Clip& clip, AnimationAllocator& allocator);
ClipOutput* CreateClipOutputForCount(uint32_t n, AnimationAllocator& allocator);
void DestroyClipOutput(ClipOutput* output, AnimationAllocator& allocator);

// Writes the streamed values, then the dense ones, then memory's constant count of constants.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
// The value of curve index at time.
float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, uint32_t index);

// Checks a clip read from a file: stream frames inside the data with curve indices below the
// streamed count and non-decreasing times, ended by the +infinity frame, and a key for every
// streamed curve; the dense samples all there
// (and a frame when there are dense curves); the constants present; the binding one valid entry per
// curve. A failing clip is reported as an error naming its object and must not be evaluated.
bool ValidateClip(const Clip& clip, const char* objectName, int32_t instanceID);
