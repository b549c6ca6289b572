// Audio sources through the data writer and the asset file manager, and in offline renders: the
// stored form with its clip reference, the clamps of hostile values, the old curve layout, the
// rolloff gain of each mode, and what play, pause, stop, volume, pitch and loop do to the samples.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Audio/AudioTestSupport.h"
#include "Audio/StoredClip.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Animation/AnimatorBindingSets.h"
#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Support/TimeManagerDriver.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace audiotest;

namespace
{
// At 48000 frames a second this is 62.5 ms, so tests that render longer reach the clip's end
// unless it loops. Several positions below are worked out from 3000.
constexpr size_t kClipFrames = 3000;

// A source as files of type versions 2 and 3 hold it.
struct StoredSource
{
    // Reaches the file only through the type tree, in TransferEntry for the builder. Files written
    // without type trees do not carry it.
    int32_t version = 3;
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    PPtr<AudioClip> clip;
    bool playOnAwake = false;
    float volume = 1.0f, pitch = 1.0f;
    bool loop = false, mute = false;
    int32_t priority = 128;
    float doppler = 1.0f, minDistance = 1.0f, maxDistance = 500.0f, pan = 0.0f;
    int32_t rolloffMode = 0;
    bool bypassEffects = false, bypassListenerEffects = false, bypassReverbZones = false;
    AnimationCurve rolloff, panLevel, spread;

    // One list serves both the data and the type tree, so the two can't disagree. The order is the
    // file's layout, and Align closes each run of one-byte fields before wider values follow;
    // moving a field or dropping an Align shifts everything after it.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake", 0x800);
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(loop, "Loop");
        transfer.Transfer(mute, "Mute");
        transfer.Align();
        transfer.Transfer(priority, "Priority");
        transfer.Transfer(doppler, "DopplerLevel");
        transfer.Transfer(minDistance, "MinDistance");
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(pan, "Pan2D");
        transfer.Transfer(rolloffMode, "rolloffMode");
        transfer.Transfer(bypassEffects, "BypassEffects");
        transfer.Transfer(bypassListenerEffects, "BypassListenerEffects");
        transfer.Transfer(bypassReverbZones, "BypassReverbZones");
        transfer.Align();
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(spread, "spreadCustomCurve");
    }
    // The data holds the bare fields, with no root entry or version around them.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The type tree needs the root "Base" of type "AudioSource", and the version is set on that
    // root before its fields are described.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "AudioSource", this, 0);
        transfer.SetVersion(version);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

class AudioSourceTest : public ::testing::Test
{
protected:
    // Puts a fresh manager into the manager table and remembers the earlier one for TearDown. It
    // is in the table before PostLoad runs. The assertion stops a test at once when the kit did
    // not start, since each render needs it.
    void SetUp() override
    {
        m_Saved = GetManagerPtrFromContext(ManagerContext::kAudioManager);
        m_Manager = static_cast<AudioManager*>(Object::Produce(ClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->PostLoad(kPostLoadDefault);
        ASSERT_NE(nullptr, m_Manager->GetKitSystem());
        // Tests may refill m_Pcm, but only before WriteAndLoad or PlayingSetup, which put the
        // samples into the clip's file.
        m_Pcm = Tone(kClipFrames, 1);
    }
    // Sources go first with their game objects, then the clips and sources loaded from files, and
    // the manager they used last. Objects a test destroys itself have to leave m_GameObjects
    // beforehand.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject, true);
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
        DeleteObjectInternal(m_Manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Saved);
        // Only tests that called UseTimeManager have a time manager to replace and delete.
        if (m_Time != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
            DeleteObjectInternal(m_Time);
        }
    }

    // A clip (path ID 1) and the source (path ID 2) in one file, read back through the asset file
    // manager; the source refers to the clip.
    AudioSource* WriteAndLoad(StoredSource& source, bool is3D, AudioClip** loadedClip = nullptr, bool typeTrees = true)
    {
        // The clip's data is a complete WAV of the one-channel m_Pcm, so the samples heard later
        // can be compared with Sample.
        StoredClip stored;
        stored.is3D = is3D;
        stored.data = WavOf(m_Pcm, 1, kRate);
        // The reference is written as (file 0, path 1) through a stand-in's instance ID.
        AudioClip* placeholder = static_cast<AudioClip*>(
            Object::AllocateAndAssignInstanceID(AudioClip::Factory(kMemBaseObject, kCreateObjectDefault)));
        // The placeholder only lends its instance ID: the writer maps that ID to path 1 of the
        // same file, where the real clip is stored.
        source.clip = placeholder;
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        writer.MapReference(placeholder->GetInstanceID(), 0, 1);
        // The count of files so far makes the name unique, so a test can write several files
        // without one replacing another.
        const std::string path = m_Data.Path("sources" + std::to_string(m_Paths.size()) + ".assets");
        EXPECT_TRUE(writer.AddObject(1, ClassID_AudioClip, stored));
        EXPECT_TRUE(writer.AddObject(2, ClassID_AudioSource, source));
        EXPECT_TRUE(writer.WriteToFile(path));
        // The caller may use the same StoredSource again, so it must not keep a reference to the
        // placeholder deleted on the next line.
        source.clip = nullptr;
        DeleteObjectInternal(placeholder);
        // TearDown deletes the objects loaded from each listed path, so callers do not delete the
        // returned clip or source.
        m_Paths.push_back(path);
        if (loadedClip != nullptr)
            *loadedClip = ReadBack<AudioClip>(m_Data, path, 1);
        return ReadBack<AudioSource>(m_Data, path, 2);
    }
    // Makes a source with default settings and no game object, enough for questions that only need
    // its settings. The fixture's destructor deletes it.
    AudioSource* NewSource()
    {
        m_Scratch.push_back(static_cast<AudioSource*>(
            Object::AllocateAndAssignInstanceID(AudioSource::Factory(kMemBaseObject, kCreateObjectDefault))));
        m_Scratch.back()->Reset();
        return m_Scratch.back();
    }
    // A loaded clip on a source of an active game object at position.
    AudioSource* PlayingSetup(bool is3D, const Vector3f& position = Vector3f(0, 0, 0))
    {
        AudioClip* clip = nullptr;
        // The stored source only accompanies the clip into the file. The one returned is a new
        // component that is given the loaded clip, so its other settings are the component's
        // defaults.
        StoredSource stored;
        EXPECT_NE(nullptr, WriteAndLoad(stored, is3D, &clip));
        EXPECT_NE(nullptr, clip);
        GameObject* gameObject = CreateGameObject("Speaker", "Transform", (const char*)nullptr);
        // Listed last, which lets tests drop the speaker with pop_back when it is destroyed along
        // with a parent.
        m_GameObjects.push_back(gameObject);
        // The position is set before the source exists, so this placement is not a move that could
        // give it a velocity.
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        AudioSource* source = AddComponent<AudioSource>(*gameObject);
        EXPECT_NE(nullptr, source);
        // The source is ready but not started; tests change its settings and then call Play
        // themselves.
        source->SetAudioClip(clip);
        return source;
    }
    // Mixes that many frames offline and returns one output channel. Each call moves playback on,
    // so two calls for left and right hear different frames.
    std::vector<float> Render(unsigned frames, int outChannel = 0)
    {
        return RenderOutputChannel(m_Manager->GetKitSystem(), frames, outChannel);
    }
    // A time manager in the manager table for this test.
    TimeManager* UseTimeManager()
    {
        // Call this once per test: a second call would save the test's own time manager as the one
        // to put back.
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID_TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        m_Time->PostLoad(kPostLoadDefault);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        return m_Time;
    }
    // Gives what the kit should play for a clip frame: 16384 becomes 0.5. Past the clip's end it
    // returns silence, which tests rely on after a clip that does not loop has ended.
    float Sample(size_t i) const { return i < m_Pcm.size() ? (float)m_Pcm[i] / 32768.0f : 0.0f; }

    // Declared before the other members, so the devices exist before SetUp makes the manager and
    // outlast everything the fixture holds.
    ScopedAudioDevices m_Devices;
    Object* m_Saved = nullptr;
    AudioManager* m_Manager = nullptr;
    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
    std::vector<GameObject*> m_GameObjects;
    std::vector<AudioSource*> m_Scratch;
    std::vector<int16_t> m_Pcm;
    TimeManager* m_Time = nullptr;
    Object* m_SavedTime = nullptr;

public:
    // The scratch sources are deleted after TearDown, while the members, m_Scratch among them,
    // still exist.
    ~AudioSourceTest() override
    {
        for (AudioSource* source : m_Scratch)
            DeleteObjectInternal(source);
    }
};

// A bone's local position written as the Animator's skeleton write does: straight into the
// transform's fields, without a notice.
void WriteSkeletonPositionAsTheAnimatorDoes(Transform& t, const float4& position)
{
    // Slot 0 is bound to no transform and the wanted bone sits in slot 1, so both counts are 2.
    // The pose carries no rotation and a scale of 1, which suits the plain transforms the tests
    // pass in.
    xform poses[2];
    poses[1] = xform(position, float4(0, 0, 0, 1), float4(1.0f));
    SkeletonPose pose;
    pose.m_Count = 2;
    pose.m_X = poses;
    Transform* bones[2] = {nullptr, &t};
    TransformBindingSet set;
    set.skeletonTransformCount = 2;
    set.skeletonTransforms = bones;
    WriteSkeletonPoseToTransforms(set, pose);
}
} // namespace

TEST_F(AudioSourceTest, StoredSettingsAndTheClipReferenceComeBack)
{
    // Nearly all values differ from the struct's defaults, so a field that was skipped or read
    // from its neighbour's place would show up.
    StoredSource stored;
    stored.volume = 0.25f;
    stored.pitch = -1.5f;
    stored.loop = stored.mute = true;
    stored.priority = 7;
    stored.doppler = 2.5f;
    stored.minDistance = 3.0f;
    stored.maxDistance = 40.0f;
    stored.pan = -0.5f;
    stored.rolloffMode = AudioSource::kLinear;
    // The listener flag between these two stays false, so an exchange of the three bypass flags
    // would be noticed.
    stored.bypassEffects = stored.bypassReverbZones = true;
    const Keyframe keys[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.5f, 0.3f), Keyframe(1.0f, 0.0f)};
    stored.rolloff.Assign(keys, keys + 3);
    // With no type tree in the file, loading depends on the field order and alignment the source
    // itself uses, so both forms have to give the same result.
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "type trees" : "no type trees");
        LogCapture log(LogCapture::kQuietConsole);
        AudioClip* clip = nullptr;
        AudioSource* loaded = WriteAndLoad(stored, false, &clip, typeTrees);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        ASSERT_NE(nullptr, clip);
        // Pointer equality shows that the stored reference led to the clip loaded from the same
        // file, not to a second copy.
        EXPECT_EQ(clip, loaded->GetAudioClip());
        EXPECT_FALSE(loaded->GetPlayOnAwake());
        EXPECT_FLOAT_EQ(0.25f, loaded->GetVolume());
        EXPECT_FLOAT_EQ(-1.5f, loaded->GetPitch());
        EXPECT_TRUE(loaded->GetLoop());
        EXPECT_TRUE(loaded->GetMute());
        EXPECT_EQ(7, loaded->GetPriority());
        EXPECT_FLOAT_EQ(2.5f, loaded->GetDopplerLevel());
        EXPECT_FLOAT_EQ(3.0f, loaded->GetMinDistance());
        EXPECT_FLOAT_EQ(40.0f, loaded->GetMaxDistance());
        EXPECT_FLOAT_EQ(-0.5f, loaded->GetPan());
        EXPECT_EQ(AudioSource::kLinear, loaded->GetRolloffMode());
        EXPECT_TRUE(loaded->GetBypassEffects());
        EXPECT_FALSE(loaded->GetBypassListenerEffects());
        EXPECT_TRUE(loaded->GetBypassReverbZones());
        // The count is asserted before a key is read, so a curve that came back short ends the
        // test here.
        ASSERT_EQ(3, loaded->GetRolloffCustomCurve().GetKeyCount());
        EXPECT_FLOAT_EQ(0.5f, loaded->GetRolloffCustomCurve().GetKey(1).time);
        // Empty curves get their defaults.
        ASSERT_EQ(1, loaded->GetPanLevelCustomCurve().GetKeyCount());
        // Neither curve was given keys. The pan level becomes a constant 1 and the spread, below,
        // a constant 0.
        EXPECT_FLOAT_EQ(1.0f, loaded->GetPanLevelCustomCurve().GetKey(0).value);
        ASSERT_EQ(1, loaded->GetSpreadCustomCurve().GetKeyCount());
        EXPECT_FLOAT_EQ(0.0f, loaded->GetSpreadCustomCurve().GetKey(0).value);
    }
}

TEST_F(AudioSourceTest, VersionTwoCurvesOverWorldDistanceBecomeNormalized)
{
    StoredSource stored;
    stored.version = 2;
    // Times are divided by this distance and slopes multiplied by it: the key at 10 moves to 10 /
    // 20 = 0.5, and its slope becomes -0.05 * 20 = -1. The key's value stays 0.5.
    stored.maxDistance = 20.0f;
    stored.rolloffMode = AudioSource::kCustom;
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(10.0f, 0.5f)};
    keys[1].inSlope = keys[1].outSlope = -0.05f;
    stored.rolloff.Assign(keys, keys + 2);
    // The type tree is written by default, and it is what tells the loader that this file holds
    // version 2.
    AudioSource* loaded = WriteAndLoad(stored, false);
    ASSERT_NE(nullptr, loaded);
    const AnimationCurve& curve = loaded->GetRolloffCustomCurve();
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_FLOAT_EQ(0.5f, curve.GetKey(1).time);
    EXPECT_FLOAT_EQ(-1.0f, curve.GetKey(1).inSlope);
    // World distance 10 is normalized 0.5: the key's value.
    EXPECT_FLOAT_EQ(0.5f, loaded->GetRolloff(10.0f));
}

TEST_F(AudioSourceTest, HostileStoredValuesAreClampedOnLoad)
{
    struct Case
    {
        // First the stored values, then those wanted after loading.
        float volume, pitch, doppler, minDistance, maxDistance;
        int32_t priority;
        float wantVolume, wantPitch, wantDoppler, wantMin, wantMax;
        int32_t wantPriority;
    };
    const float nan = std::nanf("");
    // The first two rows pass the limits on both sides: volume 0 to 1, pitch -3 to 3, doppler 0 to
    // 5, priority 0 to 255. MaxDistance is held 0.000001 above MinDistance, so a minimum of 5 with
    // a maximum of 2 gives 5.000001. NaN falls back to the default, for example 500 for
    // MaxDistance.
    const Case cases[] = {
        {2.0f, 10.0f, 9.0f, -4.0f, -8.0f, 999, 1.0f, 3.0f, 5.0f, 0.0f, 0.000001f, 255},
        {-1.0f, -7.0f, -1.0f, 5.0f, 2.0f, -3, 0.0f, -3.0f, 0.0f, 5.0f, 5.000001f, 0},
        {nan, nan, nan, nan, nan, 128, 1.0f, 1.0f, 1.0f, 1.0f, 500.0f, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " min " << c.minDistance);
        StoredSource stored;
        stored.volume = c.volume;
        stored.pitch = c.pitch;
        stored.doppler = c.doppler;
        stored.minDistance = c.minDistance;
        stored.maxDistance = c.maxDistance;
        stored.priority = c.priority;
        // A one-key curve's value is clamped too.
        Keyframe key(0.0f, 7.0f);
        // The pan level of 7 comes back as 1.
        stored.panLevel.Assign(&key, &key + 1);
        AudioSource* loaded = WriteAndLoad(stored, false);
        ASSERT_NE(nullptr, loaded);
        EXPECT_FLOAT_EQ(c.wantVolume, loaded->GetVolume());
        EXPECT_FLOAT_EQ(c.wantPitch, loaded->GetPitch());
        EXPECT_FLOAT_EQ(c.wantDoppler, loaded->GetDopplerLevel());
        EXPECT_FLOAT_EQ(c.wantMin, loaded->GetMinDistance());
        // The gap of 0.000001 is near the spacing of floats around 5, so an exact comparison would
        // be too strict.
        EXPECT_NEAR(c.wantMax, loaded->GetMaxDistance(), 1e-6f);
        EXPECT_EQ(c.wantPriority, loaded->GetPriority());
        EXPECT_FLOAT_EQ(1.0f, loaded->GetPanLevelCustomCurve().GetKey(0).value);
        // The clamped distances include a minimum of 0 and a maximum just above it, where a
        // rolloff could divide by almost nothing.
        for (float d : {0.0f, 3.0f, 1000.0f})
            EXPECT_TRUE(std::isfinite(loaded->GetRolloff(d)));
    }
}

TEST_F(AudioSourceTest, RolloffGainOfEachMode)
{
    struct Case
    {
        int32_t mode;
        float minDistance, maxDistance, distance, gain;
    };
    // Logarithmic gain is the minimum over the distance, 2 / 8 = 0.25, and 1 inside the minimum; a
    // minimum and distance of 0 give 0, not NaN. Linear gain is (10 - 8) / (10 - 2) = 0.25, with 0
    // past the maximum. Custom reads the curve at 4 / 16, giving 0.75. The unknown mode 7 does not
    // attenuate.
    const Case cases[] = {
        {AudioSource::kLogarithmic, 2.0f, 500.0f, 8.0f, 0.25f},
        {AudioSource::kLogarithmic, 2.0f, 500.0f, 1.0f, 1.0f},
        {AudioSource::kLogarithmic, 0.0f, 500.0f, 0.0f, 0.0f},
        {AudioSource::kLinear, 2.0f, 10.0f, 8.0f, 0.25f},
        {AudioSource::kLinear, 2.0f, 10.0f, 12.0f, 0.0f},
        {AudioSource::kLinear, 2.0f, 10.0f, 1.0f, 1.0f},
        // The curve (0, 1) -> (1, 0) over distance / MaxDistance, clamped to its range.
        {AudioSource::kCustom, 1.0f, 16.0f, 4.0f, 0.75f},
        {AudioSource::kCustom, 1.0f, 16.0f, 40.0f, 0.0f},
        {7, 1.0f, 16.0f, 40.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " distance " << c.distance);
        // GetRolloff works from the settings alone, so no game object, clip or channel is needed.
        AudioSource* source = NewSource();
        source->SetMinDistance(c.minDistance);
        source->SetMaxDistance(c.maxDistance);
        source->SetRolloffMode(c.mode);
        const Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)};
        AnimationCurve curve;
        curve.Assign(keys, keys + 2);
        // The slopes of -1 make the curve a straight line. With the flat ends a new Keyframe has,
        // the value at 0.25 would be 0.84375 instead of 0.75.
        curve.GetKey(0).outSlope = curve.GetKey(1).inSlope = -1.0f;
        source->SetRolloffCustomCurve(curve);
        EXPECT_NEAR(c.gain, source->GetRolloff(c.distance), 1e-6f);
    }
    // MinDistance equal to MaxDistance in linear mode: gain 1 everywhere.
    AudioSource* flat = NewSource();
    // The linear formula would divide by 5 - 5 here, so equal distances are a case of their own.
    flat->SetMinDistance(5.0f);
    flat->SetMaxDistance(5.0f);
    flat->SetRolloffMode(AudioSource::kLinear);
    for (float d : {0.0f, 5.0f, 50.0f})
        EXPECT_FLOAT_EQ(1.0f, flat->GetRolloff(d));
}

TEST_F(AudioSourceTest, VolumePitchLoopAndMuteInTheRender)
{
    // The renders below add up: 1000 frames at pitch 1, 500 at pitch 2 and 100 muted put the clip
    // at 1000 + 1000 + 100 = 2100.
    AudioSource* source = PlayingSetup(false);
    ASSERT_NE(nullptr, source->GetAudioClip());
    source->SetVolume(0.5f);
    source->Play();
    ASSERT_NE(nullptr, source->GetMainChannel());
    EXPECT_TRUE(source->IsPlaying());
    m_Manager->Update();
    std::vector<float> out = Render(1000);
    ASSERT_EQ(1000u, out.size());
    // Volume scales the clip directly. The stride of 37 checks samples across the whole block
    // without testing each one.
    for (size_t i = 0; i < out.size(); i += 37)
        ASSERT_NEAR(0.5f * Sample(i), out[i], 1e-5f) << i;
    // Pitch 2 reads every second sample of the clip from where it is.
    source->SetPitch(2.0f);
    out = Render(500);
    for (size_t i = 0; i < out.size(); i += 23)
        ASSERT_NEAR(0.5f * Sample(1000 + 2 * i), out[i], 1e-5f) << i;
    source->SetPitch(1.0f);
    source->SetMute(true);
    // Mute silences the output but playback goes on, so these 100 frames count towards the 2100
    // used below.
    out = Render(100);
    for (float v : out)
        ASSERT_EQ(0.0f, v);
    source->SetMute(false);
    // Looping: the clip starts over after its last frame.
    source->SetLoop(true);
    out = Render((unsigned)(kClipFrames - 2100 + 200));
    // From frame 2100 the clip has 900 frames left, so index 900 of the output is its first frame
    // again.
    const size_t wrap = kClipFrames - 2100;
    for (size_t i = 0; i < 200; i += 11)
        ASSERT_NEAR(0.5f * Sample(i), out[wrap + i], 1e-5f) << i;
    // Stopping drops the channel immediately: the pointer, the playing state and the manager's
    // count are right without an update.
    source->Stop(true);
    EXPECT_EQ(nullptr, source->GetMainChannel());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(0u, m_Manager->GetPlayingSourceCount());
    out = Render(100);
    for (float v : out)
        ASSERT_EQ(0.0f, v);
}

TEST_F(AudioSourceTest, PauseKeepsThePositionAndPlayResumesIt)
{
    AudioSource* source = PlayingSetup(false);
    source->Play();
    Render(600);
    source->Pause();
    EXPECT_TRUE(source->IsPausedByScript());
    EXPECT_FALSE(source->IsPlaying());
    // These 300 silent frames must not move the position, so the resumed sound is compared from
    // frame 600, not 900.
    for (float v : Render(300))
        ASSERT_EQ(0.0f, v);
    source->Play();
    // Resumed, not restarted: paused by script stays set while the channel plays.
    EXPECT_TRUE(source->IsPausedByScript());
    EXPECT_TRUE(source->IsPlaying());
    const std::vector<float> out = Render(200);
    for (size_t i = 0; i < out.size(); i += 13)
        ASSERT_NEAR(Sample(600 + i), out[i], 1e-5f) << i;
    // 600 frames before the pause and 200 after it; the paused ones do not count.
    EXPECT_EQ(600u + 200u, source->GetTimeSamples());
}

TEST_F(AudioSourceTest, ThreeDGainFollowsTheRolloffOfEachMode)
{
    struct Case
    {
        int32_t mode;
        float minDistance, maxDistance, distance, gain;
    };
    // The linear gain at 4 is (10 - 4) / (10 - 2) = 0.75. The custom one is 1 - (0.1875 - 0.03125)
    // = 0.84375.
    const Case cases[] = {
        {AudioSource::kLogarithmic, 2.0f, 500.0f, 8.0f, 0.25f},
        {AudioSource::kLinear, 2.0f, 10.0f, 4.0f, 0.75f},
        // The default curve (0, 1) -> (1, 0) has flat ends: 1 - (3t^2 - 2t^3) at t = 4 / 16.
        {AudioSource::kCustom, 1.0f, 16.0f, 4.0f, 1.0f - (3.0f * 0.0625f - 2.0f * 0.015625f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        // Straight ahead of the kit's default listener: both output channels alike.
        AudioSource* source = PlayingSetup(true, Vector3f(0.0f, 0.0f, c.distance));
        // All three settings are made before Play, so they hold from the first mixed frame.
        source->SetMinDistance(c.minDistance);
        source->SetMaxDistance(c.maxDistance);
        source->SetRolloffMode(c.mode);
        source->Play();
        const std::vector<float> left = Render(400, 0);
        for (size_t i = 0; i < left.size(); i += 17)
            ASSERT_NEAR(c.gain * Sample(i), left[i], 1e-5f) << i;
        // The sources of all the cases go into the same mix, so each has to stop before the next
        // one is measured.
        source->Stop(true);
    }
}

TEST_F(AudioSourceTest, TheMixerReadsWholeRolloffSettingsWhileTheyChange)
{
    // At distance 4 of 8 the default curve gives exactly 0.5, the same as the "high" curve. Blocks
    // mixed before the first refill therefore pass the final check too.
    AudioSource* source = PlayingSetup(true, Vector3f(0.0f, 0.0f, 4.0f));
    source->SetRolloffMode(AudioSource::kCustom);
    source->SetMaxDistance(8.0f);
    source->SetLoop(true);
    source->Play();
    // The main thread refills the curve between two constants while another thread mixes; every
    // sample is the clip times one of the two gains.
    const Keyframe low[2] = {Keyframe(0.0f, 0.25f), Keyframe(1.0f, 0.25f)};
    // Both curves are constant, so the gain does not depend on where the curve is read. A mix of
    // old and new keys would give a value between 0.25 and 0.5 and fail.
    const Keyframe high[2] = {Keyframe(0.0f, 0.5f), Keyframe(1.0f, 0.5f)};
    std::atomic<bool> done{false};
    std::vector<float> mixed;
    // Only this thread touches "mixed" until it is joined, so the vector needs no lock. The flag
    // is set after the last block and ends the main thread's loop.
    std::thread mixer([&] {
        FMOD::System* kit = m_Manager->GetKitSystem();
        for (int block = 0; block < 200; ++block)
        {
            // The buffer is cleared before each block, so what is read back is just its 64 frames.
            // The output is interleaved, and i * 2 picks the left channel.
            kit->clearOutputBuffer();
            kit->mixFrames(64);
            const float* out = nullptr;
            unsigned count = 0;
            kit->getOutputBuffer(&out, &count);
            for (unsigned i = 0; i < count; ++i)
                mixed.push_back(out[i * 2]);
        }
        done = true;
    });
    AnimationCurve curve;
    for (int round = 0; !done; ++round)
    {
        // The end pointer has to come from the same array as the start, hence the repeated choice.
        curve.Assign(round % 2 == 0 ? low : high, (round % 2 == 0 ? low : high) + 2);
        source->SetRolloffCustomCurve(curve);
    }
    // The join comes before any read of "mixed".
    mixer.join();
    ASSERT_EQ(200u * 64u, mixed.size());
    for (size_t i = 0; i < mixed.size(); ++i)
    {
        // 200 blocks of 64 are 12800 frames, more than four rounds of the looping clip, so the
        // index wraps at its length.
        const float s = Sample(i % kClipFrames);
        ASSERT_TRUE(std::fabs(mixed[i] - 0.25f * s) < 1e-5f || std::fabs(mixed[i] - 0.5f * s) < 1e-5f)
            << i;
    }
}

TEST_F(AudioSourceTest, ANegativeStartBeginsThatManySecondsAfterTheFramesClock)
{
    AudioSource* source = PlayingSetup(false);
    // Moves the clock away from 0, so a start counted from the beginning of the output instead of
    // from now would be heard 1000 frames early.
    Render(1000);
    const uint64_t clock = m_Manager->GetDSPClock();
    source->Play(-0.5);
    m_Manager->Update();
    EXPECT_TRUE(source->HasScheduledStart());
    // A source waiting for its start already counts as playing.
    EXPECT_EQ(1u, m_Manager->GetPlayingSourceCount());
    // Half a second is 24000 frames. The output has to be silent up to there and begin with the
    // clip's first frame at exactly that index.
    const unsigned delay = kRate / 2;
    ASSERT_EQ(1000u, clock);
    const std::vector<float> out = Render(delay + 400);
    for (unsigned i = 0; i < delay; i += 101)
        ASSERT_EQ(0.0f, out[i]) << i;
    for (unsigned i = 0; i < 400; i += 7)
        ASSERT_NEAR(Sample(i), out[delay + i], 1e-5f) << i;
}

TEST_F(AudioSourceTest, TheGlobalPauseHoldsSourcesAndMovesTheirScheduledStart)
{
    AudioSource* playing = PlayingSetup(false);
    playing->Play();
    Render(600);
    AudioSource* scheduled = PlayingSetup(false);
    scheduled->SetVolume(0.5f);
    scheduled->Play(-0.5);
    m_Manager->Update();
    // Nothing has been mixed since Play, so this is still the clock the start was counted from:
    // 600.
    const uint64_t requested = m_Manager->GetDSPClock();
    Render(1000);
    m_Manager->SetPause(true);
    EXPECT_EQ(0u, m_Manager->GetPlayingSourceCount());
    // A source waiting for its scheduled start is playing too.
    EXPECT_EQ(2u, m_Manager->GetPausedSourceCount());
    const double pausedAt = m_Manager->GetDSPTime();
    const unsigned pause = 2000;
    // The kit goes on mixing while paused, only silently. The manager's DSP time stands still, as
    // the comparison after this loop shows.
    for (float v : Render(pause))
        ASSERT_EQ(0.0f, v);
    EXPECT_DOUBLE_EQ(pausedAt, m_Manager->GetDSPTime());
    m_Manager->SetPause(false);
    EXPECT_TRUE(playing->IsPlaying());
    // The playing source goes on from where it was; the scheduled one starts 0.5 s after its
    // request plus the pause.
    const unsigned start = (unsigned)(requested + kRate / 2 + pause - m_Manager->GetDSPClock());
    // The first source had played 600 + 1000 frames before the pause, so it goes on from 1600. Of
    // the scheduled half second 1000 frames had passed, which leaves 23000.
    const std::vector<float> out = Render(start + 300);
    for (size_t i = 0; i < 300; i += 7)
        ASSERT_NEAR(Sample(1600 + i), out[i], 1e-5f) << i;
    // By now the first clip has run past its 3000 frames and Sample gives 0 for it, so the sum is
    // just the scheduled source at its volume of 0.5.
    for (size_t i = 0; i < 300; i += 7)
        ASSERT_NEAR(Sample(1600 + start + i) + 0.5f * Sample(i), out[start + i], 1e-5f) << i;
    // The frame just before the start has nothing of the second source in it yet.
    ASSERT_NEAR(Sample(1600 + start - 1), out[start - 1], 1e-5f);
}

TEST_F(AudioSourceTest, OneShotsFollowTheSourceOutliveStopAndPauseAndNeverLoop)
{
    AudioSource* source = PlayingSetup(false);
    AudioClip* clip = source->GetAudioClip();
    // Looping is turned on for the source to show that it does not carry over to the one-shot's
    // channel.
    source->SetLoop(true);
    source->SetVolume(0.5f);
    // The one-shot's gain is the source's volume times its own scale, 0.5 * 0.5 = 0.25. It has its
    // own channel, so the main channel stays null while the source counts as playing.
    source->PlayOneShot(*clip, 0.5f);
    ASSERT_EQ(1u, source->GetOneShotCount());
    EXPECT_EQ(nullptr, source->GetMainChannel());
    EXPECT_EQ(1u, m_Manager->GetPlayingSourceCount());
    EXPECT_EQ(source, AudioSource::FromChannel(source->GetOneShotChannel(0)));
    std::vector<float> out = Render(500);
    for (size_t i = 0; i < out.size(); i += 19)
        ASSERT_NEAR(0.25f * Sample(i), out[i], 1e-5f) << i;
    // Later volume changes reach it, times its scale; pause and stop(false) leave it playing.
    source->SetVolume(1.0f);
    // The two calls act on the main channel only; the one-shot is heard on from frame 500, now at
    // 1 * 0.5.
    source->Pause();
    source->Stop(false);
    out = Render(500);
    for (size_t i = 0; i < out.size(); i += 19)
        ASSERT_NEAR(0.5f * Sample(500 + i), out[i], 1e-5f) << i;
    FMOD_MODE mode = 0;
    source->GetOneShotChannel(0)->getMode(&mode);
    EXPECT_EQ(0u, mode & FMOD_LOOP_NORMAL);
    // Played to its end it is dropped at the next update pass.
    Render((unsigned)kClipFrames);
    // Until this pass the source still lists the finished one-shot.
    m_Manager->Update();
    EXPECT_EQ(0u, source->GetOneShotCount());
    source->PlayOneShot(*clip, 1.0f);
    source->Play();
    EXPECT_EQ(1u, source->GetOneShotCount());
    // With true, Stop ends the one-shots along with the main channel.
    source->Stop(true);
    EXPECT_EQ(0u, source->GetOneShotCount());
    EXPECT_EQ(0u, m_Manager->GetPlayingSourceCount());
    for (float v : Render(200))
        ASSERT_EQ(0.0f, v);
}

TEST_F(AudioSourceTest, SettingsRoutingAndReverbSendsReachEveryChannel)
{
    AudioSource* source = PlayingSetup(true, Vector3f(0.0f, 0.0f, 2.0f));
    source->Play();
    source->PlayOneShot(*source->GetAudioClip(), 1.0f);
    // The values go past their limits on purpose: priority 300 becomes 255, doppler 9 becomes 5,
    // and a maximum of 2 under a minimum of 3 reaches the channels as 3.
    source->SetPriority(300);
    source->SetDopplerLevel(9.0f);
    source->SetMinDistance(3.0f);
    source->SetMaxDistance(2.0f);
    source->SetBypassReverbZones(true);
    // Settings made after playback began have to arrive at the main channel and the one-shot
    // alike.
    for (FMOD::Channel* channel : {source->GetMainChannel(), source->GetOneShotChannel(0)})
    {
        int priority = 0;
        float doppler = 0.0f, minDistance = 0.0f, maxDistance = 0.0f;
        FMOD_REVERB_CHANNELPROPERTIES reverb{};
        channel->getPriority(&priority);
        channel->get3DDopplerLevel(&doppler);
        channel->get3DMinMaxDistance(&minDistance, &maxDistance);
        channel->getReverbProperties(&reverb);
        EXPECT_EQ(255, priority);
        EXPECT_EQ(5.0f, doppler);
        EXPECT_EQ(3.0f, minDistance);
        EXPECT_EQ(3.0f, maxDistance);
        EXPECT_EQ(-10000, reverb.Room);
        float inside = 0.0f, outside = 0.0f, outsideVolume = 0.0f;
        channel->get3DConeSettings(&inside, &outside, &outsideVolume);
        // The full circle of 360 degrees with an outside volume of 1 means the cone does not make
        // the sound depend on direction.
        EXPECT_EQ(360.0f, inside);
        EXPECT_EQ(1.0f, outsideVolume);
    }
    // Turning the bypass off returns the reverb send from -10000 to 0 on a channel that is already
    // playing.
    source->SetBypassReverbZones(false);
    FMOD_REVERB_CHANNELPROPERTIES reverb{};
    source->GetMainChannel()->getReverbProperties(&reverb);
    EXPECT_EQ(0, reverb.Room);
    // Dry -> wet -> target, or dry -> target with the wet group mixed nowhere.
    FMOD::ChannelGroup* parent = nullptr;
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(source->GetWetGroup(), parent);
    // The dry group now feeds the manager's group directly, and the wet group, with its effects,
    // loses its parent so that it is not mixed.
    source->SetBypassEffects(true);
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_UseVolume(), parent);
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(nullptr, parent);
    // Without the bypass the wet group is joined to the manager's group again.
    source->SetBypassEffects(false);
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_UseVolume(), parent);
}

TEST_F(AudioSourceTest, SeekingInSecondsAndSamples)
{
    AudioSource* source = PlayingSetup(false);
    // Without a channel: stored samples over the clip's rate.
    source->SetTime(0.0078125f);
    // 0.0078125 is 1 / 128 of a second, exact in a float; times 48000 it is 375 samples.
    EXPECT_EQ(375u, source->GetTimeSamples());
    EXPECT_FLOAT_EQ(0.0078125f, source->GetTime());
    // Play starts the new channel from the stored position, not from the clip's beginning.
    source->Play();
    std::vector<float> out = Render(100);
    for (size_t i = 0; i < out.size(); i += 7)
        ASSERT_NEAR(Sample(375 + i), out[i], 1e-5f) << i;
    // With a channel the kit seeks to whole milliseconds: 15 ms of 15.625.
    source->SetTime(0.015625f);
    // 15 ms times 48 samples a millisecond are 720, although 0.015625 seconds would be 750.
    EXPECT_EQ(720u, source->GetTimeSamples());
    EXPECT_FLOAT_EQ(0.015f, source->GetTime());
    out = Render(50);
    ASSERT_NEAR(Sample(720), out[0], 1e-5f);
    source->SetTimeSamples(100);
    out = Render(50);
    ASSERT_NEAR(Sample(100), out[0], 1e-5f);
    // A NaN leaves the position alone: 100 set above plus the 50 frames rendered since.
    source->SetTime(NAN);
    EXPECT_EQ(150u, source->GetTimeSamples());
}

TEST_F(AudioSourceTest, OutputAndSpectrumDataOfTheMainChannel)
{
    AudioSource* source = PlayingSetup(false);
    std::vector<float> wave(64), spectrum(64);
    // Without a main channel there is no output to read, and the call says so by returning false.
    EXPECT_FALSE(source->GetOutputData(wave.data(), 64, 0));
    source->SetVolume(0.5f);
    source->Play();
    // True right after Play, before anything has been mixed; the contents are not checked here.
    ASSERT_TRUE(source->GetOutputData(wave.data(), 64, 0));
    Render(1000);
    ASSERT_TRUE(source->GetOutputData(wave.data(), 64, 1));
    // The call returns the newest 64 frames of the 1000 mixed, 936 to 999, with the volume
    // applied. The clip has one channel, so output channel 1 carries the same samples.
    for (size_t i = 0; i < 64; ++i)
        ASSERT_NEAR(0.5f * Sample(1000 - 64 + i), wave[i], 1e-6f) << i;
    // 64 bins come from a window of 128 frames, twice the bin count. The rectangular window leaves
    // the samples unweighted, which lets the mean below be computed directly.
    ASSERT_TRUE(source->GetSpectrumData(spectrum.data(), 64, 0, FMOD_DSP_FFT_WINDOW_RECT));
    // Bin 0 is the mean of the last 128 frames.
    double mean = 0.0;
    for (size_t i = 1000 - 128; i < 1000; ++i)
        mean += 0.5 * Sample(i);
    // The kit doubles each bin's magnitude, the one for the mean included, hence the factor of 2.
    EXPECT_NEAR(std::fabs(mean / 128.0) * 2.0, spectrum[0], 1e-4);
    // A size that is not a power of two is refused.
    EXPECT_FALSE(source->GetSpectrumData(spectrum.data(), 63, 0, FMOD_DSP_FFT_WINDOW_RECT));
}

// The clip is a loud constant so the pan and spread read straight off the first frame.
TEST_F(AudioSourceTest, PanLevelAndSpreadCurvesAtTheListenersDistance)
{
    // 16384 / 32768 is 0.5 for each frame. It has to be filled in before PlayingSetup writes the
    // clip.
    m_Pcm.assign(kClipFrames, 16384);
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", (const char*)nullptr);
    m_GameObjects.push_back(ear);
    ASSERT_NE(nullptr, m_Manager->GetActiveListener());
    // To the right of the listener at distance 4, MaxDistance 8: t = 0.5.
    AudioSource* source = PlayingSetup(true, Vector3f(4.0f, 0.0f, 0.0f));
    source->SetMaxDistance(8.0f);
    source->SetRolloffMode(AudioSource::kLinear);
    // The 2D pan is hard left while the source stands to the right, so the 2D and 3D shares are
    // easy to tell apart in the two outputs.
    source->SetPan(-1.0f);
    const Keyframe level[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    AnimationCurve curve;
    curve.Assign(level, level + 2);
    source->SetPanLevelCustomCurve(curve);
    source->SetSpread(90.0f);
    EXPECT_FLOAT_EQ(90.0f, source->GetSpread());
    source->Play();
    float panLevel = 0.0f, spread = 0.0f;
    source->GetMainChannel()->get3DPanLevel(&panLevel);
    source->GetMainChannel()->get3DSpread(&spread);
    EXPECT_NEAR(0.5f, panLevel, 1e-5f); // the smooth curve is symmetric about t = 0.5
    EXPECT_FLOAT_EQ(90.0f, spread);
    // The two renders run one after the other, so right holds the four frames after left. That is
    // fine only because the clip is constant.
    const std::vector<float> left = Render(4, 0), right = Render(4, 1);
    // Linear rolloff (8 - 4) / (8 - 1); p3 = 1 x (1 - 90 / 180) = 0.5; 2D pan -1.
    const float gain = 4.0f / 7.0f * 0.5f;
    // The pan level of 0.5 mixes equal parts: left is 0.2857 * (0.25 + 0.5) = 0.2143 and right
    // 0.2857 * 0.5 = 0.1429.
    EXPECT_NEAR(gain * (0.5f * 0.5f + 0.5f * 1.0f), left[0], 1e-5f);
    EXPECT_NEAR(gain * (0.5f * 1.0f + 0.5f * 0.0f), right[0], 1e-5f);
    // A one-key curve is a constant.
    source->SetPanLevel(0.3f);
    m_Manager->Update();
    source->GetMainChannel()->get3DPanLevel(&panLevel);
    EXPECT_FLOAT_EQ(0.3f, panLevel);
}

// A still source's settings go to its channel once; a move of the source or the listener, and a
// new channel after a stop, still reach the kit in the next update.
TEST_F(AudioSourceTest, StillFramesLeaveTheChannelAsItWasAndAMoveReachesIt)
{
    m_Pcm.assign(kClipFrames, 16384);
    // The listener stays at the origin until a later step, so the source's x is its distance.
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", (const char*)nullptr);
    m_GameObjects.push_back(ear);
    AudioSource* source = PlayingSetup(true, Vector3f(4.0f, 0.0f, 0.0f));
    source->SetMaxDistance(8.0f);
    source->SetRolloffMode(AudioSource::kLinear);
    const Keyframe level[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    AnimationCurve curve;
    curve.Assign(level, level + 2);
    source->SetPanLevelCustomCurve(curve);
    source->Play();
    Transform* speaker = source->GetGameObject().QueryComponent<Transform>();
    float panLevel = -1.0f;
    // Several updates without a move, after which the channel must still hold the values worked
    // out for distance 4.
    for (int frame = 0; frame < 3; ++frame)
        m_Manager->Update();
    source->GetMainChannel()->get3DPanLevel(&panLevel);
    EXPECT_NEAR(0.5f, panLevel, 1e-5f); // t = 4 / 8
    std::vector<float> out = Render(4);
    const float still = out[0];
    EXPECT_GT(still, 0.0f);
    // Closer: the distance gain rises from 4 / 7 to 6 / 7 and the pan level follows t = 2 / 8.
    speaker->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    m_Manager->Update();
    source->GetMainChannel()->get3DPanLevel(&panLevel);
    EXPECT_NEAR(0.15625f, panLevel, 1e-5f); // the smooth 0-to-1 curve at 0.25
    out = Render(4);
    const float closer = out[0];
    // Two things make the left output louder: the distance gain rises, and the 2D share, which
    // also reaches the left, grows from 0.5 to 0.84375.
    EXPECT_GT(closer, still);
    // One more still update must not change what is heard.
    m_Manager->Update();
    EXPECT_FLOAT_EQ(closer, Render(4)[0]);
    // The listener moves away: only its own attributes change, yet the pan level is the source's.
    ear->QueryComponent<Transform>()->SetPosition(Vector3f(-2.0f, 0.0f, 0.0f));
    m_Manager->Update();
    m_Manager->Update();
    source->GetMainChannel()->get3DPanLevel(&panLevel);
    // The source is at 2 and the listener at -2, so the distance is 4 once more.
    EXPECT_NEAR(0.5f, panLevel, 1e-5f); // t = 4 / 8 again
    // A new channel is given the pose at once, though the source has not moved.
    source->Stop(true);
    // There is no update between Play and the reads below, so the new channel must have got its
    // pose from Play itself.
    source->Play();
    source->GetMainChannel()->get3DPanLevel(&panLevel);
    EXPECT_NEAR(0.5f, panLevel, 1e-5f);
    EXPECT_NEAR(still, Render(4)[0], 1e-6f);
}

// A source that has stood still for a few frames, so that what its update keeps from frame to
// frame is settled, sees each kind of change in the very next frame: the kit's channel is given the
// new pose, velocity and 3D settings, and a low-pass filter's curve is followed.
TEST_F(AudioSourceTest, AStillSourceSeesEachChangeInTheFrameItHappens)
{
    TimeManager* time = UseTimeManager();
    ASSERT_TRUE(TimeManagerDriver::RestartAt(*time, 0.04, 3));
    // A frame of 0.02 seconds. The velocities in the table rest on it: a move of 2 units gives 2 *
    // 50 = 100 a second.
    ASSERT_FLOAT_EQ(50.0f, time->GetActiveClock().inverseDelta);
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", (const char*)nullptr);
    m_GameObjects.push_back(ear);
    Transform* earTransform = ear->QueryComponent<Transform>();
    // In each case "before" runs ahead of Play, and "change" runs after three settled frames. The
    // numbers are what the kit's channel must hold one frame after the change.
    struct Case
    {
        const char* name;
        // The source's game object stands at (4, 0, 0) under "Stand" at the origin.
        std::function<void(AudioSource&, Transform& stand)> before, change;
        FMOD_VECTOR position, velocity;
        float panLevel, spread;
        // The low-pass filter's cutoff, when the case adds one.
        float cutoff;
    };
    // Two keys with flat ends: different values give the smooth curve, equal values a constant.
    auto curveOf = [](float a, float b) {
        const Keyframe keys[2] = {Keyframe(0.0f, a), Keyframe(1.0f, b)};
        AnimationCurve curve;
        curve.Assign(keys, keys + 2);
        return curve;
    };
    auto nothing = [](AudioSource&, Transform&) {};
    // The table is built before any case has its scene, so its lambdas hold references to these
    // two. The loop sets "other" anew each round, and "added" belongs to the case that fills it.
    Rigidbody* added = nullptr;
    Transform* other = nullptr;
    // The pan level curve runs 0 to 1 smoothly (3t^2 - 2t^3): 0.5 at the still distance, 4 / 8.
    const Case cases[] = {
        {"still", nothing, nothing, {4, 0, 0}, {0, 0, 0}, 0.5f, 0.0f, 0.0f},
        {"the source moved", nothing,
         [](AudioSource& s, Transform&) {
             s.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(2, 0, 0));
         },
         {2, 0, 0}, {-100, 0, 0}, 0.15625f, 0.0f, 0.0f},
        {"its parent moved", nothing, [](AudioSource&, Transform& stand) { stand.SetPosition(Vector3f(-2, 0, 0)); },
         {2, 0, 0}, {-100, 0, 0}, 0.15625f, 0.0f, 0.0f},
        {"re-parented", nothing,
         [&other](AudioSource& s, Transform&) { s.GetGameObject().QueryComponent<Transform>()->SetParent(other, 0); },
         {4, 0, 2}, {0, 0, 100}, 0.588114f, 0.0f, 0.0f}, // t = sqrt(20) / 8
        {"moved without a notice, as physics writes", nothing,
         [](AudioSource& s, Transform&) {
             // The new place must be noticed although this call sends no change notice; the wanted
             // values are those of an ordinary move.
             s.GetGameObject().QueryComponent<Transform>()->SetPositionWithoutNotification(Vector3f(2, 0, 0));
         },
         {2, 0, 0}, {-100, 0, 0}, 0.15625f, 0.0f, 0.0f},
        {"its parent scaled", nothing,
         [](AudioSource&, Transform& stand) { stand.SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f)); }, {2, 0, 0},
         {-100, 0, 0}, 0.15625f, 0.0f, 0.0f},
        {"its parent's pose written as the Animator writes it", nothing,
         [](AudioSource&, Transform& stand) { WriteSkeletonPositionAsTheAnimatorDoes(stand, float4(-2, 0, 0, 0)); },
         {2, 0, 0}, {-100, 0, 0}, 0.15625f, 0.0f, 0.0f},
        {"the listener moved", nothing,
         [earTransform](AudioSource&, Transform&) { earTransform->SetPosition(Vector3f(-2, 0, 0)); }, {4, 0, 0},
         {0, 0, 0}, 0.84375f, 0.0f, 0.0f},
        {"a rigidbody added", nothing,
         [&added](AudioSource& s, Transform&) {
             // The channel takes the body's own velocity. The speaker does not move in this test,
             // so a velocity worked out from positions would be 0.
             added = static_cast<Rigidbody*>(AddComponent(s.GetGameObject(), ClassID_Rigidbody));
             added->SetVelocity(Vector3f(0, 0, -34));
         },
         {4, 0, 0}, {0, 0, -34}, 0.5f, 0.0f, 0.0f},
        {"a rigidbody removed",
         [&added](AudioSource& s, Transform&) {
             added = static_cast<Rigidbody*>(AddComponent(s.GetGameObject(), ClassID_Rigidbody));
             added->SetVelocity(Vector3f(0, 0, -34));
         },
         [&added](AudioSource&, Transform&) { DestroyObjectHighLevel(added, true); },
         {4, 0, 0}, {0, 0, 0}, 0.5f, 0.0f, 0.0f},
        {"the pan level set", nothing, [](AudioSource& s, Transform&) { s.SetPanLevel(0.3f); }, {4, 0, 0}, {0, 0, 0},
         0.3f, 0.0f, 0.0f},
        {"the pan level curve set", nothing,
         [&curveOf](AudioSource& s, Transform&) { s.SetPanLevelCustomCurve(curveOf(0.2f, 0.2f)); }, {4, 0, 0},
         {0, 0, 0}, 0.2f, 0.0f, 0.0f},
        {"the spread set", nothing, [](AudioSource& s, Transform&) { s.SetSpread(90.0f); }, {4, 0, 0}, {0, 0, 0}, 0.5f,
         90.0f, 0.0f},
        {"the spread curve set", nothing,
         [&curveOf](AudioSource& s, Transform&) { s.SetSpreadCustomCurve(curveOf(0.5f, 0.5f)); }, {4, 0, 0},
         {0, 0, 0}, 0.5f, 180.0f, 0.0f},
        {"a low-pass filter added", nothing,
         [&curveOf](AudioSource& s, Transform&) {
             // The filter's curve is read at the same 4 / 8, where the smooth curve gives 0.5, so
             // the cutoff wanted is 22000 - 10995 = 11005.
             auto* filter =
                 static_cast<AudioLowPassFilter*>(AddComponent(s.GetGameObject(), ClassID_AudioLowPassFilter));
             filter->SetCustomLowpassLevelCurve(curveOf(0.0f, 1.0f));
         },
         {4, 0, 0}, {0, 0, 0}, 0.5f, 0.0f, 22000.0f - 21990.0f * 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One case leaves the listener at (-2, 0, 0); putting it back keeps the distances of the
        // cases after it right.
        earTransform->SetPosition(Vector3f(0, 0, 0));
        GameObject* stand = CreateGameObject("Stand", "Transform", (const char*)nullptr);
        GameObject* elsewhere = CreateGameObject("Elsewhere", "Transform", (const char*)nullptr);
        elsewhere->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 2));
        other = elsewhere->QueryComponent<Transform>();
        AudioSource* source = PlayingSetup(true, Vector3f(4, 0, 0));
        GameObject* speaker = &source->GetGameObject();
        // The stand is at the origin, unrotated and unscaled, so the speaker's local and world
        // positions are both (4, 0, 0) at the start.
        speaker->QueryComponent<Transform>()->SetParent(stand->QueryComponent<Transform>());
        source->SetMaxDistance(8.0f);
        source->SetPanLevelCustomCurve(curveOf(0.0f, 1.0f));
        c.before(*source, *stand->QueryComponent<Transform>());
        source->Play();
        // Both passes run, because a source or listener may update in either: with a rigidbody it
        // follows the fixed step, otherwise the frame.
        auto frame = [this] {
            m_Manager->FixedUpdate();
            m_Manager->Update();
        };
        for (int i = 0; i < 3; ++i)
            frame();
        c.change(*source, *stand->QueryComponent<Transform>());
        // Exactly one frame. A change noticed only in the second would fail the checks below.
        frame();
        FMOD::Channel* channel = source->GetMainChannel();
        ASSERT_NE(nullptr, channel);
        FMOD_VECTOR position{}, velocity{};
        float panLevel = -1.0f, spread = -1.0f;
        ASSERT_EQ(FMOD_OK, channel->get3DAttributes(&position, &velocity));
        channel->get3DPanLevel(&panLevel);
        channel->get3DSpread(&spread);
        EXPECT_NEAR(c.position.x, position.x, 1e-4f);
        EXPECT_NEAR(c.position.y, position.y, 1e-4f);
        EXPECT_NEAR(c.position.z, position.z, 1e-4f);
        // Velocities are differences of positions times 50, so rounding errors grow with them and
        // the tolerance is wider.
        EXPECT_NEAR(c.velocity.x, velocity.x, 1e-2f);
        EXPECT_NEAR(c.velocity.y, velocity.y, 1e-2f);
        EXPECT_NEAR(c.velocity.z, velocity.z, 1e-2f);
        EXPECT_NEAR(c.panLevel, panLevel, 1e-4f);
        EXPECT_NEAR(c.spread, spread, 1e-3f);
        // Cases without a filter have a cutoff of 0.
        if (c.cutoff > 0.0f)
        {
            auto* filter = static_cast<AudioLowPassFilter*>(speaker->QueryComponent(ClassID_AudioLowPassFilter));
            ASSERT_NE(nullptr, filter);
            EXPECT_NEAR(c.cutoff, filter->GetCutoffFrequency(), 0.5f);
        }
        // A still frame after a move gives the channel a still velocity; a rigidbody keeps its own.
        frame();
        ASSERT_EQ(FMOD_OK, channel->get3DAttributes(nullptr, &velocity));
        // The body added during the case goes on reporting -34 along z, while a velocity taken
        // from the move has to fall to 0 after a still frame.
        const bool bodyStays = speaker->QueryComponent(ClassID_Rigidbody) != nullptr;
        EXPECT_NEAR(0.0f, velocity.x, 1e-4f);
        EXPECT_NEAR(bodyStays ? c.velocity.z : 0.0f, velocity.z, 1e-4f);
        // The speaker goes with "Stand" (or "Elsewhere", re-parented): its channel ends with it, and
        // the frames after see no source.
        m_GameObjects.pop_back();
        // The speaker was the last entry of m_GameObjects and has just been taken out, since it is
        // destroyed here with its parent and TearDown would destroy it again.
        DestroyObjectHighLevel(stand, true);
        DestroyObjectHighLevel(elsewhere, true);
        frame();
        // Starts as true, so the check passes only if the kit writes false for the old handle.
        bool playing = true;
        channel->isPlaying(&playing);
        EXPECT_FALSE(playing);
        added = nullptr;
    }
}

// In a scene where another object moves every frame, a settled source keeps skipping its frames
// (a write of its own transform that no writer path stamps goes unseen), yet each writer path that
// reaches its transform, its parent or its grandparent is heard in the next frame, and a source
// re-parented under a moving object follows it.
TEST_F(AudioSourceTest, ASettledSourceAmongMovingObjectsFollowsEachWriteThatReachesIt)
{
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", (const char*)nullptr);
    m_GameObjects.push_back(ear);
    GameObject* busy = CreateGameObject("Busy", "Transform", (const char*)nullptr);
    m_GameObjects.push_back(busy);
    Transform* busyTransform = busy->QueryComponent<Transform>();
    int frames = 0;
    auto frame = [&] {
        // Busy moves 1 along x in each frame, so there is a changed transform in the scene even
        // while the source and its parents stand still.
        busyTransform->SetPosition(Vector3f((float)++frames, 0, 0));
        m_Manager->Update();
    };
    auto channelAt = [](AudioSource& source) {
        FMOD_VECTOR position{};
        EXPECT_EQ(FMOD_OK, source.GetMainChannel()->get3DAttributes(&position, nullptr));
        return Vector3f(position.x, position.y, position.z);
    };
    // Animator writes: straight into the fields, without a notice.
    auto skeletonWrite = [](Transform& t) {
        // Sets z to 3 and keeps x. The transforms it is used on have y and z at 0, so the result
        // matches the writers that add 3 to z.
        WriteSkeletonPositionAsTheAnimatorDoes(t, float4(t.GetLocalPosition().x, 0, 3, 0));
    };
    auto valuesWrite = [](Transform& t) {
        // The smallest binding that works: one bound transform and one position value. The local
        // objects have to live only until the write returns.
        BoundValue bound;
        bound.bindType = 1;
        bound.targetObject = &t;
        GenericBindingSet set;
        set.transformValueCount = 1;
        set.transformValues = &bound;
        float4 position(t.GetLocalPosition().x, 0, 3, 0);
        ValueArray values{};
        values.m_PositionCount = 1;
        values.m_PositionValues = &position;
        WriteTransformValues(set, values, nullptr);
    };
    const Vector3f up(0, 1, 0);
    // One way of writing a transform, applied below to the speaker, its parent and its grandparent
    // in turn.
    struct Writer
    {
        const char* name;
        std::function<void(Transform&)> write;
        // Rotations and scales move the transforms below, not the transform itself.
        bool moveItself;
    };
    const Writer writers[] = {
        {"SetPosition", [](Transform& t) { t.SetPosition(t.GetPosition() + Vector3f(0, 0, 3)); }, true},
        {"SetLocalPosition", [](Transform& t) { t.SetLocalPosition(t.GetLocalPosition() + Vector3f(0, 0, 3)); },
         true},
        {"SetPositionWithoutNotification, as physics writes",
         [](Transform& t) { t.SetPositionWithoutNotification(t.GetPosition() + Vector3f(0, 0, 3)); }, true},
        {"SetPositionAndRotationRawWithoutNotification",
         [](Transform& t) {
             t.SetPositionAndRotationRawWithoutNotification(t.GetPosition() + Vector3f(0, 0, 3), t.GetRotation());
         },
         true},
        {"SetLocalTRS",
         [](Transform& t) {
             t.SetLocalTRS(t.GetLocalPosition() + Vector3f(0, 0, 3), t.GetLocalRotation(), t.GetLocalScale());
         },
         true},
        {"MoveLocalPointToWorldPoint",
         [](Transform& t) { t.MoveLocalPointToWorldPoint(t.GetPosition() + Vector3f(0, 0, 3), Vector3f(0, 0, 0)); },
         true},
        {"the fields written and the change sent, as the legacy Animation writes",
         [](Transform& t) {
             // The accessor gives the live field by const reference. Casting that away changes it
             // with no notice, so the call after it is what makes the write known.
             const_cast<Vector3f&>(t.GetLocalPosition()).z += 3.0f;
             t.SendTransformChanged(kPositionChanged);
         },
         true},
        {"the fields written and the world matrices invalidated",
         [](Transform& t) {
             const_cast<Vector3f&>(t.GetLocalPosition()).z += 3.0f;
             t.InvalidateWorldMatrixRecursive();
         },
         true},
        {"the Animator's skeleton pose", skeletonWrite, true},
        {"the Animator's bound values", valuesWrite, true},
        {"SetLocalScale", [](Transform& t) { t.SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f)); }, false},
        {"SetLocalRotation",
         [](Transform& t) { t.SetLocalRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f))); }, false},
        {"RotateAroundWorldAxis", [up](Transform& t) { t.RotateAroundWorldAxis(up, 1.0f); }, false},
        {"RotateAroundParentAxisRaw", [up](Transform& t) { t.RotateAroundParentAxisRaw(up, 1.0f); }, false},
    };
    // In the same order as the targets array further down; the two have to stay in step.
    const char* const kTargets[] = {"itself", "its parent", "its grandparent"};
    for (const Writer& writer : writers)
        for (int target = writer.moveItself ? 0 : 1; target < 3; ++target)
        {
            SCOPED_TRACE(std::string(writer.name) + " on " + kTargets[target]);
            // Grand at (1, 0, 0), Stand under it at (1, 0, 0), the speaker under Stand at (2, 0, 0),
            // and a sibling and a child of the speaker.
            GameObject* grand = CreateGameObject("Grand", "Transform", (const char*)nullptr);
            GameObject* stand = CreateGameObject("Stand", "Transform", (const char*)nullptr);
            GameObject* sibling = CreateGameObject("Sibling", "Transform", (const char*)nullptr);
            GameObject* child = CreateGameObject("Child", "Transform", (const char*)nullptr);
            Transform* grandTransform = grand->QueryComponent<Transform>();
            Transform* standTransform = stand->QueryComponent<Transform>();
            grandTransform->SetPosition(Vector3f(1, 0, 0));
            // Re-parented with 0 the transform keeps its local pose, which is set explicitly right
            // after.
            standTransform->SetParent(grandTransform, 0);
            standTransform->SetLocalPosition(Vector3f(1, 0, 0));
            sibling->QueryComponent<Transform>()->SetParent(standTransform, 0);
            AudioSource* source = PlayingSetup(true);
            Transform* speaker = source->GetGameObject().QueryComponent<Transform>();
            speaker->SetParent(standTransform, 0);
            // The offsets add up to 1 + 1 + 2 = 4 along x, the position checked once the source
            // has settled.
            speaker->SetLocalPosition(Vector3f(2, 0, 0));
            child->QueryComponent<Transform>()->SetParent(speaker, 0);
            source->SetLoop(true);
            source->Play();
            for (int i = 0; i < 3; ++i)
                frame();
            const Vector3f settledAt = speaker->GetPosition();
            EXPECT_EQ(Vector3f(4, 0, 0), channelAt(*source));
            // Moves beside it and below it leave the skip in place: an unstamped write of the
            // speaker's own fields is not read.
            sibling->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 5, 0));
            child->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 5, 0));
            // A live reference to the local position, used to change it behind the back of every
            // notice.
            Vector3f& raw = const_cast<Vector3f&>(speaker->GetLocalPosition());
            raw.y = 7.0f;
            frame();
            frame();
            // The channel still has the old place although y is 7. A source that read its
            // transform each frame would fail here.
            EXPECT_EQ(Vector3f(4, 0, 0), channelAt(*source));
            // Taken back before the writer runs, so that the move measured below is the writer's
            // alone.
            raw.y = 0.0f;
            Transform* targets[3] = {speaker, standTransform, grandTransform};
            writer.write(*targets[target]);
            frame();
            const Vector3f movedTo = speaker->GetPosition();
            // Makes sure the write really moved the speaker; otherwise the comparison after it
            // would pass with nothing followed. Halving the parent's scale, for example, moves it
            // from 4 to 3.
            EXPECT_GT(Magnitude(movedTo - settledAt), 0.5f);
            EXPECT_LT(Magnitude(channelAt(*source) - movedTo), 1e-4f);
            // Settled again at the new place, it skips again.
            for (int i = 0; i < 3; ++i)
                frame();
            // Relative this time, because the writer may have changed the field. The channel must
            // stay where the writer put the speaker.
            raw.y += 7.0f;
            frame();
            EXPECT_LT(Magnitude(channelAt(*source) - movedTo), 1e-4f);
            raw.y -= 7.0f;
            m_GameObjects.pop_back();
            // Takes the stand, the sibling, the speaker and its child with it, which is why the
            // speaker was removed from the list first.
            DestroyObjectHighLevel(grand, true);
        }
    // Re-parented under the moving object, the source follows it from the next frame on.
    AudioSource* source = PlayingSetup(true, Vector3f(4, 0, 0));
    source->SetLoop(true);
    source->Play();
    for (int i = 0; i < 3; ++i)
        frame();
    Transform* speaker = source->GetGameObject().QueryComponent<Transform>();
    // The world pose is kept, so the speaker stays at 4 at this moment and only later moves of
    // Busy carry it along.
    speaker->SetParent(busyTransform, kKeepWorldPose);
    m_GameObjects.pop_back(); // it goes with Busy now
    for (int i = 0; i < 4; ++i)
    {
        frame();
        EXPECT_LT(Magnitude(channelAt(*source) - speaker->GetPosition()), 1e-4f);
        // Each frame adds Busy's step of 1, so the first one puts it at 5 and the fourth at 8.
        EXPECT_LT(Magnitude(speaker->GetPosition() - Vector3f(4.0f + (float)(i + 1), 0, 0)), 1e-4f);
    }
}

// A settled source skips its frames, yet the kit's own end of its channels reaches it in the next
// frame: a one-shot played to its end is dropped, and a main channel played to its end is let go.
TEST_F(AudioSourceTest, ASettledSourceSeesTheKitEndItsChannelsInTheNextFrame)
{
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", (const char*)nullptr);
    m_GameObjects.push_back(ear);
    AudioSource* source = PlayingSetup(true, Vector3f(4, 0, 0));
    // The main channel loops, so it outlives the one-shot in the long render below.
    source->SetLoop(true);
    source->Play();
    for (int i = 0; i < 3; ++i)
        m_Manager->Update();
    FMOD::Channel* looping = source->GetMainChannel();
    ASSERT_NE(nullptr, looping);
    source->PlayOneShot(*source->GetAudioClip(), 1.0f);
    m_Manager->Update();
    ASSERT_EQ(1u, source->GetOneShotCount());
    // Ten frames more than the clip has, so the one-shot is finished while the looping channel has
    // started over.
    Render((unsigned)kClipFrames + 10);
    m_Manager->Update();
    EXPECT_EQ(0u, source->GetOneShotCount());
    // The same handle as before: dropping the one-shot must not restart the main channel.
    EXPECT_EQ(looping, source->GetMainChannel());
    // Settled again without the one-shot, the source still follows a move.
    for (int i = 0; i < 3; ++i)
        m_Manager->Update();
    // The end of the one-shot must not leave the source skipping for good; the new x of 6 has to
    // reach the same channel.
    source->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(6, 0, 0));
    m_Manager->Update();
    FMOD_VECTOR position{};
    ASSERT_EQ(FMOD_OK, looping->get3DAttributes(&position, nullptr));
    EXPECT_FLOAT_EQ(6.0f, position.x);
    // Played once, to its end while the source is settled.
    source->Stop(true);
    source->SetLoop(false);
    source->Play();
    for (int i = 0; i < 3; ++i)
        m_Manager->Update();
    FMOD::Channel* once = source->GetMainChannel();
    ASSERT_NE(nullptr, once);
    Render((unsigned)kClipFrames + 10);
    bool playing = true;
    // The kit has ended the channel by itself and its handle is no longer valid, but the source
    // lets go of it only in the update that follows.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, once->isPlaying(&playing));
    m_Manager->Update();
    EXPECT_EQ(nullptr, source->GetMainChannel());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, AMovingSourceIsHeardAtTheDopplerPitch)
{
    // A ramp clip: the mixed value tells the position read.
    for (size_t i = 0; i < kClipFrames; ++i)
        m_Pcm[i] = (int16_t)(i * 10);
    TimeManager* time = UseTimeManager();
    ASSERT_TRUE(TimeManagerDriver::RestartAt(*time, 0.04, 3));
    ASSERT_FLOAT_EQ(50.0f, time->GetActiveClock().inverseDelta);
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", (const char*)nullptr);
    m_GameObjects.push_back(ear);
    AudioSource* source = PlayingSetup(true, Vector3f(0.0f, 0.0f, 20.0f));
    // The source stays well inside the minimum distance, so the gain is 1 and the output shows the
    // ramp unscaled.
    source->SetMinDistance(100.0f);
    source->SetMaxDistance(200.0f);
    // Started before the move, so the source has an old position to take its velocity from.
    source->Play();
    // Moved 0.68 towards the listener in a 0.02 s frame: 34 units per second.
    source->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 19.32f));
    m_Manager->Update();
    const std::vector<float> out = Render(200);
    // 340 is the speed of sound in units a second. Coming closer at 34, the source is read 340 /
    // 306 = 1.111 clip frames for each output frame.
    const double step = 340.0 / (340.0 - 34.0);
    // One clip frame is worth 10 / 32768, about 0.0003, so the tolerance is less than one frame of
    // position. At frame 199 the clip should be at 221.1.
    for (size_t n : {10u, 100u, 199u})
        EXPECT_NEAR((n * step) * 10.0 / 32768.0, out[n], 2e-4) << n;
}

TEST_F(AudioSourceTest, ListenerPushesItsPoseAndVelocityInItsUpdateMode)
{
    TimeManager* time = UseTimeManager();
    ASSERT_TRUE(TimeManagerDriver::RestartAt(*time, 0.04, 3));
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", (const char*)nullptr);
    m_GameObjects.push_back(ear);
    AudioListener* listener = ear->QueryComponent<AudioListener>();
    ASSERT_NE(nullptr, listener);
    EXPECT_EQ(listener, m_Manager->GetActiveListener());
    // 0 is the automatic mode. The first update settles it, here to 2, the frame update, because
    // no rigidbody is above the listener.
    EXPECT_EQ(0, listener->GetVelocityUpdateMode());
    Transform* transform = ear->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // A quarter turn about y: forward becomes +x.
    transform->SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    m_Manager->Update();
    EXPECT_EQ(2, listener->GetVelocityUpdateMode());
    FMOD_VECTOR position{}, velocity{}, forward{}, up{};
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_FLOAT_EQ(1.0f, position.x);
    EXPECT_FLOAT_EQ(50.0f, velocity.x); // 1 unit in 0.02 s
    EXPECT_NEAR(1.0f, forward.x, 1e-6f);
    EXPECT_NEAR(1.0f, up.y, 1e-6f);
    // A second update without a move has to send a velocity of 0 and not repeat the 50.
    m_Manager->Update();
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_FLOAT_EQ(0.0f, velocity.x);
    // Fixed-step listeners are not pushed by the frame pass; an unknown mode never.
    listener->SetVelocityUpdateMode(1);
    transform->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // In mode 1 the frame pass leaves the kit at the old x of 1; the fixed pass below brings the
    // 5.
    m_Manager->Update();
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(1.0f, position.x);
    m_Manager->FixedUpdate();
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(5.0f, position.x);
    // Mode 3 matches neither pass, so the kit keeps 5 although the transform is at 7.
    listener->SetVelocityUpdateMode(3);
    transform->SetPosition(Vector3f(7.0f, 0.0f, 0.0f));
    m_Manager->Update();
    m_Manager->FixedUpdate();
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(5.0f, position.x);
}

TEST_F(AudioSourceTest, TheListenerEnabledLastDecides)
{
    GameObject* first = CreateGameObject("First", "Transform", "AudioListener", (const char*)nullptr);
    GameObject* second = CreateGameObject("Second", "Transform", "AudioListener", (const char*)nullptr);
    m_GameObjects.push_back(first);
    m_GameObjects.push_back(second);
    first->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    second->QueryComponent<Transform>()->SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    FMOD_VECTOR position{};
    // Both listeners are enabled as they are created, so the second is the last and its position
    // is the one the kit gets.
    m_Manager->Update();
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(2.0f, position.x);
    EXPECT_EQ(second->QueryComponent<AudioListener>(), m_Manager->GetActiveListener());
    AudioListener* listener = first->QueryComponent<AudioListener>();
    // Turning it off and on again makes the first listener the newest.
    listener->SetEnabled(false);
    listener->SetEnabled(true);
    m_Manager->Update();
    m_Manager->GetKitSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(1.0f, position.x);
    EXPECT_EQ(listener, m_Manager->GetActiveListener());
    DestroyObjectHighLevel(first, true);
    // The vector holds first and second, so size - 2 is the destroyed one; left in, TearDown would
    // destroy it again.
    m_GameObjects.erase(m_GameObjects.begin() + (ptrdiff_t)(m_GameObjects.size() - 2));
    // With the newest gone, the one enabled before it takes over.
    EXPECT_EQ(second->QueryComponent<AudioListener>(), m_Manager->GetActiveListener());
}

TEST_F(AudioSourceTest, TheDeviceCallbackFollowsTheDefaultDriverAndReportsAFailure)
{
    FMOD::System* kit = m_Manager->GetKitSystem();
    {
        LogCapture log;
        // A callback of another type is answered with OK and does nothing.
        EXPECT_EQ(FMOD_OK, AudioSystemDeviceCallback(kit, (FMOD_SYSTEM_CALLBACKTYPE)5, nullptr, nullptr));
        // The default device can be opened here, so the change is followed without a message.
        EXPECT_EQ(FMOD_OK, kit->notifyDeviceListChanged());
        EXPECT_TRUE(log.Texts().empty());
    }
    {
        // The new default device cannot be opened: reported with the kit's error string.
        FMOD_DEVICESETUP failing = OneAudioDevice();
        failing.switchResult = FMOD_ERR_OUTPUT_INIT;
        // Replaces the fixture's devices until the end of this block.
        ScopedAudioDevices devices(failing);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(FMOD_ERR_OUTPUT_INIT, kit->notifyDeviceListChanged());
        ASSERT_EQ(1u, log.Texts().size());
        // The result of 0 means the message starts with this text, the kit's error string
        // included.
        EXPECT_EQ(0u, log.Texts()[0].find(std::string("Default audio device was changed, but the audio system failed to "
                                                      "initialize it (") +
                                          FMOD_ErrorString(FMOD_ERR_OUTPUT_INIT) + "). This may be because"));
        EXPECT_NE(std::string::npos, log.Texts()[0].find("switch back to the old device or restart Kavra."));
    }
    // A machine without output drivers: nothing happens and nothing is logged.
    FMOD_DEVICESETUP none = OneAudioDevice();
    none.driverCount = 0;
    // An attempt to switch would fail and log, so OK and an empty log show that none was made.
    none.switchResult = FMOD_ERR_OUTPUT_INIT;
    ScopedAudioDevices devices(none);
    FMOD::System* bare = nullptr;
    // A system made while no drivers are listed. It belongs to this test and not to the manager,
    // so it is released below.
    ASSERT_EQ(FMOD_OK, FMOD_System_Create(&bare));
    LogCapture log;
    EXPECT_EQ(FMOD_OK, AudioSystemDeviceCallback(bare, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr));
    EXPECT_TRUE(log.Texts().empty());
    bare->release();
}

// A source on a rigidbody takes the body's velocity through the physics module (its automatic
// update mode is the fixed step), and a listener under a rigidbody's object updates in fixed steps.
TEST_F(AudioSourceTest, ARigidbodysVelocityReachesTheKitInFixedSteps)
{
    // The ramp has to be in m_Pcm before PlayingSetup stores the clip.
    for (size_t i = 0; i < kClipFrames; ++i)
        m_Pcm[i] = (int16_t)(i * 10);
    GameObject* body = CreateGameObject("Body", "Transform", "Rigidbody", (const char*)nullptr);
    m_GameObjects.push_back(body);
    // Destroyed with its parent.
    GameObject* ear = CreateGameObject("Ear", "Transform", "AudioListener", (const char*)nullptr);
    ear->QueryComponent<Transform>()->SetParent(body->QueryComponent<Transform>());
    AudioListener* listener = ear->QueryComponent<AudioListener>();
    m_Manager->Update();
    // The listener has no body itself; the one on its parent is enough to choose mode 1, the fixed
    // step.
    EXPECT_EQ(1, listener->GetVelocityUpdateMode());

    AudioSource* source = PlayingSetup(true, Vector3f(0.0f, 0.0f, 10.0f));
    GameObject& speaker = source->GetGameObject();
    // The speaker gets a body of its own after its source was added, and the automatic mode has to
    // take it into account.
    Rigidbody* rigidbody = static_cast<Rigidbody*>(AddComponent(speaker, ClassID_Rigidbody));
    ASSERT_NE(nullptr, rigidbody);
    rigidbody->SetVelocity(Vector3f(0.0f, 0.0f, -34.0f));
    ASSERT_NE(nullptr, GetPhysicsModuleInterface());
    EXPECT_FLOAT_EQ(-34.0f, GetPhysicsModuleInterface()->GetRigidbodyVelocity(*rigidbody).z);
    source->SetMinDistance(100.0f);
    source->SetMaxDistance(200.0f);
    source->Play();
    // This update settles the source's mode as 1; the velocity then goes to the kit in the fixed
    // pass.
    m_Manager->Update();
    EXPECT_EQ(1, source->GetVelocityUpdateMode());
    m_Manager->FixedUpdate();
    const std::vector<float> out = Render(200);
    // The body moves from z = 10 towards the origin at 34, the same approach as in the Doppler
    // test above, so the same positions in the ramp are wanted.
    const double step = 340.0 / (340.0 - 34.0);
    for (size_t n : {10u, 100u, 199u})
        EXPECT_NEAR((n * step) * 10.0 / 32768.0, out[n], 2e-4) << n;
}

// The listener stores only its behaviour part, under "Base" of type "AudioListener".
TEST_F(AudioSourceTest, TheListenerComesBackThroughTheDataWriter)
{
    // A class inside a function can't have member templates in C++, so the field list is written
    // out once for each writer. The two have to stay the same, or the type tree would not describe
    // the data.
    struct StoredListener
    {
        PPtr<GameObject> gameObject;
        uint8_t enabled = 0;
        void Fields(DirectWriter& transfer)
        {
            transfer.Transfer(gameObject, "m_GameObject", 0x10041);
            transfer.Transfer(enabled, "m_Enabled", 0x101);
            transfer.Align();
        }
        void Fields(TypeTreeBuilder& transfer)
        {
            transfer.Transfer(gameObject, "m_GameObject", 0x10041);
            transfer.Transfer(enabled, "m_Enabled", 0x101);
            transfer.Align();
        }
        void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
        void TransferEntry(TypeTreeBuilder& transfer)
        {
            transfer.BeginTransfer("Base", "AudioListener", this, 0);
            Fields(transfer);
            transfer.EndTransfer();
        }
    };
    for (bool typeTrees : {true, false})
        for (uint8_t enabled : {uint8_t(0), uint8_t(1)})
        {
            StoredListener stored;
            stored.enabled = enabled;
            SerializedFileWriterOptions options;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            // Four files are written in all, two settings of type trees times two of enabled, each
            // under its own number.
            const std::string path = m_Data.Path("listener" + std::to_string(m_Paths.size()) + ".assets");
            ASSERT_TRUE(writer.AddObject(1, ClassID_AudioListener, stored) && writer.WriteToFile(path));
            m_Paths.push_back(path);
            AudioListener* listener = ReadBack<AudioListener>(m_Data, path, 1);
            ASSERT_NE(nullptr, listener) << typeTrees;
            EXPECT_EQ(enabled != 0, listener->GetEnabled());
            // The update mode is not among the stored fields, so it has its initial value of 0.
            EXPECT_EQ(0, listener->GetVelocityUpdateMode());
            // No game object: nothing joined the manager's list.
            EXPECT_EQ(nullptr, m_Manager->GetActiveListener());
        }
}
