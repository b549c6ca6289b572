/*
 * Owns the kit system and drives the game's sound through it, from start-up and reloads to the
 * work of each frame. InitAudioSystem builds the system, its output and the channel groups;
 * CloseAudioSystem takes down what depends on them but keeps the system object, so a reload can
 * initialise it again. Sources wait in a scheduled list until Update gives them their start clock
 * and moves them to the playing list, and a global pause parks them in a third. Pauses are
 * subtracted from the DSP clock, so audio time stands still meanwhile. Kit errors are kept under a
 * mutex.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/OggMoviePlayer.h"
#include "Runtime/Audio/ScriptAudioFilterUnit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/WWW.h"

KAVRA_IMPLEMENT_SERIALIZE(AudioManager)

namespace
{
void* KitMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE, const char*)
{
    // All three hooks use the same label and the same alignment of 16, since a block must be
    // resized and freed under the label it was allocated with.
    return MallocWithLabel(size, 16, kMemFMOD, kAllocateOptionNone, __FILE__, __LINE__);
}
void* KitMemoryRealloc(void* block, unsigned int size, FMOD_MEMORY_TYPE, const char*)
{
    return ReallocWithLabel(block, size, 16, kMemFMOD, kAllocateOptionNone, __FILE__, __LINE__);
}
void KitMemoryFree(void* block, FMOD_MEMORY_TYPE, const char*)
{
    FreeWithLabel(block, kMemFMOD);
}

// Why the kit refused sound data (clips made on the loading thread report from there).
void LogKitLine(const char* message)
{
    ErrorString(message);
}
} // namespace

void LogKitError(const char* text, FMOD_RESULT result)
{
    // Only logs; unlike CheckKitResult it leaves the last recorded error as it was.
    ErrorString(FormatString("%s. result=%d (%s)", text, (int)result, FMOD_ErrorString(result)).c_str());
}

AudioManager* GetAudioManagerPtr()
{
    return static_cast<AudioManager*>(GetManagerPtrFromContext(ManagerContext::kAudioManager));
}

AudioManager& GetAudioManager()
{
    // Needs an existing manager, because the pointer is used without a test. Code that may run
    // during start-up or shutdown uses GetAudioManagerPtr and checks for null.
    return *GetAudioManagerPtr();
}

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

AudioManager::~AudioManager()
{
    // Closing comes first, while the components' sounds, channels and units can still be released
    // against a live system; only then is the system object itself released.
    CloseAudioSystem();
    if (m_System != nullptr)
    {
        m_System->release();
        m_System = nullptr;
    }
    m_MicrophoneDevices.clear();
    // The nodes live inside components that may outlive the manager. Clearing unlinks them, so
    // none is left pointing at a list head that is gone.
    m_Sources.clear();
    m_PausedSources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    m_ReverbZones.clear();
}

void AudioManager::Reset()
{
    // Sets fields only. The kit hears of the values when PostLoad pushes them.
    Super::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_SpeedOfSound = 347.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    m_DSPBufferSize = 0;
    m_DisableAudio = false;
}

bool AudioManager::CheckKitResult(FMOD_RESULT result, const char* message)
{
    // Success leaves the last recorded error in place, so that error tells what failed last, not
    // whether the latest call worked. The bool result lets InitAudioSystem chain its steps with ||
    // and stop at the first failure.
    if (result == FMOD_OK)
        return true;
    RecordKitError(result);
    ErrorString((std::string(message) + FMOD_ErrorString(result)).c_str());
    return false;
}

void AudioManager::RecordKitError(FMOD_RESULT result)
{
    // Clips can be created on the loading thread, so an error may be recorded while another thread
    // reads it. Text and code change under one lock; the getters lock separately and may see two
    // different errors.
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    m_LastErrorString = FMOD_ErrorString(result);
    m_LastError = (int32_t)result;
}

// Returns a copy made under the lock, so the caller's text does not change when another error is
// recorded.
std::string AudioManager::GetLastKitErrorString() const
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    return m_LastErrorString;
}

int32_t AudioManager::GetLastKitError() const
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    return m_LastError;
}

FMOD::Sound* AudioManager::CreateSound(const char* nameOrData, FMOD_CREATESOUNDEXINFO& info, FMOD_MODE mode)
{
    if (m_System == nullptr)
        return nullptr;
    FMOD::Sound* sound = nullptr;
    const FMOD_RESULT result = m_System->createSound(nameOrData, mode, &info, &sound);
    if (result != FMOD_OK)
    {
        // Records the error without logging it, so a caller that gets null has to report it or
        // read it from the getters.
        RecordKitError(result);
        return nullptr;
    }
    // Sounds start out not looping, whatever mode they were created with.
    sound->setMode(FMOD_LOOP_OFF);
    return sound;
}

namespace
{
// One open of a download by the kit.
struct WWWAudioStreamState
{
    uint8_t flag;
    WWW* download;
    uint32_t position;
    uint32_t estimatedSize;
    // The clip plays the download while it arrives: the kit cannot seek it.
    bool downloadStream;
};
// The creation info's user data of a clip that plays its download while it arrives.
char s_DownloadStreamTag;

FMOD_RESULT WWWAudioStreamOpen(const char* name, int, unsigned int* fileSize, void** handle, void** userData)
{
    if (name == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The name is no text but the address of the WWW object, which CreateStreamedSound passes in
    // the name's place.
    WWW* download = reinterpret_cast<WWW*>(const_cast<char*>(name));
    // Holds the data lock so that size and progress belong to the same moment; every way out from
    // here must unlock.
    download->LockData();
    const size_t received = download->PeekSize();
    const float progress = download->GetProgress();
    // No byte yet, or no progress to estimate the size from (a size of infinity): not ready.
    if (received == 0 || !(progress > 0.0f))
    {
        download->UnlockData();
        return FMOD_ERR_NOTREADY;
    }
    // Scales the bytes received by the progress: 1000 bytes at 0.25 give an estimate of 4000.
    // Progress is capped at 1 so the estimate is not below what has arrived, and the result is
    // capped to fit 32 bits.
    const double estimate = (double)received * (1.0 / (double)std::min(progress, 1.0f));
    // On entry the user data is the value from the creation info. It has to be compared with the
    // tag before the state replaces it below.
    const bool stream = userData != nullptr && *userData == &s_DownloadStreamTag;
    WWWAudioStreamState* state =
        new WWWAudioStreamState{0, download, 0, (uint32_t)std::min(estimate, 4294967295.0), stream};
    *fileSize = state->estimatedSize;
    *handle = download;
    *userData = state;
    download->UnlockData();
    return FMOD_OK;
}

FMOD_RESULT WWWAudioStreamClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Frees the state made by the matching open. Each open has its own, so the same download can
    // be opened more than once with separate positions.
    delete static_cast<WWWAudioStreamState*>(userData);
    return FMOD_OK;
}

FMOD_RESULT WWWAudioStreamRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWAudioStreamState& state = *static_cast<WWWAudioStreamState*>(userData);
    state.download->LockData();
    const size_t received = state.download->PeekSize();
    // A seek may go up to the estimated size, past what has arrived. Without this test the
    // unsigned subtraction below would wrap to a huge count.
    if (state.position > received)
    {
        state.download->UnlockData();
        return FMOD_ERR_NOTREADY;
    }
    // With 10000 bytes received, position 8192 and a request for 4096, 1808 bytes are copied, the
    // position becomes 10000 and the short read is reported as end of file.
    const size_t count = std::min<size_t>(size, received - state.position);
    if (count > 0)
        std::memcpy(buffer, state.download->PeekData() + state.position, count);
    state.position += (uint32_t)count;
    *bytesRead = (unsigned)count;
    state.download->UnlockData();
    return count < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT WWWAudioStreamSeek(void* handle, unsigned int position, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    WWWAudioStreamState& state = *static_cast<WWWAudioStreamState*>(userData);
    // The limit is the size estimated at open, not the bytes received so far; a read from beyond
    // those answers not ready.
    if (state.downloadStream || position > state.estimatedSize)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    state.position = position;
    return FMOD_OK;
}
} // namespace

// The kit gets the address of the download and its callbacks go on using it, so the WWW object
// must outlive the opened file.
FMOD::Sound* AudioManager::CreateStreamedSound(WWW& download, bool is3D, int32_t type, int32_t format, int32_t frequency,
                                               int32_t channels, bool stream)
{
    if (m_System == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.numchannels = channels;
    info.defaultfrequency = frequency;
    info.format = (FMOD_SOUND_FORMAT)format;
    info.decodebuffersize = 16384;
    // Only the address of the tag matters; the open callback compares it and its content is not
    // read.
    info.userdata = stream ? &s_DownloadStreamTag : nullptr;
    info.suggestedsoundtype = (FMOD_SOUND_TYPE)type;
    info.useropen = &WWWAudioStreamOpen;
    info.userclose = &WWWAudioStreamClose;
    info.userread = &WWWAudioStreamRead;
    info.userseek = &WWWAudioStreamSeek;
    FMOD_MODE mode = is3D ? 0x50u : 0x48u;
    mode |= type == FMOD_SOUND_TYPE_RAW ? 0x4001002u : 0x4000002u;
    mode |= type == FMOD_SOUND_TYPE_MPEG ? FMOD_MPEGSEARCH : FMOD_IGNORETAGS;
    // A stream is decoded piece by piece while it plays; a sample is decoded into memory when it
    // is created.
    mode |= stream ? FMOD_CREATESTREAM : FMOD_CREATESAMPLE;
    return CreateSound(reinterpret_cast<const char*>(&download), info, mode);
}

FMOD::Sound* AudioManager::CreatePCMStream(AudioClip& clip, bool is3D)
{
    if (m_System == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = (int)sizeof(info);
    info.decodebuffersize = 4096;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    info.defaultfrequency = clip.GetFrequency();
    info.numchannels = clip.GetChannelCount();
    info.pcmreadcallback = &AudioClip::MoviePCMReadCallback;
    // The read callback finds its clip through this pointer, so the clip must live as long as the
    // sound.
    info.userdata = &clip;
    const OggMoviePlayer* movie = clip.GetMovieSource();
    const double duration = movie != nullptr ? (double)movie->GetDuration() : -1.0;
    const double bytes = 2.0 * duration * clip.GetFrequency() * clip.GetChannelCount() * (clip.GetBitsPerSample() / 8);
    // A clip without a movie has duration -1 and gets the largest length. The same value replaces
    // sizes that do not fit 32 bits, since converting such a double to unsigned would be
    // undefined.
    info.length = duration < 0.0 || bytes >= 4294967295.0 ? 0xFFFFFFFFu : (unsigned)bytes;
    return CreateSound(nullptr, info, is3D ? 0x60004D2u : 0x60004CAu);
}

// Works for a first start and for a reload: after CloseAudioSystem the system object still exists,
// so creation is skipped and the rest is set up again. It stops at the first step that fails.
bool AudioManager::InitAudioSystem()
{
    const std::string debugLevel = GetFirstValueForArgument("fmoddebuglevel");
    // Without the argument the level is 0, and atoi also turns text that is not a number into 0.
    FMOD_Debug_SetLevel((unsigned)(debugLevel.empty() ? 0 : std::atoi(debugLevel.c_str())));

    FMOD_SetLogCallback(&LogKitLine);
    if (m_System == nullptr)
    {
        // The kit accepts its memory hooks only before the first system is created, hence the
        // place inside this branch.
        FMOD_Memory_Initialize(nullptr, 0, &KitMemoryAlloc, &KitMemoryRealloc, &KitMemoryFree, FMOD_MEMORY_ALL);
        if (!CheckKitResult(FMOD_System_Create(&m_System), "FMOD failed to initialize ... "))
            return false;
    }
    // Also initialises the system, so the channel groups below can be created only after it.
    if (!SetupOutput())
        return false;
    if (!CheckKitResult(m_System->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to initialize ... "))
        return false;
    if (!CheckKitResult(m_System->setCallback(&AudioSystemDeviceCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckKitResult(m_System->set3DRolloffCallback(&AudioSource::RolloffCallback), "FMOD failed to setup channel callbacks ... "))
        return false;

    // Builds two chains under the master: FX_IgnoreVol holds FX_UseVol, and NoFX_IgnoreVol holds
    // NoFX_UseVol. Listener effects sit on FX_IgnoreVol and so reach both groups of the first
    // chain, while SetVolume touches just the inner group of each chain.
    const char* groupsMessage = "FMOD failed to setup channel groups ... ";
    if (!CheckKitResult(m_System->getMasterChannelGroup(&m_ChannelGroup_Master), groupsMessage) ||
        !CheckKitResult(m_System->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), groupsMessage) ||
        !CheckKitResult(m_System->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), groupsMessage) ||
        !CheckKitResult(m_System->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), groupsMessage) ||
        !CheckKitResult(m_System->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), groupsMessage) ||
        !CheckKitResult(m_ChannelGroup_Master->addGroup(m_ChannelGroup_FX_IgnoreVolume), groupsMessage) ||
        !CheckKitResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), groupsMessage) ||
        !CheckKitResult(m_ChannelGroup_Master->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), groupsMessage) ||
        !CheckKitResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), groupsMessage))
        return false;

    // Keeps the mode asked for, not the one SetupOutput may have lowered it to. Otherwise PostLoad
    // and SetSpeakerMode would see a difference on a limited device and reload every time.
    m_InitializedSpeakerMode = m_DefaultSpeakerMode;
    return true;
}

bool AudioManager::SetupOutput()
{
    int drivers = 0;
    if (!CheckKitResult(m_System->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... "))
        return false;
    // Without a device, or with audio disabled, the system still runs on the silent output, so the
    // other calls keep working. The output type must be chosen before init.
    if (drivers == 0 || m_DisableAudio)
    {
        if (!CheckKitResult(m_System->setOutput(FMOD_OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    FMOD_CAPS caps = 0;
    FMOD_SPEAKERMODE controlPanel = FMOD_SPEAKERMODE_STEREO;
    if (!CheckKitResult(m_System->getDriver(&driver), "FMOD failed to get driver capabilities ... ") ||
        !CheckKitResult(m_System->getDriverCaps(driver, &caps, nullptr, nullptr, &controlPanel),
                        "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverCaps = caps;
    m_SpeakerModeCaps = controlPanel;

    int32_t mode = m_DefaultSpeakerMode;
    // Takes the lower of the project's mode and the driver's: 5.1 on a driver set to stereo
    // becomes stereo. The SRS matrix mode is exempt and stays as asked.
    if (m_SpeakerModeCaps < mode && mode != FMOD_SPEAKERMODE_SRS5_1_MATRIX)
        mode = m_SpeakerModeCaps;
    m_InitializedSpeakerMode = mode;
    // The speaker mode must be set before init, so the fallback to stereo is tried here as well.
    if (m_System->setSpeakerMode((FMOD_SPEAKERMODE)mode) != FMOD_OK)
    {
        ErrorString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!CheckKitResult(m_System->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }
    const FMOD_INITFLAGS flags = HasArgument("fmodprofiler") ? FMOD_INIT_ENABLE_PROFILE : FMOD_INIT_NORMAL;
    // 100 is the most channels that can play at once, including those the kit keeps virtual.
    return CheckKitResult(m_System->init(100, flags, nullptr), "FMOD failed to initialize ... ");
}

// Releases the users of the system before closing it: sources, script filters and built-in
// effects, then the groups, then the clips' sounds. m_System stays set, because close leaves an
// object that can be initialised again.
void AudioManager::CloseAudioSystem()
{
    if (m_System != nullptr)
    {
        dynamic_array<Object*> sources(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_AudioSource, &sources, false);
        for (Object* source : sources)
            static_cast<AudioSource*>(source)->ReleaseKitObjects();
        ReleaseAllScriptFilterDSPs();
        ReleaseBuiltinEffects();
        FMOD::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                         &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
        for (FMOD::ChannelGroup** group : groups)
        {
            if (*group != nullptr)
                (*group)->release();
            *group = nullptr;
        }
        // The master group belongs to the system, so it is forgotten here but not released.
        m_ChannelGroup_Master = nullptr;
        dynamic_array<Object*> clips(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_AudioClip, &clips, false);
        for (Object* clip : clips)
            static_cast<AudioClip*>(clip)->ReleaseSounds();
        m_System->close();
    }
    // Stands outside the test, so the buffers are released even when no system was ever made.
    ReleaseScriptAudioBuffers();
}

// Rebuilds in order of dependence: clips get their sounds before the sources are loaded again,
// script filter units are made before the listeners connect them, and reverb zones come last.
void AudioManager::ReloadAudioSystem()
{
    CloseAudioSystem();
    InitAudioSystem();
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_AudioClip, &clips, false);
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->ReloadOrReadFromDisk();
    dynamic_array<Object*> sources(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_AudioSource, &sources, false);
    for (Object* source : sources)
        source->PostLoad(0);
    RecreateAllScriptFilterDSPs();
    m_Listeners.ForEach([](AudioListener& listener) { listener.ApplyFilters(); });
    m_ReverbZones.ForEach([](AudioReverbZone& zone) { zone.CreateReverb(); });
}

// Looks the components up by type instead of walking the manager's lists. Must run while the
// system is still open.
void AudioManager::ReleaseBuiltinEffects()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_AudioFilter, &found, false);
    for (Object* filter : found)
        static_cast<AudioFilter*>(filter)->ReleaseDSP();
    Object::FindObjectsOfType(ClassID_AudioReverbZone, &found, false);
    for (Object* zone : found)
        static_cast<AudioReverbZone*>(zone)->ReleaseReverb();
}

void AudioManager::SetSpeakerMode(int32_t mode)
{
    m_DefaultSpeakerMode = mode;
    // Compares with the mode last initialised, so setting the same mode again costs nothing, while
    // a real change reloads all audio at once.
    if (m_DefaultSpeakerMode != m_InitializedSpeakerMode)
        ReloadAudioSystem();
}

void AudioManager::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (m_System == nullptr)
    {
        InitAudioSystem();
        // A new system has nothing paused, so the flag starts over with it.
        m_IsPaused = false;
        if (m_System == nullptr)
            return;
    }
    if (m_DefaultSpeakerMode != m_InitializedSpeakerMode)
    {
        ReloadAudioSystem();
        if (m_System == nullptr)
            return;
    }
    // Volume and 3D settings are pushed after a possible reload, because the reload creates new
    // channel groups that do not have the volume.
    SetVolume(m_Volume);
    m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

void AudioManager::SetVolume(float volume)
{
    if (m_System == nullptr)
        return;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        m_ChannelGroup_FX_UseVolume->setVolume(volume);
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        m_ChannelGroup_NoFX_UseVolume->setVolume(volume);
    // Tracks what was sent to the groups; m_Volume, the project setting, is left alone. Without a
    // system the call has no effect at all.
    m_AppliedVolume = volume;
}

int32_t AudioManager::GetOutputRate() const
{
    int rate = 0;
    if (m_System != nullptr)
        m_System->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // 0 when there is no system, which GetDSPTime tests before it divides.
    return rate;
}

uint64_t AudioManager::GetDSPClock() const
{
    unsigned hi = 0, lo = 0;
    if (m_System != nullptr)
        m_System->getDSPClock(&hi, &lo);
    // Joins the two halves; hi = 1 and lo = 5 give 4294967301. Without a system the clock reads 0.
    return ((uint64_t)hi << 32) | lo;
}

double AudioManager::GetDSPTime() const
{
    const int32_t rate = GetOutputRate();
    if (rate <= 0)
        return 0.0;
    // While paused the clock is held at the moment the pause began, so the time stands still. At
    // 48000 Hz, a clock of 480000 with 96000 paused ticks gives 8 seconds.
    const uint64_t clock = m_IsPaused ? m_PauseStartClock : GetDSPClock();
    return (double)(clock - m_PausedDSPTicks) / (double)rate;
}

void AudioManager::SetPause(bool paused)
{
    // A repeated call must not pass: a second pause would move the start clock, and a second
    // resume would add the same pause to the total again.
    if (paused == m_IsPaused)
        return;
    m_IsPaused = paused;
    const uint64_t clock = GetDSPClock();
    if (paused)
    {
        m_PauseStartClock = clock;
        m_Sources.ForEach([this](AudioSource& source) {
            if (!source.IsPlaying())
                return;
            source.Pause();
            // Inserting the node takes it out of m_Sources. That is allowed inside ForEach, which
            // looks up the following node before the call.
            m_PausedSources.push_back(source.GetListNode());
        });
    }
    else
    {
        const uint64_t elapsed = clock - m_PauseStartClock;
        // Pauses add up over the run, so GetDSPTime leaves out all of them and not just the
        // latest.
        m_PausedDSPTicks += elapsed;
        m_PausedSources.ForEach([elapsed](AudioSource& source) {
            source.Play(0.0);
            FMOD::Channel* channel = source.GetMainChannel();
            if (channel == nullptr || (!source.HasScheduledStart() && !source.HasScheduledEnd()))
                return;
            // Scheduled starts and ends keep their distance to the music: later by the pause.
            for (FMOD_DELAYTYPE type : {FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END})
            {
                unsigned hi = 0, lo = 0;
                // An unset delay reads 0 and stays unset (moved, it would end the channel at once).
                if (channel->getDelay(type, &hi, &lo) != FMOD_OK || (hi == 0 && lo == 0))
                    continue;
                // A pause from clock 100000 to 148000 moves an end planned for 200000 to 248000.
                const uint64_t moved = (((uint64_t)hi << 32) | lo) + elapsed;
                channel->setDelay(type, (unsigned)(moved >> 32), (unsigned)moved);
            }
        });
    }
}

void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    // Listeners go first, so the sources are updated against this step's listener.
    m_Listeners.ForEach([](AudioListener& listener) { listener.FixedUpdate(); });
    m_Sources.ForEach([](AudioSource& source) { source.FixedUpdate(); });
}

void AudioManager::ScheduleSource(AudioSource& source, double start)
{
    source.SetRequestedStart(start);
    // A source queued twice before the next frame keeps its one place in the list and takes the
    // later start value.
    m_ScheduledSources.push_back(source.GetScheduledNode());
}

void AudioManager::ProcessScheduledSources()
{
    // Most frames schedule nothing: no kit call for the rate and the clock then.
    if (m_ScheduledSources.empty())
        return;
    const double rate = (double)GetOutputRate();
    const uint64_t clock = GetDSPClock();
    m_ScheduledSources.ForEach([&](AudioSource& source) {
        FMOD::Channel* channel = source.GetMainChannel();
        // A source that has lost its channel is skipped here and leaves the queue with the final
        // clear.
        if (channel == nullptr)
            return;
        const double start = source.GetRequestedStart();
        if (start != 0.0)
        {
            // A positive start is a time on the scale of GetDSPTime, a negative one a delay from
            // now. At 48000 Hz with no pauses so far, 2.0 means clock 96000 and -0.5 means 24000
            // ticks ahead; 0 sets no delay.
            const uint64_t startClock =
                start > 0.0 ? m_PausedDSPTicks + (uint64_t)(start * rate) : clock + (uint64_t)(-start * rate);
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(startClock >> 32), (unsigned)startClock);
            source.MarkScheduledStart();
        }
        const bool paused = source.IsPausedByScript() || (m_IsPaused && !source.GetIgnoreListenerPause());
        // The channel is released only after its delay is set; the other way round it could sound
        // before its start clock.
        channel->setPaused(paused);
        AddSource(source.GetListNode(), paused);
    });
    m_ScheduledSources.clear();
}

void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    // Comes first, so a source scheduled since the last frame is already in its list when the
    // sources are updated below.
    ProcessScheduledSources();
    // Must precede the reading of GetLastPosition below, or the sources would work with the
    // previous frame's position.
    m_Listeners.ForEach([](AudioListener& listener) { listener.Update(); });
    // The sources' channel calls (a few each a frame) take the kit's lock once between them; the
    // count of stale channel handles comes with it, after the blocks due were mixed.
    unsigned long long channelsEnded = 0;
    m_System->lockDSP(&channelsEnded);
    // Pose writes move the scene's stamp and leave it in the transforms written, which each settled
    // source checks up its own parents; the rest (parents, component lists) moves the structure's.
    const uint64_t stamp = ReadSceneWriteStamp();
    const uint64_t structure = ReadSceneStructureStamp();
    const AudioListener* listener = GetActiveListener();
    const Vector3f listenerAt = listener != nullptr ? listener->GetLastPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    SourcesWorld& world = m_SourcesWorld;
    // The serial goes up when the structure, the ended channels, the listener or its position
    // differ from the last frame, which tells the sources that shared conditions changed. The
    // position is compared bit by bit, so even a NaN counts as unchanged while it stays the same.
    if (structure != world.structure || channelsEnded != world.channelsEnded || listener != world.listener ||
        std::memcmp(&listenerAt, &world.listenerAt, sizeof(listenerAt)) != 0)
    {
        world.structure = structure;
        world.channelsEnded = channelsEnded;
        world.listener = listener;
        world.listenerAt = listenerAt;
        ++world.serial;
    }
    const uint64_t serial = world.serial;
    m_Sources.ForEach([serial, stamp](AudioSource& source) { source.UpdateInFrame(serial, stamp); });
    m_System->unlockDSP();
    m_ReverbZones.ForEach([](AudioReverbZone& zone) { zone.Update(); });
    // Last, so that the kit works with the positions and settings written during this frame.
    m_System->update();
}

AudioListener* AudioManager::GetActiveListener() const
{
    // The listener at the tail of the list is the active one; when it leaves, the one before it
    // takes over.
    AudioListNode<AudioListener>* node = m_Listeners.last();
    return node != nullptr ? node->GetOwner() : nullptr;
}

// Answers 1, the fixed step, when the object or any ancestor has a rigidbody, otherwise 2, the
// frame. A camera two levels below a rigidbody gets 1.
int32_t AudioManager::GetAutomaticUpdateMode(GameObject& gameObject)
{
    if (gameObject.QueryComponent(ClassID_Rigidbody) != nullptr)
        return 1;
    Transform* transform = static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        GameObject* owner = parent->GetGameObjectPtr();
        if (owner != nullptr && owner->QueryComponent(ClassID_Rigidbody) != nullptr)
            return 1;
    }
    return 2;
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                         const Vector3f& forward)
{
    if (m_System == nullptr)
        return;
    const FMOD_VECTOR p{position.x, position.y, position.z}, v{velocity.x, velocity.y, velocity.z},
        f{forward.x, forward.y, forward.z}, u{up.x, up.y, up.z};
    // The kit takes forward before up, the reverse of this method's parameters. Index 0 is the one
    // listener in use.
    m_System->set3DListenerAttributes(0, &p, &v, &f, &u);
}

FMOD::Channel* AudioManager::PlaySound(FMOD::Sound* sound, bool paused)
{
    if (m_System == nullptr)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    // A sound started during a global pause begins paused, even if the caller asked for it to
    // play.
    const FMOD_RESULT result = m_System->playSound(FMOD_CHANNEL_FREE, sound, paused || m_IsPaused, &channel);
    if (result != FMOD_OK)
    {
        RecordKitError(result);
        return nullptr;
    }
    return channel;
}

float AudioManager::GetCPUUsage() const
{
    float total = 0.0f;
    if (m_System != nullptr)
        m_System->getCPUUsage(nullptr, nullptr, nullptr, nullptr, &total);
    return total;
}

int32_t AudioManager::GetKitMemoryInUse() const
{
    int current = 0;
    // Counts the memory of the kit as a whole and not of one system, so it needs no test of
    // m_System.
    FMOD_Memory_GetStats(&current, nullptr, true);
    return current;
}
