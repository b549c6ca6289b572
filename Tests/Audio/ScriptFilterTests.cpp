// Script audio filters in real C#: "OnAudioFilterRead" processes the blocks of the group its unit
// sits in (one doubling, one throwing on its first block, a disabled one), on the main thread in an
// offline render and on the no-sound output's mixer thread; the unit goes with its behaviour.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Audio/AudioTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
const bool s_AudioModuleAdded = AddBehaviourTestModule(&RegisterModule_Audio);
const bool s_RealAudioClasses = SkipComponentStandIn(ClassID_AudioBehaviour) && SkipComponentStandIn(ClassID_AudioSource) &&
                                SkipComponentStandIn(ClassID_AudioListener);

// An audio manager on the given output for one test, the program's own put aside.
class ScriptFilterTest : public ::testing::Test
{
protected:
    void Start(FMOD_OUTPUTTYPE output)
    {
        FMOD_DEVICESETUP setup = OneAudioDevice();
        setup.deviceOutput = output;
        m_Devices = std::make_unique<ScopedAudioDevices>(setup);
        m_Saved = GetManagerPtrFromContext(ManagerContext::kAudioManager);
        m_Manager = static_cast<AudioManager*>(Object::Produce(ClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
        m_Manager->PostLoad(kPostLoadDefault);
        ASSERT_NE(nullptr, m_Manager->GetKitSystem());
        const std::vector<float> samples(48000, 0.125f);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.length = (unsigned)(samples.size() * 4);
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        m_Sound = m_Manager->CreateSound(reinterpret_cast<const char*>(samples.data()), info,
                                         FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_LOOP_NORMAL);
        ASSERT_NE(nullptr, m_Sound);
        m_Sound->setMode(FMOD_LOOP_NORMAL);
    }
    void TearDown() override
    {
        if (m_Manager == nullptr)
            return;
        DeleteObjectInternal(m_Manager);
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Saved);
    }
    // The behaviour's unit at the end of FX_UseVol's chain, and a looping sound playing into it.
    FMOD::DSP* Attach(MonoBehaviour& behaviour)
    {
        AudioModuleInterface* audio = GetAudioInterface();
        FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour.GetOrCreateAudioCustomFilter());
        EXPECT_NE(nullptr, dsp);
        if (dsp == nullptr)
            return nullptr;
        EXPECT_EQ(dsp, behaviour.GetAudioCustomFilterDSP());
        // Enabled: the module's bypass slot agrees with the unit's own state.
        audio->SetDSPBypass(dsp, false);
        m_Manager->GetChannelGroup_FX_UseVolume()->addDSP(dsp, nullptr);
        FMOD::Channel* channel = m_Manager->PlaySound(m_Sound, true);
        channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
        channel->setPaused(false);
        return dsp;
    }
    // A doubling filter of a new game object, its block count at 0, at the end of FX_UseVol.
    MonoBehaviour* StartDoublingFilter(FMOD_OUTPUTTYPE output, GameObject*& holder)
    {
        Start(output);
        SetStaticInt("DoublingFilter", "blocks", 0);
        holder = NewGameObject("filter");
        MonoBehaviour* filter = AddBehaviour(*holder, "DoublingFilter");
        EXPECT_NE(nullptr, filter);
        if (filter == nullptr || Attach(*filter) == nullptr)
            return nullptr;
        return filter;
    }
    // Waits (up to 10 s) until the doubling filter has seen count blocks; the count it saw.
    static int WaitForDoubledBlocks(int count)
    {
        for (int i = 0; i < 2000 && GetStaticInt("DoublingFilter", "blocks") < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return GetStaticInt("DoublingFilter", "blocks");
    }
    float RenderOne()
    {
        FMOD::System* kit = m_Manager->GetKitSystem();
        kit->clearOutputBuffer();
        kit->mixFrames(256);
        const float* out = nullptr;
        unsigned frames = 0;
        kit->getOutputBuffer(&out, &frames);
        return frames > 0 ? out[100] : -1.0f;
    }

    std::unique_ptr<ScopedAudioDevices> m_Devices;
    Object* m_Saved = nullptr;
    AudioManager* m_Manager = nullptr;
    FMOD::Sound* m_Sound = nullptr;
};
} // namespace

TEST_F(ScriptFilterTest, ADoublingFilterDoublesEveryBlockAndADisabledOneIsPassedBy)
{
    GameObject* holder = nullptr;
    MonoBehaviour* filter = StartDoublingFilter(FMOD_OUTPUTTYPE_MEMORY_NRT, holder);
    ASSERT_NE(nullptr, filter);
    EXPECT_FLOAT_EQ(0.25f, RenderOne());
    EXPECT_EQ(1, GetStaticInt("DoublingFilter", "blocks"));
    EXPECT_EQ(2, GetStaticInt("DoublingFilter", "lastChannels"));
    filter->SetEnabled(false);
    EXPECT_FLOAT_EQ(0.125f, RenderOne());
    EXPECT_EQ(1, GetStaticInt("DoublingFilter", "blocks"));
    filter->SetEnabled(true);
    EXPECT_FLOAT_EQ(0.25f, RenderOne());
    EXPECT_EQ(2, GetStaticInt("DoublingFilter", "blocks"));
    // The unit goes with its behaviour; the group plays on unfiltered.
    DestroyGameObject(holder);
    EXPECT_FLOAT_EQ(0.125f, RenderOne());
}

TEST_F(ScriptFilterTest, AThrowingFilterLeavesItsBlockUnchangedLogsAndProcessesTheNext)
{
    Start(FMOD_OUTPUTTYPE_MEMORY_NRT);
    SetStaticInt("ThrowingFilter", "calls", 0);
    GameObject* holder = NewGameObject("thrower");
    MonoBehaviour* filter = AddBehaviour(*holder, "ThrowingFilter");
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(nullptr, Attach(*filter));
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FLOAT_EQ(0.125f, RenderOne());
        EXPECT_EQ(1, log.Count(LogType::Exception)) << log.Text();
        EXPECT_TRUE(log.Contains("filter failed")) << log.Text();
    }
    EXPECT_FLOAT_EQ(0.375f, RenderOne());
    EXPECT_EQ(2, GetStaticInt("ThrowingFilter", "calls"));
    DestroyGameObject(holder);
}

TEST_F(ScriptFilterTest, FiltersRunOnTheMixerThreadOfTheNoSoundOutput)
{
    GameObject* holder = nullptr;
    ASSERT_NE(nullptr, StartDoublingFilter(FMOD_OUTPUTTYPE_NOSOUND, holder));
    EXPECT_GE(WaitForDoubledBlocks(3), 3);
    // Destroying waits until the mixer is outside the callback.
    DestroyGameObject(holder);
}

// The mixer thread stays attached to the script runtime from its first filter block on (attaching
// and detaching it for every block left the collector waiting for it forever): a full collection and
// a level load's clean-up finish while the filter keeps running, and it still runs afterwards.
TEST_F(ScriptFilterTest, CollectionsAndALevelLoadFinishWhileTheMixerThreadRunsAFilter)
{
    GameObject* holder = nullptr;
    ASSERT_NE(nullptr, StartDoublingFilter(FMOD_OUTPUTTYPE_NOSOUND, holder));
    ASSERT_GE(WaitForDoubledBlocks(8), 8);
    // One slot of the attachment table holds the mixer thread, attached once.
    int attached = 0;
    for (int i = 0; i < kScriptThreadAttachmentSlots; ++i)
    {
        const ScriptThreadAttachmentSlot slot = GetScriptThreadAttachmentSlot(i);
        if (slot.used && !Thread::EqualsCurrentThreadID(slot.thread))
        {
            ++attached;
            EXPECT_EQ(1, slot.count);
        }
    }
    EXPECT_EQ(1, attached);
    for (int round = 0; round < 5; ++round)
    {
        const int before = GetStaticInt("DoublingFilter", "blocks");
        CallStatic("Collector", "CollectAll");
        ASSERT_GT(WaitForDoubledBlocks(before + 2), before + 1) << round;
    }
    // A level read through the asset file manager, then the clean-up of a level load (unused assets
    // unloaded and the full managed collection).
    std::vector<GameObject*> level =
        LoadStoredScene("afterfilter", {{"DoublingFilter", 0}}, {{"level", true, {}}, {"other", true, {}}});
    ASSERT_EQ(2u, level.size());
    PostLevelLoadCleanup();
    const int afterLoad = GetStaticInt("DoublingFilter", "blocks");
    EXPECT_GT(WaitForDoubledBlocks(afterLoad + 2), afterLoad + 1);
    DestroyGameObject(holder);
    for (GameObject* gameObject : level)
        DestroyGameObject(gameObject);
    // The kit's close ends the mixer thread, which leaves the runtime and its slot on the way out.
    m_Manager->CloseAudioSystem();
    for (int i = 0; i < kScriptThreadAttachmentSlots; ++i)
    {
        const ScriptThreadAttachmentSlot slot = GetScriptThreadAttachmentSlot(i);
        EXPECT_TRUE(!slot.used || Thread::EqualsCurrentThreadID(slot.thread)) << i;
    }
}

TEST_F(ScriptFilterTest, AClipLessSourcePlaysItsFirstFilterAndLaterFiltersJoinItsWetGroup)
{
    Start(FMOD_OUTPUTTYPE_MEMORY_NRT);
    SetStaticInt("DoublingFilter", "blocks", 0);
    GameObject* holder = NewGameObject("speaker");
    AudioSource* source = AddComponent<AudioSource>(*holder);
    ASSERT_NE(nullptr, source);
    source->Stop(true);
    ASSERT_NE(nullptr, AddBehaviour(*holder, "ToneFilter"));
    source->Play();
    ASSERT_NE(nullptr, source->GetMainChannel());
    ASSERT_NE(nullptr, source->GetCustomHeadDSP());
    EXPECT_FLOAT_EQ(0.125f, RenderOne());
    // Added while playing: "OnDidAddComponent" moves the new unit into the wet group at once (the
    // message of the adding itself comes before the behaviour has its script, so it is sent again).
    MonoBehaviour* doubling = AddBehaviour(*holder, "DoublingFilter");
    ASSERT_NE(nullptr, doubling);
    MessageData added;
    added.SetObject(doubling, ClassID_Component);
    holder->SendMessageToComponents(kOnDidAddComponent, added);
    EXPECT_FLOAT_EQ(0.25f, RenderOne());
    EXPECT_EQ(1, GetStaticInt("DoublingFilter", "blocks"));
    std::vector<FMOD::DSP*> dsps;
    EXPECT_TRUE(source->GetFilterDSPs(dsps, false));
    EXPECT_EQ(2u, dsps.size());
    // Stopped: the head is let go and the filters leave the group.
    source->Stop(true);
    EXPECT_EQ(nullptr, source->GetCustomHeadDSP());
    EXPECT_FLOAT_EQ(0.0f, RenderOne());
    EXPECT_EQ(1, GetStaticInt("DoublingFilter", "blocks"));
    DestroyGameObject(holder);
}

// A source without a clip, made and played from C#, is heard at the listener as a 3D sound: its
// constant filter's 0.25, rolled off logarithmically (minimum distance 1) and, to the listener's
// right, panned fully into the right channel.
TEST_F(ScriptFilterTest, AClipLessSourcePlayedFromAScriptIsItsFiltersSoundAtTheListener)
{
    Start(FMOD_OUTPUTTYPE_MEMORY_NRT);
    GameObject* ear = NewGameObject("ear");
    ASSERT_NE(nullptr, AddComponent<AudioListener>(*ear));
    const struct
    {
        float x, z, left, right;
    } cases[] = {{0, 0, 0.25f, 0.25f}, {0, 4, 0.0625f, 0.0625f}, {2, 0, 0.0f, 0.125f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        SetStaticInt("ConstantFilter", "blocks", 0);
        float x = c.x, z = c.z;
        void* arguments[] = {&x, &z};
        MonoObject* played = CallStatic("ClipLessSpeaker", "Play", arguments);
        ASSERT_NE(nullptr, played);
        EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(played)));
        m_Manager->Update();
        FMOD::System* kit = m_Manager->GetKitSystem();
        kit->clearOutputBuffer();
        kit->mixFrames(4096);
        const float* out = nullptr;
        unsigned frames = 0;
        kit->getOutputBuffer(&out, &frames);
        ASSERT_EQ(4096u, frames);
        for (unsigned f = 0; f < frames; f += 512)
        {
            EXPECT_NEAR(c.left, out[f * 2], 1e-6f) << f;
            EXPECT_NEAR(c.right, out[f * 2 + 1], 1e-6f) << f;
        }
        EXPECT_GT(GetStaticInt("ConstantFilter", "blocks"), 0);
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedObjects(ClassID_GameObject, &ids, false);
        for (int32_t id : ids)
            if (Object* object = Object::IDToPointerNoLoad(id);
                object != nullptr && std::string(object->GetName()) == "clip-less speaker")
                DestroyGameObject(static_cast<GameObject*>(object));
    }
    DestroyGameObject(ear);
}

TEST_F(ScriptFilterTest, ASourcesFilterProcessesItsClipAndBypassEffectsSkipsIt)
{
    Start(FMOD_OUTPUTTYPE_MEMORY_NRT);
    SetStaticInt("DoublingFilter", "blocks", 0);
    GameObject* holder = NewGameObject("speaker");
    AudioSource* source = AddComponent<AudioSource>(*holder);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, AddBehaviour(*holder, "ToneFilter"));
    ASSERT_NE(nullptr, AddBehaviour(*holder, "DoublingFilter"));
    source->Play();
    EXPECT_FLOAT_EQ(0.25f, RenderOne());
    // Bypassing effects routes the dry group past the wet group: the head still plays, undoubled.
    source->SetBypassEffects(true);
    EXPECT_FLOAT_EQ(0.125f, RenderOne());
    source->SetBypassEffects(false);
    EXPECT_FLOAT_EQ(0.25f, RenderOne());
    DestroyGameObject(holder);
}

TEST_F(ScriptFilterTest, ListenerFiltersProcessEverySourceButThoseBypassingListenerEffects)
{
    Start(FMOD_OUTPUTTYPE_MEMORY_NRT);
    GameObject* ear = NewGameObject("ear");
    AudioListener* listener = AddComponent<AudioListener>(*ear);
    ASSERT_NE(nullptr, listener);
    ASSERT_NE(nullptr, AddBehaviour(*ear, "DoublingFilter"));
    MessageData added;
    added.SetObject(listener, ClassID_Component);
    ear->SendMessageToComponents(kOnDidAddComponent, added);
    GameObject* speaker = NewGameObject("speaker");
    AudioSource* source = AddComponent<AudioSource>(*speaker);
    ASSERT_NE(nullptr, source);
    ASSERT_NE(nullptr, AddBehaviour(*speaker, "ToneFilter"));
    source->Play();
    EXPECT_FLOAT_EQ(0.25f, RenderOne());
    source->SetBypassListenerEffects(true);
    EXPECT_FLOAT_EQ(0.125f, RenderOne());
    DestroyGameObject(speaker);
    DestroyGameObject(ear);
}
