/*
 * Mixes playing voices into blocks of float frames and carries the API calls that steer them. Mix
 * lists the unpaused voices by group, walks the group tree from the master, adds the 3D reverb and
 * advances the clock by the block's length. Finished blocks go to a device callback, a wav file or
 * memory, or are dropped when there is no sound output. Calls and mixing share one system lock,
 * and without sound output taking or releasing that lock may itself mix due blocks or wake the
 * mixer thread. Channel calls resolve a packed handle to a voice first, since that voice may have
 * ended.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <signal.h>

#include "AudioKit/AudioKit.h"
#include "AudioKit/AudioKitInternal.h"

using namespace AudioKitDetail;
using FMOD::System;

namespace
{
// Taking this lock can do more than exclude others: while the callers mix, the acquire hook first
// mixes the blocks that are due, so even a getter may move the clock and end voices before its own
// body runs.
typedef std::lock_guard<KitMutex> MixLock;

// A channel pointer is used here as a packed number and is not read through. Bits 20 to 27 carry
// the system's slot: a value of 0x00300005 shifted right by 20 gives slot 3.
System::Impl* SystemOfHandle(const void* handle)
{
    return SystemInSlot((int)(((uint64_t)(uintptr_t)handle >> 20) & 0xFF));
}

// Runs body on the channel's voice under its system's lock; stale handles give invalid handle.
template<class Body>
FMOD_RESULT WithVoice(const FMOD::Channel* handle, Body body)
{
    System::Impl* system = SystemOfHandle(handle);
    // A null handle unpacks to slot 0, which may hold a live system, so null has to be refused
    // separately from a missing system.
    if (handle == nullptr || system == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    MixLock lock(system->mutex);
    // The lookup happens under the lock and body runs before it is released, so the voice cannot
    // be ended by another thread between the check and its use.
    Voice* voice = system->FindVoice(handle);
    if (voice == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    return body(*voice, *system);
}

void WriteLE32(FILE* file, uint32_t v)
{
    const unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
    std::fwrite(b, 1, 4, file);
}
void WriteLE16(FILE* file, uint16_t v)
{
    const unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
    std::fwrite(b, 1, 2, file);
}

// A float WAV header for frames of the output; rewritten with the real sizes at close.
void WriteWavHeader(FILE* file, int channels, int rate, uint64_t frames)
{
    // The cap keeps 36 + dataBytes within the header's 32-bit size field when a recording grows
    // past 4 GB. As a normal case, 48000 stereo frames give 48000 x 2 x 4 = 384000 data bytes and
    // a RIFF size of 384036.
    const uint32_t dataBytes = (uint32_t)std::min<uint64_t>(frames * channels * 4, 0xFFFFFFF0u - 36);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, file);
    WriteLE32(file, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    // In the WAV layout this is the length of the format chunk's body, and the 3 after it is the
    // code for IEEE float samples. The whole header comes to 44 bytes whatever the values, so
    // rewriting it never touches the samples behind it.
    WriteLE32(file, 16);
    WriteLE16(file, 3);
    WriteLE16(file, (uint16_t)channels);
    WriteLE32(file, (uint32_t)rate);
    WriteLE32(file, (uint32_t)(rate * channels * 4));
    WriteLE16(file, (uint16_t)(channels * 4));
    WriteLE16(file, 32);
    std::fwrite("data", 1, 4, file);
    WriteLE32(file, dataBytes);
    // Back to the end, so that the blocks written next are appended after the header instead of
    // over the samples.
    std::fseek(file, 0, SEEK_END);
}
} // namespace

namespace
{
float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const FMOD_VECTOR& a)
{
    return std::sqrt(Dot(a, a));
}

// Records what a voice added to the mix, once its tap was asked for.
inline void Record(Voice& voice, const float* values, int outChannels)
{
    if (voice.tap.empty())
        return;
    // The tap is a ring of kTapFrames frames, each outChannels floats wide. tapWrite is the frame
    // to be written next, which is also the oldest one held; ReadTap counts back from it.
    std::memcpy(voice.tap.data() + voice.tapWrite * (size_t)outChannels, values, sizeof(float) * (size_t)outChannels);
    voice.tapWrite = (voice.tapWrite + 1) % kTapFrames;
}
} // namespace

// Turns a voice's settings into one gain, a left and a right factor and a playback rate factor,
// once per block. A 2D voice needs only mute, volume and pan. A 3D voice multiplies its gain by
// distance and cone attenuation, replaces or blends its pan with the direction of the source, and
// gets its rate factor from the two velocities.
void System::Impl::Spatialise(Voice& voice, int index, float& gain, float& left, float& right, double& doppler)
{
    gain = voice.mute ? 0.0f : voice.volume;
    // The pan lowers the far side and leaves the near side at full level: 0 gives 1 and 1, while
    // 0.5 gives left 0.5 and right 1.
    left = std::min(1.0f, 1.0f - voice.pan);
    right = std::min(1.0f, 1.0f + voice.pan);
    doppler = 1.0;
    if ((voice.mode & FMOD_3D) == 0)
        return;
    const FMOD_VECTOR toSource{voice.position3D.x - listenerPosition.x, voice.position3D.y - listenerPosition.y,
                               voice.position3D.z - listenerPosition.z};
    const float distance = Length(toSource);
    float rolled;
    // A rolloff callback replaces the built-in curve entirely, including the minimum and maximum
    // distance. The built-in curve is inverse distance: with a minimum of 1, a source 4 away plays
    // at 0.25, and beyond maxDistance the level stays where it was at maxDistance.
    if (rolloff != nullptr)
        rolled = rolloff(HandleOf(index), distance);
    else
        rolled = voice.minDistance / std::max(voice.minDistance, std::min(distance, voice.maxDistance));
    // A minimum distance of 0 with the source on the listener gives 0 / 0, and a callback may
    // return anything. Without this test a NaN would pass through the clamp and spread over the
    // whole mix.
    if (!std::isfinite(rolled))
        rolled = 0.0f;
    gain *= std::clamp(rolled, 0.0f, 1.0f);

    const float orientationLength = Length(voice.coneOrientation);
    // The cone needs a direction to measure against, so a zero orientation or a source on top of
    // the listener skips it. It is also skipped when both angles are the full 360 degrees, where
    // no listener is outside.
    if (orientationLength > 0.0f && distance > 1e-6f && (voice.coneInside < 360.0f || voice.coneOutside < 360.0f))
    {
        // toSource runs from listener to source, so its negative points from the source at the
        // listener. Rounding can push the quotient slightly past 1, where acos would return NaN,
        // hence the clamp.
        const float cosine = std::clamp(-Dot(voice.coneOrientation, toSource) / (orientationLength * distance), -1.0f, 1.0f);
        const float angle = std::acos(cosine) * 57.29578f;
        // The settings are full cone widths, while angle is measured from the axis, so both are
        // halved. With inside 90, outside 180 and an outside volume of 0, a listener at 67.5
        // degrees is halfway from 45 to 90 and gets 0.5.
        const float inside = voice.coneInside * 0.5f, outside = voice.coneOutside * 0.5f;
        float cone = 1.0f;
        // Testing the outer edge first also keeps the division below away from zero: when both
        // widths are equal, an angle is either at or past the outer edge or not past the inner
        // one.
        if (angle >= outside)
            cone = voice.coneOutsideVolume;
        else if (angle > inside)
            cone = 1.0f + (voice.coneOutsideVolume - 1.0f) * (angle - inside) / (outside - inside);
        gain *= cone;
    }

    // Left-handed: right = up x forward.
    const FMOD_VECTOR& f = listenerForward;
    const FMOD_VECTOR& u = listenerUp;
    // For up (0, 1, 0) and forward (0, 0, 1) this gives (1, 0, 0). The vectors need not have unit
    // length, because the pan divides by the length of the result; parallel up and forward give
    // length 0 and a centred pan.
    const FMOD_VECTOR r{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    const float rightLength = Length(r);
    float pan = distance > 1e-6f && rightLength > 1e-6f
                    ? std::clamp(Dot(toSource, r) / (distance * rightLength), -1.0f, 1.0f)
                    : 0.0f;
    // Spread narrows the direction: 0 keeps it, 180 centres the source, and 360 gives a factor of
    // -1, which swaps the sides.
    pan *= 1.0f - voice.spread / 180.0f;
    // panLevel weighs the direction's pan against the 2D pan computed at the top: 1 uses the
    // direction alone and 0 uses setPan's value alone.
    const float level = voice.panLevel;
    left = level * std::min(1.0f, 1.0f - pan) + (1.0f - level) * left;
    right = level * std::min(1.0f, 1.0f + pan) + (1.0f - level) * right;

    if (distance > 1e-6f)
    {
        // The speed of sound in the world's units. Both speeds below are limited to half of it, so
        // the divisor is at least 0.5c and the rate factor stays between 1/3 and 3.
        const float c = 340.0f * distanceFactor;
        const float k = dopplerScale * voice.dopplerLevel;
        // u points from the source to the listener.
        const float vs = std::clamp(-k * Dot(voice.velocity3D, toSource) / distance, -0.5f * c, 0.5f * c);
        const float vl = std::clamp(-k * Dot(listenerVelocity, toSource) / distance, -0.5f * c, 0.5f * c);
        // Both speeds are measured along the line from source to listener, so an approaching
        // source has positive vs and a fleeing listener positive vl. A source closing in at 34
        // with c = 340 and a still listener gives 340 / 306, about 1.11 times the rate.
        doppler = (double)(c - vl) / (double)(c - vs);
    }
}

// Plays a unit as a sound generator: it is handed silence and what it writes is the voice's
// signal. Just the audible frames are requested, so the unit does not run on during a start delay.
void System::Impl::MixDSPVoice(Voice& voice, float* dest, unsigned first, unsigned last, float left, float right,
                               float gain)
{
    DSPState& dsp = *voice.dsp;
    const int outChannels = outputChannels;
    const unsigned frames = last - first;
    if (frames == 0 || dsp.description.read == nullptr)
        return;
    const size_t count = (size_t)frames * outChannels;
    // Both buffers are zeroed for each block, so nothing the previous callback left in them can
    // reach this one.
    dspSource.assign(count, 0.0f);
    dspScratch.assign(count, 0.0f);
    // A bypassed unit, or one whose callback reports an error, leaves dest untouched for this
    // block. The voice itself stays active and is asked again next time.
    if (dsp.bypass ||
        dsp.description.read(&dsp.state, dspSource.data(), dspScratch.data(), frames, outChannels, outChannels) != FMOD_OK)
        return;
    float values[16];
    for (unsigned f = 0; f < frames; ++f)
    {
        float* out = dest + (size_t)(first + f) * outChannels;
        for (int c = 0; c < outChannels && c < 16; ++c)
        {
            // Left and right act on the first two channels; further channels get the plain gain.
            values[c] = dspScratch[(size_t)f * outChannels + c] * gain * (c == 0 ? left : c == 1 ? right : 1.0f);
            out[c] += values[c];
        }
        Record(voice, values, outChannels);
    }
}

namespace
{
// A voice at its clip's own rate on a whole frame reads its frames as they are: the interpolation's
// fraction is 0, so each frame is the clip's frame times the gains (the same arithmetic to the bit),
// in runs up to the clip's end that the compiler vectorises. Stereo output; Channels 1 or 2.
template<int Channels>
bool CopyInto(Voice& voice, float* dest, unsigned first, unsigned last, float gain, float left, float right, bool loop)
{
    const SoundState& sound = *voice.sound;
    const uint64_t length = sound.frames;
    const float* data = sound.data;
    // The caller has checked that the position is a whole frame below length. That matters for the
    // run computed below, because length - i is unsigned.
    uint64_t i = (uint64_t)voice.position;
    for (unsigned f = first; f < last;)
    {
        // A run stops at the block's end or the clip's end, whichever comes first. A looping clip
        // of 100 frames at position 90, asked for 30, copies 10, wraps to 0, copies 20 and leaves
        // the position at 20.
        const size_t run = (size_t)std::min<uint64_t>(last - f, length - i);
        const float* __restrict in = data + i * Channels;
        float* __restrict out = dest + (size_t)f * 2;
        for (size_t k = 0; k < run; ++k)
        {
            if constexpr (Channels == 1)
            {
                // The gain is applied before left and right, as in the interpolating loops.
                // Changing the order of these multiplications would change the rounding, and a
                // voice could then differ in its last bits depending on which loop played it.
                const float s = in[k] * gain;
                out[2 * k] += s * left;
                out[2 * k + 1] += s * right;
            }
            else
            {
                out[2 * k] += in[2 * k] * gain * left;
                out[2 * k + 1] += in[2 * k + 1] * gain * right;
            }
        }
        f += (unsigned)run;
        i += run;
        if (i >= length)
        {
            if (!loop)
            {
                voice.position = (double)i;
                return true;
            }
            i = 0;
        }
    }
    voice.position = (double)i;
    return false;
}

// The resampling loop without a tap into stereo output, Channels 1 or 2: the same arithmetic as
// ResampleInto's, with the layout's choices made once for the voice rather than every frame.
template<int Channels>
bool InterpolateInto(Voice& voice, float* dest, unsigned first, unsigned last, double step, float gain, float left,
                     float right, bool loop)
{
    // The position is worked on in a local and written back at both exits; the voice's own field
    // is out of date while the loop runs.
    const SoundState& sound = *voice.sound;
    const uint64_t length = sound.frames;
    const float* __restrict data = sound.data;
    const double end = (double)length;
    double position = voice.position;
    float* __restrict out = dest;
    for (unsigned f = first; f < last; ++f)
    {
        const uint64_t i = (uint64_t)position;
        const float frac = (float)(position - (double)i);
        // The last frame has no successor in the clip. A looping voice blends it towards frame 0,
        // so the seam is smooth, and a one-shot blends it towards silence.
        const bool hasNext = i + 1 < length || loop;
        const uint64_t next = i + 1 < length ? i + 1 : 0;
        for (int c = 0; c < Channels; ++c)
        {
            const float a = data[i * Channels + c];
            const float b = hasNext ? data[next * Channels + c] : 0.0f;
            // Linear interpolation: at position 2.25, with frame 2 at 0.4 and frame 3 at 0.8, the
            // value is 0.4 + 0.4 x 0.25 = 0.5 before the gain.
            const float s = (a + (b - a) * frac) * gain;
            if constexpr (Channels == 1)
            {
                out[(size_t)f * 2] += s * left;
                out[(size_t)f * 2 + 1] += s * right;
            }
            else
                out[(size_t)f * 2 + c] += s * (c == 0 ? left : right);
        }
        position += step;
        if (position >= end)
        {
            if (!loop)
            {
                voice.position = position;
                return true;
            }
            // fmod keeps the overshoot, so the pitch stays even across the seam: 99.5 + 1.5 in a
            // clip of 100 goes on at 1.0. It also copes with a step longer than the whole clip,
            // where a single subtraction would not be enough.
            position = std::fmod(position, end);
        }
    }
    voice.position = position;
    return false;
}

// The resampling loop of one voice over [first, last) of a block, with or without its tap (chosen
// at compile time, so the usual case carries no recording). True when a one-shot sound ended.
template<bool Tap>
bool ResampleInto(Voice& voice, float* dest, unsigned first, unsigned last, double step, float gain, float left,
                  float right, int outChannels)
{
    const SoundState& sound = *voice.sound;
    const uint64_t length = sound.frames;
    // Either loop bit makes the voice wrap to the clip's start when it passes the end.
    const bool loop = (voice.mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
    const int channels = sound.channels;
    const float* data = sound.data;
    const double end = (double)length;
    if constexpr (!Tap)
    {
        // The specialised loops cover untapped mono or stereo sounds in stereo output. They read
        // data before testing for the end, so the position has to lie inside the clip already.
        if (outChannels == 2 && (channels == 1 || channels == 2) && voice.position < end)
        {
            const bool whole = voice.position == std::floor(voice.position);
            // Copying is correct only for a step of exactly 1 from a whole frame. A doppler factor
            // or a fractional start leads to interpolation instead, and a voice can change loops
            // from one block to the next.
            if (step == 1.0 && whole)
                return channels == 1 ? CopyInto<1>(voice, dest, first, last, gain, left, right, loop)
                                     : CopyInto<2>(voice, dest, first, last, gain, left, right, loop);
            return channels == 1 ? InterpolateInto<1>(voice, dest, first, last, step, gain, left, right, loop)
                                 : InterpolateInto<2>(voice, dest, first, last, step, gain, left, right, loop);
        }
    }
    float values[16] = {};
    for (unsigned f = first; f < last; ++f)
    {
        const uint64_t i = (uint64_t)voice.position;
        const float frac = (float)(voice.position - (double)i);
        // Here length itself marks "no next frame"; the reads below test for it and take 0
        // instead.
        const uint64_t next = i + 1 < length ? i + 1 : (loop ? 0 : length);
        float* out = dest + (size_t)f * outChannels;
        if (channels == 1)
        {
            const float a = data[i];
            const float b = next < length ? data[next] : 0.0f;
            const float s = (a + (b - a) * frac) * gain;
            if (outChannels >= 2)
            {
                out[0] += s * left;
                out[1] += s * right;
                // Outputs past the second have no side, so a mono sound reaches them at its plain
                // gain.
                for (int o = 2; o < outChannels; ++o)
                    out[o] += s;
                if constexpr (Tap)
                {
                    values[0] = s * left;
                    values[1] = s * right;
                    for (int o = 2; o < outChannels && o < 16; ++o)
                        values[o] = s;
                }
            }
            else
            {
                out[0] += s;
                values[0] = s;
            }
        }
        else
        {
            // Channels are matched by index and not folded together: with fewer outputs than the
            // sound has channels, the surplus ones are not heard.
            for (int c = 0; c < std::min(channels, outChannels); ++c)
            {
                const float a = data[i * channels + c];
                const float b = next < length ? data[next * channels + c] : 0.0f;
                const float v = (a + (b - a) * frac) * gain * (c == 0 ? left : c == 1 ? right : 1.0f);
                out[c] += v;
                if (c < 16)
                    values[c] = v;
            }
        }
        if constexpr (Tap)
            Record(voice, values, outChannels);
        // The frame is recorded before the position moves, so the tap also holds the final frame
        // of a one-shot.
        voice.position += step;
        if (voice.position >= end)
        {
            if (!loop)
                return true;
            voice.position = std::fmod(voice.position, end);
        }
    }
    return false;
}
} // namespace

// Mixes one voice's share of a block: it works out the gains, cuts the block down to the frames
// its start and end clocks allow, then hands over to the unit, stream or clip path. A voice that
// finishes is ended here, after its last frames are in dest.
void System::Impl::MixVoice(Voice& voice, int index, float* dest, unsigned frames)
{
    const int outChannels = outputChannels;
    float gain, left, right;
    double doppler;
    Spatialise(voice, index, gain, left, right, doppler);
    // The frames of this block the delays leave audible: [first, last).
    unsigned first = 0, last = frames;
    // With the clock at 1000, a start at 1100 and a block of 512, first is 100. A start beyond the
    // block makes first equal to frames, so the voice stays silent and keeps its position.
    if (voice.hasStart && voice.startClock > clock)
        first = (unsigned)std::min<uint64_t>(voice.startClock - clock, frames);
    bool ends = false;
    // With the clock at 1000 and 512 frames, an end at 1200 gives last = 200. An end exactly on
    // the block's edge is left to the next block, which then plays no frame of the voice and ends
    // it.
    if (voice.hasEnd && voice.endClock < clock + frames)
    {
        last = voice.endClock > clock ? (unsigned)(voice.endClock - clock) : 0;
        ends = true;
    }
    float values[16] = {};
    const bool tapping = !voice.tap.empty();
    // The delay is recorded as silence, which keeps the tap in step with the output's time.
    if (tapping)
        for (unsigned f = 0; f < first; ++f)
            Record(voice, values, outChannels);
    // A unit voice has no length, so from in here just an end clock finishes it.
    if (voice.dsp != nullptr)
    {
        MixDSPVoice(voice, dest, first, last, left, right, gain);
        if (ends)
            EndVoice(voice);
        return;
    }
    SoundState& sound = *voice.sound;
    const uint64_t length = sound.frames;
    // Source frames per output frame: a 22050 Hz clip in a 44100 Hz mix steps by 0.5, and doppler
    // scales that.
    const double step = (double)voice.frequency * doppler / rate;
    if (sound.stream != nullptr)
    {
        // The stream call stands first in the condition on purpose: with ends first, the short
        // circuit would skip the frames still due before the end clock.
        if (MixStreamVoice(voice, dest, first, last, step, gain, left, right, tapping) || ends)
            EndVoice(voice);
        return;
    }
    // An empty clip has no frame to read and would make fmod divide by zero. Streams are handled
    // before this test because their frames come from the ring, not from data.
    if (length == 0)
    {
        EndVoice(voice);
        return;
    }
    const bool ended = tapping ? ResampleInto<true>(voice, dest, first, last, step, gain, left, right, outChannels)
                               : ResampleInto<false>(voice, dest, first, last, step, gain, left, right, outChannels);
    if (ended || ends)
    {
        EndVoice(voice);
    }
}

// A stream voice resamples the frames its ring holds from the voice's position on, as a sound of
// those frames; the frames it has passed go back to the stream. Without the frames it needs (the
// bytes have not come), the rest of the block is silent and the position waits.
bool System::Impl::MixStreamVoice(Voice& voice, float* dest, unsigned first, unsigned last, double step, float gain,
                                  float left, float right, bool tapping)
{
    // Works in three steps: copy a window of frames out of the ring under the stream's lock,
    // resample that window without the lock, then take the lock again to hand back the frames that
    // were passed. The decoder can therefore keep filling the ring while the resampling runs.
    SoundState& sound = *voice.sound;
    StreamState& stream = *sound.stream;
    const int channels = sound.channels;
    if (last <= first)
        return false;
    uint64_t base, take;
    bool ended;
    uint32_t generation;
    {
        std::lock_guard<std::mutex> lock(stream.mutex);
        // The loop bit is handed to the stream for each block, since repeating a stream means
        // decoding another pass and not wrapping within the window.
        stream.loop = (voice.mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
        // Looping switched on after the decoder reached the end: the next pass follows.
        if (stream.loop && stream.ended && stream.seekable && stream.passFrames > 0 && stream.seekTo < 0)
        {
            stream.ended = false;
            stream.seekTo = 0;
        }
        // Positions and ring counters are running frame numbers that do not wrap at the ring's
        // capacity. consumed is the first frame still held and written is one past the last.
        base = stream.consumed;
        generation = stream.generation;
        ended = stream.ended;
        const uint64_t from = (uint64_t)voice.position;
        if (from < base)
            voice.position = (double)base; // a seek moved the stream on
        // Two extra frames cover the partly passed last frame and its successor for the
        // interpolation. From position 1000.5 with base 1000, step 1 and 512 frames, need is 1512
        // + 2 - 1000 = 514.
        const uint64_t need = (uint64_t)(voice.position + step * (last - first)) + 2 - base;
        const uint64_t available = stream.written - base;
        take = std::min(need, available);
        // The stream counts as finished for this voice only if the window reaches the last decoded
        // frame; with more frames behind it there is still something to play.
        ended = ended && take == available;
        // Room for at least one frame is kept even when nothing is available, so the window's
        // storage is not empty.
        streamWindow.resize((size_t)std::max<uint64_t>(take, 1) * channels);
        // The copy goes frame by frame because the range may cross the ring's end: with a capacity
        // of 4096, frame 4095 is in the last slot and frame 4096 in slot 0.
        for (uint64_t f = 0; f < take; ++f)
            std::memcpy(streamWindow.data() + (size_t)f * channels,
                        stream.ring.data() + (size_t)((base + f) % stream.capacity) * channels, sizeof(float) * channels);
    }
    // Until the end, a frame is used only with the one after it.
    const uint64_t usable = ended ? take : (take > 0 ? take - 1 : 0);
    // Stays true when no frame is usable. Together with ended that finishes the voice; a stream
    // that is merely late has ended false and keeps its voice.
    bool exhausted = true;
    if (usable > 0)
    {
        SoundState window;
        window.data = streamWindow.data();
        window.frames = usable;
        window.channels = channels;
        SoundState* own = voice.sound;
        const FMOD_MODE mode = voice.mode;
        // For the resampler the voice briefly plays the window as an ordinary clip. Its sound,
        // mode and position are swapped, so they must be restored before leaving; the loop bits
        // have to go, or it would repeat the window instead of waiting for new frames.
        voice.sound = &window;
        voice.mode &= ~(FMOD_MODE)(FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI);
        voice.position -= (double)base;
        exhausted = tapping ? ResampleInto<true>(voice, dest, first, last, step, gain, left, right, outputChannels)
                            : ResampleInto<false>(voice, dest, first, last, step, gain, left, right, outputChannels);
        // The last step may overshoot the window. The clamp lets the voice wait at the first frame
        // it could not use, and adding base turns the window's position back into a stream
        // position.
        voice.position = std::min(voice.position, (double)usable) + (double)base;
        voice.sound = own;
        voice.mode = mode;
    }
    std::lock_guard<std::mutex> lock(stream.mutex);
    // consumed moves only if generation is unchanged since the copy, as otherwise the numbers
    // worked out here do not fit the ring's present contents. The max keeps it from going back,
    // and the min from passing the frames that were copied.
    if (generation == stream.generation)
        stream.consumed = std::max(stream.consumed, std::min((uint64_t)voice.position, base + take));
    return exhausted && ended;
}

// True when the group added to dest: a group that mixed no voice, heard no child and ran no unit
// adds nothing, and its pass over dest is skipped. A group at unit gain without a running unit or a
// tap, whose one voice or one child is all it mixes, passes that one straight to dest: dest + x is
// what dest + (0 + x) x 1 is, to the bit, and a source's own groups (dry and wet) cost no passes.
// Into a dest that holds nothing yet (destZero) such a group passes all it mixes straight on:
// 0 + (0 + x + y) x 1 is 0 + x + y, a sum from +0 never being -0.
bool System::Impl::MixGroup(GroupState& group, float* dest, unsigned frames, size_t depth, bool destZero)
{
    // Pausing skips the whole subtree, so its voices keep their positions. Muting just sets the
    // gain to 0: the voices below go on playing and may end unheard.
    if (group.paused)
        return false;
    const float gain = group.mute ? 0.0f : group.volume;
    bool units = false;
    for (const DSPState* dsp : group.chain)
        units = units || (!dsp->bypass && dsp->description.read != nullptr);
    const bool direct = gain == 1.0f && !units && group.tap.empty() &&
                        (destZero || group.mixList.size() + group.children.size() <= 1);
    // Whether mixed holds nothing yet.
    const bool zero = !direct || destZero;
    const size_t count = (size_t)frames * outputChannels;
    float* mixed = dest;
    if (!direct)
    {
        // Buffers are kept per depth because a parent's buffer is still being filled while its
        // children mix. A direct group uses none and passes its own depth on to its children.
        if (scratch.size() <= depth)
            scratch.resize(depth + 1);
        std::vector<float>& buffer = scratch[depth];
        buffer.assign(count, 0.0f);
        // Growing the scratch list moves the buffers' records, not their storage.
        mixed = buffer.data();
    }
    bool heard = false;
    for (const int i : group.mixList)
    {
        Voice& voice = voices[(size_t)i];
        // A callback of an earlier voice may have changed it.
        if (!voice.active || voice.paused || voice.group != &group)
            continue;
        heard = true;
        // Voices that play a unit have no sound and do not feed the 3D reverb; they go straight
        // into the mix.
        if (!reverbMixing || voice.sound == nullptr)
        {
            MixVoice(voice, i, mixed, frames);
            continue;
        }
        // The channel's own signal also feeds the 3D reverb.
        voiceScratch.assign(count, 0.0f);
        // The voice is mixed alone first, because its signal is needed twice: at full level in the
        // group and scaled in the reverb send.
        MixVoice(voice, i, voiceScratch.data(), frames);
        // Room is in hundredths of a decibel: 0 sends the signal unchanged, -2000 is -20 dB or a
        // factor of 0.1, and -10000 is treated as off rather than as a tiny factor.
        const float send = voice.reverb.Room <= -10000 ? 0.0f : std::pow(10.0f, (float)voice.reverb.Room / 2000.0f);
        float* __restrict target = mixed;
        float* __restrict sends = reverbSend.data();
        const float* __restrict own = voiceScratch.data();
        for (size_t k = 0; k < count; ++k)
        {
            target[k] += own[k];
            sends[k] += own[k] * send;
        }
    }
    for (GroupState* child : group.children)
        heard = MixGroup(*child, mixed, frames, direct ? depth : depth + 1, zero && !heard) || heard;
    if (direct)
        return heard;
    for (DSPState* dsp : group.chain)
    {
        if (dsp->bypass || dsp->description.read == nullptr)
            continue;
        // A unit may sound from silence (an echo's tail, a tone).
        heard = true;
        // Units run in chain order, each reading what the one before left in mixed. The output
        // goes to a separate buffer and is copied back only on success, so a failing unit lets the
        // sound through unchanged.
        dspScratch.assign(count, 0.0f);
        if (dsp->description.read(&dsp->state, mixed, dspScratch.data(), frames, outputChannels, outputChannels) == FMOD_OK)
            std::memcpy(mixed, dspScratch.data(), count * sizeof(float));
    }
    if (heard)
    {
        const float* __restrict from = mixed;
        float* __restrict to = dest;
        for (size_t i = 0; i < count; ++i)
            to[i] += from[i] * gain;
    }
    // The group's tap holds its sound after units and volume. It is written even when nothing was
    // heard, so silence scrolls through it as sound does.
    if (!group.tap.empty())
        for (unsigned f = 0; f < frames; ++f)
        {
            float* at = group.tap.data() + group.tapWrite * (size_t)outputChannels;
            for (int c = 0; c < outputChannels; ++c)
                at[c] = mixed[(size_t)f * outputChannels + c] * gain;
            group.tapWrite = (group.tapWrite + 1) % kTapFrames;
        }
    return heard;
}

// Produces one block; the caller holds the system's lock and provides room for frames x
// outputChannels floats. Reverb choice and voice lists come first because MixGroup reads both
// while it walks the tree.
void System::Impl::Mix(float* out, unsigned frames)
{
    const size_t count = (size_t)frames * outputChannels;
    std::fill(out, out + count, 0.0f);
    reverbMixing = Choose3DReverb();
    if (reverbMixing)
        reverbSend.assign(count, 0.0f);
    // One pass over the voices lists each group's, in the voices' order.
    for (GroupState* group : groups)
        group->mixList.clear();
    // Paused voices are left out, which is what holds their position. A voice without a group is
    // not listed either, so it neither sounds nor advances.
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].active && !voices[i].paused && voices[i].group != nullptr)
            voices[i].group->mixList.push_back((int)i);
    // With no master the block stays silent, yet the clock still moves on.
    if (master != nullptr)
        MixGroup(*master, out, frames, 0, true);
    if (reverbMixing)
    {
        reverbOut.assign(count, 0.0f);
        reverbUnit->Process(reverbSend.data(), reverbOut.data(), frames, outputChannels, rate);
        const float* __restrict wet = reverbOut.data();
        // The reverb's output is added after the master group has finished, so the master's volume
        // and units do not act on it.
        for (size_t i = 0; i < count; ++i)
            out[i] += wet[i] * reverbWeight;
        reverbMixing = false;
    }
    // The clock moves after the mix, because start and end delays are measured from the block's
    // first frame.
    clock += frames;
    AdvanceRecordings();
}

// Passes a mixed block on to memory or to the wav file. For outputs with neither, including a wav
// file that could not be opened, the block is dropped.
void System::Impl::Deliver(const float* data, unsigned frames)
{
    const size_t count = (size_t)frames * outputChannels;
    if (openedOutput == FMOD_OUTPUTTYPE_MEMORY_NRT)
        memoryOutput.insert(memoryOutput.end(), data, data + count);
    else if (wavFile != nullptr)
    {
        std::fwrite(data, sizeof(float), count, wavFile);
        wavFrames += frames;
    }
}

void System::Impl::StartOutput()
{
    if (openedOutput == FMOD_OUTPUTTYPE_WAVWRITER || openedOutput == FMOD_OUTPUTTYPE_WAVWRITER_NRT)
    {
        // A file that fails to open leaves wavFile null and the mixing goes on without it. The
        // header written here claims 0 frames until StopOutput puts in the real count.
        wavFile = std::fopen(outputFile.c_str(), "wb");
        wavFrames = 0;
        if (wavFile != nullptr)
            WriteWavHeader(wavFile, outputChannels, rate, 0);
    }
    if (openedOutput == FMOD_OUTPUTTYPE_DEVICE)
    {
        const FMOD_OUTPUTDRIVER* driver = OutputDriver();
        int opened = rate;
        // The device may open at another rate than requested. The mix then takes over that rate,
        // so steps, pacing and clock agree with what the device plays.
        deviceOpen = driver != nullptr && driver->open(rate, outputChannels, bufferLength, &PullFromDevice, this, &opened);
        if (deviceOpen && opened > 0)
            rate = opened;
        return;
    }
    if (openedOutput == FMOD_OUTPUTTYPE_NOSOUND || openedOutput == FMOD_OUTPUTTYPE_WAVWRITER)
    {
        // The flags, the start time and the hooks are set before the thread exists, so it cannot
        // see leftovers of an earlier run. Output types not tested here start no thread.
        stopMixer = false;
        mixerAsleep = false;
        mixerWoken = false;
        pacedFrames = 0;
        callersMix = false;
        mixStart = std::chrono::steady_clock::now();
        mutex.SetReleaseHook(&OnReleaseWhileAsleep, this);
        mutex.SetAcquireHook(&OnAcquireWhileCallersMix);
        mixer = std::thread([this] { RunMixerThread(); });
    }
}

namespace
{
// The mask a mixing thread started with. Script filters attach the thread to the script runtime,
// whose collector stops it with a suspend signal answered in a handshake of two signals; under the
// thread checker, which holds signals back and delivers them nested, the thread came out of it with
// every signal blocked, and the next collection waited for good for its answer. The mixing threads
// put their own mask back each time round.
struct OwnSignalMask
{
    sigset_t mask;
    // With a null new set the call changes nothing and just reads the thread's current mask into
    // mask.
    OwnSignalMask() { pthread_sigmask(SIG_SETMASK, nullptr, &mask); }
    void Restore() const { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
};
} // namespace

// The device's thread asks for each block; the mix runs under the system's lock like any call.
void System::Impl::PullFromDevice(void* context, float* frames, unsigned frameCount)
{
    // One copy per device thread, made at that thread's first pull; later pulls restore that mask.
    thread_local const OwnSignalMask deviceThreadMask;
    deviceThreadMask.Restore();
    Impl* self = static_cast<Impl*>(context);
    std::lock_guard<KitMutex> lock(self->mutex);
    // The device may ask before or after the system is usable. It then gets silence, written out
    // in full because the buffer's contents are not known.
    if (!self->initialised)
    {
        std::fill(frames, frames + (size_t)frameCount * self->outputChannels, 0.0f);
        return;
    }
    self->Mix(frames, frameCount);
}

// Must be called without the system's lock: closing the device and joining the mixer both wait for
// threads that may themselves be waiting for that lock.
void System::Impl::StopOutput()
{
    // Closed without the lock: the device's last pull may be waiting for it.
    if (deviceOpen)
    {
        if (const FMOD_OUTPUTDRIVER* driver = OutputDriver())
            driver->close();
        deviceOpen = false;
    }
    if (mixer.joinable())
    {
        {
            // stopMixer is set under wakeMutex, so the thread cannot test it, miss the change and
            // then go to sleep after the notification has passed.
            std::lock_guard<std::mutex> lock(wakeMutex);
            stopMixer = true;
        }
        wake.notify_all();
        mixer.join();
    }
    std::lock_guard<KitMutex> lock(mutex);
    // With both threads gone, the hooks are switched off, so later calls neither mix blocks nor
    // try to wake a thread.
    mutex.ArmReleaseHook(false);
    mutex.ArmAcquireHook(false);
    mixerAsleep = false;
    callersMix = false;
    if (wavFile != nullptr)
    {
        // wavFrames now has the final count, so the header gets its true sizes before the file is
        // closed.
        WriteWavHeader(wavFile, outputChannels, rate, wavFrames);
        std::fclose(wavFile);
        wavFile = nullptr;
    }
}

// The real-time outputs: one block per block's duration, paced by the monotonic clock. The wav
// writer writes every block (its file is the output); "no sound" sleeps through silence, and
// leaves the blocks of plain voices to the callers (callersMix), waking on its bound to mix those
// that no call came for.
void System::Impl::RunMixerThread()
{
    const OwnSignalMask ownMask;
    for (;;)
    {
        ownMask.Restore();
        bool bounded = false;
        uint64_t next = 0;
        {
            // While the callers mix, this taking of the lock mixes the blocks due.
            std::lock_guard<KitMutex> lock(mutex);
            bounded = mixerAsleep || callersMix;
            // Read while the system's lock is held and used for the sleep after its release, since
            // calls that mix or wake change pacedFrames.
            next = pacedFrames + bufferLength;
        }
        {
            // The sleep uses its own mutex. Holding the system's lock here would block every kit
            // call for the length of a block.
            std::unique_lock<std::mutex> lock(wakeMutex);
            // The sleep is bounded: a thread the script runtime has attached must come out now and
            // then, or a collection that waits for it to stop (as under the thread checker, which
            // holds signals back) never ends.
            if (bounded)
                wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopMixer || mixerWoken; });
            else
                wake.wait_until(lock, mixStart + std::chrono::nanoseconds((int64_t)(next * 1e9 / rate)),
                                [this] { return stopMixer; });
            if (stopMixer)
                return;
            mixerWoken = false;
            // Woken: the waking call put the clock at the blocks due by then; the next block is
            // paced from there, without mixing the silence missed.
            if (bounded)
                continue;
        }
        std::lock_guard<KitMutex> lock(mutex);
        // The pacing may have changed during the sleep. If the callers have taken over, mixing
        // here as well would put the output a block ahead.
        if (mixerAsleep || callersMix)
            continue;
        MixPacedBlock();
    }
}

// Mixes and delivers one block, then decides who produces the next one: nobody, the callers or the
// thread. Runs under the system's lock, on the mixer thread or inside a kit call.
void System::Impl::MixPacedBlock()
{
    pacedBlock.resize((size_t)bufferLength * outputChannels);
    Mix(pacedBlock.data(), bufferLength);
    Deliver(pacedBlock.data(), bufferLength);
    pacedFrames += bufferLength;
    // Only the "no sound" output may skip or hand over blocks; the wav writer needs each one on
    // its thread.
    if (openedOutput != FMOD_OUTPUTTYPE_NOSOUND)
        return;
    const Pacing pacing = ChoosePacing();
    // Nothing left to hear: the thread goes to sleep and the release hook is armed, so the next
    // kit call checks on its way out whether it has started something.
    if (pacing == Pacing::Silent)
    {
        callersMix = false;
        mutex.ArmAcquireHook(false);
        mixerAsleep = true;
        mutex.ArmReleaseHook(true);
    }
    else if (pacing == Pacing::Callers)
    {
        callersMix = true;
        mutex.ArmAcquireHook(true);
    }
    else if (callersMix)
    {
        // The callers were mixing but something now needs the thread. When the thread is already
        // in charge nothing has to change, hence the condition above.
        callersMix = false;
        mutex.ArmAcquireHook(false);
        WakeMixer();
    }
}

System::Impl::Pacing System::Impl::ChoosePacing() const
{
    // needs means that skipping blocks would lose something; thread means that the work must not
    // run inside a caller's call. Without needs the result is Silent, otherwise thread decides
    // between Thread and Callers.
    bool needs = reverbUnit != nullptr, thread = false;
    for (const Voice& voice : voices)
        if (voice.active)
        {
            // Paused voices count too, so a paused clip alone keeps the blocks coming. Units and
            // streams ask for the thread, plain clips can be mixed by the callers.
            needs = true;
            thread = thread || voice.dsp != nullptr || voice.sound == nullptr || voice.sound->stream != nullptr;
        }
    for (const GroupState* group : groups)
    {
        needs = needs || !group->tap.empty();
        for (const DSPState* dsp : group->chain)
            if (!dsp->bypass && dsp->description.read != nullptr)
            {
                needs = true;
                // A unit of the kit's user (a script filter runs managed code) runs on the mixing thread.
                thread = thread || dsp->effect == nullptr;
            }
    }
    // An active recording asks for the thread, even with no voice playing.
    for (const Recording& recording : recordings)
        if (recording.active)
            needs = thread = true;
    if (!needs)
        return Pacing::Silent;
    return thread ? Pacing::Thread : Pacing::Callers;
}

void System::Impl::CatchUpSkippedBlocks()
{
    if (!mixerAsleep)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - mixStart).count();
    // Rounded down to whole blocks: after 0.1 s at 48000 Hz with blocks of 1024, 4800 frames have
    // passed and due is 4 x 1024 = 4096.
    const uint64_t due = (uint64_t)(elapsed * rate / bufferLength) * bufferLength;
    if (due <= pacedFrames)
        return;
    // Only the difference is added, because clock and pacedFrames need not be equal. Nothing is
    // mixed, as the mixer sleeps only while there is nothing to hear.
    clock += due - pacedFrames;
    pacedFrames = due;
}

void System::Impl::WakeMixer()
{
    {
        // The flag is set under wakeMutex and tested by the thread's wait, so a wake that comes
        // just before the thread starts waiting is not lost.
        std::lock_guard<std::mutex> lock(wakeMutex);
        mixerWoken = true;
    }
    wake.notify_all();
}

// Runs at the outermost release of a kit call while the mixer sleeps, still under the lock.
void System::Impl::OnReleaseWhileAsleep(void* context)
{
    Impl* self = static_cast<Impl*>(context);
    if (!self->mixerAsleep)
        return;
    const Pacing pacing = self->ChoosePacing();
    // The call that is just ending may have started a voice or added a unit, so the choice is made
    // anew from the current state.
    if (pacing == Pacing::Silent)
    {
        self->mutex.ArmReleaseHook(true);
        return;
    }
    // The clock of this very call, as though every silent block had been mixed on time.
    self->CatchUpSkippedBlocks();
    self->mixerAsleep = false;
    if (pacing == Pacing::Callers)
    {
        // The next block is due a block from this clock, for the next call after it to mix.
        self->callersMix = true;
        self->mutex.ArmAcquireHook(true);
        return;
    }
    self->WakeMixer();
}

// Runs at the outermost taking of the lock while the callers mix, before the call's own work: the
// blocks due by now are mixed with what the calls before them left.
void System::Impl::OnAcquireWhileCallersMix(void* context)
{
    Impl* self = static_cast<Impl*>(context);
    if (!self->callersMix || !self->initialised)
        return;
    // Read once, so the loop catches up with the moment the call came in. Reading it again for
    // each block could keep a slow mix chasing the clock.
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    // callersMix is tested again for each block, because MixPacedBlock may put the mixer to sleep
    // or give the work back to the thread.
    while (self->callersMix)
    {
        const uint64_t next = self->pacedFrames + self->bufferLength;
        if (self->mixStart + std::chrono::nanoseconds((int64_t)(next * 1e9 / self->rate)) > now)
            return;
        self->MixPacedBlock();
    }
}

// Called after a change that can make a user's unit run. If the callers are mixing, the work goes
// back to the thread at once; otherwise the next kit call could run that unit's callback on the
// caller's own thread.
void System::Impl::MixMayRunUserCode()
{
    if (!callersMix || ChoosePacing() != Pacing::Thread)
        return;
    callersMix = false;
    mutex.ArmAcquireHook(false);
    WakeMixer();
}

// Takes a group out of the system and deletes it; the lock is held by the caller. Its voices and
// child groups move to the master and keep playing.
void System::Impl::ReleaseGroup(GroupState* group)
{
    // Channels and child groups of a released group go to the master.
    for (Voice& voice : voices)
        if (voice.group == group)
            voice.group = master;
    for (GroupState* child : group->children)
    {
        child->parent = master;
        if (master != nullptr && master != group)
            master->children.push_back(child);
    }
    if (group->parent != nullptr)
    {
        std::vector<GroupState*>& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    // The units are not deleted with the group. They become ownerless and can be added to another
    // group.
    for (DSPState* dsp : group->chain)
        dsp->owner = nullptr;
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    if (master == group)
        master = nullptr;
    delete group;
}

// Channel groups.
namespace
{
GroupState* AsGroup(FMOD::ChannelGroup* group)
{
    return static_cast<GroupState*>(group);
}
// Compares pointers without reading through them, so a released group's pointer can be tested. It
// would pass only if a newer group had been given the same address.
bool IsLiveGroup(System::Impl& system, GroupState* group)
{
    return std::find(system.groups.begin(), system.groups.end(), group) != system.groups.end();
}
} // namespace

FMOD_RESULT FMOD::ChannelGroup::release()
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    if (self == self->system->master)
        return FMOD_ERR_INVALID_HANDLE;
    self->system->ReleaseGroup(self);
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::addGroup(ChannelGroup* group)
{
    GroupState* self = AsGroup(this);
    GroupState* child = AsGroup(group);
    MixLock lock(self->system->mutex);
    if (child == nullptr || child->system != self->system || !IsLiveGroup(*self->system, child))
        return FMOD_ERR_INVALID_HANDLE;
    // Walking up from the new parent catches both adding a group to itself and adding one of its
    // own ancestors. Either would close a cycle, and MixGroup's recursion would not end.
    for (GroupState* up = self; up != nullptr; up = up->parent)
        if (up == child)
            return FMOD_ERR_DSP_CONNECTION;
    // A group hangs under one parent at a time; leaving it in the old list would mix its voices
    // twice. Adding a present child again just moves it to the end.
    if (child->parent != nullptr)
    {
        std::vector<GroupState*>& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = self;
    self->children.push_back(child);
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::disconnectOutputs()
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    if (self == self->system->master)
        return FMOD_ERR_INVALID_HANDLE;
    if (self->parent != nullptr)
    {
        std::vector<GroupState*>& siblings = self->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
        // Without a parent the group is not reached from the master, so its voices stay active but
        // neither sound nor advance until it is added somewhere again.
        self->parent = nullptr;
    }
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getParentGroup(ChannelGroup** group)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *group = self->parent;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setVolume(float volume)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    // NaN has to be refused before the clamp, which would let it through. Finite values are
    // limited instead, so 1.5 is stored as 1.
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    self->volume = std::clamp(volume, 0.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getVolume(float* volume)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *volume = self->volume;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setMute(bool mute)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    self->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::setPaused(bool paused)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    self->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getPaused(bool* paused)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    if (paused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *paused = self->paused;
    return FMOD_OK;
}

// Appends a unit to the end of the group's chain, which is the last place in processing order. The
// second argument is ignored. A unit that sits in another chain is taken out first, so it runs
// once per block.
FMOD_RESULT FMOD::ChannelGroup::addDSP(DSP* dsp, void*)
{
    GroupState* self = AsGroup(this);
    DSPState* unit = static_cast<DSPState*>(dsp);
    MixLock lock(self->system->mutex);
    if (unit == nullptr || unit->system != self->system)
        return FMOD_ERR_INVALID_HANDLE;
    if (unit->owner != nullptr)
    {
        std::vector<DSPState*>& chain = unit->owner->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), unit), chain.end());
    }
    unit->owner = self;
    self->chain.push_back(unit);
    self->system->MixMayRunUserCode();
    return FMOD_OK;
}

// Counts active voices directly in this group, paused ones included; those in child groups are not
// counted.
FMOD_RESULT FMOD::ChannelGroup::getNumChannels(int* channels)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    if (channels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *channels = (int)std::count_if(self->system->voices.begin(), self->system->voices.end(),
                                   [self](const Voice& v) { return v.active && v.group == self; });
    return FMOD_OK;
}

FMOD_RESULT FMOD::ChannelGroup::getName(char* name, int length)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    if (name == nullptr || length <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // A name that does not fit is cut and still terminated: "music" with a length of 4 comes out
    // as "mus".
    std::snprintf(name, (size_t)length, "%s", self->name.c_str());
    return FMOD_OK;
}

// Sounds.
FMOD_RESULT FMOD::Sound::release()
{
    SoundState* self = static_cast<SoundState*>(this);
    // Kept in a local because the sound is deleted before the lock below is released, and that
    // lock belongs to the system.
    System::Impl* system = self->system;
    // The stream thread may be inside the sound's read callback, which may call back into the kit
    // (its user data, under the mixer's lock): the stream leaves the thread's list before that lock
    // is taken, so the wait for the thread holds nothing the callback needs.
    if (self->stream != nullptr)
    {
        self->stream->cancelled = true;
        system->UnlistStream(self->stream);
    }
    MixLock lock(system->mutex);
    // Voices and recordings that use the sound have to stop before its data is freed, as the next
    // block would read from it.
    for (Voice& voice : system->voices)
        if (voice.active && voice.sound == self)
            system->EndVoice(voice);
    system->StopRecordingsOf(self);
    system->sounds.erase(std::remove(system->sounds.begin(), system->sounds.end(), self), system->sounds.end());
    FreeSoundData(*system, *self);
    delete self;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::setMode(FMOD_MODE mode)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    // Loop and 2D/3D bits change; how the sound was opened stays.
    const FMOD_MODE changeable = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI | FMOD_2D | FMOD_3D;
    // Loop bits and 2D/3D bits are replaced as separate sets, and a set not named in mode stays as
    // it is: a looping 3D sound given FMOD_LOOP_OFF stays 3D. Voices already playing have their
    // own mode and are not touched.
    FMOD_MODE next = self->mode;
    if ((mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0)
        next &= ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI);
    if ((mode & (FMOD_2D | FMOD_3D)) != 0)
        next &= ~(FMOD_2D | FMOD_3D);
    self->mode = next | (mode & changeable);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getMode(FMOD_MODE* mode)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *mode = self->mode;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getLength(unsigned int* length, FMOD_TIMEUNIT unit)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    uint64_t value;
    // A stereo 16-bit sound of 44100 frames at 44100 Hz gives 1000 ms, 44100 PCM frames or 176400
    // bytes. Raw bytes are counted as decoded bytes, and a value too large for the result is cut
    // to the 32-bit maximum.
    switch (unit)
    {
    case FMOD_TIMEUNIT_MS: value = (uint64_t)(self->frames * 1000.0 / self->frequency); break;
    case FMOD_TIMEUNIT_PCM: value = self->frames; break;
    case FMOD_TIMEUNIT_PCMBYTES:
    case FMOD_TIMEUNIT_RAWBYTES: value = self->frames * self->channels * (self->bits / 8); break;
    default: return FMOD_ERR_INVALID_PARAM;
    }
    *length = (unsigned)std::min<uint64_t>(value, 0xFFFFFFFFu);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    if (type != nullptr)
        *type = self->type;
    if (format != nullptr)
        *format = self->format;
    if (channels != nullptr)
        *channels = self->channels;
    if (bits != nullptr)
        *bits = self->bits;
    return FMOD_OK;
}

// Only the frequency comes from the sound; volume 1, pan 0 and priority 128 are fixed. Null
// arguments are skipped.
FMOD_RESULT FMOD::Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    if (frequency != nullptr)
        *frequency = self->frequency;
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::setUserData(void* data)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    self->userData = data;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::getUserData(void** data)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    if (data == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *data = self->userData;
    return FMOD_OK;
}

namespace
{
// Float samples to and from the sound's format; integers round to the nearest step and saturate.
void FloatToSample(float value, FMOD_SOUND_FORMAT format, unsigned char* out)
{
    // Rounds and clamps in double, because the 32-bit limit 2147483647 has no exact float. At 16
    // bits, 0.5 becomes 16384, -1 becomes -32768 and 1 would be 32768 but saturates at 32767.
    auto scaled = [&](double steps, double low, double high) {
        return (int64_t)std::clamp(std::nearbyint((double)value * steps), low, high);
    };
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: out[0] = (unsigned char)(int8_t)scaled(128.0, -128.0, 127.0); break;
    case FMOD_SOUND_FORMAT_PCM16:
    {
        const int16_t v = (int16_t)scaled(32768.0, -32768.0, 32767.0);
        std::memcpy(out, &v, 2);
        break;
    }
    case FMOD_SOUND_FORMAT_PCM24:
    {
        const int32_t v = (int32_t)scaled(8388608.0, -8388608.0, 8388607.0);
        // The three low bytes are stored lowest first, which is the order SampleToFloat puts them
        // together in.
        out[0] = (unsigned char)v, out[1] = (unsigned char)(v >> 8), out[2] = (unsigned char)(v >> 16);
        break;
    }
    case FMOD_SOUND_FORMAT_PCM32:
    {
        const int32_t v = (int32_t)scaled(2147483648.0, -2147483648.0, 2147483647.0);
        std::memcpy(out, &v, 4);
        break;
    }
    default: std::memcpy(out, &value, 4); break;
    }
}

float SampleToFloat(FMOD_SOUND_FORMAT format, const unsigned char* in)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return (float)(int8_t)in[0] / 128.0f;
    case FMOD_SOUND_FORMAT_PCM16:
    {
        int16_t v;
        std::memcpy(&v, in, 2);
        return (float)v / 32768.0f;
    }
    case FMOD_SOUND_FORMAT_PCM24:
    {
        // The bytes go into the top 24 bits, so that shifting back down by 8 extends the sign: FF
        // FF FF becomes 0xFFFFFF00 and then -1.
        const int32_t v = (int32_t)((uint32_t)in[0] << 8 | (uint32_t)in[1] << 16 | (uint32_t)in[2] << 24) >> 8;
        return (float)((double)v / 8388608.0);
    }
    case FMOD_SOUND_FORMAT_PCM32:
    {
        int32_t v;
        std::memcpy(&v, in, 4);
        return (float)((double)v / 2147483648.0);
    }
    default:
    {
        float v;
        std::memcpy(&v, in, 4);
        return v;
    }
    }
}

unsigned BytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8: return 1;
    case FMOD_SOUND_FORMAT_PCM16: return 2;
    case FMOD_SOUND_FORMAT_PCM24: return 3;
    default: return 4;
    }
}
} // namespace

// Hands out a copy of a region in the sound's own format, as the samples are kept as floats.
// Nothing the user writes is heard until unlock converts the copy back. One region can be locked
// at a time, and streams cannot be locked.
FMOD_RESULT FMOD::Sound::lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    if (ptr1 == nullptr || ptr2 == nullptr || len1 == nullptr || len2 == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // A second lock leaves the first one's regions where they are.
    if ((self->mode & FMOD_CREATESTREAM) != 0 || self->locked)
        return FMOD_ERR_BADCOMMAND;
    *ptr1 = *ptr2 = nullptr;
    *len1 = *len2 = 0;
    const unsigned size = BytesPerSample(self->format);
    const uint64_t total = self->frames * (uint64_t)self->channels * size;
    // Offset and length must fall on whole samples. The length may run past the end, where the
    // region wraps to the start, but not cover more than the sound.
    if (offset % size != 0 || length % size != 0 || length == 0 || offset >= total || length > total)
        return FMOD_ERR_INVALID_PARAM;
    self->lockBytes.resize(length);
    const uint64_t samples = total / size;
    for (unsigned i = 0; i < length / size; ++i)
        FloatToSample(self->data[(offset / size + i) % samples], self->format, &self->lockBytes[(size_t)i * size]);
    self->lockOffset = offset;
    self->locked = true;
    // In a sound of 1000 bytes, offset 900 and length 200 give a first part of 100 and a second of
    // 100. Both parts lie one after the other in lockBytes, the second standing for the sound's
    // start.
    const uint64_t first = std::min<uint64_t>(length, total - offset);
    *ptr1 = self->lockBytes.data();
    *len1 = (unsigned)first;
    if (first < length)
    {
        *ptr2 = self->lockBytes.data() + first;
        *len2 = (unsigned)(length - first);
    }
    return FMOD_OK;
}

FMOD_RESULT FMOD::Sound::unlock(void* ptr1, void* ptr2, unsigned len1, unsigned len2)
{
    SoundState* self = static_cast<SoundState*>(this);
    MixLock lock(self->system->mutex);
    // The pointers and lengths have to be those lock gave out, split at the same point. Otherwise
    // nothing is written and the region stays locked.
    if (!self->locked || ptr1 != self->lockBytes.data() || (size_t)len1 + len2 != self->lockBytes.size() ||
        (len2 != 0 && ptr2 != self->lockBytes.data() + len1))
        return FMOD_ERR_INVALID_PARAM;
    const unsigned size = BytesPerSample(self->format);
    const uint64_t samples = self->frames * (uint64_t)self->channels;
    // The whole region is converted back, changed or not, wrapping at the end just as lock did.
    // Playing voices read the new samples from the next block on.
    for (size_t i = 0; i < self->lockBytes.size() / size; ++i)
        self->data[(self->lockOffset / size + i) % samples] = SampleToFloat(self->format, &self->lockBytes[i * size]);
    self->locked = false;
    self->lockBytes.clear();
    return FMOD_OK;
}

// DSP units.
FMOD_RESULT FMOD::DSP::release()
{
    DSPState* self = static_cast<DSPState*>(this);
    System::Impl* system = self->system;
    // The mixer holds the lock for a whole block: taking it waits until the read callback returned.
    MixLock lock(system->mutex);
    if (self->owner != nullptr)
    {
        std::vector<DSPState*>& chain = self->owner->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), self), chain.end());
    }
    // A voice that plays this unit would call into freed memory in the next block, so it ends
    // before the delete.
    for (Voice& voice : system->voices)
        if (voice.active && voice.dsp == self)
            system->EndVoice(voice);
    system->dsps.erase(std::remove(system->dsps.begin(), system->dsps.end(), self), system->dsps.end());
    delete self;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::setBypass(bool bypass)
{
    DSPState* self = static_cast<DSPState*>(this);
    MixLock lock(self->system->mutex);
    self->bypass = bypass;
    // Lifting a bypass can make a user's callback part of the mix, just like adding the unit.
    self->system->MixMayRunUserCode();
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getBypass(bool* bypass)
{
    DSPState* self = static_cast<DSPState*>(this);
    MixLock lock(self->system->mutex);
    if (bypass == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *bypass = self->bypass;
    return FMOD_OK;
}

// Takes the unit out of its chain but keeps it alive; without an owner the call succeeds and does
// nothing. A voice playing the unit is not affected.
FMOD_RESULT FMOD::DSP::remove()
{
    DSPState* self = static_cast<DSPState*>(this);
    MixLock lock(self->system->mutex);
    if (self->owner != nullptr)
    {
        std::vector<DSPState*>& chain = self->owner->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), self), chain.end());
        self->owner = nullptr;
    }
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::setUserData(void* data)
{
    DSPState* self = static_cast<DSPState*>(this);
    MixLock lock(self->system->mutex);
    self->userData = data;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getUserData(void** data)
{
    DSPState* self = static_cast<DSPState*>(this);
    MixLock lock(self->system->mutex);
    if (data == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *data = self->userData;
    return FMOD_OK;
}

// Channels.
FMOD_RESULT FMOD::Channel::stop()
{
    return WithVoice(this, [](Voice& v, System::Impl& system) {
        system.EndVoice(v);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setPaused(bool paused)
{
    // A paused voice keeps its position while the system's clock runs on, so start and end delays
    // still come due.
    return WithVoice(this, [paused](Voice& v, System::Impl&) {
        v.paused = paused;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getPaused(bool* paused)
{
    return WithVoice(this, [paused](Voice& v, System::Impl&) {
        if (paused == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *paused = v.paused;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::isPlaying(bool* playing)
{
    // Written before the handle is looked up, so a caller with an ended channel reads false along
    // with the error. A paused voice counts as playing.
    if (playing != nullptr)
        *playing = false;
    return WithVoice(this, [playing](Voice&, System::Impl&) {
        if (playing == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *playing = true;
        return FMOD_OK;
    });
}

// Settings: a non-finite value is refused and the old one kept; the rest is clamped.
FMOD_RESULT FMOD::Channel::setVolume(float volume)
{
    return WithVoice(this, [volume](Voice& v, System::Impl&) {
        if (!std::isfinite(volume))
            return FMOD_ERR_INVALID_FLOAT;
        v.volume = std::clamp(volume, 0.0f, 1.0f);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getVolume(float* volume)
{
    return WithVoice(this, [volume](Voice& v, System::Impl&) {
        if (volume == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *volume = v.volume;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setMute(bool mute)
{
    return WithVoice(this, [mute](Voice& v, System::Impl&) {
        v.mute = mute;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setPan(float pan)
{
    return WithVoice(this, [pan](Voice& v, System::Impl&) {
        if (!std::isfinite(pan))
            return FMOD_ERR_INVALID_FLOAT;
        v.pan = std::clamp(pan, -1.0f, 1.0f);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setFrequency(float frequency)
{
    return WithVoice(this, [frequency](Voice& v, System::Impl&) {
        if (!std::isfinite(frequency))
            return FMOD_ERR_INVALID_FLOAT;
        // The frequency cannot go below 0, so a voice does not play backwards. At 0 the step is 0
        // and the voice stays on its current frame.
        v.frequency = std::clamp(frequency, 0.0f, 1000000.0f);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getFrequency(float* frequency)
{
    return WithVoice(this, [frequency](Voice& v, System::Impl&) {
        if (frequency == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *frequency = v.frequency;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setMode(FMOD_MODE mode)
{
    return WithVoice(this, [mode](Voice& v, System::Impl&) {
        if ((mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0)
            v.mode = (v.mode & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) |
                     (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI));
        if ((mode & (FMOD_2D | FMOD_3D)) != 0)
            v.mode = (v.mode & ~(FMOD_2D | FMOD_3D)) | (mode & (FMOD_2D | FMOD_3D));
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getMode(FMOD_MODE* mode)
{
    return WithVoice(this, [mode](Voice& v, System::Impl&) {
        if (mode == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *mode = v.mode;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setPosition(unsigned int position, FMOD_TIMEUNIT unit)
{
    return WithVoice(this, [position, unit](Voice& v, System::Impl&) {
        // A unit voice has no timeline, so it accepts just the start.
        if (v.sound == nullptr)
            return position == 0 ? FMOD_OK : FMOD_ERR_INVALID_POSITION;
        // All units are turned into frames: 500 ms at 44100 Hz is frame 22050, and 400 bytes of
        // 16-bit stereo is frame 100. A target at or past the end is refused and the voice stays
        // where it was.
        SoundState& s = *v.sound;
        double frames;
        if (unit == FMOD_TIMEUNIT_PCM)
            frames = position;
        else if (unit == FMOD_TIMEUNIT_MS)
            frames = position * (double)s.frequency / 1000.0;
        else if (unit == FMOD_TIMEUNIT_PCMBYTES)
            frames = position / (double)(s.channels * (s.bits / 8));
        else
            return FMOD_ERR_INVALID_PARAM;
        if (frames >= (double)s.frames)
            return FMOD_ERR_INVALID_POSITION;
        if (s.stream != nullptr)
        {
            // Where the stream is already, or a seek of bytes that can seek.
            if (std::floor(frames) == std::floor(v.position))
                return FMOD_OK;
            if (!s.stream->seekable)
                return FMOD_ERR_INVALID_POSITION;
            SeekStream(*s.stream, (uint64_t)frames);
        }
        // Whole frames only, which lets a clip at its own rate be copied instead of interpolated.
        v.position = std::floor(frames);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT unit)
{
    return WithVoice(this, [position, unit](Voice& v, System::Impl&) {
        if (position == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        if (v.sound == nullptr)
        {
            *position = 0;
            return FMOD_OK;
        }
        const SoundState& s = *v.sound;
        double at = v.position;
        // A looping stream counts its frames over every pass.
        if (s.stream != nullptr)
        {
            // Taken inside the system's lock, the same order as in MixStreamVoice; the reverse
            // order elsewhere could deadlock. With 1000 frames per pass, a position of 2300 is
            // reported as 300.
            std::lock_guard<std::mutex> streamLock(s.stream->mutex);
            if (s.stream->passFrames > 0)
                at = std::fmod(at, (double)s.stream->passFrames);
        }
        double value;
        if (unit == FMOD_TIMEUNIT_PCM)
            value = at;
        else if (unit == FMOD_TIMEUNIT_MS)
            value = at * 1000.0 / s.frequency;
        else if (unit == FMOD_TIMEUNIT_PCMBYTES)
            value = at * s.channels * (s.bits / 8);
        else
            return FMOD_ERR_INVALID_PARAM;
        *position = (unsigned)std::min(value, 4294967295.0);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setChannelGroup(ChannelGroup* group)
{
    return WithVoice(this, [group](Voice& v, System::Impl& system) {
        // Null sends the voice back to the master. The target is looked up before it is stored, so
        // a released group is refused.
        GroupState* target = group != nullptr ? AsGroup(group) : system.master;
        if (!IsLiveGroup(system, target))
            return FMOD_ERR_INVALID_HANDLE;
        v.group = target;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getChannelGroup(ChannelGroup** group)
{
    return WithVoice(this, [group](Voice& v, System::Impl&) {
        if (group == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *group = v.group;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setDelay(FMOD_DELAYTYPE type, unsigned int hi, unsigned int lo)
{
    return WithVoice(this, [type, hi, lo](Voice& v, System::Impl&) {
        // The clock's two halves form one 64-bit frame count: hi 1 and lo 5 make 4294967301. A
        // value of 0 removes the delay, and getDelay reports 0 for a delay that is not set.
        const uint64_t clock = ((uint64_t)hi << 32) | lo;
        if (type == FMOD_DELAYTYPE_DSPCLOCK_START)
        {
            v.hasStart = clock != 0;
            v.startClock = clock;
        }
        else if (type == FMOD_DELAYTYPE_DSPCLOCK_END)
        {
            v.hasEnd = clock != 0;
            v.endClock = clock;
        }
        else
            return FMOD_ERR_UNSUPPORTED;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getDelay(FMOD_DELAYTYPE type, unsigned int* hi, unsigned int* lo)
{
    return WithVoice(this, [type, hi, lo](Voice& v, System::Impl&) {
        uint64_t clock;
        if (type == FMOD_DELAYTYPE_DSPCLOCK_START)
            clock = v.hasStart ? v.startClock : 0;
        else if (type == FMOD_DELAYTYPE_DSPCLOCK_END)
            clock = v.hasEnd ? v.endClock : 0;
        else
            return FMOD_ERR_UNSUPPORTED;
        if (hi != nullptr)
            *hi = (unsigned)(clock >> 32);
        if (lo != nullptr)
            *lo = (unsigned)clock;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    return WithVoice(this, [position, velocity](Voice& v, System::Impl&) {
        if ((v.mode & FMOD_3D) == 0)
            return FMOD_ERR_NEEDS3D;
        auto finite = [](const FMOD_VECTOR* p) {
            return p == nullptr || (std::isfinite(p->x) && std::isfinite(p->y) && std::isfinite(p->z));
        };
        // Both vectors are checked before either is stored, so a refused call leaves position and
        // velocity as they were. A null vector keeps its old value.
        if (!finite(position) || !finite(velocity))
            return FMOD_ERR_INVALID_FLOAT;
        if (position != nullptr)
            v.position3D = *position;
        if (velocity != nullptr)
            v.velocity3D = *velocity;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity)
{
    return WithVoice(this, [position, velocity](Voice& v, System::Impl&) {
        if (position != nullptr)
            *position = v.position3D;
        if (velocity != nullptr)
            *velocity = v.velocity3D;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setUserData(void* data)
{
    return WithVoice(this, [data](Voice& v, System::Impl&) {
        v.userData = data;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getUserData(void** data)
{
    return WithVoice(this, [data](Voice& v, System::Impl&) {
        if (data == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *data = v.userData;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getCurrentSound(Sound** sound)
{
    return WithVoice(this, [sound](Voice& v, System::Impl&) {
        if (sound == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *sound = v.sound;
        return FMOD_OK;
    });
}

// 3D settings: non-finite values are refused and the old ones kept; the rest is clamped.
FMOD_RESULT FMOD::Channel::setPriority(int priority)
{
    return WithVoice(this, [priority](Voice& v, System::Impl&) {
        v.priority = std::clamp(priority, 0, 256);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getPriority(int* priority)
{
    return WithVoice(this, [priority](Voice& v, System::Impl&) {
        if (priority == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *priority = v.priority;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    return WithVoice(this, [=](Voice& v, System::Impl&) {
        if (!std::isfinite(insideAngle) || !std::isfinite(outsideAngle) || !std::isfinite(outsideVolume))
            return FMOD_ERR_INVALID_FLOAT;
        v.coneInside = std::clamp(insideAngle, 0.0f, 360.0f);
        // The outer angle is held at or above the inner one, which Spatialise relies on for its
        // blend: 120 and 90 are stored as 120 and 120.
        v.coneOutside = std::clamp(outsideAngle, v.coneInside, 360.0f);
        v.coneOutsideVolume = std::clamp(outsideVolume, 0.0f, 1.0f);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume)
{
    return WithVoice(this, [=](Voice& v, System::Impl&) {
        if (insideAngle != nullptr)
            *insideAngle = v.coneInside;
        if (outsideAngle != nullptr)
            *outsideAngle = v.coneOutside;
        if (outsideVolume != nullptr)
            *outsideVolume = v.coneOutsideVolume;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::set3DConeOrientation(const FMOD_VECTOR* orientation)
{
    return WithVoice(this, [orientation](Voice& v, System::Impl&) {
        if (orientation == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        if (!std::isfinite(orientation->x) || !std::isfinite(orientation->y) || !std::isfinite(orientation->z))
            return FMOD_ERR_INVALID_FLOAT;
        v.coneOrientation = *orientation;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::set3DDopplerLevel(float level)
{
    return WithVoice(this, [level](Voice& v, System::Impl&) {
        if (!std::isfinite(level))
            return FMOD_ERR_INVALID_FLOAT;
        v.dopplerLevel = std::clamp(level, 0.0f, 5.0f);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::get3DDopplerLevel(float* level)
{
    return WithVoice(this, [level](Voice& v, System::Impl&) {
        if (level == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *level = v.dopplerLevel;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    return WithVoice(this, [=](Voice& v, System::Impl&) {
        if (!std::isfinite(minDistance) || !std::isfinite(maxDistance))
            return FMOD_ERR_INVALID_FLOAT;
        v.minDistance = std::max(0.0f, minDistance);
        // The maximum cannot fall below the minimum: 10 and 5 are stored as 10 and 10, which gives
        // no rolloff at all.
        v.maxDistance = std::max(v.minDistance, maxDistance);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    return WithVoice(this, [=](Voice& v, System::Impl&) {
        if (minDistance != nullptr)
            *minDistance = v.minDistance;
        if (maxDistance != nullptr)
            *maxDistance = v.maxDistance;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::set3DPanLevel(float level)
{
    return WithVoice(this, [level](Voice& v, System::Impl&) {
        if (!std::isfinite(level))
            return FMOD_ERR_INVALID_FLOAT;
        v.panLevel = std::clamp(level, 0.0f, 1.0f);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::get3DPanLevel(float* level)
{
    return WithVoice(this, [level](Voice& v, System::Impl&) {
        if (level == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *level = v.panLevel;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::set3DSpread(float angle)
{
    return WithVoice(this, [angle](Voice& v, System::Impl&) {
        if (!std::isfinite(angle))
            return FMOD_ERR_INVALID_FLOAT;
        v.spread = std::clamp(angle, 0.0f, 360.0f);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::get3DSpread(float* angle)
{
    return WithVoice(this, [angle](Voice& v, System::Impl&) {
        if (angle == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *angle = v.spread;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    return WithVoice(this, [properties](Voice& v, System::Impl&) {
        if (properties == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        // The struct is copied whole before Direct and Room are limited. Room sets the voice's
        // level in the 3D reverb: the upper limit of 1000 is +10 dB, a factor of about 3.16.
        v.reverb = *properties;
        v.reverb.Direct = std::clamp(v.reverb.Direct, -10000, 1000);
        v.reverb.Room = std::clamp(v.reverb.Room, -10000, 1000);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties)
{
    return WithVoice(this, [properties](Voice& v, System::Impl&) {
        if (properties == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *properties = v.reverb;
        return FMOD_OK;
    });
}

namespace
{
// The newest count frames of one output channel from a voice's or group's tap, oldest first;
// starts the tap.
FMOD_RESULT ReadTap(std::vector<float>& tap, size_t& tapWrite, System::Impl& system, float* array, int count,
                    int channelOffset)
{
    if (array == nullptr || count <= 0 || (size_t)count > kTapFrames || channelOffset < 0 ||
        channelOffset >= system.outputChannels)
        return FMOD_ERR_INVALID_PARAM;
    // The first request only allocates the tap and returns zeros; recording starts with the next
    // block. From then on the voice or group also leaves its faster mixing paths, and the tap is
    // not removed here.
    if (tap.empty())
    {
        tap.assign(kTapFrames * (size_t)system.outputChannels, 0.0f);
        tapWrite = 0;
    }
    // kTapFrames is added before subtracting, so the unsigned value does not go below zero. In a
    // ring of 8 with tapWrite 3 and a count of 5, the start is (3 + 8 - 5) % 8 = 6, and frames 6,
    // 7, 0, 1, 2 are read.
    size_t frame = (tapWrite + kTapFrames - (size_t)count) % kTapFrames;
    for (int i = 0; i < count; ++i, frame = (frame + 1) % kTapFrames)
        array[i] = tap[frame * (size_t)system.outputChannels + (size_t)channelOffset];
    return FMOD_OK;
}
FMOD_RESULT ReadTap(Voice& v, System::Impl& system, float* array, int count, int channelOffset)
{
    return ReadTap(v.tap, v.tapWrite, system, array, count, channelOffset);
}

float Window(FMOD_DSP_FFT_WINDOW window, size_t n, size_t size)
{
    // Runs from 0 at the first sample to 1 at the last, so size has to be at least 2; Spectrum
    // passes 128 or more. The triangle, for example, is 0 at both ends and peaks in the middle.
    const double x = (double)n / (double)(size - 1);
    const double pi2 = 6.283185307179586;
    switch (window)
    {
    case FMOD_DSP_FFT_WINDOW_TRIANGLE: return (float)(1.0 - std::fabs(2.0 * x - 1.0));
    case FMOD_DSP_FFT_WINDOW_HAMMING: return (float)(0.54 - 0.46 * std::cos(pi2 * x));
    case FMOD_DSP_FFT_WINDOW_HANNING: return (float)(0.5 - 0.5 * std::cos(pi2 * x));
    case FMOD_DSP_FFT_WINDOW_BLACKMAN: return (float)(0.42 - 0.5 * std::cos(pi2 * x) + 0.08 * std::cos(2.0 * pi2 * x));
    case FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS:
        return (float)(0.35875 - 0.48829 * std::cos(pi2 * x) + 0.14128 * std::cos(2.0 * pi2 * x) -
                       0.01168 * std::cos(3.0 * pi2 * x));
    default: return 1.0f;
    }
}
} // namespace

// In-place radix-2 transform of re/im (size a power of two).
static void AudioKitFFT(std::vector<double>& re, std::vector<double>& im)
{
    const size_t n = re.size();
    // Puts the input into bit-reversed order, which the passes below need to work in place. j
    // counts with its bits mirrored: for 8 values, 1 pairs with 4 and 3 with 6. Swapping only when
    // i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Each pass joins pairs of finished half-length transforms into one of full length, from 2 up
    // to n. The result is not scaled; Spectrum does that.
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -6.283185307179586 / (double)length;
        for (size_t i = 0; i < n; i += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const double wr = std::cos(angle * (double)k), wi = std::sin(angle * (double)k);
                const size_t a = i + k, b = i + k + length / 2;
                const double tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
}

FMOD_RESULT FMOD::Channel::getWaveData(float* array, int numValues, int channelOffset)
{
    return WithVoice(this, [=](Voice& v, System::Impl& system) { return ReadTap(v, system, array, numValues, channelOffset); });
}

namespace
{
// |X[k]| / numValues of the windowed newest 2 x numValues frames that read gives.
template<class ReadFrames>
FMOD_RESULT Spectrum(float* array, int numValues, FMOD_DSP_FFT_WINDOW window, ReadFrames read)
{
    // The transform needs a power of two. The two range limits also keep the doubling below from
    // overflowing.
    if (array == nullptr || numValues < 64 || numValues > 8192 || (numValues & (numValues - 1)) != 0 ||
        (int)window < 0 || window >= FMOD_DSP_FFT_WINDOW_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // A real signal gives useful bins only up to half the rate, so numValues bins take twice as
    // many frames. At 48000 Hz with 1024 values, neighbouring bins are about 23.4 Hz apart.
    const size_t size = (size_t)numValues * 2;
    std::vector<float> frames(size);
    const FMOD_RESULT result = read(frames.data(), (int)size);
    if (result != FMOD_OK)
        return result;
    std::vector<double> re(size), im(size, 0.0);
    for (size_t i = 0; i < size; ++i)
        re[i] = frames[i] * Window(window, i, size);
    AudioKitFFT(re, im);
    // A full-scale sine exactly on a bin sums to size / 2, which is numValues, so the division
    // makes it 1 with the rectangular window. The other windows give less.
    for (int k = 0; k < numValues; ++k)
        array[k] = (float)(std::sqrt(re[(size_t)k] * re[(size_t)k] + im[(size_t)k] * im[(size_t)k]) / numValues);
    return FMOD_OK;
}
} // namespace

FMOD_RESULT FMOD::Channel::getSpectrum(float* array, int numValues, int channelOffset, FMOD_DSP_FFT_WINDOW window)
{
    return WithVoice(this, [=](Voice& v, System::Impl& system) {
        // The lambda may capture by reference because Spectrum calls it before returning, with the
        // voice still under the lock. The first call starts the tap and so gives an empty
        // spectrum.
        return Spectrum(array, numValues, window,
                        [&](float* frames, int count) { return ReadTap(v, system, frames, count, channelOffset); });
    });
}

FMOD_RESULT FMOD::ChannelGroup::getWaveData(float* array, int numValues, int channelOffset)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    // Reads the group's own tap, so the values include its units, volume and child groups, where a
    // channel's tap has that one voice alone.
    return ReadTap(self->tap, self->tapWrite, *self->system, array, numValues, channelOffset);
}

FMOD_RESULT FMOD::ChannelGroup::getSpectrum(float* array, int numValues, int channelOffset, FMOD_DSP_FFT_WINDOW window)
{
    GroupState* self = AsGroup(this);
    MixLock lock(self->system->mutex);
    return Spectrum(array, numValues, window, [&](float* frames, int count) {
        return ReadTap(self->tap, self->tapWrite, *self->system, frames, count, channelOffset);
    });
}
