#pragma once
// Animator clips for data files: the curves of a muscle clip (dense samples and constants, with the
// value each curve drives) built in the clip's own block allocator, then the muscle clip around them
// with its settings and measures, in the order the clip-building tools use. Header only: programs
// that use it link the animation layer.
#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/ClipMuscleSetup.h"
#include "Runtime/Animation/Core/ValueArray.h"

struct StoredMuscleClipCurves
{
    // Dense part: frame-major samples of denseCurveCount curves.
    uint32_t denseCurveCount = 0;
    float sampleRate = 30.0f;
    float beginTime = 0.0f;
    std::vector<float> denseSamples;
    std::vector<float> constants;
    // One entry per curve (dense first, then constants); empty for none.
    std::vector<ValueConstant> values;
};

struct StoredMuscleClipSettings
{
    float startTime = 0.0f;
    float stopTime = 1.0f;
    float orientationOffsetY = 0.0f;
    float level = 0.0f;
    float cycleOffset = 0.0f;
    bool loopTime = false;
    bool loopBlend = false;
    bool loopBlendOrientation = false;
    bool loopBlendPositionY = false;
    bool loopBlendPositionXZ = false;
    bool keepOriginalOrientation = false;
    bool keepOriginalPositionY = true;
    bool keepOriginalPositionXZ = false;
    bool heightFromFeet = false;
    bool mirror = false;
};

// Bytes the clip's allocator handed out, the size the clip stores for its first block.
inline uint32_t UsedMuscleClipBytes(const AnimationBlockAllocator& allocator)
{
    size_t used = 0;
    for (const AnimationBlockAllocator::Block* block = allocator.GetFirstBlock(); block != nullptr; block = block->next)
        used += block == allocator.GetCurrentBlock() ? (size_t)(allocator.GetFreePointer() - block->data) : block->capacity;
    return (uint32_t)used;
}

// Gives the clip a muscle clip over the curves; false when memory ran out. Humanoid clips also get
// their delta pose and start xforms.
inline bool BuildClipMuscleConstant(AnimationClip& clip, const StoredMuscleClipCurves& curves,
                                    const StoredMuscleClipSettings& settings, bool humanoid)
{
    clip.ReleaseMuscleData();
    AnimationBlockAllocator& allocator = clip.GetMuscleClipAllocator();
    Clip* core = CreateClip(allocator);
    if (core == nullptr)
        return false;
    memset(static_cast<void*>(core), 0, sizeof(Clip));
    DenseClip& dense = core->m_DenseClip;
    dense.m_CurveCount = curves.denseCurveCount;
    dense.m_SampleRate = curves.sampleRate;
    dense.m_BeginTime = curves.beginTime;
    dense.m_FrameCount = curves.denseCurveCount != 0 ? (int32_t)(curves.denseSamples.size() / curves.denseCurveCount) : 0;
    dense.m_SampleArraySize = (uint32_t)curves.denseSamples.size();
    if (!curves.denseSamples.empty())
    {
        float* samples = AllocateAnimationArray<float>(allocator, dense.m_SampleArraySize);
        if (samples == nullptr)
            return false;
        memcpy(samples, curves.denseSamples.data(), curves.denseSamples.size() * sizeof(float));
        dense.m_SampleArray = samples;
    }
    if (!curves.constants.empty())
    {
        AllocateConstantClipData(core->m_ConstantClip, (uint32_t)curves.constants.size(), allocator);
        if (core->m_ConstantClip.data.IsNull())
            return false;
        memcpy(core->m_ConstantClip.data.Get(), curves.constants.data(), curves.constants.size() * sizeof(float));
    }
    ValueArrayConstant* binding = AllocateAnimationRecord<ValueArrayConstant>(allocator);
    if (binding == nullptr)
        return false;
    memset(static_cast<void*>(binding), 0, sizeof(ValueArrayConstant));
    if (!curves.values.empty())
    {
        ValueConstant* values = AllocateAnimationArray<ValueConstant>(allocator, (uint32_t)curves.values.size());
        if (values == nullptr)
            return false;
        memcpy(values, curves.values.data(), curves.values.size() * sizeof(ValueConstant));
        binding->m_ValueArray = values;
        binding->m_Count = (uint32_t)curves.values.size();
    }
    core->m_Binding = binding;

    ClipMuscleConstant* muscle = CreateClipMuscleConstantForClip(*core, allocator);
    if (muscle == nullptr)
        return false;
    muscle->m_StartTime = settings.startTime;
    muscle->m_StopTime = settings.stopTime;
    muscle->m_OrientationOffsetY = settings.orientationOffsetY;
    muscle->m_Level = settings.level;
    muscle->m_CycleOffset = settings.cycleOffset;
    muscle->m_LoopTime = settings.loopTime;
    muscle->m_LoopBlend = settings.loopBlend;
    muscle->m_LoopBlendOrientation = settings.loopBlendOrientation;
    muscle->m_LoopBlendPositionY = settings.loopBlendPositionY;
    muscle->m_LoopBlendPositionXZ = settings.loopBlendPositionXZ;
    muscle->m_KeepOriginalOrientation = settings.keepOriginalOrientation;
    muscle->m_KeepOriginalPositionY = settings.keepOriginalPositionY;
    muscle->m_KeepOriginalPositionXZ = settings.keepOriginalPositionXZ;
    muscle->m_HeightFromFeet = settings.heightFromFeet;
    muscle->m_Mirror = settings.mirror;
    if (humanoid)
        ComputeClipDeltaPoseAndStartX(*muscle);
    ComputeClipMotionStartStop(*muscle);
    clip.SetAnimationType(humanoid ? AnimationClip::kHumanoid : AnimationClip::kGeneric);
    clip.SetMuscleClip(muscle, UsedMuscleClipBytes(allocator));
    return true;
}
