/*
 * Runs the 3D physics simulation: it owns the kit's SDK object and scenes, steps them from player
 * loop hooks and carries the results back to transforms and script messages. InitializeClass
 * creates the SDK and scenes and plants the hooks; a manager instance then installs its reports on
 * the shared dynamics scene. A fixed step simulates, fetches, writes the poses of awake bodies
 * list by list in rising depth, and then sends the trigger, collision and joint messages that the
 * kit's callbacks recorded. Between fixed steps interpolated bodies get blended or extrapolated
 * poses. At frame end the cloth scenes run as jobs, which must finish before skinned vertices are
 * uploaded.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"
#include "PhysicsKit/PhysicsKitJoints.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/ConvertingReader.h"

KAVRA_IMPLEMENT_SERIALIZE(PhysicsManager)

namespace
{
// The kit's reports into the engine log.
class KitOutputStream : public NxUserOutputStream
{
public:
    void reportError(int code, const char* message, const char* file, int line) override
    {
        // Code 206 is dropped without a log entry; other codes are logged as errors with the kit's
        // own file and line.
        if (code == 206)
            return;
        LogMessage(message, 0, file, line, LogMode::Error, 0, 0);
    }
    int reportAssertViolation(const char* message, const char* file, int line) override
    {
        LogMessage(message, 0, file, line, LogMode::Assert, 0, 0);
        return 0;
    }
    void print(const char* message) override { LogMessage(message, 0, "", 0, LogMode::Log, 0, 0); }
};

KitOutputStream s_Output;

// Every block of the physics library carries the physics memory label.
class KitAllocator : public NxUserAllocator
{
public:
    // Allocation and release must name the same label, so change both together.
    void* malloc(size_t size) override { return KAVRA_MALLOC(kMemPhysics, size); }
    void free(void* memory) override { KAVRA_FREE(kMemPhysics, memory); }
};
KitAllocator s_Allocator;
// Null before InitializeClass, after a failed start and after CleanupClass. The methods below take
// null as physics being off and fall back or return.
NxPhysicsSDK* s_SDK = nullptr;
NxScene* s_DynamicsScene = nullptr;
// Made once and kept when the dynamics scene is made anew. FixedUpdate flushes its caches but does
// not simulate it.
NxScene* s_InactiveScene = nullptr;
// Cloth scenes, in a fixed number of slots. A null slot has no scene yet: GetClothScene fills it
// on demand, and SimulateExtraScenes empties it again once its last cloth is gone.
std::vector<NxScene*> s_ExtraScenes;

// Indexed by actor group, in the numbering ActorGroupForMask returns: 0 asks for nothing, 1 for
// enter and exit, 2 for stay as well. The two tables must change together.
const uint32_t kActorGroupReportFlags[3] = {0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH,
                                             NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH | NX_NOTIFY_ON_TOUCH};

Vector3f ToVector(const NxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf ToQuaternion(const NxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
// Gives identity for a rotation whose length is near zero, infinite or NaN (a NaN fails the
// comparison), so a broken kit pose cannot put NaNs into a transform.
Quaternionf NormalizeRotationSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length > 1e-6f && std::isfinite(length) ? q / length : Quaternionf::identity();
}

// Serves both the first start and RecreateSceneIfEmpty, so whatever may already exist (the
// inactive scene, the extra slots) is tested before it is made. On failure s_DynamicsScene stays
// null and callers have to check it.
void CreateScenes()
{
    NxSceneDesc desc;
    desc.flags = 0x40;
    if (s_InactiveScene == nullptr)
        s_InactiveScene = s_SDK->createScene(desc);
    desc.gravity = NxVec3(0.0f, -9.81f, 0.0f);
    s_DynamicsScene = s_SDK->createScene(desc);
    if (s_DynamicsScene == nullptr)
        return;
    s_DynamicsScene->setGravity(NxVec3(0.0f, -9.81f, 0.0f));
    s_DynamicsScene->setTiming(1.0f, 8, 1);
    // The processor count sets the number of cloth slots: one on a single processor, otherwise
    // four per processor up to 32. So 4 processors give 16 slots and 12 give 32.
    const int processors = GetProcessorCount();
    // A dynamics scene made anew keeps the extra scenes that still hold cloths.
    if (s_ExtraScenes.empty())
        s_ExtraScenes.assign(processors < 2 ? 1 : std::min(4 * processors, 32), nullptr);
    // The flags of a pair are the union of what both groups ask for: a group 0 actor touching a
    // group 2 actor still reports enter, exit and stay, because the second one wants them.
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            s_DynamicsScene->setActorGroupPairFlags(i, j, kActorGroupReportFlags[i] | kActorGroupReportFlags[j]);
    // Holds until PushLayerMatrix runs, which writes the pair (3, 3) from the layer matrix like
    // the others.
    s_DynamicsScene->setGroupCollisionFlag(3, 3, false);
    // The descriptor is used twice. The first material is created before the flag is set, so
    // friction is switched off in the second one alone.
    NxMaterialDesc frictionless;
    frictionless.dirOfAnisotropy = NxVec3(1.0f, 0.0f, 0.0f);
    s_DynamicsScene->createMaterial(frictionless);
    frictionless.flags = NX_MF_DISABLE_FRICTION;
    s_DynamicsScene->createMaterial(frictionless);
}

void ReleaseExtraScenes()
{
    // Releases scenes whether or not they still hold cloths. The slots stay in the vector as null,
    // so its size does not change.
    for (NxScene*& scene : s_ExtraScenes)
        if (scene != nullptr)
        {
            s_SDK->releaseScene(*scene);
            scene = nullptr;
        }
}

// Carries a material's settings across the release of the scene that held its kit material.
struct SavedMaterial
{
    PhysicMaterial* material;
    NxMaterialDesc desc;
};

// Every live material's kit description, and the kit materials released.
std::vector<SavedMaterial> DetachPhysicMaterials()
{
    std::vector<SavedMaterial> saved;
    dynamic_array<Object*> materials;
    Object::FindObjectsOfType(ClassID_PhysicMaterial, &materials, false);
    for (Object* object : materials)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        SavedMaterial entry{material, NxMaterialDesc()};
        // A live kit material is saved as it stands; a material without one describes itself.
        // Either way the material gets an entry, so RecreateSceneIfEmpty tries to build a kit
        // material for each one found.
        if (NxMaterial* kit = material->GetKitMaterial())
        {
            kit->saveToDesc(entry.desc);
            if (s_DynamicsScene != nullptr)
                s_DynamicsScene->releaseMaterial(*kit);
        }
        else
            material->BuildDescription(entry.desc);
        // The pointer must go in any case: the kit material has just been released, or its scene
        // is about to be.
        material->SetKitMaterial(nullptr);
        saved.push_back(entry);
    }
    return saved;
}

} // namespace

// The kit's callbacks: they only record; messages go out after the fetch.
struct PhysicsManager::Reports : public NxUserTriggerReport, public NxUserContactReport, public NxUserNotify
{
    explicit Reports(PhysicsManager& owner) : manager(owner) {}

    void onTrigger(NxShape& triggerShape, NxShape& otherShape, uint32_t status) override
    {
        TriggerReportRecord record;
        record.status = status;
        record.trigger = static_cast<Collider*>(triggerShape.userData);
        record.other = static_cast<Collider*>(otherShape.userData);
        // Shapes without a collider are dropped here, which is why ProcessRecordedReports can use
        // both pointers without testing them.
        if (record.trigger != nullptr && record.other != nullptr)
            manager.RecordTrigger(record);
    }

    void onContactNotify(NxContactPair& pair, uint32_t events) override
    {
        CollisionReportRecord record;
        record.events = events;
        NxActor* a = pair.actors[0];
        NxActor* b = pair.actors[1];
        record.rigidbodyA = a != nullptr ? static_cast<Rigidbody*>(a->userData) : nullptr;
        record.rigidbodyB = b != nullptr ? static_cast<Rigidbody*>(b->userData) : nullptr;
        // The actor's first shape stands for the whole actor here. For an actor with several
        // shapes, the colliders that really touched are in the contact points below.
        record.colliderA = a != nullptr && a->getNbShapes() > 0 ? static_cast<Collider*>(a->getShapes()[0]->userData) : nullptr;
        record.colliderB = b != nullptr && b->getNbShapes() > 0 ? static_cast<Collider*>(b->getShapes()[0]->userData) : nullptr;
        record.normalForce = ToVector(pair.sumNormalForce);
        record.frictionForce = ToVector(pair.sumFrictionForce);
        // An absent or static actor counts as standing still. A body falling at (0, -5, 0) onto
        // static ground as actor A gives a relative velocity of (0, -5, 0); as actor B it gives
        // (0, 5, 0).
        const Vector3f velocityA = a != nullptr && a->isDynamic() ? ToVector(a->getLinearVelocity()) : Vector3f::zero;
        const Vector3f velocityB = b != nullptr && b->isDynamic() ? ToVector(b->getLinearVelocity()) : Vector3f::zero;
        record.relativeVelocity = velocityA - velocityB;
        for (const NxContactPoint& point : pair.points)
        {
            ContactPointRecord contact;
            // Either collider of a point may be null, so readers of the points have to test them.
            contact.colliderA = point.shapes[0] != nullptr ? static_cast<Collider*>(point.shapes[0]->userData) : nullptr;
            contact.colliderB = point.shapes[1] != nullptr ? static_cast<Collider*>(point.shapes[1]->userData) : nullptr;
            contact.point = ToVector(point.point);
            contact.normal = ToVector(point.normal);
            record.points.push_back(contact);
        }
        manager.RecordCollision(std::move(record));
    }

    // The engine joint forgets its kit joint at once; the kit releases it after this answer.
    bool onJointBreak(float breakingImpulse, NxJoint& brokenJoint) override
    {
        JointBreakRecord record;
        record.impulse = breakingImpulse;
        if (Joint* joint = static_cast<Joint*>(brokenJoint.userData))
        {
            joint->KitJointBroke();
            // The ID is kept, not the pointer: a message sent earlier in the same pass may destroy
            // the joint, and looking the ID up again shows that.
            record.jointInstanceID = joint->GetInstanceID();
        }
        manager.RecordJointBreak(record);
        return true;
    }

    // Outlives this object, because the manager owns it through m_Reports.
    PhysicsManager& manager;
};

namespace
{
// The hooks are plain functions, so they look the manager up on each call. They do nothing while
// no manager is registered, and they follow a change of manager without being planted again.
PhysicsManager* ManagerForHook()
{
    return GetPhysicsManagerPtr();
}
void HookFixedUpdate()
{
    if (PhysicsManager* manager = ManagerForHook())
        manager->FixedUpdate();
}
void HookInterpolate()
{
    if (PhysicsManager* manager = ManagerForHook())
        manager->UpdateInterpolation();
}
void HookPausedStep()
{
    if (PhysicsManager* manager = ManagerForHook())
        manager->SimulateZeroTime();
}
void HookEndFrame()
{
    if (PhysicsManager* manager = ManagerForHook())
        manager->EndFrame();
}
void HookResetInterpolation()
{
    if (PhysicsManager* manager = ManagerForHook())
        manager->ResetInterpolatedPoses();
}
void HookPostLoad(int32_t mode)
{
    if (PhysicsManager* manager = ManagerForHook())
        manager->PostLoad(mode);
}
} // namespace

NxPhysicsSDK* GetPhysicsSDK()
{
    return s_SDK;
}
NxScene* GetDynamicsScene()
{
    return s_DynamicsScene;
}
NxScene* GetInactiveScene()
{
    return s_InactiveScene;
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}
PhysicsManager& GetPhysicsManager()
{
    // Dereferences without a test, so callers must know that a manager exists; the others use
    // GetPhysicsManagerPtr.
    return *GetPhysicsManagerPtr();
}

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0.0f, -9.81f, 0.0f)
{
    // The resize leaves the words unset, so each one is written here. All bits set means that
    // every layer collides with every other.
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (uint32_t& word : m_LayerCollisionMatrix)
        word = 0xFFFFFFFFu;
    // Without the kit the object still exists and holds its settings, so they can be loaded and
    // saved.
    if (s_SDK == nullptr)
        return;
    ConfigureSDK();
    // Takes the scene's report slots over from an earlier manager, if there is one.
    InstallReports();
    // The class IDs whose transform notices SuppressTransformNotices switches off.
    Object::FindAllDerivedClasses(ClassID_Collider, m_ColliderClasses, true);
}

PhysicsManager::~PhysicsManager()
{
    // The reports refer back to this object, so the scene must let go of them first.
    RemoveReports();
    // The nodes live in the bodies, which may outlive the manager. Unlinking keeps them from
    // pointing at list roots that are about to disappear.
    m_InterpolatedBodies.Clear();
    for (auto& list : m_DepthLists)
        list.Clear();
}

void PhysicsManager::InstallReports()
{
    // Starts from a clean slate, so the call may be repeated. One object serves all three report
    // interfaces, and the last manager to install is the one that hears the scene.
    RemoveReports();
    if (s_DynamicsScene == nullptr)
        return;
    m_Reports.reset(new Reports(*this));
    s_DynamicsScene->setUserTriggerReport(m_Reports.get());
    s_DynamicsScene->setUserContactReport(m_Reports.get());
    s_DynamicsScene->setUserNotify(m_Reports.get());
}

void PhysicsManager::RemoveReports()
{
    if (m_Reports == nullptr)
        return;
    // A later manager may have put its own in place.
    if (s_DynamicsScene != nullptr)
    {
        if (s_DynamicsScene->getUserTriggerReport() == m_Reports.get())
            s_DynamicsScene->setUserTriggerReport(nullptr);
        if (s_DynamicsScene->getUserContactReport() == m_Reports.get())
            s_DynamicsScene->setUserContactReport(nullptr);
        if (s_DynamicsScene->getUserNotify() == m_Reports.get())
            s_DynamicsScene->setUserNotify(nullptr);
    }
    // Freed after the scene has stopped pointing at it; the other way round a kit callback could
    // reach freed memory.
    m_Reports.reset();
}

namespace
{
// The game object of a component, or null.
GameObject* GameObjectOf(Component* component)
{
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

void SendTriggerMessage(Component* receiver, const MessageDescriptor& message, Collider* other)
{
    // A component without a game object has nobody to deliver to and is passed over silently.
    if (receiver == nullptr || receiver->GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    data.SetObject(other, ClassID_Collider);
    receiver->SendMessageToComponents(message, data);
}
} // namespace

void PhysicsManager::ProcessRecordedReports()
{
    // The caller's value comes back at the end: processing may run inside another forbidding pass.
    const bool previouslyDisabled = GetDisableImmediateDestruction();
    // The records hold raw collider and rigidbody pointers. Forbidding immediate destruction keeps
    // those objects alive while scripts handle the messages, even when a handler destroys one that
    // a later record names.
    SetDisableImmediateDestruction(true);
    for (const TriggerReportRecord& record : m_TriggerRecords)
    {
        // A status that is neither enter nor leave is sent as stay.
        const MessageDescriptor& message =
            record.status == NX_TRIGGER_ON_ENTER ? kOnTriggerEnter : record.status == NX_TRIGGER_ON_LEAVE ? kOnTriggerExit : kOnTriggerStay;
        Collider* trigger = record.trigger;
        Collider* other = record.other;
        Component* triggerTarget = trigger->GetAttachedRigidbody();
        if (triggerTarget == nullptr)
            triggerTarget = trigger;
        Component* otherTarget = other->GetAttachedRigidbody();
        if (otherTarget == nullptr)
            otherTarget = other;
        // Take a trigger T on a child of body R, and a plain collider O on a child of body B. T
        // hears of O, B hears of T, and R hears of O through the last test below. O itself hears
        // nothing, unless it is a trigger too.
        SendTriggerMessage(trigger, message, other);
        SendTriggerMessage(otherTarget, message, trigger);
        if (GameObjectOf(otherTarget) != GameObjectOf(other) && other->GetIsTrigger())
            SendTriggerMessage(other, message, trigger);
        // Game objects are compared, not components: a body on the trigger's own game object has
        // already been reached by the first message and must not get it twice.
        if (GameObjectOf(triggerTarget) != GameObjectOf(trigger))
            SendTriggerMessage(triggerTarget, message, other);
    }
    m_TriggerRecords.clear();
    const MessageDescriptor* messages[3] = {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay};
    const uint32_t bits[3] = {NX_NOTIFY_ON_START_TOUCH, NX_NOTIFY_ON_END_TOUCH, NX_NOTIFY_ON_TOUCH};
    for (CollisionReportRecord& record : m_CollisionRecords)
    {
        // The rigidbody stands in for its colliders, so a compound body gets the message on the
        // body's game object. The collider is the receiver when there is no body.
        Component* targetA = record.rigidbodyA != nullptr ? (Component*)record.rigidbodyA : (Component*)record.colliderA;
        Component* targetB = record.rigidbodyB != nullptr ? (Component*)record.rigidbodyB : (Component*)record.colliderB;
        // Points at the record just while its messages go out, since the record dies when the list
        // is cleared.
        m_Delivering = &record;
        // One record can carry several events. With start-touch and touch both set, each side gets
        // enter first and stay afterwards.
        for (int k = 0; k < 3; ++k)
        {
            if ((record.events & bits[k]) == 0)
                continue;
            Component* targets[2] = {targetA, targetB};
            for (uint8_t side = 0; side < 2; ++side)
            {
                if (targets[side] == nullptr || targets[side]->GetGameObjectPtr() == nullptr)
                    continue;
                // Both receivers are handed the same record, so the side has to be set anew before
                // each send. The pointer is good for the length of the send.
                record.receiverSide = side;
                MessageData data;
                data.SetPointer(ParamCollision, &record);
                targets[side]->SendMessageToComponents(*messages[k], data);
            }
        }
        m_Delivering = nullptr;
    }
    m_CollisionRecords.clear();
    // The message first, then the broken joint goes (also on an inactive game object, silently).
    for (const JointBreakRecord& record : m_JointBreakRecords)
    {
        // An ID of 0 names no engine joint, so there is nothing to tell or destroy.
        if (record.jointInstanceID == 0)
            continue;
        Joint* joint = dynamic_cast<Joint*>(Object::IDToPointer(record.jointInstanceID));
        GameObject* gameObject = joint != nullptr ? joint->GetGameObjectPtr() : nullptr;
        if (gameObject != nullptr && gameObject->IsActive())
        {
            MessageData data;
            data.SetFloat(record.impulse);
            gameObject->SendMessageToComponents(kOnJointBreak, data);
        }
        // Looked up a second time because the message handler may have destroyed the joint, which
        // would leave the first pointer dangling.
        joint = dynamic_cast<Joint*>(Object::IDToPointer(record.jointInstanceID));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // The ban is lifted for this one call and comes back before the next record's message
            // is sent.
            SetDisableImmediateDestruction(false);
            DestroyObjectHighLevel(joint, true);
            SetDisableImmediateDestruction(true);
        }
    }
    m_JointBreakRecords.clear();
    SetDisableImmediateDestruction(previouslyDisabled);
}

void PhysicsManager::ConfigureSDK()
{
    // These parameters belong to the shared SDK, so constructing another manager sets them again
    // for everyone.
    s_SDK->setParameter(NX_SKIN_WIDTH, 0.01f);
    s_SDK->setParameter(NX_CONTINUOUS_CD, 1.0f);
    s_SDK->setParameter(NX_CCD_EPSILON, 0.01f);
    ApplyDefaultMaterial();
}

void PhysicsManager::InitializeClass()
{
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    // Comes before the SDK is tried, so the module interface exists even when the kit fails to
    // start. CleanupClass takes it down in both cases.
    CreatePhysicsModuleInterface();
    s_SDK = NxPhysicsSDK::Create(kNxSDKVersion, &s_Output, &s_Allocator);
    if (s_SDK == nullptr)
    {
        // No hook is planted on this path and s_SDK stays null, so the player runs on without
        // physics.
        LogMessage("Couldn't load physics", 0, "", 0, LogMode::Error, 0, 0);
        return;
    }
    // A cooking failure is logged but does not stop the start; scenes and hooks are still set up.
    if (!NxInitCooking(nullptr, &s_Output))
        LogMessage("Couldn't load physics ", 0, "", 0, LogMode::Error, 0, 0);
    s_SDK->setParameter(NX_IMPROVED_SPRING_SOLVER, 0.0f);
    CreateScenes();
    CreateCharacterControllerManager();
    // The hooks come last, when the scenes they step have been made.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.physicsFixedUpdate = &HookFixedUpdate;
    hooks.physicsInterpolate = &HookInterpolate;
    hooks.physicsPausedStep = &HookPausedStep;
    hooks.physicsEndFrame = &HookEndFrame;
    hooks.physicsResetInterpolation = &HookResetInterpolation;
    GetLevelLoadingHooks().physicsPostLoad = &HookPostLoad;
    GetGlobalCallbacks().afterUnusedAssetsUnload.Register(&PhysicsManager::RecreateSceneIfEmpty);
}

void PhysicsManager::CleanupClass()
{
    // The teardown runs from users to owners: first the hooks, so that no step can start, then the
    // components, the kit materials, the scenes and finally the SDK, which is still needed to
    // release the scenes.
    DestroyPhysicsModuleInterface();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.physicsFixedUpdate = nullptr;
    hooks.physicsInterpolate = nullptr;
    hooks.physicsPausedStep = nullptr;
    hooks.physicsEndFrame = nullptr;
    hooks.physicsResetInterpolation = nullptr;
    GetLevelLoadingHooks().physicsPostLoad = nullptr;
    GetGlobalCallbacks().afterUnusedAssetsUnload.Unregister(&PhysicsManager::RecreateSceneIfEmpty);
    if (s_SDK == nullptr)
        return;
    // Components still alive let go of their kit objects before the scenes take them away.
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Cloth, &live, false);
    for (Object* object : live)
        static_cast<Cloth*>(object)->Cleanup();
    // Emptied before each search, so no object of the previous class can reach the next loop's
    // static_cast.
    live.clear();
    Object::FindObjectsOfType(ClassID_Collider, &live, false);
    for (Object* object : live)
        static_cast<Collider*>(object)->Cleanup();
    live.clear();
    Object::FindObjectsOfType(ClassID_Rigidbody, &live, false);
    for (Object* object : live)
        static_cast<Rigidbody*>(object)->ReleaseActor(false);
    // After the colliders: character controllers go back to the manager before it goes.
    ReleaseCharacterControllerManager();
    // Called for its effect, and the saved descriptions are dropped. It has to run while the
    // dynamics scene exists, because the scene releases the kit materials.
    DetachPhysicMaterials();
    if (s_DynamicsScene != nullptr)
        s_SDK->releaseScene(*s_DynamicsScene);
    if (s_InactiveScene != nullptr)
        s_SDK->releaseScene(*s_InactiveScene);
    s_DynamicsScene = nullptr;
    s_InactiveScene = nullptr;
    ReleaseExtraScenes();
    s_ExtraScenes.clear();
    s_SDK->release();
    s_SDK = nullptr;
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (s_SDK == nullptr)
        return;
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    // Rows already present keep their bits and added ones start with all layers colliding. With 8
    // rows stored, rows 0 to 7 stay and filling begins at row 8; a matrix at full size is left as
    // it is.
    const size_t stored = m_LayerCollisionMatrix.size();
    m_LayerCollisionMatrix.resize_uninitialized(kLayerCount);
    for (size_t i = stored; i < kLayerCount; ++i)
        m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
    m_SolverIterationCount = 6;
    s_SDK->setParameter(NX_SKIN_WIDTH, 0.01f);
}

void PhysicsManager::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (s_SDK == nullptr || s_DynamicsScene == nullptr)
        return;
    // Loaded fields take effect in the kit here. Unlike SetGravity, this wakes no sleeping bodies.
    s_DynamicsScene->setGravity(NxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
    PushLayerMatrix();
    // Material 0 is shared through the scene, so a manager that is not the current one must leave
    // it alone.
    if (GetPhysicsManagerPtr() == this)
        ApplyDefaultMaterial();
}

// Bit j of row i set means that layers i and j collide; with bit 5 of row 2 clear, the pair (2, 5)
// is switched off. Bits below the diagonal are not read, so the matrix has to be symmetric, which
// IgnoreLayerCollision maintains. The caller must have checked the scene.
void PhysicsManager::PushLayerMatrix()
{
    // Only the upper triangle: the kit keeps each pair once.
    for (uint16_t i = 0; i < kLayerCount; ++i)
        for (uint16_t j = i; j < kLayerCount; ++j)
            s_DynamicsScene->setGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[i] & (1u << j)) != 0);
}

void PhysicsManager::ApplyDefaultMaterial()
{
    if (s_DynamicsScene == nullptr)
        return;
    // Material 0 is overwritten in place, not replaced, so whatever refers to index 0 takes on the
    // new values.
    NxMaterial* target = s_DynamicsScene->getMaterialFromIndex(0);
    PhysicMaterial* material = m_DefaultMaterial.Get();
    if (material != nullptr && material->GetKitMaterial() != nullptr)
    {
        NxMaterialDesc desc;
        material->GetKitMaterial()->saveToDesc(desc);
        target->loadFromDesc(desc);
        return;
    }
    // Used when no default material is set or when it has no kit material yet: friction 0.6 and no
    // bounce.
    NxMaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    desc.restitution = 0.0f;
    desc.dirOfAnisotropy = NxVec3(1.0f, 0.0f, 0.0f);
    target->loadFromDesc(desc);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Setting the same value again returns early, so it does not keep waking bodies.
    if (gravity.x == m_Gravity.x && gravity.y == m_Gravity.y && gravity.z == m_Gravity.z)
        return;
    // Stored even without a scene. PostLoad pushes the field later, and the cloth jobs take it
    // from here on each frame.
    m_Gravity = gravity;
    if (s_DynamicsScene == nullptr)
        return;
    s_DynamicsScene->setGravity(NxVec3(gravity.x, gravity.y, gravity.z));
    // A sleeping body would go on resting under the old gravity, so the dynamic ones are woken.
    for (uint32_t i = 0; i < s_DynamicsScene->getNbActors(); ++i)
    {
        NxActor* actor = s_DynamicsScene->getActors()[i];
        if (actor->isDynamic())
            actor->wakeUp(0.4f);
    }
}

// The kit holds the threshold with the opposite sign: setting 2 stores -2, and reading negates it
// back to 2. The fixed value is the answer without an SDK, as in the getters below.
float PhysicsManager::GetBounceThreshold() const
{
    return s_SDK != nullptr ? -s_SDK->getParameter(NX_BOUNCE_THRESHOLD) : 2.0f;
}
void PhysicsManager::SetBounceThreshold(float value)
{
    if (s_SDK != nullptr)
        s_SDK->setParameter(NX_BOUNCE_THRESHOLD, -value);
}
// The kit holds the square, so a set value of 0.15 is stored as 0.0225 and the root is taken on
// reading. A negative input comes back positive.
float PhysicsManager::GetSleepVelocity() const
{
    return s_SDK != nullptr ? std::sqrt(s_SDK->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED)) : 0.15f;
}
void PhysicsManager::SetSleepVelocity(float value)
{
    if (s_SDK != nullptr)
        s_SDK->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, value * value);
}
// Squared in the kit like the linear one: 0.14 is stored as 0.0196.
float PhysicsManager::GetSleepAngularVelocity() const
{
    return s_SDK != nullptr ? std::sqrt(s_SDK->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED)) : 0.14f;
}
void PhysicsManager::SetSleepAngularVelocity(float value)
{
    if (s_SDK != nullptr)
        s_SDK->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, value * value);
}
float PhysicsManager::GetMaxAngularVelocity() const
{
    return s_SDK != nullptr ? s_SDK->getParameter(NX_MAX_ANGULAR_VELOCITY) : 7.0f;
}
void PhysicsManager::SetMaxAngularVelocity(float value)
{
    if (s_SDK != nullptr)
        s_SDK->setParameter(NX_MAX_ANGULAR_VELOCITY, value);
}
// Backed by the skin width, the same parameter that ConfigureSDK and Reset put at 0.01, so either
// of them replaces a value set through the setter.
float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return s_SDK != nullptr ? s_SDK->getParameter(NX_SKIN_WIDTH) : 1.0f;
}
void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    if (s_SDK != nullptr)
        s_SDK->setParameter(NX_SKIN_WIDTH, value);
}

void PhysicsManager::SetSolverIterationCount(int32_t count)
{
    // Out-of-range counts are pulled in, so 0 becomes 1 and 250 becomes 100. Without an SDK the
    // call changes nothing.
    if (s_SDK != nullptr)
        m_SolverIterationCount = std::clamp(count, 1, 100);
}

void PhysicsManager::IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorStringFormat("layer numbers must be between 0 and %d", (int)kLayerCount);
        return;
    }
    // The kit's flag means "collide", hence the negation. The scene changes at once, and the
    // matrix below remembers the choice for the next PushLayerMatrix.
    if (s_DynamicsScene != nullptr)
        s_DynamicsScene->setGroupCollisionFlag((uint16_t)layer1, (uint16_t)layer2, !ignore);
    if (ignore)
    {
        // Both rows change so that the matrix stays symmetric: ignoring layers 2 and 5 clears bit
        // 5 of row 2 and bit 2 of row 5.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool PhysicsManager::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorStringFormat("layer numbers must be between 0 and %d", (int)kLayerCount);
        return false;
    }
    // The answer comes from the scene, not from the matrix, so without a scene no pair counts as
    // ignored.
    if (s_DynamicsScene == nullptr)
        return false;
    return !s_DynamicsScene->getGroupCollisionFlag((uint16_t)layer1, (uint16_t)layer2);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    // The kit knows the pair by its two shapes, so a collider without a shape has nothing to set
    // the flag on.
    if (a.GetShape() == nullptr || b.GetShape() == nullptr || s_DynamicsScene == nullptr)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    s_DynamicsScene->setShapePairFlags(*a.GetShape(), *b.GetShape(), ignore ? NX_IGNORE_PAIR : 0);
}

void PhysicsManager::SetRigidbodyDepth(int32_t depth, PhysicsListNode<Rigidbody>& node)
{
    // The last list takes everything from this depth on. Bodies inside it are no longer ordered by
    // depth, so a child may be written before its parent. Negative depths go to list 0.
    if (depth >= kDepthListCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    if (depth < 0)
        depth = 0;
    node.Unlink();
    m_DepthLists[depth].PushFront(node);
}

// --- Frame hooks ---

void PhysicsManager::SuppressTransformNotices(bool includeRigidbody)
{
    // Keeps the poses written by physics from coming back to the colliders as outside transform
    // changes. It patches the message handler's shared tables, so each call must be followed by
    // RestoreTransformNotices, and calls must not nest: a second one would overwrite the saved
    // entries.
    m_ExternalTransformChanges = 0;
    MessageHandler* handler = GetMessageHandlerPtr();
    const int32_t messageID = kOnTransformChanged.messageID;
    if (handler == nullptr || messageID < 0 || messageID >= handler->messageCount)
        return;
    m_SavedNotices.clear();
    auto suppress = [&](int32_t classID) {
        if (classID < 0 || classID >= handler->classCount)
            return;
        // The table has one row per message and one column per class. With 100 classes, message 3
        // and class 7 give index 307; its support bit is bit 19 of word 9, as 9 * 32 + 19 = 307.
        const size_t index = (size_t)messageID * (size_t)handler->classCount + (size_t)classID;
        // The entry and its support bit have to be read before the lines below clear them.
        SavedNotice saved{classID, (void*)handler->dispatchTable[index], handler->IsSupported(classID, messageID)};
        m_SavedNotices.push_back(saved);
        handler->dispatchTable[index] = nullptr;
        handler->supportTable[index >> 5] &= ~(1u << (index & 31));
    };
    for (int32_t classID : m_ColliderClasses)
        suppress(classID);
    // Interpolation silences rigidbodies too, since its poses are blends that differ from the
    // actor's. FixedUpdate writes the actor's own pose and leaves them listening.
    if (includeRigidbody)
        suppress(ClassID_Rigidbody);
}

void PhysicsManager::RestoreTransformNotices()
{
    MessageHandler* handler = GetMessageHandlerPtr();
    const int32_t messageID = kOnTransformChanged.messageID;
    if (handler != nullptr && messageID >= 0 && messageID < handler->messageCount)
    {
        // Suppression can only have cleared support bits, so it is enough to set again those that
        // were set before.
        for (const SavedNotice& saved : m_SavedNotices)
        {
            const size_t index = (size_t)messageID * (size_t)handler->classCount + (size_t)saved.classID;
            handler->dispatchTable[index] = (MessageHandlerFunction*)saved.function;
            if (saved.supported)
                handler->supportTable[index >> 5] |= 1u << (index & 31);
        }
    }
    m_SavedNotices.clear();
    m_ExternalTransformChanges = 1;
}

void PhysicsManager::FixedUpdate()
{
    if (s_SDK == nullptr || s_DynamicsScene == nullptr)
        return;
    // The pose before the step is the starting point of the blend in UpdateInterpolation, so it
    // must be saved before simulate moves the actors. Clearing the mark lets bodies that were left
    // out since the last step blend again.
    m_InterpolatedBodies.ForEach([](RigidbodyInterpolationRecord& record) {
        record.disabled = 0;
        if (record.body->GetInterpolation() == Rigidbody::kInterpolate)
        {
            record.position = record.body->GetPosition();
            record.rotation = record.body->GetRotation();
        }
    });
    if (s_InactiveScene != nullptr)
        s_InactiveScene->flushCaches();
    TimeManager* time = GetTimeManagerPtr();
    s_DynamicsScene->simulate(time != nullptr ? time->GetFixedDeltaTime() : 0.02f);
    s_DynamicsScene->flushStream();
    // Waits for the step to finish, so the poses read below are its results.
    s_DynamicsScene->fetchResults(true);

    SuppressTransformNotices(false);
    // The lists run from shallow to deep, so a parent's transform is written before its child's.
    // In the reverse order, moving the parent would drag the child off the pose it had just been
    // given.
    for (PhysicsList<Rigidbody>& list : m_DepthLists)
    {
        list.ForEach([](Rigidbody& body) {
            NxActor* actor = body.GetActor();
            // A sleeping actor has not moved, and a body moved by its transform takes its pose
            // from there, so neither is written back.
            if (actor == nullptr || actor->isSleeping() || body.IsMovedByTransform())
                return;
            GameObject* gameObject = body.GetGameObjectPtr();
            Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
            if (transform == nullptr)
                return;
            transform->SetPositionAndRotationNormalized(ToVector(actor->getGlobalPosition()),
                                                        NormalizeRotationSafe(ToQuaternion(actor->getGlobalOrientation())));
            // Asked first, to spare the kit query and the send where nobody listens. The message
            // points at a local copy: a handler can read the velocity during the send, but
            // changing it does not reach the actor.
            if (gameObject->WillHandleMessage(kOnDidVelocityChange))
            {
                Vector3f velocity = ToVector(actor->getLinearVelocity());
                MessageData data;
                data.SetPointer(ParamVector3Pointer, &velocity);
                gameObject->SendMessageToComponents(kOnDidVelocityChange, data);
            }
        });
    }
    // The notices must be back before the reports go out, because scripts move objects in their
    // handlers and the colliders have to hear of that.
    RestoreTransformNotices();
    ProcessRecordedReports();
}

void PhysicsManager::SimulateZeroTime()
{
    if (s_DynamicsScene == nullptr)
        return;
    // A step of zero length, after which the reports it produced are delivered. Unlike
    // FixedUpdate, it writes no transforms.
    s_DynamicsScene->simulate(0.0f);
    s_DynamicsScene->flushCaches();
    s_DynamicsScene->flushStream();
    s_DynamicsScene->fetchResults(true);
    ProcessRecordedReports();
}

void PhysicsManager::UpdateInterpolation()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || m_InterpolatedBodies.IsEmpty())
        return;
    SuppressTransformNotices(true);
    const float fixedDelta = time->GetFixedDeltaTime();
    // The time since the last fixed step. With a fixed delta of 0.02, a last step at 1.000 and a
    // current time of 1.015, d is 0.015 and t is 0.75.
    const float d = (float)time->GetCurrentTime() - (float)time->GetFixedClock().currentTime;
    float t = fixedDelta > 0.0f ? d / fixedDelta : 1.0f;
    // The negated test also catches NaN, which becomes 0 like a negative value.
    t = !(t >= 0.0f) ? 0.0f : std::min(1.0f, t);
    m_InterpolatedBodies.ForEach([&](RigidbodyInterpolationRecord& record) {
        Rigidbody& body = *record.body;
        if (record.disabled != 0 || body.IsSleeping())
            return;
        NxActor* actor = body.GetActor();
        GameObject* gameObject = body.GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
        if (actor == nullptr || transform == nullptr)
            return;
        const Vector3f position = ToVector(actor->getGlobalPosition());
        const Quaternionf rotation = ToQuaternion(actor->getGlobalOrientation());
        if (body.GetInterpolation() == Rigidbody::kInterpolate)
        {
            // With t at 0.75 the pose is a quarter of the saved one and three quarters of the
            // current one. The shown body therefore trails the simulation by up to one fixed step.
            transform->SetPositionAndRotationNormalized(record.position * (1.0f - t) + position * t,
                                                        NormalizeRotationSafe(Slerp(record.rotation, rotation, t)));
        }
        else if (body.GetInterpolation() == Rigidbody::kExtrapolate)
        {
            // Extrapolation runs ahead of the current pose by d seconds, and d is not limited to
            // one fixed step as t is.
            const Vector3f w = ToVector(actor->getAngularVelocity());
            const float length = Magnitude(w);
            Quaternionf q = Quaternionf::identity();
            if (length > 1e-5f)
            {
                // Half the turned angle, as quaternions need it; dividing the sine by the length
                // also normalizes the axis. For w = (0, 2, 0) and d = 0.01 the body turns 0.02
                // radians, h is 0.01, and q is about (0, 0.01, 0, 1).
                const float h = length * d * 0.5f;
                const float s = std::sin(h) / length;
                q = Quaternionf(w.x * s, w.y * s, w.z * s, std::cos(h));
                const float qLength = Magnitude(q);
                q = qLength < 1e-5f ? Quaternionf::identity() : q / qLength;
            }
            transform->SetPositionAndRotationNormalized(position + ToVector(actor->getLinearVelocity()) * d,
                                                        NormalizeRotationSafe(q * rotation));
        }
    });
    RestoreTransformNotices();
}

void PhysicsManager::ResetInterpolatedPoses()
{
    // Replaces the blended poses by the simulated ones. It writes without notification, so the
    // message tables need no patching here.
    m_InterpolatedBodies.ForEach([](RigidbodyInterpolationRecord& record) {
        Rigidbody& body = *record.body;
        NxActor* actor = body.GetActor();
        if (actor == nullptr || body.IsSleeping())
            return;
        GameObject* gameObject = body.GetGameObjectPtr();
        if (Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr)
            transform->SetPositionAndRotationWithoutNotification(ToVector(actor->getGlobalPosition()),
                                                                 ToQuaternion(actor->getGlobalOrientation()));
    });
}

const std::vector<NxScene*>& PhysicsManager::GetExtraScenes()
{
    return s_ExtraScenes;
}

NxScene* PhysicsManager::GetClothScene()
{
    if (s_SDK == nullptr)
        return nullptr;
    // Prefers a scene without cloths, making one while a slot is free, and shares one only when
    // all are taken. It then picks the one with the fewest particles: of 500, 300 and 800 the
    // second. The caller should add its cloth before the next SimulateExtraScenes, which releases
    // scenes that have none. Null comes back if no scene could be made.
    NxScene* best = nullptr;
    uint64_t fewest = 0;
    for (NxScene*& slot : s_ExtraScenes)
    {
        if (slot == nullptr)
        {
            NxSceneDesc desc;
            desc.flags = 0x40;
            desc.gravity = NxVec3(0.0f, -9.81f, 0.0f);
            slot = s_SDK->createScene(desc);
            if (slot == nullptr)
                continue;
            slot->setGravity(NxVec3(0.0f, -9.81f, 0.0f));
            slot->setTiming(1.0f, 8, 1);
        }
        if (slot->getNbCloths() == 0)
            return slot;
        uint64_t particles = 0;
        for (uint32_t i = 0; i < slot->getNbCloths(); ++i)
            particles += slot->getCloths()[i]->getNumberOfParticles();
        if (best == nullptr || particles < fewest)
        {
            best = slot;
            fewest = particles;
        }
        // No later slot can have fewer than zero particles.
        if (particles == 0)
            break;
    }
    return best;
}

void PhysicsManager::SimulateExtraScenes()
{
    TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetActiveClock().delta : 0.0f;
    // The first frame is taken as it is; after that each frame counts for one percent. From 0.016,
    // a single slow frame of 0.116 moves the value just to 0.017, so a hitch does not jolt the
    // cloth.
    m_SmoothedFrameDelta = m_SmoothedFrameDelta == 0.0f ? delta : delta * 0.01f + m_SmoothedFrameDelta * 0.99f;
    if (s_ExtraScenes.empty() || s_SDK == nullptr)
        return;
    // Skinning comes before the cloth jobs because they write their results into it. The upload is
    // put off through m_DeferredSkinning until EndFrame has waited for the jobs.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false, &m_DeferredSkinning);
    JobScheduler* scheduler = GetJobScheduler();
    // A group of -1 means there is no scheduler, and the jobs then run on this thread.
    m_ExtraSceneGroup = scheduler != nullptr ? scheduler->BeginGroup((int)s_ExtraScenes.size()) : -1;
    // Sized once: the jobs read their records while later ones are added.
    m_ExtraSceneJobs.clear();
    m_ExtraSceneJobs.reserve(s_ExtraScenes.size());
    const float fixedDelta = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // A zero smoothed delta (no frame time yet) steps nothing.
    const float ratio = m_SmoothedFrameDelta > 0.0f ? fixedDelta / m_SmoothedFrameDelta : 0.0f;
    for (NxScene*& scene : s_ExtraScenes)
    {
        if (scene == nullptr)
            continue;
        // An unused scene gives its slot back; GetClothScene makes a new one there when needed.
        if (scene->getNbCloths() == 0)
        {
            s_SDK->releaseScene(*scene);
            scene = nullptr;
            continue;
        }
        // Gravity and the timing values are copied into the record, so a job does not read the
        // manager while it runs.
        m_ExtraSceneJobs.push_back(ExtraSceneJob{scene, m_Gravity, ratio, m_SmoothedFrameDelta});
        ExtraSceneJob* job = &m_ExtraSceneJobs.back();
        // A job that the scheduler refuses is run at once, so no scene misses its step.
        if (m_ExtraSceneGroup < 0 || !scheduler->SubmitJob(m_ExtraSceneGroup, &PhysicsManager::RunExtraSceneJob, job,
                                                           nullptr))
            RunExtraSceneJob(job);
    }
}

int32_t PhysicsManager::RunExtraSceneJob(void* userData)
{
    // May run on a worker thread beside other scenes' jobs, so it has to stay within its own scene
    // and that scene's cloths.
    const ExtraSceneJob& job = *static_cast<const ExtraSceneJob*>(userData);
    NxScene& scene = *job.scene;
    if (job.delta <= 0.0f)
        return 0;
    // Scaled so that one frame's step gains as much speed as a fixed step would. With a fixed
    // delta of 0.02 and a smoothed one of 0.01 the ratio is 2: gravity of -9.81 becomes -19.62,
    // and 19.62 * 0.01 equals 9.81 * 0.02.
    scene.setGravity(NxVec3(job.gravity.x * job.ratio, job.gravity.y * job.ratio, job.gravity.z * job.ratio));
    for (uint32_t i = 0; i < scene.getNbCloths(); ++i)
    {
        NxCloth* cloth = scene.getCloths()[i];
        const NxVec3 a = cloth->getExternalAcceleration();
        cloth->setExternalAcceleration(NxVec3(a.x * job.ratio, a.y * job.ratio, a.z * job.ratio));
    }
    scene.simulate(job.delta);
    scene.flushStream();
    scene.fetchResults(true);
    // The user data is a void pointer to a Cloth, so it must be cast to Cloth first; the dynamic
    // cast then picks out the skinned ones, and other cloths are passed over.
    for (uint32_t i = 0; i < scene.getNbCloths(); ++i)
        if (SkinnedCloth* cloth = dynamic_cast<SkinnedCloth*>(static_cast<Cloth*>(scene.getCloths()[i]->userData)))
            cloth->WriteBackToSkinning();
    return 0;
}

void PhysicsManager::EndFrame()
{
    SimulateExtraScenes();
    // The jobs write into the skinning data and read from m_ExtraSceneJobs, so both may be
    // uploaded or cleared only after this wait.
    if (m_ExtraSceneGroup >= 0)
    {
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->WaitForGroup(m_ExtraSceneGroup);
        m_ExtraSceneGroup = -1;
    }
    SkinnedMeshRenderer::UploadSkinnedVertices(m_DeferredSkinning);
    m_DeferredSkinning.clear();
    m_ExtraSceneJobs.clear();
}

void PhysicsManager::RecreateSceneIfEmpty()
{
    if (s_SDK == nullptr || s_DynamicsScene == nullptr)
        return;
    // Anything still living in the scene would lose its kit object, so a single actor, static
    // shape, joint or cloth calls the whole thing off.
    if (s_DynamicsScene->getNbActors() != 0 || s_DynamicsScene->getNbStaticShapes() != 0 ||
        s_DynamicsScene->getNbJoints() != 0 || s_DynamicsScene->getNbCloths() != 0)
        return;
    // The kit materials go with the old scene, so their descriptions are taken while it still
    // exists.
    std::vector<SavedMaterial> saved = DetachPhysicMaterials();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Detached from the old scene while its slots can still be compared and cleared.
    if (manager != nullptr)
        manager->RemoveReports();
    // Extra scenes still holding skinned cloths stay: their components point at the kit cloths.
    for (NxScene*& scene : s_ExtraScenes)
        if (scene != nullptr && scene->getNbCloths() == 0)
        {
            s_SDK->releaseScene(*scene);
            scene = nullptr;
        }
    s_SDK->releaseScene(*s_DynamicsScene);
    s_DynamicsScene = nullptr;
    CreateScenes();
    // After a failed creation the materials are left without kit objects and no reports are
    // installed. The null scene makes the other methods return early.
    if (s_DynamicsScene == nullptr)
        return;
    if (manager != nullptr)
        manager->InstallReports();
    for (SavedMaterial& entry : saved)
    {
        NxMaterial* kit = s_DynamicsScene->createMaterial(entry.desc);
        if (kit == nullptr)
            ErrorString(std::string("Invalid physics material ") + entry.material->GetName());
        // Also runs with null after a failed creation, so the material is then simply without a
        // kit object.
        entry.material->SetKitMaterial(kit);
        entry.material->PostLoad(0);
    }
    // The new scene has just the defaults from CreateScenes; this puts back gravity, the layer
    // matrix and the default material. It must follow the loop above, because the default material
    // is copied from a kit material that the loop creates.
    if (manager != nullptr)
        manager->PostLoad(0);
}
