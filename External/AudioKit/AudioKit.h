#pragma once
// The audio kit: a software mixer with the kit's handles, modes, result codes and error strings.
// A system owns a tree of channel groups under its master group; each group mixes its channels and
// child groups, runs its chain of DSP units, then applies its volume. Channels play sounds (PCM in
// memory, converted to float at creation) with linear resampling, a sample-accurate DSP clock with
// start and end delays, loop modes and pause. Outputs: "no sound" (a thread mixes in real time
// into nothing), and the non-real-time outputs that advance only by the sample counts the caller
// asks for, into memory or a WAV file.
// Streams (FMOD_CREATESTREAM, Ogg Vorbis or WAV from memory or user files) are decoded while they
// play: the stream thread keeps a ring of 32768 decoded frames ahead of the channel (the
// non-real-time outputs decode before each block instead, so their output does not depend on
// timing). A stream whose bytes have not arrived yet (a user file shorter than the size its open
// reported) starves: the channel is silent and keeps its position until they come. A stream plays on
// one channel at a time, from its start; looping and seeking need bytes that seek.
//
// Formulas:
// - DSP clock: the count of output sample frames mixed since init (64 bits, hi and lo words).
// - Resampler (linear): a channel's position p advances by step = frequency x pitch / output rate
//   per output frame; the value is s[i] + (s[i + 1] - s[i]) x (p - i) with i = floor(p); past the
//   last frame the next value is the first frame when looping, else 0.
// - Pan law (2D balance, full gain at the centre): for pan p in [-1, 1], left gain = min(1, 1 - p),
//   right gain = min(1, 1 + p). A mono sound feeds every output channel (left and right with the
//   pan gains, the others at 1); a sound with several channels feeds output channel i from its
//   channel i, and drops channels the output does not have.
// - Channel gain = volume (0 when muted); a group's mix is (channels + child groups) through its
//   DSP chain, times the group volume (0 when muted).
// - Delays: a channel with a DSP-clock start delay s is silent for output frames before s; with an
//   end delay e it stops at frame e (both exact to the frame).
// - 3D (mode FMOD_3D), once per mixed block: d = |source - listener|. Distance gain = the rolloff
//   callback's value clamped to 0..1, or without one min / max(min, min(d, max)) over the channel's
//   3D min and max distance. Cone: with a non-zero cone orientation o and a = the angle in degrees
//   between o and (listener - source), cone gain = 1 for a <= inside / 2, the outside volume for
//   a >= outside / 2, linear between. 3D pan p3 = ((source - listener) . r) / (d |r|) with the
//   listener's right r = up x forward (0 for d = 0); spread s (0..360 degrees) narrows it to
//   p3 x (1 - s / 180), so 180 is centred and 360 mirrored. Pan level l (0..1) blends the gains:
//   left = l x min(1, 1 - p3') + (1 - l) x min(1, 1 - pan), right likewise with 1 + p.
// - Doppler: with u = (listener - source) / d, c = 340 x distance factor and k = the system's doppler
//   scale x the channel's doppler level, vs = k (source velocity . u) and vl = k (listener velocity
//   . u), each clamped to -c/2..c/2; the channel's step is multiplied by (c - vl) / (c - vs).
// - Priority (0 most important .. 256): with every channel busy, playing takes over the busy
//   channel of the largest priority value when that value is at least the new sound's (128); its
//   handle goes stale.
// - Wave data and spectra: a channel keeps the last 16384 frames it added to the mix (after gains
//   and pan, per output channel) from the first getWaveData or getSpectrum call on it; earlier
//   frames read 0. getSpectrum (numValues a power of two, 64..8192) windows the last 2 x numValues
//   frames of one output channel, takes their discrete Fourier transform X and returns
//   |X[k]| / numValues for k < numValues (a full-scale sine on a bin reads 1 with the rectangle
//   window); bin k is k x rate / (2 x numValues) Hz.
// - A DSP played as a channel (playDSP) is a source: its read callback gets a block of zeros of the
//   output's channel count each mix and its output is the channel's signal (volume, pan per output
//   channel 0 and 1).
//
// Every call locks the system, so creation and release are safe from any thread, and a release of
// a DSP unit or sound waits until the mixer is outside it.
#include <cstddef>
#include <cstdint>

typedef unsigned int FMOD_MODE;
typedef unsigned int FMOD_TIMEUNIT;
typedef unsigned int FMOD_INITFLAGS;
typedef unsigned int FMOD_CAPS;
typedef unsigned int FMOD_MEMORY_TYPE;

enum FMOD_RESULT : int
{
    FMOD_OK = 0,
    FMOD_ERR_BADCOMMAND = 2,
    FMOD_ERR_CHANNEL_ALLOC = 10,
    FMOD_ERR_DSP_CONNECTION = 14,
    FMOD_ERR_DSP_FORMAT = 15,
    FMOD_ERR_DSP_NOTFOUND = 16,
    FMOD_ERR_FILE_BAD = 19,
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,
    FMOD_ERR_INITIALIZATION = 31,
    FMOD_ERR_INITIALIZED = 32,
    FMOD_ERR_INTERNAL = 33,
    FMOD_ERR_INVALID_FLOAT = 35,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_INVALID_POSITION = 38,
    FMOD_ERR_INVALID_SPEAKER = 39,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_NEEDS3D = 47,
    FMOD_ERR_NOTREADY = 54,
    FMOD_ERR_OUTPUT_CREATEBUFFER = 56,
    FMOD_ERR_OUTPUT_FORMAT = 59,
    FMOD_ERR_OUTPUT_INIT = 60,
    FMOD_ERR_TOOMANYCHANNELS = 77,
    FMOD_ERR_UNIMPLEMENTED = 78,
    FMOD_ERR_UNINITIALIZED = 79,
    FMOD_ERR_UNSUPPORTED = 80,
    FMOD_RESULT_COUNT = 96
};

// The kit's error text for a result code ("Unknown error." outside the table).
const char* FMOD_ErrorString(FMOD_RESULT result);

enum FMOD_OUTPUTTYPE : int
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0,
    FMOD_OUTPUTTYPE_UNKNOWN = 1,
    FMOD_OUTPUTTYPE_NOSOUND = 2,
    FMOD_OUTPUTTYPE_WAVWRITER = 3,
    FMOD_OUTPUTTYPE_NOSOUND_NRT = 4,
    FMOD_OUTPUTTYPE_WAVWRITER_NRT = 5,
    // Non-real-time into memory: the mixed frames are kept for getOutputBuffer.
    FMOD_OUTPUTTYPE_MEMORY_NRT = 6,
    // The machine's default device through the installed output driver, which pulls the mix.
    FMOD_OUTPUTTYPE_DEVICE = 7,
};

enum FMOD_SPEAKERMODE : int
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_SRS5_1_MATRIX = 7,
    FMOD_SPEAKERMODE_MYEARS = 8,
    FMOD_SPEAKERMODE_MAX = 9
};
// Output channels of a speaker mode (raw: the software format's count; matrix modes: 2).
int FMOD_SpeakerModeChannels(FMOD_SPEAKERMODE mode);

enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_AIFF = 2,
    FMOD_SOUND_TYPE_GCADPCM = 9,
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21,
    FMOD_SOUND_TYPE_XMA = 22,
};

enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_END_MS = 0,
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
};

enum : unsigned int
{
    FMOD_TIMEUNIT_MS = 1,
    FMOD_TIMEUNIT_PCM = 2,
    FMOD_TIMEUNIT_PCMBYTES = 4,
    FMOD_TIMEUNIT_RAWBYTES = 8,
};

enum : unsigned int
{
    FMOD_DEFAULT = 0,
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_LOOP_BIDI = 0x4,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_HARDWARE = 0x20,
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATESAMPLE = 0x100,
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200,
    FMOD_OPENUSER = 0x400,
    FMOD_OPENMEMORY = 0x800,
    FMOD_OPENRAW = 0x1000,
    FMOD_OPENONLY = 0x2000,
    FMOD_ACCURATETIME = 0x4000,
    FMOD_MPEGSEARCH = 0x8000,
    FMOD_NONBLOCKING = 0x10000,
    FMOD_UNIQUE = 0x20000,
    FMOD_UNICODE = 0x1000000,
    FMOD_IGNORETAGS = 0x2000000,
    FMOD_3D_CUSTOMROLLOFF = 0x4000000,
    FMOD_OPENMEMORY_POINT = 0x10000000,
};

enum : unsigned int
{
    FMOD_INIT_NORMAL = 0,
    FMOD_INIT_ENABLE_PROFILE = 0x20,
};

// Memory hook types: all of them.
enum : unsigned int
{
    FMOD_MEMORY_ALL = 0xFFFFFFFFu
};

enum FMOD_CHANNELINDEX : int
{
    FMOD_CHANNEL_FREE = -1,
    FMOD_CHANNEL_REUSE = -2,
};

enum FMOD_DSP_FFT_WINDOW : int
{
    FMOD_DSP_FFT_WINDOW_RECT = 0,
    FMOD_DSP_FFT_WINDOW_TRIANGLE = 1,
    FMOD_DSP_FFT_WINDOW_HAMMING = 2,
    FMOD_DSP_FFT_WINDOW_HANNING = 3,
    FMOD_DSP_FFT_WINDOW_BLACKMAN = 4,
    FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS = 5,
    FMOD_DSP_FFT_WINDOW_MAX = 6
};

enum FMOD_SYSTEM_CALLBACKTYPE : int
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
};

struct FMOD_VECTOR
{
    float x, y, z;
};

namespace AudioKitDetail
{
struct SoundState;
struct DSPState;
}

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
}

// What a channel sends to the reverb: levels in millibels (-10000 silent).
struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    FMOD::DSP* ConnectionPoint;
};

typedef FMOD::System FMOD_SYSTEM;
typedef FMOD::Channel FMOD_CHANNEL;
typedef FMOD::DSP FMOD_DSP;

typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type, const char* sourceString);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* block, unsigned int size, FMOD_MEMORY_TYPE type, const char* sourceString);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* block, FMOD_MEMORY_TYPE type, const char* sourceString);
typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
// Gain of a 3D channel at a distance; called on the mixer thread.
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD_CHANNEL* channel, float distance);

// What a DSP read callback gets: the unit and its user data.
struct FMOD_DSP_STATE
{
    FMOD_DSP* instance;
    void* plugindata;
};
// Reads length frames of inChannels from inBuffer and writes as many of outChannels to outBuffer.
// Custom units always get equal input and output counts.
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* state, float* inBuffer, float* outBuffer,
                                             unsigned int length, int inChannels, int outChannels);

struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels; // 0: the mix's channel count
    FMOD_DSP_READCALLBACK read;
    void* userdata;
};

// User files: the kit opens a sound by name through these instead of the file system.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* fileSize, void** handle,
                                              void** userData);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userData);
// Fewer bytes than asked for come with FMOD_ERR_FILE_EOF.
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead,
                                              void* userData);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int position, void* userData);

struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length; // bytes of data for FMOD_OPENMEMORY / FMOD_OPENRAW
    unsigned int fileoffset;
    int numchannels;
    int defaultfrequency;
    FMOD_SOUND_FORMAT format;
    unsigned int decodebuffersize;
    void* userdata;
    FMOD_SOUND_TYPE suggestedsoundtype;
    // With a name and these set, the bytes are read through them, 16384 at a time, then opened as
    // from memory.
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
};

// The machine's output devices as the kit sees them: the stand-in for the operating system's
// device list (a machine without sound hardware has none). Applies to systems initialised later.
struct FMOD_DEVICESETUP
{
    int driverCount = 0;
    // What the default driver reports as the control panel's speaker mode.
    FMOD_SPEAKERMODE controlPanelSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    FMOD_CAPS caps = 0;
    // Bit per speaker mode that setSpeakerMode refuses (FMOD_ERR_INVALID_SPEAKER).
    unsigned int refusedSpeakerModes = 0;
    // What the kit opens when the system's output is autodetect and a driver exists.
    FMOD_OUTPUTTYPE deviceOutput = FMOD_OUTPUTTYPE_MEMORY_NRT;
    int sampleRate = 48000;
    // What selecting a driver of a running system returns (a new device the kit cannot open).
    FMOD_RESULT switchResult = FMOD_OK;
};
// The setup a process starts with: its devices are those of the installed output driver.
constexpr int FMOD_DEVICES_OF_OUTPUT_DRIVER = -1;
void FMOD_SetDeviceSetup(const FMOD_DEVICESETUP& setup);

// The machine's sound device, installed by the platform layer. The kit counts a driver that
// cannot list its devices (count -1) as one device.
typedef void (*FMOD_OUTPUT_PULLCALLBACK)(void* context, float* frames, unsigned int frameCount);
struct FMOD_OUTPUTDRIVER
{
    int (*countDevices)();
    // Opens the default device, not yet running, for interleaved float frames of channels at about
    // rate. False when no device opens; openedRate is the rate the device runs at.
    bool (*open)(int rate, int channels, unsigned int blockFrames, FMOD_OUTPUT_PULLCALLBACK pull, void* context,
                 int* openedRate);
    // The device calls pull from its own thread for every block from now on.
    void (*start)();
    // Returns once pull is no longer running.
    void (*close)();
    // The kit hands the driver what to call when the machine's devices change (at installation).
    void (*setDevicesChangedNotice)(void (*notice)());
};
void FMOD_SetOutputDriver(const FMOD_OUTPUTDRIVER* driver);
// The output driver's notice that the machine's devices changed: every initialised system on the
// machine's devices raises its device-list callback. Main thread.
void FMOD_OutputDevicesChanged();
FMOD_DEVICESETUP FMOD_GetDeviceSetup();

FMOD_RESULT FMOD_Memory_Initialize(void* pool, int poolLength, FMOD_MEMORY_ALLOCCALLBACK alloc,
                                   FMOD_MEMORY_REALLOCCALLBACK realloc, FMOD_MEMORY_FREECALLBACK free,
                                   FMOD_MEMORY_TYPE typeMask);
// Bytes the kit holds through its memory hooks now and at most.
FMOD_RESULT FMOD_Memory_GetStats(int* currentAllocated, int* maxAllocated, bool blocking);
FMOD_RESULT FMOD_Debug_SetLevel(unsigned int level);
unsigned int FMOD_Debug_GetLevel();
FMOD_RESULT FMOD_System_Create(FMOD::System** system);

namespace FMOD
{
class System
{
public:
    FMOD_RESULT release();

    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getNumDrivers(int* numDrivers);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* minFrequency, int* maxFrequency,
                              FMOD_SPEAKERMODE* controlPanelSpeakerMode);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE mode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* mode);
    FMOD_RESULT setSoftwareFormat(int sampleRate, FMOD_SOUND_FORMAT format, int numOutputChannels,
                                  int maxInputChannels, int resampleMethod);
    FMOD_RESULT getSoftwareFormat(int* sampleRate, FMOD_SOUND_FORMAT* format, int* numOutputChannels,
                                  int* maxInputChannels, int* resampleMethod, int* bits);
    FMOD_RESULT setDSPBufferSize(unsigned int bufferLength, int numBuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferLength, int* numBuffers);
    FMOD_RESULT setStreamBufferSize(unsigned int fileBufferSize, FMOD_TIMEUNIT unit);
    FMOD_RESULT getStreamBufferSize(unsigned int* fileBufferSize, FMOD_TIMEUNIT* unit);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    // Where the WAV-writer outputs write (default "fmodoutput.wav").
    FMOD_RESULT setOutputFileName(const char* path);

    FMOD_RESULT init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData);
    FMOD_RESULT close();
    FMOD_RESULT update();
    FMOD_RESULT getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);
    FMOD_RESULT getChannelsPlaying(int* channels);

    FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    FMOD_RESULT get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    FMOD_RESULT get3DListenerAttributes(int listener, FMOD_VECTOR* position, FMOD_VECTOR* velocity,
                                        FMOD_VECTOR* forward, FMOD_VECTOR* up);

    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group);
    // A sound from memory (FMOD_OPENMEMORY with a WAV image or an Ogg Vorbis stream, recognised by
    // their first bytes whatever type is suggested; or FMOD_OPENRAW | FMOD_OPENMEMORY with
    // PCM of the info's format, channels and frequency), or an empty user sound (FMOD_OPENUSER).
    FMOD_RESULT createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, Sound** sound);
    FMOD_RESULT createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT playSound(FMOD_CHANNELINDEX index, Sound* sound, bool paused, Channel** channel);
    // The unit becomes the source of a new channel (removed from any group's chain first).
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX index, DSP* dsp, bool paused, Channel** channel);
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);

    // Non-real-time outputs: mixes exactly frames output frames now (in blocks of the DSP buffer
    // length, the last one shorter).
    FMOD_RESULT mixFrames(unsigned int frames);
    // Memory output: the frames mixed so far (interleaved output channels) and their count.
    FMOD_RESULT getOutputBuffer(const float** data, unsigned int* frames);
    FMOD_RESULT clearOutputBuffer();
    // The stand-in for the operating system's notice that the device list changed.
    FMOD_RESULT notifyDeviceListChanged();

    struct Impl;
    Impl* m_Impl = nullptr;

private:
    FMOD_RESULT InitLocked(int maxChannels);
    FMOD_RESULT MakeStream(const unsigned char* memory, uint64_t size, const char* name,
                           const FMOD_CREATESOUNDEXINFO* info, FMOD_MODE mode, Sound** sound);
    FMOD_RESULT StartVoice(FMOD_CHANNELINDEX index, AudioKitDetail::SoundState* sound, AudioKitDetail::DSPState* unit,
                           bool paused, Channel** channel);
    System() = default;
    ~System() = default;
    friend FMOD_RESULT(::FMOD_System_Create)(System** system);
};

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    // Leaves the parent: the group is mixed nowhere until a group adds it again.
    FMOD_RESULT disconnectOutputs();
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    // Appends the unit to the end of the group's chain (applied in chain order).
    FMOD_RESULT addDSP(DSP* dsp, void* connection);
    FMOD_RESULT getNumChannels(int* channels);
    FMOD_RESULT getName(char* name, int length);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT unit);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    FMOD_RESULT setUserData(void* data);
    FMOD_RESULT getUserData(void** data);

protected:
    Sound() = default;
    ~Sound() = default;
};

// Channel handles stay valid objects; once playback ended every call returns FMOD_ERR_INVALID_HANDLE.
class Channel
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT unit);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT unit);
    FMOD_RESULT setChannelGroup(ChannelGroup* group);
    FMOD_RESULT getChannelGroup(ChannelGroup** group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
    FMOD_RESULT setUserData(void* data);
    FMOD_RESULT getUserData(void** data);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    FMOD_RESULT get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume);
    FMOD_RESULT set3DConeOrientation(const FMOD_VECTOR* orientation);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT get3DDopplerLevel(float* level);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT get3DMinMaxDistance(float* minDistance, float* maxDistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT get3DPanLevel(float* level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT get3DSpread(float* angle);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    // The newest numValues (at most 16384) frames of one output channel the channel mixed.
    FMOD_RESULT getWaveData(float* array, int numValues, int channelOffset);
    FMOD_RESULT getSpectrum(float* array, int numValues, int channelOffset, FMOD_DSP_FFT_WINDOW window);

protected:
    Channel() = default;
    ~Channel() = default;
};

class DSP
{
public:
    // Waits until the mixer is outside the unit's read callback.
    FMOD_RESULT release();
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT remove();
    FMOD_RESULT setUserData(void* data);
    FMOD_RESULT getUserData(void** data);

protected:
    DSP() = default;
    ~DSP() = default;
};
} // namespace FMOD
