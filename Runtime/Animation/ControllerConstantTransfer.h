/*
 * Each record type gets a small field wrapper whose single Transfer lists its stored fields, so
 * the same code both reads and writes a controller. The walk starts at ControllerConstantField and
 * goes down through layers, state machines, states, transitions and blend trees, with
 * TransferRecordArray making or visiting the records at each level. When reading, arrays arrive in
 * temporary scratch first, then move into memory from the shared context, and a count is set only
 * once its array is complete. The transfers return no result, so a failure is visible only in that
 * context after the walk. The order and names of the Transfer calls are the stored layout.
 */
#pragma once
// The stored form of a controller constant, for every transfer kind. Plain arrays go through the
// muscle clip's counted-array scratch; arrays of records behind OffsetPtrs go through a scratch of
// record slots, whose reader bounds the count by the bytes left before any record is made. The
// transfer's user data is a BlobTransferContext over the controller's allocator, which collects
// the first fault the records find.
#include "Runtime/Animation/AvatarConstantTransfer.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Animation/Core/StateMachine.h"

#include <vector>

// The zeroed record holds the unset indices, the binding and the weight as 0.
inline void ResetRecord(LayerConstant& layer) { layer.m_IKPass = true; }
// These overloads run on memory already filled with zeros, so they set only the defaults that are
// not zero. A field added to a record with a non-zero default needs a line here.
inline void ResetRecord(StateConstant& state)
{
    state.m_Speed = 1.0f;
    state.m_IKOnFeet = true;
}
inline void ResetRecord(TransitionConstant& transition) { transition.m_Atomic = true; }
inline void ResetRecord(ConditionConstant& condition) { condition.m_ConditionMode = 1; }
inline void ResetRecord(BlendTreeNodeConstant& node)
{
    // Zero fill would leave these three as ID 0, so the marker for no ID has to be written
    // explicitly.
    node.m_BlendEventID = kBlendTreeNoID;
    node.m_BlendEventYID = kBlendTreeNoID;
    node.m_ClipID = kBlendTreeNoID;
}

namespace controllerconstant
{
using muscleclip::FieldWasRead;
using muscleclip::OffsetPtrField;
using muscleclip::RecordField;
using muscleclip::ResetRecord;
using muscleclip::TransferCountedArray;

// One element of an array of OffsetPtrs: the record it points to, made with its defaults when
// missing, then transferred as the element's "data".
template<class Record>
struct RecordSlot
{
    // Not owned by the slot. When writing it points at the live record; when reading it starts
    // null and ends up pointing into the context's memory, which outlives the scratch array.
    Record* record = nullptr;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Reading always comes through here for a fresh slot. When writing, a null element is
        // stored as a record with default values, while the array in memory keeps its null,
        // because only the scratch slot is changed.
        if (record == nullptr)
        {
            // On failure the slot stays null and none of its fields are transferred.
            // TransferRecordArray looks for that null afterwards and drops the whole array.
            void* memory = avatarconstant::Context(transfer).Allocate(sizeof(Record), AnimationAlignment(4, alignof(Record)));
            if (memory == nullptr)
                return;
            // No constructor runs on this memory, so the zero fill is what gives the record its
            // empty counts and null pointers. It must come before ResetRecord, which would
            // otherwise have its defaults wiped.
            memset(memory, 0, sizeof(Record));
            record = static_cast<Record*>(memory);
            // The using declaration above hides the global overloads from ordinary lookup, so the
            // ones at the top are found through the record's own type. Records without such an
            // overload use the one from muscleclip.
            ResetRecord(*record);
        }
        RecordField<Record> field{*record};
        transfer.Transfer(field, "data");
    }
};

// Writing copies the record pointers into slots and transfers those. Reading transfers the slots,
// which makes the records, and then builds the array of pointers to them. For three stored
// records, count goes to 0, three pointers are filled in, and only then does count become 3.
template<class Record, class TransferFunction>
void TransferRecordArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<OffsetPtr<Record>>& pointer, const char* name)
{
    // Only the slots live in temporary memory. The records they point to come from the context, so
    // they survive when this array is freed on return.
    dynamic_array<RecordSlot<Record>> scratch(kMemTempAlloc);
    // A non-zero count with a null pointer is written as an empty array, since the pointer is
    // never followed.
    if (!transfer.IsReading() && count != 0 && !pointer.IsNull())
    {
        scratch.resize_initialized(count, RecordSlot<Record>());
        for (uint32_t i = 0; i < count; ++i)
            scratch[i].record = pointer[i].Get();
    }
    // The recursion happens inside this call: each slot transfers its record, which may call
    // TransferRecordArray again for its own children. When it returns from a read, the records
    // below this level have already been made.
    transfer.Transfer(scratch, name);
    // A field that was not read leaves count and pointer exactly as they were, rather than
    // emptying the array.
    if (!transfer.IsReading() || !FieldWasRead(transfer))
        return;
    // Cleared before anything can fail, so each early return below leaves a consistent empty array
    // and never an old count beside a new pointer.
    count = 0;
    pointer = nullptr;
    if (scratch.empty())
        return;
    // The size is computed in 64 bits so that a large count cannot wrap in the multiplication
    // where size_t is 32 bits wide.
    OffsetPtr<Record>* slots = static_cast<OffsetPtr<Record>*>(
        avatarconstant::Context(transfer).Allocate((uint64_t)scratch.size() * sizeof(OffsetPtr<Record>), 8));
    if (slots == nullptr)
        return;
    for (size_t i = 0; i < scratch.size(); ++i)
    {
        // The allocation is raw memory, so a pointer object has to be constructed in each slot
        // before it can be assigned to.
        new (&slots[i]) OffsetPtr<Record>();
        // One missing record empties the whole array. If the third of five could not be made,
        // count stays 0 and pointer stays null; the first two records are not published as a
        // shorter array, which would shift what indices into it mean.
        if (scratch[i].record == nullptr)
        {
            avatarconstant::Context(transfer).Fail("a record of its tree could not be made");
            return;
        }
        slots[i] = scratch[i].record;
    }
    // Published last, once all slots hold a record.
    count = (uint32_t)scratch.size();
    pointer = slots;
}

// Mirror that gives a BlendPosition its stored type name and field names. ToStored and FromStored
// below convert one element each way.
struct StoredVector2f
{
    float x = 0, y = 0;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
// Kept in the same namespace as the stored type, so an unqualified call from another namespace
// with a StoredVector2f argument can find them.
inline void ToStored(const BlendPosition& from, StoredVector2f& to) { to.x = from.x, to.y = from.y; }
inline void FromStored(const StoredVector2f& from, BlendPosition& to) { to.x = from.x, to.y = from.y; }

struct StoredSkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0;
    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};
inline void ToStored(const SkeletonMaskElement& from, StoredSkeletonMaskElement& to)
{
    to.m_PathHash = from.m_PathHash, to.m_Weight = from.m_Weight;
}
inline void FromStored(const StoredSkeletonMaskElement& from, SkeletonMaskElement& to)
{
    to.m_PathHash = from.m_PathHash, to.m_Weight = from.m_Weight;
}

// Adds no data to its base. Being a type of this namespace, it lets unqualified ToStored and
// FromStored calls made from elsewhere find the float4 overloads below, which the base type alone
// would not.
struct StoredFloat4Element : muscleclip::StoredFloat4
{
};
// The derived struct does not inherit the base's constructor from float4, so the base part is
// built and assigned on its own.
inline void ToStored(const float4& from, StoredFloat4Element& to) { static_cast<muscleclip::StoredFloat4&>(to) = muscleclip::StoredFloat4(from); }
inline void FromStored(const StoredFloat4Element& from, float4& to) { to = from.Get(); }

// Owns its IDs in a vector while in transit. The record in memory has a count and a pointer
// instead, which StoreList fills in from this vector.
struct StoredLeafInfo
{
    std::vector<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_IDArray, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

struct StoredNeighborList
{
    std::vector<uint32_t> m_NeighborArray;
    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NeighborArray, "m_NeighborArray");
    }
};

// Copies a read list into the allocator; false (with the fault noted) when it has no memory.
template<class TransferFunction>
bool StoreList(TransferFunction& transfer, const std::vector<uint32_t>& from, uint32_t& count, OffsetPtr<uint32_t>& to)
{
    // Cleared first, so a failed allocation leaves an empty list.
    count = 0;
    to = nullptr;
    // An empty list counts as success, with a null pointer and no allocation made for it.
    if (from.empty())
        return true;
    uint32_t* values = AllocateAnimationArray<uint32_t>(avatarconstant::Context(transfer), (uint32_t)from.size());
    if (values == nullptr)
        return false;
    memcpy(values, from.data(), from.size() * sizeof(uint32_t));
    count = (uint32_t)from.size();
    to = values;
    return true;
}

// An array of by-value records holding a list each: stored mirrors, then one block of records.
template<class Stored, class Record, class TransferFunction, class Out, class In>
void TransferListRecords(TransferFunction& transfer, uint32_t& count, OffsetPtr<Record>& pointer, const char* name, Out toStored,
                         In fromStored)
{
    // Elements own their lists, so the scratch is a vector of them.
    std::vector<Stored> scratch;
    // As with record arrays, a non-zero count with a null pointer is written as an empty array.
    if (!transfer.IsReading() && count != 0 && !pointer.IsNull())
    {
        scratch.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            toStored(pointer[i], scratch[i]);
    }
    transfer.Transfer(scratch, name);
    if (!transfer.IsReading() || !FieldWasRead(transfer))
        return;
    count = 0;
    pointer = nullptr;
    if (scratch.empty())
        return;
    Record* records = AllocateAnimationArray<Record>(avatarconstant::Context(transfer), (uint32_t)scratch.size());
    if (records == nullptr)
        return;
    // The records are raw memory. Zeroing them gives fromStored a defined starting state, and the
    // cast to void* keeps compilers from warning about clearing a class type this way.
    memset((void*)records, 0, scratch.size() * sizeof(Record));
    // The first list that cannot be stored ends the work with count still 0 and pointer still
    // null, so records converted before it are not published either.
    for (size_t i = 0; i < scratch.size(); ++i)
        if (!fromStored(transfer, scratch[i], records[i]))
            return;
    count = (uint32_t)scratch.size();
    pointer = records;
}

using muscleclip::FromStored;
using muscleclip::ToStored;
} // namespace controllerconstant

// The specializations run from leaf to root, each placed before the records that refer to it. The
// language requires a specialization to be declared before any use that would instantiate the
// general template, so keep that order when adding a record.
template<>
struct muscleclip::RecordField<SkeletonMask>
{
    // A reference, here and in the other wrappers, so reading fills the record in place and the
    // wrapper itself can be a short-lived local.
    SkeletonMask& value;
    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferCountedArray<controllerconstant::StoredSkeletonMaskElement>(transfer, value.m_Count, value.m_Data, "m_Data");
    }
};

template<>
struct muscleclip::RecordField<LayerConstant>
{
    LayerConstant& value;
    static const char* GetTypeString() { return "LayerConstant"; }
    // Presents the two mask words as a nested record with its own type name. It refers to the
    // layer's mask, so nothing needs copying back after a read.
    struct BodyMask
    {
        HumanPoseMask& mask;
        static const char* GetTypeString() { return "HumanPoseMask"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(mask.word0, "word0");
            transfer.Transfer(mask.word1, "word1");
        }
    };
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(value.m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        BodyMask mask{value.m_BodyMask};
        transfer.Transfer(mask, "m_BodyMask");
        OffsetPtrField<SkeletonMask> skeletonMask{value.m_SkeletonMask};
        transfer.Transfer(skeletonMask, "m_SkeletonMask");
        transfer.Transfer(value.m_Binding, "m_Binding");
        // The cast is part of the stored field name. Tidying the string would change the name
        // under which the field is stored.
        transfer.Transfer(value.m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(value.m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(value.m_IKPass, "m_IKPass");
        transfer.Transfer(value.m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        // The flags above are narrower than a word, so the position is brought back to a boundary
        // before whatever follows the record.
        transfer.Align();
    }
};

template<>
struct muscleclip::RecordField<ConditionConstant>
{
    ConditionConstant& value;
    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(value.m_EventID, "m_EventID");
        transfer.Transfer(value.m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(value.m_ExitTime, "m_ExitTime");
    }
};

template<>
struct muscleclip::RecordField<TransitionConstant>
{
    TransitionConstant& value;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Conditions are records of their own behind pointers, so a read makes them while the
        // transition is still being transferred, ahead of its plain fields.
        controllerconstant::TransferRecordArray<ConditionConstant>(transfer, value.m_ConditionConstantCount,
                                                                   value.m_ConditionConstantArray, "m_ConditionConstantArray");
        transfer.Transfer(value.m_DestinationState, "m_DestinationState");
        transfer.Transfer(value.m_ID, "m_ID");
        transfer.Transfer(value.m_UserID, "m_UserID");
        transfer.Transfer(value.m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(value.m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(value.m_Atomic, "m_Atomic");
        transfer.Align();
    }
};

template<>
struct muscleclip::RecordField<ValueArray>
{
    ValueArray& value;
    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        using controllerconstant::StoredFloat4Element;
        TransferCountedArray<bool>(transfer, value.m_BoolCount, value.m_BoolValues, "m_BoolValues");
        // A bool array of, say, three elements ends off a word boundary. Without this step the int
        // array after it would start at the wrong place.
        transfer.Align();
        TransferCountedArray<int32_t>(transfer, value.m_IntCount, value.m_IntValues, "m_IntValues");
        TransferCountedArray<float>(transfer, value.m_FloatCount, value.m_FloatValues, "m_FloatValues");
        TransferCountedArray<StoredFloat4Element>(transfer, value.m_PositionCount, value.m_PositionValues, "m_PositionValues");
        TransferCountedArray<StoredFloat4Element>(transfer, value.m_QuaternionCount, value.m_QuaternionValues,
                                                  "m_QuaternionValues");
        TransferCountedArray<StoredFloat4Element>(transfer, value.m_ScaleCount, value.m_ScaleValues, "m_ScaleValues");
    }
};

template<>
struct muscleclip::RecordField<Blend1dDataConstant>
{
    Blend1dDataConstant& value;
    // The one-dimensional record is stored under the two-dimensional record's type name.
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The record has no separate threshold count: the length of this array is what sets
        // m_ChildCount.
        TransferCountedArray<float>(transfer, value.m_ChildCount, value.m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

template<>
struct muscleclip::RecordField<Blend2dDataConstant>
{
    Blend2dDataConstant& value;
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        using namespace controllerconstant;
        // The five arrays here each have a count of their own in memory, so each call sets one
        // count and one pointer independently of the others.
        TransferCountedArray<StoredVector2f>(transfer, value.m_ChildPositionCount, value.m_ChildPositionArray, "m_ChildPositionArray");
        TransferCountedArray<float>(transfer, value.m_ChildMagnitudeCount, value.m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        TransferCountedArray<StoredVector2f>(transfer, value.m_ChildPairVectorCount, value.m_ChildPairVectorArray,
                                             "m_ChildPairVectorArray");
        TransferCountedArray<float>(transfer, value.m_ChildPairAvgMagInvCount, value.m_ChildPairAvgMagInvArray,
                                    "m_ChildPairAvgMagInvArray");
        TransferListRecords<StoredNeighborList>(
            transfer, value.m_ChildNeighborListCount, value.m_ChildNeighborListArray, "m_ChildNeighborListArray",
            [](const MotionNeighborList& from, StoredNeighborList& to) {
                // For a node without neighbours a null pointer and a count of 0 form an empty
                // range, which assign accepts.
                to.m_NeighborArray.assign(from.m_NeighborArray.Get(), from.m_NeighborArray.Get() + from.m_NeighborCount);
            },
            [](TransferFunction& t, const StoredNeighborList& from, MotionNeighborList& to) {
                // The returned bool tells TransferListRecords whether to go on to the next record
                // or give up the array.
                return StoreList(t, from.m_NeighborArray, to.m_NeighborCount, to.m_NeighborArray);
            });
    }
};

template<>
struct muscleclip::RecordField<BlendTreeNodeConstant>
{
    BlendTreeNodeConstant& value;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Declared before the fields, because the branch at the end depends on which version the
        // data was stored with. Raise it when the layout changes in a way that needs converting.
        transfer.SetVersion(2);
        transfer.Transfer(value.m_BlendType, "m_BlendType");
        transfer.Transfer(value.m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(value.m_BlendEventYID, "m_BlendEventYID");
        // This is the node's own child count. The m_ChildCount inside the one-dimensional blend
        // data is a different field, set by the length of the threshold array.
        TransferCountedArray<uint32_t>(transfer, value.m_ChildCount, value.m_ChildIndices, "m_ChildIndices");
        OffsetPtrField<Blend1dDataConstant> blend1d{value.m_Blend1dData};
        transfer.Transfer(blend1d, "m_Blend1dData");
        OffsetPtrField<Blend2dDataConstant> blend2d{value.m_Blend2dData};
        transfer.Transfer(blend2d, "m_Blend2dData");
        transfer.Transfer(value.m_ClipID, "m_ClipID");
        transfer.Transfer(value.m_Duration, "m_Duration");
        transfer.Transfer(value.m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(value.m_Mirror, "m_Mirror");
        transfer.Align();
        // Version 1 kept the thresholds of a one-dimensional blend in the node itself.
        if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
        {
            // Other transfer kinds do not need IsVersionSmallerOrEqual, since if constexpr
            // discards this branch for them.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // A record already made by the transfer above is reused; one is allocated only
                // when the pointer is still null.
                if (value.m_Blend1dData.IsNull())
                {
                    Blend1dDataConstant* data =
                        AllocateAnimationRecord<Blend1dDataConstant>(avatarconstant::Context(transfer));
                    if (data == nullptr)
                        return;
                    value.m_Blend1dData = data;
                }
                // The transfer is still positioned on the node, so the array is looked up among
                // the node's fields but stored in the blend record. An old node with thresholds 0,
                // 0.5 and 1 ends up with m_Blend1dData holding a count of 3 and those values.
                TransferCountedArray<float>(transfer, value.m_Blend1dData->m_ChildCount, value.m_Blend1dData->m_ChildThresholdArray,
                                            "m_ChildThresholdArray");
            }
        }
    }
};

template<>
struct muscleclip::RecordField<BlendTreeConstant>
{
    BlendTreeConstant& value;
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Nodes are stored as one array per tree, and each node may bring its own blend data, made
        // during this call.
        controllerconstant::TransferRecordArray<BlendTreeNodeConstant>(transfer, value.m_NodeCount, value.m_NodeArray, "m_NodeArray");
        OffsetPtrField<ValueArrayConstant> events{value.m_BlendEventArrayConstant};
        transfer.Transfer(events, "m_BlendEventArrayConstant");
    }
};

template<>
struct muscleclip::RecordField<StateConstant>
{
    StateConstant& value;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        using namespace controllerconstant;
        TransferRecordArray<TransitionConstant>(transfer, value.m_TransitionConstantCount, value.m_TransitionConstantArray,
                                                "m_TransitionConstantArray");
        // One count in memory for two stored arrays: readers refuse arrays that disagree rather
        // than let the shorter one be indexed past its end.
        uint32_t indexCount = value.m_MotionSetCount, leafCount = value.m_MotionSetCount;
        // Each call overwrites the count it is given when it reads, so the two arrays need
        // separate locals. When writing, both start from m_MotionSetCount and nothing is written
        // back to it.
        TransferCountedArray<int32_t>(transfer, indexCount, value.m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
        TransferListRecords<StoredLeafInfo>(
            transfer, leafCount, value.m_LeafInfoArray, "m_LeafInfoArray",
            [](const LeafInfoConstant& from, StoredLeafInfo& to) {
                to.m_IDArray.assign(from.m_IDArray.Get(), from.m_IDArray.Get() + from.m_Count);
                to.m_IndexOffset = from.m_IndexOffset;
            },
            [](TransferFunction& t, const StoredLeafInfo& from, LeafInfoConstant& to) {
                // The offset is a plain value and is copied directly; only the ID list needs
                // memory and can fail.
                to.m_IndexOffset = from.m_IndexOffset;
                return StoreList(t, from.m_IDArray, to.m_Count, to.m_IDArray);
            });
        if (transfer.IsReading())
        {
            // With 2 indices and 3 leaves the state is refused and left with a count of 0. An
            // allocation failure in one array also lands here, as 3 against 0 for example, but the
            // context keeps the first fault, so the earlier cause is the one reported.
            if (indexCount != leafCount)
            {
                avatarconstant::Context(transfer).Fail("a state's blend tree index and leaf arrays differ in length");
                // The array pointers may still be set at this point. The count is what bounds
                // them, so it has to be 0.
                value.m_MotionSetCount = 0;
            }
            else
                value.m_MotionSetCount = indexCount;
        }
        // Blend trees have a count of their own, which is not tied to m_MotionSetCount.
        TransferRecordArray<BlendTreeConstant>(transfer, value.m_BlendTreeCount, value.m_BlendTreeConstantArray,
                                               "m_BlendTreeConstantArray");
        transfer.Transfer(value.m_NameID, "m_NameID");
        transfer.Transfer(value.m_PathID, "m_PathID");
        transfer.Transfer(value.m_TagID, "m_TagID");
        transfer.Transfer(value.m_Speed, "m_Speed");
        transfer.Transfer(value.m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(value.m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(value.m_Loop, "m_Loop");
        transfer.Transfer(value.m_Mirror, "m_Mirror");
        transfer.Align();
    }
};

template<>
struct muscleclip::RecordField<StateMachineConstant>
{
    StateMachineConstant& value;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        using namespace controllerconstant;
        TransferRecordArray<StateConstant>(transfer, value.m_StateConstantCount, value.m_StateConstantArray, "m_StateConstantArray");
        // Uses the same transition record as a state's own list, so a change to that record's
        // layout affects both places.
        TransferRecordArray<TransitionConstant>(transfer, value.m_AnyStateTransitionConstantCount,
                                                value.m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
        transfer.Transfer(value.m_DefaultState, "m_DefaultState");
        // Stored here as a plain number, whereas a state's m_MotionSetCount is derived from the
        // lengths of its arrays.
        transfer.Transfer(value.m_MotionSetCount, "m_MotionSetCount");
    }
};

namespace controllerconstant
{
struct ControllerConstantField
{
    // The constant belongs to the caller and is filled in place. The records and arrays hung from
    // it belong to the context's allocator, so that memory must live as long as the constant is
    // used.
    ControllerConstant& value;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A fault inside a layer does not stop the walk: the fields after it are still
        // transferred. The caller therefore has to check the context for a fault before using a
        // constant that was read.
        TransferRecordArray<LayerConstant>(transfer, value.m_LayerCount, value.m_LayerArray, "m_LayerArray");
        TransferRecordArray<StateMachineConstant>(transfer, value.m_StateMachineCount, value.m_StateMachineArray,
                                                  "m_StateMachineArray");
        OffsetPtrField<ValueArrayConstant> values{value.m_Values};
        transfer.Transfer(values, "m_Values");
        OffsetPtrField<ValueArray> defaults{value.m_DefaultValues};
        transfer.Transfer(defaults, "m_DefaultValues");
    }
};
} // namespace controllerconstant
