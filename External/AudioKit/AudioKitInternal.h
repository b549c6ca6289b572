#pragma once
// The kit's inner records behind its handles; not for the kit's users.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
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
    // The bytes of a lock in the sound's format, and where they start.
    std::vector<unsigned char> lockBytes;
    unsigned lockOffset = 0;
    bool locked = false;
};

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
    std::recursive_mutex mutex;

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
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopMixer = false;

    // Mixes frames into out (interleaved outputChannels), advancing the clock; under the mutex.
    void Mix(float* out, unsigned frames);
    void MixGroup(AudioKitDetail::GroupState& group, float* dest, unsigned frames, size_t depth);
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
