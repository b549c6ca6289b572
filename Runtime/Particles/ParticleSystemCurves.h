#pragma once
// Values of particle-system properties: MinMaxCurve (a constant, a curve over normalised age, or a
// random blend of two constants or two curves) and MinMaxGradient (the same for colours), their fast
// cubic forms with closed-form integrals for bounds, gradient lookups and per-particle randoms.
#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Xorshift128.h"

// The particle generator is the engine's one xorshift128.
typedef Xorshift128 XorShiftRandom;

// The first float / byte of a generator seeded with seed. A module adds its own per-property
// offset to the particle's seed, so a particle gets the same value every frame.
inline float RandomValue01(uint32_t seed)
{
    XorShiftRandom random;
    random.Seed(seed);
    return XorShiftRandom::BitsToFloat01(random.Draw());
}
// The top eight of the 23 bits the float scales.
inline uint8_t RandomByte(uint32_t seed)
{
    XorShiftRandom random;
    random.Seed(seed);
    return (uint8_t)((random.Draw() >> 15) & 0xFFu);
}

// Real roots of a·x³ + b·x² + c·x + d = 0 (lower degrees when the leading terms vanish); returns
// their count (0..3). An all-zero polynomial has none.
int SolveCubic(float a, float b, float c, float d, float roots[3]);

// Two cubics split at s: value ((a0·t + b0)·t + c0)·t + d0 up to s, then the second cubic in u = t − s.
struct TwoPieceCubicCurve
{
    float coeff[2][4]; // a, b, c, d of each segment
    float split;
    float integralAtSplit; // first integral over segment 0; set by DoubleIntegrate

    TwoPieceCubicCurve();

    // Fails for more than 3 keys, or 2..3 keys not spanning 0..1 (within 1e-4).
    bool Build(const AnimationCurve& curve, float factor);
    float Evaluate(float t) const
    {
        if (t <= split)
            return ((coeff[0][0] * t + coeff[0][1]) * t + coeff[0][2]) * t + coeff[0][3];
        const float u = t - split;
        return ((coeff[1][0] * u + coeff[1][1]) * u + coeff[1][2]) * u + coeff[1][3];
    }

    // In place: the coefficients become those of the integrated forms.
    void Integrate();
    void DoubleIntegrate();
    // On an integrated / double-integrated form: the integral from 0 to t.
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    // (min, max) over [0, 1], starting from [0, 0]: exact from the derivative's roots / 20 samples.
    void GetIntegralRange(float& outMin, float& outMax) const;
    void GetDoubleIntegralRange(float& outMin, float& outMax) const;

private:
    float CubicAt(int segment, float x) const
    {
        const float* k = coeff[segment];
        return ((k[0] * x + k[1]) * x + k[2]) * x + k[3];
    }
};
static_assert(sizeof(TwoPieceCubicCurve) == 40, "ten words");

// Up to eight cubic segments; segment i covers (end[i−1], end[i]] in local time t − end[i−1].
struct PiecewiseCubicCurve
{
    static constexpr int kMaxSegments = 8;

    float coeff[kMaxSegments][4];
    float integralConst[kMaxSegments];
    float doubleIntegralConst[kMaxSegments];
    float segmentEnd[kMaxSegments];
    int32_t segmentCount;

    PiecewiseCubicCurve();

    // Callers check MinMaxCurve::FitsPiecewiseCubic; extra segments are dropped.
    void Build(const AnimationCurve& curve, float factor);
    void Integrate();
    void DoubleIntegrate();
    float Evaluate(float t) const;
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    void GetIntegralRange(float& outMin, float& outMax) const;
    void GetDoubleIntegralRange(float& outMin, float& outMax) const;

    // Segment holding t (the first with t <= end); -1 beyond all ends.
    int FindSegment(float t) const;
    float SegmentStart(int i) const { return i == 0 ? 0.0f : segmentEnd[i - 1]; }

private:
    float CubicAt(int segment, float x) const
    {
        const float* k = coeff[segment];
        return ((k[0] * x + k[1]) * x + k[2]) * x + k[3];
    }
    int AddSegment(float end);
};
static_assert(sizeof(PiecewiseCubicCurve) == 57 * 4, "57 words");

enum MinMaxCurveState : int16_t
{
    kMinMaxCurveScalar = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveTwoCurves = 2,
    kMinMaxCurveTwoScalars = 3,
};

class MinMaxCurve
{
public:
    MinMaxCurve();

    // Value at normalised age t with random value r in [0, 1]. Writes the curves' caches.
    float Evaluate(float t, float r);
    // Both fast forms with factor scalar; returns (and stores) whether both could be built.
    bool BuildOptimizedForms();

    void GetValueRange(float& outMin, float& outMax) const;
    bool FitsPiecewiseCubic() const;
    void BuildPiecewiseCubics(float factor, PiecewiseCubicCurve& outMax, PiecewiseCubicCurve& outMin) const;
    // Callers check FitsPiecewiseCubic unless the optimized flag is set.
    void GetIntegralRange(float& outMin, float& outMax) const;
    void GetDoubleIntegralRange(float& outMin, float& outMax) const;

    bool UsesMinCurve() const { return minMaxState == kMinMaxCurveTwoCurves || minMaxState == kMinMaxCurveTwoScalars; }
    bool IsOptimized() const { return optimized; }

    static const char* GetTypeString() { return "MinMaxCurve"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;

    // The same for every transfer kind; a read ends with fresh fast forms (the curves' own
    // transfers leave their caches invalid).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            BuildOptimizedForms();
    }

    TwoPieceCubicCurve maxForm;
    TwoPieceCubicCurve minForm;
    float scalar;
    int16_t minMaxState;
    bool optimized;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

enum MinMaxGradientState : int16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
};

// The per-update table of a gradient: 16-bit key times, 8-bit fixed-point weights.
typedef OptimizedGradient GradientLookup;

// c0 + floor((c1 − c0)·w / 256) per channel, w in 0..256.
ColorRGBA32 Lerp8(ColorRGBA32 c0, ColorRGBA32 c1, uint32_t w);
ColorRGBA32 EvaluateGradientLookup(const GradientLookup& lookup, float t);

class MinMaxGradient
{
public:
    MinMaxGradient();

    // Colour at normalised age t with random weight w (0..255).
    ColorRGBA32 Evaluate(float t, uint32_t w) const;
    // out[0] from maxGradient; out[1] from minGradient in state 3 only.
    void BuildGradientLookups(GradientLookup out[2]) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }

    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;
};

// Automatic seeds of systems stored with seed 0: one process-wide counter shared by the initial
// and shape modules; the first value is 4920.
uint32_t NextAutomaticParticleSeed();
