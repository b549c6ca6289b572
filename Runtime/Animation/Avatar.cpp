/*
 * Loads and stores an avatar's constant and keeps its indices within their arrays. Transfer moves
 * the size, the constant and the string table in that order; after a read, FinishRead either
 * repairs the constant's indices or drops it. UpgradeAvatarConstant derives the arrays that
 * constants of stored version 2 or lower need, and runs the same index repair first. The
 * constant's memory belongs to the avatar's block allocator, so it is released as a whole and
 * m_Avatar must be cleared with it.
 */
#include "Runtime/Animation/Avatar.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/AvatarConstantTransfer.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(Avatar)

namespace
{
// An index out of range becomes -1 rather than the nearest bound: with count 5, 4 stays while 5
// and -2 become -1. With count 0 everything becomes -1. The cap on count keeps the signed cast
// from turning a huge count negative, which would reject every valid index.
void ClampIndex(int32_t& index, uint32_t count)
{
    if (index < -1 || index >= (int32_t)std::min<uint32_t>(count, 0x7FFFFFFF))
        index = -1;
}

void ClampIndices(int32_t* indices, uint32_t length, uint32_t count)
{
    for (uint32_t i = 0; i < length; ++i)
        ClampIndex(indices[i], count);
}

void RepairSkeleton(Skeleton* skeleton)
{
    if (skeleton == nullptr || skeleton->m_Node.IsNull())
        return;
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        ClampIndex(skeleton->m_Node[i].m_ParentId, skeleton->m_Count);
        ClampIndex(skeleton->m_Node[i].m_AxesId, skeleton->m_AxesCount);
    }
}

// A missing skeleton counts as having no nodes, so indices checked against it all become -1.
uint32_t NodeCount(const OffsetPtr<Skeleton>& skeleton) { return skeleton.IsNull() ? 0 : skeleton->m_Count; }

} // namespace

void UpgradeAvatarConstant(int32_t storedVersion, AvatarConstant& constant, AnimationAllocator& allocator)
{
    if (storedVersion > 2)
        return;
    // Indices feed the derived arrays: they are in range first.
    RepairAvatarConstantIndices(constant);
    Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.IsNull() ? nullptr : constant.m_AvatarSkeleton.Get();
    // Only versions up to 1 get a root motion skeleton built here. The repair above has already
    // turned an out-of-range root bone into -1, so such a constant skips this step.
    if (storedVersion <= 1 && constant.m_RootMotionBoneIndex != -1 && avatarSkeleton != nullptr &&
        !constant.m_AvatarSkeletonPose.IsNull())
    {
        Skeleton* rootSkeleton = CreateSkeleton(avatarSkeleton->m_Count, avatarSkeleton->m_AxesCount, allocator);
        if (rootSkeleton == nullptr)
            return;
        SkeletonCopy(*avatarSkeleton, *rootSkeleton);
        SkeletonPose* rootPose = CreateSkeletonPose(*rootSkeleton, allocator);
        int32_t* index = avatarSkeleton->m_Count != 0 ? AllocateAnimationArray<int32_t>(allocator, avatarSkeleton->m_Count) : nullptr;
        // A null index array is a failure only when there are nodes to map. Returning here, before
        // the four fields below are assigned, avoids a constant with half of its root motion data.
        if (rootPose == nullptr || (avatarSkeleton->m_Count != 0 && index == nullptr))
            return;
        SkeletonPoseCopy(*constant.m_AvatarSkeletonPose, *rootPose);
        // The root motion skeleton is a full copy of the avatar skeleton, so node i maps to node
        // i: three nodes give 0, 1, 2.
        for (uint32_t i = 0; i < avatarSkeleton->m_Count; ++i)
            index[i] = (int32_t)i;
        constant.m_RootMotionSkeleton = rootSkeleton;
        constant.m_RootMotionSkeletonPose = rootPose;
        constant.m_RootMotionSkeletonIndexCount = avatarSkeleton->m_Count;
        constant.m_RootMotionSkeletonIndexArray = index;
    }
    if (constant.m_Human.IsNull() || NodeCount(constant.m_Human->m_Skeleton) == 0 || avatarSkeleton == nullptr ||
        avatarSkeleton->m_Count == 0)
        return;
    int32_t* reverse = AllocateAnimationArray<int32_t>(allocator, avatarSkeleton->m_Count);
    if (reverse == nullptr)
        return;
    // Entries past the human skeleton's nodes are not used: a stored count of 20 with 15 human
    // nodes gives 15. A missing index array is passed as null with a count of 0.
    const uint32_t inputCount = std::min(constant.m_HumanSkeletonIndexCount, constant.m_Human->m_Skeleton->m_Count);
    SkeletonBuildReverseIndexArray(reverse, constant.m_HumanSkeletonIndexArray.IsNull() ? nullptr : constant.m_HumanSkeletonIndexArray.Get(),
                                   constant.m_HumanSkeletonIndexArray.IsNull() ? 0 : inputCount, *avatarSkeleton);
    constant.m_HumanSkeletonReverseIndexCount = avatarSkeleton->m_Count;
    constant.m_HumanSkeletonReverseIndexArray = reverse;
}

void RepairAvatarConstantIndices(AvatarConstant& constant)
{
    RepairSkeleton(constant.m_AvatarSkeleton.IsNull() ? nullptr : constant.m_AvatarSkeleton.Get());
    RepairSkeleton(constant.m_RootMotionSkeleton.IsNull() ? nullptr : constant.m_RootMotionSkeleton.Get());
    const uint32_t avatarNodes = NodeCount(constant.m_AvatarSkeleton);
    ClampIndex(constant.m_RootMotionBoneIndex, avatarNodes);
    if (!constant.m_HumanSkeletonIndexArray.IsNull())
        ClampIndices(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount, avatarNodes);
    if (!constant.m_RootMotionSkeletonIndexArray.IsNull())
        ClampIndices(constant.m_RootMotionSkeletonIndexArray.Get(), constant.m_RootMotionSkeletonIndexCount, avatarNodes);
    if (constant.m_Human.IsNull())
        return;
    Human& human = *constant.m_Human;
    RepairSkeleton(human.m_Skeleton.IsNull() ? nullptr : human.m_Skeleton.Get());
    const uint32_t humanNodes = NodeCount(human.m_Skeleton);
    // This array has human skeleton nodes as its values, so the human node count is its limit:
    // with 30 human nodes, 40 becomes -1 even if the avatar has 60 nodes.
    if (!constant.m_HumanSkeletonReverseIndexArray.IsNull())
        ClampIndices(constant.m_HumanSkeletonReverseIndexArray.Get(), constant.m_HumanSkeletonReverseIndexCount, humanNodes);
    ClampIndices(human.m_HumanBoneIndex, kHumanBoneCount, humanNodes);
    // Collider indices refer to the human's colliders, not to skeleton nodes, and so have a limit
    // of their own.
    ClampIndices(human.m_ColliderIndex, kHumanBoneCount, human.m_ColliderCount);
    for (OffsetPtr<Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
        if (!hand->IsNull())
            ClampIndices((*hand)->m_HandBoneIndex, kHandBoneCount, humanNodes);
}

Avatar::Avatar(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_AvatarAllocator(4096), m_ObjectUsers(this, label)
{
}

Avatar::~Avatar()
{
    // Users are told while the constant still exists; the list is emptied and the memory released
    // only afterwards.
    NotifyObjectUsers(kOnDidModifyAvatar);
    m_ObjectUsers.Clear();
    ReleaseConstant();
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && !m_Avatar->m_Human.IsNull() && NodeCount(m_Avatar->m_Human->m_Skeleton) > 0;
}

void Avatar::ReleaseConstant()
{
    m_Avatar = nullptr;
    m_AvatarAllocator.Release();
}

void Avatar::AdoptConstant(AvatarConstant* constant, uint32_t size)
{
    m_Avatar = constant;
    m_AvatarSize = constant != nullptr ? size : 0;
}

void Avatar::FinishRead(const char* failure)
{
    // A null m_Avatar without a failure text is treated as running out of memory. Indices are
    // repaired before anyone can use the newly read constant.
    if (failure == nullptr && m_Avatar != nullptr)
    {
        RepairAvatarConstantIndices(*m_Avatar);
        return;
    }
    KAVRA_LOG_FORMAT_AT(LogMode::Error, GetInstanceID(), "Avatar '%s': constant dropped, %s", GetName(),
                        failure != nullptr ? failure : "no memory for it");
    ReleaseConstant();
}

template<class TransferFunction>
void Avatar::TransferConstant(TransferFunction& transfer)
{
    const char* failure = avatarconstant::TransferOwnedConstant<avatarconstant::AvatarConstantField>(
        transfer, m_AvatarAllocator, m_Avatar, m_AvatarSize, 16, "m_Avatar");
    // Writing and type tree building read no constant. Finishing them as a read would log an error
    // for an avatar that has none and could change or release the constant being written.
    if constexpr (!std::is_same_v<TransferFunction, DirectWriter> && !std::is_same_v<TransferFunction, TypeTreeBuilder>)
        FinishRead(failure);
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reference remapping needs only the base class data; the constant and the strings are
    // skipped.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        // The size goes first because the constant's transfer below takes it as an argument.
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        TransferConstant(transfer);
        // Readers keep the first string of a repeated key.
        if (transfer.IsReading())
            m_TOS.clear();
        transfer.Transfer(m_TOS, "m_TOS");
    }
}
