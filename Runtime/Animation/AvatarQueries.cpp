// The avatar's human queries (bone to node, axes, limits, muscle-space rotations), its two edits of
// the live constant, and the one-block copy that SetAsset keeps.
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Objects/BuiltinMessages.h"

namespace avatarqueries
{
struct Quat
{
    float x, y, z, w;
};

Quat ToQuat(const float4& q) { return {q.x(), q.y(), q.z(), q.w()}; }
Quat ToQuat(const Quaternionf& q) { return {q.x, q.y, q.z, q.w}; }
Quaternionf ToQuaternionf(const Quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }

// For a quaternion that is not unit length, this differs from the true inverse only by a positive
// factor. GetZYPostQ can therefore conjugate unnormalized values, because it normalizes each
// product afterwards.
Quat Conj(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Hamilton product, so the order matters: the result applies b first and then a.
Quat Mul(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Reciprocal root refined by one Newton step; a zero quaternion has no direction and becomes the identity.
Quat NormalizeRefined(const Quat& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN sum also lands here. The finite test catches
    // overflow: a component of 1e20 squares past the float range and gives the identity as well.
    if (!(d > 0.0f) || !std::isfinite(d))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    float r = 1.0f / std::sqrt(d);
    // An exact root is a fixed point of this step: with d = 4 and r = 0.5 it gives 0.25 * (3 - 1)
    // = 0.5. Only the rounding error of the first estimate is reduced.
    r = r * 0.5f * (3.0f - d * r * r);
    return {q.x * r, q.y * r, q.z * r, q.w * r};
}

// Reads the sign bit, so the result is never zero: 0.0 gives 1 and -0.0 gives -1. A stored sign of
// zero therefore cannot wipe out an angle.
float SignOf(float sgn) { return std::signbit(sgn) ? -1.0f : 1.0f; }

// Turns an angle into a muscle value by dividing by the limit on its own side, without clamping.
// With min -0.5 and max 1.0, an angle of -0.25 gives -0.5 and 2.0 gives 2.0. A zero limit locks
// that side to 0, and a limit of the wrong sign passes the angle through unscaled.
float Project(float angle, float min, float max)
{
    if (angle < 0.0f)
        return min < 0.0f ? angle / -min : (min > 0.0f ? angle : 0.0f);
    return max > 0.0f ? angle / max : (max < 0.0f ? angle : 0.0f);
}

float Unproject(float value, float min, float max)
{
    if (value < 0.0f)
        return min < 0.0f ? value * -min : (min > 0.0f ? value : 0.0f);
    return max > 0.0f ? value * max : (max < 0.0f ? value : 0.0f);
}

// Approximates tan(a / 2) by a ratio of polynomials. For a = 1, h is 0.5 and the ratio is about
// 0.4880 / 0.8933 = 0.5463, which matches tan(0.5).
float HalfTangent(float a)
{
    const float sign = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    // The volatile store keeps the compiler from cancelling the addition against the subtraction
    // below. Floats near 1.57 lie about 1.2e-7 apart, so h moves in steps of that size and an
    // angle of 1e-8 comes out as exactly 0.
    volatile float shifted = std::fabs(a) * 0.5f + 1.5707964f; // the rounding of the shift is part of the value
    float h = sign * (shifted - 1.5707964f);
    // Holds h at about a quarter turn either way, so angles beyond roughly half a turn all give
    // the value at the bound instead of running on to the next branch of the tangent.
    h = std::fmin(std::fmax(h, -1.5707954f), 1.5707973f);
    const float h2 = h * h;
    return (h - 0.0957823f * h2 * h) / (1.0f - 0.4291162f * h2 + 0.009709937f * h2 * h2);
}

// Angles per component of the axes' limit and sign: the half tangents of the unprojected values.
void SignedHalfTangents(const Axes& axes, const float v[3], float t[3])
{
    // The tangent is odd, so applying the sign after it equals negating the angle. GetZYPostQ
    // undoes this by multiplying with the same sign before its arctangent.
    for (int i = 0; i < 3; ++i)
        t[i] = HalfTangent(Unproject(v[i], axes.m_Limit.m_Min[i], axes.m_Limit.m_Max[i])) * SignOf(axes.m_Sgn[i]);
}

// This is the product of a swing (0, t1, t2, 1) and a twist (t0, 0, 0, 1), with the twist applied
// first. For t = (1, 0.5, 0) the unnormalized result is (1, 0.5, -0.5, 1).
Quat ZYRollQuat(const float t[3]) { return NormalizeRefined(Quat{t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f}); }

// The flag is tested before the constant is touched, so a null constant is fine as long as the
// flag is false.
const Human* HumanOf(const AvatarConstant* constant, bool human)
{
    return human ? constant->m_Human.Get() : nullptr;
}

// Places records one after another in a block from a 16-aligned base; with no base it only measures.
struct BlobCursor
{
    uint8_t* base = nullptr;
    size_t used = 0;

    template<class T>
    T* Place(uint32_t count)
    {
        // An empty array takes neither space nor padding, and its pointer in the copy is null even
        // if the source pointer was not.
        if (count == 0)
            return nullptr;
        const size_t align = alignof(T);
        // Rounds the offset, not the address, up to the alignment: 20 with alignment 16 becomes
        // 32. This holds only while the base is 16-aligned and no type needs more than 16.
        used = (used + align - 1) & ~(align - 1);
        T* at = base != nullptr ? reinterpret_cast<T*>(base + used) : nullptr;
        used += sizeof(T) * size_t(count);
        return at;
    }
    // Plain elements (no offset pointers inside) copied as bytes.
    template<class T>
    T* CopyArray(const OffsetPtr<T>& source, uint32_t count)
    {
        // The count in the copied record stays as it was, so a reader has to test the pointer as
        // well as the count, as GetAxes does.
        if (source.IsNull())
            return nullptr;
        T* to = Place<T>(count);
        // While measuring, the pointer is null and nothing is copied, but Place has already
        // advanced the offset, which is the result wanted from that pass.
        if (to != nullptr)
            memcpy(static_cast<void*>(to), source.Get(), sizeof(T) * size_t(count));
        return to;
    }
    // The record's bytes first; its offset pointers are set by the caller once their targets exist.
    template<class T>
    T* CopyRecord(const T& source)
    {
        T* to = Place<T>(1);
        if (to != nullptr)
            memcpy(static_cast<void*>(to), &source, sizeof(T));
        return to;
    }
};

// The record is copied as bytes, so each pointer in it must be replaced below. A new pointer field
// in Skeleton needs both a copy call and an assignment here, or the copy would keep the source's
// offset.
Skeleton* CopySkeleton(BlobCursor& c, const OffsetPtr<Skeleton>& source)
{
    if (source.IsNull())
        return nullptr;
    const Skeleton& s = *source;
    Skeleton* to = c.CopyRecord(s);
    Node* nodes = c.CopyArray(s.m_Node, s.m_Count);
    uint32_t* ids = c.CopyArray(s.m_ID, s.m_Count);
    Axes* axes = c.CopyArray(s.m_AxesArray, s.m_AxesCount);
    if (to != nullptr)
    {
        to->m_Node = nodes;
        to->m_ID = ids;
        to->m_AxesArray = axes;
    }
    return to;
}

SkeletonPose* CopyPose(BlobCursor& c, const OffsetPtr<SkeletonPose>& source)
{
    if (source.IsNull())
        return nullptr;
    SkeletonPose* to = c.CopyRecord(*source);
    xform* x = c.CopyArray(source->m_X, source->m_Count);
    if (to != nullptr)
        to->m_X = x;
    return to;
}

Human* CopyHuman(BlobCursor& c, const OffsetPtr<Human>& source)
{
    if (source.IsNull())
        return nullptr;
    const Human& h = *source;
    Human* to = c.CopyRecord(h);
    Skeleton* skeleton = CopySkeleton(c, h.m_Skeleton);
    SkeletonPose* pose = CopyPose(c, h.m_SkeletonPose);
    Hand* left = c.CopyArray(h.m_LeftHand, 1);
    Hand* right = c.CopyArray(h.m_RightHand, 1);
    animation::Handle* handles = c.CopyArray(h.m_Handles, h.m_HandlesCount);
    animation::Collider* colliders = c.CopyArray(h.m_ColliderArray, h.m_ColliderCount);
    // The pointers are set only in the writing pass, but the calls above run in both passes so
    // that the nested records are measured too.
    if (to != nullptr)
    {
        to->m_Skeleton = skeleton;
        to->m_SkeletonPose = pose;
        to->m_LeftHand = left;
        to->m_RightHand = right;
        to->m_Handles = handles;
        to->m_ColliderArray = colliders;
    }
    return to;
}

// Runs once to measure and once to write, so the sequence of placements must depend on the source
// alone. A step taken in only one pass would make the measured size disagree with what is written.
// Counts are read from the source, and the order of the calls fixes the layout of the block.
AvatarConstant* CopyConstant(BlobCursor& c, const AvatarConstant& a)
{
    AvatarConstant* to = c.CopyRecord(a);
    Skeleton* skeleton = CopySkeleton(c, a.m_AvatarSkeleton);
    SkeletonPose* skeletonPose = CopyPose(c, a.m_AvatarSkeletonPose);
    SkeletonPose* defaultPose = CopyPose(c, a.m_DefaultPose);
    uint32_t* nameIDs = c.CopyArray(a.m_SkeletonNameIDArray, a.m_SkeletonNameIDCount);
    Human* human = CopyHuman(c, a.m_Human);
    int32_t* humanIndex = c.CopyArray(a.m_HumanSkeletonIndexArray, a.m_HumanSkeletonIndexCount);
    int32_t* reverseIndex = c.CopyArray(a.m_HumanSkeletonReverseIndexArray, a.m_HumanSkeletonReverseIndexCount);
    Skeleton* rootSkeleton = CopySkeleton(c, a.m_RootMotionSkeleton);
    SkeletonPose* rootPose = CopyPose(c, a.m_RootMotionSkeletonPose);
    int32_t* rootIndex = c.CopyArray(a.m_RootMotionSkeletonIndexArray, a.m_RootMotionSkeletonIndexCount);
    if (to != nullptr)
    {
        to->m_AvatarSkeleton = skeleton;
        to->m_AvatarSkeletonPose = skeletonPose;
        to->m_DefaultPose = defaultPose;
        to->m_SkeletonNameIDArray = nameIDs;
        to->m_Human = human;
        to->m_HumanSkeletonIndexArray = humanIndex;
        to->m_HumanSkeletonReverseIndexArray = reverseIndex;
        to->m_RootMotionSkeleton = rootSkeleton;
        to->m_RootMotionSkeletonPose = rootPose;
        to->m_RootMotionSkeletonIndexArray = rootIndex;
    }
    return to;
}
} // namespace avatarqueries

using namespace avatarqueries;

// Every failure returns null with a size of 0. On success the constant is the first record placed,
// at offset 0, so the returned pointer is also the start of the block; SetAsset relies on this
// when it copies and frees the block through that pointer.
AvatarConstant* CopyAvatarConstantBlob(const AvatarConstant* source, AnimationAllocator& target, uint32_t& size)
{
    size = 0;
    if (source == nullptr)
        return nullptr;
    BlobCursor measure;
    CopyConstant(measure, *source);
    // Rounds the block up to a multiple of 16, so 100 bytes become 112. The check that follows
    // keeps the total within the 32-bit size handed back.
    const size_t bytes = (measure.used + 15) & ~size_t(15);
    if (bytes > 0xFFFFFFFFu)
        return nullptr;
    BlobCursor write;
    write.base = static_cast<uint8_t*>(target.Allocate(bytes, 16));
    if (write.base == nullptr)
        return nullptr;
    // Clears the alignment gaps between records, which the writing pass skips, so they do not
    // carry leftover memory.
    memset(write.base, 0, bytes);
    AvatarConstant* copy = CopyConstant(write, *source);
    size = uint32_t(bytes);
    return copy;
}

// The mode has no influence; loading only tells the users of this avatar that it changed.
void Avatar::PostLoad(int32_t mode)
{
    NotifyObjectUsers(kOnDidModifyAvatar);
}

void Avatar::NotifyObjectUsers(const MessageDescriptor& message)
{
    m_ObjectUsers.SendMessage(message);
}

void Avatar::SetAsset(const AvatarConstant* constant, const TOSMap& tos)
{
    // The constant handed in may live in this avatar's own blocks: it is copied out before they go.
    // The blob is relocatable, so its bytes move as they are.
    AnimationHeapAllocator scratch(kMemTempAlloc);
    uint32_t size = 0;
    AvatarConstant* staged = CopyAvatarConstantBlob(constant, scratch, size);
    m_AvatarAllocator.Release();
    // The old pointer led into the released blocks. Clearing it together with the size means that
    // a null constant or a failed allocation leaves an empty avatar instead of a dangling one.
    m_Avatar = nullptr;
    m_AvatarSize = 0;
    if (staged != nullptr)
    {
        m_AvatarAllocator.AddBlock(size + 15); // one block: the blob and the alignment room the fit test keeps
        void* block = m_AvatarAllocator.Allocate(size, 16);
        if (block != nullptr)
        {
            memcpy(block, staged, size);
            m_Avatar = static_cast<AvatarConstant*>(block);
            m_AvatarSize = size;
        }
        scratch.Deallocate(staged);
    }
    // The caller may pass this avatar's own map, in which case there is nothing to assign.
    if (&tos != &m_TOS)
        m_TOS = tos;
    // Sent last, so receivers see the new constant and names together. It also goes out when the
    // avatar ended up empty.
    NotifyObjectUsers(kOnDidModifyAvatar);
}

// Makes sure a human avatar has one entry per human skeleton node in the index array that maps to
// the avatar skeleton. An array of the right length is kept as it is, without looking at its
// entries.
void Avatar::CheckConsistency()
{
    if (!IsHuman())
        return;
    const Skeleton& humanSkeleton = *m_Avatar->m_Human->m_Skeleton;
    if (m_Avatar->m_HumanSkeletonIndexCount == humanSkeleton.m_Count && !m_Avatar->m_HumanSkeletonIndexArray.IsNull())
        return;
    int32_t* index = AllocateAnimationArray<int32_t>(m_AvatarAllocator, humanSkeleton.m_Count);
    if (index == nullptr)
        return;
    // Without an avatar skeleton there is nothing to match, so each entry is set to -1. The array
    // is attached to the constant only after it has been filled.
    if (!m_Avatar->m_AvatarSkeleton.IsNull())
        SkeletonBuildIndexArray(index, humanSkeleton, *m_Avatar->m_AvatarSkeleton);
    else
        for (uint32_t i = 0; i < humanSkeleton.m_Count; ++i)
            index[i] = -1;
    m_Avatar->m_HumanSkeletonIndexArray = index;
    m_Avatar->m_HumanSkeletonIndexCount = humanSkeleton.m_Count;
}

bool Avatar::HasRootMotion() const
{
    return m_Avatar != nullptr && m_Avatar->m_RootMotionBoneIndex != -1;
}

// A non-human avatar gives 1, which leaves a value multiplied by the scale unchanged.
float Avatar::GetHumanScale() const
{
    return IsHuman() ? m_Avatar->m_Human->m_Scale : 1.0f;
}

// Returns a node of the human skeleton, not of the avatar skeleton. Ids run through body bones,
// then left fingers, then right fingers; the subtraction for the left hand needs its range to
// start right where the body bones end. A hand that is absent gives -1.
int32_t Avatar::GetHumanSkeletonIndex(int32_t humanId) const
{
    const Human* human = IsHuman() ? m_Avatar->m_Human.Get() : nullptr;
    if (human == nullptr || humanId < 0 || humanId >= HumanTrait::kBoneCount)
        return -1;
    if (humanId < kHumanBoneCount)
        return human->m_HumanBoneIndex[humanId];
    if (humanId < HumanTrait::kRightFingerBoneBase)
        return human->m_LeftHand.IsNull() ? -1 : human->m_LeftHand->m_HandBoneIndex[humanId - HumanTrait::kLeftFingerBoneBase];
    return human->m_RightHand.IsNull() ? -1 : human->m_RightHand->m_HandBoneIndex[humanId - HumanTrait::kRightFingerBoneBase];
}

// Goes from bone to node to axes id to axes and gives null as soon as one link is missing or out
// of range. The pointer leads into the live constant, so it must not be kept across SetAsset.
const Axes* Avatar::GetAxes(int32_t humanId) const
{
    const int32_t node = GetHumanSkeletonIndex(humanId);
    if (node < 0)
        return nullptr;
    const Skeleton* skeleton = m_Avatar->m_Human->m_Skeleton.Get();
    if (uint32_t(node) >= skeleton->m_Count || skeleton->m_Node.IsNull())
        return nullptr;
    const int32_t axesId = skeleton->m_Node[node].m_AxesId;
    if (axesId < 0 || uint32_t(axesId) >= skeleton->m_AxesCount || skeleton->m_AxesArray.IsNull())
        return nullptr;
    return &skeleton->m_AxesArray[axesId];
}

float Avatar::GetLeftFeetBottomHeight() const
{
    const Axes* axes = GetAxes(kLeftFoot);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

float Avatar::GetRightFeetBottomHeight() const
{
    const Axes* axes = GetAxes(kRightFoot);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

int32_t Avatar::GetColliderIndex(int32_t humanId) const
{
    const Human* human = HumanOf(m_Avatar, IsHuman());
    // Only body bones have an entry here, so finger ids give -1 although GetHumanSkeletonIndex
    // accepts them.
    if (human == nullptr || humanId < 0 || humanId >= kHumanBoneCount)
        return -1;
    return human->m_ColliderIndex[humanId];
}

bool Avatar::HasCollider(int32_t humanId) const
{
    return GetColliderIndex(humanId) != -1;
}

float Avatar::GetAxisLength(int32_t humanId) const
{
    const Axes* axes = GetAxes(humanId);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

Vector3f Avatar::GetLimitSign(int32_t humanId) const
{
    const Axes* axes = GetAxes(humanId);
    // Bones without axes report a neutral sign of 1 per component.
    if (axes == nullptr)
        return Vector3f(1.0f, 1.0f, 1.0f);
    return Vector3f(axes->m_Sgn.x(), axes->m_Sgn.y(), axes->m_Sgn.z());
}

Quaternionf Avatar::GetPreRotation(int32_t humanId) const
{
    const Axes* axes = GetAxes(humanId);
    return axes != nullptr ? ToQuaternionf(NormalizeRefined(ToQuat(axes->m_PreQ))) : Quaternionf::identity();
}

Quaternionf Avatar::GetPostRotation(int32_t humanId) const
{
    const Axes* axes = GetAxes(humanId);
    return axes != nullptr ? ToQuaternionf(NormalizeRefined(ToQuat(axes->m_PostQ))) : Quaternionf::identity();
}

// Takes one muscle value per component, scales it by the bone's limits and builds the swing and
// twist form for any axes type, unlike GetZYPostQ, which branches on the type.
Quaternionf Avatar::GetZYRoll(int32_t humanId, const Vector3f& uvw) const
{
    const Axes* axes = GetAxes(humanId);
    Quat q = {0.0f, 0.0f, 0.0f, 1.0f};
    if (axes != nullptr)
    {
        const float v[3] = {uvw.x, uvw.y, uvw.z};
        float t[3];
        SignedHalfTangents(*axes, v, t);
        q = ZYRollQuat(t);
    }
    return ToQuaternionf(NormalizeRefined(q));
}

// Removes the twist from a bone's rotation. It moves q into the parent's space and then into the
// axes' space, splits it into three angles, drops the first, rebuilds the rotation and goes back
// out through the same frames, with the post rotation applied at the end. A bone without axes
// gives the identity, not q.
Quaternionf Avatar::GetZYPostQ(int32_t humanId, const Quaternionf& parentQ, const Quaternionf& q) const
{
    const Axes* axes = GetAxes(humanId);
    if (axes == nullptr)
        return ToQuaternionf(NormalizeRefined(Quat{0.0f, 0.0f, 0.0f, 1.0f}));
    const Quat parent = ToQuat(parentQ);
    const Quat pre = ToQuat(axes->m_PreQ);
    const Quat post = ToQuat(axes->m_PostQ);
    const Quat l = NormalizeRefined(Mul(Conj(parent), ToQuat(q)));
    const Quat a = NormalizeRefined(Mul(Mul(Conj(pre), l), post));
    const uint32_t type = axes->m_Type;

    float angles[3];
    if (type == 3)
    {
        // Here s is minus half the sine of the middle angle. A turn of 60 degrees about y, (0,
        // 0.5, 0, 0.866), gives s = -0.433 and an angle of 1.047. Near 0.5 either way the outer
        // two angles turn about the same axis, so the third is fixed at 0.
        const float s = a.x * a.z - a.y * a.w;
        if (s >= 0.499999f)
        {
            angles[0] = std::atan2(a.x * a.w - a.y * a.z, -(a.x * a.z + a.y * a.w));
            angles[1] = -1.5707964f;
            angles[2] = 0.0f;
        }
        else if (s <= -0.499999f)
        {
            angles[0] = std::atan2(a.x * a.y - a.z * a.w, a.w * a.w - 0.5f + a.y * a.y);
            angles[1] = 1.5707964f;
            angles[2] = 0.0f;
        }
        else
        {
            angles[0] = std::atan2(a.y * a.z + a.x * a.w, a.z * a.z + a.w * a.w - 0.5f);
            angles[1] = -std::asin(2.0f * s);
            angles[2] = std::atan2(a.x * a.y + a.z * a.w, a.x * a.x + a.w * a.w - 0.5f);
        }
    }
    else
    {
        // Dividing by w gives half tangents. A half turn has w = 0, and the tiny substitute keeps
        // the division finite.
        const float w = a.w != 0.0f ? a.w : 0.000001f;
        const float X = a.x / w, Y = a.y / w, Z = a.z / w;
        float c[3] = {X, Y, Z};
        if (type == 1)
        {
            // Solves the product in ZYRollQuat for its swing: (1, 0.5, -0.5) gives back 1 / 2 =
            // 0.5 and 0 / 2 = 0. Type 2 is the same with the twist on the other side, hence the
            // swapped signs.
            c[1] = (Y - X * Z) / (1.0f + X * X);
            c[2] = (X * Y + Z) / (1.0f + X * X);
        }
        else if (type == 2)
        {
            c[1] = (Y + X * Z) / (1.0f + X * X);
            c[2] = (Z - X * Y) / (1.0f + X * X);
        }
        for (int i = 0; i < 3; ++i)
            angles[i] = 2.0f * std::atan(c[i] * SignOf(axes->m_Sgn[i]));
    }

    float v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = Project(angles[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]);
    v[0] = 0.0f; // the twist goes

    Quat r;
    if (type == 3)
    {
        const float cX = std::cos(v[0] / 2), sX = std::sin(v[0] / 2);
        const float cY = std::cos(v[1] / 2), sY = std::sin(v[1] / 2);
        const float cZ = std::cos(v[2] / 2), sZ = std::sin(v[2] / 2);
        r = {sX * cY * cZ - cX * sY * sZ, sX * cY * sZ + cX * sY * cZ, cX * cY * sZ - sX * sY * cZ, cX * cY * cZ + sX * sY * sZ};
    }
    else
    {
        float t[3];
        SignedHalfTangents(*axes, v, t);
        if (type == 1)
            r = NormalizeRefined(Quat{t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f});
        else if (type == 2)
            r = NormalizeRefined(Quat{t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1.0f});
        else
            r = NormalizeRefined(Quat{t[0], t[1], t[2], 1.0f});
    }
    // Exactly reverses the step that produced a: the pre rotation goes back on the left and the
    // post rotation comes off on the right.
    const Quat u = NormalizeRefined(Mul(Mul(pre, r), Conj(post)));
    return ToQuaternionf(NormalizeRefined(NormalizeRefined(Mul(Mul(parent, u), post))));
}

// Finds the bone of the muscle, then the one component of its axes that the muscle drives, and
// replaces that component's limits in place. Later queries use the new limits at once, and no
// message is sent. Unknown muscles and bones without axes are ignored.
void Avatar::SetMuscleMinMax(int32_t muscleId, float minDegrees, float maxDegrees)
{
    const int32_t bone = HumanTrait::BoneFromMuscle(muscleId);
    if (bone == -1)
        return;
    const Axes* found = GetAxes(bone);
    if (found == nullptr)
        return;
    Axes& axes = const_cast<Axes&>(*found); // the avatar's own constant
    for (int c = 0; c < 3; ++c)
    {
        if (HumanTrait::MuscleFromBone(bone, c) != muscleId)
            continue;
        // The vectors are unpacked to change one lane and keep the others. The aligned store and
        // load need the 16-byte alignment.
        alignas(16) float mins[4], maxs[4];
        _mm_store_ps(mins, axes.m_Limit.m_Min.v);
        _mm_store_ps(maxs, axes.m_Limit.m_Max.v);
        // Limits are stored in radians: -40 degrees becomes about -0.698.
        mins[c] = minDegrees * 0.017453292f;
        maxs[c] = maxDegrees * 0.017453292f;
        axes.m_Limit.m_Min = float4(_mm_load_ps(mins));
        axes.m_Limit.m_Max = float4(_mm_load_ps(maxs));
        return;
    }
}

void Avatar::SetParameter(int32_t parameterId, float value)
{
    if (!IsHuman())
        return;
    Human& human = *m_Avatar->m_Human;
    // The position in this table is the parameter id, so its order must not change: id 4 writes
    // m_ArmStretch. Ids outside the table are ignored.
    float* const targets[] = {&human.m_ArmTwist,    &human.m_ForeArmTwist, &human.m_UpperLegTwist, &human.m_LegTwist,
                              &human.m_ArmStretch,  &human.m_LegStretch,   &human.m_FeetSpacing};
    if (parameterId >= 0 && parameterId < int32_t(sizeof(targets) / sizeof(targets[0])))
        *targets[parameterId] = value;
}
