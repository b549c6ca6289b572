// KavraEngine.Terrain drives a native terrain through the handle Construct returned. Scripts can put
// any number in that handle, and keep it after Cleanup, so every call looks it up among the live
// terrains first: an unknown handle raises NullReferenceException and changes nothing, Cleanup of
// one does nothing, and an unknown neighbour counts as none.
#include "Runtime/Terrain/TerrainBindings.h"

#include <unordered_set>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/ScriptTreeInstance.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"

namespace
{
// The one record of which handles are valid: Terrain_Construct adds an entry and Terrain_Cleanup
// removes it. Being a function-local static, the set is built on first use and does not depend on
// the order in which globals are initialised.
std::unordered_set<const NativeTerrain*>& LiveTerrains()
{
    static std::unordered_set<const NativeTerrain*> s_Live;
    return s_Live;
}

// Compares the address without reading through it, so a stale or made-up number can be tested.
// Null is not in the set and comes back as null. Used where an unknown handle is tolerated; Handle
// is the variant that raises.
NativeTerrain* LiveOrNull(void* handle)
{
    NativeTerrain* terrain = static_cast<NativeTerrain*>(handle);
    return LiveTerrains().count(terrain) != 0 ? terrain : nullptr;
}

// The dereference at the end relies on RaiseNullException not returning. Callers that need several
// steps call this first, so the exception leaves before anything has been changed.
NativeTerrain& Handle(void* handle)
{
    NativeTerrain* terrain = LiveOrNull(handle);
    if (terrain == nullptr)
        RaiseNullException();
    return *terrain;
}

// The managed Terrain component of a native terrain's game object; null when it has none.
MonoObject* TerrainComponentOf(NativeTerrain* terrain)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // The script classes may not be loaded, in which case there is no class to search for and the
    // answer is null as well.
    if (terrain == nullptr || terrain->GetGameObject() == nullptr || common == nullptr)
        return nullptr;
    return ScriptGetComponentOfClass(*terrain->GetGameObject(), common->terrain);
}

// Ends the life of a handle in a fixed order: out of the live set, out of the other terrains'
// neighbour links, then destroyed and freed. A second call with the same handle finds nothing in
// the set and returns before touching the freed memory.
void Terrain_Cleanup(MonoObject*, void* handle)
{
    NativeTerrain* terrain = LiveOrNull(handle);
    if (terrain == nullptr)
        return;
    // Erased first, so the loop below visits just the survivors and does not relink the terrain
    // that is about to go.
    LiveTerrains().erase(terrain);
    // Terrains that named this one as a neighbour would keep a dangling pointer.
    for (const NativeTerrain* other : LiveTerrains())
    {
        // The set stores const pointers so that IsLiveTerrainHandle can look up a const one. The
        // objects themselves were created non-const in Terrain_Construct, which makes the cast
        // valid.
        NativeTerrain& live = *const_cast<NativeTerrain*>(other);
        auto keep = [terrain](NativeTerrain* neighbour) { return neighbour == terrain ? nullptr : neighbour; };
        // SetNeighbors takes all four links at once, so the unaffected ones are passed back as
        // they were. If the dying terrain was the right neighbour, the call becomes left, top,
        // null, bottom.
        live.SetNeighbors(keep(live.GetLeftNeighbor()), keep(live.GetTopNeighbor()), keep(live.GetRightNeighbor()),
                          keep(live.GetBottomNeighbor()));
    }
    // The terrain was built with placement new in labelled memory, so the destructor is run by
    // hand and the block returned under the same label. A plain delete would hand it to the wrong
    // allocator.
    terrain->~NativeTerrain();
    FreeWithLabel(terrain, kMemTerrain);
}

int32_t Terrain_GetEditorRenderFlags(MonoObject*, void* handle) { return Handle(handle).m_EditorRenderFlags; }
void Terrain_SetEditorRenderFlags(MonoObject*, void* handle, int32_t flags) { Handle(handle).m_EditorRenderFlags = flags; }

MonoObject* Terrain_Internal_GetTerrainData(MonoObject*, void* handle)
{
    return GetScriptingWrapperForPPtr(Handle(handle).m_TerrainData);
}
// Stores the instance ID taken from the wrapper, without resolving the native object here. A null
// argument stores 0, which detaches the data.
void Terrain_Internal_SetTerrainData(MonoObject*, void* handle, MonoObject* data)
{
    NativeTerrain& terrain = Handle(handle);
    terrain.m_TerrainData.SetInstanceID(data != nullptr ? GetInstanceIDFromManagedWrapper(data) : 0);
}

// Each use defines a getter and setter pair that reads or writes the field directly, with no range
// check and no notice to the terrain. TreeDistance, for example, yields
// Terrain_Internal_GetTreeDistance and Terrain_Internal_SetTreeDistance, the names the table below
// refers to. Settings whose access goes through a NativeTerrain method are written out by hand
// instead.
#define KAVRA_TERRAIN_FIELD(NAME, TYPE, FIELD) \
    TYPE Terrain_Internal_Get##NAME(MonoObject*, void* handle) { return Handle(handle).FIELD; } \
    void Terrain_Internal_Set##NAME(MonoObject*, void* handle, TYPE value) { Handle(handle).FIELD = value; }
KAVRA_TERRAIN_FIELD(TreeDistance, float, m_TreeDistance)
KAVRA_TERRAIN_FIELD(TreeBillboardDistance, float, m_TreeBillboardDistance)
KAVRA_TERRAIN_FIELD(TreeCrossFadeLength, float, m_TreeCrossFadeLength)
KAVRA_TERRAIN_FIELD(TreeMaximumFullLODCount, int32_t, m_TreeMaximumFullLODCount)
KAVRA_TERRAIN_FIELD(DetailObjectDistance, float, m_DetailObjectDistance)
KAVRA_TERRAIN_FIELD(HeightmapPixelError, float, m_HeightmapPixelError)
KAVRA_TERRAIN_FIELD(HeightmapMaximumLOD, int32_t, m_HeightmapMaximumLOD)
KAVRA_TERRAIN_FIELD(BasemapDistance, float, m_BasemapDistance)
#undef KAVRA_TERRAIN_FIELD

float Terrain_Internal_GetDetailObjectDensity(MonoObject*, void* handle) { return Handle(handle).GetDetailObjectDensity(); }
// Goes through the terrain's accessor rather than the field, so whatever rule NativeTerrain
// applies to the density holds for scripts too.
void Terrain_Internal_SetDetailObjectDensity(MonoObject*, void* handle, float value)
{
    Handle(handle).SetDetailObjectDensity(value);
}
int32_t Terrain_Internal_GetLightmapIndex(MonoObject*, void* handle) { return Handle(handle).GetLightmapIndex(); }
void Terrain_Internal_SetLightmapIndex(MonoObject*, void* handle, int32_t value) { Handle(handle).SetLightmapIndex(value); }
int32_t Terrain_Internal_GetLightmapSize(MonoObject*, void* handle) { return Handle(handle).GetLightmapSize(); }
void Terrain_Internal_SetLightmapSize(MonoObject*, void* handle, int32_t value) { Handle(handle).SetLightmapSize(value); }

MonoBoolean Terrain_Internal_GetCastShadows(MonoObject*, void* handle) { return Handle(handle).m_CastShadows; }
// A managed bool arrives as a byte; comparing with 0 makes each non-zero value count as true.
void Terrain_Internal_SetCastShadows(MonoObject*, void* handle, MonoBoolean value)
{
    Handle(handle).m_CastShadows = value != 0;
}
MonoBoolean Terrain_Internal_GetDrawTreesAndFoliage(MonoObject*, void* handle)
{
    return Handle(handle).m_DrawTreesAndFoliage;
}
void Terrain_Internal_SetDrawTreesAndFoliage(MonoObject*, void* handle, MonoBoolean value)
{
    Handle(handle).m_DrawTreesAndFoliage = value != 0;
}

MonoObject* Terrain_Internal_GetMaterialTemplate(MonoObject*, void* handle)
{
    return GetScriptingWrapperForPPtr(Handle(handle).m_MaterialTemplate);
}
// Unlike the terrain data setter, this resolves the native material first. An argument that does
// not resolve to a Material stores 0, the same as passing null.
void Terrain_Internal_SetMaterialTemplate(MonoObject*, void* handle, MonoObject* material)
{
    NativeTerrain& terrain = Handle(handle);
    Material* resolved = ResolveScriptObject<Material>(material);
    terrain.m_MaterialTemplate.SetInstanceID(resolved != nullptr ? resolved->GetInstanceID() : 0);
}

// The INTERNAL_CALL entries receive their structs by pointer, which is read here without a null
// check: the managed side must pass the address of a real value.
float Terrain_INTERNAL_CALL_Internal_SampleHeight(MonoObject*, void* handle, const Vector3f* worldPosition)
{
    return Handle(handle).SampleHeight(*worldPosition);
}
void Terrain_Internal_ApplyDelayedHeightmapModification(MonoObject*, void* handle)
{
    Handle(handle).ApplyDelayedHeightmapModification();
}

// Scripts use their own tree layout, so the instance is converted before the native terrain sees
// it. A change to either struct must be matched in TreeInstanceFromScript.
void Terrain_INTERNAL_CALL_Internal_AddTreeInstance(MonoObject*, void* handle, const ScriptTreeInstance* tree)
{
    Handle(handle).AddTreeInstance(TreeInstanceFromScript(*tree));
}

// Filtering the neighbours here and clearing links in Terrain_Cleanup work together: what is
// stored was live when set, and is removed when it dies. The terrain's own handle is held to the
// stricter rule and raises when unknown.
void Terrain_Internal_SetNeighbors(MonoObject*, void* handle, void* left, void* top, void* right, void* bottom)
{
    Handle(handle).SetNeighbors(LiveOrNull(left), LiveOrNull(top), LiveOrNull(right), LiveOrNull(bottom));
}

Vector3f Terrain_Internal_GetPosition(MonoObject*, void* handle) { return Handle(handle).GetPosition(); }
void Terrain_Internal_Flush(MonoObject*, void* handle) { Handle(handle).Flush(); }

// The position has two components, not three. Radius and prototype index are passed on unchanged,
// so their special values, if any, are up to RemoveTrees.
void Terrain_INTERNAL_CALL_Internal_RemoveTrees(MonoObject*, void* handle, const Vector2f* position, float radius,
                                                int32_t prototypeIndex)
{
    Handle(handle).RemoveTrees(*position, radius, prototypeIndex);
}

void Terrain_Internal_OnTerrainChanged(MonoObject*, void* handle, int32_t flags) { Handle(handle).OnTerrainChanged(flags); }

// Makes the native terrain for a managed component and returns its address as the handle. This
// does not enable it: Terrain_Internal_OnEnable registers it with the terrain manager.
void* Terrain_Construct(MonoObject* self)
{
    MonoBehaviour* component = ResolveScriptObject<MonoBehaviour>(self);
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    // Checked before the allocation, so the exception leaves no memory behind.
    if (gameObject == nullptr)
        RaiseNullException();
    NativeTerrain* terrain = new (NewWithLabel(sizeof(NativeTerrain), kMemTerrain, true, 16, __FILE__, __LINE__))
        NativeTerrain(gameObject);
    // Added once the constructor has finished; from here on the other calls accept the handle.
    LiveTerrains().insert(terrain);
    return terrain;
}

// The terrain joins the users of its data before the manager can make it active. The manager may
// be absent, and the data registration still happens then.
void Terrain_Internal_OnEnable(MonoObject*, void* handle)
{
    NativeTerrain& terrain = Handle(handle);
    terrain.AddToTerrainDataUsers();
    if (TerrainManagerInterface* manager = GetTerrainManagerInterface())
        manager->AddTerrainAndSetActive(&terrain);
}

// Undoes OnEnable in reverse: the manager lets go of the terrain first, then the data does, and
// the flush comes last. The handle stays valid, so the terrain can be enabled again.
void Terrain_Internal_OnDisable(MonoObject*, void* handle)
{
    NativeTerrain& terrain = Handle(handle);
    if (TerrainManagerInterface* manager = GetTerrainManagerInterface())
        manager->RemoveTerrain(&terrain);
    terrain.RemoveFromTerrainDataUsers();
    terrain.Flush();
}

// A static property, so there is no handle to check. Null covers three cases: no manager, no
// active terrain, or an active terrain without a managed component.
MonoObject* Terrain_get_activeTerrain()
{
    TerrainManagerInterface* manager = GetTerrainManagerInterface();
    return manager != nullptr ? TerrainComponentOf(manager->GetActiveTerrain()) : nullptr;
}

// Without a manager the result is an empty array, not null; null is returned just when the array
// itself cannot be created.
MonoArray* Terrain_get_activeTerrains()
{
    TerrainManagerInterface* manager = GetTerrainManagerInterface();
    std::vector<NativeTerrain*> enabled;
    // Works on a copy, so the array length and the loop agree even if the manager's list changes
    // while managed objects are being created or looked up.
    if (manager != nullptr)
        enabled.assign(manager->GetActiveTerrains().begin(), manager->GetActiveTerrains().end());
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoArray* array = CreateScriptingArray(common != nullptr ? common->terrain : nullptr, (int32_t)enabled.size());
    if (array == nullptr)
        return nullptr;
    // Positions follow the manager's list. A terrain without a component leaves a null element
    // rather than shifting the rest: with the second of three lacking one, the array is first,
    // null, third.
    for (size_t i = 0; i < enabled.size(); ++i)
        SetScriptingArrayElement(array, (int32_t)i, TerrainComponentOf(enabled[i]));
    return array;
}

MonoObject* Tree_get_data(MonoObject* self)
{
    ResolveScriptSelf<Tree>(self);
    return nullptr;
}
void Tree_set_data(MonoObject* self, MonoObject*) { ResolveScriptSelf<Tree>(self); }

// Builds the script-side name and the function name from one token: Internal_Flush pairs
// "KavraEngine.Terrain::Internal_Flush" with Terrain_Internal_Flush. The cast drops the signature,
// so the compiler cannot compare it with the managed declaration; parameter order and types must
// be kept equal by hand.
#define KAVRA_TERRAIN_ENTRY(NAME) {"KavraEngine.Terrain::" #NAME, (const void*)&Terrain_##NAME}
const InternalCallEntry kTerrainBindings[] = {
    KAVRA_TERRAIN_ENTRY(Cleanup),
    KAVRA_TERRAIN_ENTRY(GetEditorRenderFlags),
    KAVRA_TERRAIN_ENTRY(SetEditorRenderFlags),
    KAVRA_TERRAIN_ENTRY(Internal_GetTerrainData),
    KAVRA_TERRAIN_ENTRY(Internal_SetTerrainData),
    KAVRA_TERRAIN_ENTRY(Internal_GetTreeDistance),
    KAVRA_TERRAIN_ENTRY(Internal_SetTreeDistance),
    KAVRA_TERRAIN_ENTRY(Internal_GetTreeBillboardDistance),
    KAVRA_TERRAIN_ENTRY(Internal_SetTreeBillboardDistance),
    KAVRA_TERRAIN_ENTRY(Internal_GetTreeCrossFadeLength),
    KAVRA_TERRAIN_ENTRY(Internal_SetTreeCrossFadeLength),
    KAVRA_TERRAIN_ENTRY(Internal_GetTreeMaximumFullLODCount),
    KAVRA_TERRAIN_ENTRY(Internal_SetTreeMaximumFullLODCount),
    KAVRA_TERRAIN_ENTRY(Internal_GetDetailObjectDistance),
    KAVRA_TERRAIN_ENTRY(Internal_SetDetailObjectDistance),
    KAVRA_TERRAIN_ENTRY(Internal_GetDetailObjectDensity),
    KAVRA_TERRAIN_ENTRY(Internal_SetDetailObjectDensity),
    KAVRA_TERRAIN_ENTRY(Internal_GetHeightmapPixelError),
    KAVRA_TERRAIN_ENTRY(Internal_SetHeightmapPixelError),
    KAVRA_TERRAIN_ENTRY(Internal_GetHeightmapMaximumLOD),
    KAVRA_TERRAIN_ENTRY(Internal_SetHeightmapMaximumLOD),
    KAVRA_TERRAIN_ENTRY(Internal_GetBasemapDistance),
    KAVRA_TERRAIN_ENTRY(Internal_SetBasemapDistance),
    KAVRA_TERRAIN_ENTRY(Internal_GetLightmapIndex),
    KAVRA_TERRAIN_ENTRY(Internal_SetLightmapIndex),
    KAVRA_TERRAIN_ENTRY(Internal_GetLightmapSize),
    KAVRA_TERRAIN_ENTRY(Internal_SetLightmapSize),
    KAVRA_TERRAIN_ENTRY(Internal_GetCastShadows),
    KAVRA_TERRAIN_ENTRY(Internal_SetCastShadows),
    KAVRA_TERRAIN_ENTRY(Internal_GetMaterialTemplate),
    KAVRA_TERRAIN_ENTRY(Internal_SetMaterialTemplate),
    KAVRA_TERRAIN_ENTRY(Internal_GetDrawTreesAndFoliage),
    KAVRA_TERRAIN_ENTRY(Internal_SetDrawTreesAndFoliage),
    KAVRA_TERRAIN_ENTRY(INTERNAL_CALL_Internal_SampleHeight),
    KAVRA_TERRAIN_ENTRY(Internal_ApplyDelayedHeightmapModification),
    KAVRA_TERRAIN_ENTRY(INTERNAL_CALL_Internal_AddTreeInstance),
    KAVRA_TERRAIN_ENTRY(Internal_SetNeighbors),
    KAVRA_TERRAIN_ENTRY(Internal_GetPosition),
    KAVRA_TERRAIN_ENTRY(Internal_Flush),
    KAVRA_TERRAIN_ENTRY(INTERNAL_CALL_Internal_RemoveTrees),
    KAVRA_TERRAIN_ENTRY(Internal_OnTerrainChanged),
    KAVRA_TERRAIN_ENTRY(Construct),
    KAVRA_TERRAIN_ENTRY(Internal_OnEnable),
    KAVRA_TERRAIN_ENTRY(Internal_OnDisable),
    KAVRA_TERRAIN_ENTRY(get_activeTerrain),
    KAVRA_TERRAIN_ENTRY(get_activeTerrains),
    {"KavraEngine.Tree::get_data", (const void*)&Tree_get_data},
    {"KavraEngine.Tree::set_data", (const void*)&Tree_set_data},
};
#undef KAVRA_TERRAIN_ENTRY

// Wind zones have no handle: the native object is resolved from the managed one on each call. The
// result is used at once, so this depends on ResolveScriptSelf not returning null. NAME must be
// the managed property name, as the table below builds its strings from it.
#define KAVRA_WIND_ZONE_PROPERTY(NAME, TYPE, GETTER, SETTER) \
    TYPE WindZone_get_##NAME(MonoObject* self) { return ResolveScriptSelf<WindZone>(self)->GETTER(); } \
    void WindZone_set_##NAME(MonoObject* self, TYPE value) { ResolveScriptSelf<WindZone>(self)->SETTER(value); }
KAVRA_WIND_ZONE_PROPERTY(mode, int32_t, GetMode, SetMode)
KAVRA_WIND_ZONE_PROPERTY(radius, float, GetRadius, SetRadius)
KAVRA_WIND_ZONE_PROPERTY(windMain, float, GetWindMain, SetWindMain)
KAVRA_WIND_ZONE_PROPERTY(windTurbulence, float, GetWindTurbulence, SetWindTurbulence)
KAVRA_WIND_ZONE_PROPERTY(windPulseMagnitude, float, GetWindPulseMagnitude, SetWindPulseMagnitude)
KAVRA_WIND_ZONE_PROPERTY(windPulseFrequency, float, GetWindPulseFrequency, SetWindPulseFrequency)
#undef KAVRA_WIND_ZONE_PROPERTY

#define KAVRA_WIND_ZONE_ENTRIES(NAME) \
    {"KavraEngine.WindZone::get_" #NAME, (const void*)&WindZone_get_##NAME}, \
        {"KavraEngine.WindZone::set_" #NAME, (const void*)&WindZone_set_##NAME}
const InternalCallEntry kWindZoneBindings[] = {
    KAVRA_WIND_ZONE_ENTRIES(mode),
    KAVRA_WIND_ZONE_ENTRIES(radius),
    KAVRA_WIND_ZONE_ENTRIES(windMain),
    KAVRA_WIND_ZONE_ENTRIES(windTurbulence),
    KAVRA_WIND_ZONE_ENTRIES(windPulseMagnitude),
    KAVRA_WIND_ZONE_ENTRIES(windPulseFrequency),
};
#undef KAVRA_WIND_ZONE_ENTRIES
} // namespace

// Tests the address alone, so it may be asked about a pointer whose terrain is already destroyed.
// Null gives false.
bool IsLiveTerrainHandle(const NativeTerrain* terrain)
{
    return LiveTerrains().count(terrain) != 0;
}

// Counts terrains constructed and not yet cleaned up, whether enabled or disabled.
int32_t GetLiveTerrainHandleCount()
{
    return (int32_t)LiveTerrains().size();
}

// The functions above are local to their namespace, so scripts reach them through this table. It
// has static storage and stays valid after the call.
void RegisterTerrainBindings()
{
    // Stops the build when an entry is added or dropped without updating the count, which would
    // otherwise show up as a failed script call at run time.
    static_assert(sizeof(kTerrainBindings) / sizeof(kTerrainBindings[0]) == 48, "46 terrain calls and 2 tree calls");
    RegisterInternalCallTable(kTerrainBindings, (int)(sizeof(kTerrainBindings) / sizeof(kTerrainBindings[0])));
}

// Registered apart from the terrain calls. The size is computed from the array: six properties
// with a getter and a setter each give 12 entries.
void RegisterWindZoneBindings()
{
    RegisterInternalCallTable(kWindZoneBindings, (int)(sizeof(kWindZoneBindings) / sizeof(kWindZoneBindings[0])));
}
