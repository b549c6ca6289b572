#pragma once
// Every game object's place in the scene: a local rotation, position and scale relative to the
// parent transform, the parent link and the ordered children. World positions and rotations are
// walked up the parent chain on demand; the local-to-world matrix is cached per transform and
// invalidated by change notices, which also tell interested components that the pose changed.
#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/SceneWriteStamp.h"
#include "Runtime/Objects/TaggedObjectPtr.h"
#include "Runtime/Serialization/TransferFlags.h"

struct MessageDescriptor;
struct MessageData;

// Scale classification of a transform's local scale or of a world matrix (flags).
enum ScaleKind : uint8_t
{
    kNoScale = 0,
    // All three factors equal, not 1.
    kUniformScale = 1,
    kNonUniformScale = 2,
    // An odd number of negative factors; only ever together with kNonUniformScale.
    kMirroredScale = 4,
};

// The bits of a change notice.
enum TransformChangeMask : uint32_t
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kParentChanged = 0x20,
};

// Options of Transform::SetParent.
enum SetParentOptions : int32_t
{
    // Recompute the local values so that the world pose stays what it was.
    kKeepWorldPose = 1,
    kAllowInPrefab = 4,
    // No change notice; the local values stay (the world pose follows the new parent).
    kNoNotification = 8,
};

class Transform : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Transform, Component)
    KAVRA_DECLARE_SERIALIZE(Transform)

public:
    typedef dynamic_array<TaggedObjectPtr<Transform>> TransformComList;
    typedef TransformComList::iterator iterator;

    // The bit of this class in a game object's supported-message mask.
    static constexpr uint32_t kSupportsTransformChanged = 8;
    // Stacked ancestors before the matrix cache falls back to the iterative walk.
    static constexpr int kMaxCachedAncestors = 30;
    // Nested path searches allowed.
    static constexpr int kMaxPathSearchDepth = 2000;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    // --- Object and Component overrides ---
    // Invalidates the subtree; unless bit 0 of mode is set, re-classifies the scale and notices 11.
    void PostLoad(int32_t mode) override;
    // Repairs loaded data: non-finite numbers, zero rotations, the parent and child links.
    void CheckConsistency() override;
    // Identity pose; notice 0x2B only when the transform has a game object.
    void Reset() override;
    uint32_t CalculateSupportedMessages() override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    // --- Local values ---
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    // Stored unchanged.
    void SetLocalRotation(const Quaternionf& rotation);
    // Normalised first (identity when shorter than 1e-5).
    void SetLocalRotationNormalized(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Degrees.
    Vector3f GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3f& eulerDegrees);
    void ClassifyLocalScale();
    ScaleKind GetLocalScaleKind() const { return (ScaleKind)m_LocalScaleKind; }
    // Snaps the scale, then the position, to near integers; no classification, no notice.
    void SnapPositionAndScale();

    // --- World queries (walk the chain; no matrix cache) ---
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    ScaleKind GetWorldPositionRotationAndKind(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    // The position that puts localPoint at worldTarget.
    Vector3f PositionPlacingLocalPointAt(const Vector3f& worldTarget, const Vector3f& localPoint) const;

    // --- Matrices ---
    // The cached local-to-world matrix, filled top-down for uncached ancestors.
    ScaleKind CalculateTransformMatrix(Matrix4x4f& out);
    Matrix4x4f GetLocalToWorldMatrix();
    // Uncached.
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    const Matrix4x4f& GetLocalToWorldMatrixNoScale(Matrix4x4f& out) const;
    ScaleKind GetLocalToWorldMatrixNoScaleAndKind(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    const Matrix4x4f& GetWorldToLocalMatrixNoScale(Matrix4x4f& out) const;
    ScaleKind GetWorldToLocalMatrixNoScaleAndKind(Matrix4x4f& out) const;
    ScaleKind GetLocalMatrix(Matrix4x4f& out) const;
    ScaleKind GetWorldScaleMatrix(Matrix4x4f& out);
    ScaleKind CalculateWorldMatrixSplitScale(Matrix4x4f& matrix, Matrix4x4f& scaleMatrix, float& uniformScale) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    // Exact only without shear.
    Vector3f GetWorldScaleLossy() const;

    // --- World setters ---
    void SetPosition(const Vector3f& position);
    // Not normalised.
    void SetRotation(const Quaternionf& rotation);
    void SetRotationNormalized(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationNormalized(const Vector3f& position, const Quaternionf& rotation);
    // No notice: the cache stays flagged valid until the caller notices or invalidates.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationRawWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void MoveLocalPointToWorldPoint(const Vector3f& worldTarget, const Vector3f& localPoint);
    // Changes only the local scale.
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    // Angles in radians.
    void RotateAroundWorldAxis(const Vector3f& axis, float angle);
    void RotateAroundParentAxis(const Vector3f& axis, float angle);
    void RotateAroundWorldAxisRaw(const Vector3f& axis, float angle);
    void RotateAroundParentAxisRaw(const Vector3f& axis, float angle);

    // --- Notices ---
    // Invalidates this transform, tells its components, then its children with mask | 1.
    void SendTransformChanged(uint32_t mask);
    // Invalidates the subtree without telling anyone.
    void InvalidateWorldMatrixRecursive();
    bool GetHasChanged() const { return m_HasChanged != 0; }
    void SetHasChanged(bool changed) { m_HasChanged = changed ? 1 : 0; }
    bool IsWorldMatrixValid() const { return m_WorldMatrixValid != 0; }
    bool WantsChangeMessage() const { return m_WantsChangeMessage != 0; }

    // Every write of the pose, parent or children moves the scene's write stamp on; a pose write
    // also leaves the stamp's low 32 bits in the transform it wrote.
    void NoteWrite() { m_WriteStamp = (uint32_t)NoteSceneWrite(); }
    // For writers that set the local values directly: the stamp NoteSceneWrite gave them.
    void SetWriteStamp(uint64_t stamp) { m_WriteStamp = (uint32_t)stamp; }
    // True when no pose write reached this transform or an ancestor after the reading of the
    // scene's stamp that gave stamp, which must lie less than 2^31 readings back (the transforms
    // keep 32 bits; one written before it compares either way). The parent links are the
    // caller's to know unchanged (the structure stamp): re-parenting, loads and repairs leave no
    // stamp in the transforms.
    bool PoseUnwrittenSince(uint64_t stamp)
    {
        const uint32_t since = (uint32_t)stamp;
        for (Transform* t = this; t != nullptr; t = t->GetParent())
            if ((int32_t)(t->m_WriteStamp - since) > 0)
                return false;
        return true;
    }
    // Parent, children, creation, load: the structure's stamp moves too.
    static void NoteStructureWrite() { NoteSceneStructureWrite(); }

    // --- Hierarchy ---
    Transform* GetParent() const { return const_cast<TaggedObjectPtr<Transform>&>(m_Father).Get(); }
    int32_t GetChildrenCount() const { return (int32_t)m_Children.size(); }
    Transform& GetChild(int32_t index) { return *m_Children[index].Get(); }
    Transform* GetChildPtr(int32_t index) { return m_Children[index].Get(); }
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }
    // Raw access for loading, cloning and repairs: no notices, no invariants kept.
    TransformComList& GetChildrenInternal()
    {
        NoteStructureWrite();
        return m_Children;
    }
    TaggedObjectPtr<Transform>& GetFatherLinkInternal()
    {
        NoteStructureWrite();
        return m_Father;
    }
    // Sets m_Father only (the parent's child list is not touched).
    void SetFatherInternal(Transform* father)
    {
        NoteStructureWrite();
        m_Father = father;
    }

    // Re-parents; newParent may be null. True when the link was changed.
    bool SetParent(Transform* newParent, int32_t options = kKeepWorldPose);
    // Removes this transform from its parent's child list; m_Father is left as it is.
    void UnlinkFromFather();
    // Removes the first occurrence, keeping the order of the rest.
    void EraseChild(Transform* child);
    // The first occurrence, or end().
    iterator FindChild(const Transform* child);
    // Clears m_Father on every child that names this transform; m_Children is left as it is.
    void ReleaseChildren();
    // True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    Transform& GetRoot();
    int32_t GetDepth() const;

    // --- Search ---
    // "/"-separated game-object names; ".." is the parent; a leading "/" searches the scene roots.
    Transform* FindChildByPath(const char* path);
    // Depth-first, pre-order, this transform first.
    Transform* FindDescendantByName(const char* name);
    std::string BuildPathFromAncestor(const Transform* ancestor);
    // Delivers to this game object, then to every descendant's, depth first in child order.
    void SendMessageToHierarchy(const MessageDescriptor& descriptor, MessageData& data);

    static const char* GetPPtrTypeName();

private:
    // The recursions below the stamped transform: its stamp covers its descendants.
    void SendTransformChangedWithoutStamp(uint32_t mask);
    void InvalidateWorldMatrixWithoutStamp();
    // The kind of a finished world matrix: parity fixed when mirroring was met, bit 1 dropped with bit 2.
    uint8_t FinishWorldKind(uint32_t accumulated) const;
    // Returns the raw OR of the kinds met; stores the matrix in this transform's cache only.
    uint32_t CalculateWorldMatrixIterative(Matrix4x4f& out);
    // The parent-space position of a world position.
    Vector3f WorldToParentPosition(const Vector3f& position) const;
    Quaternionf WorldToParentRotation(const Quaternionf& rotation) const;
    Transform* FindChildByPathImpl(const char* path);
    // Under the reader's one-shot resource-image option the child list is stored as a count and an
    // offset into the image; false when the option is not set.
    bool ReadChildrenFromResourceImage(DirectReader& transfer);
    // Breaks a parent chain that loops back to this transform (bad data).
    void RepairParentCycle();
    // Whether a resolved child appears twice in the child list.
    bool HasRepeatedChild();
    void MakeChildListExact();

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    // The scene stamp at this transform's last pose write (NoteWrite): in the position's 16 bytes,
    // so that a writer of the position dirties no other cache line for it.
    uint32_t m_WriteStamp = 0;
    Vector3f m_LocalScale;
    Matrix4x4f m_WorldMatrixCache;
    uint8_t m_WorldMatrixKind = 0;
    uint8_t m_WorldMatrixValid = 0;
    uint8_t m_HasChanged = 0;
    uint8_t m_LocalScaleKind = 0;
    uint8_t m_WantsChangeMessage = 0;
    TransformComList m_Children;
    TaggedObjectPtr<Transform> m_Father;
};

// The object as a transform, or null when it is none (a stored component pair may name its class wrongly).
inline Transform* AsTransform(Object* object)
{
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Transform))
        return nullptr;
    return static_cast<Transform*>(object);
}

// Scale kind of (x, y, z).
ScaleKind ClassifyScale(const Vector3f& scale);
// Combines a child's kind with an ancestor's: bits 1 and 2 accumulate, bit 4 is the mirror parity.
inline uint32_t CombineScaleKinds(uint32_t child, uint32_t ancestor)
{
    return ((child | ancestor) & ~(uint32_t)kMirroredScale) | ((child ^ ancestor) & kMirroredScale);
}
// Each component alone: near-integers become integers.
Vector3f SnapNearIntegers(const Vector3f& value);

// From the scene's active root game objects ("/a/b" only roots, "a/b" any active game object named a).
Transform* FindTransformByScenePath(const char* path);
// Assigns name when path is empty, else appends "/" and name.
void AppendPathComponent(std::string& path, const char* name);

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsReading())
        NoteStructureWrite();
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
    if (transfer.IsReading())
        ClassifyLocalScale();
    if ((transfer.GetFlags() & TransferInstructionFlags::kIsCloningObject) != 0)
        return;
    bool fromImage = false;
    if constexpr (std::is_same_v<TransferFunction, DirectReader>)
        fromImage = ReadChildrenFromResourceImage(transfer);
    if (!fromImage)
        transfer.Transfer(m_Children, "m_Children", 0x10041);
    if (transfer.IsReading())
        MakeChildListExact();
    transfer.Transfer(m_Father, "m_Father", 0x10001);
}
