#pragma once
// The asset that describes a character's skeleton for the animator: one avatar constant kept in the
// avatar's own block allocator, shared read-only by the animators that use it, and the table of
// strings (path hash to path text) of its skeleton nodes.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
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

private:
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    // After a read: a fault the records found, or a read past the stored object, drops the constant.
    void FinishRead(const char* failure);
    void ReleaseConstant();

    AnimationBlockAllocator m_AvatarAllocator;
    AvatarConstant* m_Avatar = nullptr;
    TOSMap m_TOS;
    uint32_t m_AvatarSize = 0;
    UserList m_ObjectUsers;
};

// Indices read from data that fall outside their arrays become -1 (absent); node, human-bone, hand,
// collider and root-motion references alike. Counts and arrays are taken as they are.
void RepairAvatarConstantIndices(AvatarConstant& constant);
