/*
 * Turns float keys into sorted 16-bit times and packed bytes, and blends between neighbouring keys
 * in integer arithmetic. The setters quantise, sort and then pad to two keys, because Evaluate
 * needs at least two of a sequence to find a segment. Colour and alpha share array entries but
 * have separate times and counts, so code that moves one must leave the other in place.
 * OptimizedGradient samples a finished Gradient through Evaluate at the key times of both
 * sequences.
 */
#include "Runtime/Math/Gradient.h"

namespace
{
// Interpolation factor 0...256 between two 16-bit key times.
inline int32_t KeyFraction(uint32_t time, uint32_t time0, uint32_t time1)
{
    // Equal key times would divide by zero, hence the 1. At the far key of a full-range segment
    // 65535 << 16 still fits in 32 bits, and dividing by 65535 gives 65536, which shifts down to
    // 256. Time 32768 in the same segment gives 128.
    const uint32_t dt = time1 == time0 ? 1u : time1 - time0;
    uint32_t u = (((time - time0) << 16) / dt) >> 8;
    // Only reachable with unsorted times; keeps the byte arithmetic in range.
    if (u > 256u)
        u = 256u;
    return (int32_t)u;
}

// With u = 256 the result is exactly c1. From 255 to 0 at u = 128 the product is -32640, which
// floors to -128 and gives 127.
inline uint8_t LerpByte(uint8_t c0, uint8_t c1, int32_t u)
{
    // Arithmetic shift: floor of the division by 256, also for a falling channel.
    return (uint8_t)((int32_t)c0 + ((((int32_t)c1 - (int32_t)c0) * u) >> 8));
}

inline uint16_t ClampTime(uint16_t t, uint16_t lo, uint16_t hi)
{
    if (t < lo)
        return lo;
    if (t > hi)
        return hi;
    return t;
}

// Forward exchange sort stepping back after each swap: stable, and tiny inputs only.
template<class Swap>
inline void ExchangeSort(const uint16_t* times, int count, Swap swap)
{
    // The loop reads times again after each step, so swap has to exchange the entries of times as
    // well as whatever travels with them. Equal times are not swapped.
    int i = 0;
    while (i + 1 < count)
    {
        if (times[i] > times[i + 1])
        {
            swap(i, i + 1);
            if (i > 0)
                --i;
        }
        else
            ++i;
    }
}
} // namespace

uint16_t FloatTimeToGradientTime(float time)
{
    // The negated comparison also sends NaN to 0. A time of 0.5 scales to 32767.5 and is stored as
    // 32768.
    const float clamped = !(time > 0.0f) ? 0.0f : (time > 1.0f ? 1.0f : time);
    return (uint16_t)(uint32_t)(clamped * 65535.0f + 0.5f);
}

// Starts as opaque white over the whole range, with the six spare entries zeroed.
Gradient::Gradient()
{
    for (int i = 0; i < kMaxNumKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = ColorRGBA32(255, 255, 255, 255);
    m_Keys[1] = ColorRGBA32(255, 255, 255, 255);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

ColorRGBA32 Gradient::Evaluate(float t) const
{
    // NaN counts as 0.
    const float tp = t > 0.0f ? t : 0.0f;
    const float f = tp > 1.0f ? 65535.0f : tp * 65535.0f;
    const uint16_t time16 = (uint16_t)(uint32_t)(f + 0.5f);

    ColorRGBA32 result(255, 255, 255, 255);
    uint8_t fallbackAlpha = 255;
    const int numColor = m_NumColorKeys < kMaxNumKeys ? m_NumColorKeys : kMaxNumKeys;
    if (numColor >= 2)
    {
        // Times outside the keys hold the end colour. For sorted times the clamp also ensures that
        // the loop below finds a segment.
        const uint16_t tc = ClampTime(time16, m_ColorTimes[0], m_ColorTimes[numColor - 1]);
        for (int i = 0; i + 1 < numColor; ++i)
        {
            // A time exactly on a key ends the earlier segment, so of two keys at the same time
            // the first one decides there.
            if (tc <= m_ColorTimes[i + 1])
            {
                const int32_t u = KeyFraction(tc, m_ColorTimes[i], m_ColorTimes[i + 1]);
                const ColorRGBA32& c0 = m_Keys[i];
                const ColorRGBA32& c1 = m_Keys[i + 1];
                result.r = LerpByte(c0.r, c1.r, u);
                result.g = LerpByte(c0.g, c1.g, u);
                result.b = LerpByte(c0.b, c1.b, u);
                fallbackAlpha = LerpByte(c0.a, c1.a, u);
                break;
            }
        }
    }

    // With fewer than two alpha keys, alpha comes from the entries blended for the colour, or is
    // 255 if there was no colour segment either.
    result.a = fallbackAlpha;
    const int numAlpha = m_NumAlphaKeys < kMaxNumKeys ? m_NumAlphaKeys : kMaxNumKeys;
    if (numAlpha >= 2)
    {
        const uint16_t ta = ClampTime(time16, m_AlphaTimes[0], m_AlphaTimes[numAlpha - 1]);
        for (int j = 0; j + 1 < numAlpha; ++j)
        {
            if (ta <= m_AlphaTimes[j + 1])
            {
                const int32_t u = KeyFraction(ta, m_AlphaTimes[j], m_AlphaTimes[j + 1]);
                result.a = LerpByte(m_Keys[j].a, m_Keys[j + 1].a, u);
                break;
            }
        }
    }
    return result;
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    int n = count < kMaxNumKeys ? count : kMaxNumKeys;
    // Without usable input entry 0 keeps its previous colour, which EnsureTwoColorKeys then
    // spreads over the whole range.
    if (n < 0 || keys == nullptr)
        n = 0;
    for (int i = 0; i < n; ++i)
    {
        // Only r, g and b are written, since the alpha byte of this entry belongs to alpha key i.
        m_Keys[i].r = FloatChannelToByte(keys[i].color.r);
        m_Keys[i].g = FloatChannelToByte(keys[i].color.g);
        m_Keys[i].b = FloatChannelToByte(keys[i].color.b);
        m_ColorTimes[i] = FloatTimeToGradientTime(keys[i].time);
    }
    m_NumColorKeys = (uint8_t)n;
    if (n > 1)
        ExchangeSort(m_ColorTimes, n, [this](int i, int j) { SwapColorKeys(i, j); });
    if (m_NumColorKeys < 2)
        EnsureTwoColorKeys();
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    int n = count < kMaxNumKeys ? count : kMaxNumKeys;
    if (n < 0 || keys == nullptr)
        n = 0;
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = FloatChannelToByte(keys[i].alpha);
        m_AlphaTimes[i] = FloatTimeToGradientTime(keys[i].time);
    }
    m_NumAlphaKeys = (uint8_t)n;
    // Sorting moves alpha bytes with their times and leaves the colours where they are.
    if (n > 1)
        ExchangeSort(m_AlphaTimes, n, [this](int i, int j) { SwapAlphaKeys(i, j); });
    if (m_NumAlphaKeys < 2)
        EnsureTwoAlphaKeys();
}

void Gradient::SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void Gradient::SwapColorKeys(int i, int j)
{
    // Both entries keep their own a, so sorting colour keys cannot disturb the alpha sequence.
    ColorRGBA32& a = m_Keys[i];
    ColorRGBA32& b = m_Keys[j];
    const ColorRGBA32 t = a;
    a.r = b.r; a.g = b.g; a.b = b.b;
    b.r = t.r; b.g = t.g; b.b = t.b;
    const uint16_t time = m_ColorTimes[i];
    m_ColorTimes[i] = m_ColorTimes[j];
    m_ColorTimes[j] = time;
}

void Gradient::SwapAlphaKeys(int i, int j)
{
    const uint8_t a = m_Keys[i].a;
    m_Keys[i].a = m_Keys[j].a;
    m_Keys[j].a = a;
    const uint16_t time = m_AlphaTimes[i];
    m_AlphaTimes[i] = m_AlphaTimes[j];
    m_AlphaTimes[j] = time;
}

void Gradient::EnsureTwoColorKeys()
{
    if (m_NumColorKeys > 1)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    // A single key loses its own time: two equal keys at the ends make the sequence constant.
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::EnsureTwoAlphaKeys()
{
    if (m_NumAlphaKeys > 1)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}

void Gradient::SetConstantColor(ColorRGBA32 color)
{
    m_Keys[0] = color;
    m_NumColorKeys = 1;
    m_NumAlphaKeys = 1;
}

void Gradient::ValidateAfterRead()
{
    if (m_NumColorKeys > kMaxNumKeys)
        m_NumColorKeys = kMaxNumKeys;
    if (m_NumAlphaKeys > kMaxNumKeys)
        m_NumAlphaKeys = kMaxNumKeys;
    // The times are not sorted here, so a sequence read out of order stays out of order.
    EnsureTwoColorKeys();
    EnsureTwoAlphaKeys();
}

// Between neighbouring key times colour and alpha each stay within one segment, so one sample per
// distinct time is enough. Eight keys of each kind give at most the 16 entries the arrays hold.
void OptimizedGradient::Build(const Gradient& gradient)
{
    uint16_t keyTimes[2 * Gradient::kMaxNumKeys];
    int n = 0;
    const int numColor = gradient.GetNumColorKeys() < Gradient::kMaxNumKeys ? gradient.GetNumColorKeys() : Gradient::kMaxNumKeys;
    const int numAlpha = gradient.GetNumAlphaKeys() < Gradient::kMaxNumKeys ? gradient.GetNumAlphaKeys() : Gradient::kMaxNumKeys;
    for (int i = 0; i < numColor; ++i)
        keyTimes[n++] = gradient.GetColorTime(i);
    for (int i = 0; i < numAlpha; ++i)
        keyTimes[n++] = gradient.GetAlphaTime(i);

    // Removes later copies of entry k - 1 by swapping in the last entry. This scrambles the order,
    // so sorting has to come afterwards.
    for (int k = 1; k < n; ++k)
    {
        int j = k;
        while (j < n)
        {
            if (keyTimes[j] == keyTimes[k - 1])
            {
                const uint16_t t = keyTimes[j];
                keyTimes[j] = keyTimes[n - 1];
                keyTimes[n - 1] = t;
                --n; // the entry swapped in is examined next
            }
            else
                ++j;
        }
    }
    ExchangeSort(keyTimes, n, [&keyTimes](int i, int j) {
        const uint16_t t = keyTimes[i];
        keyTimes[i] = keyTimes[j];
        keyTimes[j] = t;
    });

    for (int i = 0; i < n; ++i)
    {
        times[i] = keyTimes[i];
        // Evaluate scales this quotient back and rounds, which lands on the same 16-bit time
        // again.
        colors[i] = gradient.Evaluate((float)keyTimes[i] / 65535.0f).GetUInt32();
    }
    for (int i = 1; i < n; ++i)
    {
        uint32_t delta = times[i] - times[i - 1];
        if (delta == 0)
            delta = 1;
        // 2^24 / delta, truncated, plus 1, so that delta times this value never falls short of
        // 2^24. A delta of 65535 gives 257. Entry 0 has no predecessor and is not written.
        rcpDelta[i] = 16777216u / delta + 1u;
    }
    count = (uint32_t)n;
}
