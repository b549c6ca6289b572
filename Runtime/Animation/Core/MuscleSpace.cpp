/*
 * Converts between muscle values and bone-local quaternions. Going forward, a value becomes an
 * angle through its limit, the angle a signed half-angle tangent, the three tangents one
 * twist-and-swing rotation, and that rotation is set between the pre and post rotations of the
 * bone's Axes; SkeletonGetDoF takes the same steps backwards. SkeletonSetDoFs gathers nodes into
 * groups of four for a lane-wise copy of the forward path, so a change to the arithmetic of one
 * path has to be made in the other as well. SkeletonSetupAxes produces the Axes that both
 * directions read.
 */
#include "Runtime/Animation/Core/MuscleSpace.h"

#include <cmath>

namespace
{
// Angle to muscle value on one axis: the inverse of the limit mapping on every side whose limit is
// non-zero.
float AngleToMuscle(float a, float lo, float hi)
{
    // With limits of -40 and 80 degrees, an angle of 40 gives 40 / 80 = 0.5 and an angle of -20
    // gives 20 / -40 = -0.5. A limit with the sign opposite to its side passes the angle through,
    // and a zero limit gives 0.
    if (a >= 0.0f)
        return hi > 0.0f ? a / hi : (hi < 0.0f ? a : 0.0f);
    return lo < 0.0f ? -a / lo : (lo > 0.0f ? a : 0.0f);
}

// The limit mapping of all three lanes at once: |v| times the limit on v's side when that limit has
// the side's sign, v itself when it has the other sign, 0 for a zero limit.
__m128 MuscleAngleLanes(__m128 dof, __m128 lo, __m128 hi)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 nonNegative = _mm_cmpge_ps(dof, zero);
    // Each lane picks the limit of its own side: the upper one for values from 0 on, the lower one
    // for negative values.
    const __m128 l = _mm_or_ps(_mm_and_ps(nonNegative, hi), _mm_andnot_ps(nonNegative, lo));
    const __m128 sameSide = _mm_or_ps(_mm_and_ps(nonNegative, _mm_cmpgt_ps(l, zero)), _mm_andnot_ps(nonNegative, _mm_cmplt_ps(l, zero)));
    // The result takes its sign from the limit, hence the absolute value: -0.5 against a lower
    // limit of -40 degrees gives 0.5 * -40 = -20.
    const __m128 scaled = _mm_mul_ps(Abs(float4(dof)).v, l);
    const __m128 passed = _mm_andnot_ps(_mm_cmpeq_ps(l, zero), dof);
    return _mm_or_ps(_mm_and_ps(sameSide, scaled), _mm_andnot_ps(sameSide, passed));
}

float4 MuscleAngles(const float4& dof, const Limit& limit)
{
    return WithW(float4(MuscleAngleLanes(dof.v, limit.m_Min.v, limit.m_Max.v)), 0.0f);
}

// The half-angle tangent of SkeletonSetDoF's steps 2 and 3, lane by lane.
float4 HalfAngleTangent(const float4& angles)
{
    // Adding and then subtracting pi/2 cancels on paper, but it rounds the half angle to the
    // coarser float steps of the larger sum. Dropping the pair would change the low bits of the
    // result. The work is done on the magnitude and the sign put back, so both sides round alike.
    const float4 halfPi(kHalfPi);
    return TanApprox(Sign(angles) * ((Abs(angles) * float4(0.5f) + halfPi) - halfPi));
}

// Four quaternions, one per lane: x holds the four x components, and so on.
struct Quat4
{
    __m128 x, y, z, w;
};

// Also used for plain vectors such as limits and signs. Input i ends up in lane i of every member,
// so all later lane-wise steps keep the four nodes apart.
Quat4 Transposed(const float4& a, const float4& b, const float4& c, const float4& d)
{
    __m128 r0 = a.v, r1 = b.v, r2 = c.v, r3 = d.v;
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return {r0, r1, r2, r3};
}

// QuatProduct and NormalizeQuat lane by lane, with the same operations in the same order, so every
// lane is bit for bit what the single-quaternion functions give.
Quat4 QuatProduct4(const Quat4& a, const Quat4& b)
{
    // The grouping is part of the result: float addition is not associative, so reordering these
    // terms would break the bit-for-bit match.
    auto term = [](__m128 t0, __m128 t1, __m128 t2, __m128 t3) { return _mm_sub_ps(_mm_add_ps(_mm_add_ps(t0, t1), t2), t3); };
    return {term(_mm_mul_ps(a.w, b.x), _mm_mul_ps(a.x, b.w), _mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
            term(_mm_mul_ps(a.w, b.y), _mm_mul_ps(a.y, b.w), _mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            term(_mm_mul_ps(a.w, b.z), _mm_mul_ps(a.z, b.w), _mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x)),
            _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(a.w, b.w), _mm_mul_ps(a.x, b.x)), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z))};
}

Quat4 NormalizeQuat4(const Quat4& q)
{
    const __m128 n = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(q.x, q.x), _mm_mul_ps(q.y, q.y)), _mm_mul_ps(q.z, q.z)), _mm_mul_ps(q.w, q.w));
    const __m128 r0 = _mm_rsqrt_ps(n);
    // One Newton step refines the rough reciprocal root. For n = 4 and an estimate of 0.49 it
    // gives 0.5 * 0.49 * (3 - 4 * 0.2401), about 0.4997.
    const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r0), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(n, _mm_mul_ps(r0, r0))));
    // For n = 0 the estimate is infinite and the refinement yields NaN. The mask throws those
    // lanes away and puts the identity in their place.
    const __m128 degenerate = _mm_cmplt_ps(n, _mm_set1_ps(kNormalizeQuatMinSquaredLength));
    auto pick = [&](__m128 c, __m128 identity) { return _mm_or_ps(_mm_andnot_ps(degenerate, _mm_mul_ps(c, r)), _mm_and_ps(degenerate, identity)); };
    const __m128 zero = _mm_setzero_ps();
    return {pick(q.x, zero), pick(q.y, zero), pick(q.z, zero), pick(q.w, _mm_set1_ps(1.0f))};
}

// Whether a node takes the four-lane path: it has Axes whose type is not the Euler one.
const Axes* TangentAxes(const Skeleton& skeleton, int32_t node)
{
    // Null covers two cases, a node without Axes and one with Euler Axes; SkeletonSetDoFs sends
    // both to the single-node function.
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0)
        return nullptr;
    const Axes& axes = skeleton.m_AxesArray[axesId];
    return axes.m_Type == 3 ? nullptr : &axes;
}

// SkeletonSetDoF of four nodes with tangent Axes at once.
void SkeletonSetDoF4(SkeletonPose& local, const Axes* const* axes, const float4* dof, const int32_t* nodes)
{
    // The four pointers must be non-null and none of type 3, which TangentAxes ensures for the
    // caller. Types other than 1 and 2 take the branch without cross terms.
    const Axes &a0 = *axes[0], &a1 = *axes[1], &a2 = *axes[2], &a3 = *axes[3];
    const Quat4 v = Transposed(dof[0], dof[1], dof[2], dof[3]);
    const Quat4 lo = Transposed(a0.m_Limit.m_Min, a1.m_Limit.m_Min, a2.m_Limit.m_Min, a3.m_Limit.m_Min);
    const Quat4 hi = Transposed(a0.m_Limit.m_Max, a1.m_Limit.m_Max, a2.m_Limit.m_Max, a3.m_Limit.m_Max);
    const Quat4 sgn = Transposed(a0.m_Sgn, a1.m_Sgn, a2.m_Sgn, a3.m_Sgn);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    // Only the sign bit of the sign vector is used: a lane with a negative sign has its tangent
    // negated, and the magnitude does not matter.
    const __m128 tx = _mm_xor_ps(HalfAngleTangent(float4(MuscleAngleLanes(v.x, lo.x, hi.x))).v, _mm_and_ps(sgn.x, signBit));
    const __m128 ty = _mm_xor_ps(HalfAngleTangent(float4(MuscleAngleLanes(v.y, lo.y, hi.y))).v, _mm_and_ps(sgn.y, signBit));
    const __m128 tz = _mm_xor_ps(HalfAngleTangent(float4(MuscleAngleLanes(v.z, lo.z, hi.z))).v, _mm_and_ps(sgn.z, signBit));
    // The single-lane code's t has w = 0, so its cross term is (tx 0, tx tz, tx ty, 0) and r.w is 1.
    const __m128 zero = _mm_setzero_ps();
    // A lane whose type matches gets all bits set, so the masks can select per node without
    // branching.
    const __m128 type1 = _mm_castsi128_ps(_mm_setr_epi32(a0.m_Type == 1 ? -1 : 0, a1.m_Type == 1 ? -1 : 0, a2.m_Type == 1 ? -1 : 0, a3.m_Type == 1 ? -1 : 0));
    const __m128 type2 = _mm_castsi128_ps(_mm_setr_epi32(a0.m_Type == 2 ? -1 : 0, a1.m_Type == 2 ? -1 : 0, a2.m_Type == 2 ? -1 : 0, a3.m_Type == 2 ? -1 : 0));
    const __m128 swing = _mm_or_ps(type1, type2);
    // +1 on y and -1 on z for type 1, the opposite for type 2.
    const __m128 cy = _mm_or_ps(_mm_set1_ps(1.0f), _mm_and_ps(type2, signBit));
    const __m128 cz = _mm_xor_ps(cy, signBit);
    // The products with 0 and the added 0 look removable, but they repeat the single-lane
    // arithmetic. For instance, adding 0 turns -0 into +0 there too.
    const __m128 rxSwing = _mm_add_ps(_mm_add_ps(tx, _mm_mul_ps(_mm_mul_ps(tx, zero), zero)), zero);
    const __m128 rySwing = _mm_add_ps(_mm_add_ps(ty, _mm_mul_ps(_mm_mul_ps(tx, tz), cy)), zero);
    const __m128 rzSwing = _mm_add_ps(_mm_add_ps(tz, _mm_mul_ps(_mm_mul_ps(tx, ty), cz)), zero);
    auto pick = [&](__m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(swing, a), _mm_andnot_ps(swing, b)); };
    const Quat4 r = NormalizeQuat4({pick(rxSwing, _mm_add_ps(tx, zero)), pick(rySwing, _mm_add_ps(ty, zero)),
                                    pick(rzSwing, _mm_add_ps(tz, zero)), _mm_set1_ps(1.0f)});
    const Quat4 pre = Transposed(a0.m_PreQ, a1.m_PreQ, a2.m_PreQ, a3.m_PreQ);
    Quat4 post = Transposed(a0.m_PostQ, a1.m_PostQ, a2.m_PostQ, a3.m_PostQ);
    // Negating x, y and z conjugates the post rotation, as QuatConjugate does in the single-node
    // path.
    post.x = _mm_xor_ps(post.x, signBit);
    post.y = _mm_xor_ps(post.y, signBit);
    post.z = _mm_xor_ps(post.z, signBit);
    const Quat4 q = NormalizeQuat4(QuatProduct4(NormalizeQuat4(QuatProduct4(pre, r)), post));
    __m128 q0 = q.x, q1 = q.y, q2 = q.z, q3 = q.w;
    // A second transpose turns the component rows back into one quaternion per node.
    _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
    // In lane order, so a node named twice keeps the later value as it would one at a time.
    local.m_X[nodes[0]].q = float4(q0);
    local.m_X[nodes[1]].q = float4(q1);
    local.m_X[nodes[2]].q = float4(q2);
    local.m_X[nodes[3]].q = float4(q3);
}

float4 AnglesToMuscles(const float4& angles, const Limit& limit)
{
    return float4(AngleToMuscle(angles.x(), limit.m_Min.x(), limit.m_Max.x()),
                  AngleToMuscle(angles.y(), limit.m_Min.y(), limit.m_Max.y()),
                  AngleToMuscle(angles.z(), limit.m_Min.z(), limit.m_Max.z()), 0.0f);
}

// r = qz * qy * qx of three Euler angles, x applied first.
float4 EulerToQuat(const float4& e)
{
    const float4 qx(std::sin(e.x() * 0.5f), 0.0f, 0.0f, std::cos(e.x() * 0.5f));
    const float4 qy(0.0f, std::sin(e.y() * 0.5f), 0.0f, std::cos(e.y() * 0.5f));
    const float4 qz(0.0f, 0.0f, std::sin(e.z() * 0.5f), std::cos(e.z() * 0.5f));
    return NormalizeQuat(QuatProduct(NormalizeQuat(QuatProduct(qz, qy)), qx));
}

// The Euler angles of r in the order of EulerToQuat, with the two gimbal-lock branches.
float4 QuatToEuler(const float4& r)
{
    const float x = r.x(), y = r.y(), z = r.z(), w = r.w();
    // For a unit quaternion s is minus half the sine of the y angle, so it lies within -0.5 ..
    // 0.5. Near either end the x and z rotations act about the same axis; the branches then set z
    // to 0 and give the whole remaining turn to x. They also keep the asin argument below 1 in
    // magnitude, where rounding could otherwise push it over and give NaN.
    const float s = x * z - w * y;
    if (s >= 0.499998987f)
        return float4(std::atan2(x * w - y * z, -x * z - w * y), -1.57079637f, 0.0f, 0.0f);
    if (s <= -0.499998987f)
        return float4(std::atan2(x * y - z * w, y * y + w * w - 0.5f), 1.57079637f, 0.0f, 0.0f);
    return float4(std::atan2(x * w + y * z, z * z + w * w - 0.5f), -std::asin(2.0f * s),
                  std::atan2(x * y + z * w, x * x + w * w - 0.5f), 0.0f);
}

// Keeps nothing but the sign bits, so an xor with the result negates exactly the lanes whose sign
// is negative.
float4 SignBits(const float4& sgn) { return float4(_mm_and_ps(sgn.v, _mm_set1_ps(-0.0f))); }

float4 FixedAxis(int32_t axisOverride)
{
    switch (axisOverride)
    {
    case 1: return float4(1.0f, 0.0f, 0.0f, 0.0f);
    case 2: return float4(0.0f, 1.0f, 0.0f, 0.0f);
    case 3: return float4(0.0f, 0.0f, 1.0f, 0.0f);
    case -1: return float4(-1.0f, 0.0f, 0.0f, 0.0f);
    case -2: return float4(0.0f, -1.0f, 0.0f, 0.0f);
    default: return float4(0.0f, 0.0f, -1.0f, 0.0f);
    }
}

float4 LoadFloat4(const float (&v)[4]) { return float4(v[0], v[1], v[2], v[3]); }
} // namespace

float4 NormalizeVector3(const float4& v)
{
    const float length = std::sqrt(Dot3(v, v));
    // The zero result doubles as a signal: SkeletonSetupAxes tests for it to detect parallel axes.
    return length > 0.0f ? WithW(v * (1.0f / length), 0.0f) : float4(0.0f, 0.0f, 0.0f, 0.0f);
}

float4 QuatFromAxes(const float4& x, const float4& y, const float4& z)
{
    const float m00 = x.x(), m10 = x.y(), m20 = x.z();
    const float m01 = y.x(), m11 = y.y(), m21 = y.z();
    const float m02 = z.x(), m12 = z.y(), m22 = z.z();
    float4 q;
    // The branches choose a component whose unnormalised value is at least 1 for a rotation
    // matrix, so the normalisation never works on a vanishing vector. A half turn about z has the
    // diagonal (-1, -1, 1), reaches the last branch and gives (0, 0, 4, 0), normalised to (0, 0,
    // 1, 0).
    if (m00 >= 0.0f)
    {
        if (m11 + m22 >= 0.0f)
            q = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
        else
            q = float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    }
    else if (m11 - m22 >= 0.0f)
        q = float4(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20);
    else
        q = float4(m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    return NormalizeQuat(q);
}

void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& local, const float4& dof, int32_t node)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0)
    {
        local.m_X[node].q = NormalizeQuat(WithW(dof, 1.0f));
        return;
    }
    const Axes& axes = skeleton.m_AxesArray[axesId];
    const float4 angles = MuscleAngles(dof, axes.m_Limit);
    float4 r;
    // Euler Axes use the full angles and ignore the sign vector, here and in SkeletonGetDoF.
    if (axes.m_Type == 3)
        r = EulerToQuat(angles);
    else
    {
        const float4 t = WithW(float4(_mm_xor_ps(HalfAngleTangent(angles).v, SignBits(axes.m_Sgn).v)), 0.0f);
        // Swing and twist combined: (tx, ty +- tx tz, tz -+ tx ty, 1).
        const float4 cross = Swizzle<0, 0, 0, 3>(t) * Swizzle<3, 2, 1, 3>(t);
        const float4 unitW(0.0f, 0.0f, 0.0f, 1.0f);
        // Type 1 is swing times twist, with the twist acting first; type 2 is twist times swing.
        // For t = (0.5, 0.1, 0.2), type 1 gives (0.5, 0.2, 0.15, 1) and type 2 gives (0.5, 0,
        // 0.25, 1) before normalising.
        if (axes.m_Type == 1)
            r = t + cross * float4(0.0f, 1.0f, -1.0f, 0.0f) + unitW;
        else if (axes.m_Type == 2)
            r = t + cross * float4(0.0f, -1.0f, 1.0f, 0.0f) + unitW;
        else
            r = t + unitW;
        r = NormalizeQuat(r);
    }
    // With all muscles at 0, r is the identity and the bone gets pre * conjugate(post), its
    // reference rotation.
    local.m_X[node].q = NormalizeQuat(QuatProduct(NormalizeQuat(QuatProduct(axes.m_PreQ, r)), QuatConjugate(axes.m_PostQ)));
}

void SkeletonSetDoFs(const Skeleton& skeleton, SkeletonPose& local, const float4* dof, const int32_t* nodes, int32_t count)
{
    const Axes* axes[4];
    float4 laneDoF[4];
    int32_t laneNode[4];
    // Counts the nodes waiting for a full group. A node's result depends only on its DoF and Axes,
    // not on the pose, so holding it back matters only when the same node is named again.
    int32_t lanes = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Axes* a = TangentAxes(skeleton, nodes[i]);
        if (a == nullptr)
        {
            // Earlier nodes are written first, as one at a time would.
            for (int32_t k = 0; k < lanes; ++k)
                SkeletonSetDoF(skeleton, local, laneDoF[k], laneNode[k]);
            lanes = 0;
            SkeletonSetDoF(skeleton, local, dof[i], nodes[i]);
            continue;
        }
        axes[lanes] = a;
        laneDoF[lanes] = dof[i];
        laneNode[lanes] = nodes[i];
        if (++lanes == 4)
        {
            SkeletonSetDoF4(local, axes, laneDoF, laneNode);
            lanes = 0;
        }
    }
    // The last one to three waiting nodes go singly: six tangent nodes make one group of four and
    // two single calls.
    for (int32_t k = 0; k < lanes; ++k)
        SkeletonSetDoF(skeleton, local, laneDoF[k], laneNode[k]);
}

float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const float4 q = local.m_X[node].q;
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0)
    {
        // At a half turn w is 0; the epsilon keeps the quotients finite. Dividing by w also makes
        // q and -q read the same.
        const float d = q.w() == 0.0f ? kAnimationEpsilon : q.w();
        return float4(q.x() / d, q.y() / d, q.z() / d, 0.0f);
    }
    const Axes& axes = skeleton.m_AxesArray[axesId];
    // Strips the pre and post rotations in the reverse of the order in which SkeletonSetDoF
    // applied them, leaving r.
    const float4 r = NormalizeQuat(QuatProduct(NormalizeQuat(QuatProduct(QuatConjugate(axes.m_PreQ), q)), axes.m_PostQ));
    float4 angles;
    if (axes.m_Type == 3)
        angles = QuatToEuler(r);
    else
    {
        const float d = r.w() == 0.0f ? kAnimationEpsilon : r.w();
        const float ux = r.x() / d, uy = r.y() / d, uz = r.z() / d;
        // Solves the swing and twist combination for y and z; n is at least 1, so the division is
        // always defined. For type 1, u = (0.5, 0.2, 0.15) has n = 1.25 and gives back y = 0.125 /
        // 1.25 = 0.1 and z = 0.25 / 1.25 = 0.2.
        const float n = 1.0f + ux * ux;
        float4 t;
        if (axes.m_Type == 1)
            t = float4(ux, (uy - ux * uz) / n, (uz + ux * uy) / n, 0.0f);
        else if (axes.m_Type == 2)
            t = float4(ux, (uy + ux * uz) / n, (uz - ux * uy) / n, 0.0f);
        else
            t = float4(ux, uy, uz, 0.0f);
        // The signs come off after the split because SkeletonSetDoF puts them on before combining.
        t = float4(_mm_xor_ps(t.v, SignBits(axes.m_Sgn).v));
        angles = float4(2.0f * std::atan(t.x()), 2.0f * std::atan(t.y()), 2.0f * std::atan(t.z()), 0.0f);
    }
    return AnglesToMuscles(angles, axes.m_Limit);
}

void SkeletonSetupAxes(Skeleton& skeleton, const SkeletonPose& global, const AxesDescription& description,
                       int32_t node, int32_t child, bool mirror, float lengthFactor)
{
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0)
        return;
    Axes& axes = skeleton.m_AxesArray[axesId];
    axes.m_Limit.m_Min = WithW(LoadFloat4(description.m_MinDegrees) * kDegreesToRadians, 0.0f);
    axes.m_Limit.m_Max = WithW(LoadFloat4(description.m_MaxDegrees) * kDegreesToRadians, 0.0f);
    const float f = mirror ? 1.0f : -1.0f;
    // The factor flips x and z but not y: a description sign of (1, 1, 1) becomes (-1, 1, -1) when
    // mirror is not set.
    axes.m_Sgn = float4(description.m_Sign[0] * f, description.m_Sign[1], description.m_Sign[2] * f, f);
    axes.m_Type = static_cast<uint32_t>(description.m_Type);

    float4 boneAxis(1.0f, 0.0f, 0.0f, 0.0f);
    float length = 1.0f;
    if (child >= 0)
    {
        const float4 d = WithW(global.m_X[child].t - global.m_X[node].t, 0.0f);
        // Measured before any override, so a bone with a fixed axis still gets its real length. A
        // negative length factor turns the axis away from the child, while the stored length stays
        // positive.
        length = Length4(d);
        // A child at the bone's own position gives no direction: the bone keeps +x.
        if (length > 0.0f)
            boneAxis = NormalizeVector3(d * lengthFactor);
    }
    if (description.m_AxisOverride != 0)
        boneAxis = FixedAxis(description.m_AxisOverride);

    float4 second = NormalizeVector3(Cross(WithW(LoadFloat4(description.m_RollAxis), 0.0f), boneAxis));
    // A roll axis along the bone fixes no roll: any perpendicular keeps the frame a rotation.
    if (Dot3(second, second) == 0.0f)
    {
        // The bone cannot be parallel to both z and y, so one of the two fallbacks yields a
        // perpendicular.
        second = NormalizeVector3(Cross(float4(0.0f, 0.0f, 1.0f, 0.0f), boneAxis));
        if (Dot3(second, second) == 0.0f)
            second = NormalizeVector3(Cross(float4(0.0f, 1.0f, 0.0f, 0.0f), boneAxis));
    }
    axes.m_Length = length * std::fabs(lengthFactor);

    const float4 frame = QuatFromAxes(boneAxis, second, Cross(boneAxis, second));
    axes.m_PostQ = NormalizeQuat(QuatProduct(QuatConjugate(global.m_X[node].q), frame));
    // Negating w gives the inverse rotation, so the two settings of mirror turn the bone opposite
    // ways by the same pre-rotation.
    const float4 pre = WithW(LoadFloat4(description.m_PreRotation), description.m_PreRotation[3] * f);
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    const float4 parentQ = parent >= 0 ? global.m_X[parent].q : QuatIdentity();
    // The frame cancels in pre * conjugate(post). What remains is the node's reference rotation
    // relative to its parent, with the description's pre-rotation in between.
    axes.m_PreQ = NormalizeQuat(QuatProduct(QuatConjugate(parentQ), NormalizeQuat(QuatProduct(pre, frame))));
}
