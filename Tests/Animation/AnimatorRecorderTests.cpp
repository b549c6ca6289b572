// The Animator's recorder over assets from a data file: a two-bone chain turning about z, a
// controller of one looping state and one of two states (another memory layout), read back through
// the asset file manager. Snapshots in a bounded ring, playback between frames, the rewind, the
// relocatable blob, and frames dropped when the evaluation data is rebuilt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimatorMemoryBlob.h"
#include "Runtime/Objects/GameObject.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace recordertest
{
// One step moves the looping turn by 90 / 60 = 1.5 degrees. The tests run few enough updates, or
// compare recorded times alone, so the loop's wrap does not enter the angle checks.
constexpr float kDt = 1.0f / 60.0f;
// The avatar's node paths, root first as the empty path. AddAnimator names and nests its bones to
// match, because the clip's curves are bound to "b0" and "b0/b1"; a renamed bone would no longer
// move.
const std::vector<std::string> kPaths = {"", "b0", "b0/b1"};

// Each test gets freshly loaded assets and two equal characters on them. The recorder is exercised
// through animator, while twin serves as an unrecorded reference that is simply updated by the
// same amount of time.
class AnimatorRecorderTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        AnimationClip* clip = NewAnimatorAsset<AnimationClip>("Turn");
        Avatar* avatar = NewAnimatorAsset<Avatar>("Chain");
        AnimatorController* one = NewAnimatorAsset<AnimatorController>("One");
        AnimatorController* two = NewAnimatorAsset<AnimatorController>("Two");
        ASSERT_TRUE(BuildBoneTurnClip(*clip, {"b0", "b0/b1"}, 0.0f, 90.0f, 0.0f, true));
        ASSERT_TRUE(BuildGenericAvatar(*avatar, kPaths));
        ASSERT_TRUE(BuildStateRowController(*one, {clip}, {"Turn"}));
        // Both states use the same clip, so this controller differs from the first in the number
        // of states and hence in the memory that a snapshot has to hold.
        ASSERT_TRUE(BuildStateRowController(*two, {clip, clip}, {"Turn", "Again"}, 2));
        SerializedFileWriter writer;
        // The controllers refer to the clip by instance ID. The mapping turns that into local ID 1
        // of this file, and it has to agree with the ID passed to AddObject below.
        writer.MapReference(clip->GetInstanceID(), 0, 1);
        writer.MapReference(avatar->GetInstanceID(), 0, 2);
        ASSERT_TRUE(writer.AddObject(1, ClassID_AnimationClip, *clip));
        ASSERT_TRUE(writer.AddObject(2, ClassID_Avatar, *avatar));
        ASSERT_TRUE(writer.AddObject(3, ClassID_AnimatorController, *one));
        ASSERT_TRUE(writer.AddObject(4, ClassID_AnimatorController, *two));
        path = data.Path("recorder.assets");
        ASSERT_TRUE(writer.WriteToFile(path));
        // The built objects go once the file is written, so what the tests run on afterwards is
        // what the file gave back. The controllers are deleted before the clip they refer to.
        for (Object* o : std::vector<Object*>{two, one, avatar, clip})
            DeleteObjectInternal(o);
        loadedAvatar = ReadBack<Avatar>(data, path, 2);
        oneController = ReadBack<AnimatorController>(data, path, 3);
        twoController = ReadBack<AnimatorController>(data, path, 4);
        ASSERT_NE(nullptr, loadedAvatar);
        ASSERT_NE(nullptr, oneController);
        ASSERT_NE(nullptr, twoController);
        ASSERT_NE(nullptr, oneController->GetClipBindings());
        // The assets have to be loaded by now, since AddAnimator hands loadedAvatar and
        // oneController to the new Animator.
        animator = AddAnimator(character, b1);
        twin = AddAnimator(twinCharacter, twinB1);
        ASSERT_TRUE(animator->IsInitialized());
    }
    void TearDown() override
    {
        // The characters go first, because their Animators still use the avatar and controllers
        // that DeleteLoadedObjects then removes.
        DeleteGameObjectTree(character);
        DeleteGameObjectTree(twinCharacter);
        DeleteLoadedObjects(data, path);
    }
    // Builds Character/b0/b1 with an Animator on the root. It returns the Animator and passes the
    // root out for TearDown and the deepest bone out for angle checks. The bones are made before
    // the avatar and controller are set, so the hierarchy is complete when they are bound.
    Animator* AddAnimator(GameObject*& root, Transform*& last)
    {
        root = NewGameObject("Character");
        Transform* parent = GetTransform(*root);
        for (const char* name : {"b0", "b1"})
        {
            GameObject* bone = NewGameObject(name);
            GetTransform(*bone)->SetParent(parent);
            // Moving parent down in each round makes a chain rather than siblings: b0 hangs under
            // the root, b1 under b0.
            parent = GetTransform(*bone);
        }
        last = parent;
        Animator* a = NewObject<Animator>();
        a->Reset();
        root->AttachComponent(*a);
        a->SetAvatar(loadedAvatar);
        a->SetRuntimeAnimatorController(oneController);
        return a;
    }
    // The time kept by the first state of the first state machine. It advances with each forward
    // update, which makes it a handy mark of which moment the live memory holds.
    static float StateTime(Animator& a)
    {
        return a.GetControllerMemory()->m_StateMachineMemory[0]->m_StateMemoryArray[0]->m_PreviousTime;
    }
    // The same field as StateTime, read from a recorded frame, so the two can be compared directly
    // after a restore.
    static float SnapshotStateTime(const RecordedFrame& frame)
    {
        return frame.snapshot->m_ControllerMemory->m_StateMachineMemory[0]->m_StateMemoryArray[0]->m_PreviousTime;
    }
    // The loop's turn: 0 to 90 degrees over its second.
    static float TurnDegrees(const Transform& bone)
    {
        const Quaternionf q = bone.GetLocalRotation();
        // For a rotation purely about z, z = sin(angle / 2) and w = cos(angle / 2), so twice the
        // arctangent is the angle, and the factor turns radians into degrees. With z = w = 0.7071
        // the result is 90.
        return 2.0f * std::atan2(q.z, q.w) * 57.29577951f;
    }

    ScopedDataFiles data;
    std::string path;
    Avatar* loadedAvatar = nullptr;
    AnimatorController* oneController = nullptr;
    AnimatorController* twoController = nullptr;
    GameObject* character = nullptr;
    GameObject* twinCharacter = nullptr;
    Transform* b1 = nullptr;
    Transform* twinB1 = nullptr;
    Animator* animator = nullptr;
    Animator* twin = nullptr;
};

// The first recorded update is stamped 0, so five updates give the times 0 to 4 dt. A ring of
// three drops the stamps 0 and dt and keeps 2, 3 and 4 dt.
TEST_F(AnimatorRecorderTest, FiveFramesIntoARingOfThreeKeepTheNewestThree)
{
    // With nothing recorded, both ends of the record read -1, which cannot be confused with a
    // first frame at time 0.
    EXPECT_EQ(-1.0f, animator->GetRecorderStartTime());
    EXPECT_EQ(-1.0f, animator->GetRecorderStopTime());
    animator->StartRecording(3);
    EXPECT_EQ(Animator::kRecorderRecord, animator->GetRecorderMode());
    EXPECT_NE(0u, animator->GetMemoryBlobSize());
    std::vector<float> stateTimes;
    for (int f = 0; f < 5; ++f)
    {
        animator->Update(kDt);
        stateTimes.push_back(StateTime(*animator));
    }
    const AnimatorRecorder& recorder = animator->GetRecorder();
    ASSERT_EQ(3, recorder.GetFrameCount());
    EXPECT_FLOAT_EQ(2.0f * kDt, animator->GetRecorderStartTime());
    EXPECT_FLOAT_EQ(4.0f * kDt, animator->GetRecorderStopTime());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const RecordedFrame& frame = *recorder.GetFrame(i);
        EXPECT_FLOAT_EQ(float(i + 2) * kDt, frame.time);
        // A snapshot holds the state after its update, though its stamp excludes that update's
        // delta. Frame 0 here is the third update: stamp 2 dt, state time as read after that third
        // call.
        EXPECT_FLOAT_EQ(stateTimes[size_t(i + 2)], SnapshotStateTime(frame));
        EXPECT_EQ(animator->GetMemoryBlobSize(), frame.size);
    }
    animator->StopRecording();
    EXPECT_EQ(Animator::kRecorderNone, animator->GetRecorderMode());
    EXPECT_EQ(3, recorder.GetFrameCount()); // the frames stay
}

TEST_F(AnimatorRecorderTest, FrameCountsBeyondTheLimitAndUnboundedRecording)
{
    struct Case
    {
        int32_t requested;
        int32_t capacity;
        int warnings;
    };
    // Requests over 10000 are cut to it with one warning, and exactly 10000 passes silently. Zero
    // and negative counts both give capacity 0, meaning no size was fixed in advance.
    for (const Case& c : {Case{20000, 10000, 1}, Case{10000, 10000, 0}, Case{0, 0, 0}, Case{-4, 0, 0}})
    {
        SCOPED_TRACE(c.requested);
        LogCapture log(LogCapture::kQuietConsole);
        animator->StartRecording(c.requested);
        EXPECT_EQ(c.capacity, animator->GetRecorder().GetCapacity());
        EXPECT_EQ(c.warnings, log.Count("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated."));
        for (int f = 0; f < 12; ++f)
            animator->Update(kDt);
        // The count is 12 in every round, not 24 or 36, so StartRecording also discards the frames
        // of the recording before it.
        EXPECT_EQ(12, animator->GetRecorder().GetFrameCount());
        EXPECT_FLOAT_EQ(11.0f * kDt, animator->GetRecorderStopTime());
        animator->StopRecording();
    }
}

// A recording asked for no frame count grows frame by frame, but keeps no more than the limit:
// 10,050 updates leave the newest 10,000 frames, and playback finds them across the row's end.
TEST_F(AnimatorRecorderTest, ARecordingWithoutAFrameCountKeepsTheNewestTenThousandFrames)
{
    animator->StartRecording(0);
    std::vector<float> times;
    float time = 0.0f;
    for (int f = 0; f < 10050; ++f)
    {
        animator->Update(kDt);
        // Stamps are summed in the same float steps as the recorder's, which permits exact
        // comparison. Computing f * kDt instead would drift from the sum over thousands of
        // additions.
        times.push_back(time); // the recorder's own sum of the deltas
        time += kDt;
    }
    const AnimatorRecorder& recorder = animator->GetRecorder();
    ASSERT_EQ(10000, recorder.GetFrameCount());
    // 10,050 updates less 10,000 kept frames leaves 50 dropped, so frame i carries the stamp
    // times[50 + i].
    EXPECT_EQ(times[50], animator->GetRecorderStartTime());
    EXPECT_EQ(times.back(), animator->GetRecorderStopTime());
    // Besides the two ends, this checks both sides of the wrap. With 10,000 slots reused in turn,
    // update 9,999 fills the last slot and update 10,000 the first one again; they are frames
    // 9,949 and 9,950.
    for (int i : {0, 9949, 9950, 9999})
        EXPECT_EQ(times[size_t(50 + i)], recorder.GetFrame(i)->time) << i;
    animator->StopRecording();
    animator->StartPlayback();
    // A quarter step past a stamp has to select that earlier frame. The offset is far larger than
    // float rounding at this time, about 167 seconds, so the choice is unambiguous.
    animator->SetPlaybackTime(times[9990] + 0.25f * kDt);
    EXPECT_EQ(times[9990], recorder.GetCurrentFrameTime());
    animator->StopPlayback();
}

TEST_F(AnimatorRecorderTest, PlaybackBetweenFramesRestoresTheEarlierAndEvaluatesTheRest)
{
    animator->StartRecording(0);
    for (int f = 0; f < 5; ++f)
        animator->Update(kDt);
    animator->StopRecording();
    animator->StartPlayback();
    // Frame 1 (time dt) holds the state after two updates; half a frame more is left to evaluate.
    animator->SetPlaybackTime(1.5f * kDt);
    EXPECT_FLOAT_EQ(1.5f * kDt, animator->GetPlaybackTime());
    // SetPlaybackTime already puts the frame's snapshot into the live memory; the remaining half
    // step waits for the next Update.
    EXPECT_FLOAT_EQ(SnapshotStateTime(*animator->GetRecorder().GetFrame(1)), StateTime(*animator));
    // The delta passed here does not decide how far playback advances. The half step left over
    // from SetPlaybackTime does, otherwise the state would end at 3 dt instead of the twin's 2.5
    // dt.
    animator->Update(kDt);

    twin->Update(kDt);
    twin->Update(kDt);
    twin->Update(0.5f * kDt);
    EXPECT_FLOAT_EQ(StateTime(*twin), StateTime(*animator));
    // 2.5 steps of 1.5 degrees each give 3.75 degrees.
    EXPECT_NEAR(2.5f * kDt * 90.0f, TurnDegrees(*b1), 1e-3f);
    EXPECT_NEAR(TurnDegrees(*twinB1), TurnDegrees(*b1), 1e-5f);

    // Before the first frame: the first frame, evaluated forward from it by the difference.
    LogCapture log(LogCapture::kQuietConsole);
    animator->SetPlaybackTime(-kDt);
    EXPECT_EQ(1, log.Count("Animator Recorder does not have recorded data at given time"));
    EXPECT_FLOAT_EQ(SnapshotStateTime(*animator->GetRecorder().GetFrame(0)), StateTime(*animator));
}

TEST_F(AnimatorRecorderTest, TheCallsRefuseOutOfTheirModeWithTheirWarnings)
{
    struct Case
    {
        const char* message;
        void (*call)(Animator&);
    };
    // The order matters: the case that expects no recorded data must run before the last one,
    // which records two frames. Each entry also leaves whatever mode it entered, so the next
    // starts in neither mode.
    const Case cases[] = {
        {"Can't call SetPlaybackTime while not in playback mode. You must call StartPlayback before.",
         [](Animator& a) { a.SetPlaybackTime(0.0f); }},
        {"Can't call GetPlaybackTime while not in playback mode. You must call StartPlayback before.",
         [](Animator& a) { EXPECT_EQ(-1.0f, a.GetPlaybackTime()); }},
        {"Can't call StartPlayback while in record mode. You must call StopRecording.",
         [](Animator& a) {
             // No update follows this call, so the ring stays empty for the later case without
             // data.
             a.StartRecording(2);
             a.StartPlayback();
             EXPECT_EQ(Animator::kRecorderRecord, a.GetRecorderMode());
             a.StopRecording();
         }},
        {"Can't call StartRecording while in playback mode. You must call StopPlayback.",
         [](Animator& a) {
             a.StartPlayback();
             a.StartRecording(2);
             EXPECT_EQ(Animator::kRecorderPlayback, a.GetRecorderMode());
             a.StopPlayback();
         }},
        {"Can't playback from recorder, no recorded data found",
         [](Animator& a) {
             a.StartPlayback();
             a.SetPlaybackTime(0.5f);
             a.StopPlayback();
         }},
        {"Animator Recorder does not have recorded data at given time, Animator will update based on current AnimatorParameters",
         [](Animator& a) {
             a.StartRecording(4);
             a.Update(kDt);
             a.Update(kDt);
             a.StopRecording();
             a.StartPlayback();
             a.SetPlaybackTime(1.0f);
             // The two updates are stamped 0 and dt. A request for 1.0 lands on the last frame, at
             // dt, while GetPlaybackTime still reports the time asked for.
             EXPECT_FLOAT_EQ(kDt, a.GetRecorder().GetCurrentFrameTime());
             EXPECT_FLOAT_EQ(1.0f, a.GetPlaybackTime());
             a.StopPlayback();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        for (bool logWarnings : {true, false})
        {
            // The second pass repeats the same calls with warnings off. The calls are still
            // refused, as the checks inside the lambdas run again, but nothing may be logged.
            animator->SetLogWarnings(logWarnings);
            LogCapture log(LogCapture::kQuietConsole);
            c.call(*animator);
            EXPECT_EQ(logWarnings ? 1 : 0, log.Count(c.message)) << log.Text();
        }
    }
}

TEST_F(AnimatorRecorderTest, RewindingPlaysTheRecordBackwardsAndRecordsNothing)
{
    animator->StartRecording(0);
    std::vector<float> stateTimes;
    for (int f = 0; f < 5; ++f)
    {
        animator->Update(kDt);
        stateTimes.push_back(StateTime(*animator));
    }
    // A negative speed during recording is enough to play the record back; StartPlayback is not
    // called.
    animator->SetSpeed(-1.0f);
    EXPECT_TRUE(animator->IsRewinding());
    EXPECT_TRUE(animator->IsPlayingBack());
    // The fifth update left the recorder on frame 4, so the first step back reaches frame 3 and
    // the fourth reaches frame 0.
    for (int f = 3; f >= 0; --f)
    {
        SCOPED_TRACE(f);
        animator->Update(kDt);
        EXPECT_FLOAT_EQ(float(f) * kDt, animator->GetRecorder().GetCurrentFrameTime());
        EXPECT_FLOAT_EQ(stateTimes[size_t(f)], StateTime(*animator));
        EXPECT_EQ(5, animator->GetRecorder().GetFrameCount());
    }
    LogCapture log(LogCapture::kQuietConsole);
    animator->Update(kDt);
    EXPECT_EQ(1, log.Count("Cannot rewind Animator Recorder anymore. No more recorded data"));
    // Forward again: recording goes on from the frame reached, the frames ahead of it given up.
    animator->SetSpeed(1.0f);
    // The rewind ended on frame 0. This update is stored after it with stamp dt and replaces the
    // old frames 1 to 4, which leaves two frames.
    animator->Update(kDt);
    EXPECT_EQ(2, animator->GetRecorder().GetFrameCount());
    EXPECT_FLOAT_EQ(kDt, animator->GetRecorderStopTime());
}

TEST_F(AnimatorRecorderTest, ABlobCopiedElsewhereReadsTheSame)
{
    // A recognisable value, set before recording, shows later that the copied blob really carries
    // the controller's values.
    animator->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.75f;
    for (int f = 0; f < 3; ++f)
        animator->Update(kDt);
    animator->StartRecording(2);
    animator->Update(kDt);
    const RecordedFrame& frame = *animator->GetRecorder().GetFrame(0);
    EXPECT_EQ(AnimatorMemoryBlobSize(*animator->GetEvaluationSet().m_AvatarMemory), frame.size);

    // Another address, 16-byte aligned, with the bytes before it unrelated.
    std::unique_ptr<float4[]> storage(new float4[frame.size / 16 + 2]);
    // Skipping one float4 moves the blob by 16 bytes and keeps its alignment. The two extra
    // elements cover that gap and the division's remainder: for 1000 bytes, 62 + 2 elements make
    // 1024 bytes, of which 1008 follow the gap.
    void* elsewhere = storage.get() + 1;
    memcpy(elsewhere, frame.snapshot, frame.size);
    const AvatarRuntimeMemory& moved = *static_cast<const AvatarRuntimeMemory*>(elsewhere);
    const ControllerMemory& live = *animator->GetControllerMemory();
    const ControllerMemory& copy = *moved.m_ControllerMemory;
    // The controller memory must lie within the copied bytes. A plain address stored in the blob
    // would still lead back to the recorder's snapshot, and the value checks below would pass
    // without testing the copy.
    EXPECT_GE((const char*)&copy, (const char*)elsewhere);
    EXPECT_LT((const char*)&copy, (const char*)elsewhere + frame.size);
    EXPECT_EQ(live.m_StateMachineCount, copy.m_StateMachineCount);
    EXPECT_EQ(live.m_LayerCount, copy.m_LayerCount);
    EXPECT_EQ(live.m_LayerWeights[0], copy.m_LayerWeights[0]);
    EXPECT_EQ(0.75f, copy.m_Values->m_FloatValues[0]);
    EXPECT_EQ(live.m_Values->m_FloatCount, copy.m_Values->m_FloatCount);
    const StateMachineMemory& machine = *copy.m_StateMachineMemory[0];
    EXPECT_EQ(live.m_StateMachineMemory[0]->m_CurrentStateIndex, machine.m_CurrentStateIndex);
    EXPECT_EQ(StateTime(*animator), machine.m_StateMemoryArray[0]->m_PreviousTime);
    EXPECT_EQ(animator->GetEvaluationSet().m_AvatarMemory->m_AvatarX.t.x(), moved.m_AvatarX.t.x());
    // Self-relative pointers: a copy of the moved blob is the same bytes, and it fits in place.
    size_t size = 0;
    std::vector<uint8_t> again(frame.size);
    std::unique_ptr<float4[]> target(new float4[frame.size / 16 + 1]);
    // The capacity is exactly the blob's size, the smallest that must be accepted; size receives
    // the bytes used. The last check offers 16 bytes less and expects a refusal.
    ASSERT_TRUE(CopyAnimatorMemoryBlobInto(moved, target.get(), frame.size, size));
    EXPECT_EQ(frame.size, size);
    // Comparing with the first snapshot, not with the moved blob, shows that two moves in a row
    // changed no byte.
    EXPECT_EQ(0, memcmp(target.get(), frame.snapshot, frame.size));
    EXPECT_FALSE(CopyAnimatorMemoryBlobInto(moved, target.get(), frame.size - 16, size));
}

TEST_F(AnimatorRecorderTest, AChangeOfControllerOrAvatarDropsTheRecordedFrames)
{
    struct Case
    {
        const char* name;
        void (*change)(AnimatorRecorderTest&);
    };
    // The third case sets the avatar's own asset and names again. Equal content still counts as a
    // change, because the evaluation data built on it is dropped.
    const Case cases[] = {
        {"controller", [](AnimatorRecorderTest& t) { t.animator->SetRuntimeAnimatorController(t.twoController); }},
        {"avatar", [](AnimatorRecorderTest& t) { t.animator->SetAvatar(nullptr); }},
        {"avatar asset", [](AnimatorRecorderTest& t) { t.loadedAvatar->SetAsset(t.loadedAvatar->GetAsset(), t.loadedAvatar->GetTOS()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's change. The update after it brings the evaluation data up
        // before recording starts.
        animator->SetAvatar(loadedAvatar);
        animator->SetRuntimeAnimatorController(oneController);
        animator->Update(kDt);
        animator->StartRecording(10);
        for (int f = 0; f < 3; ++f)
            animator->Update(kDt);
        // Read before the change, since the frame it comes from is gone afterwards.
        const size_t oldSize = animator->GetRecorder().GetFrame(0)->size;
        c.change(*this);
        EXPECT_EQ(0, animator->GetRecorder().GetFrameCount());
        EXPECT_EQ(-1.0f, animator->GetRecorderStartTime());
        // The size is 0 until the next Update builds new evaluation memory, so there is nothing to
        // measure yet.
        EXPECT_EQ(0u, animator->GetMemoryBlobSize());
        // Nothing of the old record is played over the new memory.
        animator->StopRecording();
        animator->StartPlayback();
        {
            LogCapture log(LogCapture::kQuietConsole);
            animator->SetPlaybackTime(0.0f);
            EXPECT_EQ(1, log.Count("Can't playback from recorder, no recorded data found"));
        }
        animator->StopPlayback();
        // Recording goes on over the new layout.
        animator->StartRecording(10);
        animator->Update(kDt);
        EXPECT_TRUE(animator->IsInitialized());
        ASSERT_EQ(1, animator->GetRecorder().GetFrameCount());
        EXPECT_EQ(AnimatorMemoryBlobSize(*animator->GetEvaluationSet().m_AvatarMemory), animator->GetRecorder().GetFrame(0)->size);
        // Comparing the function pointers picks out the controller case. There the second state
        // needs more memory, so the new snapshot must be larger than the old; the avatar cases
        // promise no such growth.
        if (c.change == cases[0].change)
        {
            EXPECT_GT(animator->GetRecorder().GetFrame(0)->size, oldSize);
        }
        animator->StopRecording();
        // Stopping the recorder must leave the evaluation data in place, so the Animator can go on
        // without a rebuild.
        EXPECT_TRUE(animator->IsInitialized());
    }
}
} // namespace recordertest
