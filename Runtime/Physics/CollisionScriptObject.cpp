// The script Collision of one receiver of a collision message.
#include "Runtime/Physics/CollisionScriptObject.h"

#include <cstring>

#include <mono/metadata/metadata.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/ScriptFieldChecks.h"

namespace
{
// Offset of a field inside the unboxed value of a value type; -1 when it does not fit the element.
int32_t ValueOffset(MonoClassField* field, int32_t size, int32_t elementSize)
{
    if (field == nullptr)
        return -1;
    // Mono counts the object header into field offsets even for value types, but array elements
    // carry no header, so it is subtracted. With a 16-byte header, a field reported at 28 sits at
    // 12 in the element; a 12-byte vector there needs an element of at least 24 bytes.
    const int32_t offset = (int32_t)mono_field_get_offset(field) - (int32_t)sizeof(MonoObject);
    return offset >= 0 && offset + size <= elementSize ? offset : -1;
}

// Resets the layout first, then fills it step by step and stops at the first mismatch. A false
// result can therefore leave it half filled, so callers must go by the return value and not by
// single fields.
bool BuildLayout(MonoClass* collision, MonoClass* contactPoint, CollisionScriptLayout& layout)
{
    layout = CollisionScriptLayout();
    if (collision == nullptr || contactPoint == nullptr)
        return false;
    layout.collision = collision;
    layout.contactPoint = contactPoint;
    layout.relativeVelocity = mono_class_get_field_from_name(collision, "m_RelativeVelocity");
    layout.rigidbody = mono_class_get_field_from_name(collision, "m_Rigidbody");
    layout.collider = mono_class_get_field_from_name(collision, "m_Collider");
    layout.contacts = mono_class_get_field_from_name(collision, "m_Contacts");
    // These checks must pass before anything is written: the fields are later filled as raw
    // vectors or object references, and a field of another type would be corrupted. ContactPoint
    // must be a value type because its elements are written in place, not through pointers.
    if (!IsScriptVector3Field(layout.relativeVelocity) || !IsScriptReferenceField(layout.rigidbody) ||
        !IsScriptReferenceField(layout.collider) || !IsScriptReferenceField(layout.contacts) ||
        !mono_class_is_valuetype(contactPoint))
        return false;
    // The stride between array elements, padding included. Two 12-byte vectors and two 8-byte
    // references alone would make it 40.
    layout.contactSize = mono_class_array_element_size(contactPoint);
    MonoClassField* point = mono_class_get_field_from_name(contactPoint, "m_Point");
    MonoClassField* normal = mono_class_get_field_from_name(contactPoint, "m_Normal");
    MonoClassField* thisCollider = mono_class_get_field_from_name(contactPoint, "m_ThisCollider");
    MonoClassField* otherCollider = mono_class_get_field_from_name(contactPoint, "m_OtherCollider");
    if (!IsScriptVector3Field(point) || !IsScriptVector3Field(normal) || !IsScriptReferenceField(thisCollider) ||
        !IsScriptReferenceField(otherCollider))
        return false;
    layout.pointOffset = ValueOffset(point, sizeof(Vector3f), layout.contactSize);
    layout.normalOffset = ValueOffset(normal, sizeof(Vector3f), layout.contactSize);
    layout.thisColliderOffset = ValueOffset(thisCollider, sizeof(MonoObject*), layout.contactSize);
    layout.otherColliderOffset = ValueOffset(otherCollider, sizeof(MonoObject*), layout.contactSize);
    return layout.pointOffset >= 0 && layout.normalOffset >= 0 && layout.thisColliderOffset >= 0 &&
           layout.otherColliderOffset >= 0;
}
} // namespace

// Caches one layout for the current pair of classes and hands out a pointer to that static copy. A
// later call that sees other classes rewrites the same storage, so take the pointer anew for each
// use.
const CollisionScriptLayout* GetCollisionScriptLayout()
{
    static MonoClass* s_Collision = nullptr;
    static MonoClass* s_ContactPoint = nullptr;
    static bool s_Valid = false;
    static CollisionScriptLayout s_Layout;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* collision = common != nullptr ? common->collision : nullptr;
    MonoClass* contactPoint = common != nullptr ? common->contactPoint : nullptr;
    if (collision == nullptr || contactPoint == nullptr)
        return nullptr;
    if (collision != s_Collision || contactPoint != s_ContactPoint)
    {
        s_Collision = collision;
        s_ContactPoint = contactPoint;
        // A failed build is remembered too: the same pair of classes then returns null without a
        // new lookup or another log line.
        s_Valid = BuildLayout(collision, contactPoint, s_Layout);
        if (!s_Valid)
            ErrorString("The engine assembly's Collision or ContactPoint class lacks the fields collision messages "
                        "fill; scripts receive null.");
    }
    return s_Valid ? &s_Layout : nullptr;
}

// Builds the Collision as the receiving side sees it, from a record shared by both sides. Returns
// null without a usable layout or when the object can't be created.
MonoObject* Collider::CreateCollisionObject(const CollisionReportRecord& record)
{
    const CollisionScriptLayout* layout = GetCollisionScriptLayout();
    if (layout == nullptr)
        return nullptr;
    const bool sideB = record.receiverSide != 0;
    MonoObject* collision = CreateScriptingObjectOfClass(layout->collision);
    if (collision == nullptr)
        return nullptr;
    // The other side's body and collider; its velocity relative to the receiver's.
    const Vector3f velocity = sideB ? record.relativeVelocity : -record.relativeVelocity;
    // For a value type Mono takes the address of the data; for the reference fields below it takes
    // the object itself.
    mono_field_set_value(collision, layout->relativeVelocity, const_cast<Vector3f*>(&velocity));
    mono_field_set_value(collision, layout->rigidbody,
                         GetOrCreateScriptingWrapper(sideB ? record.rigidbodyA : record.rigidbodyB));
    mono_field_set_value(collision, layout->collider,
                         GetOrCreateScriptingWrapper(sideB ? record.colliderA : record.colliderB));
    // The script array's length is a signed 32-bit number, so larger counts are cut to INT32_MAX.
    const size_t count = record.points.size() < (size_t)INT32_MAX ? record.points.size() : (size_t)INT32_MAX;
    MonoArray* contacts = CreateScriptingArray(layout->contactPoint, (int32_t)count);
    // Without the array the Collision is still delivered, with its velocity, body and collider
    // set.
    if (contacts == nullptr)
        return collision;
    // Attached before it is filled, so the array is already reachable from the Collision while the
    // loop creates wrappers.
    mono_field_set_value(collision, layout->contacts, contacts);
    for (size_t i = 0; i < count; ++i)
    {
        const ContactPointRecord& contact = record.points[i];
        // Wrappers first: making one may collect, and the element's address is taken afterwards.
        MonoObject* thisCollider = GetOrCreateScriptingWrapper(sideB ? contact.colliderB : contact.colliderA);
        // Colliders come from each point, not from the record, since points can name their own
        // pair. For side B the two swap, so thisCollider belongs to the receiver.
        MonoObject* otherCollider = GetOrCreateScriptingWrapper(sideB ? contact.colliderA : contact.colliderB);
        // The normal is stored for side A and flipped for B, the reverse of the velocity: a stored
        // normal (0,1,0) with velocity (3,0,0) gives A (0,1,0) and (-3,0,0), B (0,-1,0) and
        // (3,0,0).
        const Vector3f normal = sideB ? -contact.normal : contact.normal;
        char* element = static_cast<char*>(GetScriptingArrayElementAddress(contacts, (int32_t)i, layout->contactSize));
        // The vectors hold no references, so a plain copy is enough.
        memcpy(element + layout->pointOffset, &contact.point, sizeof(Vector3f));
        memcpy(element + layout->normalOffset, &normal, sizeof(Vector3f));
        // References inside an array element go through the collector's barrier.
        mono_gc_wbarrier_generic_store(element + layout->thisColliderOffset, thisCollider);
        mono_gc_wbarrier_generic_store(element + layout->otherColliderOffset, otherCollider);
    }
    return collision;
}
