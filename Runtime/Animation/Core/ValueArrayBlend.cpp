/*
 * Combines pose records with one loop per storage kind, bounded by the shortest record involved.
 * ValueArraySubtract stores offsets that the additive mode of ValueArrayBlendLayer puts back, so
 * both share a convention: differences for positions and floats, right-hand factors for
 * quaternions, ratios for scales. ValueArrayBlendLayer carries state between calls in output and
 * untouched, which makes the order of layers matter. ValueArrayWeightedBlend takes its inputs
 * together and overwrites the masked slots.
 */
#include "Runtime/Animation/Core/ValueArrayBlend.h"

#include "Runtime/Animation/Core/BlendMath.h"

#include <algorithm>
#include <cmath>

namespace
{
uint32_t BlendCount(uint32_t a, uint32_t b, uint32_t c) { return std::min(a, std::min(b, c)); }
uint32_t BlendCount(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return std::min(BlendCount(a, b, c), d); }
}

void ValueArraySubtract(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    {
        const uint32_t n = BlendCount(values.m_PositionCount, reference.m_PositionCount, mask.m_PositionCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_PositionValues[i])
                values.m_PositionValues[i] = values.m_PositionValues[i] - reference.m_PositionValues[i];
    }
    {
        // Computes conj(r) * v, so r times the result is v again: with r at 30 and v at 50 degrees
        // about one axis, 20 degrees remain. The conjugate is the inverse only for unit
        // quaternions, so the reference must hold unit rotations.
        const uint32_t n = BlendCount(values.m_QuaternionCount, reference.m_QuaternionCount, mask.m_QuaternionCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_QuaternionValues[i])
                values.m_QuaternionValues[i] =
                    NormalizeQuat(QuatProduct(QuatConjugate(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    }
    {
        // The offset is a ratio per lane: 3 against a reference of 2 becomes 1.5, an unchanged
        // scale becomes 1.
        const uint32_t n = BlendCount(values.m_ScaleCount, reference.m_ScaleCount, mask.m_ScaleCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_ScaleValues[i])
                values.m_ScaleValues[i] = values.m_ScaleValues[i] / reference.m_ScaleValues[i];
    }
    {
        const uint32_t n = BlendCount(values.m_FloatCount, reference.m_FloatCount, mask.m_FloatCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_FloatValues[i])
                values.m_FloatValues[i] = values.m_FloatValues[i] - reference.m_FloatValues[i];
    }
}

void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, ValueArray& output, float weight,
                        const ValueArrayMask& mask)
{
    const float4 w(weight);
    {
        const uint32_t n = BlendCount(output.m_PositionCount, a.m_PositionCount, b.m_PositionCount, mask.m_PositionCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_PositionValues[i])
                output.m_PositionValues[i] =
                    output.m_PositionValues[i] + w * (a.m_PositionValues[i] - b.m_PositionValues[i]);
    }
    {
        const uint32_t n =
            BlendCount(output.m_QuaternionCount, a.m_QuaternionCount, b.m_QuaternionCount, mask.m_QuaternionCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_QuaternionValues[i])
            {
                // b * delta is a, so delta is the turn from b to a in b's own frame. Multiplying
                // it on the right applies it in output's own frame.
                const float4 delta = QuatProduct(QuatConjugate(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]);
                output.m_QuaternionValues[i] =
                    NormalizeQuat(QuatProduct(output.m_QuaternionValues[i], NormalizeQuat(WeightedQuat(delta, weight))));
            }
    }
    {
        const uint32_t n = BlendCount(output.m_ScaleCount, a.m_ScaleCount, b.m_ScaleCount, mask.m_ScaleCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_ScaleValues[i])
            {
                // A ratio of 8 / 2 at weight 0.5 gives a factor of 2, so an output of 3 becomes 6.
                // The power uses the magnitude, since a fractional power of a negative number is
                // not real; the sign is multiplied in separately, at full strength for any weight.
                const float4 r = a.m_ScaleValues[i] / b.m_ScaleValues[i];
                output.m_ScaleValues[i] = output.m_ScaleValues[i] * SignBitSign(r) * AbsPow(r, weight);
            }
    }
    {
        const uint32_t n = BlendCount(output.m_FloatCount, a.m_FloatCount, b.m_FloatCount, mask.m_FloatCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_FloatValues[i])
                output.m_FloatValues[i] = output.m_FloatValues[i] + weight * (a.m_FloatValues[i] - b.m_FloatValues[i]);
    }
}

// Call it from the lowest layer upwards with the same output and untouched. The flags must be set
// before the first layer, or a slot would blend over whatever output held; flags still set at the
// end mark slots no layer wrote.
void ValueArrayBlendLayer(const ValueArray& defaults, const ValueArray& input, const ValueArrayMask& layerMask,
                          float weight, bool additive, ValueArray& output, ValueArrayMask& untouched)
{
    const float4 w(weight);
    // From weight 1 up, override mode copies the input, so a weight of 1.5 does not overshoot.
    // Additive mode uses the weight as given.
    const bool partial = weight < 1.0f;
    {
        const uint32_t n = BlendCount(BlendCount(input.m_PositionCount, defaults.m_PositionCount, output.m_PositionCount),
                                      layerMask.m_PositionCount, untouched.m_PositionCount);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!layerMask.m_PositionValues[i])
                continue;
            // With a default of 2, an override layer of 6 at weight 0.5 writes 4; the flag is then
            // clear, so a second layer of 8 at weight 0.25 starts from 4 and writes 5.
            const float4 b = untouched.m_PositionValues[i] ? defaults.m_PositionValues[i] : output.m_PositionValues[i];
            const float4 x = input.m_PositionValues[i];
            output.m_PositionValues[i] = additive ? b + x * w : (partial ? b + (x - b) * w : x);
            untouched.m_PositionValues[i] = false;
        }
    }
    {
        const uint32_t n =
            BlendCount(BlendCount(input.m_QuaternionCount, defaults.m_QuaternionCount, output.m_QuaternionCount),
                       layerMask.m_QuaternionCount, untouched.m_QuaternionCount);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!layerMask.m_QuaternionValues[i])
                continue;
            const float4 b = untouched.m_QuaternionValues[i] ? defaults.m_QuaternionValues[i] : output.m_QuaternionValues[i];
            const float4 x = input.m_QuaternionValues[i];
            float4 v;
            // The offset goes on the right, the counterpart of conj(r) * v in ValueArraySubtract.
            // With a unit base the product keeps unit length up to rounding.
            if (additive)
                v = QuatProduct(b, NormalizeQuat(WeightedQuat(x, weight)));
            else if (partial)
            {
                // Through the nearer of x and -x, so the blend never passes through zero.
                const float4 s = SignBitSign(Dot4Vector(x, b));
                v = NormalizeQuat(b + (s * x - b) * w);
            }
            else
                v = x;
            output.m_QuaternionValues[i] = v;
            untouched.m_QuaternionValues[i] = false;
        }
    }
    {
        const uint32_t n = BlendCount(BlendCount(input.m_ScaleCount, defaults.m_ScaleCount, output.m_ScaleCount),
                                      layerMask.m_ScaleCount, untouched.m_ScaleCount);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!layerMask.m_ScaleValues[i])
                continue;
            const float4 b = untouched.m_ScaleValues[i] ? defaults.m_ScaleValues[i] : output.m_ScaleValues[i];
            const float4 x = input.m_ScaleValues[i];
            float4 v;
            // The input is a ratio here: 4 at weight 0.5 doubles the base, and 1 leaves it alone
            // at any weight.
            if (additive)
                v = SignBitSign(x) * AbsPow(x, weight) * b;
            else if (partial)
                v = BlendScale(b, x, weight);
            else
                v = x;
            output.m_ScaleValues[i] = v;
            untouched.m_ScaleValues[i] = false;
        }
    }
    {
        const uint32_t n = BlendCount(BlendCount(input.m_FloatCount, defaults.m_FloatCount, output.m_FloatCount),
                                      layerMask.m_FloatCount, untouched.m_FloatCount);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!layerMask.m_FloatValues[i])
                continue;
            const float b = untouched.m_FloatValues[i] ? defaults.m_FloatValues[i] : output.m_FloatValues[i];
            const float x = input.m_FloatValues[i];
            output.m_FloatValues[i] = additive ? x * weight + b : (partial ? x * weight + b * (1.0f - weight) : x);
            untouched.m_FloatValues[i] = false;
        }
    }
    {
        const uint32_t n = BlendCount(BlendCount(input.m_IntCount, defaults.m_IntCount, output.m_IntCount),
                                      layerMask.m_IntCount, untouched.m_IntCount);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!layerMask.m_IntValues[i])
                continue;
            const int32_t b = untouched.m_IntValues[i] ? defaults.m_IntValues[i] : output.m_IntValues[i];
            // Integers are not mixed: up to and including weight 0.5 the base stays, above it the
            // input wins, in additive mode as well. The base is written too, because an untouched
            // slot must receive its default before its flag is cleared.
            output.m_IntValues[i] = weight <= 0.5f ? b : input.m_IntValues[i];
            untouched.m_IntValues[i] = false;
        }
    }
}

// The old output values are not read. Weights are not divided by their total, so positions and
// floats form an average only when the total, after any top-up, is 1.
void ValueArrayWeightedBlend(const ValueArray* defaults, ValueArray& output, const ValueArray* const* inputs,
                             const float* weights, uint32_t count, const ValueArrayMask& mask)
{
    if (count == 0)
        return;
    float total = 0.0f;
    // On equal weights the earliest input stays the heaviest: 0.4, 0.4, 0.2 selects input 0.
    uint32_t heaviest = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        total += weights[k];
        if (k != 0 && weights[k] > weights[heaviest])
            heaviest = k;
    }
    // Weights 0.5 and 0.3 leave a rest of 0.2 for the defaults; a total of 1 or more adds nothing.
    const bool topUp = total < 1.0f;
    const float rest = 1.0f - total;
    // Slots every input has: the records come from one constant, so these are all of them.
    auto inputCount = [&](uint32_t ValueArray::*field, uint32_t n) {
        for (uint32_t k = 0; k < count; ++k)
            n = std::min(n, inputs[k]->*field);
        if (defaults != nullptr)
            n = std::min(n, defaults->*field);
        return n;
    };
    {
        const uint32_t n = inputCount(&ValueArray::m_PositionCount, std::min(output.m_PositionCount, mask.m_PositionCount));
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!mask.m_PositionValues[i])
                continue;
            float4 s(0.0f);
            for (uint32_t k = 0; k < count; ++k)
                s = s + float4(weights[k]) * inputs[k]->m_PositionValues[i];
            if (topUp)
                s = s + float4(rest) * (defaults != nullptr ? defaults->m_PositionValues[i] : float4(0.0f));
            output.m_PositionValues[i] = s;
        }
    }
    {
        const uint32_t n =
            inputCount(&ValueArray::m_QuaternionCount, std::min(output.m_QuaternionCount, mask.m_QuaternionCount));
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!mask.m_QuaternionValues[i])
                continue;
            // q and -q are the same rotation, so each term takes the sign that agrees with the sum
            // so far: (0, 0, 0, 1) and (0, 0, 0, -1) at 0.5 each give (0, 0, 0, 1), where a plain
            // sum would cancel to zero. The first term meets a zero sum and keeps its sign.
            float4 a(0.0f);
            auto accumulate = [&a](const float4& q, float w) {
                a = Dot4(a, q) < 0.0f ? a - float4(w) * q : a + float4(w) * q;
            };
            for (uint32_t k = 0; k < count; ++k)
                accumulate(inputs[k]->m_QuaternionValues[i], weights[k]);
            if (topUp)
                accumulate(defaults != nullptr ? defaults->m_QuaternionValues[i] : QuatIdentity(), rest);
            output.m_QuaternionValues[i] = NormalizeQuat(a);
        }
    }
    {
        const uint32_t n = inputCount(&ValueArray::m_ScaleCount, std::min(output.m_ScaleCount, mask.m_ScaleCount));
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!mask.m_ScaleValues[i])
                continue;
            // A weighted geometric mean: 4 and 9 at 0.5 each give 2 * 3 = 6. Abs(a) drops the sign
            // gathered so far, so the last value accumulated decides it, the default when topped
            // up.
            float4 a(1.0f);
            auto accumulate = [&a](const float4& x, float w) { a = SignBitSign(x) * Abs(a) * AbsPow(x, w); };
            for (uint32_t k = 0; k < count; ++k)
                accumulate(inputs[k]->m_ScaleValues[i], weights[k]);
            if (topUp)
                accumulate(defaults != nullptr ? defaults->m_ScaleValues[i] : float4(1.0f), rest);
            output.m_ScaleValues[i] = a;
        }
    }
    {
        const uint32_t n = inputCount(&ValueArray::m_FloatCount, std::min(output.m_FloatCount, mask.m_FloatCount));
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!mask.m_FloatValues[i])
                continue;
            float s = 0.0f;
            for (uint32_t k = 0; k < count; ++k)
                s += weights[k] * inputs[k]->m_FloatValues[i];
            if (topUp)
                s += rest * (defaults != nullptr ? defaults->m_FloatValues[i] : 0.0f);
            output.m_FloatValues[i] = s;
        }
    }
    {
        // The defaults play no part for integers, even when the weights sum below 1.
        const uint32_t n = std::min(std::min(output.m_IntCount, mask.m_IntCount), inputs[heaviest]->m_IntCount);
        for (uint32_t i = 0; i < n; ++i)
            if (mask.m_IntValues[i])
                output.m_IntValues[i] = inputs[heaviest]->m_IntValues[i];
    }
}
