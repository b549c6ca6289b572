/*
 * Maps a module's space to the simulation space, evaluates three axis curves at one age and
 * supplies their single and double integrals. The loop picked by ChooseParticleAxesLoop is an
 * argument of EvaluateParticleAxes, so the choice holds only while the curves' states stay as they
 * were. ParticleAxesIntegrals copies and integrates the curves in its constructor; its queries
 * read only those copies, so later curve edits do not reach them.
 */
#include "Runtime/Particles/Modules/ParticleModuleHelpers.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Particles/ParticleSystemState.h"

bool ParticleModuleToSimulation(const ParticleSystemReadOnlyState& ro, const ParticleSystemState& state, bool inWorldSpace,
    Matrix4x4f& out)
{
    const bool simulatesInWorld = !ro.moveWithTransform;
    // Equal flags mean that both spaces are the same; out is then left unwritten and must not be
    // read.
    if (inWorldSpace == simulatesInWorld)
        return false;
    if (simulatesInWorld)
        out = state.localToWorld;
    else
        Matrix4x4f::InvertAffine(state.localToWorld, out);
    return true;
}

ParticleAxesLoop ChooseParticleAxesLoop(MinMaxCurve* const axes[3])
{
    // Each flag survives only if all three axes agree, so two scalars beside one curve already
    // rule out the constant loop.
    bool allConstant = true, allOptimized = true, allTwoValued = true;
    for (int a = 0; a < 3; ++a)
    {
        allConstant = allConstant && axes[a]->minMaxState == kMinMaxCurveScalar;
        allOptimized = allOptimized && axes[a]->IsOptimized();
        allTwoValued = allTwoValued && axes[a]->UsesMinCurve();
    }
    if (allConstant)
        return kParticleAxesConstant;
    // One optimized axis without a lower curve switches all three to the upper form, and r then
    // has no effect.
    if (allOptimized)
        return allTwoValued ? kParticleAxesBlendForms : kParticleAxesMaxForm;
    return kParticleAxesGeneral;
}

Vector3f EvaluateParticleAxes(ParticleAxesLoop loop, MinMaxCurve* const axes[3], float t, const float r[3])
{
    float v[3];
    for (int a = 0; a < 3; ++a)
    {
        MinMaxCurve& c = *axes[a];
        switch (loop)
        {
            case kParticleAxesConstant: v[a] = c.scalar; break;
            // The forms are not multiplied by scalar here, so a changed scalar shows only after
            // they are rebuilt. With r = 0.25, upper 4 and lower 2 the result is 1 + 1.5 = 2.5.
            case kParticleAxesBlendForms: v[a] = c.maxForm.Evaluate(t) * r[a] + c.minForm.Evaluate(t) * (1.0f - r[a]); break;
            case kParticleAxesMaxForm: v[a] = c.maxForm.Evaluate(t); break;
            default:
            {
                const float hi = c.maxCurve.Evaluate(t) * c.scalar;
                v[a] = c.minMaxState == kMinMaxCurveTwoCurves ? hi * r[a] + c.minCurve.Evaluate(t) * c.scalar * (1.0f - r[a]) : hi;
                break;
            }
        }
    }
    return Vector3f(v[0], v[1], v[2]);
}

ParticleAxesIntegrals::ParticleAxesIntegrals(MinMaxCurve* const axes[3], bool withDouble)
{
    m_TwoPiece = axes[0]->IsOptimized() && axes[1]->IsOptimized() && axes[2]->IsOptimized();
    for (int a = 0; a < 3; ++a)
    {
        if (m_TwoPiece)
        {
            const TwoPieceCubicCurve* forms[2] = {&axes[a]->maxForm, &axes[a]->minForm};
            for (int k = 0; k < 2; ++k)
            {
                // Integration changes the form in place, so the single and double integrals each
                // start from a fresh copy.
                m_Single[a][k] = *forms[k];
                m_Single[a][k].Integrate();
                // DoubleIntegral has valid data only when the object was built with withDouble
                // set.
                if (withDouble)
                {
                    m_Double[a][k] = *forms[k];
                    m_Double[a][k].DoubleIntegrate();
                }
            }
        }
        else
        {
            PiecewiseCubicCurve hi, lo;
            axes[a]->BuildPiecewiseCubics(axes[a]->scalar, hi, lo);
            m_PieceSingle[a][0] = hi;
            m_PieceSingle[a][1] = lo;
            m_PieceSingle[a][0].Integrate();
            m_PieceSingle[a][1].Integrate();
            if (withDouble)
            {
                m_PieceDouble[a][0] = hi;
                m_PieceDouble[a][1] = lo;
                m_PieceDouble[a][0].DoubleIntegrate();
                m_PieceDouble[a][1].DoubleIntegrate();
            }
        }
    }
}

Vector3f ParticleAxesIntegrals::Integral(float t, const float r[3]) const
{
    float v[3];
    for (int a = 0; a < 3; ++a)
    {
        const float hi = m_TwoPiece ? m_Single[a][0].EvaluateIntegrated(t) : m_PieceSingle[a][0].EvaluateIntegrated(t);
        const float lo = m_TwoPiece ? m_Single[a][1].EvaluateIntegrated(t) : m_PieceSingle[a][1].EvaluateIntegrated(t);
        // As r does not depend on t, blending the two integrals equals integrating the blended
        // curve.
        v[a] = r[a] * hi + (1.0f - r[a]) * lo;
    }
    return Vector3f(v[0], v[1], v[2]);
}

Vector3f ParticleAxesIntegrals::DoubleIntegral(float t, const float r[3]) const
{
    float v[3];
    for (int a = 0; a < 3; ++a)
    {
        const float hi = m_TwoPiece ? m_Double[a][0].EvaluateDoubleIntegrated(t) : m_PieceDouble[a][0].EvaluateDoubleIntegrated(t);
        const float lo = m_TwoPiece ? m_Double[a][1].EvaluateDoubleIntegrated(t) : m_PieceDouble[a][1].EvaluateDoubleIntegrated(t);
        v[a] = r[a] * hi + (1.0f - r[a]) * lo;
    }
    return Vector3f(v[0], v[1], v[2]);
}

MinMaxAABB TransformParticleBox(const MinMaxAABB& box, const Matrix4x4f& matrix)
{
    // The transform works on centre and extent, so min and max are converted on the way in and
    // back: (0,0,0) to (2,2,2) enters as centre (1,1,1), extent (1,1,1).
    const AABB in(box.GetCenter(), box.GetExtent());
    AABB out;
    TransformAABBByCorners(in, matrix, out);
    return MinMaxAABB(out.GetCenter() - out.GetExtent(), out.GetCenter() + out.GetExtent());
}
