// Legacy animation events seen by real C#: one event per loop cycle also when an update spans the
// end, end and start events in one wrapping update, a ping-pong bounce firing a start event once,
// handlers that seek, pause and reverse the state, and a handler that disables a component the
// manager has not visited yet.
#include <gtest/gtest.h>

#include <mono/metadata/loader.h>

#include "Animation/AnimationTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"

namespace
{
using animtest::Key;

const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

AnimationState* s_State = nullptr;
Animation* s_Other = nullptr;
void ScriptSetTime(float time)
{
    s_State->SetTime(time);
}
void ScriptSetSpeed(float speed)
{
    s_State->SetSpeed(speed);
}
void ScriptDisableOther()
{
    s_Other->SetEnabled(false);
}

class LegacyAnimationScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        mono_add_internal_call("KavraTests.StateControl::SetTime", (const void*)&ScriptSetTime);
        mono_add_internal_call("KavraTests.StateControl::SetSpeed", (const void*)&ScriptSetSpeed);
        mono_add_internal_call("KavraTests.StateControl::DisableOther", (const void*)&ScriptDisableOther);
        m_Object = NewGameObject("door");
        AddBehaviour(*m_Object, "StateEvents", "a");
        TakeEvents();
        m_Clip = animtest::NewClip("swing");
        const AnimationCurve x = animtest::Curve({Key(0, 0), Key(1, 1)});
        m_Clip->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    }
    void TearDown() override
    {
        m_State.reset();
        DeleteObjectInternal(m_Clip);
        s_State = nullptr;
        s_Other = nullptr;
        BehaviourTest::TearDown();
    }
    void AddEvent(float time, const char* function, const char* text = "", float number = 0.0f)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        event.data = text;
        event.floatParameter = number;
        m_Clip->AddEvent(event);
    }
    // A playing state of the clip in that mode, its clock starting now.
    AnimationState& Start(int32_t wrapMode)
    {
        m_State = std::make_unique<AnimationState>();
        m_Start = CurrentTime();
        m_State->Init("swing", m_Clip, m_Start, wrapMode, false);
        m_State->SetEnabled(true);
        m_State->SetWeight(1.0f);
        s_State = m_State.get();
        return *m_State;
    }
    // The state's time at `t` seconds after the start; the events it fired.
    std::string At(double t)
    {
        m_State->UpdateTime(m_Start + t, m_Object->GetComponentAtIndex(0));
        return TakeEvents();
    }

    GameObject* m_Object = nullptr;
    AnimationClip* m_Clip = nullptr;
    std::unique_ptr<AnimationState> m_State;
    double m_Start = 0.0;
};

TEST_F(LegacyAnimationScripts, OneEventPerLoopCycleAlsoWhenAnUpdateSpansTheEnd)
{
    AddEvent(0.5f, "Mark", "half");
    Start(kWrapLoop);
    EXPECT_EQ("a.Mark half", At(0.7));
    EXPECT_EQ("", At(1.4));
    EXPECT_EQ("a.Mark half", At(2.1));
    EXPECT_EQ("a.Mark half", At(2.8));
    EXPECT_NEAR(0.8f, m_State->GetWrappedTime(), 1e-5f);
}

TEST_F(LegacyAnimationScripts, EndAndStartEventsInOneWrappingUpdate)
{
    AddEvent(0.0f, "Mark", "start");
    AddEvent(1.0f, "Mark", "end");
    Start(kWrapLoop);
    EXPECT_EQ("a.Mark start", At(0.5));
    EXPECT_EQ("a.Mark end a.Mark start", At(1.2));
}

TEST_F(LegacyAnimationScripts, PingPongBounceFiresAStartEventOnce)
{
    AddEvent(0.0f, "Mark", "start");
    Start(kWrapPingPong);
    EXPECT_EQ("a.Mark start", At(0.5));
    EXPECT_EQ("", At(1.5));
    EXPECT_NEAR(0.5f, m_State->GetWrappedTime(), 1e-5f);
    EXPECT_EQ("a.Mark start", At(2.5));
    EXPECT_EQ("", At(2.9));
}

TEST_F(LegacyAnimationScripts, AHandlerThatSeeksKeepsItsTime)
{
    AddEvent(0.5f, "Seek", "", 0.1f);
    Start(kWrapLoop);
    EXPECT_EQ("a.Seek", At(0.7));
    EXPECT_FLOAT_EQ(0.1f, m_State->GetWrappedTime());
    EXPECT_NEAR(0.1, m_State->GetTime(), 1e-6);
    EXPECT_EQ("", At(1.0));
    EXPECT_NEAR(0.4f, m_State->GetWrappedTime(), 1e-5f);
    EXPECT_EQ("a.Seek", At(1.2));
}

TEST_F(LegacyAnimationScripts, AHandlerThatPausesFreezesOnTheEventAndResumesPastIt)
{
    AddEvent(0.5f, "Pause");
    AddEvent(0.9f, "Mark", "late");
    Start(kWrapLoop);
    EXPECT_EQ("a.Pause", At(0.7));
    EXPECT_FLOAT_EQ(0.5f, m_State->GetWrappedTime());
    EXPECT_NEAR(0.5, m_State->GetTime(), 1e-6);
    EXPECT_EQ(AnimationState::kCursorPausedOnEvent, m_State->GetCursorMode());
    EXPECT_EQ("", At(1.0));
    EXPECT_FLOAT_EQ(0.5f, m_State->GetWrappedTime());
    m_State->SetSpeed(1.0f);
    EXPECT_EQ("", At(1.3));
    EXPECT_NEAR(0.8f, m_State->GetWrappedTime(), 1e-5f);
    EXPECT_EQ("a.Mark late", At(1.5));
}

TEST_F(LegacyAnimationScripts, AHandlerThatReversesPlaysBackFromTheEvent)
{
    AddEvent(0.5f, "Reverse");
    Start(kWrapLoop);
    EXPECT_EQ("a.Reverse", At(0.7));
    EXPECT_FLOAT_EQ(0.5f, m_State->GetWrappedTime());
    EXPECT_EQ("", At(0.9));
    EXPECT_NEAR(0.3f, m_State->GetWrappedTime(), 1e-5f);
    EXPECT_EQ(-1.0f, m_State->GetSpeed());
}

TEST_F(LegacyAnimationScripts, AHandlerDisablingTheNextComponentTakesItOutOfTheWalk)
{
    AddEvent(0.01f, "DisableOther");
    GameObject* second = NewGameObject("second");
    Animation* animations[2];
    GameObject* owners[2] = {m_Object, second};
    for (int i = 0; i < 2; ++i)
    {
        animations[i] = NewObject<Animation>();
        animations[i]->Reset();
        owners[i]->AttachComponent(*animations[i]);
        animations[i]->AddClip(*m_Clip);
        animations[i]->Play("swing", 0);
    }
    // The first linked is walked first; its handler disables the second before its turn.
    s_Other = animations[1];
    RunFrame(0.1f);
    GetPlayerLoopHooks().legacyAnimationUpdate();
    EXPECT_EQ("a.DisableOther", TakeEvents());
    EXPECT_NEAR(0.1, animations[0]->GetState("swing")->GetTime(), 1e-5);
    EXPECT_EQ(0.0, animations[1]->GetState("swing")->GetTime());
    EXPECT_FALSE(animations[1]->GetListNode().IsInList());
    DestroyGameObject(second);
}
} // namespace
