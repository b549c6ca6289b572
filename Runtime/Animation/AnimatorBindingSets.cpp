/*
 * Ties an animator's avatar and controller to the live transforms below a root, then copies
 * evaluated values and poses into them. A creator hashes the hierarchy into records, matches them
 * against binding paths and avatar nodes, and allocates a binding set holding target pointers,
 * default values and change masks. Slots and node indices fixed at creation are the contract with
 * the writers, which index the value arrays and poses by them. Each set registers its own address
 * with its targets, so a destroyed object drops out of the set, and the destroy functions must
 * unregister before freeing. Most writers store straight into transform fields and send no
 * message, so a Notify call has to follow them.
 */
#include "Runtime/Animation/AnimatorBindingSets.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Core/AnimationMath.h"
#include "Runtime/Animation/Core/EvaluationHelpers.h"
#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

namespace
{
constexpr float kDefaultTolerance = 0.00001f;

// One transform found below the root, in parent-before-children order. The search functions return
// the first match, so that order decides between duplicates.
struct HierarchyRecord
{
    // Finished hash of the path relative to the root. The root itself has the hash of an empty
    // path.
    uint32_t path;
    // Borrowed pointer; the records live only while a binding set is being created.
    Transform* transform;
    // Avatar node index, or -1 when the avatar has no match for this transform.
    int32_t node;
};
using HierarchyRecords = std::vector<HierarchyRecord>;

// Returns the position in the name ID array, which callers then use as a skeleton node index, so
// the two must run in parallel. The scan is linear and yields -1 when nothing matches.
int32_t FindNameID(const AvatarConstant& avatar, uint32_t hash)
{
    for (uint32_t i = 0; i < avatar.m_SkeletonNameIDCount; ++i)
        if (avatar.m_SkeletonNameIDArray[i] == hash)
            return static_cast<int32_t>(i);
    return -1;
}

// An avatar without a skeleton behaves like one that lacks the path: both give -1.
int32_t FindAvatarNode(const AvatarConstant& avatar, uint32_t pathHash)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    return skeleton != nullptr ? SkeletonFindNode(*skeleton, pathHash) : -1;
}

// Walks depth first, carrying the unfinished hash down so that a child only adds its own name. For
// root, Hips and Spine the hashed paths are "", "Hips" and "Hips/Spine". With byPath the node
// comes from the skeleton's own lookup, otherwise from the name ID array.
void CollectHierarchyBindings(Transform& transform, uint32_t running, HierarchyRecords& records, const AvatarConstant& avatar,
                              bool byPath)
{
    const uint32_t path = Crc32Finish(running);
    // The record is pushed before the children are visited, which puts a parent ahead of its
    // descendants and an earlier sibling ahead of a later one.
    records.push_back({path, &transform, byPath ? FindAvatarNode(avatar, path) : FindNameID(avatar, path)});
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChildPtr(i);
        // A null child is skipped together with whatever would lie below it.
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        // The running hash is passed on, not the finished one in path, because a finished value
        // can't be continued. The separator is left out below the root, so a direct child hashes
        // as its bare name.
        CollectHierarchyBindings(*child, ContinueBindingHash(running, '/', name, std::strlen(name)), records, avatar, byPath);
    }
}

HierarchyRecords CollectRecords(Transform& root, const AvatarConstant& avatar, bool byPath)
{
    HierarchyRecords records;
    CollectHierarchyBindings(root, Crc32Init(), records, avatar, byPath);
    return records;
}

// When siblings share a name their paths hash alike, and the one that comes first in the hierarchy
// is bound.
int32_t FindRecordByPath(const HierarchyRecords& records, uint32_t path)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].path == path)
            return static_cast<int32_t>(i);
    return -1;
}

// Callers must rule out -1 beforehand: it would match the first record that has no avatar node.
int32_t FindRecordByNode(const HierarchyRecords& records, int32_t node)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].node == node)
            return static_cast<int32_t>(i);
    return -1;
}

// Reads the transform's present local value. Attribute 2 is rotation and 1 is position, while
// other values fall through to scale. The fourth component of a vector is set to 0, so out is
// filled completely.
void TransformDefault(const Transform& t, uint32_t attribute, float out[4])
{
    if (attribute == 2)
    {
        const Quaternionf& q = t.GetLocalRotation();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return;
    }
    const Vector3f& v = attribute == 1 ? t.GetLocalPosition() : t.GetLocalScale();
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = 0.0f;
}

// Pose counterpart of TransformDefault, taking the value from a node of the avatar's default pose.
// All four lanes are copied, but for positions and scales the caller compares only three.
void PoseDefault(const xform& x, uint32_t attribute, float out[4])
{
    const float4& v = attribute == 1 ? x.t : (attribute == 2 ? x.q : x.s);
    for (int i = 0; i < 4; ++i)
        out[i] = v[i];
}

// Finds how many leading transform bindings must be written. Varying ones always count; a constant
// one matters only if its value differs from the default. The result is a prefix length, so it
// reaches to the last differing constant. With 2 varying bindings out of 5 and only index 3
// differing, it is 4: index 2 is kept although equal, index 4 is dropped.
uint32_t GetTransformBindingWriteCount(const HierarchyRecords& records, const AnimationSetBindings& bindings,
                                       const std::vector<int32_t>* recordOfBinding, const AvatarConstant& avatar,
                                       bool hierarchy)
{
    uint32_t result = bindings.varyingTransformCount;
    // Position in the packed constant values, which hold 3 floats for a position or scale and 4
    // for a rotation. Position, rotation, scale therefore start at 0, 3 and 7.
    uint32_t offset = 0;
    const SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    for (uint32_t i = bindings.varyingTransformCount; i < bindings.transformBindingCount; ++i)
    {
        const TransformBindingKey& key = bindings.transformBindings[i];
        const uint32_t n = key.attribute == 2 ? 4 : 3;
        float defaults[4];
        bool known = false;
        if (hierarchy)
        {
            // recordOfBinding is read only in hierarchy mode, which is why the optimized creator
            // may pass null.
            const int32_t record = (*recordOfBinding)[i];
            if (record != -1)
            {
                TransformDefault(*records[record].transform, key.attribute, defaults);
                known = true;
            }
        }
        else
        {
            const int32_t node = FindAvatarNode(avatar, key.path);
            // The pose may be absent or shorter than the skeleton. The default then stays unknown,
            // and the binding does not extend the count by itself.
            if (node != -1 && pose != nullptr && static_cast<uint32_t>(node) < pose->m_Count)
            {
                PoseDefault(pose->m_X[node], key.attribute, defaults);
                known = true;
            }
        }
        if (known && offset + n <= bindings.constantValueCount)
        {
            // The test is a negated "less than" so that a NaN on either side counts as different
            // and keeps the binding. Rotations are compared by component, so q and -q also count
            // as different, although they are the same rotation.
            for (uint32_t c = 0; c < n; ++c)
                if (!(std::fabs(defaults[c] - bindings.constantValues[offset + c]) < kDefaultTolerance))
                    result = i + 1;
        }
        // Advances even when the default was unknown; otherwise the later constants would be read
        // from the wrong place.
        offset += n;
    }
    return result;
}

template<typename T>
T* ZeroedArray(AnimationAllocator& allocator, uint32_t count)
{
    // The allocator hands out raw memory, so each element is value-initialized in place: pointers
    // become null and structs get their member defaults.
    T* array = AllocateAnimationArray<T>(allocator, count, 8);
    for (uint32_t i = 0; i < count; ++i)
        new (&array[i]) T();
    return array;
}

// Builds the controller's view of the values for one avatar. The avatar, controller and clip set
// are only pointed to and must outlive the result; the value arrays, the node map and the layer
// flags are allocated here and freed by DestroyControllerBindings. The count n may be smaller than
// the number of animated values when trailing constants were dropped.
ControllerBindings* CreateControllerBindings(const ControllerConstant& controller, const LayerClipSet& clipSet,
                                             const ValueArrayConstant& animatedValues, uint32_t n, const AvatarConstant& avatar,
                                             AnimationAllocator& allocator)
{
    ControllerBindings* bindings = AllocateAnimationRecord<ControllerBindings>(allocator, 8);
    bindings->m_Avatar = &avatar;
    bindings->m_Controller = &controller;
    bindings->m_ClipSet = &clipSet;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // The map has one triple per skeleton node and is filled in later by FinishGenericBindingSet.
    // Without nodes it isn't allocated, so its users test for null.
    if (skeleton != nullptr && skeleton->m_Count != 0)
        bindings->m_SkeletonTQSMap = ZeroedArray<SkeletonValueTriple>(allocator, skeleton->m_Count);
    ValueArrayConstant* values = CopyValueArrayConstant(animatedValues, n, allocator);
    bindings->m_Values = values;
    // Laid out from the trimmed copy, not from animatedValues, so that slots in the defaults and
    // in the values agree.
    bindings->m_DefaultValues = CreateValueArray(*values, allocator);
    if (controller.m_LayerCount != 0)
    {
        bool* flags = AllocateAnimationArray<bool>(allocator, controller.m_LayerCount, 1);
        // Stays 0 when the avatar names no valid root motion bone, and the masks are then searched
        // for 0.
        uint32_t key = 0;
        if (avatar.m_RootMotionBoneIndex != -1 && skeleton != nullptr &&
            static_cast<uint32_t>(avatar.m_RootMotionBoneIndex) < skeleton->m_Count)
            key = skeleton->m_ID[avatar.m_RootMotionBoneIndex];
        for (uint32_t j = 0; j < controller.m_LayerCount; ++j)
        {
            // A layer without a mask, or with one that doesn't list the bone, keeps false. The
            // first entry with the bone's hash decides, and it needs a weight above zero.
            flags[j] = false;
            const SkeletonMask* mask = controller.m_LayerArray[j]->m_SkeletonMask.Get();
            for (uint32_t e = 0; mask != nullptr && e < mask->m_Count; ++e)
                if (mask->m_Data[e].m_PathHash == key)
                {
                    flags[j] = mask->m_Data[e].m_Weight > 0.0f;
                    break;
                }
        }
        bindings->m_LayerRootMotionBone = flags;
    }
    return bindings;
}

// Position, rotation and scale slots counted separately, in transform-binding order.
struct KindCounters
{
    // Starts at -1 because Advance increments before returning, which makes the first slot of a
    // kind 0. Attributes 1, 1, 2, 3, 1 give slots 0, 1, 0, 0, 2.
    int32_t next[3] = {-1, -1, -1};
    // The attribute must be 1, 2 or 3, since it indexes next directly.
    int32_t Advance(uint32_t attribute) { return ++next[attribute - 1]; }
};

// Stores the slot within the array of its own kind, not the index of the binding. Attributes other
// than 1 and 2 are taken as scale.
void SetTriple(SkeletonValueTriple& triple, uint32_t attribute, int32_t slot)
{
    if (attribute == 1)
        triple.m_PositionIndex = slot;
    else if (attribute == 2)
        triple.m_RotationIndex = slot;
    else
        triple.m_ScaleIndex = slot;
}

// Calls f(transform, attribute, value slot) for each bound transform value; the slot counters of
// the three kinds advance for unbound values too.
template<typename F>
void ForEachBoundTransformValue(const GenericBindingSet& set, F f)
{
    KindCounters counters;
    for (uint32_t i = 0; i < set.transformValueCount; ++i)
    {
        const BoundValue& bound = set.transformValues[i];
        // For transform values bindType holds the attribute from 1 to 3, not a BoundValueType.
        const uint32_t attribute = static_cast<uint32_t>(bound.bindType);
        if (attribute < 1 || attribute > 3)
            continue;
        const int32_t slot = counters.Advance(attribute);
        if (bound.targetObject != nullptr)
            f(*static_cast<Transform*>(bound.targetObject), attribute, static_cast<uint32_t>(slot));
    }
}

// Fills the defaults in layers: transform values first, then bound floats and object references,
// then the controller's own defaults. It needs finished controller bindings, and without a
// hierarchy also the filled node triples, because the pose is distributed through them.
void InitControllerDefaultValues(const AvatarConstant& avatar, GenericBindingSet& set, bool hierarchy)
{
    ControllerBindings& cb = *set.controllerBindings;
    ValueArray& defaults = *const_cast<ValueArray*>(cb.m_DefaultValues);
    if (hierarchy)
    {
        // The transforms' current local values become the defaults, so what the objects hold at
        // bind time matters. The count checks keep a slot from landing outside the trimmed arrays.
        ForEachBoundTransformValue(set, [&](Transform& t, uint32_t attribute, uint32_t slot) {
            float v[4];
            TransformDefault(t, attribute, v);
            const float4 value(v[0], v[1], v[2], v[3]);
            if (attribute == 1 && slot < defaults.m_PositionCount)
                defaults.m_PositionValues[slot] = value;
            else if (attribute == 2 && slot < defaults.m_QuaternionCount)
                defaults.m_QuaternionValues[slot] = value;
            else if (attribute == 3 && slot < defaults.m_ScaleCount)
                defaults.m_ScaleValues[slot] = value;
        });
    }
    else if (const SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get())
    {
        // No node map means no skeleton nodes, so there is nothing to take from the pose.
        if (cb.m_SkeletonTQSMap != nullptr)
            ValuesFromSkeletonPose(avatar.m_AvatarSkeleton->m_Count, *pose, cb.m_SkeletonTQSMap, defaults);
    }
    // Float binding i uses float slot i directly, with no counter. An unbound value keeps what
    // CreateValueArray gave it.
    for (uint32_t i = 0; i < set.floatValueCount && i < defaults.m_FloatCount; ++i)
        if (set.floatValues[i].bindType != kBoundValueNone)
            defaults.m_FloatValues[i] = GetBoundFloatValue(set.floatValues[i]);
    for (uint32_t i = 0; i < set.pptrValueCount && i < defaults.m_IntCount; ++i)
        if (set.pptrValues[i].bindType != kBoundValueNone)
            defaults.m_IntValues[i] = GetBoundPPtrValue(set.pptrValues[i]);
    const ControllerConstant& controller = *cb.m_Controller;
    // Runs last, so the controller's defaults win wherever the scatter writes to a slot that was
    // filled above.
    if (controller.m_Values.Get() != nullptr && controller.m_DefaultValues.Get() != nullptr)
        ValueArrayScatter(*controller.m_Values, *controller.m_DefaultValues, *cb.m_Values, defaults,
                          cb.m_ClipSet->m_ParameterValueIndex);
}

// transformCount is the number of values to be written to transforms, which can be below the
// binding count and is 0 for an optimized hierarchy. Floats and object references get an entry for
// every binding, bound or not, so that indices keep matching the value arrays.
GenericBindingSet* AllocateGenericBindingSet(const AnimationSetBindings& bindings, uint32_t transformCount,
                                             AnimationAllocator& allocator)
{
    GenericBindingSet* set = AllocateAnimationRecord<GenericBindingSet>(allocator, 8);
    set->transformValueCount = transformCount;
    set->transformValues = ZeroedArray<BoundValue>(allocator, transformCount);
    set->floatValueCount = bindings.floatBindingCount;
    set->floatValues = ZeroedArray<BoundValue>(allocator, bindings.floatBindingCount);
    set->pptrValueCount = bindings.pptrBindingCount;
    set->pptrValues = ZeroedArray<BoundValue>(allocator, bindings.pptrBindingCount);
    return set;
}

// Binds the float and object-reference values through recordFor(binding) -> record index or -1.
template<typename RecordFor>
void BindValues(const AnimationSetBindings& bindings, const HierarchyRecords& records, GenericBindingSet& set,
                RecordFor recordFor)
{
    for (uint32_t i = 0; i < bindings.floatBindingCount; ++i)
    {
        BoundValue& bound = set.floatValues[i];
        bound = BoundValue();
        const int32_t record = recordFor(bindings.floatBindings[i]);
        // A failed bind is reset to an empty value, so that later code needs to test only bindType
        // against none.
        if (record != -1 && BindGenericBinding(bindings.floatBindings[i], *records[record].transform, bound) == -1)
            bound = BoundValue();
    }
    for (uint32_t i = 0; i < bindings.pptrBindingCount; ++i)
    {
        BoundValue& bound = set.pptrValues[i];
        bound = BoundValue();
        const int32_t record = recordFor(bindings.pptrBindings[i]);
        if (record != -1 && BindPPtrBinding(bindings.pptrBindings[i], *records[record].transform, bound) == -1)
            bound = BoundValue();
    }
}

// Takes the dropped transform values off the total. With 20 animated values, 12 of them transform
// bindings and 9 kept, 17 remain.
uint32_t AnimatedValueCount(const AnimationSetBindings& bindings, uint32_t writeCount)
{
    const uint32_t all = bindings.clipSet->m_AnimatedValues != nullptr ? bindings.clipSet->m_AnimatedValues->m_Count : 0;
    return all - bindings.transformBindingCount + writeCount;
}

// Looks at every entry instead of stopping at the first, because one object can be the target of
// several values, such as a position and a rotation.
void ClearBoundTarget(BoundValue* values, uint32_t count, Object* object)
{
    for (uint32_t i = 0; i < count; ++i)
        if (values[i].targetObject == object)
            values[i] = BoundValue();
}

// The same object often appears in several values; the check keeps it to one registration per
// callback and set.
void AddCallbackOnce(Object* object, EventManager::EventCallback* callback, void* set)
{
    if (object != nullptr && !object->HasEvent(callback, set))
        object->AddEvent(callback, set);
}

void WriteVector(Vector3f& target, const float4& v)
{
    target = Vector3f(v.x(), v.y(), v.z());
}

// Blended or interpolated quaternions need not have unit length, so the value is normalized before
// it is stored as a rotation.
void WriteRotation(Quaternionf& target, const float4& q)
{
    const float4 n = NormalizeQuat(q);
    target = Quaternionf(n.x(), n.y(), n.z(), n.w());
}

// With childrenOnly the root gets no message of its own; its direct children are told one by one.
// An empty mask sends nothing.
void SendChanged(Transform& root, uint32_t mask, bool childrenOnly)
{
    if (mask == 0)
        return;
    if (!childrenOnly)
    {
        root.SendTransformChanged(mask);
        return;
    }
    for (int32_t i = 0; i < root.GetChildrenCount(); ++i)
        if (Transform* child = root.GetChildPtr(i))
            child->SendTransformChanged(mask);
}
// The controller bindings over the kept values, each written transform value's slot in the triple
// of its avatar node (nodeOf(binding index), -1 for none), the callbacks and the defaults.
template<typename NodeOf>
void FinishGenericBindingSet(GenericBindingSet& set, const AnimationSetBindings& bindings, const AvatarConstant& avatar,
                             const ControllerConstant& controller, uint32_t writeCount, bool hierarchy,
                             AnimationAllocator& allocator, NodeOf nodeOf)
{
    // Comes first because the triples filled below belong to the controller bindings, and the
    // defaults at the end read both.
    set.controllerBindings = CreateControllerBindings(controller, *bindings.clipSet, *bindings.clipSet->m_AnimatedValues,
                                                      AnimatedValueCount(bindings, writeCount), avatar, allocator);
    if (SkeletonValueTriple* triples = const_cast<SkeletonValueTriple*>(set.controllerBindings->m_SkeletonTQSMap))
    {
        KindCounters counters;
        for (uint32_t i = 0; i < writeCount; ++i)
        {
            const uint32_t attribute = bindings.transformBindings[i].attribute;
            // The slot is taken before the node is looked up, so a value without an avatar node
            // still uses up its place and the following ones stay aligned.
            const int32_t slot = counters.Advance(attribute);
            const int32_t node = nodeOf(i);
            if (node != -1)
                SetTriple(triples[node], attribute, slot);
        }
    }
    GenericBindingSet::AddTargetCallbacks(set);
    InitControllerDefaultValues(avatar, set, hierarchy);
}
} // namespace

// For a hierarchy whose bones exist as transforms. The bindings are matched to records by path
// hash, the write count is worked out from the transforms' current values, and the leading
// bindings up to that count become transform values. A path that isn't found leaves a null target
// but keeps its entry.
GenericBindingSet* CreateGenericBindingSet(const AnimationSetBindings& bindings, Transform& root, const AvatarConstant& avatar,
                                           const ControllerConstant& controller, AnimationAllocator& allocator)
{
    const HierarchyRecords records = CollectRecords(root, avatar, true);
    std::vector<int32_t> recordOfBinding(bindings.transformBindingCount);
    for (uint32_t i = 0; i < bindings.transformBindingCount; ++i)
        recordOfBinding[i] = FindRecordByPath(records, bindings.transformBindings[i].path);
    const uint32_t c = GetTransformBindingWriteCount(records, bindings, &recordOfBinding, avatar, true);

    GenericBindingSet* set = AllocateGenericBindingSet(bindings, c, allocator);
    // True when no constant binding has to be written, because each one with a known default
    // already equals it.
    set->skipConstantCurves = c == bindings.varyingTransformCount;
    for (uint32_t i = 0; i < c; ++i)
    {
        BoundValue& bound = set->transformValues[i];
        bound.bindType = static_cast<int32_t>(bindings.transformBindings[i].attribute);
        bound.targetObject = recordOfBinding[i] != -1 ? records[recordOfBinding[i]].transform : nullptr;
        // The mask gathers what will be reported after writing. It is raised only for targets that
        // were found, so a set without bound transforms announces nothing through it.
        if (bound.targetObject != nullptr)
            set->transformChangeMask |= 3 | (bound.bindType == 3 ? 8 : 0);
    }
    BindValues(bindings, records, *set, [&](const GenericBinding& b) { return FindRecordByPath(records, b.path); });

    FinishGenericBindingSet(*set, bindings, avatar, controller, c, true, allocator, [&](uint32_t i) {
        const int32_t record = recordOfBinding[i];
        // Goes through the record, so a node whose transform is absent from the hierarchy gets no
        // triple here, even if the avatar knows the path.
        return record != -1 ? records[record].node : -1;
    });
    return set;
}

// For a hierarchy whose bones aren't all present as transforms. No transform values are bound; the
// animated ones reach the skeleton through the node triples instead, and their defaults come from
// the avatar's pose.
GenericBindingSet* CreateGenericBindingSetOptimized(const AnimationSetBindings& bindings, Transform& root,
                                                    const AvatarConstant& avatar, const ControllerConstant& controller,
                                                    AnimationAllocator& allocator)
{
    const HierarchyRecords records = CollectRecords(root, avatar, false);
    // Still needed although nothing is written to transforms: it sizes the value arrays and
    // decides whether constant curves can be skipped.
    const uint32_t d = GetTransformBindingWriteCount(records, bindings, nullptr, avatar, false);

    GenericBindingSet* set = AllocateGenericBindingSet(bindings, 0, allocator);
    set->skipConstantCurves = d == bindings.varyingTransformCount;
    BindValues(bindings, records, *set, [&](const GenericBinding& b) {
        // The full path need not exist in the reduced hierarchy, so it is first resolved to an
        // avatar node and then to the record carrying that node.
        const int32_t node = FindAvatarNode(avatar, b.path);
        return node != -1 ? FindRecordByNode(records, node) : -1;
    });

    FinishGenericBindingSet(*set, bindings, avatar, controller, d, false, allocator,
                            [&](uint32_t i) { return FindAvatarNode(avatar, bindings.transformBindings[i].path); });
    return set;
}

// Frees what CreateControllerBindings allocated and leaves the avatar, controller and clip set
// alone, as they are only referenced. Null is accepted.
void DestroyControllerBindings(ControllerBindings* bindings, AnimationAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    DestroyValueArray(const_cast<ValueArray*>(bindings->m_DefaultValues), allocator);
    DestroyValueArrayConstant(const_cast<ValueArrayConstant*>(bindings->m_Values), allocator);
    AnimationAllocator::DeallocateIfNotNull(const_cast<SkeletonValueTriple*>(bindings->m_SkeletonTQSMap), allocator);
    AnimationAllocator::DeallocateIfNotNull(const_cast<bool*>(bindings->m_LayerRootMotionBone), allocator);
    allocator.Deallocate(bindings);
}

void DestroyGenericBindingSet(GenericBindingSet* set, AnimationAllocator& allocator)
{
    if (set == nullptr)
        return;
    // Must come before the arrays are freed: the targets are read from them, and an object
    // destroyed later would otherwise call back with a dangling set pointer.
    GenericBindingSet::RemoveTargetCallbacks(*set);
    DestroyControllerBindings(set->controllerBindings, allocator);
    AnimationAllocator::DeallocateIfNotNull(set->transformValues, allocator);
    AnimationAllocator::DeallocateIfNotNull(set->floatValues, allocator);
    AnimationAllocator::DeallocateIfNotNull(set->pptrValues, allocator);
    allocator.Deallocate(set);
}

// The set's address is the callback's user data, so the set must stay where it is until
// RemoveTargetCallbacks has run.
void GenericBindingSet::AddTargetCallbacks(GenericBindingSet& set)
{
    auto add = [&](BoundValue* values, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            AddCallbackOnce(values[i].targetObject, &GenericBindingSet::OnTargetDestroyed, &set);
    };
    add(set.transformValues, set.transformValueCount);
    add(set.floatValues, set.floatValueCount);
    add(set.pptrValues, set.pptrValueCount);
}

void GenericBindingSet::RemoveTargetCallbacks(GenericBindingSet& set)
{
    auto remove = [&](BoundValue* values, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (values[i].targetObject != nullptr)
                values[i].targetObject->RemoveEvent(&GenericBindingSet::OnTargetDestroyed, &set);
    };
    remove(set.transformValues, set.transformValueCount);
    remove(set.floatValues, set.floatValueCount);
    remove(set.pptrValues, set.pptrValueCount);
}

// Called by a target for its events and acts only on the coming destruction. All three arrays are
// searched, since one object can appear in more than one of them.
void GenericBindingSet::OnTargetDestroyed(void* userData, Object* object, int32_t kind)
{
    if (kind != kWillDestroyEvent)
        return;
    GenericBindingSet& set = *static_cast<GenericBindingSet*>(userData);
    ClearBoundTarget(set.transformValues, set.transformValueCount, object);
    ClearBoundTarget(set.floatValues, set.floatValueCount, object);
    ClearBoundTarget(set.pptrValues, set.pptrValueCount, object);
}

// Maps skeleton nodes to transforms for writing a human pose. Only the human bones and the
// ancestors of the first one are bound; other nodes keep a null entry. An avatar without human
// indices thus yields a set that binds nothing.
TransformBindingSet* CreateTransformBindingSet(Transform& root, const AvatarConstant& avatar, AnimationAllocator& allocator)
{
    const HierarchyRecords records = CollectRecords(root, avatar, true);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const uint32_t nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    TransformBindingSet* set = AllocateAnimationRecord<TransformBindingSet>(allocator, 8);
    set->skeletonTransformCount = nodeCount;
    set->skeletonTransforms = ZeroedArray<Transform*>(allocator, nodeCount);
    // Nodes to bind are marked first; a marked entry then takes the first record of its node.
    std::vector<bool> wanted(nodeCount, false);
    const int32_t* humanIndices = avatar.m_HumanSkeletonIndexArray.Get();
    if (avatar.m_HumanSkeletonIndexCount != 0 && humanIndices != nullptr)
    {
        // Climbs from the first human bone to the top of the skeleton. If node 2 has parent 1 and
        // node 1 has parent 0, it marks 2, 1 and 0. The guard ends the walk after nodeCount steps,
        // even if the parent links form a loop.
        for (int32_t node = humanIndices[0], guard = 0; node >= 0 && static_cast<uint32_t>(node) < nodeCount &&
                                                        guard < static_cast<int32_t>(nodeCount);
             node = skeleton->m_Node[node].m_ParentId, ++guard)
            wanted[node] = true;
        for (uint32_t h = 0; h < avatar.m_HumanSkeletonIndexCount; ++h)
            if (humanIndices[h] >= 0 && static_cast<uint32_t>(humanIndices[h]) < nodeCount)
                wanted[humanIndices[h]] = true;
    }
    for (const HierarchyRecord& record : records)
    {
        if (record.node == -1 || !wanted[record.node])
            continue;
        set->skeletonTransforms[record.node] = record.transform;
        // Clearing the mark makes the first record win when several transforms resolve to the same
        // node.
        wanted[record.node] = false;
        set->transformChangeMask = 3;
    }
    TransformBindingSet::AddTargetCallbacks(*set);
    return set;
}

// Collects the direct children of the root that follow a skeleton node. A child is normally driven
// by its own node, but one with a skinned mesh follows the mesh's root bone if the avatar has it.
// A child "Body" with no node of its own and a root bone at node 5 gets ownNode -1 and drivingNode
// 5, and is kept.
TransformBindingSet* CreateTransformBindingSetOptimized(Transform& root, const AvatarConstant& avatar,
                                                        AnimationAllocator& allocator)
{
    const HierarchyRecords records = CollectRecords(root, avatar, false);
    std::vector<ExposedTransform> exposed;
    for (const HierarchyRecord& record : records)
    {
        if (record.transform->GetParent() != &root)
            continue;
        ExposedTransform e;
        e.transform = record.transform;
        e.ownNode = e.drivingNode = record.node;
        GameObject* gameObject = record.transform->GetGameObjectPtr();
        Component* renderer = gameObject != nullptr ? gameObject->QueryComponent(ClassID_SkinnedMeshRenderer) : nullptr;
        Mesh* mesh = renderer != nullptr ? static_cast<SkinnedMeshRenderer*>(renderer)->GetMesh() : nullptr;
        if (mesh != nullptr && mesh->GetRootBoneNameHash() != 0)
        {
            const int32_t node = FindAvatarNode(avatar, mesh->GetRootBoneNameHash());
            // An unknown root bone leaves the child's own node in charge.
            if (node != -1)
                e.drivingNode = node;
        }
        // Children with neither kind of node are left out, so they are never moved by the pose.
        if (e.drivingNode != -1)
            exposed.push_back(e);
    }
    // The entries were gathered in a vector because the array's size must be known before it is
    // allocated.
    TransformBindingSet* set = AllocateAnimationRecord<TransformBindingSet>(allocator, 8);
    set->exposedTransformCount = static_cast<uint32_t>(exposed.size());
    set->exposedTransforms = ZeroedArray<ExposedTransform>(allocator, set->exposedTransformCount);
    for (uint32_t i = 0; i < set->exposedTransformCount; ++i)
        set->exposedTransforms[i] = exposed[i];
    TransformBindingSet::AddTargetCallbacks(*set);
    return set;
}

void DestroyTransformBindingSet(TransformBindingSet* set, AnimationAllocator& allocator)
{
    if (set == nullptr)
        return;
    // Unregister first, for the same reason as in DestroyGenericBindingSet: the targets are read
    // from the arrays freed next.
    TransformBindingSet::RemoveTargetCallbacks(*set);
    AnimationAllocator::DeallocateIfNotNull(set->skeletonTransforms, allocator);
    AnimationAllocator::DeallocateIfNotNull(set->exposedTransforms, allocator);
    allocator.Deallocate(set);
}

// Handles both arrays although each creator fills only one, so the two kinds of set can share it.
void TransformBindingSet::AddTargetCallbacks(TransformBindingSet& set)
{
    for (uint32_t i = 0; i < set.skeletonTransformCount; ++i)
        AddCallbackOnce(set.skeletonTransforms[i], &TransformBindingSet::OnTargetDestroyed, &set);
    for (uint32_t i = 0; i < set.exposedTransformCount; ++i)
        AddCallbackOnce(set.exposedTransforms[i].transform, &TransformBindingSet::OnTargetDestroyed, &set);
}

void TransformBindingSet::RemoveTargetCallbacks(TransformBindingSet& set)
{
    for (uint32_t i = 0; i < set.skeletonTransformCount; ++i)
        if (set.skeletonTransforms[i] != nullptr)
            set.skeletonTransforms[i]->RemoveEvent(&TransformBindingSet::OnTargetDestroyed, &set);
    for (uint32_t i = 0; i < set.exposedTransformCount; ++i)
        if (set.exposedTransforms[i].transform != nullptr)
            set.exposedTransforms[i].transform->RemoveEvent(&TransformBindingSet::OnTargetDestroyed, &set);
}

void TransformBindingSet::OnTargetDestroyed(void* userData, Object* object, int32_t kind)
{
    if (kind == kWillDestroyEvent)
        RemoveTarget(*static_cast<TransformBindingSet*>(userData), object);
}

// Entries are set to null and never removed, because the position in skeletonTransforms is the
// node index. The writers skip null entries.
void TransformBindingSet::RemoveTarget(TransformBindingSet& set, Object* object)
{
    for (uint32_t i = 0; i < set.skeletonTransformCount; ++i)
        if (set.skeletonTransforms[i] == object)
            set.skeletonTransforms[i] = nullptr;
    for (uint32_t i = 0; i < set.exposedTransformCount; ++i)
        if (set.exposedTransforms[i].transform == object)
            set.exposedTransforms[i].transform = nullptr;
}

void WriteSkeletonPoseToTransforms(const TransformBindingSet& set, const SkeletonPose& localPose)
{
    // The pose is written into the transforms' fields directly: the scene's write stamp moves here,
    // and each transform written keeps it.
    const uint64_t stamp = NoteSceneWrite();
    // Starts at 1, so node 0 is never written here. Index i means the same node in the set and in
    // the pose, and the shorter of the two ends the loop.
    for (uint32_t i = 1; i < set.skeletonTransformCount && i < localPose.m_Count; ++i)
    {
        Transform* t = set.skeletonTransforms[i];
        if (t == nullptr)
            continue;
        // The getters return references to the fields, and writing through them sends no change
        // message; the caller has to notify afterwards. Scale is left as it is.
        WriteVector(const_cast<Vector3f&>(t->GetLocalPosition()), localPose.m_X[i].t);
        WriteRotation(const_cast<Quaternionf&>(t->GetLocalRotation()), localPose.m_X[i].q);
        t->SetWriteStamp(stamp);
    }
}

// Writes the bound values to their transforms, leaving out the one given as skip. A slot beyond
// its array is ignored, and that transform isn't stamped for it. Change messages are up to the
// caller.
void WriteTransformValues(const GenericBindingSet& set, const ValueArray& values, const Transform* skip)
{
    const uint64_t stamp = NoteSceneWrite();
    ForEachBoundTransformValue(set, [&](Transform& t, uint32_t attribute, uint32_t slot) {
        if (&t == skip)
            return;
        if (attribute == 1 && slot < values.m_PositionCount)
            WriteVector(const_cast<Vector3f&>(t.GetLocalPosition()), values.m_PositionValues[slot]);
        else if (attribute == 2 && slot < values.m_QuaternionCount)
            WriteRotation(const_cast<Quaternionf&>(t.GetLocalRotation()), values.m_QuaternionValues[slot]);
        else if (attribute == 3 && slot < values.m_ScaleCount)
        {
            WriteVector(const_cast<Vector3f&>(t.GetLocalScale()), values.m_ScaleValues[slot]);
            // The field was written directly, so the scale has to be classified again from its new
            // value.
            t.ClassifyLocalScale();
        }
        else
            return;
        t.SetWriteStamp(stamp);
    });
}

// Makes the same choice of values as WriteTransformValues but only lists the writes. The entries
// point into values, which must stay alive and unchanged until they are carried out. False means
// the list is cut short: with capacity 2 and three values, count is 2. An exact fit returns true.
bool CollectTransformValueWrites(const GenericBindingSet& set, const ValueArray& values, const Transform* skip,
                                 TransformValueWrite* writes, uint32_t capacity, uint32_t& count)
{
    count = 0;
    bool fits = true;
    ForEachBoundTransformValue(set, [&](Transform& t, uint32_t attribute, uint32_t slot) {
        const float4* value = nullptr;
        if (&t == skip)
            return;
        if (attribute == 1 && slot < values.m_PositionCount)
            value = &values.m_PositionValues[slot];
        else if (attribute == 2 && slot < values.m_QuaternionCount)
            value = &values.m_QuaternionValues[slot];
        else if (attribute == 3 && slot < values.m_ScaleCount)
            value = &values.m_ScaleValues[slot];
        if (value == nullptr)
            return;
        if (count == capacity)
        {
            fits = false;
            return;
        }
        writes[count++] = TransformValueWrite{&t, value, attribute};
    });
    return fits;
}

// Carries out a list made by CollectTransformValueWrites, which has already applied the skip and
// the slot checks. Here an attribute other than 1 or 2 is taken as scale.
void WriteTransformValueWrites(const TransformValueWrite* writes, uint32_t count)
{
    NoteSceneWrite();
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformValueWrite& w = writes[i];
        Transform& t = *w.transform;
        if (w.attribute == 1)
            WriteVector(const_cast<Vector3f&>(t.GetLocalPosition()), *w.value);
        else if (w.attribute == 2)
            WriteRotation(const_cast<Quaternionf&>(t.GetLocalRotation()), *w.value);
        else
        {
            WriteVector(const_cast<Vector3f&>(t.GetLocalScale()), *w.value);
            t.ClassifyLocalScale();
        }
    }
}

// Gives each exposed transform the position and rotation of its driving node, using the
// transform's setter and not its fields; scale is not passed on. Entries cleared by a destroyed
// object and nodes beyond the pose are skipped.
void WriteExposedTransforms(const TransformBindingSet& set, const SkeletonPose& globalPose)
{
    for (uint32_t i = 0; i < set.exposedTransformCount; ++i)
    {
        const ExposedTransform& e = set.exposedTransforms[i];
        if (e.transform == nullptr || e.drivingNode < 0 || static_cast<uint32_t>(e.drivingNode) >= globalPose.m_Count)
            continue;
        const xform& x = globalPose.m_X[e.drivingNode];
        const float4 q = NormalizeQuat(x.q);
        e.transform->SetPositionAndRotation(Vector3f(x.t.x(), x.t.y(), x.t.z()), Quaternionf(q.x(), q.y(), q.z(), q.w()));
    }
}

void NotifySkeletonTransformsChanged(Transform& root, const TransformBindingSet& set, bool childrenOnly, uint32_t mask)
{
    // The caller's mask can only narrow what the set reports; if nothing is left, no message goes
    // out.
    SendChanged(root, set.transformChangeMask & mask, childrenOnly);
}

// Reports both sets without repeating a bit. With masks 11 and 3 the second send is empty and
// drops out; with 0 and 3 only the second one goes out.
void NotifyBoundTransformsChanged(Transform& root, const GenericBindingSet& values, const TransformBindingSet& skeleton,
                                  bool childrenOnly)
{
    SendChanged(root, values.transformChangeMask, childrenOnly);
    SendChanged(root, skeleton.transformChangeMask & ~values.transformChangeMask, childrenOnly);
}

void WriteFloatValues(const GenericBindingSet& set, const ValueArray& values)
{
    // Object with field writes not yet reported. Consecutive values on one object share a single
    // notification, sent once the run has ended. Field targets A, A, B, A lead to notifications
    // for A, B and A, so bindings grouped by object cost the least.
    Object* last = nullptr;
    for (uint32_t i = 0; i < set.floatValueCount && i < values.m_FloatCount; ++i)
    {
        const BoundValue& bound = set.floatValues[i];
        if (bound.bindType == kBoundValueNone)
            continue;
        // Custom bindings neither start nor end a run, so one lying between two fields of the same
        // object doesn't split its notification.
        if (IsFieldBinding(bound) && bound.targetObject != last)
        {
            if (last != nullptr)
                NotifyFieldsWritten(*last);
            last = bound.targetObject;
        }
        SetBoundFloatValue(bound, values.m_FloatValues[i]);
    }
    // The last run has no successor to trigger its notification, so it is sent here.
    if (last != nullptr)
        NotifyFieldsWritten(*last);
}

// Needs no field notification, because object references are bound only through custom bindings.
// Value i uses int slot i.
void WritePPtrValues(const GenericBindingSet& set, const ValueArray& values)
{
    for (uint32_t i = 0; i < set.pptrValueCount && i < values.m_IntCount; ++i)
        if (set.pptrValues[i].bindType != kBoundValueNone)
            SetBoundPPtrValue(set.pptrValues[i], values.m_IntValues[i]);
}
