// The settings, clip, listener and source script calls from real C#, and clips whose samples a
// script makes: read whole when made, or streamed through the kit's stream machinery as they play,
// reaching the output exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Audio/AudioTestSupport.h"
#include "Audio/ScopedAudioManager.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Support/LogCapture.h"

namespace
{
// A namespace-scope constant whose initializer makes the registration call, so it runs during
// static initialization, ahead of the tests. The stored bool has no further use here; removing the
// line would remove the call.
const bool s_AudioModule = AddBehaviourTestModule(&RegisterModule_Audio);
// The calls are chained with &&, so a false from one would leave those to its right uncalled. Keep
// each as its own operand when adding a class.
const bool s_RealAudioClasses = SkipComponentStandIn(ClassID_AudioBehaviour) && SkipComponentStandIn(ClassID_AudioSource) &&
                                SkipComponentStandIn(ClassID_AudioListener);

// The cast is unchecked, so pass only results of script methods that return a string. Null becomes
// "<null>", which makes a comparison fail with readable text instead of reading through a null
// pointer.
std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToStdString((MonoString*)result) : std::string("<null>");
}

// What the script's reader writes at interleaved index i of a stereo clip, in the same float steps.
float Expected(uint32_t i)
{
    // The value repeats every 1000 indices: 0 gives -0.5, 500 gives 0, 999 gives about 0.499 and
    // 1000 is -0.5 again. Tests compare with exact equality, so reordering the arithmetic here
    // could change the last bit and fail them.
    return (float)(i % 1000u) / 1000.0f - 0.5f;
}

// Tests get the script's objects through Call and MakeClip, hand clips to Clip for deletion, and
// listen through Render. The base class brings the script side up first and takes it down last,
// around the audio manager.
class AudioScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_Manager = std::make_unique<ScopedAudioManager>();
    }
    void TearDown() override
    {
        // The holder goes before the clips, so the source is gone before the clip it plays, and
        // both go while the manager still exists. A test that destroys the holder itself must set
        // this pointer to null.
        if (m_Holder != nullptr)
            DestroyGameObject(m_Holder);
        // A test that deletes a clip early must also take it out of this list, or it would be
        // deleted a second time here.
        for (AudioClip* clip : m_Clips)
            DeleteObjectInternal(clip);
        m_Manager.reset();
        BehaviourTest::TearDown();
    }
    // Objects are passed as they are, which is how Mono takes reference arguments. Value arguments
    // need the address of the value instead, so calls with a bool, int or float build their own
    // array.
    MonoObject* Call(const char* method, MonoObject* first = nullptr, MonoObject* second = nullptr)
    {
        void* arguments[] = {first, second};
        return CallStatic("AudioScriptProbe", method, arguments);
    }
    // Turns the script's wrapper into the native clip and lists it for TearDown. A wrapper that
    // resolves to nothing is returned as null and not listed, so callers assert on the result.
    // Pass each clip once.
    AudioClip* Clip(MonoObject* wrapper)
    {
        AudioClip* clip = ResolveScriptObject<AudioClip>(wrapper);
        if (clip != nullptr)
            m_Clips.push_back(clip);
        return clip;
    }
    // The bool goes by address; the parameter lives until CallStatic returns, so the pointer stays
    // valid for the whole call.
    MonoObject* MakeClip(bool stream)
    {
        void* arguments[] = {&stream};
        return CallStatic("AudioScriptProbe", "Make", arguments);
    }
    // Only attaches the clip to a source on a new object; the caller starts it with Play. m_Holder
    // keeps one object, so use this once per test.
    AudioSource* PlayingSource(AudioClip* clip)
    {
        m_Holder = NewGameObject("speaker");
        AudioSource* source = static_cast<AudioSource*>(AddComponent(*m_Holder, ClassID_AudioSource));
        source->SetAudioClip(clip);
        return source;
    }
    std::vector<float> Render(unsigned frames, int outChannel)
    {
        return RenderOutputChannel(m_Manager->Get()->GetKitSystem(), frames, outChannel);
    }

    ScopedAudioDevices m_Devices;
    // Held by pointer so that a test can drop the manager and build another one over a different
    // output device.
    std::unique_ptr<ScopedAudioManager> m_Manager;
    GameObject* m_Holder = nullptr;
    std::vector<AudioClip*> m_Clips;
};
} // namespace

TEST_F(AudioScripts, ASampleClipReadsItsScriptSamplesWhenMade)
{
    AudioClip* clip = Clip(MakeClip(false));
    ASSERT_NE(nullptr, clip);
    EXPECT_TRUE(clip->IsUserClip());
    EXPECT_FALSE(clip->PlaysAsStream());
    // The fields read name, frames, channels, rate, a flag and length: 20000 / 48000 is 0.4166
    // seconds. The 40000 floats read next are 20000 frames times 2 channels.
    EXPECT_EQ("scripted 20000 2 48000 True 0.416", Text(Call("Described", GetScriptingWrapperForInstanceID(clip->GetInstanceID()))));
    std::vector<float> all(40000);
    clip->GetData(all.data(), 20000, 0);
    for (uint32_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(Expected(i), all[i]) << i;
    // The reader's array holds 4096 floats: the kit asks at most 16384 bytes a call.
    EXPECT_EQ("4096", Text(Call("Largest")));

    // GetData through the script: 3 frames of a 7-float array, the last float untouched.
    float fill = 9.0f;
    // The fill of 9 lies outside the clip's range of -0.5 to 0.499, so an untouched element can't
    // be mistaken for a sample.
    void* arguments[] = {GetScriptingWrapperForInstanceID(clip->GetInstanceID()), &fill};
    MonoArray* read = (MonoArray*)CallStatic("AudioScriptProbe", "ReadSeven", arguments);
    ASSERT_EQ(7, GetScriptingArrayLengthSafe(read));
    const float* got = static_cast<const float*>(GetScriptingArrayElementAddress(read, 0, 4));
    // Three stereo frames are six floats. Index 20 is frame 10 times 2 channels, the place the
    // script reads from.
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Expected(20 + i), got[i]) << i;
    EXPECT_EQ(9.0f, got[6]);
    // SetData through the script stores floats unchanged in a float clip.
    MonoArray* written = mono_array_new(mono_domain_get(), mono_get_single_class(), 4);
    for (int i = 0; i < 4; ++i)
        mono_array_set(written, float, i, 0.125f * (float)(i + 1));
    // The offset counts frames. Four floats are two stereo frames, so reading 2 frames at 100
    // returns 0.125 first and 0.5 last, values a float holds exactly.
    int32_t offset = 100;
    void* writeArguments[] = {GetScriptingWrapperForInstanceID(clip->GetInstanceID()), written, &offset};
    CallStatic("AudioScriptProbe", "Write", writeArguments);
    float back[4] = {};
    clip->GetData(back, 2, 100);
    EXPECT_EQ(0.125f, back[0]);
    EXPECT_EQ(0.5f, back[3]);
}

TEST_F(AudioScripts, AStreamedClipPlaysItsScriptSamplesExactlyAndSeeksThroughTheScript)
{
    AudioClip* clip = Clip(MakeClip(true));
    ASSERT_NE(nullptr, clip);
    EXPECT_TRUE(clip->PlaysAsStream());
    // The length is known although a streamed clip can't hand its samples to GetData, as the next
    // block shows.
    EXPECT_EQ(20000u, clip->GetSampleCount());
    {
        LogCapture log;
        float data[2];
        clip->GetData(data, 1, 0);
        EXPECT_TRUE(log.Contains("Cannot get data from streamed sample"));
    }
    AudioSource* source = PlayingSource(clip);
    source->Play();
    m_Manager->Get()->Update();
    const std::vector<float> left = Render(3000, 0);
    ASSERT_EQ(3000u, left.size());
    for (uint32_t f = 0; f < left.size(); ++f)
        ASSERT_EQ(Expected(2 * f), left[f]) << f;

    // A seek restarts the script's reader from that frame.
    source->SetTimeSamples(5000);
    // Channel 1 is the right speaker, the odd interleaved indices. The first one after the seek is
    // 2 * 5000 + 1 = 10001, whose value is 0.001 - 0.5.
    const std::vector<float> after = Render(2000, 1);
    EXPECT_EQ("5000;", Text(Call("Seeks")));
    for (uint32_t f = 0; f < after.size(); ++f)
        ASSERT_EQ(Expected(2 * (5000 + f) + 1), after[f]) << f;
    EXPECT_EQ("4096", Text(Call("Largest")));
}

// The same clip on the kit's real-time threads: SDL2's disk driver pulls the mix on the device's
// thread while the kit's stream thread calls the script's reader ahead of it (joining the script
// runtime there); what the device played is the script's samples on both speakers, frame for frame
// from the first sound on, then silence once the clip has ended.
TEST_F(AudioScripts, AStreamedClipPlaysItsScriptSamplesOnTheDevicesThreads)
{
    // The manager made in SetUp has already opened its output, so it has to go before the disk
    // device is put in place and a new manager is made over it.
    m_Manager.reset();
    ScopedDiskAudioDevice device("script-clip");
    m_Manager = std::make_unique<ScopedAudioManager>();
    FMOD::System* kit = m_Manager->Get()->GetKitSystem();
    ASSERT_NE(nullptr, kit);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    kit->getOutput(&output);
    // Without this check a fallback to another output would leave the device's threads untested.
    ASSERT_EQ(FMOD_OUTPUTTYPE_DEVICE, output);
    AudioClip* clip = Clip(MakeClip(true));
    ASSERT_NE(nullptr, clip);
    ASSERT_TRUE(clip->PlaysAsStream());
    AudioSource* source = PlayingSource(clip);
    source->Play();
    // The clip's 20000 frames and a tenth of a second after them.
    EXPECT_TRUE(ScopedDiskAudioDevice::WaitForFrames(kit, 24800, [&] { m_Manager->Get()->Update(); }));
    // The sound is taken down here, ahead of TearDown, so the manager has closed its output before
    // the written samples are read. Nulling m_Holder and clearing m_Clips keeps TearDown from
    // destroying them twice.
    DestroyGameObject(m_Holder);
    m_Holder = nullptr;
    for (AudioClip* made : m_Clips)
        DeleteObjectInternal(made);
    m_Clips.clear();
    m_Manager.reset();

    const std::vector<float> written = device.Written();
    size_t first = 0;
    // The clip's first value is -0.5, not 0, so the first nonzero float is the start of the clip
    // and not a sample inside it.
    while (first < written.size() && written[first] == 0.0f)
        ++first;
    ASSERT_LE(first + 40000, written.size()) << "the device played " << written.size() / 2 << " frames";
    // An even index means the clip began on a left sample, so the speakers are not swapped.
    EXPECT_EQ(0u, first % 2);
    for (uint32_t i = 0; i < 40000; ++i)
        ASSERT_EQ(Expected(i), written[first + i]) << "frame " << i / 2 << " speaker " << i % 2;
    for (size_t i = first + 40000; i < written.size(); ++i)
        ASSERT_EQ(0.0f, written[i]) << "after the clip, frame " << (i - first) / 2;
}

TEST_F(AudioScripts, AThrowingReaderIsLoggedAndLeavesSilenceAndCreateRefusesBadShapes)
{
    AudioClip* clip = nullptr;
    {
        LogCapture log;
        // The reader runs while the clip is being made, so the capture has to surround the
        // creation call. The exception does not stop the script from returning a clip.
        clip = Clip(Call("Throwing"));
        EXPECT_TRUE(log.Contains("reader fails"));
    }
    ASSERT_NE(nullptr, clip);
    float data[100];
    clip->GetData(data, 100, 0);
    // The array starts uninitialized, so these zeros have to come from GetData.
    for (float v : data)
        ASSERT_EQ(0.0f, v);
    AudioClip* silent = Clip(Call("Silent"));
    ASSERT_NE(nullptr, silent);
    silent->GetData(data, 100, 0);
    EXPECT_EQ(0.0f, data[50]);
    EXPECT_EQ("ArgumentException:Length of created clip must be larger than 0|"
              "ArgumentException:Number of channels in created clip must be greater than 0|"
              "ArgumentException:Frequency in created clip must be greater than 0|NullReferenceException:Object reference not set to an instance of an object.",
              Text(Call("CreateErrors")));
}

TEST_F(AudioScripts, ClipsLongerThanTheKitHoldsAreCutOrNotMade)
{
    // 0xFFFFFFFF / 64 is 67108863 in whole numbers, the length the first clip is cut to; the
    // second one reports 0.
    EXPECT_EQ(std::to_string(0xFFFFFFFFu / 64u) + " 0", Text(Call("Huge")));
    dynamic_array<Object*> clips(kMemTempAlloc);
    // The script returns only a string, so the clips are found by type and by a name that starts
    // with "huge", then listed for deletion. Both objects exist, even the one of length 0.
    Object::FindObjectsOfType(ClassID_AudioClip, &clips, false);
    for (Object* clip : clips)
        if (std::string(static_cast<AudioClip*>(clip)->GetName()).rfind("huge", 0) == 0)
            m_Clips.push_back(static_cast<AudioClip*>(clip));
    EXPECT_EQ(2u, m_Clips.size());
}

TEST_F(AudioScripts, SourceListenerAndSettingsCallsReachTheirObjects)
{
    AudioClip* clip = Clip(MakeClip(false));
    AudioSource* source = PlayingSource(clip);
    MonoObject* sourceWrapper = GetScriptingWrapperForInstanceID(source->GetInstanceID());
    MonoObject* clipWrapper = GetScriptingWrapperForInstanceID(clip->GetInstanceID());
    {
        LogCapture log;
        EXPECT_EQ("0.5 1.5 True 7 False 2 40 Linear Fixed False True True 90 0.25 0 True True False True False True 64",
                  Text(Call("Source", sourceWrapper, clipWrapper)));
        EXPECT_EQ(1, log.Count("Attempt to set pitch to infinite value from script ignored!"));
        EXPECT_EQ(1, log.Count("Attempt to set pitch to NaN value from script ignored!"));
        EXPECT_EQ(1, log.Count("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"));
        EXPECT_EQ(1, log.Count("minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead."));
        EXPECT_EQ(1, log.Count("maxVolume is not supported anymore."));
        EXPECT_EQ(1, log.Count("rolloffFactor is not supported anymore."));
    }
    // The infinite and NaN pitches were ignored, so the last finite value stays.
    EXPECT_EQ(1.5f, source->GetPitch());
    EXPECT_EQ(1, source->GetRolloffMode());

    Component* listener = AddComponent(*m_Holder, ClassID_AudioListener);
    ASSERT_NE(nullptr, listener);
    EXPECT_EQ("0.75 True False Dynamic 128 256",
              Text(Call("Listener", GetScriptingWrapperForInstanceID(listener->GetInstanceID()))));
    // The volume set through the listener's script call is kept by the manager.
    EXPECT_EQ(0.75f, m_Manager->Get()->GetVolume());

    // The same rate reloads nothing; too short and too long buffers are clamped.
    EXPECT_EQ("48000 1024 4 True 64x4 4096x2 Stereo", Text(Call("Settings")));

    // The native objects are destroyed while their wrappers are kept, so that the last call can
    // use wrappers whose objects are gone.
    DestroyGameObject(m_Holder);
    m_Holder = nullptr;
    DeleteObjectInternal(clip);
    m_Clips.clear();
    EXPECT_EQ("null: null:", Text(Call("Dead", sourceWrapper, clipWrapper)));
}
