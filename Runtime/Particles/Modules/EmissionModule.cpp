/*
 * Turns one step of the emission cycle into a whole number of particles. The rate gives a
 * fractional amount, which is added to an accumulator in the caller's emission state; the whole
 * part is emitted and the rest waits for the next step. In time mode, bursts whose times fall in
 * the step are added on top. The counting itself is static and reads only the settings passed in,
 * and the member overload passes the module's own.
 */
#include "Runtime/Particles/Modules/EmissionModule.h"

#include <cmath>

#include "Runtime/Particles/ParticleSystemState.h"

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
}

void EmissionModule::Validate()
{
    // Negated so that NaN also becomes 0.
    if (!(rate.scalar >= 0.0f))
        rate.scalar = 0.0f;
    rate.BuildOptimizedForms();
    const int used = GetUsedBurstCount();
    for (int k = 0; k < used; ++k)
        if (!(time[k] >= 0.0f))
            time[k] = 0.0f;
}

EmissionCountSettings EmissionModule::GetCountSettings()
{
    // Holds pointers into this module, so it must not outlive the module, and later edits show
    // through it.
    return EmissionCountSettings{m_Type, &rate, time, cnt, m_BurstCount};
}

namespace
{
// Negative rates and NaN count as 0.
inline float EmissionRateAt(MinMaxCurve& rate, float t)
{
    // The random argument is fixed at 1, so the rate does not vary by chance.
    const float v = rate.Evaluate(t, 1.0f);
    return v > 0.0f ? v : 0.0f;
}
} // namespace

void EmissionModule::ComputeEmissionCount(ParticleSystemEmissionState& emission, uint32_t& outTotal, uint32_t& outRate,
    const EmissionCountSettings& settings, const Vector3f& emitterVelocity, float fromTime, float toTime, float dt,
    float lengthInSec, uint32_t maxCount)
{
    const int bursts = settings.burstCount < kMaxBursts ? settings.burstCount : kMaxBursts;
    float amount;
    float t0 = 0.0f, t1 = 0.0f;
    bool wrapped = false;
    const bool distance = settings.type != kEmissionTypeTime;
    if (distance)
    {
        const float speed = std::sqrt(emitterVelocity.x * emitterVelocity.x + emitterVelocity.y * emitterVelocity.y +
                                      emitterVelocity.z * emitterVelocity.z);
        // Speed times dt is the distance travelled: rate 2, speed 5 and dt 0.1 give 1 particle.
        amount = EmissionRateAt(*settings.rate, toTime / lengthInSec) * dt * speed;
    }
    else
    {
        t0 = fromTime > 0.0f ? fromTime : 0.0f;
        t1 = toTime > 0.0f ? toTime : 0.0f;
        // A start later than the end means the cycle restarted within the step.
        wrapped = t0 > t1;
        float part = 0.0f;
        float tEnd = t1;
        if (wrapped)
        {
            // With length 5, rate 10 and a step from 4.9 to 0.1, this part is 10 * 0.1 = 1 and the
            // stretch up to the cycle's end adds 1 more.
            part = EmissionRateAt(*settings.rate, t1 / lengthInSec) * t1;
            tEnd = lengthInSec;
        }
        amount = EmissionRateAt(*settings.rate, tEnd / lengthInSec) * (tEnd - t0) + part;
    }
    // A NaN let through would stay in the accumulator for good.
    if (!(amount >= 0.0f))
        amount = 0.0f;

    // The gap between rate particles as a fraction of the step: an amount of 4 gives 0.25.
    emission.m_ParticleSpacing = amount >= 0.0001f ? 1.0f / amount : 1.0f;
    emission.m_ToEmitAccumulator += amount;
    uint32_t n;
    // Compared in double: the float of a huge amount is past every integer type's range.
    if ((double)emission.m_ToEmitAccumulator >= (double)maxCount + 1.0)
    {
        n = maxCount;
        emission.m_ToEmitAccumulator = 0.0f;
    }
    else
    {
        // 2.7 emits 2 and carries 0.7.
        n = (uint32_t)emission.m_ToEmitAccumulator;
        emission.m_ToEmitAccumulator -= (float)n;
    }
    outRate = n;
    uint32_t total = n;

    if (!distance)
    {
        // The range is half open, so a burst exactly at t1 is left to the step that starts there.
        if (!wrapped)
        {
            for (int k = 0; k < bursts; ++k)
                if (t0 <= settings.times[k] && settings.times[k] < t1)
                    total += settings.counts[k];
        }
        else
        {
            for (int k = 0; k < bursts; ++k)
                if (0.0f <= settings.times[k] && settings.times[k] < t1)
                    total += settings.counts[k];
            // A burst at exactly the cycle length fires once per cycle.
            for (int k = 0; k < bursts; ++k)
                if (t0 <= settings.times[k] && settings.times[k] < lengthInSec + 0.0001f)
                    total += settings.counts[k];
        }
    }
    outTotal = total;
}

void EmissionModule::ComputeEmissionCount(ParticleSystemEmissionState& emission, uint32_t& outTotal, uint32_t& outRate,
    const Vector3f& emitterVelocity, float fromTime, float toTime, float dt, float lengthInSec, uint32_t maxCount)
{
    ComputeEmissionCount(emission, outTotal, outRate, GetCountSettings(), emitterVelocity, fromTime, toTime, dt, lengthInSec, maxCount);
}
