#include "Runtime/Animation/Core/MuscleSpace.h"

#include <cmath>

namespace
{
// Angle to muscle value on one axis: the inverse of the limit mapping on every side whose limit is
// non-zero.
float AngleToMuscle(float a, float lo, float hi)
{
    if (a >= 0.0f)
        return hi > 0.0f ? a / hi : (hi < 0.0f ? a : 0.0f);
    return lo < 0.0f ? -a / lo : (lo > 0.0f ? a : 0.0f);
}

// The limit mapping of all three lanes at once: |v| times the limit on v's side when that limit has
// the side's sign, v itself when it has the other sign, 0 for a zero limit.
float4 MuscleAngles(const float4& dof, const Limit& limit)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 nonNegative = _mm_cmpge_ps(dof.v, zero);
    const __m128 l = _mm_or_ps(_mm_and_ps(nonNegative, limit.m_Max.v), _mm_andnot_ps(nonNegative, limit.m_Min.v));
    const __m128 sameSide = _mm_or_ps(_mm_and_ps(nonNegative, _mm_cmpgt_ps(l, zero)), _mm_andnot_ps(nonNegative, _mm_cmplt_ps(l, zero)));
    const __m128 scaled = _mm_mul_ps(Abs(dof).v, l);
    const __m128 passed = _mm_andnot_ps(_mm_cmpeq_ps(l, zero), dof.v);
    const __m128 a = _mm_or_ps(_mm_and_ps(sameSide, scaled), _mm_andnot_ps(sameSide, passed));
    return WithW(float4(a), 0.0f);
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
    const float s = x * z - w * y;
    if (s >= 0.499998987f)
        return float4(std::atan2(x * w - y * z, -x * z - w * y), -1.57079637f, 0.0f, 0.0f);
    if (s <= -0.499998987f)
        return float4(std::atan2(x * y - z * w, y * y + w * w - 0.5f), 1.57079637f, 0.0f, 0.0f);
    return float4(std::atan2(x * w + y * z, z * z + w * w - 0.5f), -std::asin(2.0f * s),
                  std::atan2(x * y + z * w, x * x + w * w - 0.5f), 0.0f);
}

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
    return length > 0.0f ? WithW(v * (1.0f / length), 0.0f) : float4(0.0f, 0.0f, 0.0f, 0.0f);
}

float4 QuatFromAxes(const float4& x, const float4& y, const float4& z)
{
    const float m00 = x.x(), m10 = x.y(), m20 = x.z();
    const float m01 = y.x(), m11 = y.y(), m21 = y.z();
    const float m02 = z.x(), m12 = z.y(), m22 = z.z();
    float4 q;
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
    if (axes.m_Type == 3)
        r = EulerToQuat(angles);
    else
    {
        const float4 halfPi(kHalfPi);
        const float4 h = Sign(angles) * ((Abs(angles) * float4(0.5f) + halfPi) - halfPi);
        const float4 t = WithW(float4(_mm_xor_ps(TanApprox(h).v, SignBits(axes.m_Sgn).v)), 0.0f);
        // Swing and twist combined: (tx, ty +- tx tz, tz -+ tx ty, 1).
        const float4 cross = Swizzle<0, 0, 0, 3>(t) * Swizzle<3, 2, 1, 3>(t);
        const float4 unitW(0.0f, 0.0f, 0.0f, 1.0f);
        if (axes.m_Type == 1)
            r = t + cross * float4(0.0f, 1.0f, -1.0f, 0.0f) + unitW;
        else if (axes.m_Type == 2)
            r = t + cross * float4(0.0f, -1.0f, 1.0f, 0.0f) + unitW;
        else
            r = t + unitW;
        r = NormalizeQuat(r);
    }
    local.m_X[node].q = NormalizeQuat(QuatProduct(NormalizeQuat(QuatProduct(axes.m_PreQ, r)), QuatConjugate(axes.m_PostQ)));
}

float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const float4 q = local.m_X[node].q;
    const int32_t axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0)
    {
        const float d = q.w() == 0.0f ? kAnimationEpsilon : q.w();
        return float4(q.x() / d, q.y() / d, q.z() / d, 0.0f);
    }
    const Axes& axes = skeleton.m_AxesArray[axesId];
    const float4 r = NormalizeQuat(QuatProduct(NormalizeQuat(QuatProduct(QuatConjugate(axes.m_PreQ), q)), axes.m_PostQ));
    float4 angles;
    if (axes.m_Type == 3)
        angles = QuatToEuler(r);
    else
    {
        const float d = r.w() == 0.0f ? kAnimationEpsilon : r.w();
        const float ux = r.x() / d, uy = r.y() / d, uz = r.z() / d;
        const float n = 1.0f + ux * ux;
        float4 t;
        if (axes.m_Type == 1)
            t = float4(ux, (uy - ux * uz) / n, (uz + ux * uy) / n, 0.0f);
        else if (axes.m_Type == 2)
            t = float4(ux, (uy + ux * uz) / n, (uz - ux * uy) / n, 0.0f);
        else
            t = float4(ux, uy, uz, 0.0f);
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
    axes.m_Sgn = float4(description.m_Sign[0] * f, description.m_Sign[1], description.m_Sign[2] * f, f);
    axes.m_Type = static_cast<uint32_t>(description.m_Type);

    float4 boneAxis(1.0f, 0.0f, 0.0f, 0.0f);
    float length = 1.0f;
    if (child >= 0)
    {
        const float4 d = WithW(global.m_X[child].t - global.m_X[node].t, 0.0f);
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
        second = NormalizeVector3(Cross(float4(0.0f, 0.0f, 1.0f, 0.0f), boneAxis));
        if (Dot3(second, second) == 0.0f)
            second = NormalizeVector3(Cross(float4(0.0f, 1.0f, 0.0f, 0.0f), boneAxis));
    }
    axes.m_Length = length * std::fabs(lengthFactor);

    const float4 frame = QuatFromAxes(boneAxis, second, Cross(boneAxis, second));
    axes.m_PostQ = NormalizeQuat(QuatProduct(QuatConjugate(global.m_X[node].q), frame));
    const float4 pre = WithW(LoadFloat4(description.m_PreRotation), description.m_PreRotation[3] * f);
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    const float4 parentQ = parent >= 0 ? global.m_X[parent].q : QuatIdentity();
    axes.m_PreQ = NormalizeQuat(QuatProduct(QuatConjugate(parentQ), NormalizeQuat(QuatProduct(pre, frame))));
}
