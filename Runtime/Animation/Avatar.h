#pragma once
// The asset that describes a character's skeleton for the animator: one avatar constant kept in the
// avatar's own block allocator, shared read-only by the animators that use it, and the table of
// strings (path hash to path text) of its skeleton nodes.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

class Avatar : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    KAVRA_DECLARE_SERIALIZE(Avatar)

public:
    typedef std::map<uint32_t, std::string> TOSMap;

    Avatar(MemoryLabel label, ObjectCreationMode mode);
    ~Avatar() override;

    // Tells the animators using the avatar that its constant may have changed.
    void PostLoad(int32_t mode) override;
    // Rebuilds a human skeleton index array whose count does not match the human skeleton.
    void CheckConsistency() override;

    // Null until loaded, and after a load that failed its checks.
    const AvatarConstant* GetAsset() const { return m_Avatar; }
    bool IsValid() const { return m_Avatar != nullptr; }
    // A human whose skeleton has at least one node.
    bool IsHuman() const;
    const TOSMap& GetTOS() const { return m_TOS; }
    TOSMap& GetTOS() { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    const AnimationBlockAllocator& GetAllocator() const { return m_AvatarAllocator; }
    AnimationBlockAllocator& GetAllocator() { return m_AvatarAllocator; }
    // Takes a constant built in this avatar's own allocator (the earlier one stays there until the
    // chain is released).
    void AdoptConstant(AvatarConstant* constant, uint32_t size);
    UserList& GetObjectUsers() { return m_ObjectUsers; }
    void NotifyObjectUsers(const MessageDescriptor& message);

    // Replaces the constant by a one-block copy of the given one (which stays the caller's) and the
    // string table by a copy of tos, then tells the users.
    void SetAsset(const AvatarConstant* constant, const TOSMap& tos);

    bool HasRootMotion() const;
    float GetHumanScale() const;
    // Human skeleton node of a human bone (0..53), -1 when absent.
    int32_t GetHumanSkeletonIndex(int32_t humanId) const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;

    int32_t GetColliderIndex(int32_t humanId) const;
    bool HasCollider(int32_t humanId) const;
    float GetAxisLength(int32_t humanId) const;
    Vector3f GetLimitSign(int32_t humanId) const;
    Quaternionf GetPreRotation(int32_t humanId) const;
    Quaternionf GetPostRotation(int32_t humanId) const;
    // The bone's rotation for muscle-space values uvw.
    Quaternionf GetZYRoll(int32_t humanId, const Vector3f& uvw) const;
    // The bone's rotation q under parentQ with its twist removed.
    Quaternionf GetZYPostQ(int32_t humanId, const Quaternionf& parentQ, const Quaternionf& q) const;
    // Limits in degrees, stored in radians in the shared constant.
    void SetMuscleMinMax(int32_t muscleId, float minDegrees, float maxDegrees);
    // 0 arm twist, 1 forearm twist, 2 upper leg twist, 3 leg twist, 4 arm stretch, 5 leg stretch,
    // 6 feet spacing; anything else does nothing.
    void SetParameter(int32_t parameterId, float value);

private:
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    // After a read: a fault the records found, or a read past the stored object, drops the constant.
    void FinishRead(const char* failure);
    void ReleaseConstant();
    // The axes of a human bone, or null.
    const Axes* GetAxes(int32_t humanId) const;

    AnimationBlockAllocator m_AvatarAllocator;
    AvatarConstant* m_Avatar = nullptr;
    TOSMap m_TOS;
    uint32_t m_AvatarSize = 0;
    UserList m_ObjectUsers;
};

// Indices read from data that fall outside their arrays become -1 (absent); node, human-bone, hand,
// collider and root-motion references alike. Counts and arrays are taken as they are.
void RepairAvatarConstantIndices(AvatarConstant& constant);

// The whole constant (every record it reaches) copied into one relocatable block allocated from
// target with 16-byte alignment; its byte size, laid out for this machine, goes to size. Null (size 0)
// for a null source or when the allocator has no memory.
AvatarConstant* CopyAvatarConstantBlob(const AvatarConstant* source, AnimationAllocator& target, uint32_t& size);
