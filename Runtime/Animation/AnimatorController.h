#pragma once
// A controller asset: its compiled state machines as one controller constant kept in the
// controller's own block allocator, the strings of its hashed names and the clips it plays.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/Core/AnimationBlockAllocator.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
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
    // The names older stored controllers use; the clip-change forwarding.
    static void InitializeClass();

    // Links the clips and builds the bindings of a loaded constant.
    void PostLoad(int32_t mode) override;

    // Null until loaded, and after a load that failed its checks.
    const ControllerConstant* GetAsset() const override { return m_Controller; }
    AnimationSetBindings* GetClipBindings() override;
    AnimationClipVector GetAnimationClips() const override;
    std::string StringFromID(uint32_t id) const override;
    AnimationClipVector GetAnimationClipsToRegister() const override;
    // A clip changed: the bindings go (they point into the clips) and the users hear of it.
    void ForwardMotionModified();
    const TOSMap& GetTOS() const { return m_TOS; }
    TOSMap& GetTOS() { return m_TOS; }
    AnimationClipVector& GetAnimationClipList() { return m_AnimationClips; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    AnimationBlockAllocator& GetAllocator() { return m_Allocator; }
    const AnimationBlockAllocator& GetAllocator() const { return m_Allocator; }
    // Takes a constant built in this controller's own allocator.
    void AdoptConstant(ControllerConstant* constant, uint32_t size);

private:
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    void ReleaseConstant();
    void ReleaseClipBindings();

    AnimationBlockAllocator m_Allocator;
    ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    TOSMap m_TOS;
    std::vector<PPtr<AnimationClip>> m_AnimationClips;
    // Kept apart from the constant's blocks: they are rebuilt whenever a clip changes.
    AnimationHeapAllocator m_BindingAllocator{kMemAnimation};
    AnimationSetBindings* m_ClipBindings = nullptr;
};

// The clip instance ID of each clip slot of the controller, layer after layer (0 for none).
std::vector<int32_t> CollectSlotClipIDs(const ControllerConstant& controller, const std::vector<PPtr<AnimationClip>>& clips);
// The bindings of a controller's clip slots: each leaf's clip ID indexes the clip list. Null without a
// constant.
AnimationSetBindings* CreateClipBindings(const ControllerConstant* controller, const std::vector<PPtr<AnimationClip>>& clips,
                                         AnimationAllocator& allocator);
void DestroyClipBindings(AnimationSetBindings* bindings, AnimationAllocator& allocator);

class Transform;
struct Skeleton;
// Path hashes, incrementally: state 0xFFFFFFFF is the empty path; the hash of the path is ~state.
uint32_t AppendPathHash(uint32_t state, const char* name);
// The transform at or below root whose subtree matches the skeleton best (null when nothing matches):
// with full paths, skeleton nodes found at their relative path; otherwise child names found among
// the node name hashes.
Transform* FindAvatarRoot(const Skeleton& skeleton, const uint32_t* nameHashes, uint32_t nameHashCount, Transform& root,
                          bool fullPaths);
// The clip at the time (wrapped by the mode) onto the objects under the game object: through its
// Animator when it has one that takes the clip, else curve by curve.
class GameObject;
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode);
