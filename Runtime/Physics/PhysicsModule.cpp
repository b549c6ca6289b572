/*
 * Connects the engine's abstract physics interfaces to the concrete colliders, bodies, meshes and
 * streams. Callers pass base-class components and opaque handles; PhysicsModule casts them back to
 * the concrete types and forwards the call, mostly without checking the type, so each caller must
 * pass the matching kind. Three service objects are created and published together by
 * CreatePhysicsModuleInterface and withdrawn and deleted by DestroyPhysicsModuleInterface.
 * RegisterModule_Physics is separate from that pair: it only hands over the callbacks that
 * register classes and script bindings.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsMemoryStream.h"
#include "Runtime/Physics/PhysicsQueryService.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/SpringJoint.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

namespace
{
// The handle was made from a PhysicsMemoryStream pointer, so it is cast back to exactly that type
// first. The conversion to the NxStream base then happens on return, where the language can adjust
// the pointer if the base does not sit at the same address.
NxStream* StreamOf(PhysicsModuleInterface::Handle stream)
{
    return reinterpret_cast<PhysicsMemoryStream*>(stream);
}

// Holds no data of its own; whatever state its methods touch lives in the components, the physics
// manager or the kit.
class PhysicsModule : public PhysicsModuleInterface
{
public:
    void SetRigidbodyState(Component& rigidbody, const RigidbodyState& state) override
    {
        // The cast is unchecked: the component has to be a Rigidbody.
        Rigidbody& body = static_cast<Rigidbody&>(rigidbody);
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }
    void GetRigidbodyState(Component& rigidbody, RigidbodyState& state) override
    {
        Rigidbody& body = static_cast<Rigidbody&>(rigidbody);
        state.position = body.GetPosition();
        state.rotation = body.GetRotation();
        state.velocity = body.GetVelocity();
        state.angularVelocity = body.GetAngularVelocity();
    }
    Vector3f GetRigidbodyVelocity(Component& rigidbody) override
    {
        return static_cast<Rigidbody&>(rigidbody).GetVelocity();
    }
    Vector3f GetGravity() override
    {
        // Without a physics manager gravity reads as zero, so callers need no check of their own.
        PhysicsManager* manager = GetPhysicsManagerPtr();
        return manager != nullptr ? manager->GetGravity() : Vector3f::zero;
    }
    Handle CreateMeshFromStream(MeshKind kind, Handle stream) override
    {
        // Any kind other than kConvexMesh is built as a triangle mesh. Reading goes on from the
        // stream's current read position, so a stream that has been read to its end cannot supply
        // a second mesh.
        return CreateKitMesh(kind == kConvexMesh, StreamOf(stream));
    }
    void ReleaseTriangleMesh(Handle mesh) override
    {
        // The flag tells the two mesh kinds apart, as the handle itself carries no type here. A
        // mesh created as convex has to go through ReleaseConvexMesh, and a triangle mesh through
        // this method.
        ReleaseKitMesh(false, mesh);
    }
    void ReleaseConvexMesh(Handle mesh) override
    {
        ReleaseKitMesh(true, mesh);
    }
    void SetCapsuleHeight(Component& capsuleCollider, float height) override
    {
        static_cast<CapsuleCollider&>(capsuleCollider).SetHeight(height);
    }
    MonoObject* CreateCollisionObject(void* collisionRecord) override
    {
        // The untyped pointer must lead to a CollisionReportRecord. A null record gives a null
        // script object.
        return collisionRecord != nullptr
                   ? Collider::CreateCollisionObject(*static_cast<const CollisionReportRecord*>(collisionRecord))
                   : nullptr;
    }
    PPtr<Object> GetColliderSharedMaterial(Component& collider) override
    {
        // The typed reference is rebuilt as a reference to the base class from its instance ID
        // alone, so the material itself is not dereferenced here.
        return PPtr<Object>(static_cast<Collider&>(collider).GetSharedMaterial().GetInstanceID());
    }
    PPtr<Mesh> GetMeshColliderSharedMesh(Component& meshCollider) override
    {
        return static_cast<MeshCollider&>(meshCollider).GetSharedMesh();
    }
    bool CookMesh(Mesh& mesh, MeshKind kind, const Matrix4x4f& matrix, int32_t transformFlags, Handle stream) override
    {
        // A zero handle fails before StreamOf's result is dereferenced. The leading :: picks the
        // free function; without it the name would resolve to this method.
        return stream != 0 && ::CookMesh(mesh, kind == kConvexMesh, matrix, transformFlags, *StreamOf(stream));
    }
    Handle CreateMesh(Mesh& mesh, MeshKind kind, const Matrix4x4f& matrix, int32_t transformFlags) override
    {
        // Goes from mesh to kit mesh in one call, with no stream handle for the caller to keep or
        // delete.
        return CreateKitMeshFromMesh(mesh, kind == kConvexMesh, matrix, transformFlags);
    }
    Handle CookMeshToStream(Mesh& mesh, MeshKind kind) override
    {
        // A capacity of zero allocates no buffer yet; the first store does that. The stream object
        // belongs to the caller from here on and has to be given back through DeleteStream.
        PhysicsMemoryStream* stream = KAVRA_NEW(PhysicsMemoryStream, kMemPhysics)(0u);
        // The mesh is cooked in its own space, with no transform and no transform flags. CookMesh
        // above is the way to cook with a matrix.
        Matrix4x4f identity;
        identity.SetIdentity();
        ::CookMesh(mesh, kind == kConvexMesh, identity, 0, *stream);
        return reinterpret_cast<Handle>(stream);
    }
    void DeleteStream(Handle stream) override
    {
        // Cast back to the class that was allocated, so the delete receives the same address and
        // type that KAVRA_NEW produced. A zero handle is ignored.
        PhysicsMemoryStream* owned = reinterpret_cast<PhysicsMemoryStream*>(stream);
        if (owned != nullptr)
            KAVRA_DELETE(owned, kMemPhysics);
    }
    void ReleaseHeightField(Handle heightField) override
    {
        // Both the kit and the handle are needed; once the SDK is gone the call does nothing.
        NxPhysicsSDK* sdk = GetPhysicsSDK();
        if (sdk != nullptr && heightField != 0)
            sdk->releaseHeightField(*reinterpret_cast<NxHeightField*>(heightField));
    }
    // The description is a kit height-field description; its sample block is checked against the
    // rows and columns before anything is read.
    Handle CreateHeightField(const void* description) override
    {
        NxPhysicsSDK* sdk = GetPhysicsSDK();
        if (sdk == nullptr || description == nullptr)
            return 0;
        const NxHeightFieldDesc& desc = *static_cast<const NxHeightFieldDesc*>(description);
        // Widened before multiplying, so large row and column counts do not wrap at 32 bits: 65536
        // x 65536 gives 4294967296 rather than 0.
        const uint64_t samples = (uint64_t)desc.nbRows * desc.nbColumns;
        // The last sample needs only its own size and not a full stride. With 3 x 3 samples, a
        // stride of 8 and a sample size of 4, the block must hold at least 8 * 8 + 4 = 68 bytes.
        // The samples != 0 test comes first because samples - 1 would wrap to a huge unsigned
        // value for an empty field.
        if (desc.samples == nullptr || desc.sampleStride < sizeof(NxHeightFieldSample) ||
            (samples != 0 && desc.samplesByteSize < (samples - 1) * desc.sampleStride + sizeof(NxHeightFieldSample)))
        {
            ErrorStringFormat("The height field's sample data holds %llu bytes, fewer than %u x %u samples need.",
                              (unsigned long long)desc.samplesByteSize, desc.nbRows, desc.nbColumns);
            return 0;
        }
        return reinterpret_cast<Handle>(sdk->createHeightField(desc));
    }
    // The skinning hands each renderer's result to the skinned cloth it is linked to.
    void UpdateSkinnedCloth(Component& cloth, const Vector3f* positions, const Vector3f* normals,
                            const Vector4f* tangents, uint32_t stride) override
    {
        // Unlike the other methods this one checks the type, so a component that is not a
        // SkinnedCloth is passed over silently.
        if (SkinnedCloth* skinned = dynamic_cast<SkinnedCloth*>(&cloth))
            skinned->UpdateFromSkinning(positions, normals, tangents, stride);
    }
};

// Script methods receiving collision messages get the Collision built from the record.
class PhysicsScriptCollisions : public ScriptCollisionServices
{
public:
    MonoObject* CreateCollision(void* collisionRecord) override
    {
        return collisionRecord != nullptr
                   ? Collider::CreateCollisionObject(*static_cast<const CollisionReportRecord*>(collisionRecord))
                   : nullptr;
    }
};

// These three are owned here. The interface setters receive the same pointers, so the objects must
// stay alive for as long as they are published.
PhysicsModule* s_Module = nullptr;
PhysicsScriptCollisions* s_ScriptCollisions = nullptr;
PhysicsQueries* s_Raycast = nullptr;

// Gives the object system each physics class's callbacks by class ID. The arguments after the ID
// are the register, initialise and cleanup functions, with an unused slot before the cleanup; null
// marks a step the class does not have. A new component class in this module needs its own entry
// here.
void RegisterPhysicsClasses()
{
    Object::RegisterClassCallbacks(ClassID_PhysicsManager, &PhysicsManager::RegisterClass,
                                   &PhysicsManager::InitializeClass, nullptr, &PhysicsManager::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_PhysicMaterial, &PhysicMaterial::RegisterClass,
                                   &PhysicMaterial::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_Rigidbody, &Rigidbody::RegisterClass, &Rigidbody::InitializeClass, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_Collider, &Collider::RegisterClass, &Collider::InitializeClass, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_MeshCollider, &MeshCollider::RegisterClass, &MeshCollider::InitializeClass,
                                   nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_BoxCollider, &BoxCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_SphereCollider, &SphereCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_CapsuleCollider, &CapsuleCollider::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_TerrainCollider, &TerrainCollider::RegisterClass,
                                   &TerrainCollider::InitializeClass, nullptr, nullptr);
    // Joints.
    Object::RegisterClassCallbacks(ClassID_Joint, &Joint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_HingeJoint, &HingeJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_FixedJoint, &FixedJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_SpringJoint, &SpringJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_CharacterJoint, &CharacterJoint::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_ConfigurableJoint, &ConfigurableJoint::RegisterClass, nullptr, nullptr,
                                   nullptr);
    // Character controller, raycast collider and constant force.
    Object::RegisterClassCallbacks(ClassID_CharacterController, &CharacterController::RegisterClass,
                                   &CharacterController::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_RaycastCollider, &RaycastCollider::RegisterClass,
                                   &RaycastCollider::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_ConstantForce, &ConstantForce::RegisterClass, nullptr, nullptr, nullptr);
    // Cloth and its renderer.
    Object::RegisterClassCallbacks(ClassID_Cloth, &Cloth::RegisterClass, &Cloth::InitializeClass, nullptr,
                                   &Cloth::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_InteractiveCloth, &InteractiveCloth::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::RegisterClassCallbacks(ClassID_SkinnedCloth, &SkinnedCloth::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_ClothRenderer, &ClothRenderer::RegisterClass, &ClothRenderer::InitializeClass,
                                   nullptr, &ClothRenderer::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_WheelCollider, &WheelCollider::RegisterClass,
                                   &WheelCollider::InitializeClass, nullptr, &WheelCollider::CleanupClass);
}
}

// Can be called again without a matching destroy: existing objects are kept and merely published
// once more.
void CreatePhysicsModuleInterface()
{
    if (s_Module == nullptr)
        s_Module = KAVRA_NEW(PhysicsModule, kMemPhysics)();
    SetPhysicsModuleInterface(s_Module);
    if (s_Raycast == nullptr)
        s_Raycast = KAVRA_NEW(PhysicsQueries, kMemPhysics)();
    SetRaycastInterface(s_Raycast);
    if (s_ScriptCollisions == nullptr)
        s_ScriptCollisions = KAVRA_NEW(PhysicsScriptCollisions, kMemPhysics)();
    SetScriptCollisionServices(s_ScriptCollisions);
}

// Each interface is withdrawn before its object is deleted, so nobody can fetch a pointer to a
// destroyed service in between. Resetting the statics makes a second call harmless and lets a
// later create start afresh.
void DestroyPhysicsModuleInterface()
{
    SetPhysicsModuleInterface(nullptr);
    if (s_Module != nullptr)
        KAVRA_DELETE(s_Module, kMemPhysics);
    s_Module = nullptr;
    SetRaycastInterface(nullptr);
    if (s_Raycast != nullptr)
        KAVRA_DELETE(s_Raycast, kMemPhysics);
    s_Raycast = nullptr;
    // Cleared only while it is still ours, so services that someone else has installed since then
    // stay in place.
    if (GetScriptCollisionServices() == s_ScriptCollisions)
        SetScriptCollisionServices(nullptr);
    if (s_ScriptCollisions != nullptr)
        KAVRA_DELETE(s_ScriptCollisions, kMemPhysics);
    s_ScriptCollisions = nullptr;
}

void RegisterModule_Physics()
{
    // Both functions are passed by address and not run here, so this call needs no physics state
    // to exist yet.
    AddModuleClassRegistration(&RegisterPhysicsClasses);
    AddModuleICallRegistration(&RegisterPhysicsBindings);
}
