#pragma once
// Drives every legacy Animation component from the player loop: components with m_AnimatePhysics
// in the fixed steps, the others once per frame.
#include "Runtime/Animation/Animation.h"

class AnimationManager
{
public:
    AnimationManager();
    ~AnimationManager();

    void Update();
    void AddToNormalList(Animation& animation) { animation.GetListNode().InsertAfter(m_Normal); }
    void AddToPhysicsList(Animation& animation) { animation.GetListNode().InsertAfter(m_Physics); }
    Animation::ListNode& GetNormalList() { return m_Normal; }
    Animation::ListNode& GetPhysicsList() { return m_Physics; }
    // Unlinks every member of both lists.
    void DetachAll();

private:
    Animation::ListNode m_Normal;
    Animation::ListNode m_Physics;
};

// Null before the Animation class is initialised and after its cleanup.
AnimationManager* GetAnimationManagerPtr();
void CreateAnimationManager();
void DestroyAnimationManager();
