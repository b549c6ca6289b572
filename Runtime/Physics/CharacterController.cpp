/*
 * Moves a capsule through the world with the kit's controller manager instead of a plain collision
 * shape. Create builds a kit controller from the component's fields, and Move sweeps it, hands the
 * recorded hits to scripts and then writes the reached position back to the Transform. SimpleMove
 * and OnAnimatorMoveBuiltin add gravity to m_VerticalSpeed and end in Move. The manager and the
 * hit list are shared by the controllers, so CreateCharacterControllerManager must run before
 * Create can succeed. m_Shape belongs to the kit controller's actor, and is set and cleared
 * together with m_Controller.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <mono/metadata/metadata.h>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/ScriptFieldChecks.h"
#include "Runtime/Rendering/GameObjectBounds.h"

KAVRA_IMPLEMENT_SERIALIZE(CharacterController)

namespace
{
// Tested in a move's flags to tell whether the controller touched something beneath it.
const int32_t kCollisionBelow = NXCC_COLLISION_DOWN;

// The controller manager's blocks come from the process heap, not the labelled allocator.
class ControllerManagerAllocator : public NxUserAllocator
{
public:
    void* malloc(size_t size) override { return std::malloc(size); }
    void* mallocDebug(size_t size, const char*, int) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

struct ControllerManagerHolder
{
    NxControllerManager* manager = nullptr;
    ControllerManagerAllocator* allocator = nullptr;
};
ControllerManagerHolder* s_Holder = nullptr;

// One shape a move touched, recorded during the kit's move and delivered after it.
struct ControllerHitRecord
{
    // Not owned; null when the hit names no shape.
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

class ControllerHitReport : public NxUserControllerHitReport
{
public:
    // Runs inside the kit's move, so it only records: a script called from here could move or
    // release the controller the kit is still working on. Nothing is recorded when the game object
    // has no handler for the message, which saves building script objects nobody reads.
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        CharacterController* controller =
            hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->userData) : nullptr;
        GameObject* gameObject = controller != nullptr ? controller->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr || !gameObject->WillHandleMessage(kOnControllerColliderHit))
            return NX_ACTION_NONE;
        ControllerHitRecord record;
        record.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
        // The kit's extended-precision position is narrowed to the engine's floats.
        record.point = Vector3f((float)hit.worldPos.x, (float)hit.worldPos.y, (float)hit.worldPos.z);
        record.normal = FromNx(hit.worldNormal);
        record.moveDirection = FromNx(hit.dir);
        record.moveLength = hit.length;
        records.push_back(record);
        return NX_ACTION_NONE;
    }
    // Meeting another controller is neither recorded nor reported to scripts.
    NxControllerAction onControllerHit(const NxControllersHit&) override { return NX_ACTION_NONE; }

    // Filled during a kit move and emptied by Move, which swaps it out before sending messages.
    std::vector<ControllerHitRecord> records;
};
ControllerHitReport s_HitReport;

// Where the script runtime keeps the fields of KavraEngine.ControllerColliderHit.
struct ControllerHitLayout
{
    MonoClass* klass = nullptr;
    MonoClassField* controller = nullptr;
    MonoClassField* collider = nullptr;
    MonoClassField* point = nullptr;
    MonoClassField* normal = nullptr;
    MonoClassField* moveDirection = nullptr;
    MonoClassField* moveLength = nullptr;
    MonoClassField* push = nullptr;
};

const ControllerHitLayout* GetControllerHitLayout()
{
    static MonoClass* s_Class = nullptr;
    static bool s_Valid = false;
    static ControllerHitLayout s_Layout;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = common != nullptr ? common->controllerColliderHit : nullptr;
    if (klass == nullptr)
        return nullptr;
    // Fields are looked up once per class pointer, and again if the pointer changes. A failed
    // check is remembered too, so the error is logged once per class and not on every hit.
    if (klass != s_Class)
    {
        s_Class = klass;
        ControllerHitLayout& l = s_Layout;
        l.klass = klass;
        l.controller = mono_class_get_field_from_name(klass, "m_Controller");
        l.collider = mono_class_get_field_from_name(klass, "m_Collider");
        l.point = mono_class_get_field_from_name(klass, "m_Point");
        l.normal = mono_class_get_field_from_name(klass, "m_Normal");
        l.moveDirection = mono_class_get_field_from_name(klass, "m_MoveDirection");
        l.moveLength = mono_class_get_field_from_name(klass, "m_MoveLength");
        l.push = mono_class_get_field_from_name(klass, "m_Push");
        // mono_field_set_value copies as many bytes as the field's type asks for, so a field of
        // another type would read past the value passed to it or receive the wrong kind of data.
        s_Valid = IsScriptReferenceField(l.controller) && IsScriptReferenceField(l.collider) &&
                  IsScriptVector3Field(l.point) && IsScriptVector3Field(l.normal) &&
                  IsScriptVector3Field(l.moveDirection) && IsScriptPrimitiveField(l.moveLength, MONO_TYPE_R4) &&
                  IsScriptPrimitiveField(l.push, MONO_TYPE_I4);
        if (!s_Valid)
            ErrorString("The engine assembly's ControllerColliderHit class lacks the fields controller hits fill; "
                        "scripts receive null.");
    }
    return s_Valid ? &s_Layout : nullptr;
}

MonoObject* CreateControllerColliderHit(CharacterController& controller, const ControllerHitRecord& record)
{
    const ControllerHitLayout* layout = GetControllerHitLayout();
    if (layout == nullptr)
        return nullptr;
    MonoObject* hit = CreateScriptingObjectOfClass(layout->klass);
    if (hit == nullptr)
        return nullptr;
    // Reference fields go through the collector's barriers (mono_field_set_value stores with them).
    mono_field_set_value(hit, layout->controller, GetOrCreateScriptingWrapper(&controller));
    mono_field_set_value(hit, layout->collider, GetOrCreateScriptingWrapper(record.collider));
    // Value fields take a pointer to the data, while the reference fields above take the object
    // itself. The cast only satisfies the non-const parameter; the record is read, not written.
    mono_field_set_value(hit, layout->point, const_cast<Vector3f*>(&record.point));
    mono_field_set_value(hit, layout->normal, const_cast<Vector3f*>(&record.normal));
    mono_field_set_value(hit, layout->moveDirection, const_cast<Vector3f*>(&record.moveDirection));
    float length = record.moveLength;
    mono_field_set_value(hit, layout->moveLength, &length);
    int32_t push = 0;
    mono_field_set_value(hit, layout->push, &push);
    return hit;
}

// While a controller writes its own Transform, no character controller hears of it.
class ScopedControllerTransformNotices
{
public:
    // Blanks this class's entry for the Transform message in both the dispatch table and the
    // support bits, and remembers the two for the destructor.
    ScopedControllerTransformNotices()
    {
        MessageHandler* handler = GetMessageHandlerPtr();
        const int32_t messageID = kOnTransformChanged.messageID;
        // Leaving early keeps m_Handler null, which turns the destructor into a no-op.
        if (handler == nullptr || messageID < 0 || messageID >= handler->messageCount ||
            ClassID_CharacterController >= handler->classCount)
            return;
        m_Handler = handler;
        // One row per message, one column per class, with one support bit for each cell. For
        // illustration, with 100 classes, message 2 and class 43 give index 243, which is bit 19
        // of support word 7.
        m_Index = (size_t)messageID * (size_t)handler->classCount + (size_t)ClassID_CharacterController;
        m_Function = handler->dispatchTable[m_Index];
        m_Supported = (handler->supportTable[m_Index >> 5] >> (m_Index & 31)) & 1u;
        handler->dispatchTable[m_Index] = nullptr;
        handler->supportTable[m_Index >> 5] &= ~(1u << (m_Index & 31));
    }
    ~ScopedControllerTransformNotices()
    {
        if (m_Handler == nullptr)
            return;
        m_Handler->dispatchTable[m_Index] = m_Function;
        // The bit is set again only if it was set before. A nested scope therefore puts back the
        // blanked state, and the outer one restores the real entry.
        if (m_Supported != 0)
            m_Handler->supportTable[m_Index >> 5] |= 1u << (m_Index & 31);
    }

private:
    MessageHandler* m_Handler = nullptr;
    size_t m_Index = 0;
    MessageHandlerFunction* m_Function = nullptr;
    uint32_t m_Supported = 0;
};

class ScopedImmediateDestructionOff
{
public:
    // Keeps the earlier setting, so a Move nested inside a hit message does not switch destruction
    // back on for the outer one.
    ScopedImmediateDestructionOff() : m_Previous(GetDisableImmediateDestruction()) { SetDisableImmediateDestruction(true); }
    ~ScopedImmediateDestructionOff() { SetDisableImmediateDestruction(m_Previous); }

private:
    bool m_Previous;
};

const TimeManager::ClockState* ActiveClock()
{
    // Without a time manager there is no clock; the callers then use a delta of 0 and a velocity
    // of 0.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? &time->GetActiveClock() : nullptr;
}

float DeltaTime()
{
    const TimeManager::ClockState* clock = ActiveClock();
    return clock != nullptr ? clock->delta : 0.0f;
}

float GravityY()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Only the y part of gravity acts on a controller's fall speed.
    return manager != nullptr ? manager->GetGravity().y : 0.0f;
}

void HandleControllerAnimatorMove(Object* receiver, int32_t, MessageData& data)
{
    // The cast holds because InitializeClass registers this handler for this class alone. A
    // message without motion data is ignored.
    if (RootMotionData* motion = data.GetPointer<RootMotionData>())
        static_cast<CharacterController*>(receiver)->OnAnimatorMoveBuiltin(*motion);
}
} // namespace

void CreateCharacterControllerManager()
{
    // A repeated call keeps the existing manager, and with it the controllers it made.
    if (s_Holder != nullptr)
        return;
    s_Holder = new ControllerManagerHolder;
    s_Holder->allocator = new ControllerManagerAllocator;
    s_Holder->manager = NxCreateControllerManager(s_Holder->allocator);
}

void ReleaseCharacterControllerManager()
{
    if (s_Holder == nullptr)
        return;
    // The manager goes first because it frees its memory through the allocator. Afterwards the
    // getter returns null, so Create gives up and Cleanup merely drops its pointers.
    NxReleaseControllerManager(s_Holder->manager);
    delete s_Holder->allocator;
    delete s_Holder;
    s_Holder = nullptr;
}

NxControllerManager* GetCharacterControllerManager()
{
    return s_Holder != nullptr ? s_Holder->manager : nullptr;
}

CharacterController::~CharacterController()
{
    // Called here because the base destructor can no longer reach this class's Cleanup, and the
    // kit controller would be left behind with userData pointing at a dead component.
    Cleanup();
}

void CharacterController::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_CharacterController, kOnAnimatorMoveBuiltin, &HandleControllerAnimatorMove,
                                       ParamRootMotion);
}

float CharacterController::ScaledRadius(float radius, const Vector3f& s)
{
    const float r = radius * std::max(std::fabs(s.x), std::fabs(s.z));
    return r < 1e-5f ? 1e-5f : r;
}

float CharacterController::ScaledKitHeight(float radius, float height, const Vector3f& s)
{
    // The raw radius (before its lower bound) comes off the total height.
    const float r = radius * std::max(std::fabs(s.x), std::fabs(s.z));
    const float total = std::max(1e-5f, std::fabs(height * s.y));
    // Radius 0.3 and height 2 at unit scale leave a cylinder of 1.4. Height 0.5 would leave -0.1,
    // which is raised to 1e-5.
    const float h = total - 2.0f * r;
    return h < 1e-5f ? 1e-5f : h;
}

float CharacterController::SlopeLimitCosine(float degrees)
{
    // The kit takes the limit as a cosine, so a steeper limit is a smaller number: 45 degrees
    // gives about 0.707. Beyond 90 degrees the cosine turns negative and is held at 0.
    return std::max(0.0f, std::cos(degrees / 360.0f * 2.0f * 3.1415927f));
}

void CharacterController::Reset()
{
    Collider::Reset();
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f::zero;
}

void CharacterController::SmartReset()
{
    Collider::SmartReset();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && CalculateLocalAABB(*gameObject, bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        // The centre is not moved to fit, so the reach is measured from the local origin and not
        // from the middle of the bounds: centre y 0.2 and extent y 0.9 give height 2 x 1.1 = 2.2.
        SetRadius(std::max(c.z + e.z, c.x + e.x));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

void CharacterController::PostLoad(int32_t mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    // Create replaces a controller that already exists, so the loaded fields take effect together.
    if (gameObject != nullptr && gameObject->IsActive())
        Create(nullptr);
    Collider::PostLoad(mode);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    // Stored as false whatever was asked; a request for true only adds the error.
    m_IsTrigger = false;
}

AABB CharacterController::GetBounds()
{
    Transform* transform = GetTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return Collider::GetBounds();
    const Vector3f scale = transform->GetWorldScaleLossy();
    const float r = ScaledRadius(m_Radius, scale);
    const float h = ScaledKitHeight(m_Radius, m_Height, scale);
    // The capsule stands along world y whatever the object's rotation, so no turning is needed.
    // Radius 0.3 and cylinder 1.4 give a half height of 0.7 + 0.3 = 1.
    return AABB(transform->TransformPoint(m_Center), Vector3f(r, 0.5f * h + r, r));
}

void CharacterController::Create(Rigidbody*)
{
    NxScene* scene = GetDynamicsScene();
    NxControllerManager* manager = GetCharacterControllerManager();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = GetTransform();
    // Returns before anything is released, so a missing piece leaves an existing controller in
    // place.
    if (scene == nullptr || manager == nullptr || gameObject == nullptr || transform == nullptr)
        return;
    const Vector3f scale = transform->GetWorldScaleLossy();
    const Vector3f centre = transform->TransformPoint(m_Center);
    NxCapsuleControllerDesc desc;
    // The kit's position is the capsule's centre in the world, not the Transform's origin. Move
    // converts back when it writes the result.
    desc.position = NxExtendedVec3(centre.x, centre.y, centre.z);
    desc.upDirection = 1;
    desc.slopeLimit = SlopeLimitCosine(m_SlopeLimit);
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &s_HitReport;
    desc.interactionFlag = NXIF_INTERACTION_USE_FILTER;
    // The way back from a kit hit to this component, read in onShapeHit.
    desc.userData = this;
    desc.radius = ScaledRadius(m_Radius, scale);
    desc.height = ScaledKitHeight(m_Radius, m_Height, scale);
    desc.climbingMode = CLIMB_CONSTRAINED;
    // The old controller goes first, so the new capsule is not created while the old one still
    // stands in its place. Clearing both pointers means a failure below leaves none dangling.
    if (m_Controller != nullptr)
        manager->releaseController(*m_Controller);
    m_Controller = nullptr;
    m_Shape = nullptr;
    NxController* controller = manager->createController(scene, desc);
    NxActor* actor = controller != nullptr ? controller->getActor() : nullptr;
    if (actor == nullptr || actor->getNbShapes() == 0)
    {
        // A refused description leaves the component without a controller, as if never created.
        if (controller != nullptr)
            manager->releaseController(*controller);
        // Written as a negated comparison so that NaN also lands in this branch; a plain less-than
        // test would let it through.
        if (!(m_SkinWidth >= 0.0f) || !(m_StepOffset >= 0.0f))
            ErrorStringObject("The Character Controller was not created: its skin width and step offset must not be "
                              "negative.",
                              GetInstanceID());
        else
            ErrorStringObject("The Character Controller was not created: it has some illegal parameters.",
                              GetInstanceID());
        return;
    }
    m_Controller = controller;
    m_Shape = actor->getShapes()[0];
    m_Shape->userData = this;
    // The layer doubles as the shape's collision group, matching the mask that Move takes from the
    // layer matrix.
    m_Shape->setGroup((uint16_t)gameObject->GetLayer());
    // The setting lives on the kit controller, so each new one has to be told again.
    m_Controller->setCollision(m_DetectCollisions);
}

void CharacterController::PushScaledSize()
{
    if (m_Controller == nullptr)
        return;
    Transform* transform = GetTransform();
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one;
    // Radius and height go together because the cylinder height is what remains after the radius
    // is taken off.
    m_Controller->setRadius(ScaledRadius(m_Radius, scale));
    m_Controller->setHeight(ScaledKitHeight(m_Radius, m_Height, scale));
}

void CharacterController::ScaleChanged()
{
    PushScaledSize();
}

void CharacterController::Cleanup()
{
    if (m_Controller != nullptr)
        if (NxControllerManager* manager = GetCharacterControllerManager())
            manager->releaseController(*m_Controller);
    // The shape needs no release of its own, as it goes with the controller's actor. Move and the
    // setters check m_Controller for null, which makes them harmless from here on.
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::TransformChanged(uint32_t mask)
{
    if (m_Controller == nullptr)
        return;
    if ((mask & kScaleChanged) != 0)
        PushScaledSize();
    if ((mask & kPositionChanged) != 0)
    {
        Transform* transform = GetTransform();
        if (transform == nullptr)
            return;
        const Vector3f centre = transform->TransformPoint(m_Center);
        m_Controller->setPosition(NxExtendedVec3(centre.x, centre.y, centre.z));
        // Being placed from outside counts as a fresh start, so speed gathered in an earlier fall
        // is dropped.
        m_VerticalSpeed = 0.0f;
    }
}

int32_t CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    const NxExtendedVec3 start = m_Controller->getDebugPosition();
    const Vector3f before((float)start.x, (float)start.y, (float)start.z);
    GameObject* gameObject = GetGameObjectPtr();
    PhysicsManager* physics = GetPhysicsManagerPtr();
    // Every group is hit unless the layer has a row in the matrix.
    uint32_t groups = 0xFFFFFFFFu;
    if (physics != nullptr && gameObject != nullptr)
    {
        const dynamic_array<uint32_t>& matrix = physics->GetLayerCollisionMatrix();
        const uint32_t layer = (uint32_t)gameObject->GetLayer();
        if (layer < matrix.size())
            groups = matrix[layer];
    }
    // The kit caches the geometry around a controller; this makes it look again, so changes to the
    // scene since the last move count.
    m_Controller->reportSceneChanged();
    uint32_t flags = 0;
    m_Controller->move(ToNx(displacement), groups, m_MinMoveDistance, flags, 1.0f, nullptr);

    {
        // The remaining records hold raw collider pointers and the loop still uses this component,
        // so nothing a handler destroys may vanish before the loop ends.
        ScopedImmediateDestructionOff noDestruction;
        // A move started from a hit message collects into a fresh list.
        std::vector<ControllerHitRecord> records;
        records.swap(s_HitReport.records);
        for (const ControllerHitRecord& record : records)
        {
            MessageData data;
            // The object is null when the script class lacks the expected fields; the message is
            // still sent.
            data.SetScriptingObject(CreateControllerColliderHit(*this, record));
            SendMessageToComponents(kOnControllerColliderHit, data);
            // A handler that disabled the controller ends the move where it stands.
            if (m_Controller == nullptr)
                return (int32_t)flags;
        }
    }

    // Stored after the messages, so a handler that reads the flags sees those from before this
    // move.
    m_CollisionFlags = (int32_t)flags;
    // Landing cancels the fall. An upward speed is kept even when the move touched the ground.
    if ((flags & kCollisionBelow) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const NxExtendedVec3 end = m_Controller->getFilteredPosition();
    const Vector3f after((float)end.x, (float)end.y, (float)end.z);
    const TimeManager::ClockState* clock = ActiveClock();
    // Measured from the distance covered, not the one asked for, so a blocked move reports a low
    // speed. Covering 0.1 in a step of 0.02 gives 0.1 x 50 = 5.
    m_Velocity = (after - before) * (clock != nullptr ? clock->inverseDelta : 0.0f);
    if (Transform* transform = GetTransform())
    {
        // Otherwise the write below would come back as a position change, and TransformChanged
        // would reset m_VerticalSpeed, so a fall could not build up over several moves.
        ScopedControllerTransformNotices quiet;
        // Shifts the Transform so that its local m_Center lands on the kit's position, the reverse
        // of the conversion in Create.
        transform->MoveLocalPointToWorldPoint(after, m_Center);
    }
    return (int32_t)flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const float dt = DeltaTime();
    // Gravity gathers from call to call: at -9.81 and a step of 0.02, each call adds about -0.196
    // to the speed.
    m_VerticalSpeed += GravityY() * dt;
    // The flags are those of the last move. In the air the requested speed is ignored and the last
    // grounded one carries on, so there is no steering during a fall. The y part of the request is
    // dropped in either case.
    if ((m_CollisionFlags & kCollisionBelow) != 0)
        m_GroundedHorizontalSpeed = Vector3f(speed.x, 0.0f, speed.z);
    m_GroundedHorizontalSpeed.y = m_VerticalSpeed;
    const Vector3f horizontal = m_GroundedHorizontalSpeed;
    if (m_Controller == nullptr)
        return (m_CollisionFlags & kCollisionBelow) != 0;
    // Move takes a distance, so each speed is multiplied by the step's duration.
    const int32_t flags = Move(Vector3f(horizontal.x * dt, m_VerticalSpeed * dt, horizontal.z * dt));
    return (flags & kCollisionBelow) != 0;
}

void CharacterController::OnAnimatorMoveBuiltin(RootMotionData& motion)
{
    if (!m_Enabled)
        return;
    const float dt = DeltaTime();
    m_VerticalSpeed += GravityY() * dt;
    // The weight blends gravity's fall with the animation's own vertical motion: 1 is all gravity,
    // 0 all animation. With weight 0.25, a fall of -0.2 and an animated rise of 0.4 the result is
    // -0.05 + 0.3 = 0.25.
    const float w = std::min(1.0f, std::max(0.0f, motion.gravityWeight));
    const Vector3f& d = motion.deltaPosition;
    Move(Vector3f(d.x, m_VerticalSpeed * dt * w + (1.0f - w) * d.y, d.z));
    if (Transform* transform = GetTransform())
        transform->SetRotation(motion.targetRotation);
    // Marks the motion as taken. A disabled controller returns earlier and leaves the mark alone.
    motion.didApply = 1;
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    // Resizes the live controller in place, with no need to create it again.
    PushScaledSize();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    PushScaledSize();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The centre is part of the kit controller's position, so the controller is built anew from
    // the Transform. Without one the value waits for the next Create.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetSlopeLimit(float limit)
{
    m_SlopeLimit = limit;
    // The slope limit is handed over only in the description, so changing it means building the
    // controller again.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_Controller != nullptr)
        m_Controller->setStepOffset(offset);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Kept even without a controller, because Create applies it to the next one.
    m_DetectCollisions = detect;
    if (m_Controller != nullptr)
        m_Controller->setCollision(detect);
}
