#include "Runtime/Animation/Core/HumanMeasures.h"

#include <cmath>

namespace
{
float4 BonePosition(const Human& human, const SkeletonPose& global, int32_t bone)
{
    return global.m_X[human.m_HumanBoneIndex[bone]].t;
}

bool BonePresent(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

float4 Mid(const Human& human, const SkeletonPose& global, int32_t a, int32_t b)
{
    return (BonePosition(human, global, a) + BonePosition(human, global, b)) * 0.5f;
}

// The reciprocal square root estimate with one Newton step, as NormalizeQuat uses, over three lanes.
float4 NormalizeEstimate(const float4& v)
{
    const __m128 n = Dot3Vector(v, v).v;
    const __m128 r0 = _mm_rsqrt_ps(n);
    const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r0), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(n, _mm_mul_ps(r0, r0))));
    return WithW(float4(_mm_mul_ps(v.v, r)), 0.0f);
}

void MoveMass(Human& human, int32_t from, int32_t to)
{
    if (human.m_HumanBoneIndex[from] >= 0)
        return;
    human.m_HumanBoneMass[to] += human.m_HumanBoneMass[from];
    human.m_HumanBoneMass[from] = 0.0f;
}

void SetLimits(animation::Collider& c, uint32_t mx, uint32_t my, uint32_t mz, float minX, float maxX, float maxY, float maxZ)
{
    c.m_XMotionType = mx;
    c.m_YMotionType = my;
    c.m_ZMotionType = mz;
    c.m_MinLimitX = minX;
    c.m_MaxLimitX = maxX;
    c.m_MaxLimitY = maxY;
    c.m_MaxLimitZ = maxZ;
}

// x, y, z lanes of a float4 written one at a time.
void SetLane(float4& v, int lane, float value)
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v.v);
    lanes[lane] = value;
    v = float4(_mm_load_ps(lanes));
}
} // namespace

float HumanSubtreeMass(int32_t bone, float* out)
{
    float s = HumanBoneDefaultMass(bone);
    out[bone] = s;
    for (int32_t k = 0; k < HumanBoneChildCount(bone); ++k)
    {
        s += HumanSubtreeMass(HumanBoneChild(bone, k), out);
        out[bone] = s;
    }
    return s;
}

void HumanFoldMissingBoneMass(Human& human)
{
    MoveMass(human, kNeck, kChest);
    MoveMass(human, kLeftShoulder, kChest);
    MoveMass(human, kRightShoulder, kChest);
    MoveMass(human, kChest, kSpine);
    MoveMass(human, kLeftToes, kLeftFoot);
    MoveMass(human, kRightToes, kRightFoot);
}

float4 HumanBoneCenter(const Human& human, const SkeletonPose& global, int32_t bone)
{
    switch (bone)
    {
    case kHips:
        return (BonePosition(human, global, kLeftUpperLeg) + BonePosition(human, global, kRightUpperLeg) +
                BonePosition(human, global, kSpine)) * 0.333333343f;
    case kLeftUpperLeg: return Mid(human, global, kLeftUpperLeg, kLeftLowerLeg);
    case kRightUpperLeg: return Mid(human, global, kRightUpperLeg, kRightLowerLeg);
    case kLeftLowerLeg: return Mid(human, global, kLeftLowerLeg, kLeftFoot);
    case kRightLowerLeg: return Mid(human, global, kRightLowerLeg, kRightFoot);
    case kSpine:
        if (BonePresent(human, kChest))
            return Mid(human, global, kSpine, kChest);
        return (BonePosition(human, global, kLeftUpperArm) + BonePosition(human, global, kRightUpperArm)) * 0.45f +
               BonePosition(human, global, kSpine) * 0.1f;
    case kChest:
        if (BonePresent(human, kNeck) && BonePresent(human, kLeftShoulder) && BonePresent(human, kRightShoulder))
            return (BonePosition(human, global, kChest) + BonePosition(human, global, kNeck) +
                    BonePosition(human, global, kLeftShoulder) + BonePosition(human, global, kRightShoulder)) * 0.25f;
        return (BonePosition(human, global, kChest) + BonePosition(human, global, kLeftUpperArm) +
                BonePosition(human, global, kRightUpperArm)) * 0.333333343f;
    case kNeck: return Mid(human, global, kNeck, kHead);
    case kLeftShoulder: return Mid(human, global, kLeftShoulder, kLeftUpperArm);
    case kRightShoulder: return Mid(human, global, kRightShoulder, kRightUpperArm);
    case kLeftUpperArm: return Mid(human, global, kLeftUpperArm, kLeftLowerArm);
    case kRightUpperArm: return Mid(human, global, kRightUpperArm, kRightLowerArm);
    case kLeftLowerArm: return Mid(human, global, kLeftLowerArm, kLeftHand);
    case kRightLowerArm: return Mid(human, global, kRightLowerArm, kRightHand);
    default: return BonePosition(human, global, bone);
    }
}

float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global)
{
    float4 weighted(0.0f);
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!BonePresent(human, bone))
            continue;
        weighted += HumanBoneCenter(human, global, bone) * human.m_HumanBoneMass[bone];
        mass += human.m_HumanBoneMass[bone];
    }
    return weighted / float4(mass);
}

float HumanMomentOfInertia(const Human& human, const SkeletonPose& global)
{
    const float4 c = HumanCenterOfMass(human, global);
    float inertia = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!BonePresent(human, bone))
            continue;
        const float d = Length4(HumanBoneCenter(human, global, bone) - c);
        inertia += human.m_HumanBoneMass[bone] * d * d;
    }
    return inertia;
}

float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global)
{
    const float4 x = NormalizeEstimate((BonePosition(human, global, kRightUpperLeg) - BonePosition(human, global, kLeftUpperLeg)) +
                                       (BonePosition(human, global, kRightUpperArm) - BonePosition(human, global, kLeftUpperArm)));
    const float4 y = NormalizeEstimate(Mid(human, global, kLeftUpperArm, kRightUpperArm) - Mid(human, global, kLeftUpperLeg, kRightUpperLeg));
    const float4 z = Cross(x, y);
    const float4 xPrime = Cross(y, z);
    const float4 body = QuatFromAxes(xPrime, y, z);
    return NormalizeQuat(QuatProduct(body, QuatConjugate(human.m_RootX.q)));
}

xform HumanBodyXform(const Human& human, const SkeletonPose& global)
{
    return xform(WithW(HumanCenterOfMass(human, global), 0.0f), HumanBodyOrientation(human, global), float4(1.0f, 1.0f, 1.0f, 1.0f));
}

void HumanSetupColliders(Human& human, const SkeletonPose& global)
{
    const float w = Length4(BonePosition(human, global, kLeftUpperArm) - BonePosition(human, global, kRightUpperArm));
    const float h = Length4(BonePosition(human, global, kLeftUpperLeg) - BonePosition(human, global, kRightUpperLeg));
    uint32_t index = 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!BonePresent(human, bone) || index >= human.m_ColliderCount)
            continue;
        human.m_ColliderIndex[bone] = static_cast<int32_t>(index);
        animation::Collider& c = human.m_ColliderArray[index++];
        const Axes* axes = HumanNodeAxes(human, human.m_HumanBoneIndex[bone]);
        const float l = axes != nullptr ? axes->m_Length : 1.0f;
        float4& t = c.m_X.t;
        float4& s = c.m_X.s;
        SetLane(s, 0, l);
        SetLane(t, 0, l * 0.5f);
        switch (bone)
        {
        case kHips:
            c.m_Type = 1;
            SetLane(t, 0, 0.0f);
            SetLane(s, 1, h);
            SetLane(s, 2, 1.5f * h);
            SetLimits(c, 0, 0, 0, c.m_MinLimitX, c.m_MaxLimitX, c.m_MaxLimitY, c.m_MaxLimitZ);
            break;
        case kLeftUpperLeg:
        case kRightUpperLeg:
            c.m_Type = 4;
            SetLane(s, 1, 0.175f * l);
            SetLane(s, 2, 0.175f * l);
            SetLimits(c, 2, 2, 2, -70.0f, 10.0f, 45.0f, 60.0f);
            break;
        case kLeftLowerLeg:
        case kRightLowerLeg:
            c.m_Type = 4;
            SetLane(s, 1, 0.175f * l);
            SetLane(s, 2, 0.175f * l);
            SetLimits(c, 2, 1, 2, 0.0f, 130.0f, 0.0f, 10.0f);
            break;
        case kLeftFoot:
        case kRightFoot:
            c.m_Type = 1;
            SetLane(s, 1, 0.85f * w);
            SetLane(s, 2, 0.4f * w);
            SetLane(t, 1, -0.25f * s.y());
            SetLimits(c, 2, 2, 2, -45.0f, 20.0f, 30.0f, 50.0f);
            break;
        case kSpine:
            c.m_Type = 2;
            SetLane(s, 1, 0.8f * h);
            SetLane(s, 2, 1.2f * h);
            SetLimits(c, 2, 2, 2, -7.0f, 7.0f, 7.0f, 7.0f);
            break;
        case kChest:
            c.m_Type = 1;
            SetLane(s, 1, 0.6f * w);
            SetLane(s, 2, w);
            SetLimits(c, 2, 2, 2, -11.0f, 11.0f, 11.0f, 11.0f);
            break;
        case kNeck:
            c.m_Type = 2;
            SetLane(t, 1, 0.1f * s.x());
            SetLane(s, 1, 0.33f * s.x());
            SetLane(s, 2, 0.33f * s.x());
            SetLimits(c, 2, 2, 2, -10.0f, 10.0f, 20.0f, 5.0f);
            break;
        case kHead:
            c.m_Type = 2;
            SetLane(s, 0, 0.6f * w);
            SetLane(t, 1, 0.2f * s.x());
            SetLane(s, 1, 0.45f * w);
            SetLane(s, 2, 0.4f * w);
            SetLimits(c, 2, 2, 2, -5.0f, 8.0f, 20.0f, 10.0f);
            break;
        case kLeftShoulder:
        case kRightShoulder:
            c.m_Type = 0;
            SetLane(s, 1, 0.2f * w);
            SetLane(s, 2, 0.1f * w);
            SetLimits(c, 0, 0, 0, c.m_MinLimitX, c.m_MaxLimitX, c.m_MaxLimitY, c.m_MaxLimitZ);
            break;
        case kLeftUpperArm:
        case kRightUpperArm:
            c.m_Type = 4;
            SetLane(s, 1, 0.25f * l);
            SetLane(s, 2, 0.25f * l);
            SetLimits(c, 2, 2, 2, -100.0f, 100.0f, 20.0f, 45.0f);
            break;
        case kLeftLowerArm:
        case kRightLowerArm:
            c.m_Type = 4;
            SetLane(s, 1, 0.25f * l);
            SetLane(s, 2, 0.25f * l);
            if (bone == kLeftLowerArm)
                SetLimits(c, 2, 1, 2, -130.0f, 0.0f, 5.0f, 20.0f);
            else
                SetLimits(c, 2, 1, 2, 0.0f, 130.0f, 5.0f, 20.0f);
            break;
        case kLeftHand:
        case kRightHand:
            c.m_Type = 1;
            SetLane(s, 1, 0.2f * l);
            SetLane(s, 2, 0.5f * l);
            SetLimits(c, 2, 2, 2, -30.0f, 30.0f, 40.0f, 25.0f);
            break;
        case kLeftToes:
        case kRightToes:
            c.m_Type = 0;
            SetLane(s, 1, 0.2f * w);
            SetLane(s, 2, 0.4f * w);
            SetLane(t, 1, -0.5f * s.y());
            SetLimits(c, 0, 0, 0, c.m_MinLimitX, c.m_MaxLimitX, c.m_MaxLimitY, c.m_MaxLimitZ);
            break;
        default:
            c.m_Type = 0;
            SetLimits(c, 0, 0, 0, c.m_MinLimitX, c.m_MaxLimitX, c.m_MaxLimitY, c.m_MaxLimitZ);
            break;
        }
    }
}

float4 LookAtRotation(const float4& p, const float4& o, const float4& q, const float4& v, const float4& t, float w)
{
    const float d = Length4(WithW(t - o, 0.0f));
    const float4 a = WithW((o - RotateVector(q, v * d)) - p, 0.0f);
    const float4 b = WithW(t - p, 0.0f);
    const float lengths = std::sqrt(Dot3(a, a) * Dot3(b, b));
    float4 r = WithW(Cross(a, b), lengths + Dot3(a, b));
    // Opposite directions have no shortest arc of their own: half a turn about a perpendicular of a.
    if (!(r.w() > kAnimationEpsilon * lengths))
    {
        float4 axis = Cross(a, float4(1.0f, 0.0f, 0.0f, 0.0f));
        if (Dot3(axis, axis) < kAnimationEpsilon * Dot3(a, a))
            axis = Cross(a, float4(0.0f, 1.0f, 0.0f, 0.0f));
        r = WithW(axis, 0.0f);
    }
    r = NormalizeQuat(r);
    return NormalizeQuat(float4(w * r.x(), w * r.y(), w * r.z(), r.w()));
}
