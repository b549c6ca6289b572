// ValueArrayBlendLayer over 10,000 quaternion, 10,000 position and 10,000 scale slots (override at
// weight 0.7, every slot in the layer, half of them still untouched) next to a plain scalar loop of
// the same formulas over arrays of four-float structs, in turns within one benchmark. The additive
// mode is measured the same way. Goal: the kernel at least 2x faster than the scalar loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Animation/Core/AnimationMath.h"
#include "Runtime/Animation/Core/ValueArrayBlend.h"
#include "Runtime/Foundation/MemoryLabels.h"

namespace
{
// Slots of each kind, not in total: the constant is built from three times this many entries,
// 30,000. Both sides loop to this bound, so it must match the length of every array they index.
constexpr uint32_t kBlendBenchSlots = 10000;

// All four lanes are computed for positions and scales too, though only three carry data. The
// setup keeps the spare lane neutral: 0 for positions, 1 for scales.
struct BlendBenchVec
{
    float x, y, z, w;
};

// Never returns 0, unlike a three-way sign, so multiplying by it can't wipe out a value. Negative
// zero counts as negative.
float BlendBenchSignBit(float v) { return std::signbit(v) ? -1.0f : 1.0f; }

// The scalar yardstick: the layer formulas lane by lane with plain floats.
struct BlendBenchScalar
{
    // The first index is the kind: 0 positions, 1 quaternions, 2 scales. The output is read as
    // well as written, since a slot already touched blends onto what it holds.
    std::vector<BlendBenchVec> defaults[3], input[3], output[3];
    std::vector<uint8_t> layer[3], untouched[3];

    // One layer pass over the three kinds. The additive flag is tested first, so partial matters
    // only in override mode. Each pass clears the flags it consumes, so a further pass without a
    // reset would blend every slot in the layer onto its last result.
    void Run(float w, bool additive)
    {
        // At full weight an override is a plain copy of the input, with no lerp, normalisation or
        // powers.
        const bool partial = w < 1.0f;
        // Positions.
        for (uint32_t i = 0; i < kBlendBenchSlots; ++i)
        {
            if (!layer[0][i])
                continue;
            // An untouched slot has no valid running value yet, so it starts from its default.
            const BlendBenchVec b = untouched[0][i] ? defaults[0][i] : output[0][i];
            const BlendBenchVec x = input[0][i];
            BlendBenchVec v;
            // With base 1, input 3 and weight 0.7, additive gives 1 + 3 x 0.7 = 3.1 and override
            // gives 1 + (3 - 1) x 0.7 = 2.4.
            if (additive)
                v = {b.x + x.x * w, b.y + x.y * w, b.z + x.z * w, b.w + x.w * w};
            else if (partial)
                v = {b.x + (x.x - b.x) * w, b.y + (x.y - b.y) * w, b.z + (x.z - b.z) * w, b.w + (x.w - b.w) * w};
            else
                v = x;
            output[0][i] = v;
            untouched[0][i] = 0;
        }
        // Quaternions.
        for (uint32_t i = 0; i < kBlendBenchSlots; ++i)
        {
            if (!layer[1][i])
                continue;
            const BlendBenchVec b = untouched[1][i] ? defaults[1][i] : output[1][i];
            const BlendBenchVec x = input[1][i];
            BlendBenchVec v;
            if (additive)
            {
                BlendBenchVec h{x.x * w, x.y * w, x.z * w, x.w};
                const float n = 1.0f / std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z + h.w * h.w);
                h = {h.x * n, h.y * n, h.z * n, h.w * n};
                // The product is base times the weighted input, in that order; swapping them would
                // apply the addition in the parent's frame instead of the base's own.
                v = {b.w * h.x + b.x * h.w + b.y * h.z - b.z * h.y, b.w * h.y + b.y * h.w + b.z * h.x - b.x * h.z,
                     b.w * h.z + b.z * h.w + b.x * h.y - b.y * h.x, b.w * h.w - b.x * h.x - b.y * h.y - b.z * h.z};
            }
            else if (partial)
            {
                // A quaternion and its negation are the same rotation. Flipping the input when the
                // dot product is negative makes the lerp take the shorter arc.
                const float s = BlendBenchSignBit(x.x * b.x + x.y * b.y + x.z * b.z + x.w * b.w);
                v = {b.x + (s * x.x - b.x) * w, b.y + (s * x.y - b.y) * w, b.z + (s * x.z - b.z) * w,
                     b.w + (s * x.w - b.w) * w};
                // A lerp cuts inside the unit sphere: perpendicular unit quaternions at 0.7 give
                // length sqrt(0.09 + 0.49), about 0.76. After the flip, unit inputs can't cancel
                // out, so the length stays well above zero.
                const float n = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
                v = {v.x * n, v.y * n, v.z * n, v.w * n};
            }
            else
                v = x;
            output[1][i] = v;
            untouched[1][i] = 0;
        }
        // Scales.
        for (uint32_t i = 0; i < kBlendBenchSlots; ++i)
        {
            if (!layer[2][i])
                continue;
            const BlendBenchVec b = untouched[2][i] ? defaults[2][i] : output[2][i];
            const BlendBenchVec x = input[2][i];
            const float bl[4] = {b.x, b.y, b.z, b.w};
            const float xl[4] = {x.x, x.y, x.z, x.w};
            float vl[4];
            for (int l = 0; l < 4; ++l)
            {
                // Scales blend by powers, not sums. Magnitude and sign are handled apart because
                // pow of a negative base with a fractional exponent is NaN. At weight 0.7,
                // additive turns base 1.5 and input -2 into -(2^0.7) x 1.5, about -2.44. Override
                // turns base 1 and input 2 into 1^0.3 x 2^0.7, about 1.62, with the sign of the
                // heavier side; at exactly 0.5 that is the base.
                if (additive)
                    vl[l] = BlendBenchSignBit(xl[l]) * std::pow(std::fabs(xl[l]), w) * bl[l];
                else if (partial)
                    vl[l] = std::copysign(std::pow(std::fabs(bl[l]), 1.0f - w) * std::pow(std::fabs(xl[l]), w),
                                          w > 0.5f ? xl[l] : bl[l]);
                else
                    vl[l] = xl[l];
            }
            output[2][i] = {vl[0], vl[1], vl[2], vl[3]};
            untouched[2][i] = 0;
        }
    }
};

// Holds the same values twice, in the kernel's arrays and in the scalar yardstick. The heap is a
// member declared first, so it still exists when the destructor body hands the raw pointers back
// to it.
struct BlendBenchSetup
{
    AnimationHeapAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* input = nullptr;
    ValueArray* output = nullptr;
    ValueArrayMask* layer = nullptr;
    ValueArrayMask* untouched = nullptr;
    BlendBenchScalar scalar;

    BlendBenchSetup()
    {
        std::vector<uint32_t> types;
        // The kinds are interleaved here, yet each kind has its own value array, indexed from 0.
        for (uint32_t i = 0; i < kBlendBenchSlots; ++i)
            for (uint32_t t : {uint32_t(kPositionType), uint32_t(kQuaternionType), uint32_t(kScaleType)})
                types.push_back(t);
        constant = CreateValueArrayConstant(types.data(), static_cast<uint32_t>(types.size()), heap);
        defaults = CreateValueArray(*constant, heap);
        input = CreateValueArray(*constant, heap);
        output = CreateValueArray(*constant, heap);
        layer = CreateValueArrayMask(*constant, heap);
        untouched = CreateValueArrayMask(*constant, heap);
        ValueArrayMaskSet(*layer, true);
        // A fixed seed gives the same values on each run of a build, so timings can be compared.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        // Magnitudes stay away from zero; the negative signs are added where the scales are drawn.
        std::uniform_real_distribution<float> s(0.5f, 2.0f);
        for (int kind = 0; kind < 3; ++kind)
        {
            scalar.defaults[kind].resize(kBlendBenchSlots);
            scalar.input[kind].resize(kBlendBenchSlots);
            scalar.output[kind].resize(kBlendBenchSlots);
            scalar.layer[kind].assign(kBlendBenchSlots, 1);
            scalar.untouched[kind].resize(kBlendBenchSlots);
        }
        auto quat = [&] {
            float4 q(u(rng), u(rng), u(rng), u(rng));
            return NormalizeQuat(q);
        };
        auto fill = [](BlendBenchVec& v, const float4& f) { v = {f.x(), f.y(), f.z(), f.w()}; };
        for (uint32_t i = 0; i < kBlendBenchSlots; ++i)
        {
            // Drawn once into locals and then copied to both sides. Drawing separately for each
            // side would give them different data.
            const float4 p[3] = {float4(u(rng), u(rng), u(rng), 0.0f), float4(u(rng), u(rng), u(rng), 0.0f),
                                 float4(u(rng), u(rng), u(rng), 0.0f)};
            const float4 q[3] = {quat(), quat(), quat()};
            // Defaults are negative in z and outputs in y, while inputs are positive, so the sign
            // rules have mixed signs to work on: override at 0.7 takes the input's sign, additive
            // keeps the base's.
            const float4 sc[3] = {float4(s(rng), s(rng), -s(rng), 1.0f), float4(s(rng), s(rng), s(rng), 1.0f),
                                  float4(s(rng), -s(rng), s(rng), 1.0f)};
            defaults->m_PositionValues[i] = p[0];
            input->m_PositionValues[i] = p[1];
            output->m_PositionValues[i] = p[2];
            defaults->m_QuaternionValues[i] = q[0];
            input->m_QuaternionValues[i] = q[1];
            output->m_QuaternionValues[i] = q[2];
            defaults->m_ScaleValues[i] = sc[0];
            input->m_ScaleValues[i] = sc[1];
            output->m_ScaleValues[i] = sc[2];
            fill(scalar.defaults[0][i], p[0]);
            fill(scalar.input[0][i], p[1]);
            fill(scalar.output[0][i], p[2]);
            fill(scalar.defaults[1][i], q[0]);
            fill(scalar.input[1][i], q[1]);
            fill(scalar.output[1][i], q[2]);
            fill(scalar.defaults[2][i], sc[0]);
            fill(scalar.input[2][i], sc[1]);
            fill(scalar.output[2][i], sc[2]);
        }
    }
    ~BlendBenchSetup()
    {
        // Released in reverse order of creation, the constant that the arrays and masks were made
        // from last.
        DestroyValueArrayMask(untouched, heap);
        DestroyValueArrayMask(layer, heap);
        DestroyValueArray(output, heap);
        DestroyValueArray(input, heap);
        DestroyValueArray(defaults, heap);
        DestroyValueArrayConstant(constant, heap);
    }
    // Half the slots untouched again before every pass, on both sides.
    void ResetUntouched()
    {
        for (uint32_t i = 0; i < kBlendBenchSlots; ++i)
        {
            // Odd slots restart from their defaults; even slots carry on from the previous output.
            // Under override at 0.7 an even position keeps 0.3 of its distance to the input per
            // pass: 1, 0.3, 0.09.
            const bool flag = (i & 1) != 0;
            untouched->m_PositionValues[i] = untouched->m_QuaternionValues[i] = untouched->m_ScaleValues[i] = flag;
            for (int k = 0; k < 3; ++k)
                scalar.untouched[k][i] = flag;
        }
    }
};

// Kernel and scalar loop run once each per iteration, from equal flags, so both sides go through
// the same number of passes.
void BlendBenchRun(benchmark::State& state, bool additive)
{
    BlendBenchSetup setup;
    const float weight = 0.7f;
    double kernelSeconds = 0.0;
    double scalarSeconds = 0.0;
    for (auto _ : state)
    {
        setup.ResetUntouched();
        // Started after the reset, so its cost falls on neither side.
        const auto start = std::chrono::steady_clock::now();
        ValueArrayBlendLayer(*setup.defaults, *setup.input, *setup.layer, weight, additive, *setup.output, *setup.untouched);
        const auto middle = std::chrono::steady_clock::now();
        setup.scalar.Run(weight, additive);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(setup.output->m_ScaleValues[7]);
        benchmark::DoNotOptimize(setup.scalar.output[2][7]);
        const double k = std::chrono::duration<double>(middle - start).count();
        kernelSeconds += k;
        scalarSeconds += std::chrono::duration<double>(end - middle).count();
        // Only the kernel's time is reported, so the library chooses the iteration count from it;
        // the scalar time shows up in the counters alone.
        state.SetIterationTime(k);
    }
    state.counters["kernel_us"] = kernelSeconds * 1e6 / double(state.iterations());
    state.counters["scalar_us"] = scalarSeconds * 1e6 / double(state.iterations());
    // Taken from the totals, above 1 when the kernel is faster: 100 us scalar against 50 us kernel
    // gives 2, the goal.
    state.counters["scalar_over_kernel"] = scalarSeconds / kernelSeconds;
}
} // namespace

// At weight 0.7 this takes the partial branches: lerps, the quaternion sign flip and two powers
// per scale lane.
static void BM_ValueArrayBlendLayerOverride(benchmark::State& state)
{
    BlendBenchRun(state, false);
}
BENCHMARK(BM_ValueArrayBlendLayerOverride)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Here the yardstick needs one power per scale lane, and a normalisation plus a full product per
// quaternion.
static void BM_ValueArrayBlendLayerAdditive(benchmark::State& state)
{
    BlendBenchRun(state, true);
}
BENCHMARK(BM_ValueArrayBlendLayerAdditive)->UseManualTime()->Unit(benchmark::kMicrosecond);
