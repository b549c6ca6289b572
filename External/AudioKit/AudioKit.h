#pragma once
// The audio kit: a software mixer with the kit's handles, modes, result codes and error strings.
// A system owns a tree of channel groups under its master group; each group mixes its channels and
// child groups, runs its chain of DSP units, then applies its volume. Channels play sounds (PCM in
// memory, converted to float at creation) with linear resampling, a sample-accurate DSP clock with
// start and end delays, loop modes and pause. Outputs: "no sound" (a thread mixes in real time
// into nothing), and the non-real-time outputs that advance only by the sample counts the caller
// asks for, into memory or a WAV file.
// Streams (FMOD_CREATESTREAM, Ogg Vorbis, WAV or AIFF from memory or user files) are decoded while
// they play: the stream thread keeps a ring of 32768 decoded frames ahead of the channel (the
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
// - Built-in effect units (createDSPByType) and 3D reverbs: see "Effect units" below.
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
    FMOD_SOUND_TYPE_USER = 19,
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

// Effect units. Every unit processes each channel of its block on its own (the reverb mixes its
// wet path from the channels' mean), with per-channel state kept from block to block; n counts
// sample frames at the system's output rate fs. setParameter clamps the value into the parameter's
// range (a non-finite value gives FMOD_ERR_INVALID_FLOAT). A bypassed unit passes its input
// unchanged. mB(v) = 10^(v / 2000) turns millibels into a gain (-10000 and below: 0).
//
// - FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_TYPE_HIGHPASS (biquads of the audio cookbook): parameters
//   0 cutoff fc (10..22000 Hz, default 5000; used as min(fc, 0.49 fs)), 1 resonance Q (1..10,
//   default 1). With w = 2 pi fc / fs, a = sin(w) / (2 Q), c = cos(w):
//     low-pass:  b0 = b2 = (1 - c) / 2, b1 = 1 - c
//     high-pass: b0 = b2 = (1 + c) / 2, b1 = -(1 + c)
//     a0 = 1 + a, a1 = -2 c, a2 = 1 - a
//     y[n] = (b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]) / a0
//   A parameter change keeps the filter's history.
// - FMOD_DSP_TYPE_ECHO: 0 delay (10..5000 ms, default 500), 1 decay ratio g (0..1, default 0.5),
//   2 maximum channels (0..16, default 0, stored only), 3 dry mix (0..1, default 1), 4 wet mix
//   (0..1, default 1). With d = round(delay x fs / 1000) frames:
//     w[n] = x[n] + g w[n-d]       (the delay line, zero before the first frame)
//     y[n] = dry x[n] + wet w[n-d]
//   A new delay empties the line.
// - FMOD_DSP_TYPE_DISTORTION: 0 level L (0..1, default 0.5). With k = 2 L' / (1 - L') and
//   L' = min(L, 0.999):  y[n] = (1 + k) x[n] / (1 + k |x[n]|).
// - FMOD_DSP_TYPE_CHORUS: 0 dry mix (0..1, 0.5), 1..3 wet mix of taps 1..3 (0..1, 0.5 each),
//   4 delay D (0.1..100 ms, 40), 5 rate r (0..20 Hz, 0.8), 6 depth p (0..1, 0.03). Tap k (0, 1, 2)
//   reads the input t_k[n] = (D fs / 1000) (1 + p sin(2 pi r n / fs + 2 pi k / 3)) frames back,
//   between frames linearly: with i = floor(t), f = t - i,
//     x(n - t) = (1 - f) x[n-i] + f x[n-i-1]   (zero before the first frame)
//     y[n] = dry x[n] + sum_k wet_k x(n - t_k[n])
//   n counts from the unit's creation.
// - FMOD_DSP_TYPE_SFXREVERB: 0 dry level (-10000..0 mB, default 0), 1 room (-10000..0, -10000),
//   2 room HF (-10000..0, 0), 3 decay time T (0.1..20 s, 1), 4 decay HF ratio h (0.1..2, 0.5),
//   5 reflections level (-10000..1000 mB, -10000), 6 reflections delay (0..0.3 s, 0.02), 7 reverb
//   level (-10000..2000 mB, 0), 8 reverb delay (0..0.1 s, 0.04), 9 diffusion (0..100 %, 100),
//   10 density (0..100 %, 100), 11 HF reference (20..20000 Hz, 5000), 12 room LF (-10000..0 mB, 0),
//   13 LF reference (20..1000 Hz, 250). On the channels' mean m[n]:
//     lp_f(x): one-pole low-pass z[n] = (1 - e) x[n] + e z[n-1], e = exp(-2 pi f / fs)
//     l = lp_LFref(m), h = lp_HFref(m)
//     u[n] = mB(room) (mB(roomLF) l + (h - l) + mB(roomHF) (m - h))
//     early[n] = mB(reflections) u[n - R],  R = round(reflections delay x fs)
//     s[n] = u[n - R - V],  V = round(reverb delay x fs)
//     four combs i with L_i = round(fs x {0.0297, 0.0371, 0.0411, 0.0437}_i x (0.5 + density / 200)):
//       g_i = 10^(-3 L_i / (fs T)), gh_i = 10^(-3 L_i / (fs T h)),
//       d_i = h < 1 ? 1 - gh_i / g_i : 0
//       q_i[n] = (1 - d_i) c_i[n - L_i] + d_i q_i[n-1],   c_i[n] = s[n] + g_i q_i[n]
//     two all-passes j with M_j = round(fs x {0.005, 0.0017}_j), a = 0.7 x diffusion / 100:
//       v_0 = (c_0 + c_1 + c_2 + c_3) / 4,  v_{j+1}[n] = -a v_j[n] + v_j[n - M_j] + a v_{j+1}[n - M_j]
//     y_c[n] = mB(dry) x_c[n] + early[n] + mB(reverb) v_2[n]
//   Delay lines are sized for the largest settings at creation, so parameter changes never
//   allocate; a change of density empties the combs.
// 3D reverbs (createReverb): a zone at a position with a minimum and maximum distance and a
// properties record. For each mixed block, with d the listener's distance to an active zone, its
// weight is 1 for d <= min, 0 for d >= max, else (max - d) / (max - min). The zone of the largest
// weight (the first created on a tie; none when every weight is 0) drives the system's reverb: an
// SFX-reverb unit with dry level -10000 and the zone's Room, RoomHF, RoomLF, DecayTime,
// DecayHFRatio, Reflections, ReflectionsDelay, Reverb, ReverbDelay, Diffusion, Density,
// HFReference and LFReference, fed with every playing sound channel's mix times
// mB(channel reverb Room) (the channel's own signal, before its group's units and volume), and
// added to the master output times the weight.
enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,
    FMOD_DSP_TYPE_OSCILLATOR = 2,
    FMOD_DSP_TYPE_LOWPASS = 3,
    FMOD_DSP_TYPE_ITLOWPASS = 4,
    FMOD_DSP_TYPE_HIGHPASS = 5,
    FMOD_DSP_TYPE_ECHO = 6,
    FMOD_DSP_TYPE_FLANGE = 7,
    FMOD_DSP_TYPE_DISTORTION = 8,
    FMOD_DSP_TYPE_NORMALIZE = 9,
    FMOD_DSP_TYPE_PARAMEQ = 10,
    FMOD_DSP_TYPE_PITCHSHIFT = 11,
    FMOD_DSP_TYPE_CHORUS = 12,
    FMOD_DSP_TYPE_REVERB = 13,
    FMOD_DSP_TYPE_VSTPLUGIN = 14,
    FMOD_DSP_TYPE_WINAMPPLUGIN = 15,
    FMOD_DSP_TYPE_ITECHO = 16,
    FMOD_DSP_TYPE_SFXREVERB = 17,
};

// A reverb's properties: levels in millibels, times in seconds, references in Hz, diffusion and
// density in percent.
struct FMOD_REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};

// The kit's reverb presets, in the kit's order.
//                                    Inst Env  EnvDiff Room    RoomHF  RmLF DecTm   DecHF  DecLF Refl   RefDel  Revb   RevDel ModTm  ModDp  HFRef    LFRef  Diff    Dens    Flags
#define FMOD_PRESET_OFF              { 0, -1,  1.00f, -10000, -10000, 0,   1.00f,  1.00f, 1.0f,  -2602, 0.007f,   200, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f,   0.0f,   0.0f, 0x33f }
#define FMOD_PRESET_GENERIC          { 0,  0,  1.00f, -1000,  -100,   0,   1.49f,  0.83f, 1.0f,  -2602, 0.007f,   200, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_PADDEDCELL       { 0,  1,  1.00f, -1000,  -6000,  0,   0.17f,  0.10f, 1.0f,  -1204, 0.001f,   207, 0.002f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_ROOM             { 0,  2,  1.00f, -1000,  -454,   0,   0.40f,  0.83f, 1.0f,  -1646, 0.002f,    53, 0.003f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_BATHROOM         { 0,  3,  1.00f, -1000,  -1200,  0,   1.49f,  0.54f, 1.0f,   -370, 0.007f,  1030, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f,  60.0f, 0x3f }
#define FMOD_PRESET_LIVINGROOM       { 0,  4,  1.00f, -1000,  -6000,  0,   0.50f,  0.10f, 1.0f,  -1376, 0.003f, -1104, 0.004f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_STONEROOM        { 0,  5,  1.00f, -1000,  -300,   0,   2.31f,  0.64f, 1.0f,   -711, 0.012f,    83, 0.017f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_AUDITORIUM       { 0,  6,  1.00f, -1000,  -476,   0,   4.32f,  0.59f, 1.0f,   -789, 0.020f,  -289, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_CONCERTHALL      { 0,  7,  1.00f, -1000,  -500,   0,   3.92f,  0.70f, 1.0f,  -1230, 0.020f,    -2, 0.029f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_CAVE             { 0,  8,  1.00f, -1000,  0,      0,   2.91f,  1.30f, 1.0f,   -602, 0.015f,  -302, 0.022f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f }
#define FMOD_PRESET_ARENA            { 0,  9,  1.00f, -1000,  -698,   0,   7.24f,  0.33f, 1.0f,  -1166, 0.020f,    16, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_HANGAR           { 0, 10,  1.00f, -1000,  -1000,  0,  10.05f,  0.23f, 1.0f,   -602, 0.020f,   198, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_CARPETTEDHALLWAY { 0, 11,  1.00f, -1000,  -4000,  0,   0.30f,  0.10f, 1.0f,  -1831, 0.002f, -1630, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_HALLWAY          { 0, 12,  1.00f, -1000,  -300,   0,   1.49f,  0.59f, 1.0f,  -1219, 0.007f,   441, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_STONECORRIDOR    { 0, 13,  1.00f, -1000,  -237,   0,   2.70f,  0.79f, 1.0f,  -1214, 0.013f,   395, 0.020f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_ALLEY            { 0, 14,  0.30f, -1000,  -270,   0,   1.49f,  0.86f, 1.0f,  -1204, 0.007f,    -4, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_FOREST           { 0, 15,  0.30f, -1000,  -3300,  0,   1.49f,  0.54f, 1.0f,  -2560, 0.162f,  -229, 0.088f, 0.25f, 0.000f, 5000.0f, 250.0f,  79.0f, 100.0f, 0x3f }
#define FMOD_PRESET_CITY             { 0, 16,  0.50f, -1000,  -800,   0,   1.49f,  0.67f, 1.0f,  -2273, 0.007f, -1691, 0.011f, 0.25f, 0.000f, 5000.0f, 250.0f,  50.0f, 100.0f, 0x3f }
#define FMOD_PRESET_MOUNTAINS        { 0, 17,  0.27f, -1000,  -2500,  0,   1.49f,  0.21f, 1.0f,  -2780, 0.300f, -1434, 0.100f, 0.25f, 0.000f, 5000.0f, 250.0f,  27.0f, 100.0f, 0x1f }
#define FMOD_PRESET_QUARRY           { 0, 18,  1.00f, -1000,  -1000,  0,   1.49f,  0.83f, 1.0f, -10000, 0.061f,   500, 0.025f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_PLAIN            { 0, 19,  0.21f, -1000,  -2000,  0,   1.49f,  0.50f, 1.0f,  -2466, 0.179f, -1926, 0.100f, 0.25f, 0.000f, 5000.0f, 250.0f,  21.0f, 100.0f, 0x3f }
#define FMOD_PRESET_PARKINGLOT       { 0, 20,  1.00f, -1000,  0,      0,   1.65f,  1.50f, 1.0f,  -1363, 0.008f, -1153, 0.012f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f }
#define FMOD_PRESET_SEWERPIPE        { 0, 21,  0.80f, -1000,  -1000,  0,   2.81f,  0.14f, 1.0f,    429, 0.014f,  1023, 0.021f, 0.25f, 0.000f, 5000.0f, 250.0f,  80.0f,  60.0f, 0x3f }
#define FMOD_PRESET_UNDERWATER       { 0, 22,  1.00f, -1000,  -4000,  0,   1.49f,  0.10f, 1.0f,   -449, 0.007f,  1700, 0.011f, 1.18f, 0.348f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f }
#define FMOD_PRESET_DRUGGED          { 0, 23,  0.50f, -1000,  0,      0,   8.39f,  1.39f, 1.0f,   -115, 0.002f,   985, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f }
#define FMOD_PRESET_DIZZY            { 0, 24,  0.60f, -1000,  -400,   0,  17.23f,  0.56f, 1.0f,  -1713, 0.020f,  -613, 0.030f, 0.25f, 0.310f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f }
#define FMOD_PRESET_PSYCHOTIC        { 0, 25,  0.50f, -1000,  -151,   0,   7.56f,  0.91f, 1.0f,   -626, 0.020f,   774, 0.030f, 0.25f, 0.000f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1f }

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
class Reverb;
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
typedef FMOD::Sound FMOD_SOUND;
// User sounds (FMOD_OPENUSER) whose samples the program supplies: asked for length bytes in the
// sound's format, and told where the next read starts when a voice seeks or loops.
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD_SOUND* sound, void* data, unsigned int length);
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD_SOUND* sound, int subsound, unsigned int position,
                                                    FMOD_TIMEUNIT unit);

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
    // A user sound with a read callback takes its samples from it: a sample reads them all when
    // it is made, a stream (FMOD_CREATESTREAM) on the stream thread as it plays. The sound's user
    // data is the info's from the start, so the callbacks find it during the creation.
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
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

// Record-driver capability bits: the sample formats a capture device delivers.
enum : unsigned int
{
    FMOD_CAPS_OUTPUT_FORMAT_PCM8 = 0x8,
    FMOD_CAPS_OUTPUT_FORMAT_PCM16 = 0x10,
    FMOD_CAPS_OUTPUT_FORMAT_PCM24 = 0x20,
    FMOD_CAPS_OUTPUT_FORMAT_PCM32 = 0x40,
    FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT = 0x80,
};
// The machine's capture devices as the kit sees them: a stand-in for the operating system's list
// (the kit opens no real capture device). A recording into a sound of frequency f advances with
// the DSP clock: after k mixed output frames at rate r since recordStart, the record position is
// floor(k x f / r) frames (modulo the sound's length when looping; a recording without loop stops
// at the end), and frame i of the recording holds signal(context, i) on every channel.
struct FMOD_RECORDDEVICE
{
    char name[64];
    FMOD_CAPS caps;
    int minFrequency;
    int maxFrequency;
    float (*signal)(void* context, uint64_t frame);
    void* context;
};
// Copies up to 16 devices; applies to every system at once (recordings of devices that are gone stop).
void FMOD_SetRecordDevices(const FMOD_RECORDDEVICE* devices, int count);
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
// Where the kit tells why it refused sound data, a line per refusal (null: untold). Called on the
// thread that made the sound.
typedef void (*FMOD_LOG_CALLBACK)(const char* message);
void FMOD_SetLogCallback(FMOD_LOG_CALLBACK callback);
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
    // A sound from memory (FMOD_OPENMEMORY with a WAV or AIFF image or an Ogg Vorbis stream, recognised by
    // their first bytes whatever type is suggested; or FMOD_OPENRAW | FMOD_OPENMEMORY with
    // PCM of the info's format, channels and frequency), or an empty user sound (FMOD_OPENUSER).
    FMOD_RESULT createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, Sound** sound);
    FMOD_RESULT createDSP(const FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    // A built-in effect unit with its default parameters (FMOD_ERR_UNSUPPORTED for a type the kit
    // has no unit of).
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    // A 3D reverb zone: inactive, at the origin, distances 0 and 0, the off preset.
    FMOD_RESULT createReverb(Reverb** reverb);
    FMOD_RESULT playSound(FMOD_CHANNELINDEX index, Sound* sound, bool paused, Channel** channel);
    // The unit becomes the source of a new channel (removed from any group's chain first).
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX index, DSP* dsp, bool paused, Channel** channel);
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    // Holds the system's lock (the mixer's too) until unlockDSP: a run of calls from one thread
    // then takes it once, each call's own taking being the recursive one. Pairs, on one thread.
    // channelsEnded, when given: how many channel handles have gone stale (ended, stopped, taken
    // for another sound) since the system was made, read under the lock once the blocks due are
    // mixed; while it stays the same, every handle the caller holds still names its voice.
    FMOD_RESULT lockDSP(unsigned long long* channelsEnded = nullptr);
    FMOD_RESULT unlockDSP();

    // Capture: drivers are the record devices set with FMOD_SetRecordDevices.
    FMOD_RESULT getRecordNumDrivers(int* numDrivers);
    // The name, cut to nameLength - 1 bytes and terminated.
    FMOD_RESULT getRecordDriverInfo(int id, char* name, int nameLength);
    FMOD_RESULT getRecordDriverCaps(int id, FMOD_CAPS* caps, int* minFrequency, int* maxFrequency);
    // Records into a user-created sound (FMOD_ERR_INVALID_PARAM for another) from its start,
    // replacing a recording the driver already makes.
    FMOD_RESULT recordStart(int id, Sound* sound, bool loop);
    FMOD_RESULT recordStop(int id);
    FMOD_RESULT getRecordPosition(int id, unsigned int* position);
    FMOD_RESULT isRecording(int id, bool* recording);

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
    // Enters a stream sound made for this system into its sounds and the stream thread's list.
    void ListStream(AudioKitDetail::SoundState* created, Sound** sound);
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
    // As a channel's, over what the group sends on to its parent (after its units and volume).
    FMOD_RESULT getWaveData(float* array, int numValues, int channelOffset);
    FMOD_RESULT getSpectrum(float* array, int numValues, int channelOffset, FMOD_DSP_FFT_WINDOW window);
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
    // The sample bytes [offset, offset + length) in the sound's own format (whole samples), for
    // reading and writing until unlock; past the end the range wraps to the start, which gives a
    // second region (ptr2, len2; else null and 0). One lock at a time; not for streams. 8-bit
    // samples are signed here (raw 8-bit data is read unsigned at creation, as in WAV files).
    FMOD_RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                     unsigned int* len2);
    // Stores the regions' bytes back: integer samples v of b bits become v x 2^-(b-1).
    FMOD_RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);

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
    // Either may be null.
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity);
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
    // Built-in units only (FMOD_ERR_INVALID_PARAM for an index the unit does not have).
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value);
    FMOD_RESULT getNumParameters(int* count);
    // FMOD_DSP_TYPE_UNKNOWN for units made from a description.
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);

protected:
    DSP() = default;
    ~DSP() = default;
};

class Reverb
{
public:
    FMOD_RESULT release();
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float minDistance, float maxDistance);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* minDistance, float* maxDistance);
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);

protected:
    Reverb() = default;
    ~Reverb() = default;
};
} // namespace FMOD
