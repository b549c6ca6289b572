// The clip in memory: its range, its curve edits and their messages, events in time order, the change
// notification and the clip-changed hook, and the muscle data a post-load keeps and an edit drops.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Runtime/Animation/Core/ClipMuscleConstant.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Support/LogCapture.h"

namespace
{
using animtest::Curve;
using animtest::Key;
using animtest::NewClip;

// The tests build a clip in memory, change it through its own methods and read the result back.
// The fixture makes a new clip before each test and destroys it afterwards, unless the test has
// already done so and set m_Clip to null. The clip-changed hook is one static callback for the
// whole class, so RecordHook writes into the file-level s_HookCalls, and tests that install it
// count the calls found there. TearDown resets both, which keeps one test's hook and records out
// of the next.
struct HookCall
{
    // Null in the call made while a clip is being destroyed, which tells the clip's end from an
    // ordinary change.
    AnimationClip* clip;
    // Kept as an address to compare with GetStateList(); once the clip is deleted it must not be
    // dereferenced.
    AnimationClip::StateList* states;
};
std::vector<HookCall> s_HookCalls;
void RecordHook(AnimationClip* clip, AnimationClip::StateList& states)
{
    s_HookCalls.push_back({clip, &states});
}

class AnimationClipTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Clip = NewClip(); }
    void TearDown() override
    {
        // A test that deletes the clip itself has to null m_Clip, or the clip would be deleted a
        // second time here.
        if (m_Clip != nullptr)
            DeleteObjectInternal(m_Clip);
        // The deletion above can still reach an installed hook and append one more record, so the
        // list is emptied last.
        AnimationClip::SetClipChangedCallback(nullptr);
        s_HookCalls.clear();
    }
    void Range(float& start, float& stop) { m_Clip->GetRange(start, stop); }
    AnimationClip* m_Clip = nullptr;
};

TEST_F(AnimationClipTest, RangeOfEmptyClipsObjectCurvesAndEvents)
{
    // A clip with no curves and no events reports 0 to 1 rather than an empty range.
    float start, stop;
    Range(start, stop);
    EXPECT_EQ(0.0f, start);
    EXPECT_EQ(1.0f, stop);

    // The rate decides how long the last object key lasts: one frame is 1/30, so a key at 2 makes
    // the range stop at 2 + 1/30.
    m_Clip->SetSampleRate(30.0f);
    m_Clip->GetPPtrCurves().emplace_back();
    PPtrKeyframe key;
    key.time = 0.5f;
    m_Clip->GetPPtrCurves().back().curve.push_back(key);
    key.time = 2.0f;
    m_Clip->GetPPtrCurves().back().curve.push_back(key);
    // The keys went in through the returned list, past the clip's editing methods, so the clip has
    // to be told of the change before its range is asked for again.
    m_Clip->ClipWasModified(false);
    Range(start, stop);
    EXPECT_EQ(0.5f, start);
    EXPECT_FLOAT_EQ(2.0f + 1.0f / 30.0f, stop);

    AnimationEvent event;
    event.time = -0.25f;
    m_Clip->AddEvent(event);
    const AnimationCurve position = Curve({Key(1, 0), Key(3, 1)});
    m_Clip->SetCurve("a", ClassID_Transform, nullptr, "m_LocalPosition.y", &position);
    Range(start, stop);
    // The start now comes from the event, which may lie before zero. The stop comes from the float
    // curve's last key at 3, and no extra frame is added to it as was done for the object curve.
    EXPECT_EQ(-0.25f, start);
    EXPECT_EQ(3.0f, stop);
}

TEST_F(AnimationClipTest, EventsAtOneTimeGoInReverseOrderOfAddition)
{
    // intParameter records the order of addition. A new event goes in front of those with the same
    // time, so the list grows as 0, then 1 0, then 1 2 0, then 1 2 0 3.
    const float times[] = {0.5f, 0.2f, 0.5f, 0.9f};
    for (int i = 0; i < 4; ++i)
    {
        AnimationEvent event;
        event.time = times[i];
        event.intParameter = i;
        m_Clip->AddEvent(event);
    }
    const std::vector<int> order = {1, 2, 0, 3};
    ASSERT_EQ(4u, m_Clip->GetEvents().size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], m_Clip->GetEvents()[i].intParameter);
    EXPECT_TRUE(m_Clip->HasEvents());
}

TEST_F(AnimationClipTest, SetCurveMessagesAndTheCurvesTheyLeave)
{
    AnimationClip::SetClipChangedCallback(&RecordHook);
    const AnimationCurve curve = Curve({Key(0, 1), Key(1, 2)});
    struct Case
    {
        int32_t classID;
        const char* attribute;
        bool withCurve;
        const char* message; // null: no error
        // Whether the call reaches the hook. An error does not settle this: the invalid position
        // letter reports one and still changes the clip.
        bool notifies;
    };
    // The rows share one clip, so their order matters. Removing "m_LocalRotation" finds nothing
    // only because the row that adds a rotation curve comes after it.
    const Case cases[] = {
        {-1, "m_Value", true, "Can't assign curve because the type does not inherit from Component.", false},
        {ClassID_Transform, "m_LocalPosition.w", true, "Can't assign curve because m_LocalPosition.w is not a valid Transform property.", true},
        {ClassID_Transform, "m_LocalRotation.x", false,
         "Can't remove individual animation rotation curve m_LocalRotation.x you must remove the entire animation curve with m_LocalRotation.", false},
        {ClassID_Transform, "m_LocalPosition.x", false,
         "Can't remove individual position animation curve m_LocalPosition.x you must remove the entire animation curve with m_LocalPosition.", false},
        {ClassID_Transform, "localScale.z", false,
         "Can't remove individual scale animation curve localScale.z you must remove the entire animation curve with m_LocalScale.", false},
        {ClassID_Transform, "m_LocalRotation", false, nullptr, false}, // nothing to remove
        {ClassID_Transform, "localRotation.z", true, nullptr, true},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Emptied for each row, so the size checked below is the number of notices from this one
        // call.
        s_HookCalls.clear();
        m_Clip->SetCurve("root/arm", c.classID, nullptr, c.attribute, c.withCurve ? &curve : nullptr);
        if (c.message != nullptr)
        {
            EXPECT_EQ(1, log.Count(LogType::Error)) << c.attribute;
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        }
        else
            EXPECT_EQ(0, log.Count(LogType::Error)) << c.attribute;
        EXPECT_EQ(c.notifies ? 1u : 0u, s_HookCalls.size()) << c.attribute;
    }
    // The invalid letter left an empty position curve for the path; "localRotation" made a rotation curve.
    ASSERT_EQ(1u, m_Clip->GetPositionCurves().size());
    EXPECT_EQ("root/arm", m_Clip->GetPositionCurves()[0].path);
    EXPECT_EQ(0, m_Clip->GetPositionCurves()[0].curve.GetKeyCount());
    ASSERT_EQ(1u, m_Clip->GetRotationCurves().size());

    AnimationCurve out;
    // Writing accepts the short name "localRotation.z", but reading finds the same curve only
    // under "m_LocalRotation.z".
    EXPECT_FALSE(m_Clip->GetCurve("root/arm", ClassID_Transform, nullptr, "localRotation.z", out));
    ASSERT_TRUE(m_Clip->GetCurve("root/arm", ClassID_Transform, nullptr, "m_LocalRotation.z", out));
    EXPECT_EQ(2, out.GetKeyCount());
    EXPECT_EQ(2.0f, out.GetKey(1).value);
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(m_Clip->GetCurve("root/arm", ClassID_Transform, nullptr, "m_LocalRotation.q", out));
        EXPECT_TRUE(log.Contains("Can't get curve because m_LocalRotation.q is not a valid Transform property."));
    }

    // Removing the whole rotation curve by its exact name.
    m_Clip->SetCurve("root/arm", ClassID_Transform, nullptr, "m_LocalRotation", nullptr);
    EXPECT_TRUE(m_Clip->GetRotationCurves().empty());

    // Float curves are found by class, path, attribute and script.
    m_Clip->SetCurve("", ClassID_Camera, nullptr, "field of view", &curve);
    EXPECT_TRUE(m_Clip->GetCurve("", ClassID_Camera, nullptr, "field of view", out));
    // Path and attribute match here and only the class differs, which is enough for the lookup to
    // fail.
    EXPECT_FALSE(m_Clip->GetCurve("", ClassID_Light, nullptr, "field of view", out));
    m_Clip->SetCurve("", ClassID_Camera, nullptr, "field of view", nullptr);
    // Removal takes the whole entry out of the list; it does not leave a curve without keys
    // behind.
    EXPECT_TRUE(m_Clip->GetFloatCurves().empty());
}

TEST_F(AnimationClipTest, PostLoadKeepsTheMuscleClipAndEditsDropIt)
{
    // The memory comes from the clip's own allocator, so the test never frees it. The block count
    // of zero further down shows that the clip gave it back.
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(m_Clip->GetMuscleClipAllocator(), 16);
    ASSERT_NE(nullptr, muscle);
    m_Clip->SetMuscleClip(muscle, 4096);
    m_Clip->GetBindingConstant().genericBindings.push_back(GenericBinding());
    // A post-load must not count as an edit: the very same muscle pointer has to survive it.
    m_Clip->PostLoad(0);
    EXPECT_EQ(muscle, m_Clip->GetMuscleClip());
    m_Clip->ClearCurves();
    EXPECT_EQ(nullptr, m_Clip->GetMuscleClip());
    EXPECT_EQ(0u, m_Clip->GetMuscleClipSize());
    EXPECT_TRUE(m_Clip->GetBindingConstant().genericBindings.empty());
    EXPECT_EQ(0u, m_Clip->GetMuscleClipAllocator().GetBlockCount());

    m_Clip->SetAnimationType(7);
    // The check turns the type 7 back into kLegacy, and a legacy clip is no motion for an
    // Animator.
    m_Clip->CheckConsistency();
    EXPECT_EQ(AnimationClip::kLegacy, m_Clip->GetAnimationType());
    EXPECT_FALSE(m_Clip->IsAnimatorMotion());
}

TEST_F(AnimationClipTest, TheHookHearsEveryChangeAndTheClipsEnd)
{
    AnimationClip::SetClipChangedCallback(&RecordHook);
    AnimationClipStateNode node;
    AnimationClip::StateList& states = m_Clip->GetStateList();
    // The list is a ring with its head inside the clip. With a single node, both neighbours of the
    // node are the head and both neighbours of the head are the node.
    node.next = &states;
    node.previous = &states;
    states.next = states.previous = &node;

    // Clearing a clip that has no curves still notifies, so these three edits give exactly three
    // calls.
    m_Clip->ClearCurves();
    m_Clip->AddEvent(AnimationEvent());
    m_Clip->EnsureQuaternionContinuity();
    ASSERT_EQ(3u, s_HookCalls.size());
    for (const HookCall& call : s_HookCalls)
    {
        EXPECT_EQ(m_Clip, call.clip);
        EXPECT_EQ(&states, call.states);
    }
    // Emptied so that the one record found after the deletion can only come from the deletion
    // itself.
    s_HookCalls.clear();
    DeleteObjectInternal(m_Clip);
    m_Clip = nullptr;
    ASSERT_EQ(1u, s_HookCalls.size());
    EXPECT_EQ(nullptr, s_HookCalls[0].clip);
    // The node still listed when the clip went is unlinked.
    EXPECT_FALSE(node.IsInList());
}
TEST_F(AnimationClipTest, CopyClipRangeCutsLoopsAndLeavesShortCurvesOut)
{
    m_Clip->SetSampleRate(10.0f);
    // Value equals time along this ramp, so a value in the cut curve directly shows the source
    // time it was taken from.
    const AnimationCurve ramp = Curve({Key(0, 0, 1, 1), Key(1, 1, 1, 1), Key(2, 2, 1, 1)});
    m_Clip->SetCurve("a", ClassID_Camera, nullptr, "field of view", &ramp);
    m_Clip->SetCurve("a", ClassID_Transform, nullptr, "m_LocalPosition.x", &ramp);
    // Its last key is at 0.2, before the range begins at 0.5.
    const AnimationCurve early = Curve({Key(0, 0), Key(0.2f, 1)});
    m_Clip->SetCurve("b", ClassID_Camera, nullptr, "near clip plane", &early);
    m_Clip->GetPPtrCurves().emplace_back();
    m_Clip->AddEvent(AnimationEvent());

    AnimationClip* copy = NewClip("copy");
    // The bounds are passed with the later time first, and the copy still covers 0.5 to 1.5.
    CopyClipRange(*m_Clip, *copy, 1.5f, 0.5f, true);
    // The curve keyed only before 0.5 is left out; so are object curves and events.
    ASSERT_EQ(1u, copy->GetFloatCurves().size());
    EXPECT_EQ("field of view", copy->GetFloatCurves()[0].attribute);
    EXPECT_TRUE(copy->GetPPtrCurves().empty());
    EXPECT_TRUE(copy->GetEvents().empty());
    const AnimationCurve& cut = copy->GetFloatCurves()[0].curve;
    // 0.5 .. 1.5 moved to 0 .. 1, with a loop frame at 1 + 1/10 holding the first value.
    ASSERT_EQ(4, cut.GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, cut.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.5f, cut.GetKey(0).value);
    EXPECT_FLOAT_EQ(1.0f, cut.GetKey(2).time);
    EXPECT_FLOAT_EQ(1.1f, cut.GetKey(3).time);
    EXPECT_FLOAT_EQ(0.5f, cut.GetKey(3).value);
    EXPECT_EQ(8, cut.GetPreInfinity());
    ASSERT_EQ(1u, copy->GetPositionCurves().size());
    // Vector curves are cut in the same way, which gives the same four keys.
    EXPECT_EQ(4, copy->GetPositionCurves()[0].curve.GetKeyCount());
    DeleteObjectInternal(copy);
}
TEST_F(AnimationClipTest, AppendedCurvesAndTheMuscleClipsStatistics)
{
    m_Clip->AddFloatCurve(Curve({Key(0, 1)}), "a/b", ClassID_Light, "m_Intensity");
    m_Clip->AddPositionCurve(AnimationCurveVec3(), "a");
    ASSERT_EQ(1u, m_Clip->GetFloatCurves().size());
    EXPECT_EQ("a/b", m_Clip->GetFloatCurves()[0].path);
    EXPECT_EQ(ClassID_Light, m_Clip->GetFloatCurves()[0].classID);
    EXPECT_EQ("m_Intensity", m_Clip->GetFloatCurves()[0].attribute);
    EXPECT_EQ("a", m_Clip->GetPositionCurves()[0].path);

    AnimationClip::Statistics statistics;
    m_Clip->GetStatistics(statistics);
    // Two curves were just added, yet the total is zero: statistics count the bindings that go
    // with the muscle clip, not the editable curves.
    EXPECT_EQ(0, statistics.totalCurves);
    ASSERT_TRUE(animtest::FillClip(*m_Clip));
    // Taken after FillClip, whose edits come before it builds the muscle data and adds its own
    // binding. The five bindings added here join that one.
    auto& bindings = m_Clip->GetBindingConstant().genericBindings;
    // On a Transform these count as one position, two rotation and one scale curve.
    const uint32_t attributes[] = {1, 2, 2, 3};
    for (uint32_t attribute : attributes)
    {
        GenericBinding binding;
        binding.classID = ClassID_Transform;
        binding.attribute = attribute;
        bindings.push_back(binding);
    }
    GenericBinding sprite;
    sprite.classID = 212;
    // This flag puts the binding among the object curves instead of the generic ones.
    sprite.isPPtrCurve = 1;
    bindings.push_back(sprite);
    m_Clip->GetStatistics(statistics);
    EXPECT_EQ(m_Clip->GetMuscleClipSize(), statistics.size);
    EXPECT_EQ(1, statistics.positionCurves);
    EXPECT_EQ(2, statistics.rotationCurves);
    EXPECT_EQ(1, statistics.scaleCurves);
    EXPECT_EQ(1, statistics.objectCurves);
    EXPECT_EQ(1, statistics.muscleCurves); // the fixture's binding: class 95, custom type 8
    EXPECT_EQ(0, statistics.genericCurves);
    // Four Transform bindings, one object binding and the fixture's muscle binding make six.
    EXPECT_EQ(6, statistics.totalCurves);
}
TEST_F(AnimationClipTest, UsersHearOfEveryChangeAndOfTheClipsEnd)
{
    TestComponentA* controller = NewObject<TestComponentA>();
    TestComponentA* state = NewObject<TestComponentA>();
    // Two ways to register are covered: a UserList owned by the user, joined through AddUser, and
    // a single node put straight into the clip's own list.
    UserList controllerUses(controller);
    m_Clip->AddUser(controllerUses);
    UserListNode stateUses(state);
    m_Clip->GetUserList().AddUser(stateUses);

    m_Clip->PostLoad(0);
    m_Clip->AddEvent(AnimationEvent());
    m_Clip->SetCurve("", ClassID_Camera, nullptr, "none", nullptr); // nothing removed: no notice
    // The post-load and the added event each send one message, and the removal that found nothing
    // sends none.
    EXPECT_EQ(2u, controller->received.size());
    ASSERT_EQ(2u, state->received.size());
    EXPECT_NE(std::string::npos, state->received[0].find("OnDidModifyMotion")) << state->received[0];
    DeleteObjectInternal(m_Clip);
    m_Clip = nullptr;
    // The deletion sends a third message and then cuts both links, so neither local object still
    // refers to the clip when the components are deleted.
    EXPECT_EQ(3u, controller->received.size());
    EXPECT_FALSE(stateUses.IsLinked());
    EXPECT_EQ(0, controllerUses.GetSize());
    DeleteObjectInternal(controller);
    DeleteObjectInternal(state);
}
} // namespace
