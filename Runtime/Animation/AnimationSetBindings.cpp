/*
 * Merges the bindings of all clips in a controller into one value layout and records, for each
 * usable clip slot, which curve feeds which value. Creation runs in strict phases: clips are
 * checked and remembered, their bindings merged into an ordered map, slot indices assigned, and
 * then the per-clip index arrays, the value list and the layer masks are built from that result.
 * The map and the order list are the shared working state, and they are gone once the result has
 * been copied into allocator memory. The float, object-reference and transform lists must keep the
 * order used when indices were assigned, because the indices are positions in those lists.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorBinding.h"
#include "Runtime/Animation/Core/BuiltinValueNames.h"
#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ClassIDs.h"

namespace
{
// A record moves from unseen to constant to varying and never back, so the outcome does not depend
// on the order in which clips are merged.
enum BindingState : int32_t
{
    kUnseen = 0,
    kConstant = 2,
    kVarying = 3,
};
// Marks a binding that takes up a curve but has no value slot; it goes together with index -1.
constexpr uint32_t kNoSlotType = 10;
constexpr int32_t kGravityWeightName = 43;

// One per distinct binding across all clips. Merging fills the state and the constant, then
// AssignSlots fills type, index and component count. The index counts within one kind of value,
// not across all of them.
struct WorkingRecord
{
    uint32_t type = kNoSlotType;
    int32_t index = -1;
    int32_t componentCount = -1;
    int32_t state = kUnseen;
    float constant[4] = {};
};

struct BindingOrder
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const { return GenericBindingLess(a, b); }
};
using RecordMap = std::map<GenericBinding, WorkingRecord, BindingOrder>;

// Borrowed pointers for a clip that passed the checks. The slot pointer leads into the clip set's
// own arrays, so growth of the vector holding these records does not disturb it.
struct RememberedClip
{
    AnimationClip* clip;
    const Clip* curves;
    LayerClipSlot* slot;
};

// A position, rotation or scale of a transform. A transform binding with another attribute is clip
// data that names no transform value: it is kept as a float, which binds to nothing.
bool IsTransformValue(const GenericBinding& b)
{
    return IsTransformBinding(b) && b.attribute >= 1 && b.attribute <= 3;
}

// The rank of -1 places transform bindings before every binding with a non-negative class ID.
int32_t ClassRank(const GenericBinding& b)
{
    return IsTransformBinding(b) ? -1 : static_cast<int32_t>(b.classID);
}

// The bindings must describe exactly the clip's curves, and the curve indices must fit in 16 bits.
bool ClipBindingsFit(AnimationClip& clip, const Clip& curves)
{
    const dynamic_array<GenericBinding>& bindings = clip.GetBindingConstant().genericBindings;
    // Summed in 64 bits so that a large binding list cannot wrap around and appear to match.
    uint64_t total = 0;
    for (const GenericBinding& b : bindings)
        total += GenericBindingComponentCount(b);
    const uint64_t curveCount = GetClipCurveCount(curves);
    const uint64_t varying = static_cast<uint64_t>(curves.m_StreamedClip.curveCount) + curves.m_DenseClip.m_CurveCount;
    // The total must stay below kNoClipCurve because that value is reserved for "no curve" in the
    // 16-bit index arrays. The test for curveCount < varying comes before the subtraction, which
    // would otherwise wrap. With 5 streamed, 3 dense and 12 curves in total, the constant clip
    // must hold at least 4 values.
    if (total != curveCount || total >= kNoClipCurve || curveCount < varying ||
        curves.m_ConstantClip.dataSize < curveCount - varying)
    {
        ErrorStringObjectFormat(clip.GetInstanceID(),
                                "Animation clip '%s' has %llu bound curve values for %llu curves (at most 65534); its curves are not bound.",
                                clip.GetName(), static_cast<unsigned long long>(total),
                                static_cast<unsigned long long>(curveCount));
        return false;
    }
    return true;
}

// Walks the clip's bindings with p as the running curve position. Curves are numbered streamed
// first, then dense, then constant, so a binding that starts at or after the varying count reads
// its values from the constant data. With 8 varying curves, a position starting at curve 9 reads
// constants 1 to 3.
void MergeClipBindings(const RememberedClip& remembered, RecordMap& records)
{
    const Clip& curves = *remembered.curves;
    const uint32_t varying = curves.m_StreamedClip.curveCount + curves.m_DenseClip.m_CurveCount;
    const float* constants = curves.m_ConstantClip.data.Get();
    uint32_t p = 0;
    for (const GenericBinding& b : remembered.clip->GetBindingConstant().genericBindings)
    {
        const uint32_t n = GenericBindingComponentCount(b);
        WorkingRecord& record = records[b];
        // Anything but a transform value counts as varying even when its curve is constant, so
        // stored constants exist for transforms only.
        if (p < varying || !IsTransformValue(b))
            record.state = kVarying;
        else
        {
            const float* values = constants + (p - varying);
            // The first clip supplies the reference value and later clips are compared with it bit
            // by bit. Thus 0.0 and -0.0 count as different, which merely makes the value varying.
            if (record.state == kUnseen)
            {
                record.state = kConstant;
                std::memcpy(record.constant, values, n * sizeof(float));
            }
            else if (record.state == kConstant && std::memcmp(record.constant, values, n * sizeof(float)) != 0)
                record.state = kVarying;
        }
        p += n;
    }
}

// Orders all varying records before all constant ones, keeping the map's order inside both groups,
// and numbers them per kind. If position A is constant and position B varies, B gets index 0 and A
// index 1. The list holds map iterators, which stay valid because nothing is inserted or erased
// afterwards.
void AssignSlots(RecordMap& records, std::vector<RecordMap::iterator>& order)
{
    for (int32_t pass : {kVarying, kConstant})
        for (auto it = records.begin(); it != records.end(); ++it)
            if (it->second.state == pass)
                order.push_back(it);
    int32_t next[5] = {}; // position, rotation, scale, object reference, float
    for (RecordMap::iterator it : order)
    {
        const GenericBinding& b = it->first;
        WorkingRecord& r = it->second;
        if (IsTransformValue(b))
        {
            static const uint32_t types[3] = {kPositionType, kQuaternionType, kScaleType};
            r.type = types[b.attribute - 1];
            r.index = next[b.attribute - 1]++;
            r.componentCount = static_cast<int32_t>(GenericBindingComponentCount(b));
        }
        else if (IsPPtrBinding(b))
        {
            // Object references are animated as integers: the curve yields an index into the
            // clip's table of instance IDs.
            r.type = kIntType;
            r.index = next[3]++;
            r.componentCount = 1;
        }
        else if (IsMuscleBinding(b))
        {
            // Muscle curves get no slot here, yet the component count of 1 is still needed so that
            // FillSlotIndices steps over their curve.
            r.type = kNoSlotType;
            r.index = -1;
            r.componentCount = 1;
        }
        else
        {
            r.type = kFloatType;
            r.index = next[4]++;
            r.componentCount = 1;
        }
    }
}

int32_t SlotKind(uint32_t type)
{
    switch (type)
    {
    case kPositionType: return kSlotPositions;
    case kQuaternionType: return kSlotQuaternions;
    case kScaleType: return kSlotScales;
    case kFloatType: return kSlotFloats;
    case kIntType: return kSlotIntegers;
    default: return -1;
    }
}

// Builds the slot's map from value index to first curve. For a clip with a position, a rotation
// and a float in that order, the stored curves are 0, 3 and 7. Every entry starts as kNoClipCurve,
// so values that this clip does not animate remain recognizable.
void FillSlotIndices(const RememberedClip& remembered, const RecordMap& records, const uint32_t kindCounts[kSlotKindCount],
                     AnimationAllocator& allocator)
{
    LayerClipSlot& slot = *remembered.slot;
    for (uint32_t k = 0; k < kSlotKindCount; ++k)
    {
        slot.m_CurveIndices[k] = AllocateAnimationArray<uint16_t>(allocator, kindCounts[k], 2);
        for (uint32_t i = 0; i < kindCounts[k]; ++i)
            slot.m_CurveIndices[k][i] = kNoClipCurve;
    }
    uint32_t q = 0;
    uint32_t varyingEnd = 0;
    for (const GenericBinding& b : remembered.clip->GetBindingConstant().genericBindings)
    {
        // The lookup is dereferenced without a test because MergeClipBindings has already inserted
        // every binding of a remembered clip.
        const WorkingRecord& r = records.find(b)->second;
        const int32_t kind = SlotKind(r.type);
        if (kind != -1)
            slot.m_CurveIndices[kind][r.index] = static_cast<uint16_t>(q);
        q += static_cast<uint32_t>(r.componentCount);
        // The state is the merged one, so a curve that is constant in this clip still counts if
        // another clip makes the value vary.
        if (r.state == kVarying)
            varyingEnd = q;
    }
    uint32_t count = varyingEnd;
    // The count must also reach the last curve used by the humanoid index array. An entry of -1
    // adds up to 0 and so has no effect.
    if (const ClipMuscleConstant* muscle = slot.m_Clip)
        for (int32_t i = 0; i < kHumanoidCurveCount; ++i)
            count = std::max(count, static_cast<uint32_t>(muscle->m_IndexArray[i] + 1));
    slot.m_CurveCount = count;
}

// Copies raw bytes, so T must be trivially copyable. A null array from the allocator is returned
// as it is.
template<typename T>
T* CopyList(const std::vector<T>& list, AnimationAllocator& allocator)
{
    T* copy = AllocateAnimationArray<T>(allocator, static_cast<uint32_t>(list.size()));
    if (copy != nullptr)
        std::memcpy(copy, list.data(), list.size() * sizeof(T));
    return copy;
}

// Decides per layer which values it may write. A layer with no skeleton mask, or an empty one,
// writes everything, and floats are always written. Other values need a mask entry with the same
// hash and a weight above zero.
void FillLayerMasks(const ControllerConstant& controller, LayerClipSet& clipSet, AnimationAllocator& allocator)
{
    const ValueArrayConstant& values = *clipSet.m_AnimatedValues;
    for (uint32_t j = 0; j < controller.m_LayerCount; ++j)
    {
        ValueArrayMask* mask = CreateValueArrayMask(values, allocator);
        clipSet.m_LayerMasks[j] = mask;
        const SkeletonMask* skeletonMask = controller.m_LayerArray[j]->m_SkeletonMask.Get();
        const bool writesAll = skeletonMask == nullptr || skeletonMask->m_Count == 0;
        bool passesAll = true;
        for (uint32_t v = 0; v < values.m_Count; ++v)
        {
            const ValueConstant& value = values.m_ValueArray[v];
            bool flag = writesAll || value.m_Type == kFloatType;
            // Testing the flag first also protects the pointer: when skeletonMask is null,
            // writesAll has already set the flag and the loop condition never reads the mask.
            for (uint32_t e = 0; !flag && e < skeletonMask->m_Count; ++e)
                flag = skeletonMask->m_Data[e].m_Weight > 0.0f && skeletonMask->m_Data[e].m_PathHash == value.m_ID;
            switch (value.m_Type)
            {
            case kFloatType: mask->m_FloatValues[value.m_Index] = flag; break;
            case kIntType: mask->m_IntValues[value.m_Index] = flag; break;
            case kPositionType: mask->m_PositionValues[value.m_Index] = flag; break;
            case kQuaternionType: mask->m_QuaternionValues[value.m_Index] = flag; break;
            case kScaleType: mask->m_ScaleValues[value.m_Index] = flag; break;
            default: break;
            }
            if (value.m_Type != kBoolType)
                passesAll = passesAll && flag;
        }
        if (j == 0)
            clipSet.m_FirstLayerMaskPassesAll = passesAll;
    }
}
} // namespace

// Two transform bindings are compared by attribute and path alone, so bindings that differ in
// other fields share one map record. Attribute comes first, which groups positions, rotations and
// scales: attribute 1 with path 900 sorts before attribute 2 with path 5. The order must remain
// strict, as std::map relies on it.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    if (IsTransformBinding(a) && IsTransformBinding(b))
    {
        if (a.attribute != b.attribute)
            return a.attribute < b.attribute;
        return a.path < b.path;
    }
    if (ClassRank(a) != ClassRank(b))
        return ClassRank(a) < ClassRank(b);
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return a.attribute < b.attribute;
}

// Returns null for a null controller. Otherwise the caller owns the result and releases it through
// DestroyAnimationSetBindings with the same allocator.
AnimationSetBindings* CreateAnimationSetBindings(const ControllerConstant* controller, const int32_t* clipIDs,
                                                 uint32_t clipIDCount, AnimationAllocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    LayerClipSet* clipSet = CreateLayerClipSet(*controller, allocator);
    clipSet->m_IntegerTableStride = 4;

    std::vector<RememberedClip> remembered;
    std::vector<AnimationClip*> refused;
    uint32_t clipIndex = 0;
    for (uint32_t j = 0; j < clipSet->m_LayerCount; ++j)
    {
        for (uint32_t k = 0; k < clipSet->m_ClipCounts[j]; ++k, ++clipIndex)
        {
            LayerClipSlot& slot = clipSet->m_Clips[j][k];
            // The running slot number across all layers, not an instance ID. With 3 slots in layer
            // 0, the second slot of layer 1 gets 4.
            slot.m_ClipID = static_cast<int32_t>(clipIndex);
            // Slots beyond the end of the ID list are treated as empty.
            const int32_t id = clipIndex < clipIDCount ? clipIDs[clipIndex] : 0;
            Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
            AnimationClip* clip = object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), ClassID_AnimationClip)
                                      ? static_cast<AnimationClip*>(object)
                                      : nullptr;
            ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
            const Clip* curves = muscle != nullptr ? muscle->m_Clip.Get() : nullptr;
            // A skipped slot keeps the contents CreateLayerClipSet gave it and contributes no
            // bindings.
            if (curves == nullptr || std::find(refused.begin(), refused.end(), clip) != refused.end())
                continue;
            if (!ClipBindingsFit(*clip, *curves))
            {
                refused.push_back(clip); // one error per clip and controller
                continue;
            }
            slot.m_Clip = muscle;
            dynamic_array<PPtr<Object>>& mapping = clip->GetBindingConstant().pptrCurveMapping;
            static_assert(sizeof(PPtr<Object>) == sizeof(int32_t), "object-reference curves index instance IDs");
            // Points straight into the clip's mapping without copying it, so the clip must stay
            // alive and its mapping must not be reallocated while this clip set is in use.
            slot.m_IntegerTable = reinterpret_cast<int32_t*>(mapping.data());
            slot.m_IntegerTableCount = static_cast<uint32_t>(mapping.size());
            remembered.push_back({clip, curves, &slot});
        }
    }

    RecordMap records;
    for (const RememberedClip& r : remembered)
        MergeClipBindings(r, records);
    std::vector<RecordMap::iterator> order;
    AssignSlots(records, order);

    std::vector<GenericBinding> floats, pptrs;
    std::vector<TransformBindingKey> transforms;
    std::vector<float> constants;
    uint32_t varyingTransforms = 0;
    for (RecordMap::iterator it : order)
    {
        const GenericBinding& b = it->first;
        const WorkingRecord& r = it->second;
        if (IsTransformValue(b))
        {
            transforms.push_back({b.path, b.attribute});
            // Varying transforms come first in the order, so the list size at the last varying one
            // equals their number. Constants are appended in the same order as their transforms,
            // which lets a reader walk both lists together.
            if (r.state == kVarying)
                varyingTransforms = static_cast<uint32_t>(transforms.size());
            else
                constants.insert(constants.end(), r.constant, r.constant + r.componentCount);
        }
        else if (IsPPtrBinding(b))
            pptrs.push_back(b);
        else if (!IsMuscleBinding(b))
            floats.push_back(b);
    }

    // Counts must be complete before any slot is filled, because they set the length of every
    // clip's index arrays.
    uint32_t kindCounts[kSlotKindCount] = {};
    for (RecordMap::iterator it : order)
    {
        const int32_t kind = SlotKind(it->second.type);
        if (kind != -1)
            ++kindCounts[kind];
    }
    for (const RememberedClip& r : remembered)
        FillSlotIndices(r, records, kindCounts, allocator);

    // The value list holds floats, then object references, then transforms. With 2 floats and 1
    // reference, the first transform is entry 3, while its index within its own kind is 0.
    const uint32_t valueCount = static_cast<uint32_t>(floats.size() + pptrs.size() + transforms.size());
    ValueArrayConstant* values = CreateUniformValueArrayConstant(kFloatType, valueCount, allocator);
    ValueConstant* entries = values->m_ValueArray.Get();
    uint32_t v = 0;
    for (uint32_t i = 0; i < floats.size(); ++i)
        entries[v++] = ValueConstant{floats[i].attribute, 0, kFloatType, i};
    for (uint32_t i = 0; i < pptrs.size(); ++i)
        entries[v++] = ValueConstant{pptrs[i].attribute, 0, kIntType, i};
    // Counting again per kind gives the same indices as AssignSlots, since the transforms were
    // collected in that same order.
    uint32_t perKind[3] = {};
    for (const TransformBindingKey& t : transforms)
    {
        static const uint32_t types[3] = {kPositionType, kQuaternionType, kScaleType};
        const uint32_t kind = t.attribute - 1;
        entries[v++] = ValueConstant{t.path, 0, types[kind], perKind[kind]++};
    }
    clipSet->m_AnimatedValues = values;
    FillLayerMasks(*controller, *clipSet, allocator);

    const ValueArrayConstant* parameters = controller->m_Values.Get();
    // Floats bound to the Animator class drive controller parameters: where a parameter has the
    // same ID, it records the float's index.
    for (uint32_t i = 0; i < floats.size(); ++i)
    {
        if (floats[i].classID != kGenericBindingAnimatorClass)
            continue;
        const int32_t found = FindValueIndex(parameters, floats[i].attribute);
        if (found != -1 && static_cast<uint32_t>(found) < clipSet->m_ParameterCount)
            clipSet->m_ParameterValueIndex[found] = static_cast<int32_t>(i);
    }
    const int32_t gravity = FindValueIndex(values, BuiltinValueNameHash(kGravityWeightName));
    // FindValueIndex gives a position in the whole list, which is translated here to the index
    // within the value's kind; -1 means no clip animates it.
    clipSet->m_ValueIndex0 = gravity != -1 ? static_cast<int32_t>(entries[gravity].m_Index) : -1;

    AnimationSetBindings* result = AllocateAnimationRecord<AnimationSetBindings>(allocator);
    result->floatBindingCount = static_cast<uint32_t>(floats.size());
    result->floatBindings = CopyList(floats, allocator);
    result->pptrBindingCount = static_cast<uint32_t>(pptrs.size());
    result->pptrBindings = CopyList(pptrs, allocator);
    result->varyingTransformCount = varyingTransforms;
    result->transformBindingCount = static_cast<uint32_t>(transforms.size());
    result->transformBindings = CopyList(transforms, allocator);
    result->constantValueCount = static_cast<uint32_t>(constants.size());
    result->constantValues = CopyList(constants, allocator);
    result->clipSet = clipSet;
    return result;
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, AnimationAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(bindings->floatBindings, allocator);
    AnimationAllocator::DeallocateIfNotNull(bindings->pptrBindings, allocator);
    AnimationAllocator::DeallocateIfNotNull(bindings->transformBindings, allocator);
    AnimationAllocator::DeallocateIfNotNull(bindings->constantValues, allocator);
    // The curve index arrays are reachable only through the clip set, so they are released before
    // it. The integer tables belong to the clips and are left alone.
    if (LayerClipSet* clipSet = bindings->clipSet)
    {
        for (uint32_t j = 0; j < clipSet->m_LayerCount; ++j)
            for (uint32_t k = 0; k < clipSet->m_ClipCounts[j]; ++k)
                for (uint16_t* indices : clipSet->m_Clips[j][k].m_CurveIndices)
                    AnimationAllocator::DeallocateIfNotNull(indices, allocator);
        DestroyLayerClipSet(clipSet, allocator);
    }
    allocator.Deallocate(bindings);
}
