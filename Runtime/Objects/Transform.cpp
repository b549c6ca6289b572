/*
 * Keeps each node's pose as a local position, rotation and scale, and works out world poses by
 * walking the parent chain. World matrices are also cached in each transform, so a write has to be
 * followed by a change notice or an invalidation, which runs down the child lists and drops the
 * caches of the whole subtree. The setters share one sequence: stamp the write, convert a world
 * value into the parent's space, store it, then notify unless the variant is a silent one. A scale
 * write also has to refresh the stored scale kind, because the matrix code picks its branch by
 * that kind. Parent links and child lists describe the same tree from both ends; SetParent changes
 * both, and CheckConsistency brings loaded data back into agreement.
 */
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/ResourceImage.h"

KAVRA_IMPLEMENT_SERIALIZE(Transform)

namespace
{
// Used as a limit for quaternion lengths and scale factors, and also for squared axis lengths,
// where it stands for a length of about 0.003.
constexpr float kEpsilon = 1e-5f;
constexpr float kScaleTolerance = 1e-4f;
// One unit in the last place away from the correctly rounded factors, as stored poses expect.
constexpr float kRad2Deg = 57.295776f;
constexpr float kDeg2Rad = 0.017453294f;

// A quaternion too short to divide by becomes the identity. A NaN length fails the comparison and
// is divided through, so CheckConsistency clears non-finite components before it calls this.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < kEpsilon)
        return Quaternionf::identity();
    return q / length;
}

// The axis-angle quaternion of an axis as given (not normalised).
inline Quaternionf AxisRotation(const Vector3f& axis, float angle)
{
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// Each coordinate divided by the matching factor; 0 where the factor is too small to divide by.
inline Vector3f InverseScaleSafe(const Vector3f& v, const Vector3f& scale)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(scale[i]) > kEpsilon ? v[i] / scale[i] : 0.0f;
    return out;
}

// A collapsed axis gives 0 instead of infinity, so an inverse matrix flattens that axis and stays
// finite.
inline float ReciprocalSafe(float s)
{
    return std::fabs(s) > kEpsilon ? 1.0f / s : 0.0f;
}

// An exponent field of all ones marks both infinities and every NaN, so one mask test on the bits
// covers them, whatever the sign.
inline bool IsNonFinite(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

inline void ZeroNonFinite(float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IsNonFinite(values[i]))
            values[i] = 0.0f;
    }
}

// Nested path searches; main thread only.
int32_t s_PathSearchDepth = 0;

// A transform and its ancestors, this transform first; deep chains spill to temporary memory.
class AncestorChain
{
public:
    // Index 0 is the transform itself and the last index is the root, so callers that need parents
    // first count down from size(). The chain must be free of loops, or this walk does not end.
    explicit AncestorChain(const Transform& transform) : m_Spill(kMemTempAlloc)
    {
        for (const Transform* t = &transform; t != nullptr; t = t->GetParent())
        {
            if (m_Count < kInline)
                m_Inline[m_Count] = t;
            else
                m_Spill.push_back(t);
            ++m_Count;
        }
    }
    size_t size() const { return m_Count; }
    const Transform* operator[](size_t i) const { return i < kInline ? m_Inline[i] : m_Spill[i - kInline]; }

private:
    // The first 32 entries live in the object itself; entry 32 is the first one in the spill
    // array, at index 0.
    static constexpr size_t kInline = 32;
    const Transform* m_Inline[kInline];
    dynamic_array<const Transform*> m_Spill;
    size_t m_Count = 0;
};
}

// Sorts a scale into none, uniform or non-uniform, with a mirrored flag for an odd number of
// negative axes. (1, 1, 1) gives no scale, (2, 2, 2) uniform, (-1, 1, 1) non-uniform and mirrored,
// while (-1, -1, 1) has a positive product and is plain non-uniform.
ScaleKind ClassifyScale(const Vector3f& s)
{
    if (std::fabs(s.x - s.y) < kScaleTolerance && std::fabs(s.y - s.z) < kScaleTolerance)
    {
        if (std::fabs(s.x - 1.0f) < kScaleTolerance)
            return kNoScale;
        // Three equal negative factors are reported as non-uniform as well as mirrored, so a
        // uniform kind implies a factor that is not negative.
        return s.x < 0.0f ? (ScaleKind)(kNonUniformScale | kMirroredScale) : kUniformScale;
    }
    return s.x * s.y * s.z < 0.0f ? (ScaleKind)(kNonUniformScale | kMirroredScale) : kNonUniformScale;
}

// Pulls each coordinate that lies within about 0.00001 of a whole number onto it: 2.999995 has the
// fraction 0.999995 and becomes 3, while 2.5 stays. The work is done on the magnitude and the sign
// is put back at the end, so -2.999995 becomes -3.
Vector3f SnapNearIntegers(const Vector3f& value)
{
    Vector3f out = value;
    for (int i = 0; i < 3; ++i)
    {
        const float v = value[i];
        const float magnitude = std::fabs(v);
        // Written as a negated less-than so that NaN, which fails every ordered comparison, takes
        // this exit too. From 2^24 upwards a float has no fraction bits left to snap.
        if (!(magnitude < 16777216.0f)) // 2^24 and above, infinities and NaN stay
            continue;
        if (magnitude < 1.0f / 8388608.0f) // 2^-23
        {
            out[i] = 0.0f;
            continue;
        }
        const float n = std::floor(magnitude);
        const float f = magnitude - n;
        float snapped = magnitude;
        if (f < 1e-5f)
            snapped = n;
        else if (f > 0.99999f)
            snapped = n + 1.0f;
        out[i] = v < 0.0f ? -snapped : snapped;
    }
    return out;
}

// The separator depends on the path so far being non-empty, so an empty first name leaves no
// leading slash: "" followed by "Arm" gives "Arm".
void AppendPathComponent(std::string& path, const char* name)
{
    if (path.empty())
        path = name;
    else
    {
        path += '/';
        path += name;
    }
}

// --- Construction ---

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_LocalPosition(0.0f, 0.0f, 0.0f), m_LocalScale(0.0f, 0.0f, 0.0f),
      m_Children(kMemDynamicArray)
{
    // Creation paths follow with Reset, loading paths fill it.
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    // The stored rotation and scale are all zero at this point, which is no usable pose until one
    // of those two paths has run.
    NoteStructureWrite();
}

Transform::~Transform()
{
    NoteStructureWrite();
}

const char* Transform::GetPPtrTypeName()
{
    return TaggedObjectPtr<Transform>::GetTypeString();
}

// --- Overrides ---

void Transform::Reset()
{
    // The cache flag and the change flag are set by hand because the notice is skipped while the
    // transform has no game object.
    NoteStructureWrite();
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    ClassifyLocalScale();
    m_WorldMatrixValid = 0;
    m_HasChanged = 1;
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged | kParentChanged);
}

void Transform::PostLoad(int32_t mode)
{
    // Loaded values replace the pose without going through a setter, so any cached world matrix in
    // the subtree is dropped here. With the read-from-file bit set, this method neither refreshes
    // the scale kind nor sends a change message.
    NoteStructureWrite();
    Super::PostLoad(mode);
    InvalidateWorldMatrixRecursive();
    if ((mode & kPostLoadReadFromFileBit) == 0)
    {
        ClassifyLocalScale();
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
    }
}

// Reports whether something on the game object handles the change message.
// SupportedMessagesDidChange stores the resulting bit, which lets SendTransformChangedWithoutStamp
// skip building messages nobody receives.
uint32_t Transform::CalculateSupportedMessages()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged))
        return kSupportsTransformChanged;
    return 0;
}

void Transform::SupportedMessagesDidChange(uint32_t mask)
{
    NoteStructureWrite();
    m_WantsChangeMessage = (mask & kSupportsTransformChanged) != 0 ? 1 : 0;
}

// --- Local values ---

void Transform::ClassifyLocalScale()
{
    // Has to run after each write of m_LocalScale: GetLocalMatrix and InverseTransformPoint leave
    // the scale out altogether when the kind says there is none.
    m_LocalScaleKind = ClassifyScale(m_LocalScale);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    NoteWrite();
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

// Stores the rotation exactly as given. The inverse queries use the conjugate as the inverse,
// which holds only for unit quaternions, so a caller with an unnormalised value needs
// SetLocalRotationNormalized.
void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotationNormalized(const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

// The notice carries the position and rotation bits along with the scale bit, so a handler that
// watches only one of those still reacts.
void Transform::SetLocalScale(const Vector3f& scale)
{
    NoteWrite();
    m_LocalScale = scale;
    ClassifyLocalScale();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Writes all three parts before the single notice, so handlers never see a half-updated pose and
// run once instead of three times.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    NoteWrite();
    m_LocalPosition = position;
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalScale = scale;
    ClassifyLocalScale();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// The angles are in degrees and are derived from the quaternion on each call, so they can differ
// from the ones last set while describing the same rotation.
Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRad2Deg;
}

void Transform::SetLocalEulerAngles(const Vector3f& eulerDegrees)
{
    NoteWrite();
    m_LocalRotation = NormalizeSafe(EulerToQuaternion(eulerDegrees * kDeg2Rad));
    SendTransformChanged(kRotationChanged);
}

void Transform::SnapPositionAndScale()
{
    NoteWrite();
    m_LocalScale = SnapNearIntegers(m_LocalScale);
    m_LocalPosition = SnapNearIntegers(m_LocalPosition);
}

// --- World queries ---

Vector3f Transform::GetPosition() const
{
    // Carries the local position up through each ancestor's scale, rotation and translation, in
    // that order; the transform's own scale plays no part. A local (1, 0, 0) under an unrotated
    // parent at (5, 0, 0) with scale 2 gives 1 x 2 + 5 = 7 on x.
    Vector3f p = m_LocalPosition;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
    return p;
}

// Each ancestor's rotation is multiplied on from the left. Scale is ignored, so a mirrored
// ancestor has no influence on the result.
Quaternionf Transform::GetRotation() const
{
    Quaternionf r = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        r = a->m_LocalRotation * r;
    return r;
}

// One walk for both values. They are gathered in locals and written at the end, so the arguments
// may refer to this transform's own data without disturbing the walk.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf r = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
        r = a->m_LocalRotation * r;
    }
    position = p;
    rotation = r;
}

// The same walk as GetPositionAndRotation, with the scale kinds combined on the way. It neither
// reads nor fills the matrix cache.
ScaleKind Transform::GetWorldPositionRotationAndKind(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf r = m_LocalRotation;
    uint32_t kind = m_LocalScaleKind;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
        r = a->m_LocalRotation * r;
        kind = CombineScaleKinds(kind, a->m_LocalScaleKind);
    }
    // Uniform and non-uniform levels can both occur in one chain. The non-uniform flag wins, so
    // the returned kind never carries both.
    if ((kind & kNonUniformScale) != 0)
        kind &= ~(uint32_t)kUniformScale;
    position = p;
    rotation = r;
    return (ScaleKind)kind;
}

// Starts at this transform, not its parent, so here the own scale and rotation do apply; the zero
// point gives the same result as GetPosition.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    for (const Transform* a = this; a != nullptr; a = a->GetParent())
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
    return p;
}

// Undoes the levels in the reverse order of TransformPoint: translation first, then rotation by
// the conjugate, then scale. With a node at (5, 0, 0) and scale 2, the world point (7, 0, 0)
// becomes (7 - 5) / 2 = 1 on x. An axis scaled to 0 yields 0, so such a point does not survive a
// round trip.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // From the root down; a loop instead of recursion so deep hierarchies cannot exhaust the stack.
    AncestorChain chain(*this);
    Vector3f q = point;
    for (size_t i = chain.size(); i > 0; --i)
    {
        const Transform* t = chain[i - 1];
        q = RotateVectorByQuat(Conjugate(t->m_LocalRotation), q - t->m_LocalPosition);
        if (t->m_LocalScaleKind != kNoScale)
            q = InverseScaleSafe(q, t->m_LocalScale);
    }
    return q;
}

// Directions are only rotated: position and scale are left out, so the length is kept for unit
// rotations.
Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// Finds where the origin has to be for localPoint to land on worldTarget, with rotation and scale
// unchanged. If the origin is at x = 10 and the point currently lands at 12, a target of 20 gives
// 20 - 12 + 10 = 18.
Vector3f Transform::PositionPlacingLocalPointAt(const Vector3f& worldTarget, const Vector3f& localPoint) const
{
    return worldTarget - TransformPoint(localPoint) + GetPosition();
}

// --- Matrices ---

ScaleKind Transform::GetLocalMatrix(Matrix4x4f& out) const
{
    // A scale classified as none is dropped entirely, so factors within the tolerance of 1 count
    // as exactly 1 in the matrix.
    if (m_LocalScaleKind == kNoScale)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return (ScaleKind)m_LocalScaleKind;
}

// Turns flags that were ORed together along the chain into the kind to store. An OR cannot tell
// one mirrored level from two that cancel out, so the mirrored bit is cleared and combined afresh
// from here to the root; without that bit no walk is needed.
uint8_t Transform::FinishWorldKind(uint32_t accumulated) const
{
    uint32_t kind = accumulated;
    if ((kind & kMirroredScale) != 0)
    {
        // Some ancestor mirrors: the parity needs the whole chain.
        kind &= ~(uint32_t)kMirroredScale;
        for (const Transform* t = this; t != nullptr; t = t->GetParent())
            kind = CombineScaleKinds(kind, t->m_LocalScaleKind);
    }
    if ((kind & kNonUniformScale) != 0)
        kind &= ~(uint32_t)kUniformScale;
    return (uint8_t)kind;
}

// Builds the world matrix without a fixed-size stack, for chains too long for
// CalculateTransformMatrix. It multiplies ancestors on from the left until it meets one with a
// valid cache or passes the root. Only this transform's cache is filled; the ancestors it walks
// through stay uncached.
uint32_t Transform::CalculateWorldMatrixIterative(Matrix4x4f& out)
{
    if (m_WorldMatrixValid)
    {
        out = m_WorldMatrixCache;
        return m_WorldMatrixKind;
    }
    GetLocalMatrix(out);
    uint32_t accumulated = m_LocalScaleKind;
    Matrix4x4f local, product;
    for (Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        if (a->m_WorldMatrixValid)
        {
            // A cached ancestor matrix already contains everything above it, so the walk ends
            // here.
            MultiplyMatrices3x4(a->m_WorldMatrixCache, out, product);
            out = product;
            accumulated |= a->m_WorldMatrixKind;
            break;
        }
        accumulated |= a->GetLocalMatrix(local);
        MultiplyMatrices3x4(local, out, product);
        out = product;
    }
    m_WorldMatrixCache = out;
    m_WorldMatrixKind = FinishWorldKind(accumulated);
    m_WorldMatrixValid = 1;
    // After a fresh computation these are the raw ORed flags, not the finished kind stored above;
    // the caller keeps ORing them and passes them to FinishWorldKind itself.
    return accumulated;
}

// Returns the cached world matrix or fills it, along with the caches of the uncached ancestors it
// collects. It climbs until it finds a valid cache, the root or the limit, then multiplies back
// down, so siblings queried afterwards find their parent ready. A valid flag may only stay set
// while nothing above has changed, which the downward invalidation takes care of.
ScaleKind Transform::CalculateTransformMatrix(Matrix4x4f& out)
{
    if (m_WorldMatrixValid)
    {
        out = m_WorldMatrixCache;
        return (ScaleKind)m_WorldMatrixKind;
    }

    Transform* stack[kMaxCachedAncestors + 1];
    int count = 0;
    stack[count++] = this;
    Transform* top = GetParent();
    // The test on count keeps the last write at index kMaxCachedAncestors, the final slot of the
    // array.
    while (top != nullptr && !top->m_WorldMatrixValid && count <= kMaxCachedAncestors)
    {
        stack[count++] = top;
        top = top->GetParent();
    }
    uint32_t accumulated = 0;
    // The limit was reached below an uncached ancestor. The call is made to fill that ancestor's
    // cache, which the loop below reads as the parent matrix; the returned copy itself is not
    // needed.
    if (top != nullptr && !top->m_WorldMatrixValid)
    {
        Matrix4x4f ignored;
        accumulated = top->CalculateWorldMatrixIterative(ignored);
    }

    Matrix4x4f local;
    for (int i = count - 1; i >= 0; --i)
    {
        Transform* t = stack[i];
        // Entries run from the child up, so the parent is the next entry, whose cache the previous
        // pass has just filled. The highest entry uses top, which by now is either null or cached.
        Transform* parent = i + 1 < count ? stack[i + 1] : top;
        const uint32_t localKind = t->GetLocalMatrix(local);
        if (parent != nullptr)
        {
            MultiplyMatrices3x4(parent->m_WorldMatrixCache, local, t->m_WorldMatrixCache);
            accumulated |= localKind | parent->m_WorldMatrixKind;
        }
        else
        {
            t->m_WorldMatrixCache = local;
            accumulated |= localKind;
        }
        t->m_WorldMatrixKind = t->FinishWorldKind(accumulated);
        t->m_WorldMatrixValid = 1;
    }
    out = m_WorldMatrixCache;
    return (ScaleKind)m_WorldMatrixKind;
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    CalculateTransformMatrix(m);
    return m;
}

// Walks the whole chain on each call and leaves the cache alone, which is what allows it to be
// const.
Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // M(this) = own inverse x M(parent): built from the root down.
    AncestorChain chain(*this);
    Matrix4x4f m, own, product;
    m.SetIdentity();
    for (size_t i = chain.size(); i > 0; --i)
    {
        const Transform* t = chain[i - 1];
        own.SetTRInverse(t->m_LocalPosition, t->m_LocalRotation);
        if (t->m_LocalScaleKind != kNoScale)
        {
            Matrix4x4f scale, scaled;
            scale.SetScale(Vector3f(ReciprocalSafe(t->m_LocalScale.x), ReciprocalSafe(t->m_LocalScale.y),
                                    ReciprocalSafe(t->m_LocalScale.z)));
            // The reciprocal scale goes on the left so that it is applied last: a point is first
            // moved and rotated into the node's axes and then divided by its scale.
            MultiplyMatrices4x4(scale, own, scaled);
            own = scaled;
        }
        MultiplyMatrices4x4(own, m, product);
        m = product;
    }
    return m;
}

// A rigid matrix from world position and rotation only. The position still reflects the ancestors'
// scales; it is the axes that stay at unit length.
const Matrix4x4f& Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    out.SetTR(position, rotation);
    return out;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f m;
    GetLocalToWorldMatrixNoScale(m);
    return m;
}

ScaleKind Transform::GetLocalToWorldMatrixNoScaleAndKind(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    const ScaleKind kind = GetWorldPositionRotationAndKind(position, rotation);
    out.SetTR(position, rotation);
    return kind;
}

const Matrix4x4f& Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    out.SetTRInverse(position, rotation);
    return out;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Matrix4x4f m;
    GetWorldToLocalMatrixNoScale(m);
    return m;
}

ScaleKind Transform::GetWorldToLocalMatrixNoScaleAndKind(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    const ScaleKind kind = GetWorldPositionRotationAndKind(position, rotation);
    out.SetTRInverse(position, rotation);
    return kind;
}

// Isolates the scale part of the world matrix: with world = TR x S, multiplying by the inverse of
// TR leaves S, including any skew from rotated children under non-uniform parents. Chains without
// scale get the identity and skip that work.
ScaleKind Transform::GetWorldScaleMatrix(Matrix4x4f& out)
{
    Matrix4x4f world;
    const ScaleKind kind = CalculateTransformMatrix(world);
    if ((kind & (kUniformScale | kNonUniformScale)) == 0)
    {
        out.SetIdentity();
        return kind;
    }
    Matrix4x4f inverseTR;
    GetWorldToLocalMatrixNoScale(inverseTR);
    MultiplyMatrices4x4(inverseTR, world, out);
    // The two translations cancel except for rounding, so the remainder is cleared to leave a pure
    // scale matrix.
    out[12] = out[13] = out[14] = 0.0f;
    return kind;
}

// Splits the world matrix according to the kind of scale. Without non-uniform scale, matrix keeps
// the full transform, scaleMatrix is the identity and uniformScale is the product of the x
// factors, such as 2 x 3 = 6 for two levels. With it, matrix holds only position and rotation,
// scaleMatrix holds the rest and uniformScale is 1.
ScaleKind Transform::CalculateWorldMatrixSplitScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix,
                                                    float& uniformScale) const
{
    uniformScale = m_LocalScale.x;
    uint32_t kind = GetLocalMatrix(matrix);
    Matrix4x4f local, product;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        uniformScale *= a->m_LocalScale.x;
        const uint32_t ancestorKind = a->GetLocalMatrix(local);
        MultiplyMatrices4x4(local, matrix, product);
        matrix = product;
        kind = CombineScaleKinds(kind, ancestorKind);
    }
    if ((kind & kNonUniformScale) != 0)
        kind &= ~(uint32_t)kUniformScale;

    if ((kind & kNonUniformScale) == 0)
    {
        scaleMatrix.SetIdentity();
        return (ScaleKind)kind;
    }
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f inverseTR;
    inverseTR.SetTRInverse(position, rotation);
    MultiplyMatrices4x4(inverseTR, matrix, scaleMatrix);
    scaleMatrix[12] = scaleMatrix[13] = scaleMatrix[14] = 0.0f;
    matrix.SetTR(position, rotation);
    uniformScale = 1.0f;
    return (ScaleKind)kind;
}

// Multiplies rotation times scale for each level from the root down, without translations. Keeping
// a full 3x3 matrix preserves the skew that a single scale vector could not express.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    AncestorChain chain(*this);
    Matrix3x3f m, local;
    m.SetIdentity();
    for (size_t i = chain.size(); i > 0; --i)
    {
        const Transform* t = chain[i - 1];
        QuaternionToMatrix3x3(t->m_LocalRotation, local);
        local.Scale(t->m_LocalScale);
        m *= local;
    }
    return m;
}

// Removes the world rotation from the product of GetWorldRotationAndScale. The diagonal then holds
// the scale along the transform's own axes, and the other elements hold skew.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(Conjugate(GetRotation()), m);
    m *= GetWorldRotationAndScale();
    return m;
}

// Keeps only the diagonal of GetWorldScale, so the result is exact when there is no skew and an
// approximation otherwise.
Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f m = GetWorldScale();
    return Vector3f(m[0], m[4], m[8]);
}

// --- World setters ---

Vector3f Transform::WorldToParentPosition(const Vector3f& position) const
{
    const Transform* parent = GetParent();
    return parent != nullptr ? parent->InverseTransformPoint(position) : position;
}

// Solves world = parentWorld x local for the local rotation by multiplying with the parent's
// conjugate from the left. Without a parent, world and local space are the same.
Quaternionf Transform::WorldToParentRotation(const Quaternionf& rotation) const
{
    const Transform* parent = GetParent();
    return parent != nullptr ? Conjugate(parent->GetRotation()) * rotation : rotation;
}

void Transform::SetPosition(const Vector3f& position)
{
    NoteWrite();
    m_LocalPosition = WorldToParentPosition(position);
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalRotation = WorldToParentRotation(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetRotationNormalized(const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalRotation = NormalizeSafe(WorldToParentRotation(rotation));
    SendTransformChanged(kRotationChanged);
}

// Both conversions depend on the parent alone, not on this transform's own values, so the order of
// the two assignments does not matter.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalPosition = WorldToParentPosition(position);
    m_LocalRotation = WorldToParentRotation(rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetPositionAndRotationNormalized(const Vector3f& position, const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalPosition = WorldToParentPosition(position);
    m_LocalRotation = NormalizeSafe(WorldToParentRotation(rotation));
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// The silent setters leave the cached matrices and the change flag as they are. A matrix that was
// already cached, here or in a descendant, keeps being returned until SendTransformChanged or an
// invalidation follows.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    NoteWrite();
    m_LocalPosition = WorldToParentPosition(position);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalRotation = WorldToParentRotation(rotation);
}

// Normalises the local rotation although the name does not say so; the Raw variant below is the
// one that stores the converted value unchanged.
void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalPosition = WorldToParentPosition(position);
    m_LocalRotation = NormalizeSafe(WorldToParentRotation(rotation));
}

void Transform::SetPositionAndRotationRawWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    NoteWrite();
    m_LocalPosition = WorldToParentPosition(position);
    m_LocalRotation = WorldToParentRotation(rotation);
}

// Moves the transform without turning or scaling it, so that localPoint ends up at worldTarget.
void Transform::MoveLocalPointToWorldPoint(const Vector3f& worldTarget, const Vector3f& localPoint)
{
    NoteWrite();
    m_LocalPosition = WorldToParentPosition(PositionPlacingLocalPointAt(worldTarget, localPoint));
    SendTransformChanged(kPositionChanged);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    NoteWrite();
    // With the own scale at 1, the product below contains only the ancestors and the own rotation.
    // Its inverse times the wanted matrix is therefore the local scale: under a parent scaled by
    // 2, a wanted 6 gives 3. The local rotation has to be final before this call, since it is part
    // of that product.
    m_LocalScale = Vector3f::one;
    Matrix3x3f m = GetWorldRotationAndScale();
    m.Invert();
    m *= worldRotationAndScale;
    // Only the diagonal fits into a scale vector; skew that the ancestors would require is
    // dropped.
    m_LocalScale = Vector3f(m[0], m[4], m[8]);
    ClassifyLocalScale();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// Turns by angle radians around an axis given in world space. The axis is brought into the
// transform's own space, and the turn is then multiplied on from the right, which matches turning
// in world space.
void Transform::RotateAroundWorldAxis(const Vector3f& axis, float angle)
{
    NoteWrite();
    const Vector3f local = RotateVectorByQuat(Conjugate(GetRotation()), axis);
    // The negated comparison rejects a NaN axis as well as one that is too short to normalise. The
    // rotation then stays as it is and no notice is sent.
    if (!(SqrMagnitude(local) > kEpsilon))
        return;
    m_LocalRotation = Normalize(m_LocalRotation * AxisRotation(Normalize(local), angle));
    SendTransformChanged(kRotationChanged);
}

// The axis is already in the parent's space, the space the local rotation is expressed in, so the
// turn is multiplied on from the left without any conversion.
void Transform::RotateAroundParentAxis(const Vector3f& axis, float angle)
{
    NoteWrite();
    if (!(SqrMagnitude(axis) > kEpsilon))
        return;
    m_LocalRotation = Normalize(AxisRotation(Normalize(axis), angle) * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

// The axis length is used as it comes and alters the angle. With a length of 2 and an angle of 60
// degrees in radians, the half-angle sine 0.5 is doubled to 1 against a cosine of 0.866, and after
// normalising the turn is about 98 degrees. Callers pass a unit axis to get the stated angle.
void Transform::RotateAroundWorldAxisRaw(const Vector3f& axis, float angle)
{
    NoteWrite();
    const Vector3f local = RotateVectorByQuat(Conjugate(GetRotation()), axis);
    m_LocalRotation = Normalize(m_LocalRotation * AxisRotation(local, angle));
    SendTransformChanged(kRotationChanged);
}

// Expects a unit axis, as RotateAroundWorldAxisRaw does, but in the parent's space.
void Transform::RotateAroundParentAxisRaw(const Vector3f& axis, float angle)
{
    NoteWrite();
    m_LocalRotation = Normalize(AxisRotation(axis, angle) * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

// --- Notices ---

void Transform::SendTransformChanged(uint32_t mask)
{
    // The stamp in this transform covers the subtree: a reader walks up from below.
    NoteWrite();
    SendTransformChangedWithoutStamp(mask);
}

// Visits this transform first and then its descendants, dropping each cached matrix and setting
// each change flag. The parent bit travels down with the mask, so each descendant's game object
// refreshes its activation after a reparenting.
void Transform::SendTransformChangedWithoutStamp(uint32_t mask)
{
    // Comes before the message, so that a handler asking for this transform's world matrix gets a
    // newly built one.
    m_WorldMatrixValid = 0;
    m_HasChanged = 1;
    if (m_WantsChangeMessage || (mask & kParentChanged) != 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            if (m_WantsChangeMessage)
            {
                MessageData data;
                data.SetInt((int32_t)mask);
                gameObject->SendMessageToComponents(kOnTransformChanged, data);
            }
            if ((mask & kParentChanged) != 0)
                gameObject->RefreshActivation();
        }
    }
    // A handler may change the hierarchy: the count is re-read.
    const uint32_t childMask = mask | kPositionChanged;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->SendTransformChangedWithoutStamp(childMask);
    }
}

void Transform::InvalidateWorldMatrixRecursive()
{
    NoteWrite();
    InvalidateWorldMatrixWithoutStamp();
}

// The quiet counterpart of SendTransformChangedWithoutStamp: it drops caches and sets change flags
// throughout the subtree, but sends no messages and does not touch activation.
void Transform::InvalidateWorldMatrixWithoutStamp()
{
    m_WorldMatrixValid = 0;
    m_HasChanged = 1;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->InvalidateWorldMatrixWithoutStamp();
    }
}

// --- Loading ---

void Transform::MakeChildListExact()
{
    // Gives back spare capacity by copying into a list reserved at the exact size and swapping;
    // the old storage goes away with the local list. A list that does not own its storage, or has
    // no spare room, is left alone.
    NoteStructureWrite();
    if (!m_Children.owns_data() || m_Children.capacity() == m_Children.size())
        return;
    TransformComList exact(kMemDynamicArray);
    exact.reserve(m_Children.size());
    exact.assign(m_Children.begin(), m_Children.end());
    m_Children.swap(exact);
}

// Returns false before reading anything when no resource image is active, so the caller can still
// read the list in the ordinary way. True means the count and offset were consumed, even if the
// list ends up empty.
bool Transform::ReadChildrenFromResourceImage(DirectReader& transfer)
{
    CachedReader& cache = transfer.GetCachedReader();
    if (cache.GetActiveResourceImage() == nullptr)
        return false;
    uint32_t count = 0;
    uint32_t offset = 0;
    cache.Read(count);
    cache.Read(offset);
    // The image holds the stored 32-bit link words; the in-memory links are wider here, so they are
    // copied out. Only tagged instance IDs are taken: any other word from a file is no valid link.
    const uint8_t* words = static_cast<const uint8_t*>(cache.FetchResourceImageData(offset, (uint64_t)count * 4));
    cache.ClearActiveResourceImage();
    m_Children.clear();
    if (words == nullptr)
        return true;
    // The list gets its full length with null links first, so a rejected word leaves a null entry
    // and the later entries keep their positions. CheckConsistency removes the null ones.
    m_Children.resize_initialized(count, TaggedObjectPtr<Transform>());
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t word;
        memcpy(&word, words + (size_t)i * 4, 4);
        // The low bit is the tag and the remaining bits are the ID: 0x2B is accepted as ID 0x2A,
        // while 1 carries the tag without an ID and 0x2A has no tag, so both are skipped.
        if ((word & 1u) != 0 && (word & ~1u) != 0)
            m_Children[i].SetInstanceID((int32_t)(word & ~1u));
    }
    return true;
}

void Transform::RepairParentCycle()
{
    // Must come before other walks up the chain, which would never end in a loop. The transform is
    // detached only if it is itself part of the loop; a loop further up is left to its own
    // members.
    NoteStructureWrite();
    // Floyd's walk: the chain either ends or loops; only a loop through this transform is ours.
    Transform* slow = GetParent();
    Transform* fast = slow;
    while (fast != nullptr)
    {
        fast = fast->GetParent();
        if (fast == nullptr)
            return;
        // The fast pointer takes two steps for each step of the slow one, so inside a loop it
        // catches up with it and both stop on a member of that loop.
        fast = fast->GetParent();
        slow = slow->GetParent();
        if (fast != nullptr && fast == slow)
            break;
    }
    if (fast == nullptr)
        return;
    bool throughThis = false;
    // Goes around the loop exactly once from the meeting point; the test is at the end because the
    // start and the stop are the same node.
    Transform* t = slow;
    do
    {
        if (t == this)
            throughThis = true;
        t = t->GetParent();
    } while (t != slow);
    if (!throughThis)
        return;
    ErrorStringObject("CheckConsistency: Transform parent chain loops back to itself; detached from its parent",
                      GetInstanceID());
    // The father's child list is cleaned first, because UnlinkFromFather finds that list through
    // m_Father.
    UnlinkFromFather();
    m_Father = nullptr;
}

// Sorts a copy of the child pointers so that equal ones become neighbours, which leaves the real
// child order untouched. Up to 64 children need no heap allocation, and links that do not resolve
// are left out.
bool Transform::HasRepeatedChild()
{
    constexpr size_t kOnStack = 64;
    Transform* onStack[kOnStack];
    std::vector<Transform*> onHeap;
    Transform** children = onStack;
    if (m_Children.size() > kOnStack)
    {
        onHeap.resize(m_Children.size());
        children = onHeap.data();
    }
    size_t count = 0;
    for (TaggedObjectPtr<Transform>& child : m_Children)
        if (Transform* target = child.Get())
            children[count++] = target;
    std::sort(children, children + count);
    return std::adjacent_find(children, children + count) != children + count;
}

// Repairs values and links in a fixed order: finite numbers, unit rotation, a parent chain without
// loops, presence in the father's list, then the child list. Afterwards each listed child
// resolves, names this transform as its parent and appears once.
void Transform::CheckConsistency()
{
    NoteStructureWrite();
    Super::CheckConsistency();

    // Runs before the normalisation: a rotation of nothing but NaN becomes all zero, and
    // NormalizeSafe then turns that into the identity.
    ZeroNonFinite(m_LocalRotation.GetPtr(), 4);
    ZeroNonFinite(m_LocalPosition.GetPtr(), 3);
    ZeroNonFinite(m_LocalScale.GetPtr(), 3);
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    RepairParentCycle();

    // The child's own parent link decides. If the father does not list this transform, it is
    // appended at the end.
    if (Transform* father = GetParent())
    {
        if (father->FindChild(this) == father->end())
            father->m_Children.push_back(TaggedObjectPtr<Transform>(this));
    }

    // The loop below reads each child in turn, and a level's parent has dozens: their map slots,
    // then the children themselves, are fetched together first so that the misses overlap. They
    // are resolved in the order the loop would resolve them.
    if (m_Children.size() > 1)
    {
        for (TaggedObjectPtr<Transform>& child : m_Children)
            if (!child.IsResolved())
                Object::PrefetchInstanceID(child.GetInstanceID());
        for (TaggedObjectPtr<Transform>& child : m_Children)
            if (Transform* target = child.Get())
                __builtin_prefetch(&target->m_Father);
    }

    // Every child is resolved now. A list without a repeated child (the rule) needs none of the
    // loop's search for repeats, which is quadratic in a parent's dozens of children.
    const bool mayRepeat = m_Children.size() > 1 && HasRepeatedChild();
    // The index moves on only past a child that is kept, since an erase shifts the next child into
    // the current slot.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
            continue;
        }
        if (child->GetParent() != this)
        {
            m_Children.erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        // The first occurrence keeps its place and later ones go: A, B, A becomes A, B. The error
        // is reported once per child, however many repeats were removed.
        bool removed = false;
        for (size_t j = i + 1; mayRepeat && j < m_Children.size();)
        {
            if (m_Children[j].Get() == child)
            {
                m_Children.erase(m_Children.begin() + j);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed "
                              "extraneous links from parent",
                              child->GetInstanceID());
        ++i;
    }
}

// --- Hierarchy ---

bool Transform::SetParent(Transform* newParent, int32_t options)
{
    // Every refusal below comes before the first change to a link, so a false result leaves the
    // hierarchy and pose as they were. A null newParent makes this transform a root.
    NoteStructureWrite();
    GameObject* gameObject = GetGameObjectPtr();
    GameObject* newParentGameObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    if ((gameObject != nullptr && gameObject->IsDestroying()) ||
        (newParentGameObject != nullptr && newParentGameObject->IsDestroying()))
        return false;

    Transform* oldParent = GetParent();
    GameObject* oldParentGameObject = oldParent != nullptr ? oldParent->GetGameObjectPtr() : nullptr;
    if ((oldParentGameObject != nullptr && oldParentGameObject->IsActivationBusy()) ||
        (newParentGameObject != nullptr && newParentGameObject->IsActivationBusy()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.",
                          GetInstanceID());
        return false;
    }

    // Walks up from the new parent to rule out a loop; this covers both the transform itself and
    // its descendants as the new parent.
    for (const Transform* t = newParent; t != nullptr; t = t->GetParent())
    {
        if (t == this)
            return false;
    }

    if ((options & kAllowInPrefab) == 0 && (IsPrefabParent() || (newParent != nullptr && newParent->IsPrefabParent())))
    {
        ErrorStringObject("Setting the parent of a transform which resides in a prefab is disabled to prevent data "
                          "corruption.",
                          0);
        return false;
    }

    // Read before the links change, because both results depend on the old chain of ancestors.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    // Both child lists and m_Father change together, before any notice lets handlers look at the
    // hierarchy. Setting the same parent again moves the transform to the end of its siblings.
    if (oldParent != nullptr)
        oldParent->EraseChild(this);
    if (newParent != nullptr)
        newParent->m_Children.push_back(TaggedObjectPtr<Transform>(this));
    m_Father = newParent;

    if ((options & kNoNotification) == 0)
    {
        if ((options & kKeepWorldPose) != 0)
        {
            // The rotation goes first because SetWorldRotationAndScale solves for the scale with
            // the local rotation already in place. All of these steps convert through the new
            // parent, so they need m_Father set.
            SetRotationNormalized(worldRotation);
            m_LocalPosition = newParent != nullptr ? newParent->InverseTransformPoint(worldPosition) : worldPosition;
            SendTransformChanged(kPositionChanged);
            SetWorldRotationAndScale(worldRotationAndScale);
            SendTransformChanged(kParentChanged);
        }
        else
            SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged | kParentChanged);
    }
    // With kNoNotification this is the only step that drops the cached matrices below. In that
    // case the local values stay as they are, even if kKeepWorldPose is also given.
    InvalidateWorldMatrixRecursive();
    return true;
}

// Removes this transform from its father's child list but leaves m_Father set, so the caller has
// to clear or replace it.
void Transform::UnlinkFromFather()
{
    NoteStructureWrite();
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    TransformComList& siblings = father->m_Children;
    // Checking the last entry first avoids the linear search when children are removed from the
    // back.
    if (!siblings.empty() && siblings.back().Get() == this)
    {
        siblings.pop_back();
        return;
    }
    father->EraseChild(this);
}

// Changes this transform's list only; the child's own parent link is not touched. A child that is
// not listed is ignored.
void Transform::EraseChild(Transform* child)
{
    NoteStructureWrite();
    iterator i = FindChild(child);
    if (i != m_Children.end())
        m_Children.erase(i);
}

Transform::iterator Transform::FindChild(const Transform* child)
{
    for (iterator i = m_Children.begin(); i != m_Children.end(); ++i)
    {
        if (i->Get() == child)
            return i;
    }
    return m_Children.end();
}

void Transform::ReleaseChildren()
{
    // Clears the parent link of the children that still point here and leaves those with another
    // parent alone. The child list itself keeps its entries.
    NoteStructureWrite();
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (child != nullptr && child->GetParent() == this)
            child->m_Father = nullptr;
    }
}

// A transform counts as a child of itself, and any ancestor matches, not just the direct parent.
bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t != nullptr; t = t->GetParent())
    {
        if (t == &other)
            return true;
    }
    return false;
}

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (Transform* parent = t->GetParent())
        t = parent;
    return *t;
}

// Counts the ancestors, so a root has depth 0.
int32_t Transform::GetDepth() const
{
    int32_t depth = 0;
    for (const Transform* t = GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

// --- Search ---

Transform* Transform::FindChildByPath(const char* path)
{
    // The counter is shared by all nested searches, including those that go through the scene
    // lists, so it bounds the recursion as a whole. Beyond the limit the search reports nothing
    // found. The decrement must be reached on every path, or later searches would start with less
    // room.
    ++s_PathSearchDepth;
    Transform* result = s_PathSearchDepth <= kMaxPathSearchDepth ? FindChildByPathImpl(path) : nullptr;
    --s_PathSearchDepth;
    return result;
}

Transform* Transform::FindChildByPathImpl(const char* path)
{
    // An empty rest means the path is used up, so "Arm/" finds the same transform as "Arm".
    if (path == nullptr || path[0] == '\0')
        return this;
    const char* slash = strchr(path, '/');
    const size_t length = slash != nullptr ? (size_t)(slash - path) : strlen(path);

    // Only ".." on its own or followed by a slash means the parent; a name such as "..Arm" falls
    // through to the ordinary child lookup.
    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '/')
        {
            Transform* parent = GetParent();
            return parent != nullptr ? parent->FindChildByPath(path + 3) : nullptr;
        }
        if (path[2] == '\0')
            return GetParent();
    }
    // A leading slash leaves this transform behind and searches the scene from its roots.
    if (path[0] == '/')
        return FindTransformByScenePath(path);

    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
            continue;
        GameObject* childObject = child->GetGameObjectPtr();
        if (childObject == nullptr)
            continue;
        const char* name = childObject->GetName();
        // The lengths are compared as well, so that "Arm" does not match a child called "Armor".
        if (strlen(name) != length || strncmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // Siblings may share a name. If the rest of the path fails below this one, the loop goes
        // on to the next match instead of giving up.
        if (Transform* found = child->FindChildByPath(slash + 1))
            return found;
    }
    return nullptr;
}

namespace
{
// Matches the object's whole name against the start of the path and resolves the rest below it. A
// name that contains a slash can match here, unlike in the child lookup, which cuts the path at
// the first slash. Both the direct match and a deeper one have to be active to be returned.
Transform* MatchGameObjectPath(GameObject& gameObject, const char* path, bool rootOnly)
{
    const char* name = gameObject.GetName();
    const size_t length = strlen(name);
    if (strncmp(path, name, length) != 0 || (path[length] != '/' && path[length] != '\0'))
        return nullptr;
    const char* rest = path[length] == '/' ? path + length + 1 : path + length;
    Transform* transform = AsTransform(gameObject.QueryComponentExactTypeImplementation(ClassID_Transform));
    if (transform == nullptr || (rootOnly && transform->GetParent() != nullptr))
        return nullptr;
    if (rest[0] == '\0')
        return gameObject.IsActive() ? transform : nullptr;
    Transform* found = transform->FindChildByPath(rest);
    if (found == nullptr)
        return nullptr;
    GameObject* foundObject = found->GetGameObjectPtr();
    return foundObject != nullptr && foundObject->IsActive() ? found : nullptr;
}

Transform* SearchActiveList(GameObjectListNode& head, const char* path, bool rootOnly)
{
    // From the back (the earliest entry) to the front.
    for (GameObjectListNode* node = head.prev; node != &head;)
    {
        // Remembered before the match is tried, so the step to the next node does not read the
        // current one again.
        GameObjectListNode* previous = node->prev;
        if (Transform* found = MatchGameObjectPath(*node->owner, path, rootOnly))
            return found;
        node = previous;
    }
    return nullptr;
}
}

// With a leading slash, only objects without a parent can match the first name; otherwise an
// active object at any depth can. The tagged list is searched completely before the untagged one,
// so a tagged match wins over an untagged one. A lone "/" finds nothing.
Transform* FindTransformByScenePath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool rootOnly = path[0] == '/';
    if (rootOnly)
        ++path;
    if (path[0] == '\0')
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    if (Transform* found = SearchActiveList(lists->tagged, path, rootOnly))
        return found;
    return SearchActiveList(lists->untagged, path, rootOnly);
}

// Depth first, starting with this transform itself: a match deep under the first child is found
// before the second child is looked at. Inactive objects match too, and a transform without a game
// object is passed over while its children are still searched.
Transform* Transform::FindDescendantByName(const char* name)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && strcmp(gameObject->GetName(), name) == 0)
        return this;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
            continue;
        if (Transform* found = child->FindDescendantByName(name))
            return found;
    }
    return nullptr;
}

// The ancestor's own name is left out: for Hand under Arm under Body, the path from Body is
// "Arm/Hand". A null ancestor, or one that is not on the chain, gives the path from the root, and
// passing this transform itself gives an empty string.
std::string Transform::BuildPathFromAncestor(const Transform* ancestor)
{
    // Names bottom-up, then joined top-down.
    std::string path;
    dynamic_array<const char*> names(kMemTempAlloc);
    for (Transform* t = this; t != nullptr && t != ancestor; t = t->GetParent())
    {
        GameObject* gameObject = t->GetGameObjectPtr();
        names.push_back(gameObject != nullptr ? gameObject->GetName() : "");
    }
    for (size_t i = names.size(); i > 0; --i)
        AppendPathComponent(path, names[i - 1]);
    return path;
}

// Delivers to this transform's object before its children, with the same data object handed on
// throughout, so a change one handler makes to it is seen by the next. The child count is read
// again on each pass because handlers may alter the list.
void Transform::SendMessageToHierarchy(const MessageDescriptor& descriptor, MessageData& data)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessageToComponents(descriptor, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
            child->SendMessageToHierarchy(descriptor, data);
    }
}
