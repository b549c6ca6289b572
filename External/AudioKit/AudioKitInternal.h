#pragma once
// The kit's inner records behind its handles; not for the kit's users.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "AudioKit/AudioKit.h"

namespace AudioKitDetail
{
// Through the memory hooks.
void* KitAlloc(size_t size, const char* where);
void* KitRealloc(void* memory, size_t size, const char* where);
void KitFree(void* memory, const char* where);
// The device setup with the output driver's devices counted in.
FMOD_DEVICESETUP CurrentSetup();
const FMOD_OUTPUTDRIVER* OutputDriver();

struct GroupState;

// The system's lock: recursive, taken by every kit call of the game's threads and by the mixing
// thread for a block. The game calls it for every channel setting every frame, so the free path is
// a compare-exchange and the release an exchange; a thread that finds it taken sleeps on it (futex).
class KitMutex
{
public:
    void lock()
    {
        const pthread_t self = pthread_self();
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        uint32_t expected = kFree;
        if (!m_State.compare_exchange_strong(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed))
            WaitForIt();
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
        if (m_AcquireHookArmed)
            m_AcquireHook(m_HookContext);
    }
    bool try_lock()
    {
        const pthread_t self = pthread_self();
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return true;
        }
        uint32_t expected = kFree;
        if (!m_State.compare_exchange_strong(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
        if (m_AcquireHookArmed)
            m_AcquireHook(m_HookContext);
        return true;
    }
    void unlock()
    {
        // The outermost release of an armed lock runs the hook first, still holding it.
        if (m_Depth == 1 && m_HookArmed)
        {
            m_HookArmed = false;
            m_Hook(m_HookContext);
        }
        if (--m_Depth > 0)
            return;
        m_Owner.store(pthread_t(), std::memory_order_relaxed);
        if (m_State.exchange(kFree, std::memory_order_release) == kWaitedFor)
            m_State.notify_one();
    }

    // A call for the next outermost release (once), armed and disarmed under the lock: the
    // sleeping mixer hears of a change by a call that may have made something to mix.
    void SetReleaseHook(void (*hook)(void*), void* context)
    {
        m_Hook = hook;
        m_HookContext = context;
    }
    void ArmReleaseHook(bool armed) { m_HookArmed = armed && m_Hook != nullptr; }
    // A call at every outermost taking of the lock while armed (armed and disarmed under the
    // lock), before the caller's own work: the mixing that callers do for the "no sound" output.
    void SetAcquireHook(void (*hook)(void*)) { m_AcquireHook = hook; }
    void ArmAcquireHook(bool armed) { m_AcquireHookArmed = armed && m_AcquireHook != nullptr; }

private:
    static constexpr uint32_t kFree = 0, kTaken = 1, kWaitedFor = 2;
    void WaitForIt()
    {
        // A short spin first: the other side's hold is mostly a channel call.
        for (int spin = 0; spin < 64; ++spin)
        {
            uint32_t expected = kFree;
            if (m_State.load(std::memory_order_relaxed) == kFree &&
                m_State.compare_exchange_weak(expected, kTaken, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            __builtin_ia32_pause();
        }
        while (m_State.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
            m_State.wait(kWaitedFor, std::memory_order_relaxed);
    }
    std::atomic<uint32_t> m_State{kFree};
    std::atomic<pthread_t> m_Owner{pthread_t()};
    int m_Depth = 0;
    void (*m_Hook)(void*) = nullptr;
    void (*m_AcquireHook)(void*) = nullptr;
    void* m_HookContext = nullptr;
    bool m_HookArmed = false;
    bool m_AcquireHookArmed = false;
};

// Bytes in memory read like a file by the decoders' callbacks.
struct MemoryFile
{
    const unsigned char* data;
    uint64_t size;
    uint64_t at;
    // Copies up to count bytes from the position on; the count copied.
    uint64_t Read(void* out, uint64_t count);
    // whence as fseek's; -1 for a target outside the bytes (the position stays).
    int64_t Seek(int64_t offset, int whence);
};

int BitsOf(FMOD_SOUND_FORMAT format);
// One sample of the format (little-endian) as a float in [-1, 1].
float DecodeSample(const unsigned char* p, FMOD_SOUND_FORMAT format);
// PCM of a format, channels and frequency.
struct PcmView
{
    const unsigned char* data = nullptr;
    uint64_t bytes = 0;
    int channels = 0;
    int frequency = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    // AIFF's samples: big-endian (but for AIFC "sowt"), and 8-bit ones signed.
    bool bigEndian = false;
    bool signed8 = false;
};
// One sample of the view's layout as a float in [-1, 1].
float DecodePcm(const unsigned char* p, const PcmView& view);
// A RIFF WAVE image with PCM or float data; every chunk size is checked against the image, except
// the data chunk's with headerOnly (a stream whose bytes are still to come).
FMOD_RESULT ParseWav(const unsigned char* image, uint64_t size, PcmView& view, bool headerOnly);
// An IFF "FORM" image of type "AIFF", or "AIFC" uncompressed ("NONE", or "sowt" little-endian).
// Every chunk size, the SSND offset and the frames the COMM chunk claims are checked against the
// image (the sound data's end not with headerOnly, once COMM has come); refusals are logged.
// FMOD_ERR_FORMAT for data refused; FMOD_ERR_FILE_EOF for an image that ends too soon (logged only
// without headerOnly: a stream's head may just be too short).
FMOD_RESULT ParseAiff(const unsigned char* image, uint64_t size, PcmView& view, bool headerOnly);
bool LooksLikeAiff(const unsigned char* bytes, uint64_t size);
// A line through the log callback (FMOD_SetLogCallback), when one is installed.
void KitLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Decoded frames growing through the memory hooks.
struct PcmBuffer
{
    float* data = nullptr;
    uint64_t frames = 0;
    size_t capacity = 0;
    int channels = 1;
    bool Append(const float* frames, uint64_t count);
    // At least one float, so a sound of no frames still owns data; false without memory.
    bool Finish();
    void Free();
};
// Whole decodes of the compressed formats; FMOD_ERR_FORMAT for data they refuse.
FMOD_RESULT DecodeMpeg(const unsigned char* bytes, uint64_t size, PcmBuffer& out, int& frequency);
FMOD_RESULT DecodeTracker(const unsigned char* bytes, uint64_t size, int rate, PcmBuffer& out);
bool LooksLikeTracker(const unsigned char* bytes, uint64_t size);
bool LooksLikeMpeg(const unsigned char* bytes, uint64_t size);

// The bytes a stream decodes: memory, or a file opened through the user-file callbacks.
struct StreamBytes
{
    const unsigned char* memory = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    void* handle = nullptr;
    void* userData = nullptr;
    // Bytes of the whole file (what the open reported: an estimate while a download arrives).
    uint64_t size = 0;
    // The position of the next byte read.
    uint64_t at = 0;
    // Bytes read ahead (to tell the format) from bytes that cannot seek back: read again first.
    std::vector<unsigned char> unread;
    // Whether the file seeks (memory always does).
    bool canSeek = true;
    // Fewer bytes than asked for: FMOD_OK at the end of the file, FMOD_ERR_NOTREADY while more
    // are to come (the file is not all there yet).
    FMOD_RESULT Read(void* out, uint64_t count, uint64_t& got);
    bool Seek(uint64_t position);
    void Close();
};

// Decodes a stream's frames on demand (one thread at a time: the stream thread, or the mixing
// thread of a non-real-time output).
struct StreamDecoder
{
    virtual ~StreamDecoder() = default;
    // Up to frames interleaved frames into out. FMOD_OK with got > 0; FMOD_ERR_FILE_EOF at the
    // end; FMOD_ERR_NOTREADY when the bytes have not arrived yet.
    virtual FMOD_RESULT Decode(float* out, uint32_t frames, uint32_t& got) = 0;
    // To the frame; false when the bytes cannot seek.
    virtual bool Seek(uint64_t frame) = 0;
    // The reads may wait a while for bytes still to come (on the stream thread only).
    bool wait = false;
};

// A sound decoded while it plays: the stream thread keeps a ring of decoded frames ahead of the
// voice, which takes them from it as it mixes.
struct StreamState
{
    StreamBytes bytes;
    StreamDecoder* decoder = nullptr;
    bool seekable = false;
    // Set before the sound goes: a decoder waiting for bytes gives up at once.
    std::atomic<bool> cancelled{false};

    // Under mutex: the ring and what the voice and the decoder tell each other.
    std::mutex mutex;
    std::vector<float> ring;
    uint32_t capacity = 0; // frames
    // Frames since the start (or the last seek), counted over loops: decoded, and let go by the voice.
    uint64_t written = 0;
    uint64_t consumed = 0;
    // A seek or restart makes decodes begun before it land nowhere.
    uint32_t generation = 0;
    int64_t seekTo = -1;
    bool ended = false;
    bool loop = false;
    // Frames of one pass, once the decoder has been through it.
    uint64_t passFrames = 0;
    uint64_t decodedThisPass = 0;
};
constexpr uint32_t kStreamRingFrames = 32768;

struct SoundState : FMOD::Sound
{
    FMOD::System::Impl* system = nullptr;
    float* data = nullptr; // interleaved float frames, through the memory hooks
    uint64_t frames = 0;
    int channels = 1;
    float frequency = 44100.0f;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_RAW;
    int bits = 16;
    FMOD_MODE mode = 0;
    void* userData = nullptr;
    // Null for a sound held decoded in memory; frames is then its length, or 0xFFFFFFFF unknown.
    StreamState* stream = nullptr;
    // The bytes of a lock in the sound's format, and where they start.
    std::vector<unsigned char> lockBytes;
    unsigned lockOffset = 0;
    bool locked = false;
};

// A new sound of the system with its shape; data and stream are the caller's to give.
inline SoundState* NewSoundState(FMOD::System::Impl* system, uint64_t frames, int channels, float frequency,
                                 FMOD_SOUND_FORMAT format, FMOD_SOUND_TYPE type, FMOD_MODE mode)
{
    SoundState* created = new SoundState();
    created->system = system;
    created->frames = frames;
    created->channels = channels;
    created->frequency = frequency;
    created->format = format;
    created->bits = BitsOf(format);
    created->type = type;
    created->mode = mode;
    return created;
}
// A stream sound (FMOD_CREATESTREAM) of Ogg Vorbis or WAV data from memory or user files;
// FMOD_ERR_UNSUPPORTED for data the streams do not decode (the caller decodes it whole), and
// FMOD_ERR_NOTREADY while a user file has too few bytes to tell its format.
FMOD_RESULT CreateStreamSound(FMOD::System::Impl& system, const unsigned char* memory, uint64_t memorySize,
                              const char* name, const FMOD_CREATESOUNDEXINFO* info, FMOD_MODE mode, SoundState*& out);
// A user stream whose frames come from the creation info's read callback.
FMOD_RESULT CreateCallbackStreamSound(FMOD::System::Impl& system, const FMOD_CREATESOUNDEXINFO& info, uint64_t frames,
                                      FMOD_MODE mode, SoundState*& out);
// The most bytes a PCM read callback is asked for at once (a script reader's array holds 4096 floats).
constexpr uint64_t kMaxUserReadBytes = 16384;
// Asks read for frames of the format, whole frames and at most kMaxUserReadBytes a call, and
// converts them to floats at out (scratch: the bytes); a refused block reads as silence. With
// framesRead (a stream), a block the callback is not ready for ends the reading there and
// framesRead tells the frames read before it. The last failing result, else FMOD_OK.
FMOD_RESULT ReadUserSamples(FMOD::Sound& sound, FMOD_SOUND_PCMREADCALLBACK read, FMOD_SOUND_FORMAT format, int channels,
                            float* out, uint64_t frames, std::vector<unsigned char>& scratch,
                            uint64_t* framesRead = nullptr);
// A sound from a named file: the creation info's file offset and length (0: to the end) give the
// range, read through the kit's own file callbacks (range lives through the creation).
struct NamedFileRange
{
    uint64_t offset;
    uint64_t length;
};
FMOD_CREATESOUNDEXINFO NamedFileInfo(const FMOD_CREATESOUNDEXINFO* info, NamedFileRange& range);
// Decodes into the ring until it is full, the bytes run out or the decoder ends; wait: the reads
// may wait a while for bytes still to come (the stream thread).
void FillStream(StreamState& stream, bool wait);
// Lets go of the sound's frames or stream (after the stream thread is outside it).
void FreeSoundData(FMOD::System::Impl& system, SoundState& sound);
// A voice starting the stream from its first frame again.
void RestartStream(StreamState& stream);
void SeekStream(StreamState& stream, uint64_t frame);

// The processing of a built-in unit (AudioKitEffects.cpp); the equations are in AudioKit.h.
struct EffectUnit
{
    virtual ~EffectUnit() = default;
    virtual int ParameterCount() const = 0;
    // The value after clamping into the parameter's range.
    virtual float SetParameter(int index, float value) = 0;
    virtual float GetParameter(int index) const = 0;
    virtual void Process(const float* in, float* out, unsigned frames, int channels, int rate) = 0;
};
std::unique_ptr<EffectUnit> CreateEffectUnit(FMOD_DSP_TYPE type, int rate);

struct DSPState : FMOD::DSP
{
    FMOD::System::Impl* system = nullptr;
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    bool bypass = false;
    GroupState* owner = nullptr;
    void* userData = nullptr;
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    std::unique_ptr<EffectUnit> effect;
};

struct ReverbState : FMOD::Reverb
{
    FMOD::System::Impl* system = nullptr;
    FMOD_VECTOR position{0, 0, 0};
    float minDistance = 0.0f, maxDistance = 0.0f;
    FMOD_REVERB_PROPERTIES properties = FMOD_PRESET_OFF;
    bool active = false;
};

struct GroupState : FMOD::ChannelGroup
{
    FMOD::System::Impl* system = nullptr;
    std::string name;
    GroupState* parent = nullptr;
    std::vector<GroupState*> children;
    std::vector<DSPState*> chain;
    float volume = 1.0f;
    bool mute = false;
    bool paused = false;
    // The last kTapFrames frames the group sent on (after its units and volume), once asked for.
    std::vector<float> tap;
    size_t tapWrite = 0;
    // The voices playing in the group for the block being mixed, in the voices' order.
    std::vector<int> mixList;
};

struct Voice
{
    uint32_t generation = 1;
    bool active = false;
    SoundState* sound = nullptr;
    GroupState* group = nullptr;
    double position = 0.0;
    float volume = 1.0f;
    float pan = 0.0f;
    float frequency = 44100.0f;
    bool mute = false;
    bool paused = false;
    FMOD_MODE mode = 0;
    bool hasStart = false;
    bool hasEnd = false;
    uint64_t startClock = 0;
    uint64_t endClock = 0;
    FMOD_VECTOR position3D{0, 0, 0};
    FMOD_VECTOR velocity3D{0, 0, 0};
    void* userData = nullptr;
    // Played by a DSP unit instead of a sound.
    DSPState* dsp = nullptr;
    int priority = 128;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    FMOD_VECTOR coneOrientation{0, 0, 0};
    float dopplerLevel = 1.0f;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    FMOD_REVERB_CHANNELPROPERTIES reverb{0, 0, 0, nullptr};
    // The last kTapFrames frames this channel added to the mix, once asked for.
    std::vector<float> tap;
    size_t tapWrite = 0;
};
constexpr size_t kTapFrames = 16384;
} // namespace AudioKitDetail

struct FMOD::System::Impl
{
    FMOD::System* owner = nullptr;
    int slot = 0;
    AudioKitDetail::KitMutex mutex;

    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    FMOD_OUTPUTTYPE openedOutput = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    int sampleRate = 0; // 0: the device's
    int rawOutputChannels = 2;
    int maxInputChannels = 6;
    unsigned bufferLength = 1024;
    int numBuffers = 4;
    unsigned streamBufferSize = 16384;
    FMOD_TIMEUNIT streamBufferUnit = FMOD_TIMEUNIT_RAWBYTES;
    FMOD_SYSTEM_CALLBACK callback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloff = nullptr;
    std::string outputFile = "fmodoutput.wav";

    bool initialised = false;
    int outputChannels = 2;
    int rate = 48000;
    uint64_t clock = 0;

    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    FMOD_VECTOR listenerPosition{0, 0, 0}, listenerVelocity{0, 0, 0}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};

    AudioKitDetail::GroupState* master = nullptr;
    std::vector<AudioKitDetail::GroupState*> groups;
    std::vector<AudioKitDetail::SoundState*> sounds;
    std::vector<AudioKitDetail::DSPState*> dsps;
    std::vector<AudioKitDetail::Voice> voices;
    // Channel handles gone stale (ended, stopped or taken for another sound) since the system was
    // made: a caller whose count is unchanged knows each handle it holds still names its voice.
    uint64_t channelsEnded = 0;
    void EndVoice(AudioKitDetail::Voice& voice)
    {
        voice.active = false;
        ++voice.generation;
        ++channelsEnded;
    }
    std::vector<AudioKitDetail::ReverbState*> reverbs;
    // The 3D reverbs' processor (made with the first zone), its input of channel sends, and the
    // zone that drove it last.
    std::unique_ptr<AudioKitDetail::EffectUnit> reverbUnit;
    std::vector<float> reverbSend;
    std::vector<float> reverbOut;
    std::vector<float> voiceScratch;
    AudioKitDetail::ReverbState* reverbDriver = nullptr;
    struct Recording
    {
        AudioKitDetail::SoundState* sound = nullptr;
        bool loop = false;
        bool active = false;
        uint64_t startClock = 0;
        uint64_t written = 0; // frames of the recording written so far (not wrapped)
    };
    Recording recordings[16];
    // Writes the frames the recordings reached by the clock; under the mutex.
    void AdvanceRecordings();
    void StopRecordingsOf(const AudioKitDetail::SoundState* sound);
    float reverbWeight = 0.0f;
    bool reverbMixing = false;
    // Picks the driving zone and its weight for the block; false when no zone is heard.
    bool Choose3DReverb();

    // Mix scratch, one buffer per group depth, and one for DSP output.
    std::vector<std::vector<float>> scratch;
    std::vector<float> dspScratch;
    std::vector<float> dspSource;

    std::vector<float> memoryOutput;
    FILE* wavFile = nullptr;
    uint64_t wavFrames = 0;

    std::thread mixer;
    // The stream thread and the streams it fills; the thread never takes the system's mutex.
    std::thread streamThread;
    std::mutex streamsMutex;
    std::condition_variable streamsWake;
    std::vector<AudioKitDetail::StreamState*> streams;
    AudioKitDetail::StreamState* streamBusy = nullptr;
    bool stopStreams = false;
    void RunStreamThread();
    void StartStreamThread();
    void StopStreamThread();
    // The non-real-time outputs decode on the mixing thread, before each block.
    void FillStreamsNow();
    // Out of the stream thread's list, once it is outside the stream.
    void UnlistStream(AudioKitDetail::StreamState* stream);
    // The resampled frames of a stream voice from its ring; true when the stream has ended.
    bool MixStreamVoice(AudioKitDetail::Voice& voice, float* dest, unsigned first, unsigned last, double step, float gain,
                        float left, float right, bool tapping);
    std::vector<float> streamWindow;
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopMixer = false;
    // The "no sound" mixer's pacing: block k is due (k + 1) blocks after mixStart. While nothing can
    // be heard or read from the mix it sleeps (mixerAsleep, under the mutex) until a call makes
    // something to mix (mixerWoken, under wakeMutex); the clock then counts the silent blocks it
    // skipped as though they were mixed.
    std::chrono::steady_clock::time_point mixStart;
    uint64_t pacedFrames = 0;
    bool mixerAsleep = false;
    bool mixerWoken = false;
    // While the mix runs no code of the kit's user but the rolloff callback (no unit of theirs, no
    // unit voice, stream or recording), the "no sound" blocks are mixed by whoever takes the lock
    // next after they are due (callersMix, under the mutex): each kit call sees the mix of every
    // block due before it, as a mixer on time would have left it, and the mixing thread wakes only
    // on its bound. A wake-up costs more CPU here than mixing a block of plain voices.
    bool callersMix = false;
    std::vector<float> pacedBlock;
    enum class Pacing
    {
        // A mixed block would not differ from a skipped one.
        Silent,
        // Blocks the callers may mix.
        Callers,
        // Blocks for the mixing thread, on time.
        Thread,
    };
    // Under the mutex. Silent unless a voice, a unit, a tap, a reverb or a recording is there.
    Pacing ChoosePacing() const;
    // Counts the blocks due by now that the sleeping mixer skipped into the clock; under the mutex.
    void CatchUpSkippedBlocks();
    static void OnReleaseWhileAsleep(void* context);
    // The "no sound" output's next block: mixed, counted, and the pacing chosen for the blocks
    // after it; under the mutex.
    void MixPacedBlock();
    // Mixes the blocks due by now while the callers mix; under the mutex.
    static void OnAcquireWhileCallersMix(void* context);
    // A call that may have put the kit user's code into the mix hands the blocks back to the
    // mixing thread; under the mutex.
    void MixMayRunUserCode();
    void WakeMixer();

    // Mixes frames into out (interleaved outputChannels), advancing the clock; under the mutex.
    void Mix(float* out, unsigned frames);
    // True when the group added to dest; destZero: dest holds nothing yet.
    bool MixGroup(AudioKitDetail::GroupState& group, float* dest, unsigned frames, size_t depth, bool destZero);
    void MixVoice(AudioKitDetail::Voice& voice, int index, float* dest, unsigned frames);
    void MixDSPVoice(AudioKitDetail::Voice& voice, float* dest, unsigned first, unsigned last, float left, float right,
                     float gain);
    // Gain, left and right pan gains and pitch factor of a voice for the next block.
    void Spatialise(AudioKitDetail::Voice& voice, int index, float& gain, float& left, float& right, double& doppler);
    // A free voice, or the one the priority rule lets go; -1 when none.
    int AllocateVoice();
    void Deliver(const float* data, unsigned frames);
    void StartOutput();
    void StopOutput();
    void RunMixerThread();
    static void PullFromDevice(void* context, float* frames, unsigned frameCount);
    bool deviceOpen = false;
    void ReleaseGroup(AudioKitDetail::GroupState* group);
    AudioKitDetail::Voice* FindVoice(const FMOD::Channel* handle);
    FMOD::Channel* HandleOf(int index) const;
};

namespace AudioKitDetail
{
// The record devices now (FMOD_SetRecordDevices).
std::vector<FMOD_RECORDDEVICE> RecordDevices();
// The live system of a slot (channel handles name their system by slot).
FMOD::System::Impl* SystemInSlot(int slot);
}
