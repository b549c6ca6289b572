#pragma once
// Everything a controller's clips animate, merged: one sorted list of values split by kind, which
// transform values are constant in every clip, per clip slot the map from value to curve, per layer
// the values it may write, and which values drive controller parameters. Built once per controller
// preparation; the Animator's binding sets consume it.
#include <cstdint>

#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Objects/GenericBinding.h"

struct TransformBindingKey
{
    uint32_t path;
    uint32_t attribute; // 1 position, 2 rotation, 3 scale
};

struct AnimationSetBindings
{
    uint32_t floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr;
    uint32_t pptrBindingCount = 0;
    GenericBinding* pptrBindings = nullptr;
    uint32_t varyingTransformCount = 0; // transform bindings before this index are animated by some clip
    uint32_t transformBindingCount = 0;
    TransformBindingKey* transformBindings = nullptr;
    uint32_t constantValueCount = 0;
    float* constantValues = nullptr; // 3 or 4 per constant transform binding, in order
    LayerClipSet* clipSet = nullptr;
};

// Strict order of the merged bindings: transforms first (by attribute, then path), then by class,
// object-reference flag, custom type, path, script and attribute.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b);

// clipIDs holds one clip instance ID per clip slot of the controller, layer after layer (0 = empty).
// A clip whose bindings disagree with its curves is left out with an error naming it.
AnimationSetBindings* CreateAnimationSetBindings(const ControllerConstant* controller, const int32_t* clipIDs,
                                                 uint32_t clipIDCount, AnimationAllocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, AnimationAllocator& allocator);
