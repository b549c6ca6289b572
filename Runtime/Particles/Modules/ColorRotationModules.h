#pragma once
// The stored fields and validations of the colour and rotation modules (over age and by speed).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2f.h"
#include "Runtime/Particles/Modules/ModuleRecordClamps.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorModule"; }
    static constexpr uint32_t kRandomOffset = 0x591BC05Cu;

    // Tints colors[first, end) (copies of the particles' colours) by the gradient at their age.
    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
    }

    MinMaxGradient gradient;
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    static constexpr uint32_t kRandomOffset = 0x40EB95E4u;

    // Tints colors[first, end) by the gradient at the speed mapped through range.
    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t first, size_t end) const;

    void Validate() { LowerSpeedRangeStart(range); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }

    MinMaxGradient gradient;
    Vector2f range{0.0f, 1.0f};
};

class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationModule"; }
    static constexpr uint32_t kRandomOffset = 0x6AED452Eu;

    // Adds the curve at the particle's age to its rotational speed (only when the storage keeps them).
    void Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
        size_t first, size_t end);
    // The whole turn over each particle's age at once, for the replayed simulation.
    void ApplyReplayed(const ParticleSystemState& state, ParticleSystemParticles& ps);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
    }

    MinMaxCurve curve;
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    static constexpr uint32_t kRandomOffset = 0xDEC4AEA1u;

    void Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
        size_t first, size_t end);

    // An empty or inverted range raises its upper end (NaN too).
    void Validate() { RaiseSpeedRangeEnd(range); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }

    MinMaxCurve curve;
    Vector2f range{0.0f, 1.0f};
};
