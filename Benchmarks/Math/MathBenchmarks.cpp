// Math hot paths next to plain reference loops written here, measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Math/Vector4f.h"

namespace
{
constexpr int kMatrixCount = 1024;
constexpr int kBoxCount = 10000;
constexpr int kGroupSize = 100;

// The seed alone decides the matrices. A benchmark and its reference pass the same seeds and
// therefore work on the same input.
std::vector<Matrix4x4f> MakeMatrices(uint32_t seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> range(-1.0f, 1.0f);
    std::vector<Matrix4x4f> result(kMatrixCount);
    for (Matrix4x4f& m : result)
    {
        // Adding 2 keeps the last component at 1 or more, so the quaternion never comes near zero
        // length before it is normalized.
        const Quaternionf q = Normalize(Quaternionf(range(engine), range(engine), range(engine), range(engine) + 2.0f));
        // The scales lie between 0.5 and 2.5. Never being zero, they keep each matrix invertible,
        // which the inverse benchmarks depend on.
        m.SetTRS(Vector3f(range(engine) * 10, range(engine) * 10, range(engine) * 10), q,
                 Vector3f(1.5f + range(engine), 1.5f + range(engine), 1.5f + range(engine)));
    }
    return result;
}

// Boxes in spatially coherent groups of kGroupSize, spread over a large area.
std::vector<AABB> MakeBoxes()
{
    std::mt19937 engine(17);
    std::uniform_real_distribution<float> range(-1.0f, 1.0f);
    std::vector<AABB> boxes;
    boxes.reserve(kBoxCount);
    // 10,000 / 100 gives 100 groups. kBoxCount has to stay a multiple of kGroupSize, since
    // FrustumCullMasked walks whole groups.
    for (int g = 0; g < kBoxCount / kGroupSize; ++g)
    {
        const Vector3f groupCenter(range(engine) * 200, range(engine) * 50, range(engine) * 200);
        for (int i = 0; i < kGroupSize; ++i)
        {
            const Vector3f offset(range(engine) * 8, range(engine) * 8, range(engine) * 8);
            // The x half size varies between 0.1 and 0.9, so it is always positive.
            boxes.push_back(AABB(groupCenter + offset, Vector3f(0.5f + 0.4f * range(engine), 0.5f, 0.5f)));
        }
    }
    return boxes;
}

// Reads the planes off the projection matrix. A point is inside when its clip coordinates satisfy
// -w <= x, y, z <= w, and each of those six conditions is a sum or difference of the w row and
// another row. The normals point inwards, so a negative distance means outside.
void MakeFrustumPlanes(Plane planes[6])
{
    // A camera at the origin looking down -z, 60 degrees, near 0.3, far 300.
    Matrix4x4f projection;
    projection.SetPerspective(60, 1.5f, 0.3f, 300);
    const Matrix4x4f& m = projection;
    auto row = [&](int r) { return Vector4f(m.Get(r, 0), m.Get(r, 1), m.Get(r, 2), m.Get(r, 3)); };
    const Vector4f r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Pairs in the order x, y, z: the sum gives the -w side and the difference the +w side. For
    // example, x >= -w becomes dot(r3 + r0, p) >= 0.
    const Vector4f sources[6] = {
        Vector4f(r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w), Vector4f(r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w),
        Vector4f(r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w), Vector4f(r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w),
        Vector4f(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w), Vector4f(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w),
    };
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f n(sources[i].x, sources[i].y, sources[i].z);
        const float length = Magnitude(n);
        // Normal and offset are divided by the same length. The plane stays where it is, but its
        // distances are now in world units.
        planes[i] = Plane(n / length, sources[i].w / length);
    }
}
} // namespace

static void BM_Multiply4x4(benchmark::State& state)
{
    // Seeds 1 and 2 have to match those in BM_Multiply4x4Reference, or the two would multiply
    // different matrices.
    const std::vector<Matrix4x4f> a = MakeMatrices(1), b = MakeMatrices(2);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrixCount; ++i)
            MultiplyMatrices4x4(a[i], b[i], out[i]);
        // Together these two calls make the compiler treat the results as read; without them it
        // could drop the stores or the whole loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_Multiply4x4);

// Baseline for BM_Multiply4x4: each element is the dot product of a row of a and a column of b,
// read and written one at a time.
static void BM_Multiply4x4Reference(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = MakeMatrices(1), b = MakeMatrices(2);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrixCount; ++i)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; ++k)
                        sum += a[i].Get(r, k) * b[i].Get(k, c);
                    out[i].Get(r, c) = sum;
                }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_Multiply4x4Reference);

static void BM_InvertAffine(benchmark::State& state)
{
    const std::vector<Matrix4x4f> in = MakeMatrices(3);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrixCount; ++i)
            Matrix4x4f::InvertAffine(in[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_InvertAffine);

// Plain reference: cofactor inverse of the 3x3 part, then the translation.
static void BM_InvertAffineReference(benchmark::State& state)
{
    const std::vector<Matrix4x4f> in = MakeMatrices(3);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrixCount; ++i)
        {
            const Matrix4x4f& m = in[i];
            Matrix4x4f& o = out[i];
            float cof[3][3];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                {
                    // The wrapped indices give each cofactor its sign without a separate factor.
                    // For r = 0, c = 1 the result is m12 * m20 - m10 * m22, which is already the
                    // negated minor.
                    const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                    cof[r][c] = m.Get(r1, c1) * m.Get(r2, c2) - m.Get(r1, c2) * m.Get(r2, c1);
                }
            // Expands along the first row and reuses its cofactors. There is no test for zero:
            // scales of at least 0.5 keep the determinant at about 0.125 or more.
            const float det = m.Get(0, 0) * cof[0][0] + m.Get(0, 1) * cof[0][1] + m.Get(0, 2) * cof[0][2];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    o.Get(r, c) = cof[c][r] / det;
            // Uses the 3x3 inverse just stored in o, so it has to follow that loop. The old
            // translation goes through the inverse and is negated: with a scale of 2 and a
            // translation of 6 it becomes -(0.5 * 6) = -3.
            for (int r = 0; r < 3; ++r)
                o.Get(r, 3) = -(o.Get(r, 0) * m.Get(0, 3) + o.Get(r, 1) * m.Get(1, 3) + o.Get(r, 2) * m.Get(2, 3));
            // Multiplication or inversion of affine matrices leaves this row at 0, 0, 0, 1, so it
            // is written directly.
            o.Get(3, 0) = o.Get(3, 1) = o.Get(3, 2) = 0.0f;
            o.Get(3, 3) = 1.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_InvertAffineReference);

static void BM_TransformAABB(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes();
    // Only the first generated matrix is used, and it transforms every box. The reference takes
    // the same one.
    Matrix4x4f m = MakeMatrices(4)[0];
    std::vector<AABB> out(boxes.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < boxes.size(); ++i)
            TransformAABB(boxes[i], m, out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)boxes.size());
}
BENCHMARK(BM_TransformAABB);

// Plain reference: the same extent form written as loops over rows and columns.
static void BM_TransformAABBReference(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes();
    Matrix4x4f m = MakeMatrices(4)[0];
    std::vector<AABB> out(boxes.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            for (int r = 0; r < 3; ++r)
            {
                // The translation moves the centre but cannot change the size, so extent starts at
                // 0.
                float center = m.Get(r, 3);
                float extent = 0.0f;
                for (int c = 0; c < 3; ++c)
                {
                    center += m.Get(r, c) * boxes[i].m_Center[c];
                    // Absolute values keep the terms from cancelling. A row of 0.6, -0.8, 0 with
                    // half sizes of 1 gives 1.4, the true reach of the turned box; a signed sum
                    // would give -0.2.
                    extent += std::fabs(m.Get(r, c) * boxes[i].m_Extent[c]);
                }
                out[i].m_Center[r] = center;
                out[i].m_Extent[r] = extent;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)boxes.size());
}
BENCHMARK(BM_TransformAABBReference);

// All six planes for every box.
static void BM_FrustumCullSixPlanes(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes();
    Plane planes[6];
    MakeFrustumPlanes(planes);
    int visible = 0;
    for (auto _ : state)
    {
        // Reset on each pass, so the reported counter is the count for one pass over the boxes and
        // can be compared between the culling benchmarks.
        visible = 0;
        for (const AABB& box : boxes)
            visible += IntersectAABBFrustum(box, planes) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * (int64_t)boxes.size());
}
BENCHMARK(BM_FrustumCullSixPlanes);

// Plane masks: each group's box is tested once; planes it lies wholly inside are dropped from the
// mask its boxes are tested with, and groups wholly outside skip their boxes.
static void FrustumCullMasked(benchmark::State& state, bool rejectWholeGroups)
{
    const std::vector<AABB> boxes = MakeBoxes();
    std::vector<AABB> groups;
    for (size_t g = 0; g < boxes.size(); g += kGroupSize)
    {
        // Starting from a real box avoids having to define an empty one; the loop then grows it
        // over both corners of every member.
        AABB group = boxes[g];
        for (size_t i = g; i < g + kGroupSize; ++i)
        {
            group.Encapsulate(boxes[i].GetMin());
            group.Encapsulate(boxes[i].GetMax());
        }
        groups.push_back(group);
    }
    Plane planes[6];
    MakeFrustumPlanes(planes);
    int visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (size_t g = 0; g < groups.size(); ++g)
        {
            const AABB& group = groups[g];
            uint32_t mask = 0;
            bool outside = false;
            for (int p = 0; p < 6; ++p)
            {
                const Vector3f& n = planes[p].normal;
                const float d = Dot(n, group.m_Center) + planes[p].distance;
                // How far the box reaches along the normal. Its points have distances from d -
                // radius to d + radius: with a radius of 8, d = -10 is wholly outside, d = 5
                // straddles the plane and d = 10 is wholly inside.
                const float radius = std::fabs(n.x) * group.m_Extent.x + std::fabs(n.y) * group.m_Extent.y +
                                     std::fabs(n.z) * group.m_Extent.z;
                if (d + radius < 0.0f)
                {
                    // One plane is enough to reject the group. Leaving early also leaves the mask
                    // incomplete, so it must not be used as it stands for an outside group.
                    outside = true;
                    break;
                }
                // A set bit marks a plane the boxes still have to be tested against. A group
                // inside all six planes ends with mask 0.
                if (d - radius < 0.0f)
                    mask |= 1u << p;
            }
            if (outside)
            {
                if (rejectWholeGroups)
                    continue;
                mask = 63; // measure the masks alone: the group's boxes still get their own test
            }
            // Works because MakeBoxes stores each group as 100 consecutive boxes: group 3 starts
            // at box 300.
            const AABB* groupBoxes = boxes.data() + g * kGroupSize;
            for (int i = 0; i < kGroupSize; ++i)
                visible += IntersectAABBPlanesMasked(groupBoxes[i], planes, mask) ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    // Counts all boxes, including those skipped with their group, so the rate compares directly
    // with the unmasked benchmarks.
    state.SetItemsProcessed(state.iterations() * (int64_t)boxes.size());
}
static void BM_FrustumCullMasked(benchmark::State& state)
{
    FrustumCullMasked(state, true);
}
BENCHMARK(BM_FrustumCullMasked);

// The gap between this and BM_FrustumCullMasked is what skipping whole groups saves.
static void BM_FrustumCullMaskedNoGroupReject(benchmark::State& state)
{
    FrustumCullMasked(state, false);
}
BENCHMARK(BM_FrustumCullMaskedNoGroupReject);

// Plain reference: six plane tests per box written out here.
static void BM_FrustumCullReference(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes();
    Plane planes[6];
    MakeFrustumPlanes(planes);
    int visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (const AABB& box : boxes)
        {
            bool inside = true;
            // Stops at the first plane that rejects the box, so rejected boxes cost fewer than six
            // tests and visible ones cost all six.
            for (int p = 0; p < 6 && inside; ++p)
            {
                const Vector3f& n = planes[p].normal;
                // Signed distance of the box corner farthest along the normal. If even that corner
                // is negative, the whole box is outside. The test is conservative: a box beyond a
                // frustum edge can still pass every plane.
                const float s = n.x * box.m_Center.x + n.y * box.m_Center.y + n.z * box.m_Center.z + planes[p].distance +
                                std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
                inside = s >= 0.0f;
            }
            visible += inside ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * (int64_t)boxes.size());
}
BENCHMARK(BM_FrustumCullReference);

