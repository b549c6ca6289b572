#pragma once
// A parameter set with a damping time moves toward its target by the share d / (dampTime + d) of the
// remaining distance per step of length d; without a damping time it jumps to the target.
#include "Runtime/Animation/Core/Float4.h"

#include <cmath>

struct DampedFloat
{
    float dampTime = 0.0f;
    float value = 0.0f;

    void Update(float target, float deltaTime)
    {
        if (dampTime > 0.0f)
        {
            const float d = std::fabs(deltaTime);
            value = value + (target - value) * d / (dampTime + d);
        }
        else
            value = target;
    }
};

struct DampedFloat4
{
    float dampTime = 0.0f;
    float4 value;

    void Update(const float4& target, float deltaTime)
    {
        if (dampTime > 0.0f)
        {
            const float4 d(std::fabs(deltaTime));
            value = value + (target - value) * d / (float4(dampTime) + d);
        }
        else
            value = target;
    }
};
