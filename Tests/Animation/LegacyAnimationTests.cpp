// Legacy playback: curve-ID sets and binding by text, wrap modes, states with fades and their stop,
// the Animation component sampled on a controllable clock (layers, weights, additive states,
// mixing transforms, queued clones), the manager's lists and the state synchronisation interface.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Animation/AnimationTestSupport.h"
#include "Animation/Fuzz/AnimationFuzzBody.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/AnimationModuleInterface.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Support/TimeManagerDriver.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using animtest::Key;
using animtest::SmoothStep;
using animtest::NewClip;

const float kNaN = std::numeric_limits<float>::quiet_NaN();


TEST(WrapTimeTest, ModesOverTheRange)
{
    struct Case
    {
        float t, start, end;
        int32_t mode;
        float expected;
    } cases[] = {
        {2.5f, 0, 1, kWrapLoop, 0.5f},
        {-0.25f, 0, 1, kWrapLoop, 0.75f},
        {5.0f, 0, 2, kWrapPingPong, 1.0f},
        {3.0f, 0, 2, kWrapPingPong, 1.0f},
        {3.5f, 0, 2, kWrapPingPong, 0.5f},
        {4.0f, 1, 2, kWrapOnce, 2.0f},
        {-1.0f, 1, 2, kWrapClampForever, 1.0f},
        {7.0f, 0, 1, kWrapDefault, 7.0f},
        {0.5f, 0, 1, kWrapLoop, 0.5f},
        // A range of length 0 wraps to its start instead of dividing by 0.
        {3.0f, 2, 2, kWrapLoop, 2.0f},
        {3.0f, 2, 2, kWrapPingPong, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, WrapTime(c.t, c.start, c.end, c.mode)) << c.t << " mode " << c.mode;
}

TEST(CurveIDSetTest, DenseIndicesInInsertionOrderAndScriptsSeparateKeys)
{
    CurveIDSet set;
    EXPECT_EQ(4096, set.GetBucketCount());
    // An invented address that serves only to make the key different; there is no object behind it
    // to read.
    MonoScript* script = reinterpret_cast<MonoScript*>(0x10);
    EXPECT_EQ(0, set.Insert(CurveID("a", 4, "m_LocalPosition", nullptr)));
    EXPECT_EQ(1, set.Insert(CurveID("a", 114, "speed", nullptr)));
    EXPECT_EQ(2, set.Insert(CurveID("a", 114, "speed", script)));
    // Inserting a key that is already there returns its first index and adds nothing.
    EXPECT_EQ(0, set.Insert(CurveID("a", 4, "m_LocalPosition", nullptr)));
    // Three entries are in the set, so 1021 more make 1024, which still fit in 4096 buckets. The
    // two after that get the indices 1024 and 1025, and the early key must still be found at 2,
    // since callers hold on to these indices.
    for (int i = 0; i < 1021; ++i)
        set.Insert(CurveID("p" + std::to_string(i), 4, "m_LocalScale", nullptr));
    EXPECT_EQ(1024, set.size());
    EXPECT_EQ(4096, set.GetBucketCount());
    set.Insert(CurveID("more", 4, "m_LocalScale", nullptr));
    set.Insert(CurveID("more2", 4, "m_LocalScale", nullptr));
    EXPECT_EQ(2, set.Find(CurveID("a", 114, "speed", script)));
    EXPECT_EQ(1025, set.Find(CurveID("more2", 4, "m_LocalScale", nullptr)));

    // ELF over signed bytes, XOR 4; 0 and 1 become 2.
    EXPECT_EQ((uint32_t)('a' ^ 'b' ^ 4), ComputeCurveIDHash("a", "b"));
    // 4 ^ 4 is 0 and 5 ^ 4 is 1, the two results that are replaced by 2. The pair "a" and "b"
    // above gives 97 ^ 98 ^ 4 = 7 and is left alone.
    EXPECT_EQ(2u, ComputeCurveIDHash("", std::string(1, (char)4)));
    EXPECT_EQ(2u, ComputeCurveIDHash("", std::string(1, (char)5)));
}

// Gives each test a hierarchy Door/Panel/Handle with the Animation on the door, and a time manager
// of its own on a fake clock. Curve paths are relative to the door: "" is the door itself and
// "Panel/Handle" the innermost object. Time moves only through Frame, so states and fades can be
// compared with exact numbers.
class LegacyAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetIsWorldPlaying(true);
        // The manager in the context is put aside here and goes back in TearDown; between the two,
        // GetTimeManager returns the one made for this test. It has to be in place before
        // ExactFrames is built on it.
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Frames = std::make_unique<TimeManagerDriver::ExactFrames>(GetTimeManager());
        // The fake clock goes to 0 before the reset, so that the manager starts from 0 and not
        // from a time an earlier test left behind.
        TimeManagerDriver::FakeNow() = 0.0;
        GetTimeManager().ResetTime();
        // Two frames are run first, so that the manager already has a previous frame and a normal
        // step of 0.02 s when a test begins. m_Now then matches the second one.
        m_Frames->FrameAt(0.0);
        m_Frames->FrameAt(0.02);
        m_Now = 0.02;
        m_Root = NewGameObject("Door");
        m_Child = NewGameObject("Panel");
        m_Grandchild = NewGameObject("Handle");
        GetTransform(*m_Child)->SetParent(GetTransform(*m_Root));
        GetTransform(*m_Grandchild)->SetParent(GetTransform(*m_Child));
        m_Animation = NewObject<Animation>();
        m_Animation->Reset();
        m_Root->AttachComponent(*m_Animation);
    }
    void TearDown() override
    {
        // The tree takes the Animation and its states with it, and only then are the clips deleted
        // that those states play.
        DeleteGameObjectTree(m_Root);
        for (AnimationClip* clip : m_Clips)
            DeleteObjectInternal(clip);
        // Ends before the time manager goes: it puts the manager's settings back.
        m_Frames.reset();
        // The context gets its old manager back before this one is deleted, so it does not point
        // to a deleted object in between.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
        SetIsWorldPlaying(false);
    }
    // A clip moving path's x by the smooth step from 0 to `to` over [0, 1].
    AnimationClip* PositionClip(const char* name, const char* path, float to, int32_t wrap = kWrapDefault)
    {
        AnimationClip* clip = NewClip(name);
        // Both keys are flat, so the value at t is `to` times the smooth step of t: for `to` = 3
        // it is 1.5 at 0.5 s and 3 at 1 s.
        const AnimationCurve x = animtest::Curve({Key(0, 0), Key(1, to)});
        clip->SetCurve(path, ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
        // Set before AddClip, so the mode is already in the clip when the component takes it over.
        clip->SetWrapMode(wrap);
        // The fixture owns the clip and deletes it in TearDown; removing it from the component
        // does not delete it.
        m_Clips.push_back(clip);
        m_Animation->AddClip(*clip);
        return clip;
    }
    void Frame(double seconds)
    {
        // `seconds` is a step, but the driver wants an absolute time, so the sum is kept in m_Now.
        // The update hook is called directly once per frame, and no fixed step is run.
        m_Now += seconds;
        m_Frames->FrameAt(m_Now);
        ASSERT_NE(nullptr, GetPlayerLoopHooks().legacyAnimationUpdate);
        GetPlayerLoopHooks().legacyAnimationUpdate();
    }
    float X(GameObject* object) { return GetTransform(*object)->GetLocalPosition().x; }

    Object* m_SavedTime = nullptr;
    TimeManager* m_Time = nullptr;
    std::unique_ptr<TimeManagerDriver::ExactFrames> m_Frames;
    double m_Now = 0.0;
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    GameObject* m_Grandchild = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};

// Ninety frames of 1/60 s are 1.5 s on a clip of 1 s. Loop is at 0.5 of its second cycle and
// ping-pong at 0.5 on its way back. Once has stopped and leaves the pose of the end; clamp-forever
// shows the same pose but still counts as playing.
TEST_F(LegacyAnimationTest, OneClipOverNinetyFramesInEachWrapMode)
{
    struct Case
    {
        int32_t wrap;
        float wrapped; // at 1.5 s
        bool playing;
    } cases[] = {
        {kWrapLoop, 0.5f, true}, {kWrapOnce, 1.0f, false}, {kWrapPingPong, 0.5f, true}, {kWrapClampForever, 1.0f, true}};
    for (const Case& c : cases)
    {
        PositionClip("walk", "", 1.0f, c.wrap);
        m_Animation->Play("walk", Animation::kStopSameLayer);
        for (int frame = 0; frame < 90; ++frame)
            Frame(1.0 / 60.0);
        AnimationState* state = m_Animation->GetState("walk");
        ASSERT_NE(nullptr, state);
        EXPECT_NEAR(SmoothStep(c.wrapped), X(m_Root), 1e-4f) << "wrap " << c.wrap;
        EXPECT_EQ(c.playing, m_Animation->IsPlaying("walk")) << "wrap " << c.wrap;
        m_Animation->Stop();
        // The next pass adds another clip under the same name, so the old one has to leave the
        // component first.
        m_Animation->RemoveClip("walk");
        EXPECT_EQ(0, m_Animation->GetClipCount());
    }
}

TEST_F(LegacyAnimationTest, LayersAndWeightsShareAProperty)
{
    PositionClip("a", "", 1.0f, kWrapClampForever);
    PositionClip("b", "", 3.0f, kWrapClampForever);
    AnimationState* a = m_Animation->GetState("a");
    AnimationState* b = m_Animation->GetState("b");
    for (AnimationState* state : {a, b})
    {
        // With speed 0 and the time at the end, "a" always gives 1 and "b" always gives 3, so the
        // sampled x depends on layers and weights alone. The first pair gives 0.5 * 1 + 0.5 * 3 =
        // 2.
        state->SetEnabled(true);
        state->SetTime(1.0f);
        state->SetSpeed(0.0f);
    }
    // Two layer-0 states at 0.5 each.
    a->SetWeight(0.5f);
    b->SetWeight(0.5f);
    m_Animation->Sample();
    EXPECT_NEAR(2.0f, X(m_Root), 1e-5f);
    // Layer 1 at 0.3 over layer 0 at 1.
    b->SetLayer(1);
    b->SetWeight(0.3f);
    a->SetWeight(1.0f);
    m_Animation->Sample();
    // The higher layer takes its weight first and the layer below shares what is left: 0.9 + 0.7 =
    // 1.6.
    EXPECT_NEAR(0.3f * 3.0f + 0.7f * 1.0f, X(m_Root), 1e-5f);
    // Layer 1 summing to 1.5 takes everything; one state of 0.2 alone drives fully.
    b->SetWeight(1.5f);
    m_Animation->Sample();
    // A layer's sum counts as 1 at most, so nothing is left for "a" and the value does not grow
    // beyond 3.
    EXPECT_NEAR(3.0f, X(m_Root), 1e-5f);
    b->SetEnabled(false);
    a->SetWeight(0.2f);
    m_Animation->Sample();
    EXPECT_NEAR(1.0f, X(m_Root), 1e-5f);
}

// The blend's weights per property: a state between two layers that lacks the property takes no
// share of it, and a state alone on a property drives it fully whatever its weight (0 for an infinite
// one, as the layer sums then give).
TEST_F(LegacyAnimationTest, WeightsPerPropertySkipStatesWithoutItAndNormaliseALoneState)
{
    // "a" and "c" move the door to 1 and 3, while "b" moves only the panel, to 2. With "a" on
    // layer 2, "b" on layer 1 and "c" on layer 0, "b" stands between the two that share the door.
    PositionClip("a", "", 1.0f, kWrapClampForever);
    PositionClip("b", "Panel", 2.0f, kWrapClampForever);
    PositionClip("c", "", 3.0f, kWrapClampForever);
    AnimationState* a = m_Animation->GetState("a");
    AnimationState* b = m_Animation->GetState("b");
    AnimationState* c = m_Animation->GetState("c");
    for (AnimationState* state : {a, b, c})
    {
        state->SetEnabled(true);
        state->SetTime(1.0f);
        state->SetSpeed(0.0f);
    }
    a->SetLayer(2);
    b->SetLayer(1);
    const float inf = std::numeric_limits<float>::infinity();
    // For a weight of 0.25 the door is at 0.25 + 2.25 = 2.5 whatever the weight of "b". If weights
    // were worked out per component, the rows with "b" at 1 or more would leave "c" no share. In
    // the last row "a" takes everything and "c" drops out.
    struct Case
    {
        float a, b, c;
        float rootX, panelX;
    } cases[] = {
        // Layer 2 takes a quarter, layer 0 the rest; "b" between them has no curve on the root.
        {0.25f, 1.0f, 1.0f, 0.25f * 1.0f + 0.75f * 3.0f, 2.0f},
        {0.25f, 3.0f, 1.0f, 0.25f * 1.0f + 0.75f * 3.0f, 2.0f},
        {0.25f, 0.01f, 1.0f, 0.25f * 1.0f + 0.75f * 3.0f, 2.0f},
        {0.25f, inf, 1.0f, 0.25f * 1.0f + 0.75f * 3.0f, 0.0f},
        {1.0f, 0.5f, 1.0f, 1.0f, 2.0f},
    };
    for (const Case& k : cases)
    {
        a->SetWeight(k.a);
        b->SetWeight(k.b);
        c->SetWeight(k.c);
        m_Animation->Sample();
        EXPECT_NEAR(k.rootX, X(m_Root), 1e-5f) << k.a << " " << k.b << " " << k.c;
        // The panel has one state only, so it reaches the full 2 even at weight 0.01; the infinite
        // weight is the one case that gives 0.
        EXPECT_NEAR(k.panelX, X(m_Child), 1e-6f) << k.a << " " << k.b << " " << k.c;
    }
}

TEST_F(LegacyAnimationTest, AdditiveStateAddsItsDifferenceToTheFirstKey)
{
    PositionClip("base", "", 1.0f, kWrapClampForever);
    AnimationClip* add = NewClip("add");
    m_Clips.push_back(add);
    // Starts at 5 and not at 0, so that adding the plain value instead of the difference to the
    // first key would show at once.
    const AnimationCurve x = animtest::Curve({Key(0, 5), Key(1, 7)});
    add->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    m_Animation->AddClip(*add);
    AnimationState* base = m_Animation->GetState("base");
    AnimationState* additive = m_Animation->GetState("add");
    base->SetEnabled(true);
    base->SetWeight(1.0f);
    base->SetTime(0.5f);
    additive->SetEnabled(true);
    // Blend mode 1 makes the state additive: its share is put on top of the blended result and
    // takes nothing away from "base".
    additive->SetBlendMode(1);
    additive->SetWeight(0.5f);
    additive->SetTime(0.5f);
    m_Animation->Sample();
    // At 0.5 s the smooth step is 0.5. "base" gives 0.5, the additive curve is at 6 and so differs
    // by 1 from its first key, and half of that is added: 1.0 in total.
    EXPECT_NEAR(SmoothStep(0.5f) + (5.0f + 2.0f * SmoothStep(0.5f) - 5.0f) * 0.5f, X(m_Root), 1e-5f);
}

TEST_F(LegacyAnimationTest, RecursiveMixingTransformLimitsTransformCurves)
{
    AnimationClip* clip = NewClip("wave");
    m_Clips.push_back(clip);
    const AnimationCurve x = animtest::Curve({Key(0, 0), Key(1, 1)});
    clip->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    clip->SetCurve("Panel", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    clip->SetCurve("Panel/Handle", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    m_Animation->AddClip(*clip);
    AnimationState* state = m_Animation->GetState("wave");
    // Limits the state to the panel and, as the flag is true, to everything below it. The door's
    // own curve is then left out, although the clip has one.
    state->AddMixingTransform(*GetTransform(*m_Child), true);
    state->SetEnabled(true);
    state->SetWeight(1.0f);
    state->SetTime(1.0f);
    m_Animation->Sample();
    EXPECT_EQ(0.0f, X(m_Root));
    EXPECT_FLOAT_EQ(1.0f, X(m_Child));
    EXPECT_FLOAT_EQ(1.0f, X(m_Grandchild));
    // The root is animated: it is the only affected transform.
    ASSERT_EQ(1u, m_Animation->GetAffectedTransforms().size());
    EXPECT_EQ(GetTransform(*m_Root), m_Animation->GetAffectedTransforms()[0]);

    LogCapture log(LogCapture::kQuietConsole);
    // The door was not added as a mixing transform; the panel was. The call must report this under
    // the object's name.
    state->RemoveMixingTransform(*GetTransform(*m_Root));
    EXPECT_EQ(1, log.Count("RemoveMixingTransform couldn't find transform 'Door'"));
}

// "b" loses its weight at the rate at which "a" gains it, 0.1 / 0.3 = 1/3 per step. After the fade
// "a" plays alone until it comes near its end, where a once clip that was cross-faded in fades out
// by itself over the same 0.3 s.
TEST_F(LegacyAnimationTest, CrossFadeOnAOnceClipFadesOutBeforeTheEndAndStopsAtZero)
{
    PositionClip("a", "", 1.0f, kWrapOnce);
    PositionClip("b", "", 1.0f, kWrapLoop);
    m_Animation->Play("b", Animation::kStopSameLayer);
    Frame(0.1);
    m_Animation->CrossFade("a", 0.3f, Animation::kStopSameLayer);
    AnimationState* a = m_Animation->GetState("a");
    AnimationState* b = m_Animation->GetState("b");
    // 0.1 s steps: b fades 1/0.3 per second and stops when it reaches 0.
    Frame(0.1);
    EXPECT_NEAR(1.0f / 3.0f, a->GetWeight(), 1e-5f);
    EXPECT_NEAR(2.0f / 3.0f, b->GetWeight(), 1e-5f);
    Frame(0.1);
    Frame(0.1);
    Frame(0.1);
    EXPECT_FLOAT_EQ(1.0f, a->GetWeight());
    // Four steps have run since the cross-fade; the third brought "b" to 0, and reaching 0 also
    // disabled it.
    EXPECT_FALSE(b->GetEnabled());
    EXPECT_EQ(0.0f, b->GetWeight());
    // a (at 0.4 s) starts falling once it is within 0.3 s of its end; the update that starts the
    // fade-out advances it by the overshoot and by that update's own step.
    Frame(0.25);
    // "a" is now at 0.65 s. The fade-out begins at 1 - 0.3 = 0.7 s, so the weight is still full.
    EXPECT_FLOAT_EQ(1.0f, a->GetWeight());
    Frame(0.1);
    // The time is 0.75 s, which is 0.05 s past the start of the fade. Together with the step of
    // 0.1 s this makes 0.15 / 0.3, so the weight drops to 0.5 in one update.
    EXPECT_NEAR(1.0f - (0.05f + 0.1f) / 0.3f, a->GetWeight(), 1e-4f);
    Frame(0.1);
    EXPECT_NEAR(1.0f / 6.0f, a->GetWeight(), 1e-4f);
    Frame(0.1);
    // The third step of the fade ends at 0.95 s with weight 0, so the state stops there, short of
    // the clip's end, and its time goes back to 0.
    EXPECT_FALSE(a->GetEnabled());
    EXPECT_EQ(0.0f, a->GetWeight());
    EXPECT_EQ(0.0, a->GetTime());
    // The final sample put the pose at the stopping time on.
    EXPECT_NEAR(SmoothStep(0.95f), X(m_Root), 1e-4f);
}

TEST_F(LegacyAnimationTest, FadeToWithATinyLengthArrivesInTheNextUpdate)
{
    PositionClip("a", "", 1.0f, kWrapLoop);
    AnimationState* a = m_Animation->GetState("a");
    a->SetEnabled(true);
    a->SetWeight(0.25f);
    a->FadeTo(1.0f, 0.0005f, false);
    // For so small a length the speed is the distance times 100000, not the distance divided by
    // the length, which would be only 1500 per second.
    EXPECT_FLOAT_EQ(0.75f * 100000.0f, a->GetFadeSpeed());
    Frame(1.0 / 60.0);
    // The first step is far larger than the distance left, so the weight has to land exactly on
    // its goal and the fading flag has to go.
    EXPECT_EQ(1.0f, a->GetWeight());
    EXPECT_EQ(0u, a->GetFlags() & AnimationState::kFading);
}

// A queued state is a clone with a name of its own that waits, disabled, until what is playing has
// ended. "once" is at 0.5 s after the first frame and past its end at 1.1 s after the second,
// which starts the clone.
TEST_F(LegacyAnimationTest, QueuedPlayWaitsForAOnceClipAndNeverForALoop)
{
    PositionClip("once", "", 1.0f, kWrapOnce);
    PositionClip("next", "", 2.0f, kWrapOnce);
    m_Animation->Play("once", Animation::kStopSameLayer);
    AnimationState* clone = m_Animation->PlayQueued("next", 0.0f, 0, 0);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ("next - Queued Clone", clone->GetName());
    EXPECT_EQ("next", clone->GetParentName());
    // The states of "once" and "next" and the clone, which is listed as a state at once although
    // it does not play yet.
    EXPECT_EQ(3, m_Animation->GetStateCount());
    Frame(0.5);
    EXPECT_FALSE(clone->GetEnabled());
    EXPECT_FALSE(m_Animation->IsPlaying("next"));
    Frame(0.6);
    EXPECT_TRUE(clone->GetEnabled());
    // Asked by the name of the clip the clone came from: the clone's own name is different, so its
    // parent name has to be compared as well.
    EXPECT_TRUE(m_Animation->IsPlaying("next"));
    // The clone stops at its end inside an update and is deleted in that update.
    Frame(1.1);
    // The pointer in `clone` is dead from here on; it is assigned again before its next use.
    EXPECT_EQ(2, m_Animation->GetStateCount());

    PositionClip("loop", "", 1.0f, kWrapLoop);
    m_Animation->Play("loop", Animation::kStopSameLayer);
    clone = m_Animation->PlayQueued("next", 0.0f, 0, 0);
    // Two and a half seconds are more than two full cycles of the loop, which has no end for the
    // queue to wait for.
    for (int i = 0; i < 5; ++i)
        Frame(0.5);
    EXPECT_FALSE(clone->GetEnabled());
    // Stop drops the entry and leaves the clone, disabled; a cross-fade drops it for deletion.
    m_Animation->Stop();
    // The states of "once", "next" and "loop", and the clone that was left behind.
    EXPECT_EQ(4, m_Animation->GetStateCount());
}

TEST_F(LegacyAnimationTest, AddClipWithAFrameRangeAndARefusedSampleRate)
{
    AnimationClip* clip = NewClip("walk");
    m_Clips.push_back(clip);
    const AnimationCurve x = animtest::Curve({Key(0, 0), Key(1, 1), Key(2, 4)});
    clip->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    clip->SetSampleRate(10.0f);
    // At 10 samples per second the frames 10 to 20 are the seconds 1 to 2. The new clip is moved
    // to begin at 0, so its range is 0 to 1, while the source keeps its own range up to 2.
    m_Animation->AddClip(*clip, "second", 10, 20, false);
    ASSERT_EQ(1, m_Animation->GetClipCount());
    AnimationClip* made = m_Animation->GetClips()[0];
    ASSERT_NE(nullptr, made);
    EXPECT_NE(clip, made);
    // The component made this clip, but deleting it is left to the test, so it joins the list for
    // TearDown.
    m_Clips.push_back(made);
    float start = 0, stop = 0;
    made->GetRange(start, stop);
    EXPECT_FLOAT_EQ(0.0f, start);
    EXPECT_FLOAT_EQ(1.0f, stop);
    clip->GetRange(start, stop);
    EXPECT_FLOAT_EQ(2.0f, stop);

    // Frames become seconds by dividing by the sample rate, which cannot work with 0, a negative
    // number or NaN. The clip is refused with a message, and the count stays at the one clip added
    // above.
    for (float rate : {0.0f, -5.0f, kNaN})
    {
        clip->SetSampleRate(rate);
        LogCapture log(LogCapture::kQuietConsole);
        m_Animation->AddClip(*clip, "bad", 0, 10, false);
        EXPECT_EQ(1, log.Count("no usable sample rate")) << rate;
        EXPECT_EQ(1, m_Animation->GetClipCount());
    }
}

TEST_F(LegacyAnimationTest, MessagesForMissingStatesAndNonLegacyClips)
{
    LogCapture log(LogCapture::kQuietConsole);
    AnimationClip* clip = NewClip("generic");
    m_Clips.push_back(clip);
    clip->SetAnimationType(AnimationClip::kGeneric);
    m_Animation->AddClip(*clip);
    EXPECT_EQ(0, m_Animation->GetClipCount());
    EXPECT_EQ(1, log.Count("The AnimationClip 'generic' used by the Animation component 'Door' must be marked as Legacy."));
    m_Animation->CrossFade("nothing", 0.2f, 0);
    EXPECT_EQ(1, log.Count("The animation state nothing could not be played because it couldn't be found!\nPlease attach "
                           "an animation clip with the name 'nothing' or call this function only for existing animations."));
    EXPECT_EQ(nullptr, m_Animation->PlayQueued("nothing", 0, 0, 0));
    // The text is a part both calls write, so the message of the cross-fade above is counted too:
    // one from each call. PlayQueued also returns null, which a caller has to expect.
    EXPECT_EQ(2, log.Count("could not be played because it couldn't be found"));
}

TEST_F(LegacyAnimationTest, UnknownWrapModeIsReportedOnceAndTimeRunsOn)
{
    PositionClip("odd", "", 1.0f, 3);
    m_Animation->Play("odd", 0);
    // Opened after Play, so it counts only what the thirty updates report. A message in each
    // update would give 30 instead of 1.
    LogCapture log(LogCapture::kQuietConsole);
    for (int i = 0; i < 30; ++i)
        Frame(1.0 / 60.0);
    EXPECT_EQ(1, log.Count("Unknown wrapMode"));
    // An unknown mode does not hold or wrap the time: thirty frames of 1/60 s give 0.5 s, and the
    // curve is sampled there as usual.
    EXPECT_NEAR(0.5, m_Animation->GetState("odd")->GetTime(), 1e-5);
    EXPECT_NEAR(SmoothStep(0.5f), X(m_Root), 1e-4f);
}

TEST_F(LegacyAnimationTest, AnimatePhysicsAdvancesPerFixedStepOnly)
{
    PositionClip("a", "", 1.0f, kWrapLoop);
    m_Animation->SetAnimatePhysics(true);
    m_Animation->Play("a", 0);
    AnimationManager* manager = GetAnimationManagerPtr();
    ASSERT_NE(nullptr, manager);
    // The node that follows the list's head is this component's own, which shows it was linked
    // into the physics list and is the first one in it.
    EXPECT_EQ(&m_Animation->GetListNode(), manager->GetPhysicsList().next);
    Frame(0.5);
    // Frame calls the normal update only, which walks the other list, so the state has not moved.
    EXPECT_EQ(0.0, m_Animation->GetState("a")->GetTime());
    // Moved at once to the normal list.
    m_Animation->SetAnimatePhysics(false);
    EXPECT_EQ(&m_Animation->GetListNode(), manager->GetNormalList().next);
}

TEST_F(LegacyAnimationTest, TransformNoticesCarryTheChangeMaskAndThePhysicsBit)
{
    TestComponentA* listener = NewObject<TestComponentA>();
    m_Child->AttachComponent(*listener);
    PositionClip("a", "Panel", 1.0f, kWrapLoop);
    m_Animation->Play("a", 0);
    // Anything the listener received while it was attached or while the clip began to play is
    // dropped, so what follows comes from one sample.
    listener->received.clear();
    listener->receivedData.clear();
    Frame(0.1);
    // One notice for the panel per sample: its position changed.
    EXPECT_EQ(std::vector<intptr_t>{1}, ChangeMasks(*listener));
    m_Animation->SetAnimatePhysics(true);
    listener->received.clear();
    listener->receivedData.clear();
    m_Animation->Sample();
    // 0x11 is the position bit 1 from before together with 0x10, which marks a change made by a
    // component that animates with physics.
    EXPECT_EQ(std::vector<intptr_t>{0x11}, ChangeMasks(*listener));
}

TEST_F(LegacyAnimationTest, CulledComponentsStopAndCatchUpInOneUpdate)
{
    PositionClip("a", "", 1.0f, kWrapLoop);
    m_Animation->SetCullingType(2);
    // The setter turns 2 into 1, so code that reads the type back sees only the folded value.
    EXPECT_EQ(1, m_Animation->GetCullingType());
    m_Animation->Play("a", 0);
    // No renderer: never in a list.
    EXPECT_FALSE(m_Animation->GetListNode().IsInList());
    Frame(0.25);
    EXPECT_EQ(0.0, m_Animation->GetState("a")->GetTime());
    // Back to always animate: listed at once, and the culled time is applied in its update.
    m_Animation->SetCullingType(0);
    EXPECT_TRUE(m_Animation->GetListNode().IsInList());
    Frame(0.25);
    // The state kept its start from Play and was not updated for 0.25 s. Its first update covers
    // those and the new 0.25 s in one step.
    EXPECT_NEAR(0.5, m_Animation->GetState("a")->GetTime(), 1e-6);
}

TEST_F(LegacyAnimationTest, StateSynchronisationInterfaceBuildsStatesAndWritesThem)
{
    PositionClip("a", "", 1.0f, kWrapLoop);
    AnimationModuleInterface* sync = GetAnimationModuleInterface();
    ASSERT_NE(nullptr, sync);
    // The interface reads and writes an array of the caller's size, so the count is asked for
    // first; a single record is enough here.
    ASSERT_EQ(1, sync->GetAnimationStateCount(*m_Animation));
    AnimationStateForNetwork record;
    // Enabled with full weight at 0.25 s, without any call to Play: the record alone has to set
    // the state going.
    record.enabled = true;
    record.weight = 1.0f;
    record.time = 0.25f;
    sync->SetAnimationStates(*m_Animation, &record, 1);
    Frame(0.25);
    AnimationStateForNetwork read;
    sync->GetAnimationStates(*m_Animation, &read, 1);
    EXPECT_TRUE(read.enabled);
    EXPECT_FLOAT_EQ(1.0f, read.weight);
    // The written 0.25 s and the frame of 0.25 s; the position below shows that the state also
    // drives the object.
    EXPECT_FLOAT_EQ(0.5f, read.time);
    EXPECT_NEAR(SmoothStep(0.5f), X(m_Root), 1e-4f);
}

TEST_F(LegacyAnimationTest, BindPropertyOnActivityFieldsAndMaterialTexts)
{
    CurveBinder& binder = GetCurveBinder();
    void* target = nullptr;
    int32_t type = 0;
    EXPECT_TRUE(BindProperty(binder, ClassID_GameObject, *m_Root, "m_IsActive", target, type));
    EXPECT_EQ(kBindGameObjectActive, type);
    // A whole transform field gets a type of its own, so that writing it can go through the
    // transform. One component of it binds as a float at the address of the stored value.
    EXPECT_TRUE(BindProperty(binder, ClassID_Transform, *GetTransform(*m_Root), "m_LocalScale", target, type));
    EXPECT_EQ(kBindTransformScale, type);
    // A component of a transform field is a plain float field of the stored layout.
    EXPECT_TRUE(BindProperty(binder, ClassID_Transform, *GetTransform(*m_Root), "m_LocalScale.y", target, type));
    EXPECT_EQ(kBindFloat, type);
    EXPECT_EQ(&GetTransform(*m_Root)->GetLocalScale().y, target);
    EXPECT_FALSE(BindProperty(binder, ClassID_Transform, *GetTransform(*m_Root), "m_LocalScale.q", target, type));
    // A failed bind clears the target, so a pointer from the successful call before it cannot be
    // used by mistake.
    EXPECT_EQ(nullptr, target);
    // The Behaviour's enabled byte is a boolean UInt8.
    EXPECT_TRUE(BindProperty(binder, ClassID_Animation, *m_Animation, "m_Enabled", target, type));
    EXPECT_EQ(kBindBool, type);
    BoundCurve bound;
    bound.targetPtr = target;
    bound.targetType = type;
    bound.targetObject = m_Animation;
    EXPECT_TRUE(SetBoundCurveFloatValue(bound, 0.0f));
    EXPECT_FALSE(m_Animation->GetEnabled());
    // Everything other than 0 counts as true, negative numbers included. A conversion to an
    // integer first would turn -0.5 into 0 and switch the component off.
    EXPECT_TRUE(SetBoundCurveFloatValue(bound, -0.5f));
    EXPECT_TRUE(m_Animation->GetEnabled());
    EXPECT_FALSE(BindProperty(binder, ClassID_Animation, *m_Animation, "m_WrapMode", target, type));
    // A transform's or a game object's own addresses on an object of another class: its layout has none.
    EXPECT_FALSE(BindProperty(binder, ClassID_Transform, *m_Root, "m_LocalPosition", target, type));
    EXPECT_FALSE(BindProperty(binder, ClassID_GameObject, *m_Animation, "m_IsActive", target, type));
    EXPECT_EQ(0, type);

    // A material target has no address. The kind is in the low four bits of the type, the
    // component in the top four, and the target pointer carries the index of the material. For
    // "[1]._Color.a" that is a colour, component 3, material 1; without a prefix the index is 0.
    struct MaterialCase
    {
        const char* attribute;
        bool binds;
        int32_t kind, component;
        intptr_t index;
    } cases[] = {
        {"[1]._Color.a", true, kBindMaterialColor, 3, 1},
        {"_Color.g", true, kBindMaterialColor, 1, 0},
        {"_Color.rgb", false, 0, 0, 0},
        {"_Color.r", true, kBindMaterialColor, 0, 0},
        {"_Glossiness", true, kBindMaterialFloat, 0, 0},
        {"_MainTex_ST.sx", true, kBindMaterialScaleOffset, 0, 0},
        {"_MainTex_ST.oy", true, kBindMaterialScaleOffset, 3, 0},
        {"[2]_Color", false, 0, 0, 0},
        {"[-1]._Color.a", false, 0, 0, 0},
        {"_Color.q", false, 0, 0, 0},
    };
    for (const MaterialCase& c : cases)
    {
        const bool binds = BindProperty(binder, ClassID_Material, *m_Animation, c.attribute, target, type);
        EXPECT_EQ(c.binds, binds) << c.attribute;
        // Nothing was packed if the text did not bind, and a wrong answer has been reported by the
        // line above already.
        if (!binds || !c.binds)
            continue;
        EXPECT_EQ(c.kind, type & 0xF) << c.attribute;
        // The cast to unsigned comes first, because shifting a negative number to the right could
        // fill the upper bits with ones.
        EXPECT_EQ(c.component, (int32_t)((uint32_t)type >> 28)) << c.attribute;
        EXPECT_EQ(c.index, reinterpret_cast<intptr_t>(target)) << c.attribute;
    }
}

TEST_F(LegacyAnimationTest, ActivityCurveAndADestroyedTargetRebinds)
{
    AnimationClip* clip = NewClip("blink");
    m_Clips.push_back(clip);
    const AnimationCurve off = animtest::Curve({Key(0, 0), Key(1, 0)});
    clip->SetCurve("Panel", ClassID_GameObject, nullptr, "m_IsActive", &off);
    const AnimationCurve x = animtest::Curve({Key(0, 0), Key(1, 1)});
    clip->SetCurve("Panel/Handle", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    m_Animation->AddClip(*clip);
    m_Animation->Play("blink", 0);
    Frame(0.5);
    EXPECT_FALSE(m_Child->IsSelfActive());
    // The handle lies below the panel that the same clip has switched off, and its curve must go
    // on working all the same.
    EXPECT_NEAR(SmoothStep(0.5f), X(m_Grandchild), 1e-4f);
    ASSERT_EQ(2u, m_Animation->GetBoundCurves().size());
    // The handle goes: the target check fails and the table is bound again without it.
    DeleteGameObjectTree(m_Grandchild);
    m_Grandchild = nullptr;
    Frame(0.1);
    // Counts entries with a target, as a curve that lost its object may stay in the table with
    // type 0. Only the panel's activity curve is left.
    int32_t bound = 0;
    for (const BoundCurve& curve : m_Animation->GetBoundCurves())
        bound += curve.targetType != 0;
    EXPECT_EQ(1, bound);
}

// The stored component through the data writer, a file and the asset file manager: its clips by
// reference, culling types 2 and 3 read as 1, version 2's visibility flag, and the old field names.
class AnimationFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // States take their start from the time manager.
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = NewObject<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // Objects read from the files go first, then those the tests made, and the time manager
        // last, because states take their start from it.
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
        for (Object* object : m_Made)
            DeleteObjectInternal(object);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        DeleteObjectInternal(m_Time);
    }
    // Writes the component, and the clip if there is one, to a file and returns the copy loaded
    // from it. `edit` changes only the type tree, not the data: the reader finds the same bytes
    // under other names or another version, which is how older layouts are produced. It is a plain
    // function pointer, so a lambda given for it cannot capture anything.
    Animation* RoundTrip(Animation& animation, AnimationClip* clip, void (*edit)(TypeTree&) = nullptr)
    {
        SerializedFileWriterOptions options;
        // The file has to carry its type trees, as the reader matches stored fields by the names
        // in them and `edit` works through these names.
        options.typeTrees = true;
        SerializedFileWriter writer(options);
        if (clip != nullptr)
        {
            // Tells the writer that this clip is object 1 of the same file, so that the
            // component's pointers to it are stored as references the loader can resolve.
            writer.MapReference(clip->GetInstanceID(), 0, 1);
            EXPECT_TRUE(writer.AddObject(1, ClassID_AnimationClip, *clip));
        }
        EXPECT_TRUE(writer.AddObject(2, ClassID_Animation, animation));
        if (edit != nullptr)
        {
            TypeTree tree;
            GenerateTypeTree(animation, tree, 0);
            edit(tree);
            writer.SetTypeTree(ClassID_Animation, tree);
        }
        // The number of paths so far makes each name unique: "animation0.assets", then
        // "animation1.assets". Tests that make several round trips need this, since all files stay
        // until TearDown.
        m_Paths.push_back(m_Data.Path("animation" + std::to_string(m_Paths.size()) + ".assets"));
        EXPECT_TRUE(writer.WriteToFile(m_Paths.back()));
        return ReadBack<Animation>(m_Data, m_Paths.back(), 2);
    }
    Animation* Make()
    {
        Animation* animation = NewObject<Animation>();
        animation->Reset();
        m_Made.push_back(animation);
        return animation;
    }

    Object* m_SavedTime = nullptr;
    TimeManager* m_Time = nullptr;
    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
    std::vector<Object*> m_Made;
};

TEST_F(AnimationFileTest, ClipsSettingsAndCullingTypesComeBack)
{
    AnimationClip* clip = NewClip("walk");
    m_Made.push_back(clip);
    const AnimationCurve x = animtest::Curve({Key(0, 0), Key(1, 1)});
    clip->SetCurve("", ClassID_Transform, nullptr, "m_LocalPosition.x", &x);
    {
        Animation* animation = Make();
        animation->AddClip(*clip);
        animation->SetClip(clip);
        animation->SetWrapMode(kWrapPingPong);
        animation->SetPlayAutomatically(false);
        animation->SetAnimatePhysics(true);
        // Stored as given, read as the two kinds there are.
        animation->GetClips().push_back(PPtr<AnimationClip>());
        Animation* loaded = RoundTrip(*animation, clip);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(kWrapPingPong, loaded->GetWrapMode());
        EXPECT_FALSE(loaded->GetPlayAutomatically());
        EXPECT_TRUE(loaded->GetAnimatePhysics());
        // The null entry is stored and read like any other, so the list keeps its length of two.
        ASSERT_EQ(2, loaded->GetClipCount());
        AnimationClip* loadedClip = loaded->GetClip();
        ASSERT_NE(nullptr, loadedClip);
        EXPECT_EQ(std::string("walk"), loadedClip->GetName());
        // Both references must lead to one loaded object, not to a copy for each place that names
        // it.
        EXPECT_EQ(loadedClip, (AnimationClip*)loaded->GetClips()[0]);
        // The null entry is passed over when states are built.
        EXPECT_EQ(1, loaded->GetStateCount());
    }
}

TEST_F(AnimationFileTest, StoredCullingTypesTwoAndThreeAndVersionTwoVisibility)
{
    // The setter folds 2 and 3 already: the stored value comes from the wrap mode's slot.
    const int32_t cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {7, 7}};
    for (const auto& c : cases)
    {
        Animation* animation = Make();
        // The wrap mode's setter takes any number as it is, which makes it a way to get raw values
        // into the file. The 7 shows that values other than 2 and 3 are not folded.
        animation->SetWrapMode(c[0]);
        Animation* loaded = RoundTrip(*animation, nullptr, +[](TypeTree& tree) {
            // The real culling field gives up its name first, so that only one node carries it
            // once the wrap mode's node is renamed.
            animtest::FindNode(tree, "m_CullingType")->m_Name = "m_Retired";
            animtest::FindNode(tree, "m_WrapMode")->m_Name = "m_CullingType";
        });
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(c[1], loaded->GetCullingType()) << c[0];
    }
    // Version 2 kept a visibility flag after the wrap mode (under its older name too), and the
    // physics flag under its first name.
    for (const char* name : {"m_AnimateOnlyIfVisible", "m_AnimateIfVisible"})
        for (bool visible : {false, true})
        {
            Animation* animation = Make();
            // The flag that plays automatically is a bool like the old visibility flag, so its
            // slot lends the value and is renamed below.
            animation->SetPlayAutomatically(visible);
            animation->SetAnimatePhysics(true);
            // The lambda must not capture, so it reads the name from a static. The assignment is a
            // statement of its own because an initialiser would run only in the first pass.
            static const char* s_Name;
            s_Name = name;
            Animation* loaded = RoundTrip(*animation, nullptr, +[](TypeTree& tree) {
                tree.m_Version = 2;
                animtest::FindNode(tree, "m_PlayAutomatically")->m_Name = s_Name;
                animtest::FindNode(tree, "m_CullingType")->m_Name = "m_Retired";
                animtest::FindNode(tree, "m_AnimatePhysics")->m_Name = "m_PlayFixedFrameRate";
            });
            ASSERT_NE(nullptr, loaded);
            // A set visibility flag becomes culling type 1, a cleared one type 0.
            EXPECT_EQ(visible ? 1 : 0, loaded->GetCullingType()) << name;
            EXPECT_TRUE(loaded->GetAnimatePhysics()) << name;
        }
}

// The fuzz target's seeds play whole; cut and damaged copies are refused or played without harm.
TEST(AnimationFuzzCorpusTest, SeedsPlayAndCutOrDamagedCopiesDoNoHarm)
{
    const CorpusReplay files = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        AnimationFuzz::Outcome outcome;
        AnimationFuzz::RunInput(bytes.data(), bytes.size(), &outcome);
        // An intact seed must load in full: one component, two clips with a state each, more than
        // two bound curves and finite values throughout. Without this, a seed that no longer loads
        // would still pass the runs below.
        EXPECT_EQ(1, outcome.components) << log.Text();
        EXPECT_EQ(2, outcome.clips);
        EXPECT_EQ(2, outcome.states);
        EXPECT_GT(outcome.bound, 2);
        EXPECT_TRUE(outcome.finite);
        // This seed must also reach the two messages for odd input, the refused sample rate and
        // the unknown wrap mode.
        if (name == "animation-oddities")
        {
            EXPECT_TRUE(log.Count("no usable sample rate") > 0) << log.Text();
            EXPECT_GT(log.Count("Unknown wrapMode"), 0) << log.Text();
        }
        // No outcome is asked for here, as a damaged copy may be refused or may play; the run only
        // has to come back.
        ForEachCut(bytes, {0, 37, 64}, [](const uint8_t* data, size_t size) { AnimationFuzz::RunInput(data, size); });
        ForEachFlippedByte(bytes, {0, 11, 0}, [](const uint8_t* data, size_t size) { AnimationFuzz::RunInput(data, size); });
    };
    // Requires at least five seeds, so a corpus that is empty or was not found cannot pass as a
    // success.
    EXPECT_GE(ReplayCorpus(KAVRA_ANIMATION_SEED_CORPUS, files), 5u);
}
} // namespace
