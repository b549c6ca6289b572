/*
 * Turns keyframe curves into pieces of cubic polynomials whose first and second integrals over
 * normalized age have a closed form, and finds the ranges of values and integrals. A form is built
 * from a curve, then integrated once or twice in place, which rewrites its coefficients; after
 * that only the matching evaluation and range methods give meaningful results. MinMaxCurve blends
 * a max and a min curve, using the compact two-piece forms when both curves fit them and keyframes
 * or the longer piecewise form otherwise. The rest evaluates colour gradients in integer
 * arithmetic and hands out automatic seeds.
 */
#include "Runtime/Particles/ParticleSystemCurves.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace
{
// Hermite cubic (a, b, c, d) of the span between keys lhs and rhs, local time from lhs.
void ParticleCurveSpanCoefficients(const AnimationCurve& curve, int lhs, int rhs, float out[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, rhs, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i];
}

inline void GrowParticleRange(float v, float& lo, float& hi)
{
    // Two separate tests, not an else: with a range that starts inverted (+infinity, -infinity)
    // the first value has to set both ends. A NaN fails both and leaves the range as it was.
    if (v < lo)
        lo = v;
    if (v > hi)
        hi = v;
}

inline float ParticleCubic(const float k[4], float x)
{
    return ((k[0] * x + k[1]) * x + k[2]) * x + k[3];
}

// Extrema of one integrated segment over local time [0, length): roots of the integral's
// derivative 4A·x³ + 3B·x² + 2C·x + D.
template<class IntegralAt>
void GrowIntegralRangeBySegment(const float k[4], float start, float length, IntegralAt integralAt, float& lo, float& hi)
{
    float roots[3];
    // k holds coefficients already divided by Integrate, so these factors restore the original
    // curve, whose zeros are the integral's turning points. For the curve 1 - 2x the stored k is
    // (0, 0, -1, 1); the call solves -2x + 1 = 0, and the root 0.5 gives the peak 0.25.
    const int n = SolveCubic(4.0f * k[0], 3.0f * k[1], 2.0f * k[2], k[3], roots);
    // Roots outside the segment belong to the cubic's continuation, not to the curve. The end is
    // excluded because the callers add each segment's end themselves.
    for (int i = 0; i < n; ++i)
        if (roots[i] >= 0.0f && roots[i] < length)
            GrowParticleRange(integralAt(start + roots[i]), lo, hi);
}
} // namespace

// Real roots of a·x³ + b·x² + c·x + d. Returns how many were written; the remaining entries of
// roots are left untouched. The roots come in no fixed order and can repeat.
int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    const double A = a, B = b, C = c, D = d;
    const double scale = std::fmax(std::fabs(B), std::fmax(std::fabs(C), std::fabs(D)));
    // The leading coefficient is judged against the others, not against a fixed number: dividing
    // by a relatively tiny A would blow up the normalized coefficients below.
    if (std::fabs(A) <= 1e-7 * scale || A == 0.0)
    {
        // Quadratic or lower.
        const double lin = std::fmax(std::fabs(C), std::fabs(D));
        if (std::fabs(B) <= 1e-7 * lin || B == 0.0)
        {
            // A constant has no roots to report, and that includes the polynomial that is zero
            // everywhere. For the range search this loses nothing, since a flat integral reaches
            // its extremes at the segment ends too.
            if (C == 0.0 || std::fabs(C) <= 1e-7 * std::fabs(D))
                return 0;
            roots[0] = (float)(-D / C);
            return 1;
        }
        const double disc = C * C - 4.0 * B * D;
        if (disc < 0.0)
            return 0;
        if (disc == 0.0)
        {
            roots[0] = (float)(-C / (2.0 * B));
            return 1;
        }
        // The form that avoids cancelling.
        const double q = -0.5 * (C + (C >= 0.0 ? 1.0 : -1.0) * std::sqrt(disc));
        // q adds two terms of the same sign, so it cannot be 0 while disc is positive. The second
        // root follows from the product of the roots, D / B. For x² - 3x + 2, disc is 1 and q is
        // 2, giving the roots 2 and 2 / 2 = 1.
        roots[0] = (float)(q / B);
        roots[1] = (float)(D / q);
        return 2;
    }

    // x = y − b/3: y³ + p·y + q = 0.
    const double nb = B / A, nc = C / A, nd = D / A;
    const double shift = nb / 3.0;
    const double p = nc - nb * nb / 3.0;
    const double q = 2.0 * nb * nb * nb / 27.0 - nb * nc / 3.0 + nd;
    // The sign reads the other way round from the quadratic's: positive means one real root,
    // negative three.
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    double found[3];
    int n;
    if (disc > 0.0)
    {
        const double s = std::sqrt(disc);
        found[0] = std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s) - shift;
        n = 1;
    }
    else if (p == 0.0)
    {
        // With p = 0 and disc not positive, q is 0 as well: a triple root. Taking this case first
        // also keeps the division by p * r below away from zero.
        found[0] = -shift;
        n = 1;
    }
    else
    {
        // Three real roots (two of them equal when disc is 0).
        const double r = 2.0 * std::sqrt(-p / 3.0);
        double arg = 3.0 * q / (p * r);
        // Rounding can push the ratio just past ±1, where acos returns NaN. Traced for x³ - 7x +
        // 6: p = -7, q = 6, r ≈ 3.055, arg ≈ -0.842, phi ≈ 0.857, and the loop yields 2, 1 and -3.
        arg = arg < -1.0 ? -1.0 : (arg > 1.0 ? 1.0 : arg);
        const double phi = std::acos(arg) / 3.0;
        const double kTwoThirdsPi = 2.0943951023931953;
        for (int k = 0; k < 3; ++k)
            found[k] = r * std::cos(phi - kTwoThirdsPi * k) - shift;
        n = 3;
    }
    for (int i = 0; i < n; ++i)
    {
        // One Newton step polishes the closed form's rounding.
        const double x = found[i];
        const double f = ((A * x + B) * x + C) * x + D;
        const double df = (3.0 * A * x + 2.0 * B) * x + C;
        // At a repeated root the derivative vanishes; the closed form's value is then kept, as it
        // is when the step is not finite.
        if (df != 0.0 && std::isfinite(f / df))
            found[i] = x - f / df;
        roots[i] = (float)found[i];
    }
    return n;
}

// --- TwoPieceCubicCurve

TwoPieceCubicCurve::TwoPieceCubicCurve()
{
    for (auto& segment : coeff)
        for (float& k : segment)
            k = 0.0f;
    // With the split at 1, segment 0 covers the whole range of ages and segment 1 has no length.
    split = 1.0f;
    integralAtSplit = 0.0f;
}

// Takes curves of up to three keys; with two or three, the first must sit at 0 and the last at 1,
// within 1e-4. On false nothing has been written, so the previous coefficients remain. A curve
// without keys succeeds and is 0 everywhere. integralAtSplit is not set here but by
// DoubleIntegrate.
bool TwoPieceCubicCurve::Build(const AnimationCurve& curve, float factor)
{
    const int keys = curve.GetKeyCount();
    if (keys > 3)
        return false;
    if (keys >= 2 && (std::fabs(curve.GetKey(0).time) > 1e-4f || std::fabs(curve.GetKey(keys - 1).time - 1.0f) > 1e-4f))
        return false;
    for (auto& segment : coeff)
        for (float& k : segment)
            k = 0.0f;
    split = 1.0f;
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        // The factor is applied here because this path returns before the common scaling at the
        // end.
        coeff[0][3] = coeff[1][3] = curve.GetKey(0).value * factor;
        return true;
    }
    ParticleCurveSpanCoefficients(curve, 0, 1, coeff[0]);
    if (keys == 3)
    {
        ParticleCurveSpanCoefficients(curve, 1, 2, coeff[1]);
        // Segment 1's cubic counts its time from this key, so evaluation has to subtract the split
        // first.
        split = curve.GetKey(1).time;
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            coeff[1][i] = coeff[0][i];
    }
    for (auto& segment : coeff)
        for (float& k : segment)
            k *= factor;
    return true;
}

// Stores the integral with one factor x left out: A·x⁴/4 + ... + D·x becomes x times a cubic, so
// the constant term needs no division. For the curve 2x the linear coefficient becomes 1, and at
// 0.5 the integral is 0.5 * 0.5 = 0.25. A second call would divide again.
void TwoPieceCubicCurve::Integrate()
{
    for (auto& k : coeff)
    {
        k[0] /= 4.0f;
        k[1] /= 3.0f;
        k[2] /= 2.0f;
    }
}

// Expects the coefficients as Build left them, not after Integrate. Here x² is left out, so x³
// integrated twice, x⁵/20, is stored as a division by 20.
void TwoPieceCubicCurve::DoubleIntegrate()
{
    const float* k0 = coeff[0];
    const float s = split;
    // The first integral over segment 0, needed as the slope with which segment 1 starts. It must
    // be taken before the loop overwrites the coefficients.
    integralAtSplit = s * (((k0[0] / 4.0f * s + k0[1] / 3.0f) * s + k0[2] / 2.0f) * s + k0[3]);
    for (auto& k : coeff)
    {
        k[0] /= 20.0f;
        k[1] /= 12.0f;
        k[2] /= 6.0f;
        k[3] /= 2.0f;
    }
}

float TwoPieceCubicCurve::EvaluateIntegrated(float t) const
{
    // Splits t into the time spent in each segment, so both terms can be added without a branch:
    // with a split of 0.4, t = 0.7 gives m = 0.4 and u = 0.3, while t = 0.3 gives u = 0 and
    // segment 1 adds nothing.
    const float m = t < split ? t : split;
    const float u = t - split > 0.0f ? t - split : 0.0f;
    return m * CubicAt(0, m) + u * CubicAt(1, u);
}

float TwoPieceCubicCurve::EvaluateDoubleIntegrated(float t) const
{
    const float m = t < split ? t : split;
    const float u = t - split > 0.0f ? t - split : 0.0f;
    // Past the split the first integral keeps contributing linearly, hence u * integralAtSplit.
    // For a constant 2 split at 0.4, t = 0.7 gives 0.3 * 0.8 + 0.09 + 0.16 = 0.49, which is t² as
    // expected.
    return u * integralAtSplit + u * u * CubicAt(1, u) + m * m * CubicAt(0, m);
}

void TwoPieceCubicCurve::GetIntegralRange(float& outMin, float& outMax) const
{
    // The integral is 0 at age 0, so the range always contains 0. Integrate must have run before.
    float lo = 0.0f, hi = 0.0f;
    // Ages beyond 1 do not occur: a split past 1 leaves segment 1 out.
    const float end0 = split < 1.0f ? split : 1.0f;
    auto at = [this](float t) { return EvaluateIntegrated(t); };
    GrowIntegralRangeBySegment(coeff[0], 0.0f, end0, at, lo, hi);
    GrowParticleRange(at(end0), lo, hi);
    if (split < 1.0f)
    {
        // Roots of segment 1 are in local time; the lambda takes system time.
        GrowIntegralRangeBySegment(coeff[1], split, 1.0f - split, at, lo, hi);
        GrowParticleRange(at(1.0f), lo, hi);
    }
    outMin = lo;
    outMax = hi;
}

void TwoPieceCubicCurve::GetDoubleIntegralRange(float& outMin, float& outMax) const
{
    float lo = 0.0f, hi = 0.0f;
    float t = 0.0f;
    // Sampled at steps of 0.05 instead of solved: the exact turning points would be the zeros of
    // the first integral, a quartic that SolveCubic does not handle.
    for (int i = 0; i < 20; ++i)
    {
        t += 0.05f;
        GrowParticleRange(EvaluateDoubleIntegrated(t), lo, hi);
    }
    outMin = lo;
    outMax = hi;
}

// --- PiecewiseCubicCurve

PiecewiseCubicCurve::PiecewiseCubicCurve()
{
    for (int i = 0; i < kMaxSegments; ++i)
    {
        for (float& k : coeff[i])
            k = 0.0f;
        integralConst[i] = 0.0f;
        doubleIntegralConst[i] = 0.0f;
        segmentEnd[i] = 0.0f;
    }
    segmentCount = 1;
    // The default is a single zero segment. It ends past 1 so that a lookup at age 1, or a
    // rounding error above it, still finds it.
    segmentEnd[0] = 1.01f;
}

// Returns the new index, or -1 with nothing changed when the table is full. Ends have to be added
// in ascending order, because FindSegment takes the first one that reaches t.
int PiecewiseCubicCurve::AddSegment(float end)
{
    if (segmentCount >= kMaxSegments)
        return -1;
    const int i = segmentCount++;
    segmentEnd[i] = end;
    return i;
}

// Keys need not span 0 to 1: the first and last values are held flat outside them. Keys at 0.2 and
// 0.6 give segments ending at 0.2, 0.6 and 1.01. Spans beyond the table's size are dropped;
// FitsPiecewiseCubic tells beforehand whether that happens.
void PiecewiseCubicCurve::Build(const AnimationCurve& curve, float factor)
{
    *this = PiecewiseCubicCurve();
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    if (keys == 1)
    {
        coeff[0][3] = factor * curve.GetKey(0).value;
        return;
    }
    segmentCount = 0;
    const Keyframe& first = curve.GetKey(0);
    const Keyframe& last = curve.GetKey(keys - 1);
    if (first.time != 0.0f)
    {
        // No check for -1 needed: the count was just reset, so there is room.
        const int i = AddSegment(first.time);
        coeff[i][3] = first.value;
    }
    for (int k = 0; k + 1 < keys; ++k)
    {
        const int i = AddSegment(curve.GetKey(k + 1).time);
        if (i < 0)
            break;
        ParticleCurveSpanCoefficients(curve, k, k + 1, coeff[i]);
    }
    if (last.time != 1.0f)
    {
        const int i = AddSegment(1.01f);
        if (i >= 0)
            coeff[i][3] = last.value;
    }
    // Covers a last key exactly at 1, and a loop that stopped early: whichever segment came last
    // now runs past 1.
    segmentEnd[segmentCount - 1] = 1.01f;
    for (int i = 0; i < segmentCount; ++i)
        for (float& k : coeff[i])
            k *= factor;
}

// Ends are inclusive, so a time on a boundary belongs to the earlier segment. A negative time
// falls into segment 0; one past the last end, or NaN, gives -1.
int PiecewiseCubicCurve::FindSegment(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
        if (t <= segmentEnd[i])
            return i;
    return -1;
}

float PiecewiseCubicCurve::Evaluate(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    return CubicAt(i, t - SegmentStart(i));
}

void PiecewiseCubicCurve::Integrate()
{
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        // The integral from 0 up to this segment's start. For a constant 2 with a boundary at 0.5,
        // segment 1 gets 1. The sum reads the undivided coefficients, which is why the division
        // waits for its own loop.
        integralConst[i] = sum;
        const float* k = coeff[i];
        const float delta = segmentEnd[i] - SegmentStart(i);
        sum += ((k[2] / 2.0f + (k[1] / 3.0f + k[0] / 4.0f * delta) * delta) * delta + k[3]) * delta;
    }
    for (int i = 0; i < segmentCount; ++i)
    {
        coeff[i][0] /= 4.0f;
        coeff[i][1] /= 3.0f;
        coeff[i][2] /= 2.0f;
    }
}

void PiecewiseCubicCurve::DoubleIntegrate()
{
    // Runs the first integration itself, for the integralConst values the second one needs, so
    // call this on a freshly built curve only.
    Integrate();
    // Back from the first integral's coefficients to those of the second.
    for (int i = 0; i < segmentCount; ++i)
    {
        coeff[i][0] = coeff[i][0] * 4.0f / 20.0f;
        coeff[i][1] = coeff[i][1] * 3.0f / 12.0f;
        coeff[i][2] = coeff[i][2] * 2.0f / 6.0f;
        coeff[i][3] = coeff[i][3] / 2.0f;
    }
    float sum = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        doubleIntegralConst[i] = sum;
        float delta = segmentEnd[i] - SegmentStart(i);
        if (delta < 0.0f)
            delta = 0.0f;
        // Same three-part sum as in EvaluateDoubleIntegrated, taken over the whole segment, so the
        // second integral continues without a jump into the next one.
        sum += delta * integralConst[i] + delta * delta * CubicAt(i, delta);
    }
}

float PiecewiseCubicCurve::EvaluateIntegrated(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    const float tau = t - SegmentStart(i);
    return integralConst[i] + tau * CubicAt(i, tau);
}

float PiecewiseCubicCurve::EvaluateDoubleIntegrated(float t) const
{
    const int i = FindSegment(t);
    if (i < 0)
        return 1.0f;
    const float tau = t - SegmentStart(i);
    return doubleIntegralConst[i] + tau * integralConst[i] + tau * tau * CubicAt(i, tau);
}

void PiecewiseCubicCurve::GetIntegralRange(float& outMin, float& outMax) const
{
    float lo = 0.0f, hi = 0.0f;
    auto at = [this](float t) { return EvaluateIntegrated(t); };
    for (int i = 0; i < segmentCount; ++i)
    {
        const float start = SegmentStart(i);
        // Such a segment, for example the flat tail of a curve whose last key lies past 1, is
        // never reached by an age.
        if (start >= 1.0f)
            break;
        // The last segment runs to 1.01 only so that 1 finds it; ages end at 1.
        const float end = segmentEnd[i] < 1.0f ? segmentEnd[i] : 1.0f;
        GrowIntegralRangeBySegment(coeff[i], start, end - start, at, lo, hi);
        GrowParticleRange(at(end), lo, hi);
    }
    outMin = lo;
    outMax = hi;
}

void PiecewiseCubicCurve::GetDoubleIntegralRange(float& outMin, float& outMax) const
{
    float lo = 0.0f, hi = 0.0f;
    float t = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        // Repeated addition may land slightly off 1 in the final step; the last segment's end at
        // 1.01 still contains it.
        t += 0.05f;
        GrowParticleRange(EvaluateDoubleIntegrated(t), lo, hi);
    }
    outMin = lo;
    outMax = hi;
}

// --- MinMaxCurve

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMinMaxCurveScalar), optimized(false)
{
    const Keyframe maxKeys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
    const Keyframe minKeys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 0.0f)};
    maxCurve.Assign(maxKeys, maxKeys + 2);
    minCurve.Assign(minKeys, minKeys + 2);
    maxForm.Build(maxCurve, 1.0f);
    // Built from the max curve, as BuildOptimizedForms does when the min curve is not in use.
    // Evaluate ignores both forms until optimized is set.
    minForm.Build(maxCurve, 1.0f);
}

// t is the position on the curve, r the blend: 1 gives the max side, 0 the min side. With two
// scalars only the first key of each curve counts: scalar 2, values 1 and 0.5, r = 0.25 give 0.5 +
// 0.75 = 1.25.
float MinMaxCurve::Evaluate(float t, float r)
{
    if (minMaxState == kMinMaxCurveTwoScalars)
    {
        const float hi = maxCurve.GetKeyCount() ? maxCurve.GetKey(0).value : 0.0f;
        const float lo = minCurve.GetKeyCount() ? minCurve.GetKey(0).value : 0.0f;
        return scalar * hi * r + lo * scalar * (1.0f - r);
    }
    if (minMaxState == kMinMaxCurveScalar)
        return scalar;
    if (optimized)
    {
        // The scalar is already multiplied into the forms. With a single curve in use both forms
        // are equal, so the blend returns the same value for whatever r.
        const float hi = maxForm.Evaluate(t);
        const float lo = minForm.Evaluate(t);
        return hi * r + (1.0f - r) * lo;
    }
    const float v = maxCurve.Evaluate(t) * scalar;
    if (minMaxState == kMinMaxCurveTwoCurves)
        return v * r + minCurve.Evaluate(t) * scalar * (1.0f - r);
    return v;
}

// Has to run again after a change to the scalar, the keys or the state, since the forms hold
// copies of all that. If either curve does not fit, Evaluate goes back to the keyframes.
bool MinMaxCurve::BuildOptimizedForms()
{
    const bool maxOk = maxForm.Build(maxCurve, scalar);
    const bool minOk = minForm.Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
    optimized = maxOk && minOk;
    return optimized;
}

namespace
{
void AddCurveValueRange(const AnimationCurve& curve, float& lo, float& hi)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    GrowParticleRange(curve.GetKey(0).value, lo, hi);
    for (int i = 0; i + 1 < keys; ++i)
    {
        float k[4];
        ParticleCurveSpanCoefficients(curve, i, i + 1, k);
        const float a = k[0], b = k[1], c = k[2];
        const float t0 = curve.GetKey(i).time, t1 = curve.GetKey(i + 1).time;
        float roots[2];
        int n = 0;
        // Zeros of the derivative 3a·x² + 2b·x + c. With a near 0 it is linear: for -4x² + 4x the
        // root is -4 / -8 = 0.5, where the value is 1 although both keys are 0.
        if (std::fabs(3.0f * a) < 1e-5f)
        {
            if (std::fabs(2.0f * b) > 1e-5f)
                roots[n++] = -c / (2.0f * b);
        }
        else
        {
            const float disc = (2.0f * b) * (2.0f * b) - 4.0f * (3.0f * a) * c;
            if (disc >= 0.0f)
            {
                const float s = std::sqrt(disc);
                roots[n++] = (s - 2.0f * b) / (2.0f * 3.0f * a);
                roots[n++] = (-s - 2.0f * b) / (2.0f * 3.0f * a);
            }
        }
        // Roots count from the span's first key, so t0 is added before comparing with the next
        // key's time.
        for (int j = 0; j < n; ++j)
            if (roots[j] >= 0.0f && roots[j] + t0 < t1)
                GrowParticleRange(ParticleCubic(k, roots[j]), lo, hi);
        // The span's end through its cubic, and the key itself (they differ on stepped spans).
        GrowParticleRange(ParticleCubic(k, t1 - t0), lo, hi);
        GrowParticleRange(curve.GetKey(i + 1).value, lo, hi);
    }
}

bool FitsEightSegments(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys < 2)
        return true;
    // Counts as PiecewiseCubicCurve::Build adds them: one per span, plus a flat lead-in and a flat
    // tail where the keys stop short of 0 or 1. The two must change together.
    const int segments = (keys - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(keys - 1).time != 1.0f ? 1 : 0);
    return segments <= PiecewiseCubicCurve::kMaxSegments;
}
} // namespace

void MinMaxCurve::GetValueRange(float& outMin, float& outMax) const
{
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    AddCurveValueRange(maxCurve, lo, hi);
    if (UsesMinCurve())
        AddCurveValueRange(minCurve, lo, hi);
    if (lo > hi)
        lo = hi = 0.0f; // no keys at all
    outMin = lo * scalar;
    outMax = hi * scalar;
}

bool MinMaxCurve::FitsPiecewiseCubic() const
{
    return FitsEightSegments(maxCurve) && (!UsesMinCurve() || FitsEightSegments(minCurve));
}

// The factor is the caller's and replaces the curve's own scalar, which is not applied here.
// Without a min curve both outputs are the same, so blending them is harmless.
void MinMaxCurve::BuildPiecewiseCubics(float factor, PiecewiseCubicCurve& outMax, PiecewiseCubicCurve& outMin) const
{
    outMax.Build(maxCurve, factor);
    outMin.Build(UsesMinCurve() ? minCurve : maxCurve, factor);
}

namespace
{
// The range of one integral of both curves (in whichever form the curve has), merged. Works on
// copies: the stored forms stay as they are.
template<class Integrate, class Range>
void MergedIntegralRange(const MinMaxCurve& curve, Integrate integrate, Range range, float& outMin, float& outMax)
{
    // Integration is linear, so for a fixed blend between 0 and 1 the blended integral lies
    // between those of the two curves; the merged range therefore bounds every blend.
    float lo0, hi0, lo1, hi1;
    auto both = [&](auto& a, auto& b) {
        integrate(a);
        integrate(b);
        range(a, lo0, hi0);
        range(b, lo1, hi1);
    };
    if (curve.optimized)
    {
        TwoPieceCubicCurve a = curve.maxForm, b = curve.minForm;
        both(a, b);
    }
    else
    {
        PiecewiseCubicCurve a, b;
        // The optimized forms carry the scalar already; here it has to be passed in, or the two
        // branches would give ranges of different scale.
        curve.BuildPiecewiseCubics(curve.scalar, a, b);
        both(a, b);
    }
    outMin = lo0 < lo1 ? lo0 : lo1;
    outMax = hi0 > hi1 ? hi0 : hi1;
}
} // namespace

void MinMaxCurve::GetIntegralRange(float& outMin, float& outMax) const
{
    MergedIntegralRange(
        *this, [](auto& c) { c.Integrate(); }, [](auto& c, float& lo, float& hi) { c.GetIntegralRange(lo, hi); }, outMin,
        outMax);
}

void MinMaxCurve::GetDoubleIntegralRange(float& outMin, float& outMax) const
{
    MergedIntegralRange(
        *this, [](auto& c) { c.DoubleIntegrate(); },
        [](auto& c, float& lo, float& hi) { c.GetDoubleIntegralRange(lo, hi); }, outMin, outMax);
}

// --- Gradients

ColorRGBA32 Lerp8(ColorRGBA32 c0, ColorRGBA32 c1, uint32_t w)
{
    // The weight is in 256ths: 256 reaches c1 exactly, while 255 takes 0 towards 255 only to 254.
    // It is made signed so that falling channels work: from 10 to 9 with weight 1, -1 >> 8 is -1
    // and the result is already 9.
    const int iw = (int)w;
    // Arithmetic shift: floor for negative differences.
    auto channel = [iw](uint8_t a, uint8_t b) { return (uint8_t)(a + (((int)b - (int)a) * iw >> 8)); };
    return ColorRGBA32(channel(c0.r, c1.r), channel(c0.g, c1.g), channel(c0.b, c1.b), channel(c0.a, c1.a));
}

namespace
{
inline ColorRGBA32 ParticleColorFromWord(uint32_t v)
{
    // Red is the lowest byte, alpha the highest.
    return ColorRGBA32((uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24));
}
} // namespace

ColorRGBA32 EvaluateGradientLookup(const GradientLookup& lookup, float t)
{
    if (lookup.count < 2)
        return ColorRGBA32(255, 255, 255, 255);
    float tau;
    if (t < 0.0f)
        tau = 0.0f;
    else if (t > 1.0f)
        tau = 65535.0f;
    else
        tau = t * 65535.0f;
    // Times are 16-bit fractions of the range, rounded to nearest. NaN passes both comparisons
    // above, and converting it to an integer would be undefined.
    uint32_t k = tau == tau ? (uint32_t)(tau + 0.5f) : 0u; // NaN counts as 0
    const uint32_t count = lookup.count < 16 ? lookup.count : 16;
    // Holds the end colours outside the keys; without this, the unsigned subtraction for the
    // weight would wrap below the first key.
    if (k < lookup.times[0])
        k = lookup.times[0];
    if (k > lookup.times[count - 1])
        k = lookup.times[count - 1];
    uint32_t i = 1;
    while (i < count - 1 && lookup.times[i] < k)
        ++i;
    // Fixed-point division by the key distance: rcpDelta is scaled so that the shift leaves 256ths
    // for Lerp8. A reciprocal of 256 turns a distance of 32768 into weight 128, halfway.
    const uint32_t weight = ((k - lookup.times[i - 1]) * lookup.rcpDelta[i]) >> 16;
    return Lerp8(ParticleColorFromWord(lookup.colors[i - 1]), ParticleColorFromWord(lookup.colors[i]), weight);
}

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), minMaxState(kMinMaxGradientColor)
{
}

ColorRGBA32 MinMaxGradient::Evaluate(float t, uint32_t w) const
{
    // w, in 256ths from min to max, matters only in the two-colour and two-gradient states; t only
    // where a gradient is read.
    switch (minMaxState)
    {
        case kMinMaxGradientGradient: return maxGradient.Evaluate(t);
        case kMinMaxGradientTwoColors: return Lerp8(minColor, maxColor, w);
        case kMinMaxGradientTwoGradients: return Lerp8(minGradient.Evaluate(t), maxGradient.Evaluate(t), w);
        default: return maxColor;
    }
}

void MinMaxGradient::BuildGradientLookups(GradientLookup out[2]) const
{
    out[0].Build(maxGradient);
    // Otherwise out[1] is left as the caller passed it and must not be relied on.
    if (minMaxState == kMinMaxGradientTwoGradients)
        out[1].Build(minGradient);
}

namespace
{
// Reseeds happen on the main thread; atomic all the same, it costs nothing there.
std::atomic<uint32_t> s_ParticleAutomaticSeed{0x1337u};
} // namespace

uint32_t NextAutomaticParticleSeed()
{
    // fetch_add returns the value before the addition, so the extra 1 gives the new count; the
    // first seed is 0x1338. Relaxed order is enough because only the counter itself has to be
    // consistent. Every process starts at the same value, so equal orders of requests get equal
    // seeds.
    return s_ParticleAutomaticSeed.fetch_add(1u, std::memory_order_relaxed) + 1u;
}
