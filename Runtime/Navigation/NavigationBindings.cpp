// KavraEngine's navigation classes. Each call resolves its component from the wrapper (a missing one
// raises NullReferenceException and changes nothing) and hands the work to the component; every
// decision about paths and movement belongs to the agent and the crowd. Path arguments are checked
// before the component, so a null path is reported even on a destroyed agent.
#include "Runtime/Navigation/NavigationBindings.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/Transform.h"

// The managed records have the native layouts.
static_assert(sizeof(NavMeshHitRecord) == 36, "NavMeshHit: position, normal, distance, mask, hit");
// With 12-byte vectors, four 4-byte fields and two vectors make 40 bytes; the hit record's two
// vectors and three 4-byte fields make 36. A field added on one side only would shift everything
// behind it for the other.
static_assert(sizeof(OffMeshLinkData) == 40, "OffMeshLinkData: valid, activated, instance ID, type, start, end");

namespace
{
// --- shared ---

MonoArray* NewValueArray(MonoClass* CommonScriptingClasses::*slot, const void* values, int32_t count, int32_t elementSize)
{
    // The slot is a pointer to member, so callers name the element class and the null checks stay
    // in one place. When the class table or the class is missing, the result is null and no
    // exception is raised.
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->*slot == nullptr)
        return nullptr;
    MonoArray* array = CreateScriptingArray(common->*slot, count);
    // A plain memcpy will do because the element types used here, Vector3f and int32_t, hold no
    // managed references; an array of objects would need the collector's write barrier.
    // elementSize has to match the managed element. With a count of 0 the copy is skipped, so
    // values may then be null.
    if (array != nullptr && count > 0)
        memcpy(GetScriptingArrayElementAddress(array, 0, elementSize), values, (size_t)count * (size_t)elementSize);
    return array;
}

// The scene's asset, through the settings' reference (loaded when the map does not hold it).
const NavMesh* SceneNavMesh()
{
    // Null has two sources, no settings object or settings without a mesh, and the callers treat
    // them alike.
    const NavMeshSettings* settings = GetNavMeshSettings();
    return settings != nullptr ? settings->GetNavMesh() : nullptr;
}

NavMeshLayerFilter MaskFilter(int32_t mask)
{
    // Only the mask is set here; the rest of the filter stays as its constructor left it. The
    // script's signed mask keeps its bits, so -1 becomes 0xFFFFFFFF.
    NavMeshLayerFilter filter;
    filter.walkableMask = (uint32_t)mask;
    return filter;
}

// A script path's native record (its first field); null for a null path.
NavMeshPathRecord* PathRecord(MonoObject* path)
{
    // Tolerates null so that the path's own entry points can answer with a default; those that
    // must have a path go through RequirePath instead.
    return path != nullptr ? static_cast<NavMeshPathRecord*>(GetScriptRecordPointer(path)) : nullptr;
}

// Raises "(null)" for a null path or one whose record is gone.
NavMeshPathRecord& RequirePath(MonoObject* path)
{
    // The dereference below depends on RaiseIfNull not coming back when the record is null.
    NavMeshPathRecord* record = PathRecord(path);
    RaiseIfNull(record);
    return *record;
}

// --- NavMesh, OffMeshLinkData ---

MonoObject* OffMeshLinkData_GetOffMeshLinkInternal(int32_t instanceID)
{
    // The link's data carries an instance ID and no object reference, so the wrapper is looked up
    // only when a script asks for it.
    return GetScriptingWrapperForInstanceID(instanceID, ClassID_OffMeshLink);
}

MonoBoolean NavMesh_INTERNAL_CALL_Raycast(const Vector3f* source, const Vector3f* target, NavMeshHitRecord* hit, int32_t mask)
{
    // Marked as a miss before the mesh is looked up, so that a scene without a mesh also gives the
    // script a miss and not the record's earlier contents. The other two hit queries follow the
    // same order.
    hit->SetMiss();
    const NavMesh* mesh = SceneNavMesh();
    return mesh != nullptr && mesh->Raycast(hit, *source, *target, MaskFilter(mask));
}

MonoBoolean NavMesh_INTERNAL_CALL_CalculatePathInternal(const Vector3f* source, const Vector3f* target, int32_t mask,
    MonoObject* path)
{
    // Resolved before the mesh, so a null path raises even in a scene that has no mesh.
    NavMeshPathRecord& record = RequirePath(path);
    const NavMesh* mesh = SceneNavMesh();
    // Without a mesh the script's path record keeps what it held; only the false result tells the
    // caller.
    if (mesh == nullptr)
        return 0;
    // The script gets a yes or no: a positive result is true, zero and negative ones are false.
    return mesh->CalculatePath(&record, *source, *target, MaskFilter(mask)) > 0;
}

MonoBoolean NavMesh_INTERNAL_CALL_FindClosestEdge(const Vector3f* source, NavMeshHitRecord* hit, int32_t mask)
{
    hit->SetMiss();
    const NavMesh* mesh = SceneNavMesh();
    return mesh != nullptr && mesh->FindClosestEdge(hit, *source, MaskFilter(mask));
}

MonoBoolean NavMesh_INTERNAL_CALL_SamplePosition(const Vector3f* source, NavMeshHitRecord* hit, float maxDistance, int32_t mask)
{
    hit->SetMiss();
    const NavMesh* mesh = SceneNavMesh();
    return mesh != nullptr && mesh->SamplePosition(hit, *source, MaskFilter(mask), maxDistance);
}

void NavMesh_SetLayerCost(int32_t layer, float cost)
{
    // A negative layer turns into a large unsigned number, -1 into 4294967295, so NavMeshLayers
    // sees it as too high and not as below zero. Without the layers manager the call does nothing.
    if (NavMeshLayers* layers = GetNavMeshLayers())
        layers->SetLayerCost((unsigned)layer, cost);
}

float NavMesh_GetLayerCost(int32_t layer)
{
    const NavMeshLayers* layers = GetNavMeshLayers();
    return layers != nullptr ? layers->GetLayerCost((unsigned)layer) : 0.0f;
}

int32_t NavMesh_GetNavMeshLayerFromName(MonoString* name)
{
    const NavMeshLayers* layers = GetNavMeshLayers();
    // Without the layers manager the answer is -1, because 0 would read as a layer number.
    return layers != nullptr ? layers->GetNavMeshLayerFromName(ScriptingStringRefToStdString(name)) : -1;
}

// The three managed arrays of the scene mesh's triangles; false when there is no mesh.
bool TriangulateScene(MonoArray** vertices, MonoArray** indices, MonoArray** layers)
{
    const NavMesh* mesh = SceneNavMesh();
    if (mesh == nullptr)
        return false;
    MonoArray* madeVertices = nullptr;
    MonoArray* madeIndices = nullptr;
    MonoArray* madeLayers = nullptr;
    {
        // The native vectors live only in this inner scope. NewValueArray copies their contents,
        // so the managed arrays stay valid once the vectors are gone.
        NavMeshTriangulation triangles;
        mesh->Triangulate(&triangles);
        madeVertices = NewValueArray(&CommonScriptingClasses::vector3, triangles.vertices.data(),
            (int32_t)triangles.vertices.size(), (int32_t)sizeof(Vector3f));
        madeIndices = NewValueArray(&CommonScriptingClasses::int32, triangles.indices.data(), (int32_t)triangles.indices.size(),
            (int32_t)sizeof(int32_t));
        // The layer array is built only when there is somewhere to store it; NavMesh_Triangulate
        // passes null and saves that allocation.
        if (layers != nullptr)
            madeLayers = NewValueArray(&CommonScriptingClasses::int32, triangles.layers.data(),
                (int32_t)triangles.layers.size(), (int32_t)sizeof(int32_t));
    }
    // The output may be a variable inside a managed object. The store goes through the write
    // barrier so that a generational collector learns of the new reference; a plain assignment
    // could leave the array unnoticed and let it be collected.
    if (vertices != nullptr)
        mono_gc_wbarrier_generic_store(vertices, reinterpret_cast<MonoObject*>(madeVertices));
    if (indices != nullptr)
        mono_gc_wbarrier_generic_store(indices, reinterpret_cast<MonoObject*>(madeIndices));
    if (layers != nullptr)
        mono_gc_wbarrier_generic_store(layers, reinterpret_cast<MonoObject*>(madeLayers));
    return true;
}

void NavMesh_TriangulateInternal(MonoArray** vertices, MonoArray** indices, MonoArray** layers)
{
    if (TriangulateScene(vertices, indices, layers))
        return;
    // No mesh: three empty arrays.
    MonoArray* empty[3] = {NewValueArray(&CommonScriptingClasses::vector3, nullptr, 0, (int32_t)sizeof(Vector3f)),
        NewValueArray(&CommonScriptingClasses::int32, nullptr, 0, (int32_t)sizeof(int32_t)),
        NewValueArray(&CommonScriptingClasses::int32, nullptr, 0, (int32_t)sizeof(int32_t))};
    MonoArray** outputs[3] = {vertices, indices, layers};
    // Each output is optional here as well, and the stores need the same write barrier as those in
    // TriangulateScene.
    for (int i = 0; i < 3; ++i)
        if (outputs[i] != nullptr)
            mono_gc_wbarrier_generic_store(outputs[i], reinterpret_cast<MonoObject*>(empty[i]));
}

void NavMesh_Triangulate(MonoArray** vertices, MonoArray** indices)
{
    // The result is dropped: without a mesh the script's two variables keep their values, whereas
    // NavMesh_TriangulateInternal replaces them with empty arrays.
    TriangulateScene(vertices, indices, nullptr);
}

// Neither this nor the next function does anything, but both are bound in the table, so a script's
// call resolves and simply returns.
void NavMesh_AddOffMeshLinks() {}
void NavMesh_RestoreNavMesh() {}

// --- OffMeshLink ---

OffMeshLink& LinkSelf(MonoObject* self) { return *ResolveScriptSelf<OffMeshLink>(self); }

MonoBoolean OffMeshLink_get_activated(MonoObject* self) { return LinkSelf(self).GetActivated(); }
// MonoBoolean is a byte and may hold more than 0 and 1; the comparison turns every non-zero value
// into true before the native setter sees it. The other boolean setters do the same.
void OffMeshLink_set_activated(MonoObject* self, MonoBoolean value) { LinkSelf(self).SetActivated(value != 0); }
MonoBoolean OffMeshLink_get_occupied(MonoObject* self) { return LinkSelf(self).IsOccupied(); }
float OffMeshLink_get_costOverride(MonoObject* self) { return LinkSelf(self).GetCostOverride(); }
void OffMeshLink_set_costOverride(MonoObject* self, float value) { LinkSelf(self).SetCostOverride(value); }
MonoBoolean OffMeshLink_get_biDirectional(MonoObject* self) { return LinkSelf(self).GetBiDirectional(); }
void OffMeshLink_set_biDirectional(MonoObject* self, MonoBoolean value) { LinkSelf(self).SetBiDirectional(value != 0); }
void OffMeshLink_UpdatePositions(MonoObject* self) { LinkSelf(self).UpdatePositions(); }
int32_t OffMeshLink_get_navMeshLayer(MonoObject* self) { return (int32_t)LinkSelf(self).GetNavMeshLayer(); }
// The layer is signed in scripts and unsigned in the component. The casts in the getter and setter
// keep the bits, so a value written is read back with the same bits if the component stores it
// unchanged.
void OffMeshLink_set_navMeshLayer(MonoObject* self, int32_t value) { LinkSelf(self).SetNavMeshLayer((uint32_t)value); }
MonoBoolean OffMeshLink_get_autoUpdatePositions(MonoObject* self) { return LinkSelf(self).GetAutoUpdatePositions(); }
void OffMeshLink_set_autoUpdatePositions(MonoObject* self, MonoBoolean value)
{
    LinkSelf(self).SetAutoUpdatePositions(value != 0);
}
MonoObject* WrapperOf(Transform* transform)
{
    // An end without a transform reaches the script as null. Otherwise the wrapper is found by
    // instance ID, the same lookup that OffMeshLinkData uses for links.
    return transform != nullptr ? GetScriptingWrapperForInstanceID(transform->GetInstanceID(), ClassID_Transform) : nullptr;
}
MonoObject* OffMeshLink_get_startTransform(MonoObject* self) { return WrapperOf(LinkSelf(self).GetStartTransform()); }
MonoObject* OffMeshLink_get_endTransform(MonoObject* self) { return WrapperOf(LinkSelf(self).GetEndTransform()); }
// An argument that is not a live Transform counts as null.
void OffMeshLink_set_startTransform(MonoObject* self, MonoObject* value)
{
    // The argument is resolved before the link, yet a missing link still raises before the setter
    // runs, so nothing is half changed. A null transform is passed on and clears or sets the end
    // as the component decides.
    Transform* transform = ResolveScriptObject<Transform>(value);
    LinkSelf(self).SetStartTransform(transform);
}
void OffMeshLink_set_endTransform(MonoObject* self, MonoObject* value)
{
    Transform* transform = ResolveScriptObject<Transform>(value);
    LinkSelf(self).SetEndTransform(transform);
}

// --- NavMeshPath ---

// The managed object: the record's pointer, then the corner cache.
struct ManagedNavMeshPath
{
    // Laid over the managed object, so the fields must keep the order and sizes of the managed
    // class. MonoObject stands for the header that precedes the fields of a managed object.
    MonoObject header;
    // Owned by the managed object: the constructor creates it and the finalizer's call hands it
    // over for deletion. It has to stay the first field, because PathRecord finds it there.
    NavMeshPathRecord* record;
    // The managed side's cache. Native code touches it only in the constructor, where it is set to
    // null.
    void* corners;
};

void NavMeshPath_ctor(MonoObject* self)
{
    ManagedNavMeshPath* path = reinterpret_cast<ManagedNavMeshPath*>(self);
    // Allocated with plain new, which DeleteNavMeshPath has to match with delete. Every path
    // object gets its own record, so two script paths do not share polygons.
    path->record = new NavMeshPathRecord();
    // Storing null creates no reference, so no write barrier is needed.
    path->corners = nullptr;
}

void DeleteNavMeshPath(void* record)
{
    // Has the void pointer signature that the release queue calls. The cast back to the record's
    // type is needed because deleting through a void pointer is undefined in C++.
    delete static_cast<NavMeshPathRecord*>(record);
}

// The finalizer calls this once, as the object goes, on the runtime's finalizer thread: the record
// is freed on the main thread, like every record a finalizer releases. The field keeps its value.
void NavMeshPath_DestroyNavMeshPath(MonoObject* self)
{
    // A null record queues nothing. Otherwise the queue takes over the record, and nothing here
    // may use it after this call.
    if (NavMeshPathRecord* record = PathRecord(self))
        ReleaseOnMainThread(&DeleteNavMeshPath, record);
}

MonoArray* NavMeshPath_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPathRecord* record = PathRecord(self);
    const NavMesh* mesh = SceneNavMesh();
    // Unlike SetPath or CalculatePath, this does not raise for a missing record: no record, no
    // mesh and no polygons all give an empty array, so a script can loop over the result without a
    // null check.
    if (record == nullptr || mesh == nullptr || record->polygonCount <= 0)
        return NewValueArray(&CommonScriptingClasses::vector3, nullptr, 0, (int32_t)sizeof(Vector3f));
    // The count is limited to the record's capacity before it sizes the buffer, so the allocation
    // below has a fixed upper bound.
    const int count = record->polygonCount < (int)NavMeshPathRecord::kMaxPolygons ? record->polygonCount
                                                                                     : (int)NavMeshPathRecord::kMaxPolygons;
    // Leaves room for two more corners than polygons: 10 polygons get 12 places, while 164 need
    // 166, one more than the stack array holds, and go to the temporary heap.
    const int maxCorners = count + 2;
    // Up to 163 polygons the corners stay on the stack.
    alignas(16) Vector3f local[165];
    Vector3f* corners = local;
    if (maxCorners > 165)
        corners = static_cast<Vector3f*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Vector3f) * maxCorners, 16));
    const int found = mesh->CalculatePathCorners(corners, maxCorners, *record);
    // A found value of zero or less becomes a count of 0, giving an empty array and no copy. The
    // array holds its own copy of the corners, so the buffer may be released straight after.
    MonoArray* array = NewValueArray(&CommonScriptingClasses::vector3, corners, found > 0 ? found : 0, (int32_t)sizeof(Vector3f));
    // Comparing the pointers tells which buffer was used, so the stack array never reaches
    // KAVRA_FREE. The label must be the one the buffer was allocated with.
    if (corners != local)
        KAVRA_FREE(kMemTempAlloc, corners);
    return array;
}

void NavMeshPath_ClearCornersInternal(MonoObject* self)
{
    // A count of 0 is enough to empty the path, because CalculateCornersInternal then returns
    // before it looks at any polygon. The status field is not touched here.
    if (NavMeshPathRecord* record = PathRecord(self))
        record->polygonCount = 0;
}

int32_t NavMeshPath_get_status(MonoObject* self)
{
    const NavMeshPathRecord* record = PathRecord(self);
    // A path without a record reads as invalid and does not raise.
    return record != nullptr ? record->status : NavMeshPathRecord::kInvalid;
}

// --- NavMeshAgent ---

NavMeshAgent& AgentSelf(MonoObject* self) { return *ResolveScriptSelf<NavMeshAgent>(self); }

MonoBoolean NavMeshAgent_INTERNAL_CALL_SetDestination(MonoObject* self, const Vector3f* target)
{
    // The agent is resolved again on each call and never kept, since the component can be
    // destroyed while a script still holds its wrapper.
    return AgentSelf(self).SetDestination(*target);
}
// Vectors cross by pointer: getters write into the caller's variable and setters read from it. If
// the agent is missing, the exception comes before the assignment, so the caller's variable is
// left alone.
void NavMeshAgent_INTERNAL_get_destination(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetDestination(); }
// Runs the same request as the SetDestination method but drops its answer, since a property setter
// has nothing to return. A script that needs the result has to call the method.
void NavMeshAgent_INTERNAL_set_destination(MonoObject* self, const Vector3f* value) { AgentSelf(self).SetDestination(*value); }
float NavMeshAgent_get_stoppingDistance(MonoObject* self) { return AgentSelf(self).GetStoppingDistance(); }
void NavMeshAgent_set_stoppingDistance(MonoObject* self, float value) { AgentSelf(self).SetStoppingDistance(value); }
void NavMeshAgent_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetVelocity(); }
void NavMeshAgent_INTERNAL_set_velocity(MonoObject* self, const Vector3f* value) { AgentSelf(self).SetVelocity(*value); }
void NavMeshAgent_INTERNAL_get_nextPosition(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetNextPosition(); }
void NavMeshAgent_INTERNAL_set_nextPosition(MonoObject* self, const Vector3f* value) { AgentSelf(self).SetNextPosition(*value); }
void NavMeshAgent_INTERNAL_get_steeringTarget(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetSteeringTarget(); }
void NavMeshAgent_INTERNAL_get_desiredVelocity(MonoObject* self, Vector3f* value)
{
    *value = AgentSelf(self).GetDesiredVelocity();
}
float NavMeshAgent_get_remainingDistance(MonoObject* self) { return AgentSelf(self).GetRemainingDistance(); }
float NavMeshAgent_get_baseOffset(MonoObject* self) { return AgentSelf(self).GetBaseOffset(); }
void NavMeshAgent_set_baseOffset(MonoObject* self, float value) { AgentSelf(self).SetBaseOffset(value); }
MonoBoolean NavMeshAgent_get_isOnOffMeshLink(MonoObject* self) { return AgentSelf(self).IsOnOffMeshLink(); }
void NavMeshAgent_ActivateCurrentOffMeshLink(MonoObject* self, MonoBoolean activated)
{
    AgentSelf(self).ActivateCurrentOffMeshLink(activated != 0);
}
// The record travels by value, which is why its size is asserted at the top: the managed caller
// reads the same 40 bytes with its own layout.
OffMeshLinkData NavMeshAgent_GetCurrentOffMeshLinkDataInternal(MonoObject* self)
{
    // Zeroed first, so whatever the agent does not fill in reads as 0. If it writes nothing, the
    // script sees a record whose valid field is 0.
    OffMeshLinkData data{};
    AgentSelf(self).GetCurrentOffMeshLinkData(data);
    return data;
}
OffMeshLinkData NavMeshAgent_GetNextOffMeshLinkDataInternal(MonoObject* self)
{
    // Needs the same zero start as the current link's data, since what the agent leaves unwritten
    // goes back to the script as it is.
    OffMeshLinkData data{};
    AgentSelf(self).GetNextOffMeshLinkData(data);
    return data;
}
void NavMeshAgent_CompleteOffMeshLink(MonoObject* self) { AgentSelf(self).CompleteOffMeshLink(); }
MonoBoolean NavMeshAgent_get_autoTraverseOffMeshLink(MonoObject* self) { return AgentSelf(self).GetAutoTraverseOffMeshLink(); }
void NavMeshAgent_set_autoTraverseOffMeshLink(MonoObject* self, MonoBoolean value)
{
    AgentSelf(self).SetAutoTraverseOffMeshLink(value != 0);
}
MonoBoolean NavMeshAgent_get_autoBraking(MonoObject* self) { return AgentSelf(self).GetAutoBraking(); }
void NavMeshAgent_set_autoBraking(MonoObject* self, MonoBoolean value) { AgentSelf(self).SetAutoBraking(value != 0); }
MonoBoolean NavMeshAgent_get_autoRepath(MonoObject* self) { return AgentSelf(self).GetAutoRepath(); }
void NavMeshAgent_set_autoRepath(MonoObject* self, MonoBoolean value) { AgentSelf(self).SetAutoRepath(value != 0); }
MonoBoolean NavMeshAgent_get_hasPath(MonoObject* self) { return AgentSelf(self).HasPath(); }
MonoBoolean NavMeshAgent_get_pathPending(MonoObject* self) { return AgentSelf(self).PathPending(); }
MonoBoolean NavMeshAgent_get_isPathStale(MonoObject* self) { return AgentSelf(self).IsPathStale(); }
int32_t NavMeshAgent_get_pathStatus(MonoObject* self) { return AgentSelf(self).GetPathStatus(); }
void NavMeshAgent_INTERNAL_get_pathEndPosition(MonoObject* self, Vector3f* value) { *value = AgentSelf(self).GetPathEndPosition(); }
MonoBoolean NavMeshAgent_INTERNAL_CALL_Warp(MonoObject* self, const Vector3f* position) { return AgentSelf(self).Warp(*position); }
void NavMeshAgent_INTERNAL_CALL_Move(MonoObject* self, const Vector3f* offset) { AgentSelf(self).Move(*offset); }
void NavMeshAgent_Stop(MonoObject* self, MonoBoolean stopUpdates) { AgentSelf(self).Stop(stopUpdates != 0); }
void NavMeshAgent_Resume(MonoObject* self) { AgentSelf(self).Resume(); }
void NavMeshAgent_ResetPath(MonoObject* self) { AgentSelf(self).ResetPath(); }
MonoBoolean NavMeshAgent_SetPath(MonoObject* self, MonoObject* path)
{
    NavMeshPathRecord& record = RequirePath(path);
    // The agent gets a pointer to the script path's own record and no copy is made at this level.
    // The managed path still owns that record and will have it deleted after its finalizer runs,
    // so ownership does not pass to the agent here.
    return AgentSelf(self).SetPath(&record);
}
void NavMeshAgent_CopyPathTo(MonoObject* self, MonoObject* path)
{
    NavMeshPathRecord& record = RequirePath(path);
    // The script's record is the destination here, while in SetPath it is the source. The path
    // must therefore already exist; this call does not create one.
    AgentSelf(self).CopyPath(&record);
}
MonoBoolean NavMeshAgent_FindClosestEdge(MonoObject* self, NavMeshHitRecord* hit)
{
    // Resolved into a local before the hit is touched, so that a missing agent raises while the
    // script's record is still unchanged. Resetting the record first would lose its contents on a
    // call that then fails.
    NavMeshAgent& agent = AgentSelf(self);
    *hit = NavMeshHitRecord();
    return agent.DistanceToEdge(*hit);
}
MonoBoolean NavMeshAgent_INTERNAL_CALL_Raycast(MonoObject* self, const Vector3f* target, NavMeshHitRecord* hit)
{
    // Same order as in FindClosestEdge: the agent first, then the reset, then the query, so the
    // query starts from a default record and none of its earlier contents can pass for a result.
    NavMeshAgent& agent = AgentSelf(self);
    *hit = NavMeshHitRecord();
    return agent.Raycast(*target, *hit);
}
MonoBoolean NavMeshAgent_INTERNAL_CALL_CalculatePathInternal(MonoObject* self, const Vector3f* target, MonoObject* path)
{
    NavMeshPathRecord& record = RequirePath(path);
    // Takes no mask, unlike the NavMesh version, because the request goes through the agent. The
    // result is reduced to true or false in the same way, with only positive values counting as
    // success.
    return AgentSelf(self).CalculatePolygonPath(*target, &record) > 0;
}
MonoBoolean NavMeshAgent_SamplePathPosition(MonoObject* self, int32_t mask, float maxDistance, NavMeshHitRecord* hit)
{
    // Must come before the reset of the hit for the same reason as in the two queries above.
    NavMeshAgent& agent = AgentSelf(self);
    *hit = NavMeshHitRecord();
    return agent.SamplePathPosition(mask, maxDistance, *hit);
}
// Goes to this one agent, whereas NavMesh_SetLayerCost changes the cost held by the shared layers
// manager. A negative layer again becomes a large unsigned number.
void NavMeshAgent_SetLayerCost(MonoObject* self, int32_t layer, float cost) { AgentSelf(self).SetLayerCost((unsigned)layer, cost); }
float NavMeshAgent_GetLayerCost(MonoObject* self, int32_t layer) { return AgentSelf(self).GetLayerCost((unsigned)layer); }
// Returned with its bits unchanged, so a mask with all 32 bits set reads as -1 in a script, and
// the setter turns -1 back into the same mask.
int32_t NavMeshAgent_get_walkableMask(MonoObject* self) { return (int32_t)AgentSelf(self).GetWalkableMask(); }
void NavMeshAgent_set_walkableMask(MonoObject* self, int32_t mask) { AgentSelf(self).SetWalkableMask((uint32_t)mask); }
float NavMeshAgent_get_speed(MonoObject* self) { return AgentSelf(self).GetSpeed(); }
void NavMeshAgent_set_speed(MonoObject* self, float value) { AgentSelf(self).SetSpeed(value); }
float NavMeshAgent_get_angularSpeed(MonoObject* self) { return AgentSelf(self).GetAngularSpeed(); }
void NavMeshAgent_set_angularSpeed(MonoObject* self, float value) { AgentSelf(self).SetAngularSpeed(value); }
float NavMeshAgent_get_acceleration(MonoObject* self) { return AgentSelf(self).GetAcceleration(); }
void NavMeshAgent_set_acceleration(MonoObject* self, float value) { AgentSelf(self).SetAcceleration(value); }
MonoBoolean NavMeshAgent_get_updatePosition(MonoObject* self) { return AgentSelf(self).GetUpdatePosition(); }
void NavMeshAgent_set_updatePosition(MonoObject* self, MonoBoolean value) { AgentSelf(self).SetUpdatePosition(value != 0); }
MonoBoolean NavMeshAgent_get_updateRotation(MonoObject* self) { return AgentSelf(self).GetUpdateRotation(); }
void NavMeshAgent_set_updateRotation(MonoObject* self, MonoBoolean value) { AgentSelf(self).SetUpdateRotation(value != 0); }
float NavMeshAgent_get_radius(MonoObject* self) { return AgentSelf(self).GetRadius(); }
void NavMeshAgent_set_radius(MonoObject* self, float value) { AgentSelf(self).SetRadius(value); }
float NavMeshAgent_get_height(MonoObject* self) { return AgentSelf(self).GetHeight(); }
void NavMeshAgent_set_height(MonoObject* self, float value) { AgentSelf(self).SetHeight(value); }
int32_t NavMeshAgent_get_obstacleAvoidanceType(MonoObject* self) { return AgentSelf(self).GetObstacleAvoidanceType(); }
// The number is passed on as given, like the priority below; any limits on it are the component's
// to apply.
void NavMeshAgent_set_obstacleAvoidanceType(MonoObject* self, int32_t value) { AgentSelf(self).SetObstacleAvoidanceType(value); }
int32_t NavMeshAgent_get_avoidancePriority(MonoObject* self) { return AgentSelf(self).GetAvoidancePriority(); }
void NavMeshAgent_set_avoidancePriority(MonoObject* self, int32_t value) { AgentSelf(self).SetAvoidancePriority(value); }

// --- NavMeshObstacle ---

NavMeshObstacle& ObstacleSelf(MonoObject* self) { return *ResolveScriptSelf<NavMeshObstacle>(self); }

// The obstacle's properties work like the agent's: the component is resolved on each call, and a
// missing one raises before anything is read or written.
float NavMeshObstacle_get_height(MonoObject* self) { return ObstacleSelf(self).GetHeight(); }
void NavMeshObstacle_set_height(MonoObject* self, float value) { ObstacleSelf(self).SetHeight(value); }
float NavMeshObstacle_get_radius(MonoObject* self) { return ObstacleSelf(self).GetRadius(); }
void NavMeshObstacle_set_radius(MonoObject* self, float value) { ObstacleSelf(self).SetRadius(value); }
void NavMeshObstacle_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = ObstacleSelf(self).GetVelocity(); }
void NavMeshObstacle_INTERNAL_set_velocity(MonoObject* self, const Vector3f* value) { ObstacleSelf(self).SetVelocity(*value); }
MonoBoolean NavMeshObstacle_get_carving(MonoObject* self) { return ObstacleSelf(self).GetCarving(); }
void NavMeshObstacle_set_carving(MonoObject* self, MonoBoolean value) { ObstacleSelf(self).SetCarving(value != 0); }
float NavMeshObstacle_get_carvingMoveThreshold(MonoObject* self) { return ObstacleSelf(self).GetCarvingMoveThreshold(); }
void NavMeshObstacle_set_carvingMoveThreshold(MonoObject* self, float value)
{
    ObstacleSelf(self).SetCarvingMoveThreshold(value);
}

// Makes the managed name and the function's address from the same two words, so they cannot drift
// apart: NavMesh and SetLayerCost give "KavraEngine.NavMesh::SetLayerCost" and the address of
// NavMesh_SetLayerCost. A misspelt entry fails to compile unless another function has that name.
#define KAVRA_NAV_ENTRY(CLASS, NAME) {"KavraEngine." #CLASS "::" #NAME, (const void*)&CLASS##_##NAME}
// The cast to a void pointer drops the function's type, and the name carries no signature. The
// compiler therefore cannot notice when parameters differ from the managed declaration; both have
// to be changed together by hand.
const InternalCallEntry kNavMeshBindings[] = {
    KAVRA_NAV_ENTRY(OffMeshLinkData, GetOffMeshLinkInternal),
    KAVRA_NAV_ENTRY(NavMesh, INTERNAL_CALL_Raycast),
    KAVRA_NAV_ENTRY(NavMesh, INTERNAL_CALL_CalculatePathInternal),
    KAVRA_NAV_ENTRY(NavMesh, INTERNAL_CALL_FindClosestEdge),
    KAVRA_NAV_ENTRY(NavMesh, INTERNAL_CALL_SamplePosition),
    KAVRA_NAV_ENTRY(NavMesh, SetLayerCost),
    KAVRA_NAV_ENTRY(NavMesh, GetLayerCost),
    KAVRA_NAV_ENTRY(NavMesh, GetNavMeshLayerFromName),
    KAVRA_NAV_ENTRY(NavMesh, TriangulateInternal),
    KAVRA_NAV_ENTRY(NavMesh, Triangulate),
    KAVRA_NAV_ENTRY(NavMesh, AddOffMeshLinks),
    KAVRA_NAV_ENTRY(NavMesh, RestoreNavMesh),
    KAVRA_NAV_ENTRY(OffMeshLink, get_activated),
    KAVRA_NAV_ENTRY(OffMeshLink, set_activated),
    KAVRA_NAV_ENTRY(OffMeshLink, get_occupied),
    KAVRA_NAV_ENTRY(OffMeshLink, get_costOverride),
    KAVRA_NAV_ENTRY(OffMeshLink, set_costOverride),
    KAVRA_NAV_ENTRY(OffMeshLink, get_biDirectional),
    KAVRA_NAV_ENTRY(OffMeshLink, set_biDirectional),
    KAVRA_NAV_ENTRY(OffMeshLink, UpdatePositions),
    KAVRA_NAV_ENTRY(OffMeshLink, get_navMeshLayer),
    KAVRA_NAV_ENTRY(OffMeshLink, set_navMeshLayer),
    KAVRA_NAV_ENTRY(OffMeshLink, get_autoUpdatePositions),
    KAVRA_NAV_ENTRY(OffMeshLink, set_autoUpdatePositions),
    KAVRA_NAV_ENTRY(OffMeshLink, get_startTransform),
    KAVRA_NAV_ENTRY(OffMeshLink, set_startTransform),
    KAVRA_NAV_ENTRY(OffMeshLink, get_endTransform),
    KAVRA_NAV_ENTRY(OffMeshLink, set_endTransform),
};
// One entry for OffMeshLinkData, 11 for NavMesh and 16 for OffMeshLink. Adding or removing an
// entry means changing this number too.
static_assert(sizeof(kNavMeshBindings) / sizeof(kNavMeshBindings[0]) == 28, "NavMesh, OffMeshLinkData, OffMeshLink");

// The constructor's entry is written out because ".ctor" starts with a dot and cannot be pasted
// into a C++ function name, so the macro does not fit it.
const InternalCallEntry kNavMeshPathBindings[] = {
    {"KavraEngine.NavMeshPath::.ctor", (const void*)&NavMeshPath_ctor},
    KAVRA_NAV_ENTRY(NavMeshPath, DestroyNavMeshPath),
    KAVRA_NAV_ENTRY(NavMeshPath, CalculateCornersInternal),
    KAVRA_NAV_ENTRY(NavMeshPath, ClearCornersInternal),
    KAVRA_NAV_ENTRY(NavMeshPath, get_status),
};
static_assert(sizeof(kNavMeshPathBindings) / sizeof(kNavMeshPathBindings[0]) == 5, "NavMeshPath");

// Listed in the order in which the functions are defined above, which helps when looking for one
// that was left out.
const InternalCallEntry kNavMeshAgentBindings[] = {
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_CALL_SetDestination),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_get_destination),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_set_destination),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_stoppingDistance),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_stoppingDistance),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_get_velocity),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_set_velocity),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_get_nextPosition),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_set_nextPosition),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_get_steeringTarget),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_get_desiredVelocity),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_remainingDistance),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_baseOffset),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_baseOffset),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_isOnOffMeshLink),
    KAVRA_NAV_ENTRY(NavMeshAgent, ActivateCurrentOffMeshLink),
    KAVRA_NAV_ENTRY(NavMeshAgent, GetCurrentOffMeshLinkDataInternal),
    KAVRA_NAV_ENTRY(NavMeshAgent, GetNextOffMeshLinkDataInternal),
    KAVRA_NAV_ENTRY(NavMeshAgent, CompleteOffMeshLink),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_autoTraverseOffMeshLink),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_autoTraverseOffMeshLink),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_autoBraking),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_autoBraking),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_autoRepath),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_autoRepath),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_hasPath),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_pathPending),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_isPathStale),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_pathStatus),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_get_pathEndPosition),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_CALL_Warp),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_CALL_Move),
    KAVRA_NAV_ENTRY(NavMeshAgent, Stop),
    KAVRA_NAV_ENTRY(NavMeshAgent, Resume),
    KAVRA_NAV_ENTRY(NavMeshAgent, ResetPath),
    KAVRA_NAV_ENTRY(NavMeshAgent, SetPath),
    KAVRA_NAV_ENTRY(NavMeshAgent, CopyPathTo),
    KAVRA_NAV_ENTRY(NavMeshAgent, FindClosestEdge),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_CALL_Raycast),
    KAVRA_NAV_ENTRY(NavMeshAgent, INTERNAL_CALL_CalculatePathInternal),
    KAVRA_NAV_ENTRY(NavMeshAgent, SamplePathPosition),
    KAVRA_NAV_ENTRY(NavMeshAgent, SetLayerCost),
    KAVRA_NAV_ENTRY(NavMeshAgent, GetLayerCost),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_walkableMask),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_walkableMask),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_speed),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_speed),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_angularSpeed),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_angularSpeed),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_acceleration),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_acceleration),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_updatePosition),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_updatePosition),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_updateRotation),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_updateRotation),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_radius),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_radius),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_height),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_height),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_obstacleAvoidanceType),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_obstacleAvoidanceType),
    KAVRA_NAV_ENTRY(NavMeshAgent, get_avoidancePriority),
    KAVRA_NAV_ENTRY(NavMeshAgent, set_avoidancePriority),
};
// Catches an entry lost from the table, but not a new function that was never listed. Such a
// function still compiles, and the script method it was meant for stays unbound.
static_assert(sizeof(kNavMeshAgentBindings) / sizeof(kNavMeshAgentBindings[0]) == 63, "NavMeshAgent");

const InternalCallEntry kNavMeshObstacleBindings[] = {
    KAVRA_NAV_ENTRY(NavMeshObstacle, get_height),
    KAVRA_NAV_ENTRY(NavMeshObstacle, set_height),
    KAVRA_NAV_ENTRY(NavMeshObstacle, get_radius),
    KAVRA_NAV_ENTRY(NavMeshObstacle, set_radius),
    KAVRA_NAV_ENTRY(NavMeshObstacle, INTERNAL_get_velocity),
    KAVRA_NAV_ENTRY(NavMeshObstacle, INTERNAL_set_velocity),
    KAVRA_NAV_ENTRY(NavMeshObstacle, get_carving),
    KAVRA_NAV_ENTRY(NavMeshObstacle, set_carving),
    KAVRA_NAV_ENTRY(NavMeshObstacle, get_carvingMoveThreshold),
    KAVRA_NAV_ENTRY(NavMeshObstacle, set_carvingMoveThreshold),
};
// Five properties, each with a getter and a setter.
static_assert(sizeof(kNavMeshObstacleBindings) / sizeof(kNavMeshObstacleBindings[0]) == 10, "NavMeshObstacle");
#undef KAVRA_NAV_ENTRY


// Taking the table by reference to an array lets the compiler work out N, so the count passed on
// always matches the table. A pointer parameter would lose the length.
template<size_t N>
void RegisterTable(const InternalCallEntry (&table)[N])
{
    RegisterInternalCallTable(table, (int)N);
}
} // namespace

// The one function here visible outside the file. It has to run before a script first calls one of
// these methods, since Mono looks an internal call up by name at that point. The tables are
// constants with static storage, so pointers into them stay valid while the program runs.
void RegisterNavigationBindings()
{
    RegisterTable(kNavMeshBindings);
    RegisterTable(kNavMeshPathBindings);
    RegisterTable(kNavMeshAgentBindings);
    RegisterTable(kNavMeshObstacleBindings);
}
