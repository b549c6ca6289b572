#pragma once
// The animator's root motion for this frame, handed to the 3D and 2D rigidbodies with the
// "OnAnimatorMoveBuiltin" message.
#include <cstdint>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

struct RootMotionData
{
    Vector3f deltaPosition = Vector3f::zero;
    Quaternionf targetRotation = Quaternionf::identity();
    float gravityWeight = 0.0f;
    uint8_t didApply = 0;
};
