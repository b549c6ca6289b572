#pragma once
// Small pieces shared by the per-particle modules: normalised age, per-particle draws, the
// module-to-simulation matrix and the three-axis curve loops.
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Particles/ParticleSystemCurves.h"

struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

inline float ParticleNormalizedAge(float startLifetime, float lifetime)
{
    return (startLifetime - lifetime) / startLifetime;
}

// The first three draws of a generator seeded with seed + offset, as floats in [0, 1].
struct ParticleDraws3
{
    float r[3];
    ParticleDraws3(uint32_t seed, uint32_t offset)
    {
        XorShiftRandom random;
        random.Seed(seed + offset);
        for (float& v : r)
            v = XorShiftRandom::BitsToFloat01(random.Draw());
    }
};

// A speed mapped through a range (x, y) into [0, 1].
inline float ParticleSpeedToRange(float speed, float x, float y)
{
    const float k = 1.0f / (y - x);
    const float o = -x * k;
    const float u = speed * k + o;
    return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
}

// The matrix from a module's space to the simulation space; false when none is needed.
bool ParticleModuleToSimulation(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, bool inWorldSpace,
    Matrix4x4f& out);

// The loop that evaluates three axis curves together, chosen once for all three (an axis whose
// state differs from the others is taken by their loop).
enum ParticleAxesLoop
{
    kParticleAxesConstant,    // all scalars
    kParticleAxesBlendForms,  // all optimized, all two-valued: both forms blended
    kParticleAxesMaxForm,     // all optimized otherwise: the upper form alone
    kParticleAxesGeneral,     // upper curve x scalar, blended with the lower in state 2
};
ParticleAxesLoop ChooseParticleAxesLoop(MinMaxCurve* const axes[3]);
Vector3f EvaluateParticleAxes(ParticleAxesLoop loop, MinMaxCurve* const axes[3], float t, const float r[3]);

// Closed forms of three axis curves for the replayed (procedural) simulation: their integrals
// and double integrals over the normalised age, from the fast forms when all three have them,
// else from piecewise cubic pairs.
class ParticleAxesIntegrals
{
public:
    ParticleAxesIntegrals(MinMaxCurve* const axes[3], bool withDouble);
    // r blends the upper (r) and lower (1 - r) integral of each axis.
    Vector3f Integral(float t, const float r[3]) const;
    Vector3f DoubleIntegral(float t, const float r[3]) const;

private:
    bool m_TwoPiece;
    TwoPieceCubicCurve m_Single[3][2];
    TwoPieceCubicCurve m_Double[3][2];
    PiecewiseCubicCurve m_PieceSingle[3][2];
    PiecewiseCubicCurve m_PieceDouble[3][2];
};

// A box given as min and max transformed through its eight corners.
MinMaxAABB TransformParticleBox(const MinMaxAABB& box, const Matrix4x4f& matrix);
