// The script calls of 2D physics (KavraEngine.Physics2D, RaycastHit2D, Rigidbody2D, Collider2D and
// its classes, the 2D joints, PhysicsMaterial2D). A call on an object resolves it first and raises
// NullReferenceException when it is null, gone or of another class. Hit records and collider arrays
// reach scripts with the colliders' managed wrappers, stored through the collector's barrier; the
// engine's queries only ever write native buffers.
#include "Runtime/Physics2D/Physics2DBindings.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"

namespace
{
// Where the managed RaycastHit2D keeps its fields, as the runtime laid it out (on x86_64 the
// collider reference is 8-aligned, so the record is 32 bytes, not the 24 of a 32-bit process).
struct RaycastHit2DLayout
{
    // The class the offsets were measured on, and the element class of the hit arrays made from
    // them.
    MonoClass* klass = nullptr;
    // Bytes from one array element to the next: the stride by which StoreHits and the array
    // builder step.
    int32_t size = 0;
    // Byte offsets from the start of the unboxed record. They start at -1, which stands for a
    // field that is missing, of the wrong kind or outside the record.
    int32_t point = -1;
    int32_t normal = -1;
    int32_t fraction = -1;
    int32_t collider = -1;
};

// Finds where a field lies inside an array element, or gives -1. The kind must match as well as
// the name: plain bytes copied over a reference, or a reference stored over plain values, would
// leave the collector with a broken heap.
int32_t FieldOffset(MonoClass* klass, const char* name, int32_t size, int32_t elementSize, bool reference)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (field == nullptr || (mono_type_is_reference(mono_field_get_type(field)) != 0) != reference)
        return -1;
    // Mono counts a field's offset from the object header even for a value type, but array
    // elements have no header. In a 64-bit process the header is 16 bytes, so a reported 16
    // becomes 0 and a reported 24 becomes 8.
    const int32_t offset = (int32_t)mono_field_get_offset(field) - (int32_t)sizeof(MonoObject);
    // The whole field has to fit: 4 bytes at offset 16 end at 20 and pass in a 32-byte record,
    // while 4 bytes at offset 30 would run into the next element and give -1.
    return offset >= 0 && offset + size <= elementSize ? offset : -1;
}

// Checked once per assembly load; null (with an error) when the managed record lacks a field.
const RaycastHit2DLayout* GetRaycastHit2DLayout()
{
    static MonoClass* s_Checked = nullptr;
    static bool s_Valid = false;
    static RaycastHit2DLayout s_Layout;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = common != nullptr ? common->raycastHit2D : nullptr;
    if (klass == nullptr)
        return nullptr;
    // The class pointer is the cache's key, so a newly loaded class is measured afresh. A bad
    // layout is remembered too, which keeps the error to one per class instead of one per query.
    if (klass != s_Checked)
    {
        s_Checked = klass;
        RaycastHit2DLayout layout;
        layout.klass = klass;
        layout.size = mono_class_array_element_size(klass);
        // An array of a reference class would hold pointers, not records. The offsets then stay at
        // -1 and the test below fails.
        if (mono_class_is_valuetype(klass))
        {
            layout.point = FieldOffset(klass, "m_Point", sizeof(Vector2f), layout.size, false);
            layout.normal = FieldOffset(klass, "m_Normal", sizeof(Vector2f), layout.size, false);
            layout.fraction = FieldOffset(klass, "m_Fraction", sizeof(float), layout.size, false);
            layout.collider = FieldOffset(klass, "m_Collider", sizeof(MonoObject*), layout.size, true);
        }
        // The reference is written as one pointer, so it must be pointer-aligned: in a 64-bit
        // process offset 24 passes and offset 20 does not.
        s_Valid = layout.point >= 0 && layout.normal >= 0 && layout.fraction >= 0 && layout.collider >= 0 &&
                  layout.collider % (int32_t)alignof(MonoObject*) == 0;
        s_Layout = layout;
        if (!s_Valid)
            ErrorString("The engine assembly's RaycastHit2D lacks the fields 2D queries fill; they return no hits.");
    }
    // Points at the static copy, which stays as it is until a different class is measured.
    return s_Valid ? &s_Layout : nullptr;
}

// One native hit into a managed record: the wrapper first (making it may collect), then the values,
// then the reference through the barrier.
void StoreHit(const RaycastHit2DLayout& layout, char* target, const RaycastHit2D& hit)
{
    // A hit without a collider stores a null reference, so a reused array element does not keep
    // the collider of an earlier query.
    MonoObject* wrapper = hit.collider != nullptr ? GetOrCreateScriptingWrapper(hit.collider) : nullptr;
    // These three hold no references, so a plain byte copy will do; memcpy also asks nothing of
    // the target's alignment.
    memcpy(target + layout.point, &hit.point, sizeof(Vector2f));
    memcpy(target + layout.normal, &hit.normal, sizeof(Vector2f));
    memcpy(target + layout.fraction, &hit.fraction, sizeof(float));
    mono_gc_wbarrier_generic_store(target + layout.collider, wrapper);
}

// Builds the array for the forms that return all hits. An unusable layout or a failed allocation
// gives the script null; a query without hits gives an array of length 0.
MonoArray* CreateScriptingRaycastHit2DArray(const RaycastHit2DList& hits)
{
    const RaycastHit2DLayout* layout = GetRaycastHit2DLayout();
    if (layout == nullptr)
        return nullptr;
    // Managed arrays are indexed here by a 32-bit signed integer, so a longer list is cut to
    // INT32_MAX instead of wrapping to a negative length.
    const int32_t count = hits.size() < (size_t)INT32_MAX ? (int32_t)hits.size() : INT32_MAX;
    MonoArray* array = CreateScriptingArray(layout->klass, count);
    if (array == nullptr)
        return nullptr;
    // The element address is worked out anew on each pass from the array, the index and the record
    // size, so no pointer into the array is carried from one hit to the next.
    for (int32_t i = 0; i < count; ++i)
        StoreHit(*layout, static_cast<char*>(GetScriptingArrayElementAddress(array, i, layout->size)), hits[i]);
    return array;
}

MonoArray* CreateScriptingCollider2DArray(const Collider2DList& colliders)
{
    const int32_t count = colliders.size() < (size_t)INT32_MAX ? (int32_t)colliders.size() : INT32_MAX;
    // Typed as the base class, so one array can hold circles, boxes, edges and polygons together.
    MonoClass* klass = static_cast<MonoClass*>(GetScriptingClassForClassID(ClassID_Collider2D));
    MonoArray* array = CreateScriptingArray(klass, count);
    if (array == nullptr)
        return nullptr;
    // Elements are plain references here, not records, so no layout is needed and
    // SetScriptingArrayElement does the storing.
    for (int32_t i = 0; i < count; ++i)
        SetScriptingArrayElement(array, i, GetOrCreateScriptingWrapper(colliders[i]));
    return array;
}

// The non-alloc cast forms: the first count hits into the script's array, elements from count on
// untouched.
int32_t StoreHits(MonoArray* results, RaycastHit2D* hits, int count)
{
    const RaycastHit2DLayout* layout = GetRaycastHit2DLayout();
    // A zero or negative count is reported to the script as 0, and the array is left alone.
    if (layout == nullptr || count <= 0)
        return 0;
    // count must not exceed the array's length; RaycastNonAlloc sees to that before calling.
    for (int i = 0; i < count; ++i)
        StoreHit(*layout, static_cast<char*>(GetScriptingArrayElementAddress(results, i, layout->size)), hits[i]);
    return count;
}

// The collider counterpart of StoreHits, with the same demand on count, which OverlapNonAlloc
// meets.
int32_t StoreColliders(MonoArray* results, Collider2D* const* colliders, int count)
{
    for (int i = 0; i < count; ++i)
        SetScriptingArrayElement(results, i, GetOrCreateScriptingWrapper(colliders[i]));
    // The loop does nothing for a negative count, and the script is then told 0.
    return count > 0 ? count : 0;
}

// The cast families' non-alloc forms share this frame: the array's length is the capacity.
template<class Query>
int32_t RaycastNonAlloc(MonoArray* results, Query query)
{
    Physics2DManager* manager = GetPhysics2DManager();
    const int32_t capacity = GetScriptingArrayLengthSafe(results);
    // The layout is tested before the query runs: without it the hits could not be stored, so
    // neither the scratch buffer nor the query is worth the cost.
    if (manager == nullptr || capacity <= 0 || GetRaycastHit2DLayout() == nullptr)
        return 0;
    // The manager's storage, grown to the array's length and kept for the next call.
    RaycastHit2D* buffer = manager->GetHitScratch(capacity);
    if (buffer == nullptr)
        return 0;
    // The lambda decides which query runs; this frame supplies the manager, the buffer and its
    // capacity.
    const int count = query(*manager, buffer, capacity);
    // The count is held to the capacity whatever the query returned. With an array of 8, a result
    // of 3 fills elements 0 to 2 and returns 3, and a result of 12 would fill 8 and return 8.
    return StoreHits(results, buffer, count < capacity ? count : capacity);
}

// The same frame as RaycastNonAlloc for queries that yield colliders. It needs no record layout,
// as the array holds plain references.
template<class Query>
int32_t OverlapNonAlloc(MonoArray* results, Query query)
{
    Physics2DManager* manager = GetPhysics2DManager();
    const int32_t capacity = GetScriptingArrayLengthSafe(results);
    if (manager == nullptr || capacity <= 0)
        return 0;
    // The buffer belongs to the manager and is used again by later calls, so its pointers are
    // turned into wrappers before this call returns.
    Collider2D** buffer = manager->GetColliderScratch(capacity);
    if (buffer == nullptr)
        return 0;
    const int count = query(*manager, buffer, capacity);
    return StoreColliders(results, buffer, count < capacity ? count : capacity);
}

// The single cast forms: a hit goes into the script's record; none leaves it as it was.
template<class Query>
void RaycastSingle(void* record, Query query)
{
    Physics2DManager* manager = GetPhysics2DManager();
    const RaycastHit2DLayout* layout = GetRaycastHit2DLayout();
    // Tested before the query, because a hit could not be written without both the layout and the
    // record.
    if (manager == nullptr || layout == nullptr || record == nullptr)
        return;
    RaycastHit2D hit;
    // The local hit serves as a buffer of one. The managed record is touched only on a result of
    // exactly 1, so the script has to start from a cleared record to tell a miss.
    if (query(*manager, &hit, 1) == 1)
        StoreHit(*layout, static_cast<char*>(record), hit);
}

// Runs an overlap query with room for one collider and returns its wrapper, or null for no match.
// It asks the same manager methods as the non-alloc forms, just with a capacity of 1.
template<class Query>
MonoObject* OverlapSingle(Query query)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager == nullptr)
        return nullptr;
    // Starts as null, so a query that reports a count without writing the slot still ends as null
    // and not as a stray pointer.
    Collider2D* collider = nullptr;
    if (query(*manager, &collider, 1) == 0 || collider == nullptr)
        return nullptr;
    return GetOrCreateScriptingWrapper(collider);
}

// Collects into a native list first, because the managed array needs its final length when it is
// created.
template<class Query>
MonoArray* RaycastAll(Query query)
{
    Physics2DManager* manager = GetPhysics2DManager();
    RaycastHit2DList hits(kMemTempAlloc);
    // Without a manager the list stays empty and the script gets an array of length 0, which it
    // can loop over as usual.
    if (manager != nullptr)
        query(*manager, hits);
    return CreateScriptingRaycastHit2DArray(hits);
}

// The collider form of RaycastAll: a growing native list, then one managed array of its final
// size.
template<class Query>
MonoArray* OverlapAll(Query query)
{
    Physics2DManager* manager = GetPhysics2DManager();
    Collider2DList colliders(kMemTempAlloc);
    if (manager != nullptr)
        query(*manager, colliders);
    return CreateScriptingCollider2DArray(colliders);
}

// The managed 3D ray: origin, then direction.
struct ScriptRay
{
    // Read straight through the pointer the script passes, so the order and types of these two
    // fields must match the managed struct byte for byte.
    Vector3f origin;
    Vector3f direction;
};

// Copies native points into a new managed array. The script owns the copy: changing its elements
// does nothing to the collider until the array is assigned back.
MonoArray* CreateVector2Array(const Vector2f* points, size_t count)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->vector2 == nullptr)
        return nullptr;
    // A count that does not fit gives an empty array, not a shortened one, since a cut outline
    // would be a different shape.
    const int32_t n = count < (size_t)INT32_MAX ? (int32_t)count : 0;
    MonoArray* array = CreateScriptingArray(common->vector2, n);
    // The test on n also covers a null points pointer passed with a count of 0, and an empty
    // array, which has no element 0 to take the address of. The single block copy needs the
    // managed Vector2 to be two packed floats like Vector2f.
    if (array != nullptr && n > 0)
        memcpy(GetScriptingArrayElementAddress(array, 0, (int32_t)sizeof(Vector2f)), points,
               (size_t)n * sizeof(Vector2f));
    return array;
}

// Gives direct access to the array's storage without copying, so the pointer is good for the
// running call and must not be kept. An empty array has no first element and gives null, which the
// callers pass on with a count of 0.
const Vector2f* Vector2ArrayData(MonoArray* array, int32_t length)
{
    if (length <= 0)
        return nullptr;
    return static_cast<const Vector2f*>(GetScriptingArrayElementAddress(array, 0, (int32_t)sizeof(Vector2f)));
}

// A reference of an unchecked instance ID: the object of that ID when it is of the class, else null.
template<class T>
MonoObject* WrapperOfReference(int32_t instanceID)
{
    // ID 0 stands for no reference and skips the lookup. The cast then tests the class, so an
    // object of another class also ends as null for the script.
    T* object = instanceID != 0 ? CastInstanceIDToObject<T>(instanceID) : nullptr;
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// --- Physics2D: settings

int32_t Physics2D_get_velocityIterations()
{
    // Without a settings object the getters of this section give 0, zero gravity or false and the
    // setters do nothing, so a script call goes through either way.
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr ? settings->GetVelocityIterations() : 0;
}
void Physics2D_set_velocityIterations(int32_t value)
{
    // The value goes on as the script gave it; no range is applied at this level.
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->SetVelocityIterations(value);
}
int32_t Physics2D_get_positionIterations()
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr ? settings->GetPositionIterations() : 0;
}
void Physics2D_set_positionIterations(int32_t value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->SetPositionIterations(value);
}
// Vectors cross the script boundary through pointers, not as return values. The managed side
// supplies the storage, and it is written without a null test.
void Physics2D_INTERNAL_get_gravity(Vector2f* value)
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    *value = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, 0.0f);
}
void Physics2D_INTERNAL_set_gravity(const Vector2f* value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->SetGravity(*value);
}
MonoBoolean Physics2D_get_raycastsHitTriggers()
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->GetRaycastsHitTriggers();
}
void Physics2D_set_raycastsHitTriggers(MonoBoolean value)
{
    // A MonoBoolean is a byte, so any non-zero value is turned into a plain true first.
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->SetRaycastsHitTriggers(value != 0);
}
void Physics2D_IgnoreLayerCollision(int32_t layer1, int32_t layer2, MonoBoolean ignore)
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->IgnoreLayerCollision(layer1, layer2, ignore != 0);
}
MonoBoolean Physics2D_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // With no settings, a pair of layers is reported as not ignored.
    return settings != nullptr && settings->GetIgnoreLayerCollision(layer1, layer2);
}

// --- Physics2D: queries

void Physics2D_INTERNAL_CALL_Internal_Linecast(const Vector2f* start, const Vector2f* end, int32_t layerMask,
                                               float minDepth, float maxDepth, void* hit)
{
    // The ends are copied first, so the query works on native values and no longer reads through
    // the script's pointers. The other casts and overlaps below do the same.
    const Vector2f a = *start, b = *end;
    // Capturing by reference is fine here: the lambda is called inside RaycastSingle and is gone
    // before the locals are.
    RaycastSingle(hit, [&](Physics2DManager& m, RaycastHit2D* r, int c) {
        return m.Linecast(a, b, layerMask, minDepth, maxDepth, r, c);
    });
}
// The unbounded form uses a separate manager method that fills a growing list, so it has no
// capacity to pass.
MonoArray* Physics2D_INTERNAL_CALL_LinecastAll(const Vector2f* start, const Vector2f* end, int32_t layerMask,
                                               float minDepth, float maxDepth)
{
    const Vector2f a = *start, b = *end;
    return RaycastAll([&](Physics2DManager& m, RaycastHit2DList& r) {
        return m.LinecastAll(a, b, layerMask, minDepth, maxDepth, r);
    });
}
// results stands before layerMask here because the parameters follow the managed declaration. Mono
// does not check a native signature against it, so a swapped order would build and then misread
// its arguments.
int32_t Physics2D_INTERNAL_CALL_LinecastNonAlloc(const Vector2f* start, const Vector2f* end, MonoArray* results,
                                                 int32_t layerMask, float minDepth, float maxDepth)
{
    const Vector2f a = *start, b = *end;
    // Calls the same m.Linecast as the single form; the capacity, here the array's length, is what
    // differs.
    return RaycastNonAlloc(results, [&](Physics2DManager& m, RaycastHit2D* r, int c) {
        return m.Linecast(a, b, layerMask, minDepth, maxDepth, r, c);
    });
}

void Physics2D_INTERNAL_CALL_Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance,
                                              int32_t layerMask, float minDepth, float maxDepth, void* hit)
{
    // Direction and distance go on as given; a direction that is not of unit length is not
    // normalized at this level.
    const Vector2f o = *origin, d = *direction;
    RaycastSingle(hit, [&](Physics2DManager& m, RaycastHit2D* r, int c) {
        return m.Raycast(o, d, distance, layerMask, minDepth, maxDepth, r, c);
    });
}
MonoArray* Physics2D_INTERNAL_CALL_RaycastAll(const Vector2f* origin, const Vector2f* direction, float distance,
                                              int32_t layerMask, float minDepth, float maxDepth)
{
    // Same inputs as the single cast, but without an output pointer: the hits come back as the
    // returned array.
    const Vector2f o = *origin, d = *direction;
    return RaycastAll([&](Physics2DManager& m, RaycastHit2DList& r) {
        return m.RaycastAll(o, d, distance, layerMask, minDepth, maxDepth, r);
    });
}
int32_t Physics2D_INTERNAL_CALL_RaycastNonAlloc(const Vector2f* origin, const Vector2f* direction, MonoArray* results,
                                                float distance, int32_t layerMask, float minDepth, float maxDepth)
{
    const Vector2f o = *origin, d = *direction;
    // The frame sets the capacity from the script's array, so a script that wants more hits passes
    // a longer array.
    return RaycastNonAlloc(results, [&](Physics2DManager& m, RaycastHit2D* r, int c) {
        return m.Raycast(o, d, distance, layerMask, minDepth, maxDepth, r, c);
    });
}

void Physics2D_INTERNAL_CALL_Internal_GetRayIntersection(const ScriptRay* ray, float distance, int32_t layerMask,
                                                         void* hit)
{
    // The script's pair of vectors is made into the engine's Ray once, before the query. This
    // family takes no depth range, unlike the 2D casts above: distance and layer mask are its
    // limits.
    const Ray r3(ray->origin, ray->direction);
    RaycastSingle(hit, [&](Physics2DManager& m, RaycastHit2D* r, int c) {
        return m.GetRayIntersection(r3, distance, layerMask, r, c);
    });
}
MonoArray* Physics2D_INTERNAL_CALL_GetRayIntersectionAll(const ScriptRay* ray, float distance, int32_t layerMask)
{
    // The ray is a local that outlives the call, so the lambda can refer to it instead of copying
    // it.
    const Ray r3(ray->origin, ray->direction);
    return RaycastAll([&](Physics2DManager& m, RaycastHit2DList& r) {
        return m.GetRayIntersectionAll(r3, distance, layerMask, r);
    });
}
int32_t Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(const ScriptRay* ray, MonoArray* results, float distance,
                                                           int32_t layerMask)
{
    const Ray r3(ray->origin, ray->direction);
    // Shares m.GetRayIntersection with the single form, with the array's length as capacity.
    return RaycastNonAlloc(results, [&](Physics2DManager& m, RaycastHit2D* r, int c) {
        return m.GetRayIntersection(r3, distance, layerMask, r, c);
    });
}

MonoObject* Physics2D_INTERNAL_CALL_OverlapPoint(const Vector2f* point, int32_t layerMask, float minDepth,
                                                 float maxDepth)
{
    // The overlap families yield colliders, not hit records, so they go through the Overlap frames
    // and do not depend on the managed RaycastHit2D.
    const Vector2f p = *point;
    return OverlapSingle([&](Physics2DManager& m, Collider2D** r, int c) {
        return m.OverlapPoint(p, layerMask, minDepth, maxDepth, r, c);
    });
}
MonoArray* Physics2D_INTERNAL_CALL_OverlapPointAll(const Vector2f* point, int32_t layerMask, float minDepth,
                                                   float maxDepth)
{
    const Vector2f p = *point;
    // An empty result reaches the script as an array of length 0, where the single form gives
    // null.
    return OverlapAll([&](Physics2DManager& m, Collider2DList& r) {
        return m.OverlapPointAll(p, layerMask, minDepth, maxDepth, r);
    });
}
int32_t Physics2D_INTERNAL_CALL_OverlapPointNonAlloc(const Vector2f* point, MonoArray* results, int32_t layerMask,
                                                     float minDepth, float maxDepth)
{
    const Vector2f p = *point;
    // The return value tells the script how far the array was filled; elements from there on may
    // still hold colliders of an earlier call.
    return OverlapNonAlloc(results, [&](Physics2DManager& m, Collider2D** r, int c) {
        return m.OverlapPoint(p, layerMask, minDepth, maxDepth, r, c);
    });
}

MonoObject* Physics2D_INTERNAL_CALL_OverlapCircle(const Vector2f* centre, float radius, int32_t layerMask,
                                                  float minDepth, float maxDepth)
{
    // The radius is passed on unchecked, so what a zero or negative one means is settled by the
    // manager's query.
    const Vector2f p = *centre;
    return OverlapSingle([&](Physics2DManager& m, Collider2D** r, int c) {
        return m.OverlapCircle(p, radius, layerMask, minDepth, maxDepth, r, c);
    });
}
MonoArray* Physics2D_INTERNAL_CALL_OverlapCircleAll(const Vector2f* centre, float radius, int32_t layerMask,
                                                    float minDepth, float maxDepth)
{
    const Vector2f p = *centre;
    return OverlapAll([&](Physics2DManager& m, Collider2DList& r) {
        return m.OverlapCircleAll(p, radius, layerMask, minDepth, maxDepth, r);
    });
}
int32_t Physics2D_INTERNAL_CALL_OverlapCircleNonAlloc(const Vector2f* centre, float radius, MonoArray* results,
                                                      int32_t layerMask, float minDepth, float maxDepth)
{
    const Vector2f p = *centre;
    // Same query as the single form. results follows radius in the parameter list, and that order
    // has to stay in step with the managed declaration.
    return OverlapNonAlloc(results, [&](Physics2DManager& m, Collider2D** r, int c) {
        return m.OverlapCircle(p, radius, layerMask, minDepth, maxDepth, r, c);
    });
}

MonoObject* Physics2D_INTERNAL_CALL_OverlapArea(const Vector2f* pointA, const Vector2f* pointB, int32_t layerMask,
                                                float minDepth, float maxDepth)
{
    // The two corners go on in the order given; nothing here sorts them into a lower and an upper
    // one.
    const Vector2f a = *pointA, b = *pointB;
    return OverlapSingle([&](Physics2DManager& m, Collider2D** r, int c) {
        return m.OverlapArea(a, b, layerMask, minDepth, maxDepth, r, c);
    });
}
MonoArray* Physics2D_INTERNAL_CALL_OverlapAreaAll(const Vector2f* pointA, const Vector2f* pointB, int32_t layerMask,
                                                  float minDepth, float maxDepth)
{
    const Vector2f a = *pointA, b = *pointB;
    // Takes the corners in the same order as the single form, so both describe the same rectangle
    // for the same arguments.
    return OverlapAll([&](Physics2DManager& m, Collider2DList& r) {
        return m.OverlapAreaAll(a, b, layerMask, minDepth, maxDepth, r);
    });
}
int32_t Physics2D_INTERNAL_CALL_OverlapAreaNonAlloc(const Vector2f* pointA, const Vector2f* pointB, MonoArray* results,
                                                    int32_t layerMask, float minDepth, float maxDepth)
{
    const Vector2f a = *pointA, b = *pointB;
    return OverlapNonAlloc(results, [&](Physics2DManager& m, Collider2D** r, int c) {
        return m.OverlapArea(a, b, layerMask, minDepth, maxDepth, r, c);
    });
}

// --- Rigidbody2D

Rigidbody2D* SelfBody(MonoObject* self)
{
    // Raises instead of returning null, which is why the callers below use the result without a
    // test. The raise leaves through Mono and skips C++ destructors, so self has to be resolved
    // before a local that owns memory exists.
    return ResolveScriptSelf<Rigidbody2D>(self);
}
void Rigidbody2D_INTERNAL_get_velocity(MonoObject* self, Vector2f* value)
{
    *value = SelfBody(self)->GetVelocity();
}
void Rigidbody2D_INTERNAL_set_velocity(MonoObject* self, const Vector2f* value)
{
    SelfBody(self)->SetVelocity(*value);
}
float Rigidbody2D_get_angularVelocity(MonoObject* self)
{
    return SelfBody(self)->GetAngularVelocity();
}
void Rigidbody2D_set_angularVelocity(MonoObject* self, float value)
{
    SelfBody(self)->SetAngularVelocity(value);
}
float Rigidbody2D_get_drag(MonoObject* self)
{
    return SelfBody(self)->GetDrag();
}
void Rigidbody2D_set_drag(MonoObject* self, float value)
{
    SelfBody(self)->SetDrag(value);
}
float Rigidbody2D_get_angularDrag(MonoObject* self)
{
    return SelfBody(self)->GetAngularDrag();
}
void Rigidbody2D_set_angularDrag(MonoObject* self, float value)
{
    SelfBody(self)->SetAngularDrag(value);
}
float Rigidbody2D_get_gravityScale(MonoObject* self)
{
    return SelfBody(self)->GetGravityScale();
}
void Rigidbody2D_set_gravityScale(MonoObject* self, float value)
{
    SelfBody(self)->SetGravityScale(value);
}
MonoBoolean Rigidbody2D_get_isKinematic(MonoObject* self)
{
    return SelfBody(self)->GetIsKinematic();
}
void Rigidbody2D_set_isKinematic(MonoObject* self, MonoBoolean value)
{
    // Narrowed to a true bool here, so the setter does not see other byte values.
    SelfBody(self)->SetIsKinematic(value != 0);
}
MonoBoolean Rigidbody2D_get_fixedAngle(MonoObject* self)
{
    return SelfBody(self)->GetFixedAngle();
}
void Rigidbody2D_set_fixedAngle(MonoObject* self, MonoBoolean value)
{
    SelfBody(self)->SetFixedAngle(value != 0);
}
MonoBoolean Rigidbody2D_IsSleeping(MonoObject* self)
{
    return SelfBody(self)->IsSleeping();
}
MonoBoolean Rigidbody2D_IsAwake(MonoObject* self)
{
    // Computed from the sleeping state, so the two queries give opposite answers for the same
    // state of the body.
    return !SelfBody(self)->IsSleeping();
}
void Rigidbody2D_Sleep(MonoObject* self)
{
    // Sleep and WakeUp are one setter with opposite arguments, so a change to SetSleeping affects
    // both.
    SelfBody(self)->SetSleeping(true);
}
void Rigidbody2D_WakeUp(MonoObject* self)
{
    SelfBody(self)->SetSleeping(false);
}
int32_t Rigidbody2D_get_interpolation(MonoObject* self)
{
    // The managed enum travels as its 32-bit number, so its values must agree with the ones
    // Rigidbody2D uses.
    return SelfBody(self)->GetInterpolation();
}
void Rigidbody2D_set_interpolation(MonoObject* self, int32_t value)
{
    // A script can cast any integer to the enum, and nothing is filtered here; the setter receives
    // the raw number.
    SelfBody(self)->SetInterpolation(value);
}
int32_t Rigidbody2D_get_sleepMode(MonoObject* self)
{
    return SelfBody(self)->GetSleepMode();
}
void Rigidbody2D_set_sleepMode(MonoObject* self, int32_t value)
{
    SelfBody(self)->SetSleepMode(value);
}
int32_t Rigidbody2D_get_collisionDetectionMode(MonoObject* self)
{
    return SelfBody(self)->GetCollisionDetectionMode();
}
void Rigidbody2D_set_collisionDetectionMode(MonoObject* self, int32_t value)
{
    // As with interpolation and sleep mode, the number is handed on without a range test.
    SelfBody(self)->SetCollisionDetectionMode(value);
}
float Rigidbody2D_get_mass(MonoObject* self)
{
    return SelfBody(self)->GetMass();
}
void Rigidbody2D_set_mass(MonoObject* self, float value)
{
    SelfBody(self)->SetMass(value);
}
void Rigidbody2D_INTERNAL_CALL_AddForce(MonoObject* self, const Vector2f* force)
{
    // The force is the sole argument: there is no mode to choose from, so the script cannot ask
    // for an impulse through this call.
    SelfBody(self)->AddForce(*force);
}
void Rigidbody2D_AddTorque(MonoObject* self, float torque)
{
    SelfBody(self)->AddTorque(torque);
}
void Rigidbody2D_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector2f* force, const Vector2f* position)
{
    // Force and position come through separate pointers and must be passed in this order; both are
    // Vector2f, so the compiler would not notice a swap.
    SelfBody(self)->AddForceAtPosition(*force, *position);
}

// --- Collider2D

Collider2D* SelfCollider(MonoObject* self)
{
    // Resolves to the base class, so the calls of this section work on a circle, box, edge or
    // polygon alike.
    return ResolveScriptSelf<Collider2D>(self);
}
MonoBoolean Collider2D_get_isTrigger(MonoObject* self)
{
    return SelfCollider(self)->GetIsTrigger();
}
void Collider2D_set_isTrigger(MonoObject* self, MonoBoolean value)
{
    SelfCollider(self)->SetIsTrigger(value != 0);
}
MonoObject* Collider2D_get_attachedRigidbody(MonoObject* self)
{
    Rigidbody2D* body = SelfCollider(self)->GetAttachedRigidbody();
    // A collider without a rigidbody is an ordinary case and gives the script null, not an
    // exception.
    return body != nullptr ? GetOrCreateScriptingWrapper(body) : nullptr;
}
int32_t Collider2D_get_shapeCount(MonoObject* self)
{
    return SelfCollider(self)->GetShapeCount();
}
MonoBoolean Collider2D_INTERNAL_CALL_OverlapPoint(MonoObject* self, const Vector2f* point)
{
    // Tests this one collider, so unlike the Physics2D overlap queries it takes no layer mask or
    // depth range.
    return SelfCollider(self)->OverlapPoint(*point);
}
// A stored reference may name an object of any class (files are untrusted): only a material counts.
MonoObject* Collider2D_get_sharedMaterial(MonoObject* self)
{
    // Takes the bare ID out of the stored reference, so that the class test in WrapperOfReference
    // decides what the script sees.
    return WrapperOfReference<PhysicsMaterial2D>(SelfCollider(self)->GetSharedMaterial().GetInstanceID());
}
void Collider2D_set_sharedMaterial(MonoObject* self, MonoObject* material)
{
    // Assigning null stores ID 0, which clears the material. The class is not looked at here; the
    // getter tests it on reading.
    const int32_t id = material != nullptr ? GetInstanceIDFromManagedWrapper(material) : 0;
    SelfCollider(self)->SetSharedMaterial(PPtr<PhysicsMaterial2D>(id));
}

// --- CircleCollider2D

CircleCollider2D* SelfCircle(MonoObject* self)
{
    // Asks for the exact kind of collider: a wrapper of a box raises here, although SelfCollider
    // would accept it.
    return ResolveScriptSelf<CircleCollider2D>(self);
}
void CircleCollider2D_INTERNAL_get_center(MonoObject* self, Vector2f* value)
{
    *value = SelfCircle(self)->GetCenter();
}
void CircleCollider2D_INTERNAL_set_center(MonoObject* self, const Vector2f* value)
{
    SelfCircle(self)->SetCenter(*value);
}
float CircleCollider2D_get_radius(MonoObject* self)
{
    return SelfCircle(self)->GetRadius();
}
void CircleCollider2D_set_radius(MonoObject* self, float value)
{
    SelfCircle(self)->SetRadius(value);
}

// --- BoxCollider2D

BoxCollider2D* SelfBox(MonoObject* self)
{
    return ResolveScriptSelf<BoxCollider2D>(self);
}
void BoxCollider2D_INTERNAL_get_center(MonoObject* self, Vector2f* value)
{
    *value = SelfBox(self)->GetCenter();
}
void BoxCollider2D_INTERNAL_set_center(MonoObject* self, const Vector2f* value)
{
    SelfBox(self)->SetCenter(*value);
}
void BoxCollider2D_INTERNAL_get_size(MonoObject* self, Vector2f* value)
{
    *value = SelfBox(self)->GetSize();
}
void BoxCollider2D_INTERNAL_set_size(MonoObject* self, const Vector2f* value)
{
    SelfBox(self)->SetSize(*value);
}

// --- EdgeCollider2D

EdgeCollider2D* SelfEdge(MonoObject* self)
{
    return ResolveScriptSelf<EdgeCollider2D>(self);
}
void EdgeCollider2D_Reset(MonoObject* self)
{
    // SelfEdge raises before Reset can run, so a destroyed collider is not reset.
    SelfEdge(self)->Reset();
}
int32_t EdgeCollider2D_get_edgeCount(MonoObject* self)
{
    return SelfEdge(self)->GetEdgeCount();
}
int32_t EdgeCollider2D_get_pointCount(MonoObject* self)
{
    return SelfEdge(self)->GetPointCount();
}
MonoArray* EdgeCollider2D_get_points(MonoObject* self)
{
    // A reference to the collider's own storage, so it must not outlive this call; the next line
    // copies the points out.
    const dynamic_array<Vector2f>& points = SelfEdge(self)->GetPoints();
    return CreateVector2Array(points.data(), points.size());
}
void EdgeCollider2D_set_points(MonoObject* self, MonoArray* points)
{
    const int32_t count = GetScriptingArrayLengthSafe(points);
    const Vector2f* data = Vector2ArrayData(points, count);
    // An empty array arrives as null with a count of 0. SetPoints answers false for points it does
    // not accept, and that becomes a logged error, so the script carries on without an exception.
    if (!SelfEdge(self)->SetPoints(data, (size_t)count))
        ErrorString("Invalid points assigned to 2D edge collider.");
}

// --- PolygonCollider2D

PolygonCollider2D* SelfPolygon(MonoObject* self)
{
    return ResolveScriptSelf<PolygonCollider2D>(self);
}
MonoArray* PolygonCollider2D_get_points(MonoObject* self)
{
    PolygonCollider2D* polygon = SelfPolygon(self);
    const Polygon2D& poly = polygon->GetPoly();
    // A polygon may have no path, and path 0 does not exist then; the script gets an empty array.
    if (poly.GetPathCount() == 0)
        return CreateVector2Array(nullptr, 0);
    // This property shows path 0 alone. Holes and further outlines are reached through GetPath and
    // the path count.
    const Polygon2D::TPath& path = poly.GetPath(0);
    return CreateVector2Array(path.data(), path.size());
}
void PolygonCollider2D_set_points(MonoObject* self, MonoArray* points)
{
    const int32_t count = GetScriptingArrayLengthSafe(points);
    const Vector2f* data = Vector2ArrayData(points, count);
    // Passes the array's storage directly, without the copy SetPath makes, because SetPoints takes
    // a pointer and a count.
    SelfPolygon(self)->SetPoints(data, (size_t)count);
}
MonoArray* PolygonCollider2D_GetPath(MonoObject* self, int32_t index)
{
    const Polygon2D& poly = SelfPolygon(self)->GetPoly();
    // Valid indices run from 0 to the path count less one: with 2 paths, 1 passes and 2 raises.
    // The raise does not return, so the code below can rely on the index.
    if (index < 0 || index >= poly.GetPathCount())
        RaiseOutOfRangeException("Path %d does not exist.", index);
    const Polygon2D::TPath& path = poly.GetPath(index);
    return CreateVector2Array(path.data(), path.size());
}
void PolygonCollider2D_SetPath(MonoObject* self, int32_t index, MonoArray* points)
{
    // Resolved before the copy exists: the raise would skip its destructor.
    PolygonCollider2D* polygon = SelfPolygon(self);
    // Length and storage are taken while the copy does not exist yet; between the copy's creation
    // and its use nothing more is resolved from the script.
    const int32_t count = GetScriptingArrayLengthSafe(points);
    const Vector2f* data = Vector2ArrayData(points, count);
    // SetPath takes a dynamic_array, so the managed points are copied into one. The copy stays
    // empty for an empty array, and SetPath then receives an empty path.
    dynamic_array<Vector2f> copy(kMemDynamicArray);
    if (count > 0)
        copy.assign(data, data + count);
    polygon->SetPath(index, copy);
}
int32_t PolygonCollider2D_get_pathCount(MonoObject* self)
{
    return SelfPolygon(self)->GetPathCount();
}
// A negative count is refused with an error by the path store; the shape is rebuilt either way.
void PolygonCollider2D_set_pathCount(MonoObject* self, int32_t count)
{
    SelfPolygon(self)->SetPathCount(count);
}
int32_t PolygonCollider2D_GetTotalPointCount(MonoObject* self)
{
    return SelfPolygon(self)->GetTotalPointCount();
}
void PolygonCollider2D_INTERNAL_CALL_CreatePrimitive(MonoObject* self, int32_t sides, const Vector2f* scale,
                                                     const Vector2f* offset)
{
    // Three sides is the smallest count accepted. The arguments are tested before self is
    // resolved, so a bad count on a destroyed collider logs this error and does not raise.
    if (sides <= 2)
    {
        ErrorString("Cannot create a 2D polygon primitive collider with less than two sides.");
        return;
    }
    // NaN is refused with the non-positive axes: it passes no comparison.
    if (!(scale->x > 0.0f) || !(scale->y > 0.0f))
    {
        ErrorString("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.");
        return;
    }
    // Read once into locals after the tests, so the values used are native copies, not the
    // script's storage.
    const Vector2f s = *scale, o = *offset;
    SelfPolygon(self)->CreatePrimitive(sides, s, o);
}

// --- Joint2D and the four joints

Joint2D* SelfJoint2D(MonoObject* self)
{
    // Resolves to the base class, so the connected body and the collide flag need one pair of
    // calls each for the spring, distance, hinge and slider joints.
    return ResolveScriptSelf<Joint2D>(self);
}
// The connected body: only a Rigidbody2D counts, whatever class the reference names.
MonoObject* Joint2D_get_connectedBody(MonoObject* self)
{
    Rigidbody2D* body = SelfJoint2D(self)->GetConnectedBody();
    return body != nullptr ? GetOrCreateScriptingWrapper(body) : nullptr;
}
void Joint2D_set_connectedBody(MonoObject* self, MonoObject* body)
{
    const int32_t id = body != nullptr ? GetInstanceIDFromManagedWrapper(body) : 0;
    Joint2D* joint = SelfJoint2D(self);
    // A null body, or an ID that no longer names a Rigidbody2D, ends as null here, which ties the
    // joint to the world's ground body. The joint is rebuilt in each case, even when the body
    // stays the same.
    joint->SetConnectedBody(id != 0 ? CastInstanceIDToObject<Rigidbody2D>(id) : nullptr);
}
MonoBoolean Joint2D_get_collideConnected(MonoObject* self)
{
    return SelfJoint2D(self)->GetCollideConnected();
}
void Joint2D_set_collideConnected(MonoObject* self, MonoBoolean value)
{
    // Rebuilds the joint even when the flag does not change, so a script that sets it each frame
    // has the joint remade each frame.
    SelfJoint2D(self)->SetCollideConnected(value != 0);
}

SpringJoint2D* SelfSpringJoint2D(MonoObject* self)
{
    // The anchor calls are registered per joint class, so each family resolves its own class
    // although the getters used are Joint2D's.
    return ResolveScriptSelf<SpringJoint2D>(self);
}
void SpringJoint2D_INTERNAL_get_anchor(MonoObject* self, Vector2f* value)
{
    *value = SelfSpringJoint2D(self)->GetAnchor();
}
void SpringJoint2D_INTERNAL_set_anchor(MonoObject* self, const Vector2f* value)
{
    // Joint2D's setter refuses a non-finite anchor with an error and keeps the old one, so a
    // script that reads the value back may not find what it wrote.
    SelfSpringJoint2D(self)->SetAnchor(*value);
}
void SpringJoint2D_INTERNAL_get_connectedAnchor(MonoObject* self, Vector2f* value)
{
    *value = SelfSpringJoint2D(self)->GetConnectedAnchor();
}
void SpringJoint2D_INTERNAL_set_connectedAnchor(MonoObject* self, const Vector2f* value)
{
    // The connected anchor is in the connected body's space and is scaled by that body's Transform
    // when the joint is built, so the script passes it unscaled.
    SelfSpringJoint2D(self)->SetConnectedAnchor(*value);
}
float SpringJoint2D_get_distance(MonoObject* self)
{
    return SelfSpringJoint2D(self)->GetDistance();
}
void SpringJoint2D_set_distance(MonoObject* self, float value)
{
    SelfSpringJoint2D(self)->SetDistance(value);
}
float SpringJoint2D_get_dampingRatio(MonoObject* self)
{
    return SelfSpringJoint2D(self)->GetDampingRatio();
}
void SpringJoint2D_set_dampingRatio(MonoObject* self, float value)
{
    SelfSpringJoint2D(self)->SetDampingRatio(value);
}
float SpringJoint2D_get_frequency(MonoObject* self)
{
    return SelfSpringJoint2D(self)->GetFrequency();
}
void SpringJoint2D_set_frequency(MonoObject* self, float value)
{
    SelfSpringJoint2D(self)->SetFrequency(value);
}

DistanceJoint2D* SelfDistanceJoint2D(MonoObject* self)
{
    // A spring joint's wrapper raises here: the two classes offer a distance each, but through
    // separate calls.
    return ResolveScriptSelf<DistanceJoint2D>(self);
}
void DistanceJoint2D_INTERNAL_get_anchor(MonoObject* self, Vector2f* value)
{
    *value = SelfDistanceJoint2D(self)->GetAnchor();
}
void DistanceJoint2D_INTERNAL_set_anchor(MonoObject* self, const Vector2f* value)
{
    SelfDistanceJoint2D(self)->SetAnchor(*value);
}
void DistanceJoint2D_INTERNAL_get_connectedAnchor(MonoObject* self, Vector2f* value)
{
    *value = SelfDistanceJoint2D(self)->GetConnectedAnchor();
}
void DistanceJoint2D_INTERNAL_set_connectedAnchor(MonoObject* self, const Vector2f* value)
{
    SelfDistanceJoint2D(self)->SetConnectedAnchor(*value);
}
float DistanceJoint2D_get_distance(MonoObject* self)
{
    return SelfDistanceJoint2D(self)->GetDistance();
}
void DistanceJoint2D_set_distance(MonoObject* self, float value)
{
    SelfDistanceJoint2D(self)->SetDistance(value);
}

HingeJoint2D* SelfHingeJoint2D(MonoObject* self)
{
    // Needed by the motor and limit calls below, which Joint2D does not have.
    return ResolveScriptSelf<HingeJoint2D>(self);
}
void HingeJoint2D_INTERNAL_get_anchor(MonoObject* self, Vector2f* value)
{
    *value = SelfHingeJoint2D(self)->GetAnchor();
}
void HingeJoint2D_INTERNAL_set_anchor(MonoObject* self, const Vector2f* value)
{
    SelfHingeJoint2D(self)->SetAnchor(*value);
}
void HingeJoint2D_INTERNAL_get_connectedAnchor(MonoObject* self, Vector2f* value)
{
    *value = SelfHingeJoint2D(self)->GetConnectedAnchor();
}
void HingeJoint2D_INTERNAL_set_connectedAnchor(MonoObject* self, const Vector2f* value)
{
    SelfHingeJoint2D(self)->SetConnectedAnchor(*value);
}
MonoBoolean HingeJoint2D_get_useMotor(MonoObject* self)
{
    return SelfHingeJoint2D(self)->GetUseMotor();
}
void HingeJoint2D_set_useMotor(MonoObject* self, MonoBoolean value)
{
    SelfHingeJoint2D(self)->SetUseMotor(value != 0);
}
MonoBoolean HingeJoint2D_get_useLimits(MonoObject* self)
{
    return SelfHingeJoint2D(self)->GetUseLimits();
}
void HingeJoint2D_set_useLimits(MonoObject* self, MonoBoolean value)
{
    SelfHingeJoint2D(self)->SetUseLimits(value != 0);
}
JointMotor2D HingeJoint2D_get_motor(MonoObject* self)
{
    // Returned by value as two floats, so the managed struct must have the same fields in the same
    // order. The script gets a copy: changing its speed has no effect on the joint until the
    // struct is assigned back.
    return SelfHingeJoint2D(self)->GetMotor();
}
void HingeJoint2D_set_motor(MonoObject* self, JointMotor2D value)
{
    // The struct replaces both values at once, so a script that wants to change the speed alone
    // has to read the motor first and keep its force.
    SelfHingeJoint2D(self)->SetMotor(value);
}
JointAngleLimit2D HingeJoint2D_get_limits(MonoObject* self)
{
    // Lower angle, then upper, in degrees. As with the motor this is a copy, to be changed and
    // assigned back.
    return SelfHingeJoint2D(self)->GetLimits();
}
void HingeJoint2D_set_limits(MonoObject* self, JointAngleLimit2D value)
{
    SelfHingeJoint2D(self)->SetLimits(value);
}

SliderJoint2D* SelfSliderJoint2D(MonoObject* self)
{
    // The slider shares the shape of the hinge's calls but not its class, so a hinge's wrapper
    // raises here.
    return ResolveScriptSelf<SliderJoint2D>(self);
}
void SliderJoint2D_INTERNAL_get_anchor(MonoObject* self, Vector2f* value)
{
    *value = SelfSliderJoint2D(self)->GetAnchor();
}
void SliderJoint2D_INTERNAL_set_anchor(MonoObject* self, const Vector2f* value)
{
    SelfSliderJoint2D(self)->SetAnchor(*value);
}
void SliderJoint2D_INTERNAL_get_connectedAnchor(MonoObject* self, Vector2f* value)
{
    *value = SelfSliderJoint2D(self)->GetConnectedAnchor();
}
void SliderJoint2D_INTERNAL_set_connectedAnchor(MonoObject* self, const Vector2f* value)
{
    SelfSliderJoint2D(self)->SetConnectedAnchor(*value);
}
float SliderJoint2D_get_angle(MonoObject* self)
{
    return SelfSliderJoint2D(self)->GetAngle();
}
void SliderJoint2D_set_angle(MonoObject* self, float value)
{
    SelfSliderJoint2D(self)->SetAngle(value);
}
MonoBoolean SliderJoint2D_get_useMotor(MonoObject* self)
{
    return SelfSliderJoint2D(self)->GetUseMotor();
}
void SliderJoint2D_set_useMotor(MonoObject* self, MonoBoolean value)
{
    SelfSliderJoint2D(self)->SetUseMotor(value != 0);
}
MonoBoolean SliderJoint2D_get_useLimits(MonoObject* self)
{
    return SelfSliderJoint2D(self)->GetUseLimits();
}
void SliderJoint2D_set_useLimits(MonoObject* self, MonoBoolean value)
{
    SelfSliderJoint2D(self)->SetUseLimits(value != 0);
}
JointMotor2D SliderJoint2D_get_motor(MonoObject* self)
{
    // Uses the same struct as the hinge, so one managed type serves both joints, though the
    // slider's speed is along its axis and not an angle.
    return SelfSliderJoint2D(self)->GetMotor();
}
void SliderJoint2D_set_motor(MonoObject* self, JointMotor2D value)
{
    SelfSliderJoint2D(self)->SetMotor(value);
}
JointTranslationLimits2D SliderJoint2D_get_limits(MonoObject* self)
{
    // A struct of its own instead of the hinge's: both hold two floats, but these are lengths in
    // local units and not degrees.
    return SelfSliderJoint2D(self)->GetLimits();
}
void SliderJoint2D_set_limits(MonoObject* self, JointTranslationLimits2D value)
{
    SelfSliderJoint2D(self)->SetLimits(value);
}

// --- PhysicsMaterial2D

PhysicsMaterial2D* SelfMaterial(MonoObject* self)
{
    return ResolveScriptSelf<PhysicsMaterial2D>(self);
}
void PhysicsMaterial2D_Internal_Create(MonoObject* self, MonoString* name)
{
    // Called with a managed object that has no native one yet, so self is not resolved here as in
    // the other calls; the native object is made first and tied to it at the end.
    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(
        Object::Produce(ClassID_PhysicsMaterial2D, 0, kMemBaseObject, kCreateObjectDefault));
    // Leaves self without a native object, so later calls on it raise when they resolve it.
    if (material == nullptr)
        return;
    // Defaults first, then the name, so that the given name is set on an object that is already
    // initialised.
    ResetAndPostLoad(*material);
    material->SetName(ScriptingStringRefToStdString(name).c_str());
    // Connected last, so the wrapper does not lead to a material that is still being set up.
    ConnectManagedWrapperToObject(self, material);
}
float PhysicsMaterial2D_get_bounciness(MonoObject* self)
{
    return SelfMaterial(self)->GetBounciness();
}
void PhysicsMaterial2D_set_bounciness(MonoObject* self, float value)
{
    SelfMaterial(self)->SetBounciness(value);
}
float PhysicsMaterial2D_get_friction(MonoObject* self)
{
    return SelfMaterial(self)->GetFriction();
}
void PhysicsMaterial2D_set_friction(MonoObject* self, float value)
{
    SelfMaterial(self)->SetFriction(value);
}

// Builds the managed name and the function's address from the same two words: (Joint2D,
// get_connectedBody) gives "KavraEngine.Joint2D::get_connectedBody" and Joint2D_get_connectedBody.
// A misspelt pair therefore fails to compile unless the function is misspelt alike. The cast drops
// the signature, so matching the parameters to the managed declaration is left to whoever edits
// them.
#define KAVRA_ICALL(klass, method) {"KavraEngine." #klass "::" #method, (const void*)&klass##_##method}

// The functions above are local to this file, so a script can reach one only through its entry
// here. A new call needs a function, an entry and a new total in the assertion below.
const InternalCallEntry kPhysics2DBindings[] = {
    KAVRA_ICALL(Physics2D, get_velocityIterations),
    KAVRA_ICALL(Physics2D, set_velocityIterations),
    KAVRA_ICALL(Physics2D, get_positionIterations),
    KAVRA_ICALL(Physics2D, set_positionIterations),
    KAVRA_ICALL(Physics2D, INTERNAL_get_gravity),
    KAVRA_ICALL(Physics2D, INTERNAL_set_gravity),
    KAVRA_ICALL(Physics2D, get_raycastsHitTriggers),
    KAVRA_ICALL(Physics2D, set_raycastsHitTriggers),
    KAVRA_ICALL(Physics2D, IgnoreLayerCollision),
    KAVRA_ICALL(Physics2D, GetIgnoreLayerCollision),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_Internal_Linecast),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_LinecastAll),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_LinecastNonAlloc),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_Internal_Raycast),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_RaycastAll),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_RaycastNonAlloc),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_Internal_GetRayIntersection),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_GetRayIntersectionAll),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_GetRayIntersectionNonAlloc),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapPoint),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapPointAll),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapPointNonAlloc),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapCircle),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapCircleAll),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapCircleNonAlloc),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapArea),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapAreaAll),
    KAVRA_ICALL(Physics2D, INTERNAL_CALL_OverlapAreaNonAlloc),

    KAVRA_ICALL(Rigidbody2D, INTERNAL_get_velocity),
    KAVRA_ICALL(Rigidbody2D, INTERNAL_set_velocity),
    KAVRA_ICALL(Rigidbody2D, get_angularVelocity),
    KAVRA_ICALL(Rigidbody2D, set_angularVelocity),
    KAVRA_ICALL(Rigidbody2D, get_drag),
    KAVRA_ICALL(Rigidbody2D, set_drag),
    KAVRA_ICALL(Rigidbody2D, get_angularDrag),
    KAVRA_ICALL(Rigidbody2D, set_angularDrag),
    KAVRA_ICALL(Rigidbody2D, get_gravityScale),
    KAVRA_ICALL(Rigidbody2D, set_gravityScale),
    KAVRA_ICALL(Rigidbody2D, get_isKinematic),
    KAVRA_ICALL(Rigidbody2D, set_isKinematic),
    KAVRA_ICALL(Rigidbody2D, get_fixedAngle),
    KAVRA_ICALL(Rigidbody2D, set_fixedAngle),
    KAVRA_ICALL(Rigidbody2D, IsSleeping),
    KAVRA_ICALL(Rigidbody2D, IsAwake),
    KAVRA_ICALL(Rigidbody2D, Sleep),
    KAVRA_ICALL(Rigidbody2D, WakeUp),
    KAVRA_ICALL(Rigidbody2D, get_interpolation),
    KAVRA_ICALL(Rigidbody2D, set_interpolation),
    KAVRA_ICALL(Rigidbody2D, get_sleepMode),
    KAVRA_ICALL(Rigidbody2D, set_sleepMode),
    KAVRA_ICALL(Rigidbody2D, get_collisionDetectionMode),
    KAVRA_ICALL(Rigidbody2D, set_collisionDetectionMode),
    KAVRA_ICALL(Rigidbody2D, get_mass),
    KAVRA_ICALL(Rigidbody2D, set_mass),
    KAVRA_ICALL(Rigidbody2D, INTERNAL_CALL_AddForce),
    KAVRA_ICALL(Rigidbody2D, AddTorque),
    KAVRA_ICALL(Rigidbody2D, INTERNAL_CALL_AddForceAtPosition),

    KAVRA_ICALL(Collider2D, get_isTrigger),
    KAVRA_ICALL(Collider2D, set_isTrigger),
    KAVRA_ICALL(Collider2D, get_attachedRigidbody),
    KAVRA_ICALL(Collider2D, get_shapeCount),
    KAVRA_ICALL(Collider2D, INTERNAL_CALL_OverlapPoint),
    KAVRA_ICALL(Collider2D, get_sharedMaterial),
    KAVRA_ICALL(Collider2D, set_sharedMaterial),

    KAVRA_ICALL(CircleCollider2D, INTERNAL_get_center),
    KAVRA_ICALL(CircleCollider2D, INTERNAL_set_center),
    KAVRA_ICALL(CircleCollider2D, get_radius),
    KAVRA_ICALL(CircleCollider2D, set_radius),

    KAVRA_ICALL(BoxCollider2D, INTERNAL_get_center),
    KAVRA_ICALL(BoxCollider2D, INTERNAL_set_center),
    KAVRA_ICALL(BoxCollider2D, INTERNAL_get_size),
    KAVRA_ICALL(BoxCollider2D, INTERNAL_set_size),

    KAVRA_ICALL(EdgeCollider2D, Reset),
    KAVRA_ICALL(EdgeCollider2D, get_edgeCount),
    KAVRA_ICALL(EdgeCollider2D, get_pointCount),
    KAVRA_ICALL(EdgeCollider2D, get_points),
    KAVRA_ICALL(EdgeCollider2D, set_points),

    KAVRA_ICALL(PolygonCollider2D, get_points),
    KAVRA_ICALL(PolygonCollider2D, set_points),
    KAVRA_ICALL(PolygonCollider2D, GetPath),
    KAVRA_ICALL(PolygonCollider2D, SetPath),
    KAVRA_ICALL(PolygonCollider2D, get_pathCount),
    KAVRA_ICALL(PolygonCollider2D, set_pathCount),
    KAVRA_ICALL(PolygonCollider2D, GetTotalPointCount),
    KAVRA_ICALL(PolygonCollider2D, INTERNAL_CALL_CreatePrimitive),

    KAVRA_ICALL(Joint2D, get_connectedBody),
    KAVRA_ICALL(Joint2D, set_connectedBody),
    KAVRA_ICALL(Joint2D, get_collideConnected),
    KAVRA_ICALL(Joint2D, set_collideConnected),

    KAVRA_ICALL(SpringJoint2D, INTERNAL_get_anchor),
    KAVRA_ICALL(SpringJoint2D, INTERNAL_set_anchor),
    KAVRA_ICALL(SpringJoint2D, INTERNAL_get_connectedAnchor),
    KAVRA_ICALL(SpringJoint2D, INTERNAL_set_connectedAnchor),
    KAVRA_ICALL(SpringJoint2D, get_distance),
    KAVRA_ICALL(SpringJoint2D, set_distance),
    KAVRA_ICALL(SpringJoint2D, get_dampingRatio),
    KAVRA_ICALL(SpringJoint2D, set_dampingRatio),
    KAVRA_ICALL(SpringJoint2D, get_frequency),
    KAVRA_ICALL(SpringJoint2D, set_frequency),

    KAVRA_ICALL(DistanceJoint2D, INTERNAL_get_anchor),
    KAVRA_ICALL(DistanceJoint2D, INTERNAL_set_anchor),
    KAVRA_ICALL(DistanceJoint2D, INTERNAL_get_connectedAnchor),
    KAVRA_ICALL(DistanceJoint2D, INTERNAL_set_connectedAnchor),
    KAVRA_ICALL(DistanceJoint2D, get_distance),
    KAVRA_ICALL(DistanceJoint2D, set_distance),

    KAVRA_ICALL(HingeJoint2D, INTERNAL_get_anchor),
    KAVRA_ICALL(HingeJoint2D, INTERNAL_set_anchor),
    KAVRA_ICALL(HingeJoint2D, INTERNAL_get_connectedAnchor),
    KAVRA_ICALL(HingeJoint2D, INTERNAL_set_connectedAnchor),
    KAVRA_ICALL(HingeJoint2D, get_useMotor),
    KAVRA_ICALL(HingeJoint2D, set_useMotor),
    KAVRA_ICALL(HingeJoint2D, get_useLimits),
    KAVRA_ICALL(HingeJoint2D, set_useLimits),
    KAVRA_ICALL(HingeJoint2D, get_motor),
    KAVRA_ICALL(HingeJoint2D, set_motor),
    KAVRA_ICALL(HingeJoint2D, get_limits),
    KAVRA_ICALL(HingeJoint2D, set_limits),

    KAVRA_ICALL(SliderJoint2D, INTERNAL_get_anchor),
    KAVRA_ICALL(SliderJoint2D, INTERNAL_set_anchor),
    KAVRA_ICALL(SliderJoint2D, INTERNAL_get_connectedAnchor),
    KAVRA_ICALL(SliderJoint2D, INTERNAL_set_connectedAnchor),
    KAVRA_ICALL(SliderJoint2D, get_angle),
    KAVRA_ICALL(SliderJoint2D, set_angle),
    KAVRA_ICALL(SliderJoint2D, get_useMotor),
    KAVRA_ICALL(SliderJoint2D, set_useMotor),
    KAVRA_ICALL(SliderJoint2D, get_useLimits),
    KAVRA_ICALL(SliderJoint2D, set_useLimits),
    KAVRA_ICALL(SliderJoint2D, get_motor),
    KAVRA_ICALL(SliderJoint2D, set_motor),
    KAVRA_ICALL(SliderJoint2D, get_limits),
    KAVRA_ICALL(SliderJoint2D, set_limits),

    KAVRA_ICALL(PhysicsMaterial2D, Internal_Create),
    KAVRA_ICALL(PhysicsMaterial2D, get_bounciness),
    KAVRA_ICALL(PhysicsMaterial2D, set_bounciness),
    KAVRA_ICALL(PhysicsMaterial2D, get_friction),
    KAVRA_ICALL(PhysicsMaterial2D, set_friction),
};

#undef KAVRA_ICALL

// Catches an entry lost or added by accident. The sum is 28 for Physics2D, 29 for Rigidbody2D, 28
// for the colliders, 46 for the joints and 5 for the material.
static_assert(sizeof(kPhysics2DBindings) / sizeof(kPhysics2DBindings[0]) == 136, "the 2D physics calls");
} // namespace

// Has to run before scripts make these calls: Mono looks an internal call up by its name, and one
// it cannot find fails with a MissingMethodException.
void RegisterPhysics2DBindings()
{
    // The length comes from the array itself, so this line stays right when entries are added.
    RegisterInternalCallTable(kPhysics2DBindings, (int)(sizeof(kPhysics2DBindings) / sizeof(kPhysics2DBindings[0])));
}
