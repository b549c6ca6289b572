/*
 * Plays another controller's state machines with some of its clips exchanged. The constant and the
 * strings are forwarded to the base controller, while the clip list is the base's list with
 * replacements put in at the same positions, and the bindings are built from that mix. Each
 * forwarded call goes through a check that rejects circular bases. Bindings are built on demand
 * and dropped when the base, one of the linked clips or an override entry changes.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(AnimatorOverrideController)

namespace
{
// A PPtr's object when it is non-zero and alive (loading it when needed).
template<class T>
T* Live(const PPtr<T>& reference)
{
    // A zero ID is answered without trying to resolve the reference.
    return reference.GetInstanceID() != 0 ? static_cast<T*>(reference) : nullptr;
}

// Shared by both registered messages: whether the base or a clip changed, the bindings are dropped
// and the next GetClipBindings builds them again.
void HandleDependencyChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<AnimatorOverrideController*>(receiver)->ClearClipBindings();
}
} // namespace

// Falls back to the original when the replacement is unset or cannot be resolved. The original is
// returned unchecked, so the result may itself refer to nothing.
PPtr<AnimationClip> AnimationClipOverride::GetEffectiveClip() const
{
    return Live(m_OverrideClip) != nullptr ? m_OverrideClip : m_OriginalClip;
}

AnimatorOverrideController::AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Clips(kMemDynamicArray), m_Allocator(label), m_ControllerNode(this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // Leaves the base's user list first, so the base no longer reaches this object while it is
    // taken apart.
    m_ControllerNode.Clear();
    m_Clips.clear();
    ClearClipBindings();
}

void AnimatorOverrideController::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_AnimatorOverrideController, kOnDidModifyAnimatorController,
                                       &HandleDependencyChanged, ParamNone);
    GameObject::RegisterMessageHandler(ClassID_AnimatorOverrideController, kOnDidModifyMotion, &HandleDependencyChanged,
                                       ParamNone);
}

void AnimatorOverrideController::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Joining the base's users is what makes its change message arrive at HandleDependencyChanged.
    if (RuntimeAnimatorController* controller = GetLiveController())
        controller->GetObjectUsers().AddUser(m_ControllerNode);
    NotifyObjectUsers(kOnDidModifyAnimatorController);
}

RuntimeAnimatorController* AnimatorOverrideController::GetLiveController() const
{
    RuntimeAnimatorController* controller = Live(m_Controller);
    // Bases of override controllers that lead back here (or deeper than any real chain) would make
    // every forwarded call recurse without end: such a base counts as none.
    const RuntimeAnimatorController* step = controller;
    // If A is based on B and B on A, the walk from A meets A at its second step and returns null.
    // A loop that does not pass through this object, such as A to B to C to B, is ended by the
    // depth limit. A chain of exactly kMaxBaseChain bases still passes.
    for (int depth = 0; step != nullptr; ++depth)
    {
        if (step == this || depth >= kMaxBaseChain)
            return nullptr;
        // Only override controllers have a further base; another kind of controller ends the walk
        // as a valid chain.
        const AnimatorOverrideController* next = dynamic_cast<const AnimatorOverrideController*>(step);
        step = next != nullptr ? Live(next->m_Controller) : nullptr;
    }
    return controller;
}

const ControllerConstant* AnimatorOverrideController::GetAsset() const
{
    const RuntimeAnimatorController* controller = GetLiveController();
    return controller != nullptr ? controller->GetAsset() : nullptr;
}

std::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    const RuntimeAnimatorController* controller = GetLiveController();
    return controller != nullptr ? controller->StringFromID(id) : std::string();
}

AnimationSetBindings* AnimatorOverrideController::GetClipBindings()
{
    // Without a usable base nothing is stored, so each call tries the build again.
    if (m_ClipBindings == nullptr)
        BuildClipBindings();
    return m_ClipBindings;
}

// The originals are what the base plays. If the base is itself an override controller, these are
// its effective clips, so entries here must name those and not the clips further down.
RuntimeAnimatorController::AnimationClipVector AnimatorOverrideController::GetOriginalClips() const
{
    const RuntimeAnimatorController* controller = GetLiveController();
    return controller != nullptr ? controller->GetAnimationClips() : AnimationClipVector();
}

// Compares IDs only, so no clip is loaded. If an original is listed twice, the first entry wins.
const AnimationClipOverride* AnimatorOverrideController::FindOverride(int32_t originalID) const
{
    for (const AnimationClipOverride& entry : m_Clips)
        if (entry.m_OriginalClip.GetInstanceID() == originalID)
            return &entry;
    return nullptr;
}

// Gives the replacement as stored, resolvable or not; clips without an entry stay as they are. For
// base clips 10, 20, 30 and an entry 20 to 99 the result is 10, 99, 30, even if 99 cannot be
// resolved, where GetAnimationClips would give 10, 20, 30.
RuntimeAnimatorController::AnimationClipVector AnimatorOverrideController::GetOverrideClips() const
{
    AnimationClipVector clips = GetOriginalClips();
    for (PPtr<AnimationClip>& clip : clips)
        if (const AnimationClipOverride* entry = FindOverride(clip.GetInstanceID()))
            clip = entry->m_OverrideClip;
    return clips;
}

// Length and order must match the base's list, because the leaves in the shared constant pick
// clips by index. Clips are therefore replaced in place, never added or removed.
RuntimeAnimatorController::AnimationClipVector AnimatorOverrideController::GetAnimationClips() const
{
    AnimationClipVector clips = GetOriginalClips();
    for (PPtr<AnimationClip>& clip : clips)
        if (const AnimationClipOverride* entry = FindOverride(clip.GetInstanceID()))
            clip = entry->GetEffectiveClip();
    return clips;
}

// Clips that cannot be resolved are passed over. When several share the name, the first in the
// base's order is taken.
AnimationClip* AnimatorOverrideController::FindOriginalClip(const std::string& name) const
{
    for (const PPtr<AnimationClip>& clip : GetOriginalClips())
        if (AnimationClip* live = Live(clip))
            if (name == live->GetName())
                return live;
    return nullptr;
}

PPtr<AnimationClip> AnimatorOverrideController::GetClip(const std::string& name, bool returnEffectiveClip) const
{
    const AnimationClip* original = FindOriginalClip(name);
    const AnimationClipOverride* entry = original != nullptr ? FindOverride(original->GetInstanceID()) : nullptr;
    // No entry gives an empty reference even when the effective clip is asked for; the original is
    // returned only through an entry.
    if (entry == nullptr)
        return PPtr<AnimationClip>();
    return returnEffectiveClip ? entry->GetEffectiveClip() : entry->m_OverrideClip;
}

PPtr<AnimationClip> AnimatorOverrideController::GetClip(PPtr<AnimationClip> originalClip,
                                                        bool returnEffectiveClip) const
{
    const AnimationClip* original = Live(originalClip);
    if (original == nullptr)
        return PPtr<AnimationClip>();
    // The lookup goes by the clip's name, so the base must hold a clip of that name for a result.
    return GetClip(std::string(original->GetName()), returnEffectiveClip);
}

void AnimatorOverrideController::SetClip(const std::string& name, PPtr<AnimationClip> value)
{
    AnimationClip* original = FindOriginalClip(name);
    // A name the base does not have is ignored: no entry is made and nobody is notified.
    if (original == nullptr)
        return;
    AnimationClipOverride* entry = const_cast<AnimationClipOverride*>(FindOverride(original->GetInstanceID()));
    // An empty value keeps the entry but makes its effective clip the original again.
    if (entry != nullptr)
        entry->m_OverrideClip = value;
    else
    {
        AnimationClipOverride added;
        added.m_OriginalClip.SetInstanceID(original->GetInstanceID());
        added.m_OverrideClip = value;
        m_Clips.push_back(added);
    }
    // Bindings made with the former clip are dropped, so the next request picks up the new one.
    ClearClipBindings();
    NotifyObjectUsers(kOnDidModifyAnimatorController);
}

void AnimatorOverrideController::SetClip(PPtr<AnimationClip> originalClip, PPtr<AnimationClip> overrideClip)
{
    const AnimationClip* original = Live(originalClip);
    if (original == nullptr)
        return;
    SetClip(std::string(original->GetName()), overrideClip);
}

void AnimatorOverrideController::SetAnimatorController(PPtr<RuntimeAnimatorController> controller)
{
    if (controller.GetInstanceID() == m_Controller.GetInstanceID())
        return;
    // One node serves one base at a time, so it leaves the old base before joining the new.
    m_ControllerNode.Clear();
    // Has to be set before the next line, since GetLiveController reads it. If the new base is
    // empty or circular, the node stays unlinked. The override entries are kept here.
    m_Controller = controller;
    if (RuntimeAnimatorController* live = GetLiveController())
        live->GetObjectUsers().AddUser(m_ControllerNode);
    ClearClipBindings();
    NotifyObjectUsers(kOnDidModifyAnimatorController);
}

AnimationSetBindings* AnimatorOverrideController::BuildClipBindings()
{
    ClearClipBindings();
    RuntimeAnimatorController* controller = GetLiveController();
    const ControllerConstant* asset = controller != nullptr ? controller->GetAsset() : nullptr;
    if (asset == nullptr)
    {
        // Without a base there is nothing to override: the entries go for good.
        m_Clips.clear();
        return nullptr;
    }
    // Links the clips so that a later change to one of them drops these bindings.
    RegisterAnimationClipUsers();
    // The constant comes from the base but the clips are this controller's effective ones; that
    // combination is the whole override.
    m_ClipBindings = CreateClipBindings(asset, GetAnimationClips(), m_Allocator);
    return m_ClipBindings;
}

void AnimatorOverrideController::ClearClipBindings()
{
    DestroyClipBindings(m_ClipBindings, m_Allocator);
    // Cleared so that GetClipBindings sees the need to rebuild and a second call destroys nothing.
    m_ClipBindings = nullptr;
}
