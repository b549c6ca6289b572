#pragma once
// A controller that plays another controller (its base) with some of the base's clips replaced. It
// owns no state machines: the base's constant and names are handed out as they are, and the clip
// list that animators bind has the overrides in the base clips' places.
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/PPtr.h"

// One replaced clip of the base controller.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip; // may be 0 or gone

    // The override while it is set and alive, else the original.
    PPtr<AnimationClip> GetEffectiveClip() const;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    KAVRA_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    KAVRA_DECLARE_SERIALIZE(AnimatorOverrideController)

public:
    typedef dynamic_array<AnimationClipOverride> Overrides;

    AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorOverrideController() override;

    // Drops the bindings when the base controller or one of the clips changes.
    static void InitializeClass();
    // Links into a live base's users and tells this controller's own users to rebuild.
    void PostLoad(int32_t mode) override;

    const ControllerConstant* GetAsset() const override;
    AnimationSetBindings* GetClipBindings() override;
    // The effective list: per base clip, in the base's order, the override that is alive or the clip.
    AnimationClipVector GetAnimationClips() const override;
    std::string StringFromID(uint32_t id) const override;
    AnimationClipVector GetAnimationClipsToRegister() const override { return GetOverrideClips(); }

    PPtr<RuntimeAnimatorController> GetAnimatorController() const { return m_Controller; }
    // Stores the reference as given (a dead one too: it then counts as no base).
    void SetAnimatorController(PPtr<RuntimeAnimatorController> controller);
    // The base's clips; empty without a live base.
    AnimationClipVector GetOriginalClips() const;
    // Per base clip, the stored override of its first entry (even when 0 or gone), else the clip.
    AnimationClipVector GetOverrideClips() const;
    // By the first base clip of that name: the entry's override (effective: or the original when
    // the override is gone); null without a base clip of that name or without an entry for it.
    PPtr<AnimationClip> GetClip(const std::string& name, bool returnEffectiveClip) const;
    PPtr<AnimationClip> GetClip(PPtr<AnimationClip> originalClip, bool returnEffectiveClip) const;
    // Sets the override of the first base clip of that name (nothing without one), then drops the
    // bindings and tells the users.
    void SetClip(const std::string& name, PPtr<AnimationClip> overrideClip);
    void SetClip(PPtr<AnimationClip> originalClip, PPtr<AnimationClip> overrideClip);
    const Overrides& GetOverrides() const { return m_Clips; }

    AnimationSetBindings* BuildClipBindings();
    bool HasClipBindings() const { return m_ClipBindings != nullptr; }
    void ClearClipBindings();

private:
    enum
    {
        kMaxBaseChain = 64
    };
    // The base while it is alive and its chain of bases ends in a controller that is not this one.
    RuntimeAnimatorController* GetLiveController() const;
    // The first base clip named name that is alive, else null.
    AnimationClip* FindOriginalClip(const std::string& name) const;
    const AnimationClipOverride* FindOverride(int32_t originalID) const;

    PPtr<RuntimeAnimatorController> m_Controller;
    Overrides m_Clips;
    AnimationSetBindings* m_ClipBindings = nullptr;
    AnimationHeapAllocator m_Allocator;
    UserListNode m_ControllerNode;
};

template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}
