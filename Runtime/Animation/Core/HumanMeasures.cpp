/*
 * Measures a posed human and prepares its masses and colliders. Segment centres built from joint
 * positions feed the centre of mass, which in turn feeds the moment of inertia and the body
 * transform. A bone that is not present drops out of the sums together with its mass, so masses
 * have to be folded into neighbouring bones beforehand if they are to count. The measures only
 * read the poses, while the mass folding and the collider setup write into the Human.
 */
#include "Runtime/Animation/Core/HumanMeasures.h"

#include <cmath>

namespace
{
// A bone counts only when its node is one of the pose's: an index of -1 (unmapped) or one past the
// pose is never read.
bool BonePresent(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    return node >= 0 && static_cast<uint32_t>(node) < global.m_Count;
}

// The bone's position; a bone not present reads nothing, gives zero and clears whole, so a measure
// built from several bones knows it lacks one.
float4 BonePosition(const Human& human, const SkeletonPose& global, int32_t bone, bool& whole)
{
    if (!BonePresent(human, global, bone))
    {
        whole = false;
        return float4(0.0f);
    }
    return global.m_X[human.m_HumanBoneIndex[bone]].t;
}

// Can only clear whole, never set it, so the caller starts it at true and can chain several calls.
float4 Mid(const Human& human, const SkeletonPose& global, int32_t a, int32_t b, bool& whole)
{
    return (BonePosition(human, global, a, whole) + BonePosition(human, global, b, whole)) * 0.5f;
}

// The segment centre of a present bone; false (and zero) when the bone or a bone its centre is made
// of is not present.
bool BoneCenter(const Human& human, const SkeletonPose& global, int32_t bone, float4& centre)
{
    // The range test comes first because BonePresent indexes the bone table with this value.
    bool whole = bone >= 0 && bone < kHumanBoneCount && BonePresent(human, global, bone);
    if (!whole)
    {
        centre = float4(0.0f);
        return false;
    }
    switch (bone)
    {
    case kHips:
        // The mean of both upper legs and the spine; the position of the hips node itself does not
        // enter.
        centre = (BonePosition(human, global, kLeftUpperLeg, whole) + BonePosition(human, global, kRightUpperLeg, whole) +
                  BonePosition(human, global, kSpine, whole)) * 0.333333343f;
        break;
    case kLeftUpperLeg: centre = Mid(human, global, kLeftUpperLeg, kLeftLowerLeg, whole); break;
    case kRightUpperLeg: centre = Mid(human, global, kRightUpperLeg, kRightLowerLeg, whole); break;
    case kLeftLowerLeg: centre = Mid(human, global, kLeftLowerLeg, kLeftFoot, whole); break;
    case kRightLowerLeg: centre = Mid(human, global, kRightLowerLeg, kRightFoot, whole); break;
    // Without a chest the trunk reaches up to the arms, so they weigh 0.45 each and the spine 0.1,
    // which sums to 1: a spine at height 1.0 with arms at 1.4 has its centre at 1.36.
    case kSpine:
        if (BonePresent(human, global, kChest))
            centre = Mid(human, global, kSpine, kChest, whole);
        else
            centre = (BonePosition(human, global, kLeftUpperArm, whole) + BonePosition(human, global, kRightUpperArm, whole)) * 0.45f +
                     BonePosition(human, global, kSpine, whole) * 0.1f;
        break;
    // The four-point mean needs the neck and both shoulders; if one of them is absent, the upper
    // arms stand in and the chest still gets a centre.
    case kChest:
        if (BonePresent(human, global, kNeck) && BonePresent(human, global, kLeftShoulder) && BonePresent(human, global, kRightShoulder))
            centre = (BonePosition(human, global, kChest, whole) + BonePosition(human, global, kNeck, whole) +
                      BonePosition(human, global, kLeftShoulder, whole) + BonePosition(human, global, kRightShoulder, whole)) * 0.25f;
        else
            centre = (BonePosition(human, global, kChest, whole) + BonePosition(human, global, kLeftUpperArm, whole) +
                      BonePosition(human, global, kRightUpperArm, whole)) * 0.333333343f;
        break;
    case kNeck: centre = Mid(human, global, kNeck, kHead, whole); break;
    case kLeftShoulder: centre = Mid(human, global, kLeftShoulder, kLeftUpperArm, whole); break;
    case kRightShoulder: centre = Mid(human, global, kRightShoulder, kRightUpperArm, whole); break;
    case kLeftUpperArm: centre = Mid(human, global, kLeftUpperArm, kLeftLowerArm, whole); break;
    case kRightUpperArm: centre = Mid(human, global, kRightUpperArm, kRightLowerArm, whole); break;
    case kLeftLowerArm: centre = Mid(human, global, kLeftLowerArm, kLeftHand, whole); break;
    case kRightLowerArm: centre = Mid(human, global, kRightLowerArm, kRightHand, whole); break;
    default: centre = BonePosition(human, global, bone, whole); break;
    }
    // Drops a partial sum in which an absent bone was counted as zero.
    if (!whole)
        centre = float4(0.0f);
    return whole;
}

// The reciprocal square root estimate with one Newton step, as NormalizeQuat uses, over three lanes.
float4 NormalizeEstimate(const float4& v)
{
    // The step is r = 0.5 * r0 * (3 - n * r0 * r0): for n = 4 an estimate of 0.49 becomes 0.4997,
    // close to the exact 0.5.
    const __m128 n = Dot3Vector(v, v).v;
    const __m128 r0 = _mm_rsqrt_ps(n);
    const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r0), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(n, _mm_mul_ps(r0, r0))));
    return WithW(float4(_mm_mul_ps(v.v, r)), 0.0f);
}

// Acts only when the source bone has no node. The source is zeroed after the move, so a second
// call adds nothing and the total mass stays the same.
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
    // The aligned store and load need a 16-byte boundary, hence the alignas.
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v.v);
    lanes[lane] = value;
    v = float4(_mm_load_ps(lanes));
}
} // namespace

// Fills out depth first: when a call returns, out[bone] holds the bone's own default mass plus
// that of all its descendants. Started at the hips it covers the whole hierarchy; entries for
// bones outside the visited subtree are not written, so the caller must initialise those it reads.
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
    // Neck and shoulders must move before the chest does. With masses 1, 2 and 2 on them and 10 on
    // the chest, all unmapped, the chest first grows to 15 and then hands 15 to the spine; in the
    // reverse order 5 would stay on the unmapped chest.
    MoveMass(human, kNeck, kChest);
    MoveMass(human, kLeftShoulder, kChest);
    MoveMass(human, kRightShoulder, kChest);
    MoveMass(human, kChest, kSpine);
    MoveMass(human, kLeftToes, kLeftFoot);
    MoveMass(human, kRightToes, kRightFoot);
}

// An absent bone or a bad index gives zero here, which a caller cannot tell from a centre at the
// origin.
float4 HumanBoneCenter(const Human& human, const SkeletonPose& global, int32_t bone)
{
    float4 centre;
    BoneCenter(human, global, bone, centre);
    return centre;
}

float4 HumanCenterOfMass(const Human& human, const SkeletonPose& global)
{
    float4 weighted(0.0f);
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        float4 centre;
        if (!BoneCenter(human, global, bone, centre))
            continue;
        // Position and mass are added together, so the divisor covers just the bones that were
        // counted. A mass of 3 at x = 0 and 1 at x = 4 give x = 1.
        weighted += centre * human.m_HumanBoneMass[bone];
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
        float4 centre;
        if (!BoneCenter(human, global, bone, centre))
            continue;
        // Each segment counts as a point mass, and the distance is to the centre itself, not to an
        // axis. A mass of 2 at distance 1 and 1 at distance 2 give 2 + 4 = 6.
        const float d = Length4(centre - c);
        inertia += human.m_HumanBoneMass[bone] * d * d;
    }
    return inertia;
}

float4 HumanBodyOrientation(const Human& human, const SkeletonPose& global)
{
    bool whole = true;
    const float4 leftLeg = BonePosition(human, global, kLeftUpperLeg, whole);
    const float4 rightLeg = BonePosition(human, global, kRightUpperLeg, whole);
    const float4 leftArm = BonePosition(human, global, kLeftUpperArm, whole);
    const float4 rightArm = BonePosition(human, global, kRightUpperArm, whole);
    // Without both hips and both shoulders the body has no frame of its own.
    if (!whole)
        return QuatIdentity();
    // x runs from left to right over legs and arms together, y from the middle of the hips to the
    // middle of the shoulders. The two need not be perpendicular, so x is rebuilt from y and z: y
    // is kept as measured and x gives way.
    const float4 x = NormalizeEstimate((rightLeg - leftLeg) + (rightArm - leftArm));
    const float4 y = NormalizeEstimate((leftArm + rightArm) * 0.5f - (leftLeg + rightLeg) * 0.5f);
    const float4 z = Cross(x, y);
    const float4 xPrime = Cross(y, z);
    const float4 body = QuatFromAxes(xPrime, y, z);
    // Taking out m_RootX makes the result relative to the stored root frame: a body frame equal to
    // m_RootX.q gives the identity.
    return NormalizeQuat(QuatProduct(body, QuatConjugate(human.m_RootX.q)));
}

xform HumanBodyXform(const Human& human, const SkeletonPose& global)
{
    return xform(WithW(HumanCenterOfMass(human, global), 0.0f), HumanBodyOrientation(human, global), float4(1.0f, 1.0f, 1.0f, 1.0f));
}

void HumanSetupColliders(Human& human, const SkeletonPose& global)
{
    // A width whose two bones are not both present is 0.
    bool shoulders = true, hips = true;
    const float4 shoulderSpan = BonePosition(human, global, kLeftUpperArm, shoulders) - BonePosition(human, global, kRightUpperArm, shoulders);
    const float4 hipSpan = BonePosition(human, global, kLeftUpperLeg, hips) - BonePosition(human, global, kRightUpperLeg, hips);
    const float w = shoulders ? Length4(shoulderSpan) : 0.0f;
    const float h = hips ? Length4(hipSpan) : 0.0f;
    uint32_t index = 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Colliders are handed out in bone order, without gaps for absent bones. Once
        // m_ColliderCount are used, further bones get none; a skipped bone keeps the
        // m_ColliderIndex it had, so that table must be reset beforehand.
        if (!BonePresent(human, global, bone) || index >= human.m_ColliderCount)
            continue;
        human.m_ColliderIndex[bone] = static_cast<int32_t>(index);
        animation::Collider& c = human.m_ColliderArray[index++];
        const Axes* axes = HumanNodeAxes(human, human.m_HumanBoneIndex[bone]);
        const float l = axes != nullptr ? axes->m_Length : 1.0f;
        float4& t = c.m_X.t;
        float4& s = c.m_X.s;
        // By default the collider spans the bone: a length of 0.4 along x puts the centre at 0.2.
        // The cases below overwrite only the lanes they need, and other lanes keep their earlier
        // values.
        SetLane(s, 0, l);
        SetLane(t, 0, l * 0.5f);
        switch (bone)
        {
        case kHips:
            c.m_Type = 1;
            // The hips collider is centred on the joint along x instead of half a length along the
            // bone.
            SetLane(t, 0, 0.0f);
            SetLane(s, 1, h);
            SetLane(s, 2, 1.5f * h);
            // Passing the collider's own limits back leaves them unchanged while the motion types
            // are set to 0.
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
            // Reads the height written two lines earlier, so the order matters: a shoulder width
            // of 0.4 gives a height of 0.34 and lowers the centre by 0.085.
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
            // The head is sized from the shoulder width, not from its bone length, so x is
            // replaced before the y offset is taken from it. The centre along x stays at half the
            // bone length.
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
            // The x range is mirrored between the two arms, unlike that of the lower legs, which
            // share one range.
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
            // Lowers the centre by half the height, so the upper face lies level with the joint: a
            // height of 0.08 gives -0.04.
            SetLane(t, 1, -0.5f * s.y());
            SetLimits(c, 0, 0, 0, c.m_MinLimitX, c.m_MaxLimitX, c.m_MaxLimitY, c.m_MaxLimitZ);
            break;
        default:
            // Eyes and jaw get only a length and a centre along x; their y and z sizes stay as
            // they were.
            c.m_Type = 0;
            SetLimits(c, 0, 0, 0, c.m_MinLimitX, c.m_MaxLimitX, c.m_MaxLimitY, c.m_MaxLimitZ);
            break;
        }
    }
}

float4 LookAtRotation(const float4& p, const float4& o, const float4& q, const float4& v, const float4& t, float w)
{
    // The gaze runs along the negative of v, turned by q. The point it meets at the target's
    // distance d is seen from the pivot p, and the turn takes that direction to the target's.
    const float d = Length4(WithW(t - o, 0.0f));
    const float4 a = WithW((o - RotateVector(q, v * d)) - p, 0.0f);
    const float4 b = WithW(t - p, 0.0f);
    const float lengths = std::sqrt(Dot3(a, a) * Dot3(b, b));
    float4 r = WithW(Cross(a, b), lengths + Dot3(a, b));
    // Opposite directions have no shortest arc of their own: half a turn about a perpendicular of a.
    if (!(r.w() > kAnimationEpsilon * lengths))
    {
        // Crossing with x fails when a lies nearly along x, so y is used then: a = (2, 0, 0) gives
        // a zero first product and (0, 0, 2) from the second. The test is relative to the length
        // of a, so scale does not matter.
        float4 axis = Cross(a, float4(1.0f, 0.0f, 0.0f, 0.0f));
        if (Dot3(axis, axis) < kAnimationEpsilon * Dot3(a, a))
            axis = Cross(a, float4(0.0f, 1.0f, 0.0f, 0.0f));
        r = WithW(axis, 0.0f);
    }
    r = NormalizeQuat(r);
    // Weights the vector part alone, as a share of the half angle's tangent: 90 degrees at w = 0.5
    // gives about 53.
    return NormalizeQuat(float4(w * r.x(), w * r.y(), w * r.z(), r.w()));
}
