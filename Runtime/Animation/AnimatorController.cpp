/*
 * Loads a controller's compiled constant, checks it, and derives from it the clip bindings that
 * users play from. Transfer reads the constant into the controller's block allocator, or drops it
 * when a check fails, and PostLoad then links the clips and builds the bindings. The bindings use
 * an allocator of their own, so they can be destroyed and lazily rebuilt while the constant stays
 * put. A changed clip sends a message back to the controller, which warns its users first and
 * frees the bindings second. The free functions that turn leaf clip indices into a flat slot list
 * also serve override controllers, which pass their own clip list.
 */
#include "Runtime/Animation/AnimatorController.h"

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Animation/ControllerConstantTransfer.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(AnimatorController)

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(4096)
{
}

AnimatorController::~AnimatorController()
{
    // Users drop what they derived from the constant before it goes.
    NotifyObjectUsers(kOnDidModifyAnimatorController);
    // The bindings were built from the constant, so they are destroyed while it still exists.
    ReleaseClipBindings();
    ReleaseConstant();
}

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ObjectUsers(this, label), m_DependencyList(this, label)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // Runs after the derived destructor. For an AnimatorController this is a second notice, but
    // AnimatorOverrideController's destructor sends none itself, so its users hear of the end
    // here, while they are still linked.
    NotifyObjectUsers(kOnDidModifyAnimatorController);
    m_DependencyList.Clear();
    m_ObjectUsers.Clear();
}

void RuntimeAnimatorController::RegisterAnimationClipUsers()
{
    const AnimationClipVector clips = GetAnimationClipsToRegister();
    // Links from an earlier call go first, so calling this again replaces the set instead of
    // adding to it.
    m_DependencyList.Clear();
    m_DependencyList.Reserve((int32_t)clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
    {
        // An empty entry is legal and gets no link; its place in the clip list still counts,
        // because leaves refer to clips by position.
        if (clip.GetInstanceID() == 0)
            continue;
        // Resolves through the asset files when the clip is not loaded yet.
        if (AnimationClip* resolved = CastInstanceIDToObject<AnimationClip>(clip.GetInstanceID()))
            resolved->AddUser(m_DependencyList);
    }
}

namespace
{
void HandleMotionModified(Object* receiver, int32_t, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->ForwardMotionModified();
}
} // namespace

void AnimatorController::PostLoad(int32_t mode)
{
    if (m_Controller == nullptr || m_ClipBindings != nullptr)
        return;
    // The links come first: they resolve the clips, and through them a later clip change reaches
    // ForwardMotionModified.
    RegisterAnimationClipUsers();
    GetClipBindings();
}

AnimationSetBindings* AnimatorController::GetClipBindings()
{
    // Built on first demand and again after each release; without a constant the result stays
    // null.
    if (m_ClipBindings == nullptr && m_Controller != nullptr)
        m_ClipBindings = CreateClipBindings(m_Controller, m_AnimationClips, m_BindingAllocator);
    return m_ClipBindings;
}

void AnimatorController::ReleaseClipBindings()
{
    DestroyClipBindings(m_ClipBindings, m_BindingAllocator);
    m_ClipBindings = nullptr;
}

void AnimatorController::ForwardMotionModified()
{
    // Users first: animators drop their binding sets, which point into these bindings.
    NotifyObjectUsers(kOnDidModifyAnimatorController);
    ReleaseClipBindings();
}

// Returned by value, so an override controller can replace entries in its result without touching
// this list.
RuntimeAnimatorController::AnimationClipVector AnimatorController::GetAnimationClips() const
{
    return m_AnimationClips;
}

RuntimeAnimatorController::AnimationClipVector AnimatorController::GetAnimationClipsToRegister() const
{
    return m_AnimationClips;
}

// An unknown ID gives an empty string, not an error.
std::string AnimatorController::StringFromID(uint32_t id) const
{
    TOSMap::const_iterator found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : std::string();
}

// Walks layer, machine, state and leaf. Layers are appended one after another, so if layer 0
// yields 5 slots, slot 0 of layer 1 lands at index 5. A layer without a machine adds no slots.
std::vector<int32_t> CollectSlotClipIDs(const ControllerConstant& controller, const std::vector<PPtr<AnimationClip>>& clips)
{
    // Per layer, the slots of its motion set in state order: slot (offset + k) plays leaf k's clip.
    std::vector<int32_t> slotClips;
    for (uint32_t j = 0; j < controller.m_LayerCount; ++j)
    {
        const LayerConstant* layer = controller.m_LayerArray[j].Get();
        // A null layer takes kNoStateMachine, which has to fail the count test below; that is what
        // keeps the later reads through layer valid.
        const uint32_t machineIndex = layer != nullptr ? layer->m_StateMachineIndex : kNoStateMachine;
        const StateMachineConstant* machine =
            machineIndex < controller.m_StateMachineCount ? controller.m_StateMachineArray[machineIndex].Get() : nullptr;
        if (machine == nullptr)
            continue;
        const uint32_t motionSet = layer->m_StateMachineMotionSetIndex;
        std::vector<int32_t> layerSlots;
        for (uint32_t s = 0; s < machine->m_StateConstantCount; ++s)
        {
            const StateConstant* state = machine->m_StateConstantArray[s].Get();
            // A state may have fewer motion sets than the layer asks for; it then fills no slots.
            if (state == nullptr || motionSet >= state->m_MotionSetCount)
                continue;
            const LeafInfoConstant& leaves = state->m_LeafInfoArray[motionSet];
            for (uint32_t k = 0; k < leaves.m_Count; ++k)
            {
                // The sum is 64 bits wide so that a huge offset cannot wrap: 0xFFFFFFFF + 1 stays
                // 0x100000000 and fails the limit, where 32 bits would give slot 0.
                const uint64_t slot = uint64_t(leaves.m_IndexOffset) + k;
                if (slot >= 0x100000) // far beyond any layer's slots: a damaged offset
                    break;
                // Slots may arrive in any order and with gaps, and gaps hold 0. With offset 2 and
                // 3 leaves, slots 2, 3 and 4 are written while 0 and 1 stay 0 unless another state
                // fills them.
                if (layerSlots.size() <= slot)
                    layerSlots.resize(size_t(slot) + 1, 0);
                const uint32_t clip = leaves.m_IDArray[k];
                // An index past the clip list becomes 0, the ID for no clip, so the slot still
                // exists and later slots keep their positions.
                layerSlots[size_t(slot)] = clip < clips.size() ? clips[clip].GetInstanceID() : 0;
            }
        }
        slotClips.insert(slotClips.end(), layerSlots.begin(), layerSlots.end());
    }
    return slotClips;
}

AnimationSetBindings* CreateClipBindings(const ControllerConstant* controller, const std::vector<PPtr<AnimationClip>>& clips,
                                         AnimationAllocator& allocator)
{
    if (controller == nullptr)
        return nullptr;
    const std::vector<int32_t> slotClips = CollectSlotClipIDs(*controller, clips);
    // The ID list is a local that ends with this call. It may be empty, in which case the count
    // passed is 0.
    return CreateAnimationSetBindings(controller, slotClips.data(), uint32_t(slotClips.size()), allocator);
}

// Takes null, so callers need not check. The allocator has to be the one the bindings were created
// with.
void DestroyClipBindings(AnimationSetBindings* bindings, AnimationAllocator& allocator)
{
    if (bindings != nullptr)
        DestroyAnimationSetBindings(bindings, allocator);
}

void AnimatorController::InitializeClass()
{
    // Data stored under the first name is read into the field with the second, so older assets
    // still fill the layer array.
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
    RegisterTypeNameEquivalence("HumanLayerConstant", "LayerConstant");
    GameObject::RegisterMessageHandler(ClassID_AnimatorController, kOnDidModifyMotion, &HandleMotionModified, ParamNone);
}

void AnimatorController::ReleaseConstant()
{
    // The pointer is cleared before its blocks are released, so GetAsset returns null from here
    // on.
    m_Controller = nullptr;
    m_Allocator.Release();
}

// Stores the pointer without copying, so the constant lives as long as the blocks of m_Allocator.
void AnimatorController::AdoptConstant(ControllerConstant* constant, uint32_t size)
{
    m_Controller = constant;
    m_ControllerSize = constant != nullptr ? size : 0;
}

// Both a failed transfer and a failed validation end the same way: one logged error and a released
// constant, which leaves GetAsset null and makes PostLoad do nothing. Validation runs only after a
// successful read that produced a constant.
template<class TransferFunction>
void AnimatorController::TransferConstant(TransferFunction& transfer)
{
    const char* failure = avatarconstant::TransferOwnedConstant<controllerconstant::ControllerConstantField>(
        transfer, m_Allocator, m_Controller, m_ControllerSize, 4, "m_Controller");
    // Every count and index is checked once here; the evaluation trusts them from then on.
    if (failure == nullptr && transfer.IsReading() && m_Controller != nullptr &&
        !ValidateControllerConstant(*m_Controller, GetName(), GetInstanceID()))
        failure = "its counts and indices do not agree";
    if (failure == nullptr)
        return;
    KAVRA_LOG_FORMAT_AT(LogMode::Error, GetInstanceID(), "Animator controller '%s': constant dropped, %s", GetName(), failure);
    ReleaseConstant();
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reference remapping needs only the object references, and the clip list holds them; the
    // constant refers to clips by index.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    else
    {
        transfer.SetVersion(2);
        // The size goes before the constant because TransferConstant hands it on. The order of
        // these calls is also the order of the stored fields.
        transfer.Transfer(m_ControllerSize, "m_ControllerSize");
        TransferConstant(transfer);
        // Readers keep the first string of a repeated key.
        if (transfer.IsReading())
            m_TOS.clear();
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Align();
    }
}
