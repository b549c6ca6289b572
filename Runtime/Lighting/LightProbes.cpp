/*
 * Blends baked probe coefficients at a point by walking cells that are joined face to face. The
 * walk starts at a given or remembered cell, computes the point's weights there and crosses the
 * face opposite the smallest weight until none is negative. Inner cells get their weights from a
 * stored matrix; outer ones solve a polynomial for a triangle moved out along the hull rays. The
 * lookups index the arrays unchecked, so loading validates the cells first and drops them all if
 * one is bad.
 */
#include "Runtime/Lighting/LightProbes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Textures/LightmapSettings.h"

namespace
{
// The editor hides the baked arrays.
const uint32_t kHideInEditor = 1;

const float kQuadraticEpsilon = 0.00001f;

// The real root of t^3 + c0 t^2 + c1 t + c2 (the largest of three when there are three).
float SolveCubic(float c0, float c1, float c2)
{
    // Substituting t = s - a removes the square term and leaves s^3 + 3es + 2d = 0. The sign of
    // d^2 + e^3 then separates the case solved with cube roots from the one with three distinct
    // real roots.
    const double a = (double)c0 / 3.0;
    const double e = (double)c1 / 3.0 - a * a;
    const double d = (double)c2 / 2.0 + a * a * a - a * (double)c1 / 2.0;
    const double disc = d * d + e * e * e;
    if (disc >= 0.0)
    {
        const double root = std::sqrt(disc);
        const double b = root - d;
        // The sign is taken out first because pow gives NaN for a negative base with a fractional
        // exponent.
        const double u = b > 0.0 ? std::pow(b, 1.0 / 3.0) : -std::pow(-b, 1.0 / 3.0);
        if (u == 0.0)
        {
            // e is 0 here: u - e / u would be 0 / 0, the root is the other cube root's.
            const double v = -d - root;
            return (float)((v > 0.0 ? std::pow(v, 1.0 / 3.0) : -std::pow(-v, 1.0 / 3.0)) - a);
        }
        return (float)(u - e / u - a);
    }
    // A negative disc implies e < 0 and |d| < r, so the root and acos stay in range. For t^3 -
    // 6t^2 + 11t - 6, a is -2, e is -1/3 and d is 0: the angle is 90 degrees, 1.1547 * cos(30) is
    // 1, and subtracting a gives 3, the largest of the roots 1, 2 and 3.
    const double r = std::sqrt(-e * e * e);
    const double angle = std::acos(-d / r);
    const double m = std::pow(r, 1.0 / 3.0);
    return (float)((m - e / m) * std::cos(angle / 3.0) - a);
}

// A root of c0 t^2 + c1 t + c2; 0 (the hull face itself) when there is none to use.
float SolveQuadratic(float c0, float c1, float c2)
{
    // A tiny c0 would blow up the division below, so the equation is solved as linear, or gives 0
    // when c1 is tiny too.
    if (std::fabs(c0) < kQuadraticEpsilon)
        return std::fabs(c1) > kQuadraticEpsilon ? -c2 / c1 : 0.0f;
    const float disc = c1 * c1 - 4.0f * c0 * c2;
    if (disc < 0.0f)
        return 0.0f;
    // For t^2 - 3t + 2, disc is 1 and the result is (1 + 3) * 0.5 = 2, the larger root. With a
    // negative c0 the same formula gives the smaller one.
    return (std::sqrt(disc) - c1) * (0.5f / c0);
}

// Twice the signed area of a 2D triangle.
float Area2(float ax, float ay, float bx, float by, float cx, float cy)
{
    // The corners (0,0), (1,0), (0,1) give 1; swapping two of them gives -1.
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool IsIndexIn(int32_t index, size_t count)
{
    return index >= 0 && (size_t)index < count;
}
} // namespace

KAVRA_IMPLEMENT_SERIALIZE(LightProbes)

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The arrays hold no references.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Data.bakedPositions, "bakedPositions", kHideInEditor);
    transfer.Transfer(m_Data.bakedCoefficients, "bakedCoefficients");
    transfer.Transfer(m_Data.tetrahedra, "tetrahedra", kHideInEditor);
    transfer.Transfer(m_Data.hullRays, "hullRays", kHideInEditor);
    // The check compares the arrays with one another, so it has to follow the last of the four
    // transfers.
    if (transfer.IsReading())
        DropCorruptCells();
}

LightProbes::~LightProbes() = default;

void LightProbes::DropCorruptCells()
{
    const LightProbeData& data = m_Data;
    const size_t probes = data.bakedPositions.size();
    const size_t cells = data.tetrahedra.size();
    if (cells == 0)
        return;
    char reason[160] = {0};
    if (data.bakedCoefficients.size() != probes)
        snprintf(reason, sizeof(reason), "%zu probe positions but %zu coefficient sets", probes,
                 (size_t)data.bakedCoefficients.size());
    for (size_t i = 0; i < cells && reason[0] == 0; ++i)
    {
        const Tetrahedron& cell = data.tetrahedra[i];
        const bool outer = cell.IsOuterCell();
        // The fourth index of an outer cell is not a probe: GetOuterCellWeights reads it to pick a
        // solver. The other three index both the positions and the hull rays.
        for (int corner = 0; corner < (outer ? 3 : 4) && reason[0] == 0; ++corner)
        {
            const int32_t probe = cell.indices[corner];
            if (!IsIndexIn(probe, probes))
                snprintf(reason, sizeof(reason), "cell %zu names probe %d of %zu", i, probe, probes);
            else if (outer && !IsIndexIn(probe, data.hullRays.size()))
                snprintf(reason, sizeof(reason), "outer cell %zu names probe %d of %zu hull rays", i, probe,
                         (size_t)data.hullRays.size());
        }
        // Outer cells are checked on all four faces too, because the walk can leave them through
        // any one.
        for (int face = 0; face < 4 && reason[0] == 0; ++face)
            if (!IsIndexIn(cell.neighbors[face], cells))
                snprintf(reason, sizeof(reason), "cell %zu names neighbour %d of %zu cells", i, cell.neighbors[face],
                         cells);
    }
    if (reason[0] == 0)
        return;
    ErrorStringObjectFormat(GetInstanceID(), "Light probes '%s' are corrupt (%s): their cells are dropped.", GetName(),
                            reason);
    // With no cells left, FindCell returns -1 and interpolation yields zeros. Positions and
    // coefficients are kept.
    m_Data.tetrahedra.clear();
}

bool LightProbes::SetCoefficients(const float* data, int32_t floatCount)
{
    const int32_t probes = GetProbeCount();
    // The product is formed in 64 bits so that a large probe count cannot overflow it. On a
    // mismatch the stored coefficients stay untouched.
    if (data == nullptr || (int64_t)floatCount != (int64_t)probes * ProbeCoefficientSet::kFloatCount)
    {
        ErrorStringFormat("Number of coefficient sets (%i) has to be equal to current light probe count (%i).",
                          floatCount / ProbeCoefficientSet::kFloatCount, probes);
        return false;
    }
    // The old contents need no initialising since the copy overwrites every set. The check counted
    // floats while the copy counts sets, so ProbeCoefficientSet must hold exactly kFloatCount
    // floats and nothing else.
    m_Data.bakedCoefficients.resize_uninitialized((size_t)probes);
    if (probes > 0)
        memcpy(m_Data.bakedCoefficients.data(), data, (size_t)probes * sizeof(ProbeCoefficientSet));
    return true;
}

void LightProbes::GetCellWeights(const Vector3f& position, int32_t cell, Vector4f& weights) const
{
    const Tetrahedron& tetrahedron = m_Data.tetrahedra[(size_t)cell];
    if (tetrahedron.IsOuterCell())
    {
        GetOuterCellWeights(position, cell, weights);
        return;
    }
    // The matrix maps the offset from corner 3 to the first three weights. At corner 3 itself the
    // offset is zero and the weights are (0, 0, 0, 1).
    const Vector3f d = position - m_Data.bakedPositions[(size_t)tetrahedron.indices[3]];
    const Matrix3x4f& m = tetrahedron.matrix;
    weights.x = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    weights.y = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    weights.z = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
    weights.w = 1.0f - weights.x - weights.y - weights.z;
}

void LightProbes::GetOuterCellWeights(const Vector3f& position, int32_t cell, Vector4f& weights) const
{
    const Tetrahedron& tetrahedron = m_Data.tetrahedra[(size_t)cell];
    Vector3f p[3], r[3];
    for (int i = 0; i < 3; ++i)
    {
        p[i] = m_Data.bakedPositions[(size_t)tetrahedron.indices[i]];
        r[i] = m_Data.hullRays[(size_t)tetrahedron.indices[i]];
    }
    // The winding of the three corners decides which side is outside. With corners (0,0,0),
    // (1,0,0), (0,1,0) the cross product is (0,0,-1), so a point at z = 1 is on the inner side.
    // The -1 then sends FindCell through neighbors[3].
    if (Dot(position - p[0], Cross(p[2] - p[0], p[1] - p[0])) < 0.0f)
    {
        weights = Vector4f(0.0f, 0.0f, 0.0f, -1.0f);
        return;
    }
    const Matrix3x4f& m = tetrahedron.matrix;
    float c[3];
    for (int row = 0; row < 3; ++row)
        c[row] = m.Get(row, 0) * position.x + m.Get(row, 1) * position.y + m.Get(row, 2) * position.z + m.Get(row, 3);
    // The matrix rows give the polynomial's coefficients at this position. Its root t says how far
    // to slide the corners along their rays so that the triangle's plane passes through the point;
    // t = 0 is the hull face.
    const float t = tetrahedron.indices[3] == -1 ? SolveCubic(c[0], c[1], c[2]) : SolveQuadratic(c[0], c[1], c[2]);

    Vector3f v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = p[i] + r[i] * t;
    const Vector3f n = Cross(v[1] - v[0], v[2] - v[0]);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The plane that drops the axis of the normal's largest component.
    int u = 1, w = 2;
    // Dropping the largest axis keeps the projected triangle as large as possible. A normal of (0,
    // 0, 5) leads to u = 0 and w = 1, the xy plane.
    const bool dropX = ax >= ay && ax >= az;
    if (!dropX)
    {
        u = 0;
        w = ay >= ax && ay >= az ? 2 : 1;
    }
    auto U = [u](const Vector3f& a) { return (&a.x)[u]; };
    auto W = [w](const Vector3f& a) { return (&a.x)[w]; };
    const float whole = Area2(U(v[0]), W(v[0]), U(v[1]), W(v[1]), U(v[2]), W(v[2]));
    // Each weight is the area of the triangle facing that corner over the whole, so the
    // projection's scale and orientation cancel out. At v[0] this gives 1.
    weights.x = Area2(U(position), W(position), U(v[1]), W(v[1]), U(v[2]), W(v[2])) / whole;
    weights.y = Area2(U(position), W(position), U(v[2]), W(v[2]), U(v[0]), W(v[0])) / whole;
    weights.z = 1.0f - weights.x - weights.y;
    weights.w = 0.0f;
}

int32_t LightProbes::FindCell(const Vector3f& position, int32_t startCell, Vector4f& weights) const
{
    const int32_t count = GetTetrahedraCount();
    if (count == 0)
    {
        weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        return -1;
    }
    // A remembered cell may be out of range after the data changes, so the walk falls back to cell
    // 0.
    int32_t current = startCell >= 0 && startCell < count ? startCell : 0;
    int32_t oneBack = -1, twoBack = -1;
    int32_t evaluated = current;
    // At most one step per cell, so a longer loop between cells also ends.
    for (int32_t step = 0; step < count; ++step)
    {
        GetCellWeights(position, current, weights);
        evaluated = current;
        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f)
            break;
        // Back where it was two steps ago: the walk would go on between two cells.
        if (current == twoBack)
            break;
        // Across the face opposite the smallest weight; ties go to the higher corner.
        int face = 3;
        // Weights (-0.2, -0.2, 0.9, 0.5) tie on x and y, so the strict comparisons pick face 1.
        if (weights.x < weights.y && weights.x < weights.z && weights.x < weights.w)
            face = 0;
        else if (weights.y < weights.z && weights.y < weights.w)
            face = 1;
        else if (weights.z < weights.w)
            face = 2;
        twoBack = oneBack;
        oneBack = current;
        current = m_Data.tetrahedra[(size_t)current].neighbors[face];
    }
    // When the steps run out, current has already moved on; evaluated is the cell the weights
    // belong to. They may still hold a negative value here.
    return evaluated;
}

int32_t LightProbes::GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer,
                                               float coefficients[ProbeCoefficientSet::kFloatCount],
                                               int32_t startCell) const
{
    // Cleared before any return, because the blend below adds to it and a failed lookup must leave
    // zeros.
    for (int i = 0; i < ProbeCoefficientSet::kFloatCount; ++i)
        coefficients[i] = 0.0f;
    const int32_t count = GetTetrahedraCount();
    if (count == 0)
        return -1;
    int32_t start = startCell;
    // A valid startCell from the caller wins over the renderer's remembered one.
    if ((start < 0 || start >= count) && renderer != nullptr)
        start = renderer->GetLastLightProbeCell();
    Vector4f weights;
    const int32_t cell = FindCell(position, start, weights);
    if (cell < 0 || cell >= count)
        return -1;
    // Neighbouring lookups tend to end nearby, so the next walk for this renderer starts here and
    // is usually short.
    if (renderer != nullptr)
        renderer->SetLastLightProbeCell(cell);

    const Tetrahedron& tetrahedron = m_Data.tetrahedra[(size_t)cell];
    const int corners = tetrahedron.IsOuterCell() ? 3 : 4;
    for (int corner = 0; corner < corners; ++corner)
    {
        const float weight = weights[corner];
        const float* set = m_Data.bakedCoefficients[(size_t)tetrahedron.indices[corner]].sh;
        for (int i = 0; i < ProbeCoefficientSet::kFloatCount; ++i)
            coefficients[i] += weight * set[i];
    }
    return cell;
}

LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    return settings->GetLightProbes();
}
