// The kit's effect units and 3D reverbs rendered offline against the equations of AudioKit.h,
// each computed here in a plain loop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioKit/AudioKit.h"
#include "Support/AudioKitSounds.h"

namespace EffectUnitTests
{
constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// A 48 kHz stereo system on the memory output; a mono sound at the centre feeds both speakers alike.
class AudioKitEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Output, format and buffer size must be set before init. The non-realtime memory output
        // mixes when mixFrames asks for it, so a render does not depend on timing, and float
        // samples avoid rounding to integers.
        ASSERT_EQ(FMOD_System_Create(&m_System), FMOD_OK);
        ASSERT_EQ(m_System->setOutput(FMOD_OUTPUTTYPE_MEMORY_NRT), FMOD_OK);
        ASSERT_EQ(m_System->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0), FMOD_OK);
        ASSERT_EQ(m_System->setDSPBufferSize(256, 4), FMOD_OK);
        ASSERT_EQ(m_System->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        ASSERT_EQ(m_System->getMasterChannelGroup(&m_Master), FMOD_OK);
    }
    void TearDown() override { m_System->release(); }

    // Returns null if creation fails: a function with a return value can't use ASSERT. The caller
    // attaches the unit to the master group before Play, so that it sees the sound from its first
    // frame.
    FMOD::DSP* Unit(FMOD_DSP_TYPE type)
    {
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(m_System->createDSPByType(type, &dsp), FMOD_OK);
        return dsp;
    }
    // Stops what the last call started (a case's sound may outlast its render).
    void Play(const std::vector<float>& samples)
    {
        if (m_Channel != nullptr)
            m_Channel->stop();
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(MakeFloatSound(*m_System, samples, 1, kRate, FMOD_SOFTWARE | FMOD_2D, &sound), FMOD_OK);
        ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, false, &m_Channel), FMOD_OK);
    }
    // The left speaker of frames mixed frames.
    std::vector<float> RenderLeft(unsigned frames)
    {
        // Without the clear, the buffer would still hold the frames of earlier renders, and index
        // 0 would not be the first frame of this one.
        m_System->clearOutputBuffer();
        EXPECT_EQ(m_System->mixFrames(frames), FMOD_OK);
        const float* data = nullptr;
        unsigned count = 0;
        m_System->getOutputBuffer(&data, &count);
        std::vector<float> left(count);
        for (unsigned i = 0; i < count; ++i)
        {
            left[i] = data[2 * i];
            // The two speakers must match bit for bit, which is why checking the left one is
            // enough for the tests.
            EXPECT_EQ(data[2 * i], data[2 * i + 1]) << i;
        }
        return left;
    }
    static std::vector<float> Signal(size_t n)
    {
        std::vector<float> v(n);
        // The amplitudes add up to at most 0.9, so the dry signal stays within full scale.
        for (size_t i = 0; i < n; ++i)
            v[i] = (float)(0.6 * std::sin(0.013 * (double)i) + 0.3 * std::sin(0.41 * (double)i + 1.0));
        return v;
    }

    FMOD::System* m_System = nullptr;
    FMOD::ChannelGroup* m_Master = nullptr;
    FMOD::Channel* m_Channel = nullptr;
};

void ExpectNear(const std::vector<float>& got, const std::vector<double>& want, double tolerance, const char* what)
{
    // The render may be longer than the expectation but not shorter, or the loop would read past
    // its end.
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tolerance) << what << " frame " << i;
}

TEST_F(AudioKitEffectsTest, EchoFeedsBackItsDelayLineWithDecayAndMixesDryAndWet)
{
    struct Case
    {
        float delay, decay, dry, wet;
    };
    const Case cases[] = {{10.0f, 0.5f, 1.0f, 1.0f}, {12.5f, 0.8f, 0.3f, 0.6f}, {20.0f, 0.0f, 0.0f, 1.0f}};
    const std::vector<float> input = Signal(6000);
    for (const Case& c : cases)
    {
        FMOD::DSP* echo = Unit(FMOD_DSP_TYPE_ECHO);
        // Parameter 2 is left at its default; the equation below needs just delay, decay, dry and
        // wet.
        ASSERT_EQ(echo->setParameter(0, c.delay), FMOD_OK);
        ASSERT_EQ(echo->setParameter(1, c.decay), FMOD_OK);
        ASSERT_EQ(echo->setParameter(3, c.dry), FMOD_OK);
        ASSERT_EQ(echo->setParameter(4, c.wet), FMOD_OK);
        ASSERT_EQ(m_Master->addDSP(echo, nullptr), FMOD_OK);
        Play(input);
        const std::vector<float> out = RenderLeft(5000);

        // Milliseconds to samples: 10 ms is 480 samples, 12.5 ms is 600 and 20 ms is 960.
        const size_t d = (size_t)std::lround(c.delay * kRate / 1000.0);
        std::vector<double> w(5000), want(5000);
        for (size_t n = 0; n < 5000; ++n)
        {
            // w is the delay line, fed with the input plus its own decayed output. A single 1 at
            // frame 0 with d = 480 and decay 0.5 comes back as 1 at frame 480 and 0.5 at frame
            // 960, each scaled by wet. The last case, with no decay and no dry share, is a pure
            // delay.
            const double delayed = n >= d ? w[n - d] : 0.0;
            w[n] = input[n] + c.decay * delayed;
            want[n] = c.dry * input[n] + c.wet * delayed;
        }
        ExpectNear(out, want, 1e-5, "echo");
        // The next case adds its own unit to the same master group, so this one must go first or
        // the two would act in series. A new unit also starts with an empty delay line.
        echo->release();
    }
}

TEST_F(AudioKitEffectsTest, LowAndHighPassAreTheCookbookBiquadsAtCutoffAndResonance)
{
    struct Case
    {
        FMOD_DSP_TYPE type;
        float cutoff, q;
    };
    const Case cases[] = {{FMOD_DSP_TYPE_LOWPASS, 1000.0f, 1.0f},  {FMOD_DSP_TYPE_LOWPASS, 5000.0f, 7.0f},
                          {FMOD_DSP_TYPE_LOWPASS, 22000.0f, 1.0f}, {FMOD_DSP_TYPE_HIGHPASS, 300.0f, 1.0f},
                          {FMOD_DSP_TYPE_HIGHPASS, 8000.0f, 10.0f}};
    const std::vector<float> input = Signal(3000);
    for (const Case& c : cases)
    {
        FMOD::DSP* filter = Unit(c.type);
        ASSERT_EQ(filter->setParameter(0, c.cutoff), FMOD_OK);
        ASSERT_EQ(filter->setParameter(1, c.q), FMOD_OK);
        ASSERT_EQ(m_Master->addDSP(filter, nullptr), FMOD_OK);
        Play(input);
        const std::vector<float> out = RenderLeft(2500);

        // The cap keeps the cutoff below half the sample rate, at 23520 Hz. The highest case,
        // 22000 Hz, stays under it.
        const double fc = std::min((double)c.cutoff, 0.49 * kRate);
        const double w0 = 2.0 * kPi * fc / kRate, alpha = std::sin(w0) / (2.0 * c.q), cw = std::cos(w0);
        const bool high = c.type == FMOD_DSP_TYPE_HIGHPASS;
        // The low-pass coefficients give a gain of 1 for a constant input: b0 + b1 + b2 = 2 - 2cw,
        // the same as a0 + a1 + a2. For the high-pass the b terms cancel to 0.
        const double b0 = high ? (1.0 + cw) / 2.0 : (1.0 - cw) / 2.0, b1 = high ? -(1.0 + cw) : 1.0 - cw, b2 = b0;
        const double a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
        std::vector<double> want(2500);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t n = 0; n < want.size(); ++n)
        {
            const double x = input[n];
            const double y = (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            // The older history value is overwritten first; in the other order both would end up
            // holding the newest sample.
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            want[n] = y;
        }
        ExpectNear(out, want, 1e-4, high ? "high-pass" : "low-pass");
        filter->release();
    }
}

TEST_F(AudioKitEffectsTest, DistortionFollowsItsCurve)
{
    std::vector<float> input(400);
    // A ramp from -1 to 1 covers the whole input range of the curve, both signs included.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = -1.0f + 2.0f * (float)i / 399.0f;
    for (float level : {0.0f, 0.5f, 0.9f, 1.0f})
    {
        FMOD::DSP* distortion = Unit(FMOD_DSP_TYPE_DISTORTION);
        ASSERT_EQ(distortion->setParameter(0, level), FMOD_OK);
        ASSERT_EQ(m_Master->addDSP(distortion, nullptr), FMOD_OK);
        Play(input);
        const std::vector<float> out = RenderLeft(400);
        // The cap keeps 1 - l above zero at level 1, where k becomes about 1998. At level 0.5, k
        // is 2 and an input of 0.5 gives 3 * 0.5 / 2 = 0.75. At level 0 the curve is the identity,
        // and inputs of -1 and 1 map to themselves at each level.
        const double l = std::min(level, 0.999f), k = 2.0 * l / (1.0 - l);
        std::vector<double> want(400);
        for (size_t n = 0; n < want.size(); ++n)
            want[n] = (1.0 + k) * input[n] / (1.0 + k * std::fabs(input[n]));
        ExpectNear(out, want, 1e-4, "distortion");
        distortion->release();
    }
}

TEST_F(AudioKitEffectsTest, ChorusMixesThreeModulatedTapsWithTheDrySignal)
{
    const std::vector<float> input = Signal(12000);
    FMOD::DSP* chorus = Unit(FMOD_DSP_TYPE_CHORUS);
    // In order: dry mix, the wet mix of three taps, delay in ms, rate in Hz and modulation depth.
    const float settings[7] = {0.4f, 0.5f, 0.25f, 0.75f, 12.0f, 3.0f, 0.4f};
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(chorus->setParameter(i, settings[i]), FMOD_OK);
    ASSERT_EQ(m_Master->addDSP(chorus, nullptr), FMOD_OK);
    Play(input);
    const std::vector<float> out = RenderLeft(10000);

    // Taps reach back before the first frame, where the input counts as silence. The index is
    // signed so that such a position is negative instead of wrapping to a huge one.
    auto at = [&](long index) { return index >= 0 ? (double)input[(size_t)index] : 0.0; };
    std::vector<double> want(10000);
    for (size_t n = 0; n < want.size(); ++n)
    {
        double y = settings[0] * input[n];
        for (int k = 0; k < 3; ++k)
        {
            // The three taps share one sine a third of a turn apart. The centre is 12 ms, or 576
            // samples, and a depth of 0.4 swings it between 345.6 and 806.4.
            const double t = settings[4] * kRate / 1000.0 *
                             (1.0 + settings[6] * std::sin(2.0 * kPi * settings[5] * (double)n / kRate + 2.0 * kPi * k / 3.0));
            const long i = (long)std::floor(t);
            // Linear interpolation between neighbouring samples: a delay of 576.25 takes 0.75 of
            // the sample 576 back and 0.25 of the one 577 back.
            const double f = t - (double)i;
            y += settings[1 + k] * ((1.0 - f) * at((long)n - i) + f * at((long)n - i - 1));
        }
        want[n] = y;
    }
    ExpectNear(out, want, 1e-4, "chorus");
}

TEST_F(AudioKitEffectsTest, BypassedUnitsPassTheirInputUnchanged)
{
    // Longer than the 1500 frames rendered, so each compared frame has an input sample.
    const std::vector<float> input = Signal(2000);
    for (FMOD_DSP_TYPE type : {FMOD_DSP_TYPE_LOWPASS, FMOD_DSP_TYPE_HIGHPASS, FMOD_DSP_TYPE_ECHO, FMOD_DSP_TYPE_DISTORTION,
                               FMOD_DSP_TYPE_CHORUS, FMOD_DSP_TYPE_SFXREVERB})
    {
        FMOD::DSP* unit = Unit(type);
        // Bypass is set before the unit joins the chain, so not even the first block is processed.
        // The comparison is exact, without a tolerance: a bypassed unit must not touch the
        // samples.
        ASSERT_EQ(unit->setBypass(true), FMOD_OK);
        ASSERT_EQ(m_Master->addDSP(unit, nullptr), FMOD_OK);
        Play(input);
        const std::vector<float> out = RenderLeft(1500);
        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_EQ(out[n], input[n]) << type << " frame " << n;
        FMOD_DSP_TYPE reported = FMOD_DSP_TYPE_UNKNOWN;
        EXPECT_EQ(unit->getType(&reported), FMOD_OK);
        EXPECT_EQ(reported, type);
        unit->release();
    }
}

TEST_F(AudioKitEffectsTest, ParametersStartAtTheirDefaultsAndAreClampedOrRefused)
{
    struct Case
    {
        FMOD_DSP_TYPE type;
        int count;
        int index;
        // The value before any set, the value passed in, and the value read back. Each passed
        // value lies outside the parameter's range, so the stored one is the nearer limit: an echo
        // delay of 9000 becomes 5000, a high-pass cutoff of 1 becomes 10.
        float initial, set, stored;
    };
    const Case cases[] = {
        {FMOD_DSP_TYPE_ECHO, 5, 0, 500.0f, 9000.0f, 5000.0f},      {FMOD_DSP_TYPE_ECHO, 5, 1, 0.5f, -1.0f, 0.0f},
        {FMOD_DSP_TYPE_LOWPASS, 2, 1, 1.0f, 20.0f, 10.0f},         {FMOD_DSP_TYPE_HIGHPASS, 2, 0, 5000.0f, 1.0f, 10.0f},
        {FMOD_DSP_TYPE_CHORUS, 7, 4, 40.0f, 0.05f, 0.1f},          {FMOD_DSP_TYPE_DISTORTION, 1, 0, 0.5f, 2.0f, 1.0f},
        {FMOD_DSP_TYPE_SFXREVERB, 14, 1, -10000.0f, 500.0f, 0.0f}, {FMOD_DSP_TYPE_SFXREVERB, 14, 3, 1.0f, 30.0f, 20.0f},
    };
    for (const Case& c : cases)
    {
        FMOD::DSP* unit = Unit(c.type);
        int count = 0;
        EXPECT_EQ(unit->getNumParameters(&count), FMOD_OK);
        EXPECT_EQ(count, c.count);
        float value = 0.0f;
        EXPECT_EQ(unit->getParameter(c.index, &value), FMOD_OK);
        EXPECT_FLOAT_EQ(value, c.initial) << c.type << " " << c.index;
        // An out-of-range number is clamped and still reports success. NaN has no nearest limit
        // and is refused, as are the indices just past the end and below zero.
        EXPECT_EQ(unit->setParameter(c.index, c.set), FMOD_OK);
        EXPECT_EQ(unit->getParameter(c.index, &value), FMOD_OK);
        EXPECT_FLOAT_EQ(value, c.stored) << c.type << " " << c.index;
        EXPECT_EQ(unit->setParameter(c.index, NAN), FMOD_ERR_INVALID_FLOAT);
        EXPECT_EQ(unit->setParameter(c.count, 1.0f), FMOD_ERR_INVALID_PARAM);
        EXPECT_EQ(unit->setParameter(-1, 1.0f), FMOD_ERR_INVALID_PARAM);
        unit->release();
    }
    FMOD::DSP* none = nullptr;
    // A unit type that the kit lacks must fail and leave the pointer null.
    EXPECT_EQ(m_System->createDSPByType(FMOD_DSP_TYPE_PITCHSHIFT, &none), FMOD_ERR_UNSUPPORTED);
    EXPECT_EQ(none, nullptr);
    // Units made from a description have no parameters.
    FMOD_DSP_DESCRIPTION description{};
    FMOD::DSP* custom = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &custom), FMOD_OK);
    EXPECT_EQ(custom->setParameter(0, 1.0f), FMOD_ERR_INVALID_PARAM);
    custom->release();
}

TEST_F(AudioKitEffectsTest, ReverbSendsDryAndEarlyReflectionsAtTheirLevelsAndDecaysItsTail)
{
    // One sample of 1 makes the output the reverb's impulse response, so each level can be read
    // directly at its own frame.
    std::vector<float> impulse(1, 1.0f);
    FMOD::DSP* reverb = Unit(FMOD_DSP_TYPE_SFXREVERB);
    // Dry -600 mB, room -400 mB with flat bands, reflections +200 mB 10 ms late, reverb silent.
    const std::pair<int, float> settings[] = {{0, -600.0f}, {1, -400.0f}, {2, 0.0f}, {12, 0.0f},
                                              {5, 200.0f}, {6, 0.01f},   {7, -10000.0f}};
    for (const auto& s : settings)
        ASSERT_EQ(reverb->setParameter(s.first, s.second), FMOD_OK);
    ASSERT_EQ(m_Master->addDSP(reverb, nullptr), FMOD_OK);
    Play(impulse);
    std::vector<float> out = RenderLeft(1000);
    // The lambda is called at once with 0, so mb is 10^0 = 1. Frame 0 is then expected at 10^-0.3,
    // about 0.501.
    const double mb = [](double v) { return std::pow(10.0, v / 2000.0); }(0);
    EXPECT_NEAR(out[0], std::pow(10.0, -600.0 / 2000.0) * mb, 1e-6);
    // The reflection delay of 0.01 s is 480 frames. Room and reflection levels add in millibels,
    // -400 + 200 = -200, which is a factor of 10^-0.1, about 0.794.
    EXPECT_NEAR(out[480], std::pow(10.0, -400.0 / 2000.0) * std::pow(10.0, 200.0 / 2000.0), 1e-5);
    for (size_t n = 1; n < out.size(); ++n)
    {
        // With the late reverb silent, the response is just the direct sample and this one
        // reflection; all other frames must be zero.
        if (n == 480)
            continue;
        ASSERT_NEAR(out[n], 0.0f, 1e-6) << n;
    }

    // With its late reverb on, the tail loses about 60 dB over the decay time.
    ASSERT_EQ(reverb->setParameter(7, 0.0f), FMOD_OK);
    // The same unit keeps the levels set above; the late level, the decay time and the
    // high-frequency ratio change. A ratio of 1 lets high and low frequencies decay alike, so one
    // energy figure describes the tail.
    ASSERT_EQ(reverb->setParameter(3, 0.5f), FMOD_OK);
    ASSERT_EQ(reverb->setParameter(4, 1.0f), FMOD_OK);
    Play(impulse);
    out = RenderLeft(kRate);
    // Sums the squares over 2400 frames, or 50 ms, which evens out the swings of single samples.
    // The caller keeps from + 2400 within the render; the later window ends at frame 28800 of
    // 48000.
    auto energy = [&](size_t from) {
        double sum = 0;
        for (size_t n = from; n < from + 2400; ++n)
            sum += (double)out[n] * out[n];
        return sum;
    };
    // Both windows start after the direct sound and the reflection at frame 480, and lie 24000
    // frames apart, exactly the decay time of 0.5 s.
    const double early = energy(2400), late = energy(2400 + kRate / 2);
    ASSERT_GT(early, 0.0);
    // An energy ratio of one millionth is -60 dB. A tail that had died out completely would give
    // minus infinity and fail the lower bound, so silence does not pass as a decay.
    const double drop = 10.0 * std::log10(late / early);
    EXPECT_LT(drop, -45.0);
    EXPECT_GT(drop, -75.0);
}

// The 3D reverb's share of the output at a listener distance, rendered in a system of its own.
std::vector<float> RenderWithZone(float listenerDistance, float minDistance, float maxDistance, bool active,
                                  int channelRoom = 0)
{
    // A separate system per call gives each render an empty reverb, so results for different
    // distances can be compared frame by frame.
    FMOD::System* system = nullptr;
    EXPECT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_MEMORY_NRT);
    system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 0, 0);
    system->setDSPBufferSize(256, 4);
    EXPECT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    FMOD::Reverb* zone = nullptr;
    EXPECT_EQ(system->createReverb(&zone), FMOD_OK);
    const FMOD_VECTOR at{3.0f, 0.0f, 0.0f};
    EXPECT_EQ(zone->set3DAttributes(&at, minDistance, maxDistance), FMOD_OK);
    const FMOD_REVERB_PROPERTIES hall = FMOD_PRESET_CONCERTHALL;
    EXPECT_EQ(zone->setProperties(&hall), FMOD_OK);
    EXPECT_EQ(zone->setActive(active), FMOD_OK);
    // The zone sits at x = 3 and the listener is moved along x by the wanted distance, so the
    // distance between them is listenerDistance itself.
    const FMOD_VECTOR listener{3.0f + listenerDistance, 0.0f, 0.0f}, zero{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    system->set3DListenerAttributes(0, &listener, &zero, &forward, &up);
    FMOD::Sound* sound = nullptr;
    std::vector<float> burst(2000);
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = (float)std::sin(0.05 * (double)i);
    // The sound is 2D, so moving the listener changes the reverb's weight but not the dry level.
    EXPECT_EQ(MakeFloatSound(*system, burst, 1, kRate, FMOD_SOFTWARE | FMOD_2D, &sound), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
    // The second member is the channel's send level to the reverb in millibels: 0 sends it in full
    // and -10000 silences it.
    const FMOD_REVERB_CHANNELPROPERTIES send{0, channelRoom, 0, nullptr};
    channel->setReverbProperties(&send);
    system->mixFrames(9600);
    const float* data = nullptr;
    unsigned frames = 0;
    system->getOutputBuffer(&data, &frames);
    std::vector<float> wet(frames);
    // Taking away the known dry input leaves the reverb's share. After frame 2000 the burst is
    // over and the output is all reverb.
    for (unsigned n = 0; n < frames; ++n)
        wet[n] = data[2 * n] - (n < burst.size() ? burst[n] : 0.0f);
    zone->release();
    system->release();
    return wet;
}

TEST(AudioKitReverbZones, ReverbLevelFallsLinearlyBetweenTheRadii)
{
    // A distance of 2 is inside the inner radius of 5, where the weight is 1, so this render is
    // the reference that the others scale.
    const std::vector<float> full = RenderWithZone(2.0f, 5.0f, 15.0f, true);
    double energy = 0;
    for (float v : full)
        energy += (double)v * v;
    // Without this check, a reverb that stayed silent would match each scaled copy of itself and
    // the test would prove nothing.
    ASSERT_GT(energy, 1e-3);
    struct Case
    {
        float distance;
        double weight;
    };
    // The weight is (15 - distance) / (15 - 5), held between 0 and 1: 7.5 gives 0.75 and 14 gives
    // 0.1. The cases include both radii and a point far outside.
    for (const Case& c : {Case{5.0f, 1.0}, Case{7.5f, 0.75}, Case{10.0f, 0.5}, Case{14.0f, 0.1}, Case{15.0f, 0.0},
                          Case{40.0f, 0.0}})
    {
        const std::vector<float> wet = RenderWithZone(c.distance, 5.0f, 15.0f, true);
        for (size_t n = 0; n < wet.size(); ++n)
            ASSERT_NEAR(wet[n], c.weight * full[n], 1e-5) << c.distance << " frame " << n;
    }
    // An inactive zone and a channel that sends nothing leave the dry sound alone.
    for (const std::vector<float>& wet : {RenderWithZone(2.0f, 5.0f, 15.0f, false), RenderWithZone(2.0f, 5.0f, 15.0f, true, -10000)})
        for (size_t n = 0; n < wet.size(); ++n)
            ASSERT_NEAR(wet[n], 0.0f, 1e-6) << n;
}
} // namespace EffectUnitTests

namespace SampleLockTests
{
// A raw PCM sound of bytes in format, 48 kHz, channels.
FMOD::Sound* RawSound(FMOD::System& system, const std::vector<unsigned char>& bytes, FMOD_SOUND_FORMAT format, int channels)
{
    // Raw data has no header, so length in bytes, channels, rate and format must all come from
    // this structure. cbsize tells the library which layout it is given.
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = (unsigned)bytes.size();
    info.numchannels = channels;
    info.defaultfrequency = 48000;
    info.format = format;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_OK, system.createSound(reinterpret_cast<const char*>(bytes.data()),
                                          FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_SOFTWARE | FMOD_2D, &info, &sound));
    return sound;
}

TEST(AudioKitSampleLock, RegionsHoldTheSoundsOwnFormatAndWrapPastTheEnd)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    system->setOutput(FMOD_OUTPUTTYPE_MEMORY_NRT);
    ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    struct Case
    {
        FMOD_SOUND_FORMAT format;
        std::vector<unsigned char> bytes;
    };
    // 2^30 as a 32-bit sample, -2 and 300 as 16-bit ones, -5 as 8-bit, 0x123456 as 24-bit.
    const Case cases[] = {{FMOD_SOUND_FORMAT_PCM32, {0, 0, 0, 0x40, 0, 0, 0, 0xC0}},
                          {FMOD_SOUND_FORMAT_PCM16, {0xFE, 0xFF, 0x2C, 0x01}},
                          {FMOD_SOUND_FORMAT_PCM8, {0xFB, 0x10}},
                          {FMOD_SOUND_FORMAT_PCM24, {0x56, 0x34, 0x12, 0x00, 0x00, 0x80}}};
    for (const Case& c : cases)
    {
        FMOD::Sound* sound = RawSound(*system, c.bytes, c.format, 1);
        ASSERT_NE(nullptr, sound);
        void *a = nullptr, *b = nullptr;
        unsigned la = 0, lb = 0;
        // A lock that does not run past the end yields a single region; the second pointer is
        // null.
        ASSERT_EQ(FMOD_OK, sound->lock(0, (unsigned)c.bytes.size(), &a, &b, &la, &lb));
        EXPECT_EQ(c.bytes.size(), la);
        EXPECT_EQ(nullptr, b);
        // Raw 8-bit data is read unsigned, as in WAV files; locked 8-bit samples are signed.
        std::vector<unsigned char> locked = c.bytes;
        // Flipping the top bit turns unsigned into signed: 0xFB, or 251, becomes 0x7B, or 123,
        // which is 251 - 128.
        if (c.format == FMOD_SOUND_FORMAT_PCM8)
            for (unsigned char& byte : locked)
                byte ^= 0x80;
        EXPECT_EQ(0, std::memcmp(a, locked.data(), la)) << c.format;
        EXPECT_EQ(FMOD_ERR_BADCOMMAND, sound->lock(0, la, &a, &b, &la, &lb)) << "one lock at a time";
        ASSERT_EQ(FMOD_OK, sound->unlock(a, b, la, lb));
        // From the second sample on for two samples: the second region is the first sample.
        const unsigned size = (unsigned)c.bytes.size() / 2;
        // For the 16-bit case this is offset 2, length 4: the first region is bytes 2 and 3, and
        // the two bytes beyond the end wrap to bytes 0 and 1.
        ASSERT_EQ(FMOD_OK, sound->lock(size, 2 * size, &a, &b, &la, &lb));
        EXPECT_EQ(size, la);
        EXPECT_EQ(size, lb);
        EXPECT_EQ(0, std::memcmp(b, locked.data(), size));
        // Writing through the lock changes the sound.
        std::memset(b, 0, size);
        ASSERT_EQ(FMOD_OK, sound->unlock(a, b, la, lb));
        // A new lock at offset 0 reaches the sample that the wrapped region wrote, which shows
        // that both address the same storage.
        ASSERT_EQ(FMOD_OK, sound->lock(0, size, &a, &b, &la, &lb));
        for (unsigned i = 0; i < size; ++i)
            EXPECT_EQ(0, static_cast<unsigned char*>(a)[i]);
        sound->unlock(a, b, la, lb);
        // Misaligned and out-of-range locks are refused.
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->lock(2 * size, size, &a, &b, &la, &lb));
        // Offset 1 is misaligned only if a sample is wider than a byte, so the 8-bit case is left
        // out.
        if (size > 1)
        {
            EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->lock(1, size, &a, &b, &la, &lb));
        }
        // A lock may wrap, but it may not be longer than the sound: three samples are asked of
        // two.
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, sound->lock(0, 3 * size, &a, &b, &la, &lb));
        sound->release();
    }
    system->release();
}
} // namespace SampleLockTests
