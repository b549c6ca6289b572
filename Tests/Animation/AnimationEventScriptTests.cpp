// Animation events calling real C#: every script of the receiving game object in component order,
// each accepted argument kind, the AnimationEvent wrapper pointing at the clip's own record only for
// its call (at the runtime's field offset), the error for unusable methods, handlers that collect
// garbage, throw, add components, start coroutines or fire events themselves, and the clip's firing
// of the events passed over going forward and wrapping around.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Animation/AnimationTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"

using animtest::AttachAnimator;

namespace
{
// Events are fired at a game object carrying the C# script EventReceiver twice, named "a" and "b".
// Each handler writes an entry to a shared log, and TakeEvents returns the entries joined by
// spaces and empties the log, so one string shows who was called, in what order and with which
// value. The first tests call FireAnimationEvent directly, later ones go through a clip's time
// range, and the last ones through an Animator playing that clip. Leftover entries must be drained
// before the step under test. The initializer here registers the animation module before any test
// runs.
const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

// The script's internal call takes no arguments, so the event and receiver for the nested firing
// are passed through these two pointers. A test must set both before it fires the outer event.
AnimationEvent* s_NestedEvent = nullptr;
Component* s_NestedReceiver = nullptr;
void FireNestedFromScript()
{
    FireAnimationEvent(*s_NestedEvent, nullptr, *s_NestedReceiver);
}

class AnimationEventScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_Object = NewGameObject("dancer");
        AddBehaviour(*m_Object, "EventReceiver", "a");
        AddBehaviour(*m_Object, "EventReceiver", "b");
        // Discards whatever attaching the two scripts wrote, so each test starts with an empty
        // log.
        TakeEvents();
    }
    // The component only leads to its game object; both scripts there are called whichever
    // component is passed.
    Component& Receiver() { return m_Object->GetComponentAtIndex(0); }
    std::string Fire(AnimationEvent& event)
    {
        // True does not mean that a method ran: a name no script has also returns true. An
        // inactive object returns false, so that case calls FireAnimationEvent directly.
        EXPECT_TRUE(FireAnimationEvent(event, nullptr, Receiver()));
        return TakeEvents();
    }
    static AnimationEvent Named(const char* function)
    {
        AnimationEvent event;
        event.functionName = function;
        return event;
    }
    GameObject* m_Object = nullptr;
};

TEST_F(AnimationEventScripts, EveryBehaviourInComponentOrderAndNothingOnAnInactiveObject)
{
    AnimationEvent step = Named("Step");
    EXPECT_EQ("a.Step b.Step", Fire(step));
    AnimationEvent missing = Named("NoSuchMethod");
    EXPECT_EQ("", Fire(missing));
    m_Object->SetActive(false);
    // Deactivating the object may write entries of its own; they are dropped so that the last
    // check sees only what the event did.
    TakeEvents();
    EXPECT_FALSE(FireAnimationEvent(step, nullptr, Receiver()));
    EXPECT_EQ("", TakeEvents());
}

TEST_F(AnimationEventScripts, EachArgumentKind)
{
    GameObject* target = NewGameObject("target");
    struct Case
    {
        const char* function;
        float floatParameter;
        int32_t intParameter;
        const char* data;
        int32_t object;
        const char* expected;
    };
    // The handler's parameter type selects which field of the event it gets. "Float" receives 2.5
    // from floatParameter, "Kind" turns intParameter 3 into the enum value Run, and "Event"
    // receives the whole record.
    const Case cases[] = {
        {"Float", 2.5f, 0, "", 0, "a.Float 2.5 b.Float 2.5"},
        {"Int", 0, -7, "", 0, "a.Int -7 b.Int -7"},
        {"Text", 0, 0, "hello", 0, "a.Text hello b.Text hello"},
        {"Kind", 0, 3, "", 0, "a.Kind Run b.Kind Run"},
        {"Thing", 0, 0, "", 0, "a.Thing null b.Thing null"},
        {"Thing", 0, 0, "", target->GetInstanceID(), "a.Thing target b.Thing target"},
        {"Event", 1.5f, 4, "left", 0, "a.Event Event left 1.5 4 True b.Event Event left 1.5 4 True"},
    };
    for (const Case& c : cases)
    {
        AnimationEvent event = Named(c.function);
        event.floatParameter = c.floatParameter;
        event.intParameter = c.intParameter;
        event.data = c.data;
        // An instance ID of zero stands for no object, and the handler then receives null.
        event.objectReferenceParameter.SetInstanceID(c.object);
        EXPECT_EQ(c.expected, Fire(event)) << c.function;
    }
    // The wrapper a handler kept no longer points at the record.
    EXPECT_EQ("cleared", ManagedText(CallStatic("EventReceiver", "KeptState")));
}

TEST_F(AnimationEventScripts, TheWrapperPointerSitsAtTheRuntimesFieldOffset)
{
    MonoClass* klass = GetCommonScriptingClassesPtr()->animationEvent;
    ASSERT_NE(nullptr, klass);
    MonoObject* wrapper = CreateScriptingObjectOfClass(klass);
    // The pointer is written through Mono's own field lookup and read back by
    // GetAnimationEventOfWrapper. The two agree only if both use the same place in the object.
    MonoClassField* field = mono_class_get_field_from_name(klass, "m_Ptr");
    ASSERT_NE(nullptr, field);
    AnimationEvent event;
    void* pointer = &event;
    // For a field of value type Mono expects the address of the value, hence the address of the
    // local pointer and not the pointer itself.
    mono_field_set_value(wrapper, field, &pointer);
    EXPECT_EQ(&event, GetAnimationEventOfWrapper(wrapper));
    pointer = nullptr;
    mono_field_set_value(wrapper, field, &pointer);
    EXPECT_EQ(nullptr, GetAnimationEventOfWrapper(wrapper));
}

TEST_F(AnimationEventScripts, UnusableMethodsAreReportedOncePerBehaviour)
{
    for (const char* function : {"Two", "Wrong"})
    {
        LogCapture log(LogCapture::kQuietConsole);
        AnimationEvent event = Named(function);
        // No handler runs, yet firing still returns true; the failure shows only in the log.
        EXPECT_EQ("", Fire(event));
        const std::string text = std::string("Failed to call AnimationEvent ") + function +
                                 " of class EventReceiver.\nThe function must have either 0 or 1 parameters and the "
                                 "parameter can only be: string, float, int, enum, Object and AnimationEvent.";
        // One message for "a" and one for "b": a failure on the first script does not end the
        // walk.
        EXPECT_EQ(2, log.Count(text)) << log.Text();
    }
}

TEST_F(AnimationEventScripts, HandlersThatCollectThrowAddComponentsOrReturnEnumerators)
{
    AnimationEvent collect = Named("Collect");
    // A garbage collection inside the first handler must not keep the walk from reaching the
    // second.
    EXPECT_EQ("a.Collect b.Collect", Fire(collect));
    {
        LogCapture log(LogCapture::kQuietConsole);
        AnimationEvent raise = Named("Throw");
        // An exception stays within its own call: "b" is still called after "a" has thrown, and
        // both exceptions are logged.
        EXPECT_EQ("a.Throw b.Throw", Fire(raise));
        EXPECT_EQ(2, log.Count("handler failed"));
    }
    // No immediate destruction while the method runs: the behaviours stay.
    {
        LogCapture log(LogCapture::kQuietConsole);
        AnimationEvent destroy = Named("DestroyNow");
        EXPECT_EQ("a.DestroyNow True b.DestroyNow True", Fire(destroy));
        EXPECT_EQ(2, log.Count("Destroying components immediately is not permitted"));
        // The ban on immediate destruction covers only the handler calls; if it stayed on, later
        // code could not destroy anything immediately.
        EXPECT_FALSE(GetDisableImmediateDestruction());
    }
    // The behaviour added during the walk is not called by it.
    AnimationEvent add = Named("AddReceiver");
    EXPECT_EQ("a.AddReceiver b.AddReceiver", Fire(add));
    // Each of the two scripts adds one receiver, so three components become five. Neither newcomer
    // appears in the log of this event.
    EXPECT_EQ(5, m_Object->GetComponentCount());
    AnimationEvent routine = Named("Routine");
    // The next event does reach the two added scripts, after the older ones. Each coroutine runs
    // up to its first yield within the call.
    EXPECT_EQ("a.Routine b.Routine added.Routine added.Routine", Fire(routine));
    // The rest of each coroutine runs in the next frame, in the same order.
    RunFrame();
    EXPECT_EQ("a.Resumed b.Resumed added.Resumed added.Resumed", TakeEvents());
}

TEST_F(AnimationEventScripts, AHandlerFiringEventsItselfLeavesTheOuterWrapperToItsOwnCall)
{
    // The binding must exist before the script first calls FireNested, which happens inside the
    // outer event.
    mono_add_internal_call("KavraTests.EventTrigger::FireNested", (const void*)&FireNestedFromScript);
    AnimationEvent inner = Named("Event");
    inner.data = "inner";
    s_NestedEvent = &inner;
    s_NestedReceiver = &Receiver();
    // The counter limits the nesting. "a" sees 0 and fires the inner event, while "b" later sees 1
    // and does not fire it again.
    SetStaticInt("EventReceiver", "nestedDepth", 0);
    AnimationEvent outer = Named("Nested");
    // The inner event runs to its end on both scripts before "a" continues. "a.After True Nested"
    // shows that the outer wrapper is still valid then and still names the outer function.
    EXPECT_EQ("a.Nested 0 a.Event Event inner 0 0 True b.Event Event inner 0 0 True a.After True Nested "
              "b.Nested 1 b.After True Nested",
              Fire(outer));
    EXPECT_EQ("cleared", ManagedText(CallStatic("EventReceiver", "KeptState")));
}

TEST_F(AnimationEventScripts, TheClipFiresTheEventsPassedOver)
{
    AnimationClip* clip = animtest::NewClip();
    // The times rise and differ, so each intParameter is also the event's position in the clip's
    // list.
    const float times[] = {0.0f, 0.1f, 0.5f, 0.95f};
    for (int i = 0; i < 4; ++i)
    {
        AnimationEvent event = Named("Int");
        event.time = times[i];
        event.intParameter = i;
        clip->AddEvent(event);
    }
    struct Case
    {
        float from, to;
        const char* expected;
    };
    // Going forward from 0 to 0.5 fires the events at both ends. Wrapping from 0.9 to 0.1 fires
    // 0.95 first and then 0.0, but not the one at exactly 0.1. Equal times fire nothing.
    const Case cases[] = {
        {0.0f, 0.5f, "a.Int 0 b.Int 0 a.Int 1 b.Int 1 a.Int 2 b.Int 2"},
        {0.05f, 0.1f, "a.Int 1 b.Int 1"},
        {0.9f, 0.1f, "a.Int 3 b.Int 3 a.Int 0 b.Int 0"},
        {0.5f, 0.5f, ""},
    };
    for (const Case& c : cases)
    {
        clip->FireAnimationEvents(c.from, c.to, Receiver());
        EXPECT_EQ(c.expected, TakeEvents()) << c.from << " -> " << c.to;
    }
    DeleteObjectInternal(clip);
}

// An Animator fires the events of the clip its state plays, on its own object's scripts: none while
// the clip has none, and one added to the clip's list while it plays.
TEST_F(AnimationEventScripts, AnAnimatorFiresTheEventsOfItsStatesClipOnceItHasSome)
{
    GameObject* bone = NewGameObject("b0");
    // The clip and the avatar address the bone by the path "b0", so it has to be a direct child of
    // the animated object.
    GetTransform(*bone)->SetParent(GetTransform(*m_Object));
    AnimationClip* clip = NewAnimatorAsset<AnimationClip>("Turn");
    Avatar* avatar = NewAnimatorAsset<Avatar>("Arm");
    AnimatorController* controller = NewAnimatorAsset<AnimatorController>("Turning");
    ASSERT_TRUE(BuildBoneTurnClip(*clip, {"b0"}, 0.0f, 90.0f, 0.0f, true));
    ASSERT_TRUE(BuildGenericAvatar(*avatar, {"", "b0"}));
    ASSERT_TRUE(BuildStateRowController(*controller, {clip}, {"Turn"}));
    // The builder fills the controller's data, and the post-load follows before an Animator is
    // given the controller.
    controller->PostLoad(kPostLoadDefault);
    Animator* animator = AttachAnimator(*m_Object, avatar, controller);
    ASSERT_TRUE(animator->IsInitialized());
    TakeEvents();
    animator->Update(0.25f);
    animator->Update(0.25f);
    // Two quarter steps bring the state to 0.5 with no events in the clip, so nothing may have
    // been logged.
    EXPECT_EQ("", TakeEvents());
    AnimationEvent step = Named("Step");
    // Chosen to lie inside the next step, so exactly one firing is expected.
    step.time = 0.6f;
    clip->GetEventsForEditing().push_back(step);
    animator->Update(0.25f); // 0.5 -> 0.75
    EXPECT_EQ("a.Step b.Step", TakeEvents());
    // The Animator goes first, while the controller, avatar and clip it uses still exist.
    DestroyObjectHighLevel(animator);
    DeleteObjectInternal(controller);
    DeleteObjectInternal(avatar);
    DeleteObjectInternal(clip);
}

// After frames whose clips had no events the Animator stops looking at them; each way a clip of its
// slots comes to have some must still be heard (an event pushed into the playing clip's list is the
// test above): a controller swapped mid-play for an override of the same one whose clip has events, and events pushed straight
// into the clip's list after another clip left the instance-ID map.
TEST_F(AnimationEventScripts, EventsThatAppearAfterEventFreeFramesAreFired)
{
    GameObject* bone = NewGameObject("b0");
    GetTransform(*bone)->SetParent(GetTransform(*m_Object));
    AnimationClip* clip = NewAnimatorAsset<AnimationClip>("Turn");
    AnimationClip* stepping = NewAnimatorAsset<AnimationClip>("Stepping");
    Avatar* avatar = NewAnimatorAsset<Avatar>("Arm");
    AnimatorController* controller = NewAnimatorAsset<AnimatorController>("Turning");
    ASSERT_TRUE(BuildBoneTurnClip(*clip, {"b0"}, 0.0f, 90.0f, 0.0f, true));
    ASSERT_TRUE(BuildBoneTurnClip(*stepping, {"b0"}, 0.0f, 45.0f, 0.0f, true));
    ASSERT_TRUE(BuildGenericAvatar(*avatar, {"", "b0"}));
    ASSERT_TRUE(BuildStateRowController(*controller, {clip}, {"Turn"}));
    controller->PostLoad(kPostLoadDefault);
    AnimationEvent step = Named("Step");
    step.time = 0.6f;
    enum Way
    {
        kOverrideSwapped,
        kClipDestroyedAndEventsAdded,
    };
    struct Case
    {
        const char* name;
        Way way;
    };
    const Case cases[] = {
        {"an override controller with a clip of events swapped in", kOverrideSwapped},
        {"another clip destroyed, then events pushed into the playing one", kClipDestroyedAndEventsAdded},
    };
    // The assets are shared by both cases, but each case attaches an Animator of its own and
    // destroys it at the end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case pushed an event into one of these lists; left there, it would fire
        // during the frames meant to be free of events.
        clip->GetEventsForEditing().clear();
        stepping->GetEventsForEditing().clear();
        Animator* animator = AttachAnimator(*m_Object, avatar, controller);
        ASSERT_TRUE(animator->IsInitialized());
        TakeEvents();
        animator->Update(0.25f);
        animator->Update(0.25f);
        EXPECT_EQ("", TakeEvents());
        // Stays null in the case that needs no override, and the cleanup at the end depends on
        // that.
        AnimatorOverrideController* over = nullptr;
        if (c.way == kOverrideSwapped)
        {
            // (AddEvent would drop the built muscle data of these clips, which have no curves to
            // build it again from.)
            stepping->GetEventsForEditing().push_back(step);
            over = static_cast<AnimatorOverrideController*>(
                Object::Produce(ClassID_AnimatorOverrideController, 0, kMemBaseObject, kCreateObjectDefault));
            over->PostLoad(kPostLoadCreated);
            over->SetAnimatorController(controller);
            // Replaces the playing clip by the one with the event; the state and its controller
            // stay the same.
            over->SetClip(PPtr<AnimationClip>(clip), PPtr<AnimationClip>(stepping));
            animator->SetRuntimeAnimatorController(over);
            ASSERT_TRUE(animator->IsInitialized());
            animator->Update(0.25f); // the new set starts again at 0
            // Now at 0.5, still short of the event at 0.6. The log is not drained here, so an
            // event fired too early would show up as extra entries in the final comparison.
            animator->Update(0.25f);
        }
        else
        {
            // This clip is never played. It is created and destroyed only so that an unrelated
            // clip leaves the instance-ID map.
            AnimationClip* other = animtest::NewClip();
            DeleteObjectInternal(other);
            // A step of zero lets the Animator run once after the destruction without moving the
            // state. The event is pushed only after that, so it has to be noticed on its own.
            animator->Update(0.0f);
            EXPECT_EQ("", TakeEvents());
            clip->GetEventsForEditing().push_back(step);
        }
        animator->Update(0.25f); // 0.5 -> 0.75
        // Both cases end with the same step over 0.6, and each script must have been called
        // exactly once.
        EXPECT_EQ("a.Step b.Step", TakeEvents());
        // Destroyed before the override controller it may be playing, and before the next case
        // attaches another Animator to the same object.
        DestroyObjectHighLevel(animator);
        if (over != nullptr)
            DeleteObjectInternal(over);
    }
    DeleteObjectInternal(controller);
    DeleteObjectInternal(avatar);
    DeleteObjectInternal(stepping);
    DeleteObjectInternal(clip);
}
} // namespace
