// The audio manager: its stored settings from "mainData" in every form through the data writer,
// the output and speaker-mode fall-backs, the four channel groups and what the global volume
// reaches in an offline render, the global pause and DSP time, the kit arguments, a speaker-mode
// reload, and the module's service object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Audio/AudioTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// NaN makes every ordered comparison false, so a clamp written only with "below minimum" and
// "above maximum" would let it through.
constexpr float kNaNValue = std::numeric_limits<float>::quiet_NaN();

// The manager as a file holds it.
struct StoredAudioManager
{
    // The floats all differ, so two fields read in the wrong order can't pass. They are also exact
    // in binary, which lets the tests compare with EXPECT_EQ.
    float volume = 0.75f;
    float rolloffScale = 2.0f;
    float speedOfSound = 300.0f;
    float dopplerFactor = 0.5f;
    int32_t speakerMode = 2;
    int32_t dspBufferSize = 512;
    bool disableAudio = false;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        // The names are part of the stored form, with spaces in some and a prefix in others. With
        // type trees a field is found by its name, so tidying one up here would break the match;
        // without them the order of these calls decides.
        transfer.Transfer(volume, "m_Volume", 0x800);
        transfer.Transfer(rolloffScale, "Rolloff Scale");
        transfer.Transfer(speedOfSound, "m_SpeedOfSound");
        transfer.Transfer(dopplerFactor, "Doppler Factor");
        transfer.Transfer(speakerMode, "Default Speaker Mode");
        transfer.Transfer(dspBufferSize, "m_DSPBufferSize");
        transfer.Transfer(disableAudio, "m_DisableAudio");
    }
    // Both entries go through Fields, so the data and its type tree list the same members in the
    // same order.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "AudioManager", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// The audio slot emptied for one test (the player's own manager set aside) and put back after.
class ScopedAudioSlot
{
public:
    // Saves the whole ID and pointer tables, not just the audio entry, because OnlyAudio
    // overwrites all the IDs and a load may fill in managers.
    ScopedAudioSlot()
    {
        ManagerContext& context = GetManagerContext();
        memcpy(m_IDs, context.m_ManagerClassIDs, sizeof(m_IDs));
        memcpy(m_Managers, context.m_Managers, sizeof(m_Managers));
        context.m_Managers[ManagerContext::kAudioManager] = nullptr;
    }
    ~ScopedAudioSlot()
    {
        // The test's manager is deleted while the slot still points to it. After the tables are
        // put back the slot names the player's manager again, and that one must live on.
        if (Object* made = GetManagerPtrFromContext(ManagerContext::kAudioManager))
            DeleteObjectInternal(made);
        ManagerContext& context = GetManagerContext();
        memcpy(context.m_ManagerClassIDs, m_IDs, sizeof(m_IDs));
        memcpy(context.m_Managers, m_Managers, sizeof(m_Managers));
    }
    // Only the audio slot is asked for by the global-manager load.
    void OnlyAudio()
    {
        ManagerContext& context = GetManagerContext();
        // An ID of -1 matches no class, so the load doesn't look for managers that the one-object
        // test file lacks.
        for (int32_t& id : context.m_ManagerClassIDs)
            id = -1;
        context.m_ManagerClassIDs[ManagerContext::kAudioManager] = ClassID_AudioManager;
    }

private:
    int32_t m_IDs[ManagerContext::kManagerCount];
    Object* m_Managers[ManagerContext::kManagerCount];
};

// Written by the data writer and read by the global-manager load, like the player's.
AudioManager& LoadStored(ScopedAudioSlot& slot, ScopedDataFiles& data, StoredAudioManager& stored)
{
    const std::string mainData = data.Path("mainData");
    SerializedFileWriter writer{SerializedFileWriterOptions()};
    EXPECT_TRUE(writer.AddObject(2, ClassID_AudioManager, stored) && writer.WriteToFile(mainData));
    // The IDs must be narrowed before the load reads them. The returned manager belongs to the
    // slot, whose destructor deletes it, so callers keep the slot alive for as long as they use
    // the reference.
    slot.OnlyAudio();
    EXPECT_EQ("", PlayerLoadGlobalManagers(mainData));
    return GetAudioManager();
}

// The unused parameter makes the caller have a ScopedAudioSlot, which empties the audio slot
// beforehand and deletes the manager made here.
AudioManager& MakeManager(ScopedAudioSlot&)
{
    Object* object = Object::Produce(ClassID_AudioManager, 0, kMemBaseObject, kCreateObjectDefault);
    AudioManager& manager = *static_cast<AudioManager*>(object);
    // Order matters: Reset fills in the defaults, the context then learns of the manager so that
    // code asking for the global one finds it, and the post-load comes last, after which the tests
    // expect an open kit.
    manager.Reset();
    SetManagerPtrInContext(ManagerContext::kAudioManager, &manager);
    manager.PostLoad(kPostLoadDefault);
    return manager;
}

FMOD_OUTPUTTYPE OutputOf(AudioManager& manager)
{
    // This and the two helpers below start from a value the tests don't expect, so a getter that
    // fails shows up as a mismatch.
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
    manager.GetKitSystem()->getOutput(&output);
    return output;
}

FMOD_SPEAKERMODE KitSpeakerMode(AudioManager& manager)
{
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    manager.GetKitSystem()->getSpeakerMode(&mode);
    return mode;
}

float VolumeOf(FMOD::ChannelGroup* group)
{
    float volume = -1.0f;
    group->getVolume(&volume);
    return volume;
}

class ScopedArguments
{
public:
    explicit ScopedArguments(std::vector<const char*> arguments) : m_Arguments(std::move(arguments))
    {
        // Index 0 is the program name by convention, so the real arguments have to start at index
        // 1.
        m_Arguments.insert(m_Arguments.begin(), "player");
        SetupArguments((int)m_Arguments.size(), m_Arguments.data());
    }
    // The pointer array lives in this object, so the global argument list is emptied before the
    // array goes away.
    ~ScopedArguments() { SetupArguments(0, (const char**)nullptr); }

private:
    std::vector<const char*> m_Arguments;
};
} // namespace

TEST(AudioManagerFile, TheStoredSettingsReachTheKitInEveryForm)
{
    ScopedAudioDevices devices(OneAudioDevice());
    // Four forms in all. Byte order changes how each number must be read, and leaving out type
    // trees switches from matching by name to reading by position.
    for (bool typeTrees : {true, false})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(typeTrees ? "type trees" : "no type trees") + (bigEndian ? ", big" : ", little"));
            ScopedDataFiles data;
            const std::string mainData = data.Path("mainData");
            StoredAudioManager stored;
            SerializedFileWriterOptions options;
            options.typeTrees = typeTrees;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(2, ClassID_AudioManager, stored) && writer.WriteToFile(mainData));

            ScopedAudioSlot slot;
            // The slot is declared inside the loop, so each form loads into an empty slot and its
            // manager is gone before the next form starts.
            slot.OnlyAudio();
            LogCapture log(LogCapture::kQuietConsole);
            ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
            AudioManager* loaded = GetAudioManagerPtr();
            ASSERT_NE(nullptr, loaded);
            EXPECT_EQ(0.75f, loaded->GetStoredVolume());
            EXPECT_EQ(2.0f, loaded->GetRolloffScale());
            EXPECT_EQ(300.0f, loaded->GetSpeedOfSound());
            EXPECT_EQ(0.5f, loaded->GetDopplerFactor());
            EXPECT_EQ(512, loaded->GetDSPBufferSize());
            EXPECT_FALSE(loaded->IsAudioDisabled());
            ASSERT_NE(nullptr, loaded->GetKitSystem());
            // With a device present, the manager picks the output that renders into memory, which
            // lets other tests mix by hand and read the samples.
            EXPECT_EQ(FMOD_OUTPUTTYPE_MEMORY_NRT, OutputOf(*loaded));
            EXPECT_EQ(0.75f, loaded->GetVolume());
            // Only the two UseVolume groups carry the global volume. They are children of the
            // IgnoreVolume groups, so setting it on both levels would apply it twice: 0.75 * 0.75
            // = 0.5625.
            EXPECT_EQ(0.75f, VolumeOf(loaded->GetChannelGroup_FX_UseVolume()));
            EXPECT_EQ(0.75f, VolumeOf(loaded->GetChannelGroup_NoFX_UseVolume()));
            EXPECT_EQ(1.0f, VolumeOf(loaded->GetChannelGroup_FX_IgnoreVolume()));
            float doppler = 0, distance = 0, rolloff = 0;
            loaded->GetKitSystem()->get3DSettings(&doppler, &distance, &rolloff);
            EXPECT_EQ(0.5f, doppler);
            // The distance factor has no stored field; the manager passes a fixed 1.0 between the
            // two stored factors.
            EXPECT_EQ(1.0f, distance);
            EXPECT_EQ(2.0f, rolloff);
            EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        }
}

TEST(AudioManagerFile, HostileStoredValuesLeaveAWorkingSilentOrStereoKit)
{
    ScopedAudioDevices devices(OneAudioDevice());
    struct Case
    {
        float volume;
        int32_t speakerMode;
        float doppler;
        int errors;
        FMOD_SPEAKERMODE kitMode;
    };
    // The columns are volume, speaker mode, doppler factor, expected errors and expected kit mode.
    // A mode of -7 costs one logged error, while 1000 ends in stereo silently; bad volumes and
    // doppler factors log nothing.
    const Case cases[] = {
        {kNaNValue, 2, 1.0f, 0, FMOD_SPEAKERMODE_STEREO},
        {-3.0f, 2, kNaNValue, 0, FMOD_SPEAKERMODE_STEREO},
        {5.0f, -7, 1.0f, 1, FMOD_SPEAKERMODE_STEREO},
        {1.0f, 1000, -1.0f, 0, FMOD_SPEAKERMODE_STEREO},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speakerMode);
        ScopedDataFiles data;
        const std::string mainData = data.Path("mainData");
        StoredAudioManager stored;
        stored.volume = c.volume;
        stored.speakerMode = c.speakerMode;
        stored.dopplerFactor = c.doppler;
        SerializedFileWriter writer{SerializedFileWriterOptions()};
        ASSERT_TRUE(writer.AddObject(2, ClassID_AudioManager, stored) && writer.WriteToFile(mainData));
        ScopedAudioSlot slot;
        slot.OnlyAudio();
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
        AudioManager& loaded = GetAudioManager();
        ASSERT_NE(nullptr, loaded.GetKitSystem());
        EXPECT_EQ(c.kitMode, KitSpeakerMode(loaded));
        const float volume = VolumeOf(loaded.GetChannelGroup_FX_UseVolume());
        // Checks the range and not one exact result, so each bad volume may end anywhere from 0 to
        // 1. NaN fails both comparisons and so can't pass.
        EXPECT_TRUE(volume >= 0.0f && volume <= 1.0f) << volume;
        float doppler = -1;
        loaded.GetKitSystem()->get3DSettings(&doppler, nullptr, nullptr);
        // The start value of -1 fails too if the kit writes nothing. A negative or NaN factor must
        // have been replaced before it reached the kit.
        EXPECT_TRUE(std::isfinite(doppler) && doppler >= 0.0f);
        EXPECT_EQ(c.errors, log.Count(LogType::Error)) << log.Text();
    }
}

TEST(AudioManager, OutputAndSpeakerModeFallBacks)
{
    struct Case
    {
        const char* what;
        int drivers;
        bool disable;
        int32_t requested;
        FMOD_SPEAKERMODE controlPanel;
        unsigned refused;
        FMOD_OUTPUTTYPE output;
        FMOD_SPEAKERMODE kitMode;
        const char* error;
    };
    // A mode above the control panel's is lowered to it without an error, as 6 is to stereo. Mode
    // 7 is exempt and passes although it is the higher number, and 4 lies under the cap and is
    // used as it is. The last case asks for 5 under a higher cap, so the refusal is what causes
    // the fall-back, and that one is logged.
    const Case cases[] = {
        {"no device", 0, false, 2, FMOD_SPEAKERMODE_STEREO, 0, FMOD_OUTPUTTYPE_NOSOUND, FMOD_SPEAKERMODE_STEREO, nullptr},
        {"audio disabled", 1, true, 2, FMOD_SPEAKERMODE_STEREO, 0, FMOD_OUTPUTTYPE_NOSOUND, FMOD_SPEAKERMODE_STEREO, nullptr},
        {"capped by the control panel", 1, false, 6, FMOD_SPEAKERMODE_STEREO, 0, FMOD_OUTPUTTYPE_MEMORY_NRT,
         FMOD_SPEAKERMODE_STEREO, nullptr},
        {"matrix mode passes", 1, false, 7, FMOD_SPEAKERMODE_STEREO, 0, FMOD_OUTPUTTYPE_MEMORY_NRT,
         FMOD_SPEAKERMODE_SRS5_1_MATRIX, nullptr},
        {"below the control panel", 1, false, 4, FMOD_SPEAKERMODE_5POINT1, 0, FMOD_OUTPUTTYPE_MEMORY_NRT,
         FMOD_SPEAKERMODE_SURROUND, nullptr},
        {"refused: stereo", 1, false, 5, FMOD_SPEAKERMODE_7POINT1, 1u << 5, FMOD_OUTPUTTYPE_MEMORY_NRT,
         FMOD_SPEAKERMODE_STEREO,
         "FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The helper always describes one device, so the number of drivers is overwritten
        // afterwards for the case without one. The refused argument is a bit mask by mode number:
        // 1u << 5 refuses mode 5.
        FMOD_DEVICESETUP setup = OneAudioDevice(c.controlPanel, c.refused);
        setup.driverCount = c.drivers;
        ScopedAudioDevices devices(setup);
        ScopedAudioSlot slot;
        ScopedDataFiles data;
        StoredAudioManager stored;
        stored.speakerMode = c.requested;
        stored.disableAudio = c.disable;
        LogCapture log(LogCapture::kQuietConsole);
        AudioManager& manager = LoadStored(slot, data, stored);
        ASSERT_NE(nullptr, manager.GetKitSystem());
        EXPECT_EQ(c.output, OutputOf(manager));
        EXPECT_EQ(c.kitMode, KitSpeakerMode(manager));
        // The initialised mode is the requested one, so nothing reloads on the next post-load.
        EXPECT_EQ(c.requested, manager.GetInitializedSpeakerMode());
        // The whole || chain is the condition of the ?: operator. Without a driver, or with audio
        // disabled, the control panel isn't consulted and the cap is stereo.
        EXPECT_EQ(c.controlPanel == FMOD_SPEAKERMODE_STEREO || c.drivers == 0 || c.disable ? FMOD_SPEAKERMODE_STEREO
                                                                                           : c.controlPanel,
                  manager.GetSpeakerModeCaps());
        if (c.error != nullptr)
        {
            EXPECT_EQ(1, log.Count(LogType::Error));
            EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        }
        else
            EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        // The channel groups must exist on the silent output as well, so callers can use them
        // without asking whether there is a device.
        ASSERT_NE(nullptr, manager.GetChannelGroup_NoFX_UseVolume());
    }
}

TEST(AudioManager, ChannelGroupTreeAndTheGlobalVolumeInAnOfflineRender)
{
    ScopedAudioDevices devices(OneAudioDevice());
    ScopedAudioSlot slot;
    AudioManager& manager = MakeManager(slot);
    FMOD::System* kit = manager.GetKitSystem();
    ASSERT_NE(nullptr, kit);
    struct Group
    {
        FMOD::ChannelGroup* group;
        FMOD::ChannelGroup* parent;
        const char* name;
        bool useVolume;
    };
    // Two branches hang under the master group, and in each the UseVolume group is the child of
    // the IgnoreVolume group. The flag says whether the global volume should be heard in a sound
    // played there.
    const Group groups[] = {
        {manager.GetChannelGroup_FX_IgnoreVolume(), manager.GetMasterGroup(), "FX_IgnoreVol", false},
        {manager.GetChannelGroup_FX_UseVolume(), manager.GetChannelGroup_FX_IgnoreVolume(), "FX_UseVol", true},
        {manager.GetChannelGroup_NoFX_IgnoreVolume(), manager.GetMasterGroup(), "NoFX_IgnoreVol", false},
        {manager.GetChannelGroup_NoFX_UseVolume(), manager.GetChannelGroup_NoFX_IgnoreVolume(), "NoFX_UseVol", true},
    };
    manager.SetVolume(0.25f);
    EXPECT_EQ(0.25f, manager.GetVolume());
    // A constant signal makes the result independent of the position in the sound: any frame of
    // the render must show 0.8 times the gain.
    const std::vector<float> samples(4000, 0.8f);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    // The length is in bytes, four per float sample. The data has no header, so the kit knows its
    // format from this structure alone.
    info.length = (unsigned)(samples.size() * 4);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, kit->createSound(reinterpret_cast<const char*>(samples.data()), FMOD_OPENMEMORY | FMOD_OPENRAW,
                                        &info, &sound));
    for (const Group& g : groups)
    {
        SCOPED_TRACE(g.name);
        FMOD::ChannelGroup* parent = nullptr;
        g.group->getParentGroup(&parent);
        EXPECT_EQ(g.parent, parent);
        char name[32];
        g.group->getName(name, sizeof(name));
        EXPECT_STREQ(g.name, name);
        // Started paused so that it can be moved to the group under test before a single frame is
        // mixed.
        FMOD::Channel* channel = manager.PlaySound(sound, true);
        ASSERT_NE(nullptr, channel);
        ASSERT_EQ(FMOD_OK, channel->setChannelGroup(g.group));
        channel->setPaused(false);
        kit->clearOutputBuffer();
        kit->mixFrames(100);
        const float* out = nullptr;
        unsigned frames = 0;
        kit->getOutputBuffer(&out, &frames);
        ASSERT_EQ(100u, frames);
        // Frame 50 of interleaved stereo starts at index 100. The expected level is 0.8 * 0.25 =
        // 0.2 in the UseVolume groups, which also proves that the volume is applied once along the
        // path to the master.
        EXPECT_FLOAT_EQ(g.useVolume ? 0.8f * 0.25f : 0.8f, out[50 * 2]);
        // A channel left playing would add its signal to the next group's render.
        channel->stop();
    }
    sound->release();
}

TEST(AudioManager, GlobalPauseStopsDSPTimeAndPausesNewChannels)
{
    ScopedAudioDevices devices(OneAudioDevice());
    ScopedAudioSlot slot;
    AudioManager& manager = MakeManager(slot);
    FMOD::System* kit = manager.GetKitSystem();
    ASSERT_NE(nullptr, kit);
    EXPECT_EQ(48000, manager.GetOutputRate());
    // 48000 frames at 48000 per second move the clock to exactly 1.0 s.
    kit->mixFrames(48000);
    EXPECT_DOUBLE_EQ(1.0, manager.GetDSPTime());
    manager.SetPause(true);
    // A repeated pause must not count as a second one: a single SetPause(false) ends it, and the
    // ticks are still measured from the first call.
    manager.SetPause(true);
    kit->mixFrames(96000);
    EXPECT_DOUBLE_EQ(1.0, manager.GetDSPTime());
    // Channels started while paused stay paused.
    const float one = 1.0f;
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    // Four bytes are one float sample, enough because the channel is only asked whether it is
    // paused.
    info.length = 4;
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, kit->createSound(reinterpret_cast<const char*>(&one), FMOD_OPENMEMORY | FMOD_OPENRAW, &info, &sound));
    // The argument asks for an unpaused channel; the global pause overrides it.
    FMOD::Channel* channel = manager.PlaySound(sound, false);
    bool paused = false;
    ASSERT_EQ(FMOD_OK, channel->getPaused(&paused));
    EXPECT_TRUE(paused);
    manager.SetPause(false);
    EXPECT_EQ(96000u, manager.GetPausedDSPTicks());
    // The kit's clock ran on to 144000 during the pause, and the paused ticks are taken off:
    // (144000 - 96000) / 48000 = 1.0.
    EXPECT_DOUBLE_EQ(1.0, manager.GetDSPTime());
    kit->mixFrames(24000);
    EXPECT_DOUBLE_EQ(1.5, manager.GetDSPTime());
    // A second pause adds up.
    manager.SetPause(true);
    // The totals add up, 96000 + 4800 = 100800, so the time stays (172800 - 100800) / 48000 = 1.5.
    kit->mixFrames(4800);
    manager.SetPause(false);
    EXPECT_EQ(100800u, manager.GetPausedDSPTicks());
    EXPECT_DOUBLE_EQ(1.5, manager.GetDSPTime());
    sound->release();
}

TEST(AudioManager, KitArgumentsAndTheDeviceChangeCallback)
{
    ScopedAudioDevices devices(OneAudioDevice());
    // The arguments have to be in place before the manager is made, as they are read while the kit
    // is being opened.
    ScopedArguments arguments({"-fmoddebuglevel", "3", "-fmodprofiler"});
    ScopedAudioSlot slot;
    AudioManager& manager = MakeManager(slot);
    ASSERT_NE(nullptr, manager.GetKitSystem());
    EXPECT_EQ(3u, FMOD_Debug_GetLevel());
    // Stands in for a change of the system's devices; the manager's callback must succeed and
    // leave driver 0 selected.
    EXPECT_EQ(FMOD_OK, manager.GetKitSystem()->notifyDeviceListChanged());
    int driver = -1;
    manager.GetKitSystem()->getDriver(&driver);
    EXPECT_EQ(0, driver);
    unsigned size = 0;
    FMOD_TIMEUNIT unit = 0;
    manager.GetKitSystem()->getStreamBufferSize(&size, &unit);
    // The buffer size is set by the manager and not by the arguments given above. The unit is
    // checked too, as 64000 means something else in milliseconds.
    EXPECT_EQ(64000u, size);
    EXPECT_EQ((FMOD_TIMEUNIT)FMOD_TIMEUNIT_RAWBYTES, unit);
}

TEST(AudioManager, ASpeakerModeChangeReloadsTheKitAndTheSameModeDoesNothing)
{
    // The control panel allows 7.1, so the switch to 5.1 below isn't lowered by the cap.
    ScopedAudioDevices devices(OneAudioDevice(FMOD_SPEAKERMODE_7POINT1));
    ScopedAudioSlot slot;
    AudioManager& manager = MakeManager(slot);
    manager.SetVolume(0.5f);
    // The group pointer serves as a marker: it stays the same as long as the kit isn't reloaded.
    // After the switch to 5.1 it refers to a released group and isn't used again.
    FMOD::ChannelGroup* before = manager.GetChannelGroup_FX_UseVolume();
    manager.SetSpeakerMode(FMOD_SPEAKERMODE_STEREO);
    EXPECT_EQ(before, manager.GetChannelGroup_FX_UseVolume());
    manager.SetSpeakerMode(FMOD_SPEAKERMODE_5POINT1);
    EXPECT_EQ(FMOD_SPEAKERMODE_5POINT1, KitSpeakerMode(manager));
    EXPECT_EQ(FMOD_SPEAKERMODE_5POINT1, manager.GetInitializedSpeakerMode());
    int channels = 0;
    manager.GetKitSystem()->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    // A 5.1 layout has six output channels, so the mixer itself was opened anew and not just
    // relabelled.
    EXPECT_EQ(6, channels);
    ASSERT_NE(nullptr, manager.GetChannelGroup_FX_UseVolume());
    // The new groups take the stored volume again at the next post-load.
    manager.PostLoad(kPostLoadDefault);
    EXPECT_EQ(1.0f, VolumeOf(manager.GetChannelGroup_FX_UseVolume()));
}

TEST(AudioModule, TheServiceObjectReachesTheManager)
{
    // The service object is fetched before this test makes its manager, so its calls must look the
    // manager up each time and can't hold on to an earlier one.
    AudioModuleInterface* audio = GetAudioInterface();
    ASSERT_NE(nullptr, audio);
    ScopedAudioDevices devices(OneAudioDevice());
    ScopedAudioSlot slot;
    AudioManager& manager = MakeManager(slot);
    audio->SetPause(true);
    EXPECT_TRUE(manager.GetPause());
    audio->SetPause(false);
    EXPECT_FALSE(manager.GetPause());
    // Both updates have to run through with no source or listener in the scene; their results
    // aren't checked.
    audio->FixedUpdate();
    audio->Update();
    manager.SetVolume(0.1f);
    // Works like the manager's post-load: the running volume of 0.1 gives way to the stored 1.0.
    audio->ApplyAudioSettings(kPostLoadDefault);
    EXPECT_EQ(1.0f, manager.GetVolume());
}
