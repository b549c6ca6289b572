/*
 * Updates the legacy Animation components, which are linked into two circular lists: one for fixed
 * steps, one for ordinary frames. CreateAnimationManager builds the single manager and hooks its
 * Update into the player loop, and DestroyAnimationManager undoes this. The same pair installs an
 * adapter that copies animation states to and from plain arrays for other modules.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/AnimationModuleInterface.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
AnimationManager* s_Manager = nullptr;

// A head linked to itself is the empty list; the emptiness tests and loops below compare against
// the head, never against null.
void InitHead(Animation::ListNode& head)
{
    head.next = head.previous = &head;
}

void UpdateAnimationManager()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

// Callers must pass an Animation, as the casts are unchecked. An index without a state is skipped,
// which leaves its array entry untouched when reading.
class AnimationStateSync : public AnimationModuleInterface
{
public:
    int32_t GetAnimationStateCount(Object& object) override
    {
        return static_cast<Animation&>(object).GetStateCount();
    }
    void GetAnimationStates(Object& object, AnimationStateForNetwork* states, int32_t count) override
    {
        Animation& animation = static_cast<Animation&>(object);
        for (int32_t i = 0; i < count; ++i)
            if (AnimationState* state = animation.GetStateAtIndex(i))
            {
                states[i].enabled = state->GetEnabled();
                states[i].weight = state->GetWeight();
                states[i].time = (float)state->GetTime();
            }
    }
    void SetAnimationStates(Object& object, const AnimationStateForNetwork* states, int32_t count) override
    {
        Animation& animation = static_cast<Animation&>(object);
        for (int32_t i = 0; i < count; ++i)
            if (AnimationState* state = animation.GetStateAtIndex(i))
            {
                state->SetEnabled(states[i].enabled);
                state->SetWeight(states[i].weight);
                state->SetTime(states[i].time);
            }
    }
};
AnimationStateSync* s_Sync = nullptr;
} // namespace

AnimationManager::AnimationManager()
{
    InitHead(m_Normal);
    InitHead(m_Physics);
}

AnimationManager::~AnimationManager()
{
    DetachAll();
}

void AnimationManager::DetachAll()
{
    // Each Unlink brings a new member behind the head, so the loop ends when the head points to
    // itself. Members that outlive the manager keep no link to its heads.
    for (Animation::ListNode* head : {&m_Normal, &m_Physics})
        while (head->next != head)
            head->next->Unlink();
}

void AnimationManager::Update()
{
    // A loop running without the time manager (no game loaded yet) has nothing to animate.
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    if (time == nullptr)
        return;
    const double now = time->GetCurrentTime();
    Animation::ListNode& chosen = time->IsInsideFixedStep() ? m_Physics : m_Normal;
    // Must come before the splice: an empty list would link pending to the chosen head instead of
    // to members.
    if (chosen.next == &chosen)
        return;
    // The members move to a temporary ring: handlers that unlink a member take it out of the walk,
    // members linked meanwhile go into the chosen list and wait for the next update.
    Animation::ListNode pending;
    pending.next = chosen.next;
    pending.previous = chosen.previous;
    pending.next->previous = &pending;
    pending.previous->next = &pending;
    InitHead(chosen);
    while (pending.next != &pending)
    {
        // Taken from the tail and put back at the front, so members A, B, C are updated as C, B, A
        // yet end up in the order A, B, C again.
        Animation::ListNode* node = pending.previous;
        // The walk is memory-bound: the members ahead are asked for in steps (see PrefetchObject).
        // Handlers may unlink any member, so the look-ahead is walked again from here each time.
        if (Animation::ListNode* ahead = node->previous; ahead != &pending)
        {
            ahead->owner->PrefetchForUpdate();
            if (Animation::ListNode* second = ahead->previous; second != &pending)
            {
                second->owner->PrefetchBuffers();
                if (Animation::ListNode* third = second->previous; third != &pending)
                {
                    third->owner->PrefetchObject();
                    if (third->previous != &pending)
                        __builtin_prefetch(third->previous);
                }
            }
        }
        // Relinked before the update, so a handler that unlinks or destroys this component removes
        // it from the chosen list, and the node is not touched afterwards.
        node->InsertAfter(chosen);
        node->owner->UpdateAnimation(now);
    }
}

AnimationManager* GetAnimationManagerPtr()
{
    return s_Manager;
}

void CreateAnimationManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new AnimationManager();
    s_Sync = new AnimationStateSync();
    SetAnimationModuleInterface(s_Sync);
    GetPlayerLoopHooks().legacyAnimationUpdate = &UpdateAnimationManager;
}

void DestroyAnimationManager()
{
    if (s_Manager == nullptr)
        return;
    // The hook goes first, so the loop cannot call into a manager being deleted; likewise the
    // interface is cleared before its object is freed.
    GetPlayerLoopHooks().legacyAnimationUpdate = nullptr;
    delete s_Manager;
    s_Manager = nullptr;
    SetAnimationModuleInterface(nullptr);
    delete s_Sync;
    s_Sync = nullptr;
}
