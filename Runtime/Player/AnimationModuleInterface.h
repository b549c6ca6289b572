#pragma once
// The legacy animation operations network state synchronisation calls without linking to the
// animation code: count, read and write {enabled, weight, time} of each state of an Animation.
// The animation module publishes one object from its class initialisation to its cleanup.
#include <cstdint>

class Object;

struct AnimationStateForNetwork
{
    bool enabled = false;
    float weight = 0.0f;
    float time = 0.0f;
};

class AnimationModuleInterface
{
public:
    virtual ~AnimationModuleInterface() {}
    // The states are built first; callers pass counts no larger than the count they obtained.
    virtual int32_t GetAnimationStateCount(Object& animation) = 0;
    virtual void GetAnimationStates(Object& animation, AnimationStateForNetwork* states, int32_t count) = 0;
    virtual void SetAnimationStates(Object& animation, const AnimationStateForNetwork* states, int32_t count) = 0;
};
