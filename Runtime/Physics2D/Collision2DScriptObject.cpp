/*
 * Turns a native 2D contact record into the managed Collision2D object that a script's collision
 * message receives. Installing the services registers one static adapter with the script host;
 * when the host asks it for a collision, it casts the record and passes it to the builder. The
 * builder first fetches the layout, meaning the field handles and element offsets read from the
 * Mono classes, which is cached in function statics and rebuilt when the classes change. If the
 * layout is unusable, no object is made and the caller gets null.
 */
#include "Runtime/Physics2D/Collision2DScriptObject.h"

#include <cstring>

#include <mono/metadata/metadata.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// A null field counts as a mismatch, so one test covers both a failed lookup by name and a field
// of the wrong type.
bool IsReferenceField(MonoClassField* field)
{
    return field != nullptr && mono_type_is_reference(mono_field_get_type(field));
}

// A value-type field of the size of two floats.
bool IsVector2Field(MonoClassField* field)
{
    if (field == nullptr)
        return false;
    MonoType* type = mono_field_get_type(field);
    if (mono_type_get_type(type) != MONO_TYPE_VALUETYPE)
        return false;
    // The value size leaves out the object header, so a struct of two floats gives 8. Only kind
    // and size are compared, not the class's name.
    uint32_t align = 0;
    return mono_class_value_size(mono_class_from_mono_type(type), &align) == (int32_t)sizeof(Vector2f);
}

// Offset of a field inside the unboxed value of a value type; -1 when it does not fit the element.
int32_t ValueOffset(MonoClassField* field, int32_t size, int32_t elementSize)
{
    if (field == nullptr)
        return -1;
    // Mono counts field offsets from the start of a boxed object, header included, while array
    // elements have no header. In a 64-bit process the header is 16 bytes, so a field reported at
    // 24 lies at 8 in the element.
    const int32_t offset = (int32_t)mono_field_get_offset(field) - (int32_t)sizeof(MonoObject);
    return offset >= 0 && offset + size <= elementSize ? offset : -1;
}

// Fills the layout and returns true only if each field was found with a type the builder can
// write. After a failure the layout may be partly filled, so its caller must keep the result with
// it.
bool BuildLayout(MonoClass* collision, MonoClass* contactPoint, Collision2DScriptLayout& layout)
{
    // Clears handles and offsets left from an earlier pair of classes.
    layout = Collision2DScriptLayout();
    if (collision == nullptr || contactPoint == nullptr)
        return false;
    layout.collision = collision;
    layout.contactPoint = contactPoint;
    layout.rigidbody = mono_class_get_field_from_name(collision, "m_Rigidbody");
    layout.collider = mono_class_get_field_from_name(collision, "m_Collider");
    layout.contacts = mono_class_get_field_from_name(collision, "m_Contacts");
    layout.relativeVelocity = mono_class_get_field_from_name(collision, "m_RelativeVelocity");
    if (!IsReferenceField(layout.rigidbody) || !IsReferenceField(layout.collider) ||
        !IsReferenceField(layout.contacts) || !IsVector2Field(layout.relativeVelocity) ||
        !mono_class_is_valuetype(contactPoint))
        return false;
    // The runtime's own element size includes padding, so stepping through the array by it lands
    // on element starts.
    layout.contactSize = mono_class_array_element_size(contactPoint);
    MonoClassField* point = mono_class_get_field_from_name(contactPoint, "m_Point");
    MonoClassField* normal = mono_class_get_field_from_name(contactPoint, "m_Normal");
    MonoClassField* collider = mono_class_get_field_from_name(contactPoint, "m_Collider");
    MonoClassField* otherCollider = mono_class_get_field_from_name(contactPoint, "m_OtherCollider");
    if (!IsVector2Field(point) || !IsVector2Field(normal) || !IsReferenceField(collider) ||
        !IsReferenceField(otherCollider))
        return false;
    layout.pointOffset = ValueOffset(point, sizeof(Vector2f), layout.contactSize);
    layout.normalOffset = ValueOffset(normal, sizeof(Vector2f), layout.contactSize);
    layout.colliderOffset = ValueOffset(collider, sizeof(MonoObject*), layout.contactSize);
    layout.otherColliderOffset = ValueOffset(otherCollider, sizeof(MonoObject*), layout.contactSize);
    return layout.pointOffset >= 0 && layout.normalOffset >= 0 && layout.colliderOffset >= 0 &&
           layout.otherColliderOffset >= 0;
}

// The interface passes the record as an untyped pointer, so whoever calls through it must hand
// over a Collision2DRecord; the cast can't check that.
class Physics2DScriptCollisions : public ScriptCollisionServices
{
public:
    MonoObject* CreateCollision2D(void* contactRecord) override
    {
        return contactRecord != nullptr ? CreateManagedCollision2D(*static_cast<const Collision2DRecord*>(contactRecord))
                                        : nullptr;
    }
};

// Holds no data of its own. Its address is what the install and remove functions register and
// compare.
Physics2DScriptCollisions s_ScriptCollisions;
} // namespace

// The returned pointer refers to a static that is overwritten when the classes change, so fetch it
// again for each use instead of keeping it.
const Collision2DScriptLayout* GetCollision2DScriptLayout()
{
    static MonoClass* s_Collision = nullptr;
    static MonoClass* s_ContactPoint = nullptr;
    static bool s_Valid = false;
    static Collision2DScriptLayout s_Layout;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* collision = common != nullptr ? common->collision2D : nullptr;
    MonoClass* contactPoint = common != nullptr ? common->contactPoint2D : nullptr;
    // Leaves the cache untouched, so the same classes turning up again need no rebuild.
    if (collision == nullptr || contactPoint == nullptr)
        return nullptr;
    if (collision != s_Collision || contactPoint != s_ContactPoint)
    {
        // The pair is recorded before the outcome is known, so a failed build is remembered too:
        // later calls return null without repeating the lookups or the error.
        s_Collision = collision;
        s_ContactPoint = contactPoint;
        s_Valid = BuildLayout(collision, contactPoint, s_Layout);
        if (!s_Valid)
            ErrorString("The engine assembly's Collision2D or ContactPoint2D class lacks the fields 2D collision "
                        "messages fill; scripts receive null.");
    }
    return s_Valid ? &s_Layout : nullptr;
}

MonoObject* CreateManagedCollision2D(const Collision2DRecord& record)
{
    const Collision2DScriptLayout* layout = GetCollision2DScriptLayout();
    if (layout == nullptr)
        return nullptr;
    // The receiver sees the other side as what it hit; the normal points towards the receiver.
    const bool toA = record.flip;
    // For example, a stored normal of (0, 1) stays (0, 1) with flip clear and becomes (0, -1) with
    // flip set. The relative velocity changes sign in the same way, and otherCollider is the
    // receiver's own collider.
    Rigidbody2D* rigidbody = toA ? record.rigidbodyB : record.rigidbodyA;
    Collider2D* collider = toA ? record.colliderB : record.colliderA;
    Collider2D* otherCollider = toA ? record.colliderA : record.colliderB;
    const Vector2f normal = toA ? -record.normal : record.normal;
    const Vector2f relativeVelocity = toA ? -record.relativeVelocity : record.relativeVelocity;

    MonoObject* collision = CreateScriptingObjectOfClass(layout->collision);
    if (collision == nullptr)
        return nullptr;
    // Field stores of references go through mono_field_set_value, which applies the barrier.
    mono_field_set_value(collision, layout->relativeVelocity, const_cast<Vector2f*>(&relativeVelocity));
    // For a reference field Mono takes the object pointer itself, whereas the velocity above, a
    // value type, is passed by address and copied.
    mono_field_set_value(collision, layout->rigidbody, GetOrCreateScriptingWrapper(rigidbody));
    mono_field_set_value(collision, layout->collider, GetOrCreateScriptingWrapper(collider));
    // A Box2D manifold has at most two points. A count of 3 gives 2 and -1 gives 0, which asks for
    // an empty array.
    const int32_t count = record.pointCount < 0 ? 0 : record.pointCount > 2 ? 2 : record.pointCount;
    MonoArray* contacts = CreateScriptingArray(layout->contactPoint, count);
    // The bodies and velocity are already set, so the receiver still gets the collision when only
    // the array could not be made.
    if (contacts == nullptr)
        return collision;
    // Stored before the loop, so the array is reachable through the collision object while
    // wrappers are being allocated.
    mono_field_set_value(collision, layout->contacts, contacts);
    for (int32_t i = 0; i < count; ++i)
    {
        // Wrappers first: making one may collect and move the array, so the element's address is
        // taken afterwards.
        MonoObject* colliderWrapper = GetOrCreateScriptingWrapper(collider);
        MonoObject* otherWrapper = GetOrCreateScriptingWrapper(otherCollider);
        char* element = static_cast<char*>(GetScriptingArrayElementAddress(contacts, i, layout->contactSize));
        // Point and normal are plain floats, so a raw copy needs no barrier. Each contact gets the
        // same normal.
        memcpy(element + layout->pointOffset, &record.points[i], sizeof(Vector2f));
        memcpy(element + layout->normalOffset, &normal, sizeof(Vector2f));
        // References inside an array element go through the collector's barrier.
        mono_gc_wbarrier_generic_store(element + layout->colliderOffset, colliderWrapper);
        mono_gc_wbarrier_generic_store(element + layout->otherColliderOffset, otherWrapper);
    }
    return collision;
}

void InstallCollision2DScriptServices()
{
    SetScriptCollision2DServices(&s_ScriptCollisions);
}

void RemoveCollision2DScriptServices()
{
    // Clears the registration only while it is still this adapter, so services installed by
    // someone else in the meantime stay in place.
    if (GetScriptCollision2DServices() == &s_ScriptCollisions)
        SetScriptCollision2DServices(nullptr);
}
