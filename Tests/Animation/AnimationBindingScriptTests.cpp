// The clip, event, curve and legacy-animation script calls from real C#: events scripts make and
// edit, events handed to a handler (read-only, out of scope once the handler returned, their freed
// record never read again), curves that sort and check their key indices, keys and bounds that cross
// at the runtime's own array and field offsets, clips scripts build, the Animation component and
// its states (their wrappers let go of states that are gone), GameObject.SampleAnimation, and a
// registration that binds every call once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Animation/AnimationTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Support/LogCapture.h"

namespace
{
using animtest::Key;

const bool s_AnimationModuleAdded = AddBehaviourTestModule(&RegisterModule_Animation);

const char kDispatchedEdit[] =
    "KavraException:AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";
const char kOutOfScope[] = "NullReferenceException:Animation Event is out of scope";

class AnimationBindingScripts : public BehaviourTest
{
protected:
    std::string Text(const char* klass, const char* method, std::vector<void*> arguments = {})
    {
        return ManagedText(CallStatic(klass, method, arguments.empty() ? nullptr : arguments.data()));
    }
    static MonoObject* Wrapper(Object* object) { return GetOrCreateScriptingWrapper(object); }
    // A clip a script made with new AnimationClip() and one curve over 0.5 to 2.
    AnimationClip* MadeClip()
    {
        MonoObject* wrapper = CallStatic("ClipProbes", "Make");
        AnimationClip* clip = dynamic_cast<AnimationClip*>(GetCachedPtrFromManagedWrapper(wrapper));
        if (clip != nullptr)
            m_ClipIDs.push_back(clip->GetInstanceID());
        return clip;
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        for (int32_t id : m_ClipIDs)
            if (Object* clip = Object::IDToPointer(id))
                DeleteObjectInternal(clip);
        BehaviourTest::TearDown();
    }
    std::vector<int32_t> m_ClipIDs;
};

std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

TEST_F(AnimationBindingScripts, ScriptEventsStartEmptyEditEveryFieldAndAClipKeepsACopy)
{
    EXPECT_EQ("0||||null|0|0|0|null", Text("EventProbes", "Defaults"));
    GameObject* target = NewGameObject("target");
    EXPECT_EQ("1.25|Step|left|right|True|-2.5|7|1", Text("EventProbes", "Edited", {Wrapper(target)}));

    AnimationClip* clip = MadeClip();
    ASSERT_NE(nullptr, clip);
    MonoObject* made = CallStatic("EventProbes", "Made");
    Text("EventProbes", "AddTo", {Wrapper(clip), made});
    ASSERT_EQ(1u, clip->GetEvents().size());
    const AnimationEvent& copy = clip->GetEvents()[0];
    EXPECT_EQ(1.25f, copy.time);
    EXPECT_EQ("Step", copy.functionName);
    EXPECT_EQ("right", copy.data);
    EXPECT_EQ(target->GetInstanceID(), copy.objectReferenceParameter.GetInstanceID());
    EXPECT_EQ(-2.5f, copy.floatParameter);
    EXPECT_EQ(7, copy.intParameter);
    EXPECT_EQ(1, copy.messageOptions);
    // A copy: the script's record is another one.
    EXPECT_NE(&copy, GetAnimationEventOfWrapper(made));

    EXPECT_EQ("NullReferenceException:(null)", Text("EventProbes", "AddNull", {Wrapper(clip)}));
    EXPECT_EQ("NullReferenceException:(null)", Text("EventProbes", "AddUnmade", {Wrapper(clip)}));
    EXPECT_EQ(1u, clip->GetEvents().size());
}

TEST_F(AnimationBindingScripts, DispatchedEventsAreReadOnlyAndOutOfScopeOnceTheirHandlerReturned)
{
    GameObject* object = NewGameObject("dancer");
    AddBehaviour(*object, "EventEditor", "e");
    TakeEvents();
    AnimationClip* clip = animtest::NewClip("swing");
    AnimationState state;
    state.Init("swing", clip, 0.0, kWrapLoop, false);

    // The handler's record lives on the heap so that it can be freed (and poisoned first) after the call.
    std::unique_ptr<AnimationEvent> event = std::make_unique<AnimationEvent>();
    event->functionName = "Edit";
    event->data = "left";
    event->time = 0.5f;
    EXPECT_TRUE(FireAnimationEvent(*event, &state, object->GetComponentAtIndex(1)));
    EXPECT_EQ(std::string("read Edit left set ") + kDispatchedEdit + " setTime " + kDispatchedEdit + " setObject " +
                  kDispatchedEdit,
              TakeEvents());
    EXPECT_EQ("swing", Text("EventEditor", "StateName"));
    // Nothing was changed through the wrapper.
    EXPECT_EQ("Edit", event->functionName);
    EXPECT_EQ(0.5f, event->time);

    // Whatever the freed record held, no call reads it: each raises.
    event->functionName = "poisoned";
    event->time = 99.0f;
    event.reset();
    const std::string outOfScope = kOutOfScope;
    EXPECT_EQ(Lines({outOfScope, outOfScope, outOfScope, outOfScope, outOfScope, outOfScope, outOfScope, outOfScope,
                     outOfScope, kDispatchedEdit, kDispatchedEdit, kDispatchedEdit, "False"}),
              Text("EventEditor", "AfterCall"));
    // Collecting the wrapper frees nothing that is not the script's.
    CallStatic("EventEditor", "Forget");
    DrainMainThreadReleases();
    DeleteObjectInternal(clip);
}

TEST_F(AnimationBindingScripts, CurveKeysSetByScriptsAreSortedAndKeysCrossAtTheRuntimesOffsets)
{
    EXPECT_EQ("0=0 1=10 2=20|3|10|20", Text("CurveProbes", "Sorted"));

    // The record field sits where the runtime put it, which is where serialized fields look for it.
    MonoClass* curveClass = GetCommonScriptingClassesPtr()->animationCurve;
    ASSERT_NE(nullptr, curveClass);
    MonoClassField* field = mono_class_get_field_from_name(curveClass, "m_Ptr");
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(sizeof(MonoObject), (size_t)mono_field_get_offset(field));

    // Keys given to the constructor keep their order and every bit, both ways.
    const std::vector<float> given = {2, 1, 0.5f, -0.5f, 0, -3, 1e-7f, 4, 1, 0, 0, 0};
    MonoArray* array = CreateScriptingArray(GetCommonScriptingClassesPtr()->floatSingle, (int32_t)given.size());
    for (size_t i = 0; i < given.size(); ++i)
        mono_array_set(array, float, i, given[i]);
    void* arguments[] = {array};
    MonoObject* curve = CallStatic("CurveProbes", "Given", arguments);
    const AnimationCurve* native = static_cast<const AnimationCurve*>(GetManagedRecordPointer(curve));
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(native, GetScriptRecordPointer(curve));
    ASSERT_EQ(3, native->GetKeyCount());
    for (int i = 0; i < 3; ++i)
    {
        const Keyframe& key = native->GetKey(i);
        EXPECT_EQ(given[4 * i], key.time);
        EXPECT_EQ(given[4 * i + 1], key.value);
        EXPECT_EQ(given[4 * i + 2], key.inSlope);
        EXPECT_EQ(given[4 * i + 3], key.outSlope);
    }
    void* readArguments[] = {curve};
    MonoArray* read = reinterpret_cast<MonoArray*>(CallStatic("CurveProbes", "Read", readArguments));
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(given.size(), mono_array_length(read));
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_EQ(given[i], mono_array_get(read, float, i)) << i;
}

TEST_F(AnimationBindingScripts, CurveEditsMatchTheNativeCurveAndIndicesAreChecked)
{
    EXPECT_EQ("-1,2,4,-1|3|1=1 1.5=5 2=0 2.5=7 3=1|1.5=5 2=0 2.5=7 3=1|Loop|PingPong", Text("CurveProbes", "Edits"));
    // Negative indices raise before the record is looked at, even when there is none.
    const std::string outOfRange = "IndexOutOfRangeException:";
    const std::string noRecord = "NullReferenceException:";
    EXPECT_EQ(Lines({outOfRange, outOfRange, outOfRange, outOfRange, outOfRange, outOfRange, noRecord, noRecord, noRecord}),
              Text("CurveProbes", "Indices"));
}

TEST_F(AnimationBindingScripts, ClipsMadeByScriptsHoldTheirCurvesFieldsAndBounds)
{
    AnimationClip* clip = MadeClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("made", clip->GetName());
    ASSERT_EQ(1u, clip->GetFloatCurves().size() + clip->GetPositionCurves().size());
    // The length is the end of the range (0.5 to 2), not its duration.
    EXPECT_EQ("2|24|PingPong|1,2,3,1,2,3", Text("ClipProbes", "Fields", {Wrapper(clip)}));
    EXPECT_EQ(24.0f, clip->GetSampleRate());
    EXPECT_EQ(kWrapPingPong, clip->GetWrapMode());
    EXPECT_EQ(Vector3f(1, 2, 3), clip->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 3), clip->GetBounds().GetExtent());
    {
        LogCapture log(LogCapture::kQuietConsole);
        // A null clip is refused by the runtime itself; a destroyed one by the binding.
        EXPECT_EQ(Lines({"NullReferenceException:(null)", "ok",
                         "NullReferenceException:Object reference not set to an instance of an object",
                         "NullReferenceException:", "NullReferenceException:"}),
                  Text("ClipProbes", "Misuse", {Wrapper(clip)}));
        EXPECT_EQ(1, log.Count("The script class couldn't be found"));
    }
    Text("ClipProbes", "Clear", {Wrapper(clip)});
    EXPECT_EQ(0u, clip->GetFloatCurves().size() + clip->GetPositionCurves().size());
}

TEST_F(AnimationBindingScripts, SampleAnimationWritesTheClipOnceAtTheTime)
{
    AnimationClip* clip = MadeClip();
    GameObject* target = NewGameObject("target");
    float time = 2.0f;
    EXPECT_EQ("NullReferenceException:|3", Text("ClipProbes", "Sample", {Wrapper(target), Wrapper(clip), &time}));
    EXPECT_EQ(3.0f, target->QueryComponent<Transform>()->GetLocalPosition().x);
}

TEST_F(AnimationBindingScripts, TheComponentsStatesAndTheirBounds)
{
    AnimationClip* clip = MadeClip();
    GameObject* target = NewGameObject("walker");
    EXPECT_EQ("2|walk,run,|KavraException:Animation State out of bounds!|KavraException:Animation State out of "
              "bounds!|run|True|True",
              Text("ComponentProbes", "States", {Wrapper(target), Wrapper(clip)}));
    Animation* animation = target->QueryComponent<Animation>();
    ASSERT_NE(nullptr, animation);
    // Normalized speed 2 on a state of length 2 writes speed 4 into both speed fields. A clip added
    // under another name plays as a copy of that name.
    EXPECT_EQ("2|4,2|0.5|0.5|0.5|True|Loop|Additive|stroll|walk|NullReferenceException:|NullReferenceException:|True",
              Text("ComponentProbes", "StateFields", {Wrapper(animation)}));
    AnimationState* state = animation->GetState("stroll");
    ASSERT_NE(nullptr, state);
    // Writing the same layer still marks the states for re-sorting.
    EXPECT_NE(0u, state->TakeDirtyBits() & AnimationState::kDirtyResort);
    EXPECT_EQ(0.5f, state->GetWeight());
    EXPECT_EQ(1, state->GetBlendMode());

    EXPECT_EQ("True|False|Loop|True|AlwaysAnimate|True|000000|0|True|True,True,False|True,True|NullReferenceException:|"
              "NullReferenceException:",
              Text("ComponentProbes", "Component", {Wrapper(animation), Wrapper(clip)}));
    EXPECT_EQ(clip, animation->GetClip());
    EXPECT_FALSE(animation->GetPlayAutomatically());
    EXPECT_TRUE(animation->GetAnimatePhysics());
    EXPECT_EQ(kWrapLoop, animation->GetWrapMode());

    // The kept state's wrapper lets go of the state when the component (and its states) goes.
    EXPECT_EQ("NullReferenceException:|NullReferenceException:", Text("ComponentProbes", "Destroyed", {Wrapper(animation)}));
}

TEST_F(AnimationBindingScripts, EveryCallOfTheClassesIsRegisteredOnce)
{
    std::map<std::string, int> names;
    std::map<std::string, int> perClass;
    for (int i = 0; i < GetRegisteredInternalCallCount(); ++i)
    {
        const std::string name = GetRegisteredInternalCall(i).name;
        ++names[name];
        const std::string klass = name.substr(0, name.find("::"));
        ++perClass[klass];
    }
    for (const auto& [name, count] : names)
        EXPECT_EQ(1, count) << name;
    EXPECT_EQ(19, perClass["KavraEngine.AnimationEvent"]);
    EXPECT_EQ(14, perClass["KavraEngine.AnimationClip"]);
    EXPECT_EQ(16, perClass["KavraEngine.AnimationCurve"]);
    EXPECT_EQ(35, perClass["KavraEngine.Animation"]);
    EXPECT_EQ(24, perClass["KavraEngine.AnimationState"]);
    EXPECT_EQ(1, names["KavraEngine.GameObject::SampleAnimation"]);
}
} // namespace
