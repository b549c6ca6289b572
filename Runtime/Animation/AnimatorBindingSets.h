#pragma once
// An Animator's bound values and skeleton: the transforms, fields and custom targets under its game
// object that the evaluated values and poses are written into, with destroy callbacks that clear
// a binding whose target goes away. Two forms each: with the whole transform hierarchy present, or
// optimized, with only the root and the transforms exposed directly under it.
#include <cstdint>

#include "Runtime/Animation/AnimatorBinding.h"
#include "Runtime/Animation/Core/ControllerRecords.h"

struct AnimationSetBindings;
class Object;
class Transform;

struct GenericBindingSet
{
    uint32_t transformValueCount = 0;
    BoundValue* transformValues = nullptr; // bindType = transform attribute, targetObject = transform
    uint32_t floatValueCount = 0;
    BoundValue* floatValues = nullptr;
    uint32_t pptrValueCount = 0;
    BoundValue* pptrValues = nullptr;
    uint32_t transformChangeMask = 0;
    ControllerBindings* controllerBindings = nullptr;
    bool skipConstantCurves = false;

    static void AddTargetCallbacks(GenericBindingSet& set);
    static void RemoveTargetCallbacks(GenericBindingSet& set);
    static void OnTargetDestroyed(void* set, Object* object, int32_t kind);
};

struct ExposedTransform
{
    Transform* transform = nullptr;
    int32_t ownNode = -1;
    int32_t drivingNode = -1;
};

struct TransformBindingSet
{
    uint32_t skeletonTransformCount = 0;
    Transform** skeletonTransforms = nullptr;
    uint32_t transformChangeMask = 0;
    uint32_t exposedTransformCount = 0;
    ExposedTransform* exposedTransforms = nullptr;

    static void AddTargetCallbacks(TransformBindingSet& set);
    static void RemoveTargetCallbacks(TransformBindingSet& set);
    static void OnTargetDestroyed(void* set, Object* object, int32_t kind);
    static void RemoveTarget(TransformBindingSet& set, Object* object);
};

GenericBindingSet* CreateGenericBindingSet(const AnimationSetBindings& bindings, Transform& root, const AvatarConstant& avatar,
                                           const ControllerConstant& controller, AnimationAllocator& allocator);
GenericBindingSet* CreateGenericBindingSetOptimized(const AnimationSetBindings& bindings, Transform& root,
                                                    const AvatarConstant& avatar, const ControllerConstant& controller,
                                                    AnimationAllocator& allocator);
void DestroyGenericBindingSet(GenericBindingSet* set, AnimationAllocator& allocator);
void DestroyControllerBindings(ControllerBindings* bindings, AnimationAllocator& allocator);

TransformBindingSet* CreateTransformBindingSet(Transform& root, const AvatarConstant& avatar, AnimationAllocator& allocator);
TransformBindingSet* CreateTransformBindingSetOptimized(Transform& root, const AvatarConstant& avatar,
                                                        AnimationAllocator& allocator);
void DestroyTransformBindingSet(TransformBindingSet* set, AnimationAllocator& allocator);

// Local pose, nodes 1.. (the root is never written); position and rotation, no notification. The
// scene's write stamp moves and each transform written keeps it (as Transform::NoteWrite).
void WriteSkeletonPoseToTransforms(const TransformBindingSet& set, const SkeletonPose& localPose);
// Transform values into their transforms, except skip; no notification. The write stamp as above.
void WriteTransformValues(const GenericBindingSet& set, const ValueArray& values, const Transform* skip);
// The same write as a list made once: each bound transform value with the value it takes (a slot
// of `values` at first; callers may point it elsewhere), in WriteTransformValues' order. False when
// the list would pass capacity.
struct TransformValueWrite
{
    Transform* transform;
    const float4* value;
    uint32_t attribute; // 1 position, 2 rotation, 3 scale
};
bool CollectTransformValueWrites(const GenericBindingSet& set, const ValueArray& values, const Transform* skip,
                                 TransformValueWrite* writes, uint32_t capacity, uint32_t& count);
void WriteTransformValueWrites(const TransformValueWrite* writes, uint32_t count);
// Global pose onto the exposed transforms (world placement, which notifies).
void WriteExposedTransforms(const TransformBindingSet& set, const SkeletonPose& globalPose);
void NotifySkeletonTransformsChanged(Transform& root, const TransformBindingSet& set, bool childrenOnly, uint32_t mask);
void NotifyBoundTransformsChanged(Transform& root, const GenericBindingSet& values, const TransformBindingSet& skeleton,
                                  bool childrenOnly);
// Each run of consecutive field writes on one object is followed by one notification of it.
void WriteFloatValues(const GenericBindingSet& set, const ValueArray& values);
void WritePPtrValues(const GenericBindingSet& set, const ValueArray& values);
