// The kit's built-in effect units and its 3D reverbs; the difference equations are in AudioKit.h.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AudioKit/AudioKit.h"
#include "AudioKit/AudioKitInternal.h"

using namespace AudioKitDetail;
using FMOD::System;

namespace
{
// Runs the sample processing behind the kit's effect units and keeps the 3D reverb zones that
// share one reverb processor. A unit is made by type, attached to a DSP handle and fed each block
// through a read callback; its parameters go through a clamping base class that tells the unit
// when a value really changes. Parameter calls and zone calls take the system's recursive lock,
// which the mixing thread also holds for a block, so a change lands between blocks. Before a mix,
// the zone heard strongest has its settings written into the shared reverb.
typedef std::lock_guard<KitMutex> KitLock;
constexpr double kPi = 3.14159265358979323846;

struct Range
{
    float low, high, initial;
};

// Millibels to gain; -10000 and below is silence.
inline float Millibels(float mB)
{
    // 2000 mB make a factor of ten: -2000 gives 0.1 and 1000 gives about 3.16. The cut at -10000
    // turns what would be 0.00001 into exact zero.
    return mB <= -10000.0f ? 0.0f : std::pow(10.0f, mB / 2000.0f);
}

// Parameters stored clamped into their ranges.
class ParameterUnit : public EffectUnit
{
public:
    // Keeps the pointer to the table, not a copy, so the table must outlive the unit and hold at
    // least count entries. Initial values are stored without calling Changed, so a derived class
    // has to set up whatever it derives from them itself.
    ParameterUnit(const Range* ranges, int count) : m_Ranges(ranges), m_Values(count)
    {
        for (int i = 0; i < count; ++i)
            m_Values[i] = ranges[i].initial;
    }
    int ParameterCount() const override { return (int)m_Values.size(); }
    // The index is not checked here; DSP::setParameter checks it first. A NaN would pass through
    // the clamp, so callers filter non-finite values out beforehand.
    float SetParameter(int index, float value) override
    {
        const float clamped = std::clamp(value, m_Ranges[index].low, m_Ranges[index].high);
        // Compared after clamping, so asking again for a value beyond the range counts as no
        // change. The reverb relies on this: its settings are written repeatedly, and a needless
        // Changed could empty its delay lines.
        const bool changed = clamped != m_Values[index];
        m_Values[index] = clamped;
        // Called once the new value is stored, so an override that reads Value sees it.
        if (changed)
            Changed(index);
        return clamped;
    }
    float GetParameter(int index) const override { return m_Values[index]; }

protected:
    virtual void Changed(int) {}
    float Value(int index) const { return m_Values[index]; }

private:
    const Range* m_Ranges;
    std::vector<float> m_Values;
};

const Range kBiquadRanges[] = {{10.0f, 22000.0f, 5000.0f}, {1.0f, 10.0f, 1.0f}};

// A second-order recursive filter, low-pass or high-pass by the constructor's flag. Parameter 0 is
// the cutoff in Hz, parameter 1 the resonance, which divides in Design and stays at 1 or more
// through its range.
class BiquadUnit : public ParameterUnit
{
public:
    explicit BiquadUnit(bool highPass) : ParameterUnit(kBiquadRanges, 2), m_HighPass(highPass) {}

    void Process(const float* in, float* out, unsigned frames, int channels, int rate) override
    {
        // Parameter changes just mark the coefficients stale; they are worked out here, where the
        // rate is known. The history is kept, so the filter runs on through a change of cutoff.
        if (rate != m_Rate || m_Dirty)
            Design(rate);
        // Grows but does not shrink: a channel that reappears continues from its old history, and
        // a new one starts from zeros.
        if ((int)m_History.size() < channels)
            m_History.resize(channels);
        for (int c = 0; c < channels; ++c)
        {
            History& h = m_History[c];
            for (unsigned f = 0; f < frames; ++f)
            {
                // The input is read before the output is written at the same index, so in and out
                // may be the same buffer.
                const double x = in[(size_t)f * channels + c];
                const double y = (m_B0 * x + m_B1 * h.x1 + m_B2 * h.x2 - m_A1 * h.y1 - m_A2 * h.y2) / m_A0;
                // The older value moves first; the other order would lose x1 before it reached x2.
                // The same holds for y.
                h.x2 = h.x1;
                h.x1 = x;
                h.y2 = h.y1;
                h.y1 = y;
                out[(size_t)f * channels + c] = (float)y;
            }
        }
    }

private:
    // The last two inputs and outputs of one channel, in double so that rounding fed back through
    // y stays small at low cutoffs.
    struct History
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    void Changed(int) override { m_Dirty = true; }
    void Design(int rate)
    {
        m_Rate = rate;
        m_Dirty = false;
        // The cutoff must stay below half the rate, or the angle w would pass pi and the design
        // would fail. At a rate of 22050 a requested 22000 Hz becomes 10804.5 Hz.
        const double cutoff = std::min((double)Value(0), 0.49 * rate);
        const double w = 2.0 * kPi * cutoff / rate;
        const double a = std::sin(w) / (2.0 * Value(1));
        const double c = std::cos(w);
        if (m_HighPass)
        {
            m_B0 = m_B2 = (1.0 + c) / 2.0;
            m_B1 = -(1.0 + c);
        }
        else
        {
            m_B0 = m_B2 = (1.0 - c) / 2.0;
            m_B1 = 1.0 - c;
        }
        // The coefficients are not normalised; Process divides by m_A0, which is above 1 because a
        // is positive here.
        m_A0 = 1.0 + a;
        m_A1 = -2.0 * c;
        m_A2 = 1.0 - a;
    }

    bool m_HighPass;
    bool m_Dirty = true;
    int m_Rate = 0;
    double m_B0 = 1, m_B1 = 0, m_B2 = 0, m_A0 = 1, m_A1 = 0, m_A2 = 0;
    std::vector<History> m_History;
};

const Range kEchoRanges[] = {
    {10.0f, 5000.0f, 500.0f}, {0.0f, 1.0f, 0.5f}, {0.0f, 16.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}};

// A feedback delay. Parameter 0 is the delay in milliseconds, 1 the decay of each repeat, 3 the
// dry gain and 4 the wet gain.
class EchoUnit : public ParameterUnit
{
public:
    EchoUnit() : ParameterUnit(kEchoRanges, 5) {}

    void Process(const float* in, float* out, unsigned frames, int channels, int rate) override
    {
        // In frames: 500 ms at 48000 gives 24000. At least one frame, so the line is not empty
        // when it is indexed.
        const size_t length = std::max<size_t>(1, (size_t)std::lround(Value(0) * rate / 1000.0));
        // A new delay or channel count changes the layout of the interleaved line, so it starts
        // again from silence and echoes still sounding are cut off.
        if (length != m_Length || m_Channels != channels)
        {
            m_Length = length;
            m_Channels = channels;
            m_Line.assign(length * channels, 0.0f);
            m_At = 0;
        }
        const float decay = Value(1), dry = Value(3), wet = Value(4);
        for (unsigned f = 0; f < frames; ++f)
        {
            float* line = &m_Line[m_At * channels];
            for (int c = 0; c < channels; ++c)
            {
                const float x = in[(size_t)f * channels + c];
                const float delayed = line[c];
                out[(size_t)f * channels + c] = dry * x + wet * delayed;
                // The decay is applied on the way back into the line, so the first repeat comes at
                // full wet gain. With decay 0.5 an impulse of 1 returns as 1, then 0.5, then 0.25,
                // one delay apart.
                line[c] = x + decay * delayed;
            }
            if (++m_At == m_Length)
                m_At = 0;
        }
    }

private:
    std::vector<float> m_Line;
    size_t m_Length = 0;
    size_t m_At = 0;
    int m_Channels = 0;
};

const Range kDistortionRanges[] = {{0.0f, 1.0f, 0.5f}};

class DistortionUnit : public ParameterUnit
{
public:
    DistortionUnit() : ParameterUnit(kDistortionRanges, 1) {}
    void Process(const float* in, float* out, unsigned frames, int channels, int) override
    {
        // Level 1 would divide by zero in the next line; the cap holds k at about 1998.
        const float level = std::min(Value(0), 0.999f);
        // k bends the curve while full scale stays at 1. Level 0.5 gives k = 2, so an input of 0.5
        // becomes 3 * 0.5 / (1 + 2 * 0.5) = 0.75, and level 0 leaves the signal as it is.
        const float k = 2.0f * level / (1.0f - level);
        const size_t count = (size_t)frames * channels;
        for (size_t i = 0; i < count; ++i)
            out[i] = (1.0f + k) * in[i] / (1.0f + k * std::fabs(in[i]));
    }
};

const Range kChorusRanges[] = {{0.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.5f},
                               {0.1f, 100.0f, 40.0f}, {0.0f, 20.0f, 0.8f}, {0.0f, 1.0f, 0.03f}};

// Three copies of the input with slowly swinging delays are added to the dry signal. Parameter 0
// is the dry gain, 1 to 3 the gains of the taps, 4 the middle delay in milliseconds, 5 the swing's
// rate in Hz and 6 its depth.
class ChorusUnit : public ParameterUnit
{
public:
    ChorusUnit() : ParameterUnit(kChorusRanges, 7) {}

    void Process(const float* in, float* out, unsigned frames, int channels, int rate) override
    {
        // Room for the longest tap: twice the longest delay, and the frame after it.
        const size_t size = (size_t)std::ceil(0.2 * rate) + 2;
        // The size follows from the rate alone, so changing the delay or depth moves the taps
        // without emptying the ring. At 48000 it holds 9602 frames: a tap at 9600, its neighbour
        // at 9601, and the current frame.
        if (m_Size != size || m_Channels != channels)
        {
            m_Size = size;
            m_Channels = channels;
            m_Ring.assign(size * channels, 0.0f);
            m_At = 0;
        }
        const double base = Value(4) * rate / 1000.0;
        const double depth = Value(6), speed = 2.0 * kPi * Value(5) / rate;
        const float dry = Value(0);
        for (unsigned f = 0; f < frames; ++f, ++m_Frame)
        {
            // The frame is stored before the taps are read, so a tap with zero delay finds the
            // current input rather than the oldest frame.
            for (int c = 0; c < channels; ++c)
                m_Ring[m_At * channels + c] = in[(size_t)f * channels + c];
            double taps[3];
            // The taps swing a third of a cycle apart. With the initial 40 ms and 0.03 at 48000,
            // each moves about 57.6 frames either side of 1920. Depth is at most 1, so a delay
            // does not go below zero.
            for (int k = 0; k < 3; ++k)
                taps[k] = base * (1.0 + depth * std::sin(speed * (double)m_Frame + 2.0 * kPi * k / 3.0));
            for (int c = 0; c < channels; ++c)
            {
                float y = dry * in[(size_t)f * channels + c];
                for (int k = 0; k < 3; ++k)
                {
                    const double t = taps[k];
                    const size_t i = (size_t)std::floor(t);
                    // Delays fall between frames, so two neighbours are blended: a delay of
                    // 1920.25 takes 0.75 of the frame 1920 back and 0.25 of the one 1921 back.
                    const float frac = (float)(t - (double)i);
                    // The ring size is added before subtracting because the indices are unsigned
                    // and would wrap below zero. The next line adds it twice to leave room for the
                    // extra frame.
                    const float a = m_Ring[((m_At + m_Size - i) % m_Size) * channels + c];
                    const float b = m_Ring[((m_At + 2 * m_Size - i - 1) % m_Size) * channels + c];
                    y += Value(1 + k) * ((1.0f - frac) * a + frac * b);
                }
                out[(size_t)f * channels + c] = y;
            }
            if (++m_At == m_Size)
                m_At = 0;
        }
    }

private:
    std::vector<float> m_Ring;
    size_t m_Size = 0, m_At = 0;
    int m_Channels = 0;
    // Runs on across blocks and ring resets, so the swing does not restart at each block.
    uint64_t m_Frame = 0;
};

// The order is the parameter index used by ReverbUnit and by the values array in Choose3DReverb;
// moving an entry means changing both.
const Range kReverbRanges[] = {
    {-10000.0f, 0.0f, 0.0f},     {-10000.0f, 0.0f, -10000.0f}, {-10000.0f, 0.0f, 0.0f}, {0.1f, 20.0f, 1.0f},
    {0.1f, 2.0f, 0.5f},          {-10000.0f, 1000.0f, -10000.0f}, {0.0f, 0.3f, 0.02f}, {-10000.0f, 2000.0f, 0.0f},
    {0.0f, 0.1f, 0.04f},         {0.0f, 100.0f, 100.0f},       {0.0f, 100.0f, 100.0f}, {20.0f, 20000.0f, 5000.0f},
    {-10000.0f, 0.0f, 0.0f},     {20.0f, 1000.0f, 250.0f}};
// The lengths are not simple multiples of each other, so the combs' repeats seldom coincide and
// the tail sounds less like one pitch.
const double kCombSeconds[4] = {0.0297, 0.0371, 0.0411, 0.0437};
const double kAllPassSeconds[2] = {0.005, 0.0017};

// A delay line that answers the value written length frames ago.
struct Line
{
    std::vector<float> data;
    size_t length = 1, at = 0;
    void Size(size_t capacity) { data.assign(std::max<size_t>(1, capacity), 0.0f); }
    // Uses the first frames slots of the buffer without reallocating, and silences it so that
    // samples laid out for the old length are not heard.
    void SetLength(size_t frames)
    {
        length = std::clamp<size_t>(frames, 1, data.size());
        at = 0;
        std::fill(data.begin(), data.end(), 0.0f);
    }
    float Oldest() const { return data[at]; }
    void Push(float value)
    {
        data[at] = value;
        if (++at >= length)
            at = 0;
    }
};

// Mixes the channels down to one, shapes it in three bands, and sends it through a pre-delay, four
// parallel damped combs and two all-passes in series. The same wet signal goes to each channel.
// Buffers are sized for the rate given at construction; Process ignores the rate it is passed.
class ReverbUnit : public ParameterUnit
{
public:
    explicit ReverbUnit(int rate) : ParameterUnit(kReverbRanges, 14), m_Rate(std::max(rate, 1))
    {
        // Sized from the ranges' longest delays, 0.3 s to the reflection and 0.1 s more to the
        // tail. At 48000 that is 19201 frames.
        m_PreDelay.assign((size_t)std::ceil(0.4 * m_Rate) + 1, 0.0f);
        for (int i = 0; i < 4; ++i)
            m_Combs[i].Size((size_t)std::ceil(kCombSeconds[i] * m_Rate) + 1);
        for (int j = 0; j < 2; ++j)
        {
            const size_t length = std::max<size_t>(1, (size_t)std::lround(kAllPassSeconds[j] * m_Rate));
            m_AllIn[j].Size(length);
            m_AllOut[j].Size(length);
            m_AllIn[j].SetLength(length);
            m_AllOut[j].SetLength(length);
        }
        // The base constructor does not call Changed, so the first setup happens here. SizeCombs
        // goes first because Derive computes the gains from the comb lengths.
        SizeCombs();
        Derive();
    }

    void Process(const float* in, float* out, unsigned frames, int channels, int) override
    {
        const float dry = Millibels(Value(0)), room = Millibels(Value(1)), roomHF = Millibels(Value(2));
        const float reflections = Millibels(Value(5)), late = Millibels(Value(7)), roomLF = Millibels(Value(12));
        // The delays just move the read points in the pre-delay, so changing them needs no
        // clearing. v counts from the reflection, which puts the tail's input r + v frames back.
        const size_t r = (size_t)std::lround(Value(6) * m_Rate), v = (size_t)std::lround(Value(8) * m_Rate);
        const size_t size = m_PreDelay.size();
        for (unsigned f = 0; f < frames; ++f)
        {
            const float* x = in + (size_t)f * channels;
            float mean = 0.0f;
            for (int c = 0; c < channels; ++c)
                mean += x[c];
            mean /= (float)std::max(channels, 1);
            // m_Low and m_High are one-pole low-passes at the low and high reference frequencies.
            m_Low = (1.0f - m_LowPole) * mean + m_LowPole * m_Low;
            m_High = (1.0f - m_HighPole) * mean + m_HighPole * m_High;
            // Three bands: below the low reference, between the two, and above the high one. With
            // both band gains at 1 the terms add back up to the mean, so the split itself colours
            // nothing.
            const float u = room * (roomLF * m_Low + (m_High - m_Low) + roomHF * (mean - m_High));
            m_PreDelay[m_At] = u;
            const float early = reflections * m_PreDelay[(m_At + size - r) % size];
            const float s = m_PreDelay[(m_At + size - r - v) % size];
            if (++m_At == size)
                m_At = 0;
            float sum = 0.0f;
            for (int i = 0; i < 4; ++i)
            {
                // The comb's output is low-passed inside the loop, so high frequencies lose more
                // on each pass and die away sooner.
                m_Damp[i] = (1.0f - m_DampCoefficient[i]) * m_Combs[i].Oldest() + m_DampCoefficient[i] * m_Damp[i];
                const float c = s + m_Gain[i] * m_Damp[i];
                m_Combs[i].Push(c);
                sum += c;
            }
            float value = sum * 0.25f;
            for (int j = 0; j < 2; ++j)
            {
                // An all-pass: input and output are both delayed by the same length, with mirrored
                // coefficients, which smears echoes in time without favouring a frequency. At zero
                // diffusion it is a plain delay.
                const float next = -m_Diffusion * value + m_AllIn[j].Oldest() + m_Diffusion * m_AllOut[j].Oldest();
                m_AllIn[j].Push(value);
                m_AllOut[j].Push(next);
                value = next;
            }
            for (int c = 0; c < channels; ++c)
                out[(size_t)f * channels + c] = dry * x[c] + early + late * value;
        }
    }

private:
    void Changed(int index) override
    {
        // Index 10 is the density, which sets the comb lengths. Just this parameter empties the
        // combs; the others leave a ringing tail in place.
        if (index == 10)
            SizeCombs();
        Derive();
    }
    void SizeCombs()
    {
        for (int i = 0; i < 4; ++i)
        {
            // Density scales the combs from half length at 0 to full length at 100. At 48000 the
            // first comb goes from 713 to 1426 frames.
            m_Combs[i].SetLength((size_t)std::lround(m_Rate * kCombSeconds[i] * (0.5 + Value(10) / 200.0)));
            m_Damp[i] = 0.0f;
        }
    }
    void Derive()
    {
        const double decay = Value(3), ratio = Value(4);
        for (int i = 0; i < 4; ++i)
        {
            const double frames = (double)m_Combs[i].length;
            // The gain per pass that brings the comb down 60 dB after the decay time. With 1426
            // frames, 48000 and 1 s it is 10^(-0.0891), about 0.814. Longer combs get a smaller
            // gain, so the four fade together.
            const double g = std::pow(10.0, -3.0 * frames / (m_Rate * decay));
            const double gh = std::pow(10.0, -3.0 * frames / (m_Rate * decay * ratio));
            m_Gain[i] = (float)g;
            // Damping comes from the ratio of the high-frequency gain to the plain one: with ratio
            // 0.5 in the example above, gh / g is about 0.814 and the coefficient about 0.186. A
            // ratio of 1 or more would make it zero or negative, so damping is switched off.
            m_DampCoefficient[i] = ratio < 1.0 ? (float)(1.0 - gh / g) : 0.0f;
        }
        // Full diffusion gives 0.7; staying below 1 keeps the all-pass feedback stable.
        m_Diffusion = 0.7f * Value(9) / 100.0f;
        m_HighPole = (float)std::exp(-2.0 * kPi * Value(11) / m_Rate);
        m_LowPole = (float)std::exp(-2.0 * kPi * Value(13) / m_Rate);
    }

    int m_Rate;
    std::vector<float> m_PreDelay;
    size_t m_At = 0;
    Line m_Combs[4];
    Line m_AllIn[2], m_AllOut[2];
    float m_Gain[4] = {}, m_DampCoefficient[4] = {}, m_Damp[4] = {};
    float m_Diffusion = 0.0f, m_HighPole = 0.0f, m_LowPole = 0.0f, m_Low = 0.0f, m_High = 0.0f;
};

// Bridges the DSP callback to the unit: instance leads back to the DSPState that owns the effect.
// The input's channel count is used for both buffers.
FMOD_RESULT EffectRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned length, int inChannels, int)
{
    DSPState* unit = static_cast<DSPState*>(state->instance);
    unit->effect->Process(in, out, length, inChannels, unit->system->rate);
    return FMOD_OK;
}

// Runs body under the system's lock with the handle's effect. A unit without a built-in effect has
// no parameters to reach and gets FMOD_ERR_INVALID_PARAM; body's own result is passed on
// otherwise.
template<class Body>
FMOD_RESULT WithEffect(FMOD::DSP* handle, Body body)
{
    DSPState* self = static_cast<DSPState*>(handle);
    if (self == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    KitLock lock(self->system->mutex);
    if (self->effect == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return body(*self->effect);
}

// As WithEffect, for a reverb zone. The lock keeps a zone from changing while Choose3DReverb reads
// it.
template<class Body>
FMOD_RESULT WithReverb(FMOD::Reverb* handle, Body body)
{
    ReverbState* self = static_cast<ReverbState*>(handle);
    if (self == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    KitLock lock(self->system->mutex);
    return body(*self);
}

bool Finite(const FMOD_VECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// The reverb needs the rate now to size its buffers; the others take it in Process. Null means the
// type has no built-in unit.
std::unique_ptr<EffectUnit> AudioKitDetail::CreateEffectUnit(FMOD_DSP_TYPE type, int rate)
{
    switch (type)
    {
    case FMOD_DSP_TYPE_LOWPASS: return std::make_unique<BiquadUnit>(false);
    case FMOD_DSP_TYPE_HIGHPASS: return std::make_unique<BiquadUnit>(true);
    case FMOD_DSP_TYPE_ECHO: return std::make_unique<EchoUnit>();
    case FMOD_DSP_TYPE_DISTORTION: return std::make_unique<DistortionUnit>();
    case FMOD_DSP_TYPE_CHORUS: return std::make_unique<ChorusUnit>();
    case FMOD_DSP_TYPE_SFXREVERB: return std::make_unique<ReverbUnit>(rate);
    default: return nullptr;
    }
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    // Made before the DSP, so an unsupported type fails with nothing to undo. If createDSP fails,
    // the unique_ptr frees the unit.
    std::unique_ptr<EffectUnit> effect = CreateEffectUnit(type, m_Impl->rate);
    if (effect == nullptr)
        return FMOD_ERR_UNSUPPORTED;
    FMOD_DSP_DESCRIPTION description{};
    description.read = &EffectRead;
    const FMOD_RESULT result = createDSP(&description, dsp);
    if (result != FMOD_OK)
        return result;
    // createDSP builds a general unit from the description; the type and the effect are added
    // here, still under the lock, so the mixing thread does not call EffectRead before the effect
    // is there.
    DSPState* created = static_cast<DSPState*>(*dsp);
    created->type = type;
    created->effect = std::move(effect);
    created->state.plugindata = nullptr;
    created->userData = nullptr;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::setParameter(int index, float value)
{
    return WithEffect(this, [&](EffectUnit& effect) {
        if (index < 0 || index >= effect.ParameterCount())
            return FMOD_ERR_INVALID_PARAM;
        // Infinities are refused too, rather than clamped to the end of the range.
        if (!std::isfinite(value))
            return FMOD_ERR_INVALID_FLOAT;
        effect.SetParameter(index, value);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::DSP::getParameter(int index, float* value)
{
    return WithEffect(this, [&](EffectUnit& effect) {
        if (value == nullptr || index < 0 || index >= effect.ParameterCount())
            return FMOD_ERR_INVALID_PARAM;
        *value = effect.GetParameter(index);
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::DSP::getNumParameters(int* count)
{
    DSPState* self = static_cast<DSPState*>(this);
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // A unit without a built-in effect reports 0 parameters, not an error.
    KitLock lock(self->system->mutex);
    *count = self->effect != nullptr ? self->effect->ParameterCount() : 0;
    return FMOD_OK;
}

FMOD_RESULT FMOD::DSP::getType(FMOD_DSP_TYPE* type)
{
    DSPState* self = static_cast<DSPState*>(this);
    if (type == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *type = self->type;
    return FMOD_OK;
}

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    if (reverb == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *reverb = nullptr;
    KitLock lock(m_Impl->mutex);
    if (!m_Impl->initialised)
        return FMOD_ERR_UNINITIALIZED;
    // One processor serves every zone. It is made with the first zone and kept for later ones, so
    // a second createReverb does not cut the tail.
    if (m_Impl->reverbUnit == nullptr)
        m_Impl->reverbUnit = CreateEffectUnit(FMOD_DSP_TYPE_SFXREVERB, m_Impl->rate);
    // A new zone is inactive, so it is passed over until setActive(true). The system's list holds
    // a plain pointer; release removes it and deletes the zone.
    ReverbState* created = new ReverbState();
    created->system = m_Impl;
    m_Impl->reverbs.push_back(created);
    *reverb = created;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Reverb::release()
{
    ReverbState* self = static_cast<ReverbState*>(this);
    // Copied out first because the lock is released after self has been deleted, and must not
    // reach its mutex through it.
    System::Impl* system = self->system;
    KitLock lock(system->mutex);
    system->reverbs.erase(std::remove(system->reverbs.begin(), system->reverbs.end(), self), system->reverbs.end());
    // Cleared so that the system does not keep a pointer to the deleted zone.
    if (system->reverbDriver == self)
        system->reverbDriver = nullptr;
    delete self;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Reverb::set3DAttributes(const FMOD_VECTOR* position, float minDistance, float maxDistance)
{
    return WithReverb(this, [&](ReverbState& self) {
        if ((position != nullptr && !Finite(*position)) || !std::isfinite(minDistance) || !std::isfinite(maxDistance))
            return FMOD_ERR_INVALID_FLOAT;
        // A null position keeps the old one, so the distances can be changed alone. Nothing is
        // stored unless all the values given are finite.
        if (position != nullptr)
            self.position = *position;
        self.minDistance = minDistance;
        self.maxDistance = maxDistance;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Reverb::get3DAttributes(FMOD_VECTOR* position, float* minDistance, float* maxDistance)
{
    return WithReverb(this, [&](ReverbState& self) {
        if (position != nullptr)
            *position = self.position;
        if (minDistance != nullptr)
            *minDistance = self.minDistance;
        if (maxDistance != nullptr)
            *maxDistance = self.maxDistance;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    return WithReverb(this, [&](ReverbState& self) {
        if (properties == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        // Copied whole without checking; ranges and non-finite values are dealt with when
        // Choose3DReverb hands the settings to the unit.
        self.properties = *properties;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    return WithReverb(this, [&](ReverbState& self) {
        if (properties == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *properties = self.properties;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Reverb::setActive(bool active)
{
    return WithReverb(this, [&](ReverbState& self) {
        self.active = active;
        return FMOD_OK;
    });
}

FMOD_RESULT FMOD::Reverb::getActive(bool* active)
{
    return WithReverb(this, [&](ReverbState& self) {
        if (active == nullptr)
            return FMOD_ERR_INVALID_PARAM;
        *active = self.active;
        return FMOD_OK;
    });
}

// The strongest active zone drives the shared reverb alone; zones are not blended. Its settings go
// into the unit and its weight stays in reverbWeight. Without a zone in reach the unit keeps its
// last settings.
bool System::Impl::Choose3DReverb()
{
    reverbDriver = nullptr;
    reverbWeight = 0.0f;
    if (reverbUnit == nullptr)
        return false;
    for (ReverbState* zone : reverbs)
    {
        if (!zone->active)
            continue;
        const float dx = zone->position.x - listenerPosition.x, dy = zone->position.y - listenerPosition.y,
                    dz = zone->position.z - listenerPosition.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        float weight = 0.0f;
        if (d <= zone->minDistance)
            weight = 1.0f;
        else if (d < zone->maxDistance)
            weight = (zone->maxDistance - d) / (zone->maxDistance - zone->minDistance);
        // Strictly greater, so of equal zones the one created first wins, and a zone of weight 0
        // is not chosen.
        if (weight > reverbWeight)
        {
            reverbWeight = weight;
            reverbDriver = zone;
        }
    }
    if (reverbDriver == nullptr)
        return false;
    const FMOD_REVERB_PROPERTIES& p = reverbDriver->properties;
    // In the order of the reverb's parameter indices. The first entry, the dry level, is silenced
    // so that the unit gives back just the reverb of what is sent to it.
    const float values[14] = {-10000.0f,        (float)p.Room,   (float)p.RoomHF,  p.DecayTime, p.DecayHFRatio,
                              (float)p.Reflections, p.ReflectionsDelay, (float)p.Reverb, p.ReverbDelay, p.Diffusion,
                              p.Density,        p.HFReference,   (float)p.RoomLF,  p.LFReference};
    for (int i = 0; i < 14; ++i)
        if (std::isfinite(values[i]))
            reverbUnit->SetParameter(i, values[i]);
    return true;
}
