/*
 * Allocates humans, fills in what follows from a global reference pose, places bones from their
 * colliders and checks a human before it is evaluated. HumanSetup refuses mismatched poses first,
 * then measures body orientation and centre of mass into the root frame and scale, rewrites the
 * local reference pose, and last gives the present body bones their axes through AxesNeighbour.
 * The steps share the Human, whose m_HumanBoneIndex links bones to skeleton nodes; NodeOf filters
 * it during the set-up. ValidateHuman changes nothing in the human and stops at the first failure,
 * which is reported through HumanFails.
 */
#include "Runtime/Animation/Core/HumanSetup.h"

#include "Runtime/Animation/Core/HumanMeasures.h"
#include "Runtime/Foundation/LogAssert.h"

#include <cmath>
#include <cstdio>

Human* CreateHuman(AnimationAllocator& allocator, size_t alignment)
{
    return AllocateAnimationRecord<Human>(allocator, alignment);
}

// Takes the skeleton and the pose as they come: their counts are compared later, in HumanSetup and
// ValidateHuman. The bone indices, scale and axes are not filled in here.
Human* CreateHumanWithSkeleton(Skeleton* skeleton, SkeletonPose* pose, uint32_t handleCount, uint32_t colliderCount,
                               AnimationAllocator& allocator)
{
    Human* human = CreateHuman(allocator, 16);
    if (human == nullptr)
        return nullptr;
    human->m_Skeleton = skeleton;
    human->m_SkeletonPose = pose;
    human->m_HandlesCount = handleCount;
    animation::Handle* handles = AllocateAnimationArray<animation::Handle>(allocator, handleCount, 16);
    human->m_Handles = handles;
    // A null array skips the loop but leaves the count as given; ValidateHuman then refuses a
    // non-zero count without handles.
    for (uint32_t i = 0; handles != nullptr && i < handleCount; ++i)
        handles[i] = animation::Handle{XformIdentity(), 0xFFFFFFFFu, 0xFFFFFFFFu};
    human->m_ColliderCount = colliderCount;
    animation::Collider* colliders = AllocateAnimationArray<animation::Collider>(allocator, colliderCount, 16);
    human->m_ColliderArray = colliders;
    for (uint32_t i = 0; colliders != nullptr && i < colliderCount; ++i)
    {
        // The whole record is value-initialised before the two fields below are set, so the other
        // fields do not keep leftover memory.
        colliders[i] = animation::Collider{};
        colliders[i].m_X = XformIdentity();
        colliders[i].m_Type = 1;
    }
    return human;
}

namespace
{
// The bone's node when it is one of the pose's, else -1: an unmapped bone or one naming a node past
// the pose is missing to the set-up.
int32_t NodeOf(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t node = human.m_HumanBoneIndex[bone];
    return node >= 0 && static_cast<uint32_t>(node) < global.m_Count ? node : -1;
}

// The first present bone of a list, or -1.
int32_t FirstPresent(const Human& human, const SkeletonPose& global, std::initializer_list<int32_t> bones, int32_t& which)
{
    // Counts the absent bones passed before the hit. When no bone is present it ends as the length
    // of the list, which callers can tell from a real position.
    which = 0;
    for (int32_t bone : bones)
    {
        const int32_t node = NodeOf(human, global, bone);
        if (node >= 0)
            return node;
        ++which;
    }
    return -1;
}

// The neighbour node and length factor of each body bone's axes; the bone itself is present.
void AxesNeighbour(const Human& human, const SkeletonPose& global, int32_t bone, int32_t& child, float& factor)
{
    // Cases that set no factor keep 1; their child is the next bone along the limb or spine. The
    // child is -1 when that bone is missing and is handed on as such.
    factor = 1.0f;
    int32_t which = 0;
    switch (bone)
    {
    case kHips: child = NodeOf(human, global, kSpine); break;
    case kLeftUpperLeg: child = NodeOf(human, global, kLeftLowerLeg); break;
    case kRightUpperLeg: child = NodeOf(human, global, kRightLowerLeg); break;
    case kLeftLowerLeg: child = NodeOf(human, global, kLeftFoot); break;
    case kRightLowerLeg: child = NodeOf(human, global, kRightFoot); break;
    case kLeftFoot:
    case kRightFoot:
        child = -1;
        // A foot has no neighbour; its factor is its height in the global pose, negated, so a foot
        // at y = 0.1 gives -0.1. The node is used as an index without a test, which is why
        // HumanSetup skips absent bones before calling.
        factor = -global.m_X[NodeOf(human, global, bone)].t.y();
        break;
    case kSpine: child = FirstPresent(human, global, {kChest, kNeck, kHead}, which); break;
    case kChest: child = FirstPresent(human, global, {kNeck, kHead}, which); break;
    case kNeck: child = NodeOf(human, global, kHead); break;
    case kHead:
    {
        // The head looks back down the spine, and the factor shrinks the further away the bone
        // found is. Without a neck but with a chest, which is 1 and the factor -0.5; with none of
        // the three, which is 3, past the table, and the factor falls back to 1.
        child = FirstPresent(human, global, {kNeck, kChest, kSpine}, which);
        const float factors[3] = {-1.0f, -0.5f, -0.25f};
        factor = which < 3 ? factors[which] : 1.0f;
        break;
    }
    case kLeftShoulder: child = NodeOf(human, global, kLeftUpperArm); break;
    case kRightShoulder: child = NodeOf(human, global, kRightUpperArm); break;
    case kLeftUpperArm: child = NodeOf(human, global, kLeftLowerArm); break;
    case kRightUpperArm: child = NodeOf(human, global, kRightLowerArm); break;
    case kLeftLowerArm: child = NodeOf(human, global, kLeftHand); break;
    case kRightLowerArm: child = NodeOf(human, global, kRightHand); break;
    case kLeftHand:
        // As with the head, the neighbour is the bone before it in the chain and the factor is
        // negative.
        child = NodeOf(human, global, kLeftLowerArm);
        factor = -0.5f;
        break;
    case kRightHand:
        child = NodeOf(human, global, kRightLowerArm);
        factor = -0.5f;
        break;
    case kLeftToes:
        child = NodeOf(human, global, kLeftFoot);
        factor = 0.5f;
        break;
    case kRightToes:
        child = NodeOf(human, global, kRightFoot);
        factor = 0.5f;
        break;
    default:
        // Bones without a case of their own get no neighbour and a fixed factor.
        child = -1;
        factor = 0.1f;
        break;
    }
}
} // namespace

bool HumanSetup(Human& human, const SkeletonPose& global)
{
    Skeleton* skeleton = human.m_Skeleton.Get();
    SkeletonPose* local = human.m_SkeletonPose.Get();
    if (skeleton == nullptr || local == nullptr)
    {
        ErrorString("Human setup: the human has no skeleton or no reference pose.");
        return false;
    }
    // The local pose is computed node by node from the global one: both must be the skeleton's.
    const bool poseMissing = skeleton->m_Count != 0 && (global.m_X.IsNull() || local->m_X.IsNull());
    // Null arrays pass only for a skeleton without nodes. Equal counts also serve the axes loop: a
    // node that NodeOf accepts for the global pose is then inside the skeleton as well.
    if (global.m_Count != skeleton->m_Count || local->m_Count != skeleton->m_Count || poseMissing)
    {
        ErrorStringFormat("Human setup: the global pose holds %u nodes and the reference pose %u, not the %u of the skeleton.",
                          global.m_Count, local->m_Count, skeleton->m_Count);
        return false;
    }
    human.m_RootX = XformIdentity();
    const float4 r = HumanBodyOrientation(human, global);
    // The mass-weighted mean of the segment centres over the present bones, summed in bone order;
    // a bone whose centre needs a missing one drops out of both sums.
    const float4 c = HumanCenterOfMass(human, global);
    // The w lane of the centre is cleared so that only a position enters the root. The root's
    // scale stays 1 because body size is kept apart in m_Scale: a centre of mass at height 0.9
    // gives a scale of 0.9.
    human.m_RootX = xform(WithW(c, 0.0f), r, float4(1.0f));
    human.m_Scale = c.y();
    // The result goes into the human's own reference pose and replaces whatever it held.
    SkeletonPoseComputeLocal(*skeleton, global, *local);
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = NodeOf(human, global, bone);
        if (node < 0)
            continue;
        int32_t child = -1;
        float factor = 1.0f;
        AxesNeighbour(human, global, bone, child, factor);
        SkeletonSetupAxes(*skeleton, global, *HumanAxesDescription(bone), node, child, true, factor);
    }
    return true;
}

xform XformInverseEstimate(const xform& x)
{
    // One Newton step, 2 * r0 - r0 * r0 * s, squares the relative error of the estimate. For s = 4
    // and r0 = 0.24 it gives 0.48 - 0.2304 = 0.2496, so an error of 4% falls to 0.16%. A zero lane
    // would turn into infinity times zero, which is not a number.
    const __m128 r0 = _mm_rcp_ps(x.s.v);
    const float4 r(_mm_sub_ps(_mm_add_ps(r0, r0), _mm_mul_ps(_mm_mul_ps(r0, r0), x.s.v)));
    const float4 inverseQ = QuatConjugate(x.q);
    // The negated translation is turned back first and then multiplied by the reciprocal scale.
    // The conjugate is the inverse rotation only for a unit quaternion.
    return xform(WithW(RotateVector(inverseQ, -x.t) * r, 0.0f), inverseQ, r);
}

xform HumanBoneXformFromCollider(const Human& human, const xform& colliderX, int32_t bone)
{
    if (bone < 0 || bone >= kHumanBoneCount)
        return XformIdentity();
    // HumanNodeAxes refuses a node the skeleton does not have.
    const Axes* axes = HumanNodeAxes(human, human.m_HumanBoneIndex[bone]);
    const int32_t collider = human.m_ColliderIndex[bone];
    if (axes == nullptr || collider < 0 || static_cast<uint32_t>(collider) >= human.m_ColliderCount || human.m_ColliderArray.IsNull())
        return XformIdentity();
    // The stored collider xform is relative to the bone, so composing the wanted collider frame
    // with its inverse leads back to the bone's frame. With an identity collider this step leaves
    // colliderX as it is.
    xform x = ComposeXform(colliderX, XformInverseEstimate(human.m_ColliderArray[collider].m_X));
    // The frame still carries the axes' m_PostQ on its right side; multiplying by the conjugate
    // there takes it off. The order of the product matters, and normalizing removes the length
    // drift of the products.
    x.q = NormalizeQuat(QuatProduct(x.q, QuatConjugate(axes->m_PostQ)));
    return x;
}

namespace
{
// Returns false in every case so that a check can report and fail in one statement. A null name is
// printed as empty text, since %s must not be given a null pointer.
bool HumanFails(const char* avatarName, int32_t instanceID, const char* what)
{
    ErrorStringObjectFormat(instanceID, "The avatar '%s' has a damaged human: %s.", avatarName != nullptr ? avatarName : "", what);
    return false;
}

bool Finite(float x) { return std::isfinite(x); }

// A node that plays a bone: below the root and with Axes of its own.
bool ValidBoneNode(const Skeleton& skeleton, int32_t node)
{
    // Node 0, the root, is refused even if it has axes. The upper bound of m_AxesId is not tested
    // here; ValidateHuman checks it for all nodes beforehand.
    return node >= 1 && static_cast<uint32_t>(node) < skeleton.m_Count && skeleton.m_Node[node].m_AxesId >= 0;
}

// Called only for a hand that the human flags as used, so a null hand is an error while a single
// finger bone may be absent as -1. It reads the skeleton's nodes, so the skeleton checks must come
// first.
bool ValidateHand(const Human& human, const Hand* hand, const char* side, const char* avatarName, int32_t instanceID)
{
    char what[128];
    if (hand == nullptr)
    {
        std::snprintf(what, sizeof(what), "the %s hand is used but missing", side);
        return HumanFails(avatarName, instanceID, what);
    }
    for (int32_t b = 0; b < kHandBoneCount; ++b)
    {
        const int32_t node = hand->m_HandBoneIndex[b];
        if (node == -1)
            continue;
        if (!ValidBoneNode(*human.m_Skeleton, node))
        {
            std::snprintf(what, sizeof(what), "%s hand bone %d names node %d, not a node with axes", side, b, node);
            return HumanFails(avatarName, instanceID, what);
        }
    }
    return true;
}
} // namespace

// The order of the checks matters: skeleton arrays, then node links, then the pose, then the bones
// and hands that index into them. Each part may rely on what the earlier ones established.
bool ValidateHuman(const Human& human, const char* avatarName, int32_t instanceID)
{
    char what[160];
    const Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0 || skeleton->m_Node.IsNull() || skeleton->m_ID.IsNull())
        return HumanFails(avatarName, instanceID, "it has no skeleton");
    if (skeleton->m_AxesCount != 0 && skeleton->m_AxesArray.IsNull())
        return HumanFails(avatarName, instanceID, "its skeleton lists axes but holds none");
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        const Node& n = skeleton->m_Node[i];
        // A parent must come before its child, which rules out cycles and lets a single forward
        // pass visit parents first. Node 3 may have parent 0, 1 or 2, and only node 0 has none.
        const bool parentOk = i == 0 ? n.m_ParentId == -1 : (n.m_ParentId >= 0 && static_cast<uint32_t>(n.m_ParentId) < i);
        const bool axesOk = n.m_AxesId == -1 || (n.m_AxesId >= 0 && static_cast<uint32_t>(n.m_AxesId) < skeleton->m_AxesCount);
        if (!parentOk || !axesOk)
        {
            std::snprintf(what, sizeof(what), "skeleton node %u has parent %d and axes %d", i, n.m_ParentId, n.m_AxesId);
            return HumanFails(avatarName, instanceID, what);
        }
    }
    const SkeletonPose* pose = human.m_SkeletonPose.Get();
    if (pose == nullptr || pose->m_Count != skeleton->m_Count || pose->m_X.IsNull())
        return HumanFails(avatarName, instanceID, "its reference pose does not match its skeleton");
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human.m_HumanBoneIndex[bone];
        // An absent optional bone skips the collider and mass checks as well, so its entries there
        // may hold anything.
        if (node == -1 && !HumanBoneRequired(bone))
            continue;
        if (node == -1)
        {
            std::snprintf(what, sizeof(what), "the required bone %s is missing", HumanBoneName(bone));
            return HumanFails(avatarName, instanceID, what);
        }
        if (!ValidBoneNode(*skeleton, node))
        {
            std::snprintf(what, sizeof(what), "bone %s names node %d, not a node with axes", HumanBoneName(bone), node);
            return HumanFails(avatarName, instanceID, what);
        }
        const int32_t collider = human.m_ColliderIndex[bone];
        if (collider != -1 && (collider < 0 || static_cast<uint32_t>(collider) >= human.m_ColliderCount || human.m_ColliderArray.IsNull()))
        {
            std::snprintf(what, sizeof(what), "bone %s names collider %d of %u", HumanBoneName(bone), collider, human.m_ColliderCount);
            return HumanFails(avatarName, instanceID, what);
        }
        if (!Finite(human.m_HumanBoneMass[bone]) || human.m_HumanBoneMass[bone] < 0.0f)
            return HumanFails(avatarName, instanceID, "a bone mass is negative or not a number");
    }
    if (human.m_HandlesCount != 0 && human.m_Handles.IsNull())
        return HumanFails(avatarName, instanceID, "it lists handles but holds none");
    if (human.m_HasLeftHand && !ValidateHand(human, human.m_LeftHand.Get(), "left", avatarName, instanceID))
        return false;
    if (human.m_HasRightHand && !ValidateHand(human, human.m_RightHand.Get(), "right", avatarName, instanceID))
        return false;
    // Only mapped bones count towards the mass. The test after the loop is written as a negated
    // comparison so that a sum that is not a number fails too, and Finite catches finite masses
    // whose sum overflows.
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        if (human.m_HumanBoneIndex[bone] >= 0)
            mass += human.m_HumanBoneMass[bone];
    // Retargeting divides by both.
    if (!(mass > 0.0f) || !Finite(mass))
        return HumanFails(avatarName, instanceID, "its bones have no mass");
    // HumanSetup stores the height of the centre of mass here, so a reference pose with its centre
    // at y = 0 is refused.
    if (human.m_Scale == 0.0f || !Finite(human.m_Scale))
        return HumanFails(avatarName, instanceID, "its scale is zero or not a number");
    for (float factor : {human.m_ArmTwist, human.m_ForeArmTwist, human.m_UpperLegTwist, human.m_LegTwist, human.m_ArmStretch,
                         human.m_LegStretch, human.m_FeetSpacing})
        if (!Finite(factor))
            return HumanFails(avatarName, instanceID, "a twist, stretch or spacing factor is not a number");
    return true;
}
