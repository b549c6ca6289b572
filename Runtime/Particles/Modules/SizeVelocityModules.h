#pragma once
// The stored fields and validations of the size, size-by-speed and velocity-over-lifetime modules.
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Particles/Modules/ModuleRecordClamps.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeModule"; }
    static constexpr uint32_t kRandomOffset = 0x8D2C8431u;

    // sizes[first, end) (copies of the particles' sizes) times the curve at their age, never below 0.
    void ApplySize(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
    }

    MinMaxCurve curve;
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    static constexpr uint32_t kRandomOffset = 0xF3857F6Fu;

    void ApplySize(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end);

    void Validate() { LowerSpeedRangeStart(range); }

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

class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "VelocityModule"; }
    static constexpr uint32_t kRandomOffset = 0xE0FBD834u;

    // Adds the curves' velocity at each particle's age to its animated velocity.
    void Update(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps,
        size_t first, size_t end);
    // The replayed form: the displacement integrated over each particle's age, and the velocity now.
    void UpdateProcedural(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, ParticleSystemParticles& ps);
    // The box of displacements the curves can give within duration.
    void CalculateProceduralBounds(MinMaxAABB& out, const Matrix4x4f& matrix, float duration) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
};
