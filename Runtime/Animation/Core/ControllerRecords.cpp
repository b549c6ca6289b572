/*
 * Builds and frees the records an animator is evaluated with: the shared constants, the memory
 * kept between frames, the scratch buffers and the per-layer clip tables. CreateLayerClipSet first
 * sizes the slots from the controller; CreateAvatarEvaluationSet then makes the avatar's part of a
 * set, and CreateControllerEvaluationSet hangs the controller's part onto the records made there,
 * so the calls must come in that order. StoreLeafDurations finishes the set by copying clip
 * lengths into the blend tree memories. DestroyAnimatorEvaluationSet takes a set down again,
 * children before the records that point at them. Constants built here refer to the parts they are
 * given, and their destroy functions leave those parts to the caller.
 */
#include "Runtime/Animation/Core/ControllerRecords.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"

namespace
{
// The alignment of 4 is a default; the avatar, pose and motion records below ask for 16, and
// arrays of pointers ask for 8.
template<typename T>
T* NewRecord(AnimationAllocator& allocator, size_t align = 4)
{
    return AllocateAnimationRecord<T>(allocator, align);
}

// Runs no constructor, so it suits element types for which all-zero bytes are a valid empty state,
// such as pointers, counters and weights. Null entries matter later: the destroy functions walk
// these arrays in full, including entries that were not filled.
template<typename T>
T* ZeroedArray(AnimationAllocator& allocator, uint32_t count, size_t align = 4)
{
    T* array = AllocateAnimationArray<T>(allocator, count, align);
    if (array != nullptr)
        std::memset(static_cast<void*>(array), 0, sizeof(T) * count);
    return array;
}

// Resets the record before anyone sees it, so a blend can start from it without a separate reset.
// A failed allocation is passed on as null.
MotionOutput* NewMotionOutput(AnimationAllocator& allocator)
{
    MotionOutput* motion = NewRecord<MotionOutput>(allocator, 16);
    if (motion != nullptr)
        ResetMotionOutput(*motion);
    return motion;
}

// Has no reset step, unlike NewMotionOutput: the pose holds whatever AllocateAnimationRecord
// leaves in it.
HumanPose* NewHumanPose(AnimationAllocator& allocator) { return NewRecord<HumanPose>(allocator, 16); }

// Releases one block and accepts null. The pointer is handed on as void, so no destructor runs and
// nothing the block points at is released; nested records must be freed first. The const_cast lets
// it take pointers to const data as well.
template<typename T>
void Free(T* p, AnimationAllocator& allocator)
{
    AnimationAllocator::DeallocateIfNotNull(const_cast<void*>(static_cast<const void*>(p)), allocator);
}

// Returns null both for a layer that has no machine and for an index past the machine array.
// Callers skip such a layer but keep its index, so the per-layer arrays stay parallel to the
// controller's layers.
const StateMachineConstant* LayerStateMachine(const ControllerConstant& controller, const LayerConstant& layer)
{
    if (layer.m_StateMachineIndex == kNoStateMachine || layer.m_StateMachineIndex >= controller.m_StateMachineCount)
        return nullptr;
    return controller.m_StateMachineArray[layer.m_StateMachineIndex].Get();
}
} // namespace

// Stricter than testing m_Human for null: the human's skeleton must exist and have at least one
// node. CreateAnimatorFrameOutput uses the plain null test instead, so the two can differ for a
// generic avatar.
bool AvatarIsHuman(const AvatarConstant& avatar)
{
    // A stored generic avatar carries a default human whose skeleton has no nodes.
    const Human* human = avatar.m_Human.Get();
    return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count > 0;
}

// Bone index 0 is a valid bone; -1 alone stands for none.
bool AvatarHasRootMotionBone(const AvatarConstant& avatar) { return avatar.m_RootMotionBoneIndex != -1; }

bool AvatarHasRootMotion(const AvatarConstant& avatar) { return AvatarIsHuman(avatar) || AvatarHasRootMotionBone(avatar); }

// The layers, state machines, parameters and default values are referenced, not cloned, so they
// must outlive the controller. Both input arrays need as many entries as their counts say, and
// either of the last two pointers may be null. Nothing is validated here; that is the work of
// ValidateControllerConstant.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers, uint32_t stateMachineCount,
                                             StateMachineConstant* const* stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, AnimationAllocator& allocator)
{
    ControllerConstant* controller = NewRecord<ControllerConstant>(allocator);
    controller->m_LayerCount = layerCount;
    OffsetPtr<LayerConstant>* layerArray = ZeroedArray<OffsetPtr<LayerConstant>>(allocator, layerCount, 8);
    for (uint32_t i = 0; i < layerCount; ++i)
        layerArray[i] = layers[i];
    controller->m_LayerArray = layerArray;
    controller->m_StateMachineCount = stateMachineCount;
    OffsetPtr<StateMachineConstant>* machineArray = ZeroedArray<OffsetPtr<StateMachineConstant>>(allocator, stateMachineCount, 8);
    for (uint32_t i = 0; i < stateMachineCount; ++i)
        machineArray[i] = stateMachines[i];
    controller->m_StateMachineArray = machineArray;
    controller->m_Values = values;
    controller->m_DefaultValues = defaultValues;
    return controller;
}

// Frees the two pointer arrays and the record itself, which is all that CreateControllerConstant
// allocated. The layers, machines and value arrays they refer to remain the caller's to release.
void DestroyControllerConstant(ControllerConstant* controller, AnimationAllocator& allocator)
{
    if (controller == nullptr)
        return;
    Free(controller->m_LayerArray.Get(), allocator);
    Free(controller->m_StateMachineArray.Get(), allocator);
    allocator.Deallocate(controller);
}

namespace
{
// Logs the reason and returns false in every case, so a check can report and leave in one return
// statement. A null name is printed as empty text.
bool ControllerFails(const char* objectName, int32_t instanceID, const char* what)
{
    ErrorStringObjectFormat(instanceID, "The controller constant of '%s' is damaged: %s.",
                            objectName != nullptr ? objectName : "", what);
    return false;
}

// Slots are laid out per motion set in state order: each state's leaves start where the states
// before it end, so every leaf must lie inside the motion set's total.
bool LeavesInsideSlots(const StateMachineConstant& machine, uint32_t motionSet)
{
    // The sum is kept in 64 bits, so adding up many 32-bit counts cannot wrap to a small total.
    // CreateLayerClipSet adds up the same counts to size the layer's slots.
    uint64_t total = 0;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        total += machine.m_StateConstantArray[s]->m_LeafInfoArray[motionSet].m_Count;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        // With leaf counts 2 and 3 the total is 5: offset 2 with count 3 ends at 5 and passes,
        // offset 3 with count 3 ends at 6 and fails. The widening before the addition matters,
        // since offset 4294967295 plus count 2 would wrap to 1 in 32 bits and pass.
        const LeafInfoConstant& leaves = machine.m_StateConstantArray[s]->m_LeafInfoArray[motionSet];
        if (uint64_t(leaves.m_IndexOffset) + leaves.m_Count > total)
            return false;
    }
    return true;
}
} // namespace

// Stops at the first problem found and returns false. The create functions below dereference
// layers and machines without testing them for null, so they depend on a controller that passes
// here. Machines are checked before layers because the layer checks read through them.
bool ValidateControllerConstant(const ControllerConstant& controller, const char* objectName, int32_t instanceID)
{
    // A missing array is accepted when its count is zero, so a controller with no layers or
    // machines can pass.
    const uint32_t layers = controller.m_LayerCount, machines = controller.m_StateMachineCount;
    if ((layers != 0 && controller.m_LayerArray.IsNull()) || (machines != 0 && controller.m_StateMachineArray.IsNull()))
        return ControllerFails(objectName, instanceID, "its layers or state machines are missing");
    // Parameters are optional; CreateControllerMemory supplies an empty set when there are none.
    if (const ValueArrayConstant* parameters = controller.m_Values.Get())
        if (!ValidateValueArrayConstant(*parameters, objectName, instanceID))
            return false;
    for (uint32_t i = 0; i < machines; ++i)
    {
        const StateMachineConstant* machine = controller.m_StateMachineArray[i].Get();
        if (machine == nullptr)
            return ControllerFails(objectName, instanceID, "a state machine is missing");
        if (!ValidateStateMachine(*machine, objectName, instanceID))
            return false;
    }
    // A machine is advanced by the layers that play its first motion set; one played by none would
    // run without its goto request.
    std::vector<uint8_t> played(machines, 0);
    for (uint32_t j = 0; j < layers; ++j)
    {
        const LayerConstant* layer = controller.m_LayerArray[j].Get();
        if (layer == nullptr)
            return ControllerFails(objectName, instanceID, "a layer is missing");
        // No mask at all, or a mask with zero entries, is valid. Only a mask that claims entries
        // without holding data is refused.
        const SkeletonMask* mask = layer->m_SkeletonMask.Get();
        if (mask != nullptr && mask->m_Count != 0 && mask->m_Data.IsNull())
            return ControllerFails(objectName, instanceID, "a layer's skeleton mask is missing");
        // A layer may have no state machine. It needs no further checks and does not count as
        // playing anything.
        if (layer->m_StateMachineIndex == kNoStateMachine)
            continue;
        if (layer->m_StateMachineIndex >= machines)
            return ControllerFails(objectName, instanceID, "a layer names a state machine the controller does not have");
        // The dereference relies on the loop above, which has already refused null machines, and
        // on the range check just before.
        const StateMachineConstant& machine = *controller.m_StateMachineArray[layer->m_StateMachineIndex];
        // Motion set 0 is accepted even from a machine with no motion sets, in which case the leaf
        // check is skipped too. With two motion sets, 0 and 1 pass and 2 is refused.
        const uint32_t motionSet = layer->m_StateMachineMotionSetIndex;
        if (motionSet != 0 && motionSet >= machine.m_MotionSetCount)
            return ControllerFails(objectName, instanceID, "a layer names a motion set its state machine does not have");
        if (motionSet < machine.m_MotionSetCount && !LeavesInsideSlots(machine, motionSet))
            return ControllerFails(objectName, instanceID, "a state's leaves lie outside its layer's clip slots");
        // A layer on motion set 1 or higher does not mark its machine. If machine 1 is used by a
        // single layer with motion set 1, its entry stays 0 and the controller is refused below.
        if (motionSet == 0)
            played[layer->m_StateMachineIndex] = 1;
    }
    for (uint32_t i = 0; i < machines; ++i)
        if (!played[i])
            return ControllerFails(objectName, instanceID, "a state machine is played by no layer");
    return true;
}

// Sets just the machine and motion set indices. The skeleton mask and the default weight keep the
// values a new record has until the caller assigns them.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, AnimationAllocator& allocator)
{
    LayerConstant* layer = NewRecord<LayerConstant>(allocator);
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    return layer;
}

// Releases the record alone; a skeleton mask attached to the layer is not touched.
void DestroyLayerConstant(LayerConstant* layer, AnimationAllocator& allocator) { Free(layer, allocator); }

// Keeps the given skeletons, poses and human by reference and allocates only the index tables
// between skeletons. A human takes precedence: when one is given, no root motion table is built,
// even if a root motion bone is set. With null for everything and -1 for the bone, the result is
// an avatar without tables.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, AnimationAllocator& allocator)
{
    AvatarConstant* avatar = NewRecord<AvatarConstant>(allocator, 16);
    avatar->m_AvatarSkeleton = avatarSkeleton;
    avatar->m_AvatarSkeletonPose = avatarSkeletonPose;
    avatar->m_DefaultPose = defaultPose;
    avatar->m_Human = human;
    avatar->m_RootMotionSkeleton = rootMotionSkeleton;
    avatar->m_RootMotionBoneIndex = rootMotionBoneIndex;
    avatar->m_RootMotionBoneX = rootMotionBoneX;
    if (human != nullptr)
    {
        // Both skeletons are needed to relate one to the other; if either is missing, the human
        // tables are left out.
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        if (humanSkeleton != nullptr && avatarSkeleton != nullptr)
        {
            // This table has one entry per human skeleton node, while the reverse table below has
            // one per avatar skeleton node. For 25 human nodes and 60 avatar nodes the lengths are
            // 25 and 60.
            int32_t* index = AllocateAnimationArray<int32_t>(allocator, humanSkeleton->m_Count);
            avatar->m_HumanSkeletonIndexCount = humanSkeleton->m_Count;
            avatar->m_HumanSkeletonIndexArray = index;
            if (index != nullptr)
                SkeletonBuildIndexArray(index, *humanSkeleton, *avatarSkeleton);
            // The reverse table is derived from the forward one, so the forward table has to be
            // filled before this step.
            int32_t* reverse = AllocateAnimationArray<int32_t>(allocator, avatarSkeleton->m_Count);
            avatar->m_HumanSkeletonReverseIndexCount = avatarSkeleton->m_Count;
            avatar->m_HumanSkeletonReverseIndexArray = reverse;
            if (reverse != nullptr)
                SkeletonBuildReverseIndexArray(reverse, index, humanSkeleton->m_Count, *avatarSkeleton);
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && avatarSkeleton != nullptr)
    {
        // One entry per root motion skeleton node, looked up in the avatar skeleton. This branch
        // is reached only without a human.
        int32_t* index = AllocateAnimationArray<int32_t>(allocator, rootMotionSkeleton->m_Count);
        avatar->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
        avatar->m_RootMotionSkeletonIndexArray = index;
        if (index != nullptr)
            SkeletonBuildIndexArray(index, *rootMotionSkeleton, *avatarSkeleton);
    }
    return avatar;
}

// Releases the index tables built by CreateAvatarConstant. At most one kind exists, human or root
// motion, and Free passes over the ones that are null. Skeletons, poses and the human belong to
// the caller.
void DestroyAvatarConstant(AvatarConstant* avatar, AnimationAllocator& allocator)
{
    if (avatar == nullptr)
        return;
    Free(avatar->m_HumanSkeletonIndexArray.Get(), allocator);
    Free(avatar->m_HumanSkeletonReverseIndexArray.Get(), allocator);
    Free(avatar->m_RootMotionSkeletonIndexArray.Get(), allocator);
    allocator.Deallocate(avatar);
}

// The goto array is not made here because its length is the controller's layer count, which is not
// known yet; CreateControllerEvaluationSet attaches it.
AnimatorFrameInput* CreateAnimatorFrameInput(const AvatarConstant*, AnimationAllocator& allocator)
{
    return NewRecord<AnimatorFrameInput>(allocator);
}

void DestroyAnimatorFrameInput(AnimatorFrameInput* input, AnimationAllocator& allocator)
{
    if (input == nullptr)
        return;
    // The array was attached later than the input was created, but it is owned by the input and
    // goes with it.
    Free(input->m_GotoStateArray, allocator);
    allocator.Deallocate(input);
}

// The avatar transform and the pointer to the controller memory are filled in afterwards, by the
// two functions that build an evaluation set.
AvatarRuntimeMemory* CreateAvatarRuntimeMemory(const AvatarConstant*, AnimationAllocator& allocator)
{
    return NewRecord<AvatarRuntimeMemory>(allocator, 16);
}

// Allocates just the parts this avatar can produce, so readers must expect null for the others.
// The value array is missing at this point because its layout depends on the animated values;
// CreateControllerEvaluationSet adds it.
AnimatorFrameOutput* CreateAnimatorFrameOutput(const AvatarConstant& avatar, bool hasTransformHierarchy,
                                               AnimationAllocator& allocator)
{
    AnimatorFrameOutput* output = NewRecord<AnimatorFrameOutput>(allocator);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // Tests that a human record is present, not AvatarIsHuman, so a default human without skeleton
    // nodes also gets the pose and motion records.
    const bool human = !avatar.m_Human.IsNull();
    // A generic avatar with a transform hierarchy gets no skeleton pose. Without a hierarchy, or
    // with a human, the pose is needed, provided the skeleton has nodes.
    if ((!hasTransformHierarchy || human) && skeleton != nullptr && skeleton->m_Count > 0)
        output->m_SkeletonPose = CreateSkeletonPose(*skeleton, allocator);
    if (avatar.m_RootMotionBoneIndex != -1 || human)
        output->m_Motion = NewMotionOutput(allocator);
    if (human)
    {
        output->m_MassCenterHumanPose = NewHumanPose(allocator);
        output->m_HumanPose = NewHumanPose(allocator);
    }
    return output;
}

// Also releases the value array that CreateControllerEvaluationSet attached to the output.
void DestroyAnimatorFrameOutput(AnimatorFrameOutput* output, AnimationAllocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, allocator);
    DestroySkeletonPose(output->m_SkeletonPose, allocator);
    Free(output->m_Motion, allocator);
    Free(output->m_HumanPose, allocator);
    Free(output->m_MassCenterHumanPose, allocator);
    allocator.Deallocate(output);
}

// Picks one of three shapes: three skeleton poses and a human pose for a human, two poses for a
// root motion bone, or no poses at all. The human case wins when an avatar has both. The
// controller scratch is attached later.
AvatarScratch* CreateAvatarScratch(const AvatarConstant& avatar, AnimationAllocator& allocator)
{
    AvatarScratch* scratch = NewRecord<AvatarScratch>(allocator, 16);
    if (AvatarIsHuman(avatar))
    {
        // CreateAvatarConstant builds no human index tables without an avatar skeleton, so the
        // human poses are left out as well.
        if (avatar.m_AvatarSkeleton.IsNull())
            return scratch;
        const Skeleton& humanSkeleton = *avatar.m_Human->m_Skeleton;
        scratch->m_HumanLocalPose = CreateSkeletonPose(humanSkeleton, allocator);
        scratch->m_HumanGlobalPose = CreateSkeletonPose(humanSkeleton, allocator);
        scratch->m_HumanWorkPose = CreateSkeletonPose(humanSkeleton, allocator);
        scratch->m_HumanPose = NewHumanPose(allocator);
    }
    else if (avatar.m_RootMotionBoneIndex != -1 && !avatar.m_RootMotionSkeleton.IsNull())
    {
        scratch->m_RootMotionLocalPose = CreateSkeletonPose(*avatar.m_RootMotionSkeleton, allocator);
        scratch->m_RootMotionGlobalPose = CreateSkeletonPose(*avatar.m_RootMotionSkeleton, allocator);
    }
    return scratch;
}

// Does not release the attached controller scratch. DestroyAnimatorEvaluationSet does that first,
// while the pointer can still be read from this record.
void DestroyAvatarScratch(AvatarScratch* scratch, AnimationAllocator& allocator)
{
    if (scratch == nullptr)
        return;
    DestroySkeletonPose(scratch->m_HumanWorkPose, allocator);
    DestroySkeletonPose(scratch->m_HumanGlobalPose, allocator);
    DestroySkeletonPose(scratch->m_HumanLocalPose, allocator);
    DestroySkeletonPose(scratch->m_RootMotionGlobalPose, allocator);
    DestroySkeletonPose(scratch->m_RootMotionLocalPose, allocator);
    Free(scratch->m_HumanPose, allocator);
    allocator.Deallocate(scratch);
}

// Two layouts are in play: the parameter values follow the controller's own value list, while the
// blending buffers follow animatedValues. The controller must have passed validation, since its
// layers and machines are dereferenced unchecked.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ValueArrayConstant& animatedValues, AnimationAllocator& allocator)
{
    ControllerMemory* memory = NewRecord<ControllerMemory>(allocator);
    memory->m_StateMachineCount = controller.m_StateMachineCount;
    memory->m_StateMachineMemory = ZeroedArray<OffsetPtr<StateMachineMemory>>(allocator, controller.m_StateMachineCount, 8);
    memory->m_LayerCount = controller.m_LayerCount;
    BlendingState* states = AllocateAnimationArray<BlendingState>(allocator, controller.m_LayerCount, 8);
    // The allocation is raw storage, so each state is constructed in place before the loop further
    // down assigns its pointers.
    for (uint32_t j = 0; j < controller.m_LayerCount; ++j)
        new (&states[j]) BlendingState();
    memory->m_InteruptedTransitionsBlendingStateArray = states;
    float* weights = AllocateAnimationArray<float>(allocator, controller.m_LayerCount);
    memory->m_LayerWeights = weights;

    if (const ValueArrayConstant* parameters = controller.m_Values.Get())
    {
        ValueArray* values = CreateValueArray(*parameters, allocator);
        // The defaults are copied into this instance's own array, so changing a parameter here
        // leaves the shared controller as it was.
        if (const ValueArray* defaults = controller.m_DefaultValues.Get())
            ValueArrayCopy(*defaults, *values);
        memory->m_Values = values;
    }
    else // older data may store no parameters: the machines then test an empty set
        memory->m_Values = NewRecord<ValueArray>(allocator);

    const bool human = AvatarIsHuman(avatar);
    const bool bone = AvatarHasRootMotionBone(avatar);
    for (uint32_t j = 0; j < controller.m_LayerCount; ++j)
    {
        // The weights start from the controller's defaults and are stored per instance, so they
        // can change without affecting the constant.
        weights[j] = controller.m_LayerArray[j]->m_DefaultWeight;
        BlendingState& state = states[j];
        state.m_DynamicValuesBlending = CreateValueArray(animatedValues, allocator);
        state.m_DynamicValuesBlendingMask = CreateValueArrayMask(animatedValues, allocator);
        // Either source of root motion, a human or a bone, needs the motion buffer; the pose
        // buffer is for humans alone.
        if (human || bone)
            state.m_MotionBlending = NewMotionOutput(allocator);
        if (human)
            state.m_HumanPoseBlending = NewHumanPose(allocator);
        state.m_BlendFactor = 0.0f;
    }
    // Memory is made per machine, not per layer: layers that name the same machine share one state
    // machine memory. Three layers on one machine give one entry here.
    for (uint32_t i = 0; i < controller.m_StateMachineCount; ++i)
        memory->m_StateMachineMemory[i] = CreateStateMachineMemory(*controller.m_StateMachineArray[i], allocator);
    return memory;
}

// Walks the arrays by the counts stored in the memory itself, so the controller is not needed for
// the teardown. What the entries point at is released before the arrays that hold them.
void DestroyControllerMemory(ControllerMemory* memory, AnimationAllocator& allocator)
{
    if (memory == nullptr)
        return;
    BlendingState* states = memory->m_InteruptedTransitionsBlendingStateArray.Get();
    for (uint32_t j = 0; states != nullptr && j < memory->m_LayerCount; ++j)
    {
        DestroyValueArray(states[j].m_DynamicValuesBlending.Get(), allocator);
        DestroyValueArrayMask(states[j].m_DynamicValuesBlendingMask.Get(), allocator);
        Free(states[j].m_MotionBlending.Get(), allocator);
        Free(states[j].m_HumanPoseBlending.Get(), allocator);
    }
    OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get();
    for (uint32_t i = 0; machines != nullptr && i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(machines[i].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    Free(memory->m_LayerWeights.Get(), allocator);
    Free(states, allocator);
    Free(machines, allocator);
    allocator.Deallocate(memory);
}

// Creates the arrays but leaves every pointer in them null; CreateControllerScratch fills the
// slots. The motion array is omitted when there is no root motion and no human, and the pose array
// when there is no human, so both must be tested before use.
MotionBlendScratch* CreateMotionBlendScratch(uint32_t slotCount, bool rootMotion, bool humanoid, AnimationAllocator& allocator)
{
    MotionBlendScratch* scratch = NewRecord<MotionBlendScratch>(allocator);
    scratch->m_Count = slotCount;
    scratch->m_Values = ZeroedArray<ValueArray*>(allocator, slotCount, 8);
    scratch->m_Weights = ZeroedArray<float>(allocator, slotCount);
    if (rootMotion || humanoid)
        scratch->m_Motions = ZeroedArray<MotionOutput*>(allocator, slotCount, 8);
    if (humanoid)
        scratch->m_HumanPoses = ZeroedArray<HumanPose*>(allocator, slotCount, 8);
    return scratch;
}

// Releases the slot contents as well as the arrays, though the contents were created by
// CreateControllerScratch. Each array is tested on its own because the optional ones may be
// absent.
void DestroyMotionBlendScratch(MotionBlendScratch* scratch, AnimationAllocator& allocator)
{
    if (scratch == nullptr)
        return;
    for (uint32_t i = 0; i < scratch->m_Count; ++i)
    {
        if (scratch->m_Values != nullptr)
            DestroyValueArray(scratch->m_Values[i], allocator);
        if (scratch->m_Motions != nullptr)
            Free(scratch->m_Motions[i], allocator);
        if (scratch->m_HumanPoses != nullptr)
            Free(scratch->m_HumanPoses[i], allocator);
    }
    Free(scratch->m_Values, allocator);
    Free(scratch->m_Motions, allocator);
    Free(scratch->m_HumanPoses, allocator);
    Free(scratch->m_Weights, allocator);
    allocator.Deallocate(scratch);
}

// Needs a clip set from CreateLayerClipSet for the same controller, since its slot count sizes the
// workspaces, outputs, motion slots and clip infos.
ControllerScratch* CreateControllerScratch(const ControllerConstant& controller, const AvatarConstant& avatar,
                                           const LayerClipSet& clipSet, const ValueArrayConstant& animatedValues,
                                           AnimationAllocator& allocator)
{
    ControllerScratch* scratch = NewRecord<ControllerScratch>(allocator);
    const uint32_t machines = controller.m_StateMachineCount;
    const uint32_t slots = clipSet.m_MotionSlotCount;
    scratch->m_StateMachineCount = machines;
    scratch->m_StateMachineWorkspaces = ZeroedArray<StateMachineWorkspace*>(allocator, machines, 8);
    scratch->m_StateMachineOutputs = ZeroedArray<StateMachineOutput*>(allocator, machines, 8);
    // One weight buffer serves all machines, so it is sized for the largest number of motion sets:
    // machines with 1, 3 and 2 sets give a length of 3.
    uint32_t motionSets = 0;
    for (uint32_t i = 0; i < machines; ++i)
        motionSets = std::max(motionSets, controller.m_StateMachineArray[i]->m_MotionSetCount);
    scratch->m_MotionSetWeights = ZeroedArray<float>(allocator, motionSets);
    for (uint32_t i = 0; i < machines; ++i)
    {
        const StateMachineConstant& machine = *controller.m_StateMachineArray[i];
        scratch->m_StateMachineWorkspaces[i] = CreateStateMachineWorkspace(machine, slots, allocator);
        // The workspace refers to the controller's own parameter list, so the controller must
        // outlive the scratch.
        if (scratch->m_StateMachineWorkspaces[i] != nullptr)
            scratch->m_StateMachineWorkspaces[i]->m_ValuesConstant = controller.m_Values.Get();
        scratch->m_StateMachineOutputs[i] = CreateStateMachineOutput(machine, slots, allocator);
    }

    const bool human = AvatarIsHuman(avatar);
    const bool rootMotion = human || AvatarHasRootMotionBone(avatar);
    MotionBlendScratch* motionSlots = CreateMotionBlendScratch(slots, rootMotion, human, allocator);
    // Each slot gets its own full value array, plus a motion and a pose under the same conditions
    // that decided whether those arrays exist.
    for (uint32_t k = 0; k < slots; ++k)
    {
        motionSlots->m_Values[k] = CreateValueArray(animatedValues, allocator);
        if (rootMotion)
            motionSlots->m_Motions[k] = NewMotionOutput(allocator);
        if (human)
            motionSlots->m_HumanPoses[k] = NewHumanPose(allocator);
    }
    scratch->m_MotionSlots = motionSlots;

    scratch->m_LayerValues = CreateValueArray(animatedValues, allocator);
    if (rootMotion)
        scratch->m_LayerMotion = NewMotionOutput(allocator);
    if (human)
        scratch->m_LayerHumanPose = NewHumanPose(allocator);
    scratch->m_BlendValues0 = CreateValueArray(animatedValues, allocator);
    scratch->m_BlendValues1 = CreateValueArray(animatedValues, allocator);
    // Without room for every layer's slots the evaluation keeps no clip infos rather than too few.
    const uint64_t infoCount = uint64_t(controller.m_LayerCount) * slots;
    // The product is formed in 64 bits so that the limit can be tested: 3 layers with 8 slots need
    // 24 infos, while 70000 layers with 70000 slots need 4900000000, which exceeds 32 bits and
    // leaves the array null.
    scratch->m_ClipInfos = infoCount <= UINT32_MAX ? AllocateAnimationArray<ClipInfo>(allocator, uint32_t(infoCount)) : nullptr;
    // The capacity is 0 whenever the array is null, so a loop bounded by it, like the one below,
    // does not touch a missing array.
    scratch->m_ClipInfoCapacity = scratch->m_ClipInfos != nullptr ? uint32_t(infoCount) : 0;
    for (uint32_t i = 0; i < scratch->m_ClipInfoCapacity; ++i)
        new (&scratch->m_ClipInfos[i]) ClipInfo();
    scratch->m_BlendMask0 = CreateValueArrayMask(animatedValues, allocator);
    scratch->m_BlendMask1 = CreateValueArrayMask(animatedValues, allocator);
    scratch->m_UntouchedMask = CreateValueArrayMask(animatedValues, allocator);
    return scratch;
}

// Per-machine workspaces and outputs go before the arrays listing them, and the count comes from
// the scratch, so neither the controller nor the clip set is consulted.
void DestroyControllerScratch(ControllerScratch* scratch, AnimationAllocator& allocator)
{
    if (scratch == nullptr)
        return;
    for (uint32_t i = 0; i < scratch->m_StateMachineCount; ++i)
    {
        if (scratch->m_StateMachineWorkspaces != nullptr)
            DestroyStateMachineWorkspace(scratch->m_StateMachineWorkspaces[i], allocator);
        if (scratch->m_StateMachineOutputs != nullptr)
            DestroyStateMachineOutput(scratch->m_StateMachineOutputs[i], allocator);
    }
    DestroyMotionBlendScratch(scratch->m_MotionSlots, allocator);
    DestroyValueArray(scratch->m_LayerValues.Get(), allocator);
    Free(scratch->m_LayerMotion.Get(), allocator);
    Free(scratch->m_LayerHumanPose.Get(), allocator);
    Free(scratch->m_ClipInfos, allocator);
    Free(scratch->m_MotionSetWeights, allocator);
    Free(scratch->m_StateMachineWorkspaces, allocator);
    Free(scratch->m_StateMachineOutputs, allocator);
    DestroyValueArray(scratch->m_BlendValues0, allocator);
    DestroyValueArray(scratch->m_BlendValues1, allocator);
    DestroyValueArrayMask(scratch->m_BlendMask0, allocator);
    DestroyValueArrayMask(scratch->m_BlendMask1, allocator);
    DestroyValueArrayMask(scratch->m_UntouchedMask, allocator);
    allocator.Deallocate(scratch);
}

// Counts and allocates the clip slots but leaves them empty. The layer masks start as null and the
// animated values are not set here either; all of these are filled in later, yet
// DestroyLayerClipSet releases the masks and the animated values.
LayerClipSet* CreateLayerClipSet(const ControllerConstant& controller, AnimationAllocator& allocator)
{
    LayerClipSet* clipSet = NewRecord<LayerClipSet>(allocator);
    const uint32_t layers = controller.m_LayerCount;
    clipSet->m_LayerCount = layers;
    const ValueArrayConstant* parameters = controller.m_Values.Get();
    clipSet->m_ParameterCount = parameters != nullptr ? parameters->m_Count : 0;
    clipSet->m_ParameterValueIndex = AllocateAnimationArray<int32_t>(allocator, clipSet->m_ParameterCount);
    // Filled with -1 rather than zeroed, because 0 would be a valid index and would read as a link
    // to the first value.
    for (uint32_t i = 0; i < clipSet->m_ParameterCount; ++i)
        clipSet->m_ParameterValueIndex[i] = -1;
    clipSet->m_ClipCounts = ZeroedArray<uint32_t>(allocator, layers);
    clipSet->m_Clips = ZeroedArray<LayerClipSlot*>(allocator, layers, 8);
    clipSet->m_LayerMasks = ZeroedArray<ValueArrayMask*>(allocator, layers, 8);

    uint32_t largestLeafCount = 0;
    for (uint32_t j = 0; j < layers; ++j)
    {
        const LayerConstant& layer = *controller.m_LayerArray[j];
        // A layer without a machine keeps a clip count of 0 and a null slot array.
        const StateMachineConstant* machine = LayerStateMachine(controller, layer);
        if (machine == nullptr)
            continue;
        uint32_t clipCount = 0;
        const uint32_t motionSet = layer.m_StateMachineMotionSetIndex;
        // The slots of a layer are the leaves of all its states for the layer's motion set. Two
        // states with 2 and 3 leaves give 5 slots, and leaf k of a state lies at its m_IndexOffset
        // plus k.
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine->m_StateConstantArray[s];
            if (motionSet < state.m_MotionSetCount)
                clipCount += state.m_LeafInfoArray[motionSet].m_Count;
            // All blend trees of the state are considered here, not just the one for this layer's
            // motion set, so the largest count covers every tree of the machines in use.
            for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
                if (const BlendTreeConstant* tree = state.m_BlendTreeConstantArray[t].Get())
                    largestLeafCount = std::max(largestLeafCount, CountBlendTreeLeaves(*tree));
        }
        clipSet->m_ClipCounts[j] = clipCount;
        LayerClipSlot* slots = AllocateAnimationArray<LayerClipSlot>(allocator, clipCount, 8);
        for (uint32_t k = 0; k < clipCount; ++k)
            new (&slots[k]) LayerClipSlot();
        clipSet->m_Clips[j] = slots;
    }
    // Twice the largest leaf count, with a floor of 2: a largest tree of 5 leaves gives 10 slots,
    // while 0 or 1 leaf gives 2.
    clipSet->m_MotionSlotCount = 2 * largestLeafCount > 2 ? 2 * largestLeafCount : 2;
    return clipSet;
}

void DestroyLayerClipSet(LayerClipSet* clipSet, AnimationAllocator& allocator)
{
    if (clipSet == nullptr)
        return;
    Free(clipSet->m_ClipCounts, allocator);
    // Masks are released for every layer, including those without clip slots.
    for (uint32_t j = 0; j < clipSet->m_LayerCount; ++j)
    {
        if (clipSet->m_Clips != nullptr && clipSet->m_Clips[j] != nullptr)
        {
            // The index arrays and integer tables of the slots are the binding cache's, released with it.
            Free(clipSet->m_Clips[j], allocator);
        }
        if (clipSet->m_LayerMasks != nullptr)
            DestroyValueArrayMask(clipSet->m_LayerMasks[j], allocator);
    }
    Free(clipSet->m_Clips, allocator);
    Free(clipSet->m_ParameterValueIndex, allocator);
    Free(clipSet->m_LayerMasks, allocator);
    // The clip set owns the animated value list, so evaluation sets built from that list must not
    // use it after this call.
    DestroyValueArrayConstant(clipSet->m_AnimatedValues, allocator);
    allocator.Deallocate(clipSet);
}

// With useSlotCurveCount the memories are sized by the curve count stored in each slot, so the
// slots must be bound beforehand; otherwise the clip's own count is used.
LayerClipMemories* CreateLayerClipMemories(const LayerClipSet& clipSet, bool useSlotCurveCount, AnimationAllocator& allocator)
{
    LayerClipMemories* memories = NewRecord<LayerClipMemories>(allocator);
    const uint32_t layers = clipSet.m_LayerCount;
    memories->m_LayerCount = layers;
    memories->m_ClipCounts = ZeroedArray<uint32_t>(allocator, layers);
    memories->m_Memories = ZeroedArray<ClipMemory**>(allocator, layers, 8);
    uint32_t largest = 0;
    for (uint32_t j = 0; j < layers; ++j)
    {
        const uint32_t count = clipSet.m_ClipCounts[j];
        // The counts are copied so that DestroyLayerClipMemories can walk the arrays without the
        // clip set.
        memories->m_ClipCounts[j] = count;
        ClipMemory** layerMemories = ZeroedArray<ClipMemory*>(allocator, count, 8);
        memories->m_Memories[j] = layerMemories;
        for (uint32_t k = 0; k < count; ++k)
        {
            const LayerClipSlot& slot = clipSet.m_Clips[j][k];
            // A slot can be empty, or its muscle clip can lack the inner clip. Either way its
            // memory stays null and it does not affect the output size.
            const Clip* clip = slot.m_Clip != nullptr ? slot.m_Clip->m_Clip.Get() : nullptr;
            if (clip == nullptr)
                continue;
            const uint32_t curves = useSlotCurveCount ? slot.m_CurveCount : GetClipCurveCount(*clip);
            layerMemories[k] = CreateClipMemoryForCount(*clip, curves, allocator);
            largest = std::max(largest, curves);
        }
    }
    // One output is shared by all clips and sized for the one with the most curves: 12, 40 and 7
    // curves give room for 40. With no clips at all the size is 0.
    memories->m_Output = CreateClipOutputForCount(largest, allocator);
    return memories;
}

void DestroyLayerClipMemories(LayerClipMemories* memories, AnimationAllocator& allocator)
{
    if (memories == nullptr)
        return;
    // The conditions allow for a missing outer array and for a missing array of a single layer.
    for (uint32_t j = 0; memories->m_Memories != nullptr && j < memories->m_LayerCount; ++j)
    {
        ClipMemory** layerMemories = memories->m_Memories[j];
        for (uint32_t k = 0; layerMemories != nullptr && k < memories->m_ClipCounts[j]; ++k)
            DestroyClipMemory(layerMemories[k], allocator);
        Free(layerMemories, allocator);
    }
    Free(memories->m_ClipCounts, allocator);
    Free(memories->m_Memories, allocator);
    DestroyClipOutput(memories->m_Output, allocator);
    allocator.Deallocate(memories);
}

ClipMotionArgs* CreateClipMotionArgs(const AvatarConstant*, AnimationAllocator& allocator)
{
    return NewRecord<ClipMotionArgs>(allocator);
}

// Writes the length of each leaf's clip into the blend tree memory of its state. The clips must
// already be in the slots, and the controller memory must exist; if a slot's clip changes, the
// durations are stale until this runs again.
void StoreLeafDurations(const ControllerConstant& controller, const LayerClipSet& clipSet, ControllerMemory& memory)
{
    for (uint32_t j = 0; j < controller.m_LayerCount && j < clipSet.m_LayerCount; ++j)
    {
        const LayerConstant& layer = *controller.m_LayerArray[j];
        const StateMachineConstant* machine = LayerStateMachine(controller, layer);
        if (machine == nullptr)
            continue;
        // LayerStateMachine has already refused indices past the controller's machine count, which
        // is also the length of this memory array.
        const StateMachineMemory* machineMemory = memory.m_StateMachineMemory[layer.m_StateMachineIndex].Get();
        if (machineMemory == nullptr)
            continue;
        const uint32_t motionSet = layer.m_StateMachineMotionSetIndex;
        for (uint32_t s = 0; s < machine->m_StateConstantCount && s < machineMemory->m_StateMemoryCount; ++s)
        {
            const StateConstant& state = *machine->m_StateConstantArray[s];
            if (motionSet >= state.m_MotionSetCount)
                continue;
            BlendTreeMemory* treeMemory = GetStateBlendTreeMemory(state, *machineMemory->m_StateMemoryArray[s], motionSet);
            if (treeMemory == nullptr)
                continue;
            const LeafInfoConstant& leaves = state.m_LeafInfoArray[motionSet];
            // Stops at the shorter of the leaf list and the tree's node count, so the write below
            // stays inside the duration array.
            for (uint32_t k = 0; k < leaves.m_Count && k < treeMemory->m_NodeCount; ++k)
            {
                const uint32_t slotIndex = leaves.m_IndexOffset + k;
                // A leaf whose slot is out of range or empty gets 0, replacing any earlier value.
                // With offset 4 and k 1 the clip comes from slot 5; if it runs from 0.5 to 2.0,
                // the stored duration is 1.5.
                float duration = 0.0f;
                if (slotIndex < clipSet.m_ClipCounts[j])
                    if (const ClipMuscleConstant* clip = clipSet.m_Clips[j][slotIndex].m_Clip)
                        duration = clip->m_StopTime - clip->m_StartTime;
                treeMemory->m_NodeDurationArray[k] = duration;
            }
        }
    }
}

void CreateAvatarEvaluationSet(AnimatorEvaluationSet& set, AvatarConstant* avatar, bool hasTransformHierarchy,
                               const xform& animatorLocalX, AnimationAllocator& allocator)
{
    // With no avatar given, the set makes an empty one with no bone and remembers that it owns it.
    // An avatar passed in stays the caller's and must outlive the set.
    set.m_OwnsAvatarConstant = avatar == nullptr;
    set.m_AvatarConstant = avatar != nullptr
                               ? avatar
                               : CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, XformIdentity(), allocator);
    // The four records below are made from m_AvatarConstant, so it has to be set first, whichever
    // way it was obtained.
    set.m_AvatarMemory = CreateAvatarRuntimeMemory(set.m_AvatarConstant, allocator);
    set.m_Input = CreateAnimatorFrameInput(set.m_AvatarConstant, allocator);
    set.m_AvatarScratch = CreateAvatarScratch(*set.m_AvatarConstant, allocator);
    set.m_Output = CreateAnimatorFrameOutput(*set.m_AvatarConstant, hasTransformHierarchy, allocator);
    // Just x, y and z are taken from the translation and scale; the fourth lanes are fixed at 0
    // and 1 so that stray values in them are not carried along.
    set.m_AvatarMemory->m_AvatarX = xform(float4(animatorLocalX.t.x(), animatorLocalX.t.y(), animatorLocalX.t.z(), 0.0f),
                                          animatorLocalX.q,
                                          float4(animatorLocalX.s.x(), animatorLocalX.s.y(), animatorLocalX.s.z(), 1.0f));
}

// Takes the layout from the clip set's own animated values, which must therefore be present, and
// sizes the clip memories by the curve counts in the slots.
void CreateControllerEvaluationSet(AnimatorEvaluationSet& set, const ControllerConstant& controller,
                                   const LayerClipSet& clipSet, AnimationAllocator& allocator)
{
    CreateControllerEvaluationSet(set, controller, clipSet, *clipSet.m_AnimatedValues, true, allocator);
}

// Works on a set already filled by CreateAvatarEvaluationSet, because it writes through the avatar
// memory, scratch, output and input without null checks. The value layout passed in is used for
// the memory, scratch and output alike, so their arrays match entry for entry.
void CreateControllerEvaluationSet(AnimatorEvaluationSet& set, const ControllerConstant& controller,
                                   const LayerClipSet& clipSet, const ValueArrayConstant& animated, bool useSlotCurveCount,
                                   AnimationAllocator& allocator)
{
    // The controller is referenced, not owned; destroying the set leaves it alone.
    set.m_ControllerConstant = &controller;
    set.m_ControllerMemory = CreateControllerMemory(controller, *set.m_AvatarConstant, animated, allocator);
    // A second pointer to the same memory. It is released once, through m_ControllerMemory of the
    // set.
    set.m_AvatarMemory->m_ControllerMemory = set.m_ControllerMemory;
    set.m_ClipMemories = CreateLayerClipMemories(clipSet, useSlotCurveCount, allocator);
    set.m_AvatarScratch->m_ControllerScratch = CreateControllerScratch(controller, *set.m_AvatarConstant, clipSet, animated, allocator);
    set.m_Output->m_Values = CreateValueArray(animated, allocator);
    // One request per layer, starting zeroed.
    set.m_Input->m_GotoStateArray = ZeroedArray<StateGotoRequest>(allocator, controller.m_LayerCount);
    // Comes last because it writes into the state machine memories created above.
    StoreLeafDurations(controller, clipSet, *set.m_ControllerMemory);
}

// The hook runs after the clip and controller memories are gone but before the rest, so it may
// still read the avatar records, scratch, input and output, but must not follow the pointers to
// those two memories.
void DestroyAnimatorEvaluationSet(AnimatorEvaluationSet& set, ReleaseBindingsHook releaseBindings, void* context,
                                  AnimationAllocator& allocator)
{
    DestroyLayerClipMemories(set.m_ClipMemories, allocator);
    DestroyControllerMemory(set.m_ControllerMemory, allocator);
    if (releaseBindings != nullptr)
        releaseBindings(set, context);
    // The controller scratch is reachable only through the avatar scratch, so it must go before
    // that record is released below.
    if (set.m_AvatarScratch != nullptr)
        DestroyControllerScratch(set.m_AvatarScratch->m_ControllerScratch, allocator);
    DestroyAnimatorFrameOutput(set.m_Output, allocator);
    DestroyAnimatorFrameInput(set.m_Input, allocator);
    AnimationAllocator::DeallocateIfNotNull(set.m_AvatarMemory, allocator);
    DestroyAvatarScratch(set.m_AvatarScratch, allocator);
    // Frees just the empty avatar that CreateAvatarEvaluationSet made itself; a shared avatar is
    // left to its owner.
    if (set.m_OwnsAvatarConstant)
        DestroyAvatarConstant(set.m_AvatarConstant, allocator);
    // Replaces the freed pointers with those of a fresh set, so the caller's object does not keep
    // stale addresses.
    set = AnimatorEvaluationSet();
}
