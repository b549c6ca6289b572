/*
 * Defines how an avatar constant and the records under it are read, written and described, field
 * by field. Small records pass through stored mirrors with conversions both ways, while skeletons,
 * poses, hands, humans and the constant itself are wrapped by reference and transferred in place.
 * TransferOwnedConstant is the entry: it provides memory and a default record, installs a
 * BlobTransferContext as the transfer's user data, and runs the given field type over the record.
 * The nested records reach that context through Context, so they can be transferred only while it
 * is installed. A fault does not stop the transfer at once; it is kept in the context and turned
 * into the returned reason at the end.
 */
#pragma once
// The stored form of an avatar constant, for every transfer kind. Records go through the muscle
// clip's stored mirrors and counted-array scratch (whose reader bounds every count by the bytes
// left before anything is allocated); the transfer's user data is a BlobTransferContext, which
// hands out the avatar's block memory and collects the first fault the records find.
#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Runtime/Serialization/CachedReader.h"

namespace muscleclip
{
// Found by argument lookup from the counted-array transfer.
inline void ToStored(const xform& from, StoredXform& to) { to = StoredXform(from); }
// The pair must stay exact inverses, since arrays of transforms go through one on writing and the
// other on reading.
inline void FromStored(const StoredXform& from, xform& to) { to = from.Get(); }
} // namespace muscleclip

// Derives what older stored versions lacked (the root-motion skeleton before version 2, the human
// skeleton's reverse index before version 3); nothing for version 3.
void UpgradeAvatarConstant(int32_t storedVersion, AvatarConstant& constant, AnimationAllocator& allocator);

inline void ResetRecord(Hand& hand) { hand.Reset(); }
inline void ResetRecord(Human& human) { human.Reset(); }

namespace avatarconstant
{
using muscleclip::FieldWasRead;
using muscleclip::OffsetPtrField;
using muscleclip::StoredFloat4;
using muscleclip::StoredXform;
using muscleclip::TransferCountedArray;
using muscleclip::TransferFloat4;
using muscleclip::TransferStaticVector;
using muscleclip::TransferXform;

// The cast is unchecked: the user data must point to a live BlobTransferContext, which
// TransferOwnedConstant sets before the first field and takes away after the last.
template<class TransferFunction>
BlobTransferContext& Context(TransferFunction& transfer)
{
    return *static_cast<BlobTransferContext*>(transfer.GetUserData());
}

// The first block for a stored blob size taken from a file: a stored byte never becomes more than
// a few bytes of records (pointer slots, 16-byte xforms), plus the fixed records, so a larger stored
// size cannot be the stored constant's; a larger blob grows block by block instead.
template<class TransferFunction>
size_t FirstBlockSize(TransferFunction& transfer, size_t storedSize)
{
    CachedReader& reader = transfer.GetCachedReader();
    // The bytes present in the reader's range set the limit. With 10000 bytes there, a stored size
    // of 1000000 is cut to 10000 * 4 + 4096 = 44096, while a stored size of 20000 is taken as it
    // is.
    const size_t storedBytes = reader.GetRangeEnd() - reader.GetRangeStart();
    return std::min(storedSize, storedBytes * 4 + 4096);
}

// Why the read must be dropped, or null.
template<class TransferFunction>
const char* ReadFailure(TransferFunction& transfer, const BlobTransferContext& context)
{
    // A fault named by a record comes before the general one, because it says more precisely what
    // was wrong.
    if (context.failure != nullptr)
        return context.failure;
    return transfer.GetCachedReader().IsOutOfBounds() ? "its stored data ends early" : nullptr;
}

// Mirrors Node for storage, with -1 meaning no parent and no axes. As in the other mirrors, the
// order of the Transfer calls is the order of the stored fields, and the strings are their stored
// names, so neither can change without changing the format.
struct StoredNode
{
    int32_t m_ParentId = -1, m_AxesId = -1;
    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

// The two bounds travel as stored four-lane values and are nested inside the axes record.
struct StoredLimit
{
    StoredFloat4 m_Min, m_Max;
    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

// Defaults: identity frames, unit signs, a limit that lets angles through, length 1, type 3.
struct StoredAxes
{
    // Defaults count when a reader finds no stored value for a field: the quaternions then stay at
    // no rotation, and the signs at 1.
    StoredFloat4 m_PreQ{float4(0, 0, 0, 1)}, m_PostQ{float4(0, 0, 0, 1)}, m_Sgn{float4(1, 1, 1, 1)};
    StoredLimit m_Limit{StoredFloat4(float4(1, 1, 1, 1)), StoredFloat4(float4(-1, -1, -1, -1))};
    float m_Length = 1.0f;
    uint32_t m_Type = 3;
    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

// Both indices default to all bits set, the largest unsigned value, rather than to 0, which would
// be a valid index.
struct StoredHandle
{
    StoredXform m_X{xform()};
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu, m_ID = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "Handle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

// The X axis has a minimum and a maximum limit, while Y and Z have a maximum alone; the
// conversions below follow the same shape.
struct StoredCollider
{
    StoredXform m_X{xform()};
    uint32_t m_Type = 1, m_XMotionType = 0, m_YMotionType = 0, m_ZMotionType = 0;
    float m_MinLimitX = 0, m_MaxLimitX = 0, m_MaxLimitY = 0, m_MaxLimitZ = 0;
    static const char* GetTypeString() { return "Collider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};

// Each mirror has a conversion in both directions, chosen by overload. A field added to a record
// must be added to its mirror, to the mirror's Transfer and to both conversions, or its value is
// lost on the way without any error.
inline void ToStored(const Node& from, StoredNode& to) { to.m_ParentId = from.m_ParentId, to.m_AxesId = from.m_AxesId; }
inline void FromStored(const StoredNode& from, Node& to) { to.m_ParentId = from.m_ParentId, to.m_AxesId = from.m_AxesId; }
inline void ToStored(const Axes& from, StoredAxes& to)
{
    to.m_PreQ = StoredFloat4(from.m_PreQ), to.m_PostQ = StoredFloat4(from.m_PostQ), to.m_Sgn = StoredFloat4(from.m_Sgn);
    to.m_Limit.m_Min = StoredFloat4(from.m_Limit.m_Min), to.m_Limit.m_Max = StoredFloat4(from.m_Limit.m_Max);
    to.m_Length = from.m_Length, to.m_Type = from.m_Type;
}
// Get turns the stored lanes back into the float4 that the runtime record uses.
inline void FromStored(const StoredAxes& from, Axes& to)
{
    to.m_PreQ = from.m_PreQ.Get(), to.m_PostQ = from.m_PostQ.Get(), to.m_Sgn = from.m_Sgn.Get();
    to.m_Limit.m_Min = from.m_Limit.m_Min.Get(), to.m_Limit.m_Max = from.m_Limit.m_Max.Get();
    to.m_Length = from.m_Length, to.m_Type = from.m_Type;
}
// These records are named through the animation namespace, while their mirrors live in this one.
inline void ToStored(const animation::Handle& from, StoredHandle& to)
{
    to.m_X = StoredXform(from.m_X), to.m_ParentHumanIndex = from.m_ParentHumanIndex, to.m_ID = from.m_ID;
}
inline void FromStored(const StoredHandle& from, animation::Handle& to)
{
    to.m_X = from.m_X.Get(), to.m_ParentHumanIndex = from.m_ParentHumanIndex, to.m_ID = from.m_ID;
}
inline void ToStored(const animation::Collider& from, StoredCollider& to)
{
    to.m_X = StoredXform(from.m_X), to.m_Type = from.m_Type, to.m_XMotionType = from.m_XMotionType;
    to.m_YMotionType = from.m_YMotionType, to.m_ZMotionType = from.m_ZMotionType;
    to.m_MinLimitX = from.m_MinLimitX, to.m_MaxLimitX = from.m_MaxLimitX, to.m_MaxLimitY = from.m_MaxLimitY;
    to.m_MaxLimitZ = from.m_MaxLimitZ;
}
// Every field of the target is assigned, so nothing remains of what the record held before.
inline void FromStored(const StoredCollider& from, animation::Collider& to)
{
    to.m_X = from.m_X.Get(), to.m_Type = from.m_Type, to.m_XMotionType = from.m_XMotionType;
    to.m_YMotionType = from.m_YMotionType, to.m_ZMotionType = from.m_ZMotionType;
    to.m_MinLimitX = from.m_MinLimitX, to.m_MaxLimitX = from.m_MaxLimitX, to.m_MaxLimitY = from.m_MaxLimitY;
    to.m_MaxLimitZ = from.m_MaxLimitZ;
}
using muscleclip::FromStored;
using muscleclip::ToStored;
} // namespace avatarconstant

// The records' fields live with the muscle clip's RecordField family, so that OffsetPtrField
// reaches them.
template<>
struct muscleclip::RecordField<Skeleton>
{
    // A reference, not a copy: reading through this wrapper fills the skeleton itself, so it must
    // outlive the transfer.
    Skeleton& value;
    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One node count in memory, a stored count per array: readers refuse arrays that disagree
        // rather than let the shorter one be indexed past its end.
        uint32_t nodeCount = value.m_Count, idCount = value.m_Count;
        // The two local counts start from the record's count, so a writer stores the same number
        // twice, while a reader receives each array's own length.
        TransferCountedArray<avatarconstant::StoredNode>(transfer, nodeCount, value.m_Node, "m_Node");
        TransferCountedArray<uint32_t>(transfer, idCount, value.m_ID, "m_ID");
        // The axes are counted separately, because only some nodes have them; with a single array
        // behind that count, it can be read straight into the record.
        TransferCountedArray<avatarconstant::StoredAxes>(transfer, value.m_AxesCount, value.m_AxesArray, "m_AxesArray");
        // The rest settles the count after a read; other transfers leave the record as it was.
        if (!transfer.IsReading())
            return;
        // If 5 nodes and 4 IDs arrive, a shared count of 5 would let the ID array be read past its
        // end. The count is set to 0 so that loops over the nodes do nothing, and the recorded
        // fault makes the caller drop the constant.
        if (nodeCount != idCount)
        {
            avatarconstant::Context(transfer).Fail("a skeleton's node and ID arrays differ in length");
            value.m_Count = 0;
            return;
        }
        value.m_Count = nodeCount;
    }
};

template<>
struct muscleclip::RecordField<SkeletonPose>
{
    SkeletonPose& value;
    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One array depends on this count, so unlike the skeleton it needs no comparison after
        // reading.
        TransferCountedArray<StoredXform>(transfer, value.m_Count, value.m_X, "m_X");
    }
};

template<>
struct muscleclip::RecordField<Hand>
{
    Hand& value;
    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The length is a constant rather than a count in the record, because the array is part of
        // the hand itself.
        TransferStaticVector<int32_t>(transfer, value.m_HandBoneIndex, kHandBoneCount, "m_HandBoneIndex");
    }
};

template<>
struct muscleclip::RecordField<Human>
{
    Human& value;
    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferXform(transfer, value.m_RootX, "m_RootX");
        // The wrapper holds a reference to the pointer member, so a read can set the pointer and a
        // write can follow it. The same pattern serves the pose and the two hands.
        OffsetPtrField<Skeleton> skeleton{value.m_Skeleton};
        transfer.Transfer(skeleton, "m_Skeleton");
        OffsetPtrField<SkeletonPose> pose{value.m_SkeletonPose};
        transfer.Transfer(pose, "m_SkeletonPose");
        OffsetPtrField<Hand> left{value.m_LeftHand};
        transfer.Transfer(left, "m_LeftHand");
        OffsetPtrField<Hand> right{value.m_RightHand};
        transfer.Transfer(right, "m_RightHand");
        // Handles and colliders vary in number and carry their own counts, whereas the three
        // tables that follow have one entry per human bone and a fixed length.
        TransferCountedArray<avatarconstant::StoredHandle>(transfer, value.m_HandlesCount, value.m_Handles, "m_Handles");
        TransferCountedArray<avatarconstant::StoredCollider>(transfer, value.m_ColliderCount, value.m_ColliderArray,
                                                             "m_ColliderArray");
        TransferStaticVector<int32_t>(transfer, value.m_HumanBoneIndex, kHumanBoneCount, "m_HumanBoneIndex");
        TransferStaticVector<float>(transfer, value.m_HumanBoneMass, kHumanBoneCount, "m_HumanBoneMass");
        TransferStaticVector<int32_t>(transfer, value.m_ColliderIndex, kHumanBoneCount, "m_ColliderIndex");
        transfer.Transfer(value.m_Scale, "m_Scale");
        transfer.Transfer(value.m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(value.m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(value.m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(value.m_LegTwist, "m_LegTwist");
        transfer.Transfer(value.m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(value.m_LegStretch, "m_LegStretch");
        transfer.Transfer(value.m_FeetSpacing, "m_FeetSpacing");
        // The two flags come last, and the Align after them brings the stream back to its boundary
        // before whatever follows the human.
        transfer.Transfer(value.m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(value.m_HasRightHand, "m_HasRightHand");
        transfer.Align();
    }
};

namespace avatarconstant
{
// The top-level record. Its sub-records go through OffsetPtrField and its arrays through the
// counted-array transfer, so everything below it uses the context of the surrounding call.
struct AvatarConstantField
{
    AvatarConstant& value;
    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Must come before the first field: it declares the version being written, and the version
        // tests at the end depend on it.
        transfer.SetVersion(3);
        OffsetPtrField<Skeleton> skeleton{value.m_AvatarSkeleton};
        transfer.Transfer(skeleton, "m_AvatarSkeleton");
        OffsetPtrField<SkeletonPose> pose{value.m_AvatarSkeletonPose};
        transfer.Transfer(pose, "m_AvatarSkeletonPose");
        OffsetPtrField<SkeletonPose> defaultPose{value.m_DefaultPose};
        transfer.Transfer(defaultPose, "m_DefaultPose");
        // The name IDs have a count of their own in the constant, separate from the node count
        // inside the skeleton.
        TransferCountedArray<uint32_t>(transfer, value.m_SkeletonNameIDCount, value.m_SkeletonNameIDArray,
                                       "m_SkeletonNameIDArray");
        OffsetPtrField<Human> human{value.m_Human};
        transfer.Transfer(human, "m_Human");
        // The index and reverse index are stored as two separately counted arrays; the reverse one
        // is what stored versions before 3 lacked.
        TransferCountedArray<int32_t>(transfer, value.m_HumanSkeletonIndexCount, value.m_HumanSkeletonIndexArray,
                                      "m_HumanSkeletonIndexArray");
        TransferCountedArray<int32_t>(transfer, value.m_HumanSkeletonReverseIndexCount,
                                      value.m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray");
        transfer.Transfer(value.m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        TransferXform(transfer, value.m_RootMotionBoneX, "m_RootMotionBoneX");
        // The root-motion skeleton, its pose and its index array are what version 1 lacked; for
        // such data the upgrade below has to derive them.
        OffsetPtrField<Skeleton> rootSkeleton{value.m_RootMotionSkeleton};
        transfer.Transfer(rootSkeleton, "m_RootMotionSkeleton");
        OffsetPtrField<SkeletonPose> rootPose{value.m_RootMotionSkeletonPose};
        transfer.Transfer(rootPose, "m_RootMotionSkeletonPose");
        TransferCountedArray<int32_t>(transfer, value.m_RootMotionSkeletonIndexCount,
                                      value.m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
        transfer.Align();
        // The test is made at compile time, so the upgrade call exists in the converting reader's
        // instantiation and in no other.
        if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
        {
            // Skipped after a fault, because deriving new arrays would mean walking records that
            // may be incomplete.
            if (Context(transfer).failure == nullptr)
                UpgradeAvatarConstant(transfer.IsVersionSmallerOrEqual(1) ? 1 : transfer.IsVersionSmallerOrEqual(2) ? 2 : 3,
                                      value, Context(transfer));
        }
    }
};
} // namespace avatarconstant

namespace avatarconstant
{
// The constant of an asset that keeps it in its own block allocator (avatars, controllers): the
// type tree from default records, else the first block reserved for the stored size (capped for
// readers), a default record made when there is none, and the record transferred with a context
// over the allocator. Returns why a read must drop the constant, or null.
template<class Field, class Record, class TransferFunction>
const char* TransferOwnedConstant(TransferFunction& transfer, AnimationBlockAllocator& allocator, Record*& constant,
                                  uint32_t storedSize, size_t align, const char* name)
{
    // Kept so that the outer user data can be put back on each path that replaces it; the context
    // is a local here, and the transfer must not hold its address after the return.
    void* const savedUserData = transfer.GetUserData();
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        // Describing the type needs a record to walk but no real data, so a default one is made in
        // a scratch allocator that ends with this block. The caller's allocator and constant are
        // not touched.
        AnimationBlockAllocator scratch(4096);
        BlobTransferContext context(scratch);
        Record* defaults = AllocateAnimationRecord<Record>(scratch, align);
        if (defaults == nullptr)
            return nullptr;
        transfer.SetUserData(&context);
        Field field{*defaults};
        transfer.Transfer(field, name);
        transfer.SetUserData(savedUserData);
        return nullptr;
    }
    else
    {
        // A constant that already exists is transferred in place, and no new block is added.
        if (constant == nullptr)
        {
            size_t firstBlock = storedSize;
            // The writer is exempt because the cap is worked out from a reader's stored range; for
            // it the given size is used as it stands.
            if constexpr (!std::is_same_v<TransferFunction, DirectWriter>)
                firstBlock = FirstBlockSize(transfer, firstBlock);
            allocator.AddBlock(firstBlock);
            // The default record gives fields that the stored data does not supply a defined
            // value.
            constant = AllocateAnimationRecord<Record>(allocator, align);
        }
        BlobTransferContext context(allocator);
        // Without a record nothing is transferred, and the fault is recorded so that a reader gets
        // a reason instead of a null constant with no explanation.
        if (constant == nullptr)
            context.Fail("no memory for it");
        else
        {
            transfer.SetUserData(&context);
            Field field{*constant};
            transfer.Transfer(field, name);
            transfer.SetUserData(savedUserData);
        }
        // A writer has no read to drop; the other transfers report the context's first fault or
        // data that ended early, and the caller must then discard the constant.
        if constexpr (std::is_same_v<TransferFunction, DirectWriter>)
            return nullptr;
        else
            return ReadFailure(transfer, context);
    }
}
} // namespace avatarconstant
