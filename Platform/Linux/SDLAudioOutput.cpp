#include "Platform/Linux/SDLAudioOutput.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/Linux/OnDemandLibrary.h"
#include "Platform/Linux/SDLEventPump.h"

namespace
{
std::mutex s_Mutex;
bool s_AudioStarted = false;
bool s_AudioFailed = false;
SDL_AudioDeviceID s_Device = 0;
FMOD_OUTPUT_PULLCALLBACK s_Pull = nullptr;
void* s_Context = nullptr;

std::atomic<void (*)()> s_DevicesChanged{nullptr};

// The subsystem's start or stop running on a thread of its own (see the header), and what the start
// answered. Joined under s_BackgroundMutex by the first caller that needs the subsystem settled.
std::mutex s_BackgroundMutex;
std::thread* s_Background = nullptr;
// under s_Mutex once joined: 1 none, 0 started, -1 failed, 2 started, found no output device and
// stopped again
int s_BackgroundStartResult = 1;
constexpr int kStartedWithoutDevices = 2;

void FinishBackgroundWork()
{
    std::lock_guard<std::mutex> lock(s_BackgroundMutex);
    if (s_Background == nullptr)
        return;
    s_Background->join();
    delete s_Background;
    s_Background = nullptr;
}

// Output devices plugged in or taken away: the kit's systems on the machine's devices hear of it.
bool OnDeviceEvent(const SDL_Event& event, void*)
{
    if ((event.type == SDL_AUDIODEVICEADDED || event.type == SDL_AUDIODEVICEREMOVED) && event.adevice.iscapture == 0)
        if (void (*notice)() = s_DevicesChanged.load())
            notice();
    return false;
}

// SDL starts its events with its audio: it must not take SIGINT and SIGTERM, which are the
// player's (they ask the game to quit), as with the video.
int InitAudioSubSystem()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO);
}

// SDL's audio subsystem, started once; false when it cannot start (no library, no driver).
bool StartAudio()
{
    // After the zero count found beside the caller, an open starts afresh.
    if (s_BackgroundStartResult == kStartedWithoutDevices)
        s_BackgroundStartResult = 1;
    if (!s_AudioStarted && !s_AudioFailed)
    {
        const int started = s_BackgroundStartResult != 1 ? s_BackgroundStartResult : InitAudioSubSystem();
        s_BackgroundStartResult = 1;
        if (started == 0)
        {
            s_AudioStarted = true;
            SDLEventPump::AddHandler(&OnDeviceEvent, nullptr, SDLEventPump::kOrderInput);
        }
        else
            s_AudioFailed = true;
    }
    return s_AudioStarted;
}

int CountDevices()
{
    FinishBackgroundWork();
    std::lock_guard<std::mutex> lock(s_Mutex);
    // The kit asks for the count with most calls on the machine's devices: the zero found beside
    // the caller stands until a device is opened or the output shut down.
    if (s_BackgroundStartResult == kStartedWithoutDevices)
        return 0;
    if (!StartAudio())
        return 0;
    // Drivers without a device list (the disk writer among them) answer -1: one device.
    return SDL_GetNumAudioDevices(0);
}

int s_Channels = 2;

void SDLCALL FillFrames(void*, Uint8* stream, int length)
{
    s_Pull(s_Context, reinterpret_cast<float*>(stream), (unsigned)length / (unsigned)(sizeof(float) * s_Channels));
}

bool Open(int rate, int channels, unsigned blockFrames, FMOD_OUTPUT_PULLCALLBACK pull, void* context, int* openedRate)
{
    FinishBackgroundWork();
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Device != 0 || pull == nullptr || channels <= 0 || channels > 8 || !StartAudio())
        return false;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = (Uint8)channels;
    wanted.samples = (Uint16)(blockFrames > 0 && blockFrames <= 8192 ? blockFrames : 1024);
    wanted.callback = &FillFrames;
    SDL_AudioSpec obtained{};
    s_Pull = pull;
    s_Context = context;
    s_Channels = channels;
    // The format and channel count are the kit's; SDL converts when the device differs.
    s_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (s_Device == 0)
        return false;
    if (openedRate != nullptr)
        *openedRate = obtained.freq;
    return true;
}

// The device calls below run without our lock: the device's thread holds the device's lock while it
// pulls from the kit, and the kit's callers may be waiting for ours.
void Start()
{
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        device = s_Device;
    }
    if (device != 0)
        SDL_PauseAudioDevice(device, 0);
}

void Close()
{
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        device = s_Device;
        s_Device = 0;
    }
    // Waits for a block being filled.
    if (device != 0)
        SDL_CloseAudioDevice(device);
}

void SetDevicesChangedNotice(void (*notice)())
{
    s_DevicesChanged = notice;
}

const FMOD_OUTPUTDRIVER s_Driver{&CountDevices, &Open, &Start, &Close, &SetDevicesChangedNotice};
} // namespace

const FMOD_OUTPUTDRIVER* GetSDLAudioOutputDriver()
{
    return &s_Driver;
}

namespace
{
void StopAudio()
{
    Close();
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_AudioStarted)
    {
        // SDL unloads the driver's libraries; leak reports still need their symbols.
        KeepLoadedLibrariesMapped();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s_AudioStarted = false;
    s_AudioFailed = false;
}
} // namespace

void PrestartSDLAudioOutput()
{
    FinishBackgroundWork();
    std::lock_guard<std::mutex> lock(s_BackgroundMutex);
    {
        std::lock_guard<std::mutex> audio(s_Mutex);
        if (s_AudioStarted || s_AudioFailed || s_BackgroundStartResult != 1)
            return;
    }
    // Holds s_Mutex while it starts: a device count asked for meanwhile waits for the answer.
    s_Background = new std::thread([] {
        std::lock_guard<std::mutex> audio(s_Mutex);
        s_BackgroundStartResult = InitAudioSubSystem() == 0 ? 0 : -1;
        // Without an output device the kit plays no sound, and nothing needs the subsystem's
        // threads (ALSA's hot-plug watcher wakes ten times a second): it stops here, beside the
        // caller, and the counts answer the zero found.
        if (s_BackgroundStartResult == 0 && SDL_GetNumAudioDevices(0) == 0)
        {
            KeepLoadedLibrariesMapped();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            s_BackgroundStartResult = kStartedWithoutDevices;
        }
    });
}

void BeginSDLAudioOutputShutdown()
{
    FinishBackgroundWork();
    std::lock_guard<std::mutex> lock(s_BackgroundMutex);
    {
        std::lock_guard<std::mutex> audio(s_Mutex);
        if (!s_AudioStarted)
            return;
        // The event handler belongs to the thread that pumps the events.
        SDLEventPump::RemoveHandler(&OnDeviceEvent, nullptr);
    }
    s_Background = new std::thread(&StopAudio);
}

void ShutdownSDLAudioOutput()
{
    FinishBackgroundWork();
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (s_AudioStarted)
            SDLEventPump::RemoveHandler(&OnDeviceEvent, nullptr);
        // A start that nobody asked about: stopped like one that was.
        if (s_BackgroundStartResult == 0)
            s_AudioStarted = true;
        s_BackgroundStartResult = 1;
    }
    StopAudio();
}
