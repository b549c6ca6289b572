// Legacy animation with real C#: events (one per loop cycle also when an update spans the end, end
// and start events in one wrapping update, a ping-pong bounce firing a start event once, handlers
// that seek, pause and reverse the state, a handler that disables a component the manager has not
// visited yet), and curves that drive a script's serialized fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>

#include "Animation/AnimationTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"

namespace
{
using animtest::Key;

// The initialiser is what counts: it hands over the animation module's registration function
// during static initialisation, before a test body runs.
const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

// The internal calls below are plain functions that cannot reach the fixture, so the objects they
// act on are held here. They do not check for null: Start must have set s_State, and the test must
// have set s_Other, before a handler makes the call.
AnimationState* s_State = nullptr;
Animation* s_Other = nullptr;
// Reached from a C# handler while UpdateTime of this same state is firing its events, so the state
// is changed in the middle of its own update.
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
        // Drops whatever the behaviour reported while it was being added, so that the first At
        // returns animation events only.
        TakeEvents();
        m_Clip = animtest::NewClip("swing");
        // The keys at 0 and 1 make the clip one second long, so a loop cycle in the tests below is
        // exactly 1 s.
        const AnimationCurve x = animtest::Curve({Key(0, 0), Key(1, 1)});
        m_Clip->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    }
    void TearDown() override
    {
        // The state goes before the clip it was initialised with, and the static pointers are
        // cleared so that a later test cannot reach a deleted object.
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
        // Kept because UpdateTime takes a time on the absolute clock, while the tests count from
        // the start of the state.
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
        // `t` is measured from Start, not from the previous call: At(0.7) followed by At(1.4) is
        // one update of 0.7 s.
        m_State->UpdateTime(m_Start + t, m_Object->GetComponentAtIndex(0));
        return TakeEvents();
    }

    GameObject* m_Object = nullptr;
    AnimationClip* m_Clip = nullptr;
    std::unique_ptr<AnimationState> m_State;
    double m_Start = 0.0;
};

// The step from 0.7 to 1.4 passes the end and stops at 0.4 of the second cycle, short of the
// event. The step to 2.1 passes 1.5 and then wraps to 0.1, which must give one event, not none or
// two.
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

// An event at time 0 belongs to the first update. The step from 0.5 to 1.2 then meets the end
// event at 1.0 and the start event of the new cycle, in that order.
TEST_F(LegacyAnimationScripts, EndAndStartEventsInOneWrappingUpdate)
{
    AddEvent(0.0f, "Mark", "start");
    AddEvent(1.0f, "Mark", "end");
    Start(kWrapLoop);
    EXPECT_EQ("a.Mark start", At(0.5));
    EXPECT_EQ("a.Mark end a.Mark start", At(1.2));
}

// At 1.5 the state has turned at 1.0 and is back at 0.5. On the way to 2.5 it touches 0 at 2.0,
// which ends the backward leg and begins the forward one; the event there must count once.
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

// The handler runs at 0.5 in an update that reaches 0.7. The state stays at 0.1 and does not gain
// the remaining 0.2 s. The next 0.3 s lead to 0.4, and another 0.2 s cross the event again.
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

// The 0.2 s left over after the event are dropped, so the time is 0.5 and not 0.7.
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
    // Playing goes on from 0.5 without firing that event again. The time spent paused is not
    // caught up: the clock was last read at 1.0, so At(1.3) adds 0.3 s and gives 0.8.
    m_State->SetSpeed(1.0f);
    EXPECT_EQ("", At(1.3));
    EXPECT_NEAR(0.8f, m_State->GetWrappedTime(), 1e-5f);
    EXPECT_EQ("a.Mark late", At(1.5));
}

// The state turns round at the event itself, not at 0.7. After another 0.2 s at speed -1 it is at
// 0.3, and leaving the event backwards does not fire it a second time.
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
    // Moves the clock on by 0.1 s, enough to pass the event at 0.01; the animation pass is then
    // called directly through its hook.
    RunFrame(0.1f);
    GetPlayerLoopHooks().legacyAnimationUpdate();
    EXPECT_EQ("a.DisableOther", TakeEvents());
    EXPECT_NEAR(0.1, animations[0]->GetState("swing")->GetTime(), 1e-5);
    // Exactly 0, because the second component was unlinked before its turn and its state was not
    // updated at all.
    EXPECT_EQ(0.0, animations[1]->GetState("swing")->GetTime());
    EXPECT_FALSE(animations[1]->GetListNode().IsInList());
    DestroyGameObject(second);
}

TEST_F(LegacyAnimationScripts, CurvesDriveAScriptsFloatBoolAndVectorFieldsInItsInstanceOnly)
{
    MonoBehaviour* fields = AddBehaviour(*m_Object, "AnimatedFields", "f");
    ASSERT_NE(nullptr, fields);
    MonoScript* script = TestScript("AnimatedFields");
    ASSERT_EQ(script, fields->GetScript());
    const char* instance = reinterpret_cast<const char*>(fields->GetInstance());
    ASSERT_NE(nullptr, instance);
    // Mono's instance size includes the object header, so instance to instance + size spans every
    // field stored in the object itself.
    const size_t size = (size_t)mono_class_instance_size(fields->GetClass());

    struct Case
    {
        const char* attribute;
        int32_t type;
    } cases[] = {
        {"speed", kBindFloat},
        {"open", kBindBool},
        {"offset.y", kBindFloat},
        {"offset", 0},
        {"count", 0},
        {"label", 0},
        {"hinge.amount", 0}, // lives in the nested object, not in the script's instance
        {"missing", 0},
        {"m_Enabled", kBindBool},
    };
    // A type of 0 means that the text must not bind and that the target must come back null.
    // "m_Enabled" binds but is left out of the address test, as it belongs to the native component
    // and not to the managed object.
    for (const Case& c : cases)
    {
        void* target = nullptr;
        int32_t type = 0;
        EXPECT_EQ(c.type != 0, BindProperty(GetCurveBinder(), ClassID_MonoBehaviour, *fields, c.attribute, target, type))
            << c.attribute;
        EXPECT_EQ(c.type, type) << c.attribute;
        if (c.type == 0)
            EXPECT_EQ(nullptr, target) << c.attribute;
        else if (std::string(c.attribute) != "m_Enabled")
        {
            const char* address = static_cast<const char*>(target);
            EXPECT_TRUE(address >= instance && address < instance + size) << c.attribute;
        }
    }

    AnimationClip* clip = animtest::NewClip("fields");
    const AnimationCurve speed = animtest::Curve({Key(0, 0), Key(1, 2)});
    // The change lies between 0.4 and 0.5, so the sampled times 0.3 and 0.8 see a clear 0 and a
    // clear 1.
    const AnimationCurve open = animtest::Curve({Key(0, 0), Key(0.4f, 0), Key(0.5f, 1), Key(1, 1)});
    const AnimationCurve lift = animtest::Curve({Key(0, 1), Key(1, -1)});
    clip->SetCurve("", ClassID_MonoBehaviour, script, "speed", &speed);
    clip->SetCurve("", ClassID_MonoBehaviour, script, "open", &open);
    clip->SetCurve("", ClassID_MonoBehaviour, script, "offset.y", &lift);
    clip->SetCurve("", ClassID_MonoBehaviour, script, "count", &speed);
    clip->SetCurve("", ClassID_MonoBehaviour, script, "hinge.amount", &speed);
    // The same field of another script class finds no component running that script.
    clip->SetCurve("", ClassID_MonoBehaviour, TestScript("StateEvents"), "speed", &speed);
    Animation* animation = NewObject<Animation>();
    animation->Reset();
    m_Object->AttachComponent(*animation);
    animation->AddClip(*clip);
    animation->Play("fields", 0);
    const double start = CurrentTime();
    for (float t : {0.3f, 0.8f})
    {
        animation->UpdateAnimation(start + t);
        CallScript(*fields, "Report");
        // Keys with flat tangents give the smooth step. For t = 0.3 it is 0.27 - 0.054 = 0.216, so
        // speed is 0.432 and offset.y is 1 - 0.432 = 0.568.
        const float step = 3.0f * t * t - 2.0f * t * t * t;
        char expected[200];
        snprintf(expected, sizeof(expected), "f.speed %.3f open %s offset.y %.3f count 0 hinge 0.000", 2.0f * step,
                 t > 0.5f ? "True" : "False", 1.0f - 2.0f * step);
        EXPECT_EQ(expected, TakeEvents()) << t;
    }
    // A curve without a target keeps its entry in the table with type 0, so the size of the table
    // would not tell how many are bound.
    auto boundCount = [&]() {
        int32_t bound = 0;
        for (const BoundCurve& curve : animation->GetBoundCurves())
            bound += curve.targetType != 0;
        return bound;
    };
    // Six curves were set; "speed", "open" and "offset.y" of the running script are the three that
    // find a field.
    EXPECT_EQ(3, boundCount());

    // The behaviour runs another script now: the addresses in its old instance are bound no more,
    // and the new class has no such fields.
    fields->SetScript(TestScript("StateEvents")->GetInstanceID());
    // The count below proves a rebind only if the managed instance really was replaced, so that is
    // established first.
    ASSERT_NE(instance, reinterpret_cast<const char*>(fields->GetInstance()));
    animation->UpdateAnimation(start + 0.9);
    EXPECT_EQ(0, boundCount());
    DeleteObjectInternal(clip);
}
} // namespace
