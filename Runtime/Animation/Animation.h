#pragma once
// The legacy Animation component: plays keyframe clips on its game object and the hierarchy below
// through one AnimationState per clip, with play, cross-fade, blend, queued play and layer
// synchronisation; the animation manager advances it and it samples the states into the bound
// properties.
#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ConvertingReader.h"

class MonoScript;
class Renderer;
class Transform;

class Animation : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Animation)

public:
    enum Flags : uint32_t
    {
        kRebind = 0x1,
        kResort = 0x2,
    };
    enum PlayMode
    {
        kStopSameLayer = 0,
        kQueueRequest = 1,
        kStopAll = 4,
    };
    enum CullingType
    {
        kAlwaysAnimate = 0,
        kBasedOnRenderers = 1,
    };
    enum { kMaxCachedStates = 32 };

    // The manager's list link.
    struct ListNode
    {
        ListNode* previous = nullptr;
        ListNode* next = nullptr;
        Animation* owner = nullptr;
        bool IsInList() const { return next != nullptr; }
        void Unlink()
        {
            if (next == nullptr)
                return;
            previous->next = next;
            next->previous = previous;
            previous = next = nullptr;
        }
        void InsertAfter(ListNode& head)
        {
            Unlink();
            next = head.next;
            previous = &head;
            head.next->previous = this;
            head.next = this;
        }
    };

    struct QueuedAnimation
    {
        int32_t playMode = 0;
        float fadeLength = 0.0f;
        AnimationState* state = nullptr;
    };

    typedef std::vector<AnimationState*> States;

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playback.
    bool Play(const std::string& name, int32_t playMode);
    bool PlayDefaultAnimation(int32_t playMode);
    void CrossFade(const std::string& name, float fadeLength, int32_t playMode);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    AnimationState* PlayQueued(const std::string& name, float fadeLength, int32_t queueMode, int32_t playMode);
    void Stop();
    void Stop(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    AnimationState* GetState(const std::string& name);
    int32_t GetStateCount();
    AnimationState* GetStateAtIndex(int32_t index);
    void AddClip(AnimationClip& clip)
    {
        AddClip(clip, clip.GetName(), INT_MIN, INT_MAX, false);
    }
    void AddClip(AnimationClip& clip, const std::string& name, int32_t firstFrame, int32_t lastFrame, bool addLoopFrame);
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);
    int32_t GetClipCount() const { return (int32_t)m_Animations.size(); }
    void SyncLayer(int32_t layer);
    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetAnimatePhysics(bool animatePhysics);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetCullingType(int32_t type);
    int32_t GetCullingType() const { return m_CullingType; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    AnimationClip* GetClip() { return m_Animation; }
    std::vector<PPtr<AnimationClip>>& GetClips() { return m_Animations; }
    bool IsVisible() const { return m_Visible; }
    const std::vector<Renderer*>& GetRenderers() const { return m_Renderers; }
    void Sample();

    // Driven by the animation manager.
    void UpdateAnimation(double now);
    void BuildAnimationStates();
    void SetVisible(bool visible);
    void RebuildRendererList();
    ListNode& GetListNode() { return m_Node; }
    // Asks for the memory an update reads, a few members ahead of the manager's walk, in three
    // steps that each read only what the step before asked for: the component's own lines, then its
    // buffers, then its states and animated transforms.
    void PrefetchObject() const
    {
        __builtin_prefetch(this);
        const char* hot = reinterpret_cast<const char*>(&m_Node);
        for (const char* line = hot; line < reinterpret_cast<const char*>(m_ActiveStates + 4); line += 64)
            __builtin_prefetch(line);
    }
    void PrefetchBuffers() const;
    void PrefetchForUpdate() const;
    // Sampling internals, visible to tests.
    const std::vector<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    void SampleInternal();
    void RebuildBindings();

private:
    bool IsLegacyClip(AnimationClip& clip);
    void ReportStateNotFound(const std::string& name);
    void ReportStateNotAttached(AnimationState& state);
    AnimationState* FindState(const std::string& name);
    bool HasState(AnimationState* state) const;
    void CrossFadeState(AnimationState& target, float fadeLength, int32_t playMode, bool clearQueue);
    AnimationState* CloneStateForQueue(AnimationState& source);
    AnimationState* QueueState(AnimationState& source, float fadeLength, int32_t queueMode, int32_t playMode);
    bool ProcessQueue();
    void SortStates();
    void DeleteState(size_t index);
    void ClearRendererList();
    bool AnyRendererVisible() const;
    bool BoundTargetsAreCurrent();
    static void RendererEvent(void* userData, Object* sender, int32_t kind);
    int32_t InitialWrapMode(AnimationClip& clip) const { return clip.GetWrapMode() != 0 ? clip.GetWrapMode() : m_WrapMode; }
    void SyncLayers();
    // Blend passes.
    void BlendGeneral();
    void BlendCached();
    void BlendAdditive();
    void WriteBlended(size_t property, AnimationState* const* states, const float* weights, int32_t count,
                      Object*& lastNotified);

    // What every frame reads first, together: the list link, the flags, the states, the bindings,
    // the queue and synced layers, and the cached states last (only their first few are read).
    ListNode m_Node;
    uint32_t m_Flags = 0;
    int32_t m_ActiveStateCount = 0;
    uint32_t m_TransformChangeMask = 0;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    bool m_PlayAutomatically = true;
    States m_States;
    std::vector<BoundCurve> m_BoundCurves;
    std::vector<Transform*> m_AffectedTransforms;
    // The unregister count at the last full check of the bound targets (none since the binding).
    static constexpr uint64_t kTargetsUnchecked = ~uint64_t(0);
    uint64_t m_TargetsCheckedAt = kTargetsUnchecked;
    // Script fields are bound at their address in the script's managed instance: the binding holds
    // only while the behaviour keeps that instance of that script.
    struct ScriptFieldGuard
    {
        size_t property;
        const void* instance;
        const MonoScript* script;
    };
    std::vector<ScriptFieldGuard> m_ScriptFieldGuards;
    std::vector<int32_t> m_SyncedLayers;
    std::vector<QueuedAnimation> m_Queue;
    AnimationState* m_ActiveStates[kMaxCachedStates] = {};
    int32_t m_WrapMode = 0;
    int32_t m_CullingType = 0;
    std::vector<Renderer*> m_Renderers;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
};

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", 0x800);
    transfer.Transfer(m_Animations, "m_Animations", 0x800);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
    {
        if (transfer.IsOldVersion(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kBasedOnRenderers : kAlwaysAnimate;
        }
    }
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kBasedOnRenderers;
}
