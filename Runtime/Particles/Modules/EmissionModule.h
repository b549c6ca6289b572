#pragma once
// How many particles one simulation step creates: a rate per second of system time or per unit
// the emitter travels, plus up to four bursts at fixed times of the cycle (time mode only).
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

struct ParticleSystemEmissionState;

enum EmissionType : int32_t
{
    kEmissionTypeTime = 0,
    kEmissionTypeDistance = 1,
};

// The emission settings one count needs: the module's own, or a sub-emitter's copy of them.
struct EmissionCountSettings
{
    int32_t type;
    MinMaxCurve* rate; // evaluation writes its caches
    const float* times; // four
    const uint16_t* counts; // four
    uint8_t burstCount; // pairs past the fourth do not exist and are not read
};

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 4;

    EmissionModule();
    static const char* GetTypeString() { return "EmissionModule"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(rate, "rate");
        transfer.Transfer(cnt[0], "cnt0");
        transfer.Transfer(cnt[1], "cnt1");
        transfer.Transfer(cnt[2], "cnt2");
        transfer.Transfer(cnt[3], "cnt3");
        transfer.Transfer(time[0], "time0");
        transfer.Transfer(time[1], "time1");
        transfer.Transfer(time[2], "time2");
        transfer.Transfer(time[3], "time3");
        transfer.Transfer(m_BurstCount, "m_BurstCount");
        transfer.Align();
    }

    // rate's scalar at least 0 (forms rebuilt); the times of the bursts in use at least 0.
    void Validate();

    // Fills the total count (rate plus bursts) and the rate count of the step [fromTime, toTime)
    // of the cycle and carries the fraction. No step's rate count exceeds maxCount (the system's
    // particle cap): a larger amount is cut there, its excess dropped, before it becomes an integer.
    static void ComputeEmissionCount(ParticleSystemEmissionState& emission, uint32_t& outTotal, uint32_t& outRate,
        const EmissionCountSettings& settings, const Vector3f& emitterVelocity, float fromTime, float toTime, float dt,
        float lengthInSec, uint32_t maxCount);
    void ComputeEmissionCount(ParticleSystemEmissionState& emission, uint32_t& outTotal, uint32_t& outRate,
        const Vector3f& emitterVelocity, float fromTime, float toTime, float dt, float lengthInSec, uint32_t maxCount);

    EmissionCountSettings GetCountSettings();
    // The number of burst pairs that count: the stored number, at most four.
    int GetUsedBurstCount() const { return m_BurstCount < kMaxBursts ? m_BurstCount : kMaxBursts; }

    int32_t m_Type = kEmissionTypeTime;
    MinMaxCurve rate;
    float time[kMaxBursts] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t cnt[kMaxBursts] = {30, 30, 30, 30};
    uint8_t m_BurstCount = 0;
};
