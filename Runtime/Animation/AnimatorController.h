#pragma once
// A controller asset: its compiled state machines as one controller constant kept in the
// controller's own block allocator, the strings of its hashed names and the clips it plays.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/ControllerRecords.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;

class AnimatorController : public RuntimeAnimatorController
{
    KAVRA_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    KAVRA_DECLARE_SERIALIZE(AnimatorController)

public:
    typedef std::map<uint32_t, std::string> TOSMap;

    AnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;
    // The names older stored controllers use.
    static void InitializeClass();

    // Null until loaded, and after a load that failed its checks.
    const ControllerConstant* GetAsset() const { return m_Controller; }
    const TOSMap& GetTOS() const { return m_TOS; }
    TOSMap& GetTOS() { return m_TOS; }
    std::vector<PPtr<AnimationClip>>& GetAnimationClips() { return m_AnimationClips; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    AnimationBlockAllocator& GetAllocator() { return m_Allocator; }
    const AnimationBlockAllocator& GetAllocator() const { return m_Allocator; }
    // Takes a constant built in this controller's own allocator.
    void AdoptConstant(ControllerConstant* constant, uint32_t size);

private:
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    void ReleaseConstant();

    AnimationBlockAllocator m_Allocator;
    ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    TOSMap m_TOS;
    std::vector<PPtr<AnimationClip>> m_AnimationClips;
};
