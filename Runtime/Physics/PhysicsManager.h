#pragma once
// The 3D physics world's global manager: the kit's SDK and scenes (process-wide, made by the class
// initialisation), the world settings read from the global managers file, the layer-collision
// matrix, the per-depth rigidbody lists and the interpolation list, and the frame hooks that step
// the dynamics scene and place interpolated bodies.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsList.h"

class Collider;
class Rigidbody;
class SkinnedMeshRenderer;
class Ray;
class NxPhysicsSDK;
class NxScene;
struct NxRaycastHit;
struct NxSweepQueryHit;
struct RaycastHit;

// One per rigidbody whose interpolation mode is not "none"; owned by the rigidbody.
struct RigidbodyInterpolationRecord
{
    PhysicsListNode<RigidbodyInterpolationRecord> link;
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    Rigidbody* body = nullptr;
    // Set when the pose was placed directly; cleared by the next fixed step.
    int32_t disabled = 1;
};

// One trigger event of a step.
struct TriggerReportRecord
{
    uint32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct ContactPointRecord
{
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
};

// One touching actor pair of a step: what collision messages carry.
struct CollisionReportRecord
{
    uint32_t events = 0;
    // 0 while delivered to side A, 1 while delivered to side B.
    uint8_t receiverSide = 0;
    Rigidbody* rigidbodyA = nullptr;
    Rigidbody* rigidbodyB = nullptr;
    // The first collider of each actor.
    Collider* colliderA = nullptr;
    Collider* colliderB = nullptr;
    Vector3f normalForce = Vector3f::zero;
    Vector3f frictionForce = Vector3f::zero;
    // A's velocity minus B's; a static actor counts as still.
    Vector3f relativeVelocity = Vector3f::zero;
    std::vector<ContactPointRecord> points;
};

// One joint the kit broke during a step.
struct JointBreakRecord
{
    float impulse = 0.0f;
    // 0 when the kit joint had no engine joint.
    int32_t jointInstanceID = 0;
};

class PhysicsManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(PhysicsManager)

public:
    enum
    {
        kLayerCount = 32,
        kDepthListCount = 64,
    };

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int32_t mode) override;
    void Reset() override;

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const;
    void SetBounceThreshold(float value);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float value);
    int32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int32_t count);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    PPtr<PhysicMaterial> GetDefaultMaterial() const { return m_DefaultMaterial; }
    // Copies the default material (or the built-in values) into kit material 0.
    void ApplyDefaultMaterial();

    void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2);
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // Links the rigidbody's node at the front of the list of its hierarchy depth (63 at most).
    void SetRigidbodyDepth(int32_t depth, PhysicsListNode<Rigidbody>& node);
    PhysicsList<RigidbodyInterpolationRecord>& GetInterpolationList() { return m_InterpolatedBodies; }
    // 0 while the step or the interpolation writes Transforms.
    bool GetExternalTransformChanges() const { return m_ExternalTransformChanges != 0; }

    // The frame hooks.
    void FixedUpdate();
    void UpdateInterpolation();
    void SimulateZeroTime();
    void EndFrame();
    void ResetInterpolatedPoses();
    float GetSmoothedFrameDelta() const { return m_SmoothedFrameDelta; }
    // First half of the end of the frame: the cloth skinning, then one worker job per extra scene
    // that holds cloths (scenes without are released). EndFrame waits for them.
    void SimulateExtraScenes();
    // The extra scene for a new cloth: the one whose cloths hold the fewest particles, made on
    // demand in an empty slot.
    NxScene* GetClothScene();
    // Tests: the extra-scene slots (null where empty).
    static const std::vector<NxScene*>& GetExtraScenes();
    // One extra-scene job (runs on a worker thread).
    static int32_t RunExtraSceneJob(void* userData);

    // World queries against the dynamics scene (main thread), static and dynamic shapes alike, over
    // the layers of the mask. An infinite distance means no limit; NaN values and negative distances
    // or radii find nothing. A list stays valid until the next call of the same query.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask);
    bool RaycastTest(const Ray& ray, float maxDistance, uint32_t layerMask);
    const std::vector<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask);
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     float maxDistance, RaycastHit& hit, uint32_t layerMask);
    const std::vector<RaycastHit>& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                                  const Vector3f& direction, float maxDistance, uint32_t layerMask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, uint32_t layerMask);
    bool CheckSphere(const Vector3f& centre, float radius, uint32_t layerMask);
    bool CheckCapsule(const Vector3f& point1, const Vector3f& point2, float radius, uint32_t layerMask);

    // After unused assets were unloaded: an empty dynamics scene is made anew with its materials.
    static void RecreateSceneIfEmpty();

    // The kit's report objects write into this manager's buffers during a fetch.
    void InstallReports();
    void RemoveReports();
    // Turns the step's records into trigger and collision messages, then empties the buffers.
    void ProcessRecordedReports();
    void RecordTrigger(const TriggerReportRecord& record) { m_TriggerRecords.push_back(record); }
    void RecordCollision(CollisionReportRecord&& record) { m_CollisionRecords.push_back(std::move(record)); }
    void RecordJointBreak(const JointBreakRecord& record) { m_JointBreakRecords.push_back(record); }
    // The collision being delivered, while a collision message is sent (null otherwise).
    const CollisionReportRecord* GetCollisionBeingDelivered() const { return m_Delivering; }

private:
    void ConfigureSDK();
    void PushLayerMatrix();
    void SuppressTransformNotices(bool includeRigidbody);
    void RestoreTransformNotices();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers = true;
    uint8_t m_ExternalTransformChanges = 1;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int32_t m_SolverIterationCount = 6;
    dynamic_array<int32_t> m_ColliderClasses;
    PhysicsList<RigidbodyInterpolationRecord> m_InterpolatedBodies;
    float m_SmoothedFrameDelta = 0.0f;
    // What one extra-scene job needs, filled on the main thread before it is submitted.
    struct ExtraSceneJob
    {
        NxScene* scene;
        Vector3f gravity;
        float ratio;
        float delta;
    };
    std::vector<ExtraSceneJob> m_ExtraSceneJobs;
    int32_t m_ExtraSceneGroup = -1;
    // The skinning uploads deferred until the cloths wrote their results back.
    dynamic_array<SkinnedMeshRenderer*> m_DeferredSkinning{kMemDynamicArray};
    PhysicsList<Rigidbody> m_DepthLists[kDepthListCount];
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    // The support bits and handlers switched off while physics writes Transforms.
    struct SavedNotice
    {
        int32_t classID;
        void* function;
        bool supported;
    };
    dynamic_array<SavedNotice> m_SavedNotices;

    std::vector<TriggerReportRecord> m_TriggerRecords;
    std::vector<CollisionReportRecord> m_CollisionRecords;
    std::vector<JointBreakRecord> m_JointBreakRecords;
    const CollisionReportRecord* m_Delivering = nullptr;
    std::vector<Collider*> m_OverlapResults;
    struct Reports;
    std::unique_ptr<Reports> m_Reports;
};

// Kit hits into hit records (the collider is the shape's user data). A sweep hit's t is the distance.
void ConvertRaycastHit(const NxRaycastHit& kit, RaycastHit& hit);
void ConvertSweepHit(const NxSweepQueryHit& kit, RaycastHit& hit);

// The closest raycast of PhysicsManager::Raycast, for callers that may run before the manager is read.
bool RaycastDynamicsScene(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask);

// Null while physics is not running.
NxPhysicsSDK* GetPhysicsSDK();
NxScene* GetDynamicsScene();
NxScene* GetInactiveScene();
// Null before "mainData" is read.
PhysicsManager* GetPhysicsManagerPtr();
PhysicsManager& GetPhysicsManager();

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x800);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
    // These live in the kit: written from it, pushed into it when read.
    float bounceThreshold = GetBounceThreshold();
    float sleepVelocity = GetSleepVelocity();
    float sleepAngularVelocity = GetSleepAngularVelocity();
    float maxAngularVelocity = GetMaxAngularVelocity();
    float minPenetration = GetMinPenetrationForPenalty();
    int32_t solverIterations = m_SolverIterationCount;
    transfer.Transfer(bounceThreshold, "m_BounceThreshold");
    transfer.Transfer(sleepVelocity, "m_SleepVelocity");
    transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    if (transfer.IsReading())
    {
        SetBounceThreshold(bounceThreshold);
        SetSleepVelocity(sleepVelocity);
        SetSleepAngularVelocity(sleepAngularVelocity);
        SetMaxAngularVelocity(maxAngularVelocity);
        SetMinPenetrationForPenalty(minPenetration);
        SetSolverIterationCount(solverIterations);
        // A stored matrix shorter than the 32 layers is completed with "collides"; longer ones are
        // cut, so every layer's word can be read.
        const size_t stored = m_LayerCollisionMatrix.size();
        m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
        for (size_t i = stored; i < kLayerCount; ++i)
            m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
    }
}
