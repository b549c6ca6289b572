// KavraEngine.TerrainData: a null or destroyed asset raises NullReferenceException and changes
// nothing. Height rectangles outside the heightmap raise the engine exception before anything is
// read or written. The arrays handed in for heights, detail layers and alphamaps come from scripts,
// which can pass one shorter than the extent they name: such an array raises ArgumentException and
// nothing is written.
#include "Runtime/Terrain/TerrainDataBindings.h"

#include <cstdint>
#include <type_traits>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Terrain/ScriptTreeInstance.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Both height checks raise this one text, so a negative base and a rectangle that runs past the
// far edge look the same to a script.
const char kOutOfBoundsHeights[] = "Trying to access out-of-bounds terrain height information.";

// Every accessor below goes through here, so an entry that fetches its database first has checked
// the asset before it looks at its other arguments.
TerrainData& Self(MonoObject* self)
{
    // The dereference relies on ResolveScriptSelf raising for a null or destroyed asset instead of
    // returning null.
    return *ResolveScriptSelf<TerrainData>(self);
}

Heightmap& Heights(MonoObject* self) { return Self(self).GetHeightmap(); }
DetailDatabase& Details(MonoObject* self) { return Self(self).GetDetailDatabase(); }
SplatDatabase& Splats(MonoObject* self) { return Self(self).GetSplatDatabase(); }
TreeInstanceDatabase& Trees(MonoObject* self) { return Self(self).GetTreeDatabase(); }

// Picks a class by pointer to member, as in Common(&CommonScriptingClasses::int32). The result is
// null while the table of common classes does not exist, so what the callers pass on to the array
// creators can be null.
MonoClass* Common(MonoClass* CommonScriptingClasses::*member)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr ? common->*member : nullptr;
}

// The sign test comes first, so it answers even for a destroyed asset.
void RaiseIfNegativeBase(int32_t xBase, int32_t yBase)
{
    if (xBase < 0 || yBase < 0)
        RaiseKavraExceptionMessage(kOutOfBoundsHeights);
}

// Expects RaiseIfNegativeBase to have run, as a negative base is not tested here. The far edge is
// exclusive: on a map 513 samples wide, xBase 500 with width 13 reaches 513 and passes, while
// width 14 raises. A rectangle of zero width passes even at xBase 513.
void RaiseIfOutsideHeightmap(const Heightmap& heightmap, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    // The sums are made in 64 bits. In 32 bits an xBase of 2147483647 plus a width of 1 would
    // overflow and could slip under the limit.
    if (width < 0 || height < 0 || int64_t(xBase) + width > heightmap.GetWidth() ||
        int64_t(yBase) + height > heightmap.GetHeight())
        RaiseKavraExceptionMessage(kOutOfBoundsHeights);
}

// The array must hold the extent the other arguments name.
void RaiseIfShort(MonoArray* array, int64_t elements, const char* what)
{
    // The null test has to come first because the next line reads the length. It also means that a
    // null array raises even when the extent is zero.
    RaiseIfNull(array);
    // A longer array is accepted and its tail is ignored. A negative element count raises too,
    // since any length would otherwise satisfy the comparison.
    if (elements < 0 || GetScriptingArrayLength(array) < elements)
        RaiseArgumentException("The %s array holds %d elements, fewer than the %lld its extent needs.", what,
                               GetScriptingArrayLength(array), (long long)elements);
}

// The prototype records are managed classes: their fields are read and written through the
// runtime by name, which keeps the collector's write barriers for the object references.
MonoClassField* RecordField(MonoObject* record, const char* name)
{
    // The record must not be null, as its class is read from it. The lookup returns null for a
    // name the class does not have, and the helpers below treat that as a field to skip.
    return mono_class_get_field_from_name(mono_object_get_class(record), name);
}

// Copies a field out by value. The runtime writes as many bytes as the managed field has, so T
// must have the same size as that field.
template<class T>
T GetRecordValue(MonoObject* record, const char* name)
{
    // Value-initialised so that a field that is not found reads as zero or null instead of stack
    // contents.
    T value{};
    if (MonoClassField* field = RecordField(record, name))
        mono_field_get_value(record, field, &value);
    return value;
}

// For value-type fields: the runtime expects the address of the value here. An object reference
// must go through SetRecordObject instead, or the address of the local pointer would be stored as
// the reference.
template<class T>
void SetRecordValue(MonoObject* record, const char* name, T value)
{
    if (MonoClassField* field = RecordField(record, name))
        mono_field_set_value(record, field, &value);
}

// For a reference field the runtime takes the object itself as the value argument, not the address
// of a pointer to it. That is the one difference from SetRecordValue.
void SetRecordObject(MonoObject* record, const char* name, MonoObject* value)
{
    if (MonoClassField* field = RecordField(record, name))
        mono_field_set_value(record, field, value);
}

// The referenced object's instance ID, 0 for null or an object of another class.
template<class T>
PPtr<T> RecordReference(MonoObject* record, const char* name)
{
    // The field is read as a bare managed reference and then resolved to a native T, so an object
    // of the wrong type ends as null here and never reaches the prototype.
    T* object = ResolveScriptObject<T>(GetRecordValue<MonoObject*>(record, name));
    PPtr<T> reference;
    reference.SetInstanceID(object != nullptr ? object->GetInstanceID() : 0);
    return reference;
}

// The opposite of RecordReference: the native reference is turned into its script wrapper, and the
// wrapper is stored in the record.
template<class T>
void SetRecordReference(MonoObject* record, const char* name, const PPtr<T>& reference)
{
    SetRecordObject(record, name, GetScriptingWrapperForPPtr(reference));
}

// Reads a script record's fields into a native prototype.
struct FromScript
{
    // Borrowed for the length of one conversion. ToScript offers the same two methods with the
    // data flowing the other way, which is what lets VisitFields serve both.
    MonoObject* record;
    // Assigns without condition: a field missing from the record replaces the native default with
    // a zero value.
    template<class T>
    void Value(const char* name, T& value) { value = GetRecordValue<T>(record, name); }
    template<class T>
    void Reference(const char* name, PPtr<T>& reference) { reference = RecordReference<T>(record, name); }
};

// Writes a native prototype's fields into a script record.
struct ToScript
{
    MonoObject* record;
    // Takes the value by const reference, since PrototypeToScript visits a const prototype. A name
    // the record lacks is skipped and the record keeps what it had.
    template<class T>
    void Value(const char* name, const T& value) { SetRecordValue(record, name, value); }
    template<class T>
    void Reference(const char* name, const PPtr<T>& reference) { SetRecordReference(record, name, reference); }
};

// Each prototype's managed fields, in one list for both directions.
template<class Visitor, class Prototype>
void VisitFields(Visitor& visitor, Prototype& prototype)
{
    // The tests must be resolved at compile time, because the branches name members that the other
    // prototype types lack. The const is stripped since reading from a record passes a plain
    // prototype and writing to one passes a const prototype.
    if constexpr (std::is_same_v<std::remove_const_t<Prototype>, DetailPrototype>)
    {
        // The strings have to match the managed field names exactly. A misspelt one is not
        // reported: it reads as zero in one direction and is skipped in the other.
        visitor.Reference("m_Prototype", prototype.prototype);
        visitor.Reference("m_PrototypeTexture", prototype.prototypeTexture);
        visitor.Value("m_HealthyColor", prototype.healthyColor);
        visitor.Value("m_DryColor", prototype.dryColor);
        visitor.Value("m_MinWidth", prototype.minWidth);
        visitor.Value("m_MaxWidth", prototype.maxWidth);
        visitor.Value("m_MinHeight", prototype.minHeight);
        visitor.Value("m_MaxHeight", prototype.maxHeight);
        visitor.Value("m_NoiseSpread", prototype.noiseSpread);
        visitor.Value("m_BendFactor", prototype.bendFactor);
        visitor.Value("m_RenderMode", prototype.renderMode);
        visitor.Value("m_UsePrototypeMesh", prototype.usePrototypeMesh);
    }
    else if constexpr (std::is_same_v<std::remove_const_t<Prototype>, TreePrototype>)
    {
        visitor.Reference("m_Prefab", prototype.prefab);
        visitor.Value("m_BendFactor", prototype.bendFactor);
    }
    else
    {
        // The last branch takes whatever type is left, which in this code is SplatPrototype. A new
        // kind of prototype needs its own branch above.
        visitor.Reference("m_Texture", prototype.texture);
        visitor.Reference("m_NormalMap", prototype.normalMap);
        visitor.Value("m_TileSize", prototype.tileSize);
        visitor.Value("m_TileOffset", prototype.tileOffset);
    }
}

// Has the signature PrototypesFromScript expects of its convert argument, so the setters can pass
// an instance of it as a plain function pointer. The record must not be null.
template<class Prototype>
void PrototypeFromScript(MonoObject* record, Prototype& prototype)
{
    FromScript visitor{record};
    VisitFields(visitor, prototype);
}

template<class Prototype>
void PrototypeToScript(const Prototype& prototype, MonoObject* record)
{
    ToScript visitor{record};
    VisitFields(visitor, prototype);
}

// A null element of a script's prototype array raises "(null)", even for a destroyed asset. Both
// raises come before the temporary native list exists, as a raise skips its destructor.
void RaiseIfAnyPrototypeNull(MonoArray* array)
{
    // A null array passes, because PrototypesFromScript reads it as an empty list. Only a null
    // inside an array is refused here.
    for (int32_t i = 0; array != nullptr && i < GetScriptingArrayLength(array); ++i)
        RaiseIfNull(GetScriptingArrayObjectElement(array, i));
}

// The two overloads hide the different names of the resize call, as detail prototypes are kept in
// a std::vector and tree and splat prototypes in a dynamic_array. Both initialise new elements, so
// members that VisitFields does not list start from defined values.
template<class T>
void ResizeList(std::vector<T>& list, size_t count)
{
    list.resize(count);
}
template<class T>
void ResizeList(dynamic_array<T>& list, size_t count)
{
    list.resize_initialized(count);
}

// A null array gives none.
template<class List, class Convert>
void PrototypesFromScript(MonoArray* array, List& list, Convert convert)
{
    // Elements are converted without a null test, so the caller must have run
    // RaiseIfAnyPrototypeNull on the same array.
    const int32_t count = array != nullptr ? GetScriptingArrayLength(array) : 0;
    ResizeList(list, (size_t)count);
    for (int32_t i = 0; i < count; ++i)
        convert(GetScriptingArrayObjectElement(array, i), list[i]);
}

// Builds a new array with a fresh record for every prototype. A script that changes a record
// changes its copy, and the asset follows only when the array is assigned back through the setter.
template<class List, class Convert>
MonoArray* PrototypesToScript(const List& list, MonoClass* klass, Convert convert)
{
    MonoArray* array = CreateScriptingArray(klass, (int32_t)list.size());
    // Without the class no records can be made, so the array is returned as it came, null or not.
    if (array == nullptr || klass == nullptr)
        return array;
    for (size_t i = 0; i < list.size(); ++i)
    {
        MonoObject* record = CreateScriptingObjectOfClass(klass);
        // The record goes into the array before its fields are filled, so the array already refers
        // to it while the conversion fetches wrappers for its references. A record that could not
        // be created leaves a null element and the loop goes on.
        SetScriptingArrayElement(array, (int32_t)i, record);
        if (record != nullptr)
            convert(list[i], record);
    }
    return array;
}

// The first parameter is ignored; the wrapper to be connected is the second. The order matters:
// the new asset is reset and its heightmap set to resolution 0, then it is tied to the wrapper,
// and PostLoad runs last on an object that is complete.
void TerrainData_Internal_Create(MonoObject*, MonoObject* terrainData)
{
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID_TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    // When no object could be produced the wrapper is left unconnected and nothing is raised.
    if (data == nullptr)
        return;
    data->Reset();
    data->GetHeightmap().SetResolution(0);
    ConnectManagedWrapperToObject(terrainData, data);
    data->PostLoad(4);
}

MonoBoolean TerrainData_HasUser(MonoObject* self, MonoObject* user)
{
    return Self(self).HasUser(ResolveScriptObject<GameObject>(user));
}
void TerrainData_AddUser(MonoObject* self, MonoObject* user) { Self(self).AddUser(ResolveScriptObject<GameObject>(user)); }
void TerrainData_RemoveUser(MonoObject* self, MonoObject* user)
{
    Self(self).RemoveUser(ResolveScriptObject<GameObject>(user));
}

MonoObject* TerrainData_get_physicMaterial(MonoObject* self)
{
    return GetScriptingWrapperForPPtr(Heights(self).GetDefaultPhysicMaterial());
}
// Stores the instance ID found in the wrapper without resolving it to a native material, unlike
// the references in prototype records. A null material stores ID 0, which clears the reference.
void TerrainData_set_physicMaterial(MonoObject* self, MonoObject* material)
{
    Heightmap& heightmap = Heights(self);
    PPtr<PhysicMaterial> reference;
    reference.SetInstanceID(material != nullptr ? GetInstanceIDFromManagedWrapper(material) : 0);
    heightmap.SetDefaultPhysicMaterial(reference);
}

int32_t TerrainData_get_heightmapWidth(MonoObject* self) { return Heights(self).GetWidth(); }
int32_t TerrainData_get_heightmapHeight(MonoObject* self) { return Heights(self).GetHeight(); }
// Answers with the width, so it cannot differ from get_heightmapWidth.
int32_t TerrainData_get_heightmapResolution(MonoObject* self) { return Heights(self).GetWidth(); }
void TerrainData_set_heightmapResolution(MonoObject* self, int32_t resolution) { Heights(self).SetResolution(resolution); }
Vector3f TerrainData_get_heightmapScale(MonoObject* self) { return Heights(self).GetScale(); }
void TerrainData_INTERNAL_get_size(MonoObject* self, Vector3f* value) { *value = Heights(self).GetSize(); }
void TerrainData_INTERNAL_set_size(MonoObject* self, const Vector3f* value) { Heights(self).SetSize(*value); }

float TerrainData_GetHeight(MonoObject* self, int32_t x, int32_t y) { return Heights(self).GetHeight(x, y); }
// The coordinates are fractions of the terrain, 0 to 1 from edge to edge.
// TerrainManager::GetInterpolatedHeight divides by the size before it calls the same heightmap
// method.
float TerrainData_GetInterpolatedHeight(MonoObject* self, float x, float y)
{
    return Heights(self).GetInterpolatedHeight(x, y);
}

// Returns a copy of a rectangle of heights. Both range checks come before the array is created, so
// a refused request allocates nothing.
MonoArray* TerrainData_GetHeights(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    RaiseIfNegativeBase(xBase, yBase);
    Heightmap& heightmap = Heights(self);
    RaiseIfOutsideHeightmap(heightmap, xBase, yBase, width, height);
    // Rows come first: width 3 and height 2 give a [2,3] array, which a script indexes as [y,x].
    MonoArray* array = CreateScriptingArray2D(height, width, Common(&CommonScriptingClasses::floatSingle));
    if (array != nullptr)
        heightmap.GetHeights(xBase, yBase, width, height, GetScriptingArrayElements<float>(array));
    return array;
}

// Shared by the immediate and the delayed entry. All the checks stand before the first write, so a
// call that raises leaves heights and trees as they were.
void SetHeights(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height, MonoArray* heights,
                bool delayLOD)
{
    RaiseIfNegativeBase(xBase, yBase);
    TerrainData& data = Self(self);
    RaiseIfOutsideHeightmap(data.GetHeightmap(), xBase, yBase, width, height);
    // The extent is known to be non-negative by now, so the product is the exact number of floats
    // read: width 3 and height 2 need 6.
    RaiseIfShort(heights, int64_t(width) * height, "heights");
    data.GetHeightmap().SetHeights(xBase, yBase, width, height, GetScriptingArrayElements<float>(heights), delayLOD);
    // The delayed form leaves the trees until the terrain applies the delayed edit.
    if (!delayLOD)
        data.GetTreeDatabase().RecalculateTreePositions();
}
// Immediate form: tree positions are recalculated in the same call, so they match the new heights
// when the script continues.
void TerrainData_Internal_SetHeights(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                     MonoArray* heights)
{
    SetHeights(self, xBase, yBase, width, height, heights, false);
}
// Delayed form, for a script that makes many edits in a row: the costly follow-up work is not
// repeated for each of them.
void TerrainData_Internal_SetHeightsDelayLOD(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width,
                                             int32_t height, MonoArray* heights)
{
    SetHeights(self, xBase, yBase, width, height, heights, true);
}

float TerrainData_GetSteepness(MonoObject* self, float x, float y) { return Heights(self).GetSteepness(x, y); }
Vector3f TerrainData_GetInterpolatedNormal(MonoObject* self, float x, float y)
{
    return Heights(self).GetInterpolatedNormal(x, y);
}
int32_t TerrainData_GetAdjustedSize(MonoObject* self, int32_t size)
{
    // Called for its check alone. The calculation is static and needs no asset, but a null or
    // destroyed one must still raise.
    Self(self);
    return Heightmap::GetAdjustedSize(size);
}

float TerrainData_get_wavingGrassStrength(MonoObject* self) { return Details(self).m_WavingGrassStrength; }
void TerrainData_set_wavingGrassStrength(MonoObject* self, float value) { Details(self).m_WavingGrassStrength = value; }
float TerrainData_get_wavingGrassAmount(MonoObject* self) { return Details(self).m_WavingGrassAmount; }
void TerrainData_set_wavingGrassAmount(MonoObject* self, float value) { Details(self).m_WavingGrassAmount = value; }
float TerrainData_get_wavingGrassSpeed(MonoObject* self) { return Details(self).m_WavingGrassSpeed; }
void TerrainData_set_wavingGrassSpeed(MonoObject* self, float value) { Details(self).m_WavingGrassSpeed = value; }
void TerrainData_INTERNAL_get_wavingGrassTint(MonoObject* self, ColorRGBAf* value)
{
    *value = Details(self).m_WavingGrassTint;
}
void TerrainData_INTERNAL_set_wavingGrassTint(MonoObject* self, const ColorRGBAf* value)
{
    Details(self).m_WavingGrassTint = *value;
}

// Width, height and resolution of the detail map all come from GetDetailResolution, as the map is
// square.
int32_t TerrainData_get_detailWidth(MonoObject* self) { return Details(self).GetDetailResolution(); }
int32_t TerrainData_get_detailHeight(MonoObject* self) { return Details(self).GetDetailResolution(); }
void TerrainData_SetDetailResolution(MonoObject* self, int32_t resolution, int32_t resolutionPerPatch)
{
    Details(self).SetDetailResolution(resolution, resolutionPerPatch);
}
int32_t TerrainData_get_detailResolution(MonoObject* self) { return Details(self).GetDetailResolution(); }
int32_t TerrainData_get_detailResolutionPerPatch(MonoObject* self) { return Details(self).m_PatchSamples; }
void TerrainData_ResetDirtyDetails(MonoObject* self) { Details(self).ResetDirtyDetails(); }
// Covers the detail and the tree prototypes; the splat prototypes are not touched.
void TerrainData_RefreshPrototypes(MonoObject* self)
{
    TerrainData& data = Self(self);
    data.GetDetailDatabase().RefreshPrototypes();
    data.GetTreeDatabase().RefreshPrototypes();
}

MonoArray* TerrainData_get_detailPrototypes(MonoObject* self)
{
    return PrototypesToScript(Details(self).m_DetailPrototypes, Common(&CommonScriptingClasses::detailPrototype),
                              &PrototypeToScript<DetailPrototype>);
}
// Replaces the whole list. A null array is accepted and hands SetDetailPrototypes an empty list.
void TerrainData_set_detailPrototypes(MonoObject* self, MonoArray* prototypes)
{
    RaiseIfAnyPrototypeNull(prototypes);
    // Resolved before the list below is declared, since this call can raise and a raise would
    // leave the list's memory behind.
    DetailDatabase& details = Details(self);
    std::vector<DetailPrototype> list;
    PrototypesFromScript(prototypes, list, &PrototypeFromScript<DetailPrototype>);
    details.SetDetailPrototypes(list);
}

// Works in two passes over the same rectangle: the first has no output buffer and gives the count,
// the second fills an array of that size.
MonoArray* TerrainData_GetSupportedLayers(MonoObject* self, int32_t xBase, int32_t yBase, int32_t totalWidth,
                                          int32_t totalHeight)
{
    const int32_t count = Details(self).GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, nullptr);
    MonoArray* array = CreateScriptingArray(Common(&CommonScriptingClasses::int32), count);
    // The arguments must stay identical to those of the counting call, because the array has room
    // for just that many entries.
    if (array != nullptr)
        Details(self).GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, GetScriptingArrayElements<int32_t>(array));
    return array;
}

MonoArray* TerrainData_GetDetailLayer(MonoObject* self, int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                      int32_t layer)
{
    // Fetched before the array is created, so a destroyed asset raises without an allocation.
    DetailDatabase& details = Details(self);
    MonoArray* array = CreateScriptingArray2D(height, width, Common(&CommonScriptingClasses::int32));
    if (array != nullptr)
        details.GetLayer(xBase, yBase, width, height, layer, GetScriptingArrayElements<int32_t>(array));
    return array;
}

void TerrainData_Internal_SetDetailLayer(MonoObject* self, int32_t xBase, int32_t yBase, int32_t totalWidth,
                                         int32_t totalHeight, int32_t detailIndex, MonoArray* data)
{
    DetailDatabase& details = Details(self);
    // The product is made in 64 bits. An extent of 65536 by 65536 is 4294967296 elements, which 32
    // bits would wrap to 0, and then an array of any length would pass.
    RaiseIfShort(data, int64_t(totalWidth) * totalHeight, "detail layer");
    details.SetLayers(xBase, yBase, totalWidth, totalHeight, detailIndex, GetScriptingArrayElements<int32_t>(data));
}

// Returns a snapshot in the script's own layout. Changing an element does not move a tree until
// the array is assigned back.
MonoArray* TerrainData_get_treeInstances(MonoObject* self)
{
    const dynamic_array<TreeInstance>& trees = Trees(self).GetInstances();
    MonoArray* array = CreateScriptingArray(Common(&CommonScriptingClasses::treeInstance), (int32_t)trees.size());
    if (array == nullptr)
        return nullptr;
    // The elements are structs stored in the array itself, so they are written in place.
    // ScriptTreeInstance must therefore keep the layout of the managed struct.
    ScriptTreeInstance* out = GetScriptingArrayElements<ScriptTreeInstance>(array);
    for (size_t i = 0; i < trees.size(); ++i)
        out[i] = TreeInstanceToScript(trees[i]);
    return array;
}

void TerrainData_set_treeInstances(MonoObject* self, MonoArray* instances)
{
    // Unlike the prototype setters, null is an error here and does not mean an empty list. An
    // empty array is the way to remove all trees.
    RaiseIfNull(instances);
    TreeInstanceDatabase& trees = Trees(self);
    const int32_t count = GetScriptingArrayLength(instances);
    const ScriptTreeInstance* in = GetScriptingArrayElements<ScriptTreeInstance>(instances);
    // This is the asset's own list, not a copy, so the old trees are overwritten from here on and
    // whatever can raise has to stand above.
    dynamic_array<TreeInstance>& list = trees.GetInstances();
    // Leaving the new elements uninitialised is sound because the loop below writes every one of
    // them.
    list.resize_uninitialized(count);
    for (int32_t i = 0; i < count; ++i)
        list[i] = TreeInstanceFromScript(in[i]);
    // Has to follow the loop, as it works on the instances just stored.
    trees.ClampTreeInstances();
}

MonoArray* TerrainData_get_treePrototypes(MonoObject* self)
{
    return PrototypesToScript(Trees(self).GetTreePrototypes(), Common(&CommonScriptingClasses::treePrototype),
                              &PrototypeToScript<TreePrototype>);
}
// Follows the same order as the detail setter: null elements, then the asset, then the temporary
// list, then the replacement.
void TerrainData_set_treePrototypes(MonoObject* self, MonoArray* prototypes)
{
    RaiseIfAnyPrototypeNull(prototypes);
    TreeInstanceDatabase& trees = Trees(self);
    dynamic_array<TreePrototype> list;
    PrototypesFromScript(prototypes, list, &PrototypeFromScript<TreePrototype>);
    trees.SetTreePrototypes(list);
}

void TerrainData_RemoveTreePrototype(MonoObject* self, int32_t index) { Trees(self).RemoveTreePrototype(index); }
void TerrainData_RecalculateTreePositions(MonoObject* self) { Trees(self).RecalculateTreePositions(); }
void TerrainData_RemoveDetailPrototype(MonoObject* self, int32_t index) { Details(self).RemoveDetailPrototype(index); }

int32_t TerrainData_get_alphamapLayers(MonoObject* self) { return Splats(self).GetAlphamapLayers(); }
// The array has three dimensions, indexed [y,x,layer]. Width 4, height 2 and 3 layers give 2 x 4 x
// 3 = 24 floats, with the weights of one point side by side.
MonoArray* TerrainData_GetAlphamaps(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height)
{
    SplatDatabase& splats = Splats(self);
    MonoArray* array =
        CreateScriptingArray3D(height, width, splats.GetAlphamapLayers(), Common(&CommonScriptingClasses::floatSingle));
    if (array != nullptr)
        splats.GetAlphamaps(x, y, width, height, GetScriptingArrayElements<float>(array));
    return array;
}
int32_t TerrainData_get_alphamapResolution(MonoObject* self) { return Splats(self).m_AlphamapResolution; }
void TerrainData_set_alphamapResolution(MonoObject* self, int32_t value) { Splats(self).SetAlphamapResolution(value); }
// The alphamap is square, so width and height both report the one stored resolution.
int32_t TerrainData_get_alphamapWidth(MonoObject* self) { return Splats(self).m_AlphamapResolution; }
int32_t TerrainData_get_alphamapHeight(MonoObject* self) { return Splats(self).m_AlphamapResolution; }
int32_t TerrainData_get_baseMapResolution(MonoObject* self) { return Splats(self).m_BaseMapResolution; }
void TerrainData_set_baseMapResolution(MonoObject* self, int32_t value) { Splats(self).SetBaseMapResolution(value); }
void TerrainData_Internal_SetAlphamaps(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                       MonoArray* map)
{
    SplatDatabase& splats = Splats(self);
    // The size depends on the current number of layers: a 2 by 2 area with 3 layers needs 12
    // floats. An array fetched before a layer was added is too short afterwards and raises.
    // Starting with int64_t keeps the whole product in 64 bits.
    RaiseIfShort(map, int64_t(width) * height * splats.GetAlphamapLayers(), "alphamap");
    splats.SetAlphamaps(x, y, width, height, GetScriptingArrayElements<float>(map));
}
void TerrainData_RecalculateBasemapIfDirty(MonoObject* self) { Splats(self).RecalculateBasemapIfDirty(); }
// Sets or clears the mark and rebuilds nothing. The work waits for RecalculateBasemapIfDirty,
// which scripts can call and which TerrainManager::CullAllTerrains calls for the terrains it is
// about to draw.
void TerrainData_SetBasemapDirty(MonoObject* self, MonoBoolean dirty) { Splats(self).m_BasemapDirty = dirty != 0; }
MonoObject* TerrainData_GetAlphamapTexture(MonoObject* self, int32_t index)
{
    SplatDatabase& splats = Splats(self);
    // The sign is tested before the cast, as -1 would become a huge unsigned index. A negative
    // index and a missing texture both give the script null instead of raising.
    Texture2D* texture = index >= 0 ? splats.GetAlphaTexture((size_t)index) : nullptr;
    return texture != nullptr ? GetScriptingWrapperForInstanceID(texture->GetInstanceID()) : nullptr;
}
int32_t TerrainData_get_alphamapTextureCount(MonoObject* self) { return (int32_t)Splats(self).m_AlphaTextures.size(); }

MonoArray* TerrainData_get_splatPrototypes(MonoObject* self)
{
    return PrototypesToScript(Splats(self).m_Splats, Common(&CommonScriptingClasses::splatPrototype),
                              &PrototypeToScript<SplatPrototype>);
}
// As with the other prototype setters, the raises come first, then the temporary list is filled
// and handed over whole.
void TerrainData_set_splatPrototypes(MonoObject* self, MonoArray* prototypes)
{
    RaiseIfAnyPrototypeNull(prototypes);
    SplatDatabase& splats = Splats(self);
    dynamic_array<SplatPrototype> list;
    PrototypesFromScript(prototypes, list, &PrototypeFromScript<SplatPrototype>);
    splats.SetSplatPrototypes(list);
}

MonoBoolean TerrainData_HasTreeInstances(MonoObject* self) { return !Trees(self).GetInstances().empty(); }
// The script's struct arrives by pointer and is converted to the native form before it is added.
void TerrainData_AddTree(MonoObject* self, const ScriptTreeInstance* tree)
{
    Trees(self).AddTree(TreeInstanceFromScript(*tree));
}
int32_t TerrainData_INTERNAL_CALL_RemoveTrees(MonoObject* self, const Vector2f* position, float radius,
                                              int32_t prototypeIndex)
{
    return Trees(self).RemoveTrees(*position, radius, prototypeIndex);
}

// One token yields both the script name and the function: get_detailWidth becomes
// "KavraEngine.TerrainData::get_detailWidth" and &TerrainData_get_detailWidth. The cast to const
// void* drops the signature, so the compiler cannot notice when a parameter list no longer matches
// the script's declaration.
#define KAVRA_TERRAIN_DATA_ENTRY(NAME) {"KavraEngine.TerrainData::" #NAME, (const void*)&TerrainData_##NAME}
// A function above can be reached from scripts only through its entry here. The table has static
// storage, so its address stays valid after registration.
const InternalCallEntry kTerrainDataBindings[] = {
    KAVRA_TERRAIN_DATA_ENTRY(Internal_Create),
    KAVRA_TERRAIN_DATA_ENTRY(HasUser),
    KAVRA_TERRAIN_DATA_ENTRY(AddUser),
    KAVRA_TERRAIN_DATA_ENTRY(RemoveUser),
    KAVRA_TERRAIN_DATA_ENTRY(get_physicMaterial),
    KAVRA_TERRAIN_DATA_ENTRY(set_physicMaterial),
    KAVRA_TERRAIN_DATA_ENTRY(get_heightmapWidth),
    KAVRA_TERRAIN_DATA_ENTRY(get_heightmapHeight),
    KAVRA_TERRAIN_DATA_ENTRY(get_heightmapResolution),
    KAVRA_TERRAIN_DATA_ENTRY(set_heightmapResolution),
    KAVRA_TERRAIN_DATA_ENTRY(get_heightmapScale),
    KAVRA_TERRAIN_DATA_ENTRY(INTERNAL_get_size),
    KAVRA_TERRAIN_DATA_ENTRY(INTERNAL_set_size),
    KAVRA_TERRAIN_DATA_ENTRY(GetHeight),
    KAVRA_TERRAIN_DATA_ENTRY(GetInterpolatedHeight),
    KAVRA_TERRAIN_DATA_ENTRY(GetHeights),
    KAVRA_TERRAIN_DATA_ENTRY(Internal_SetHeights),
    KAVRA_TERRAIN_DATA_ENTRY(Internal_SetHeightsDelayLOD),
    KAVRA_TERRAIN_DATA_ENTRY(GetSteepness),
    KAVRA_TERRAIN_DATA_ENTRY(GetInterpolatedNormal),
    KAVRA_TERRAIN_DATA_ENTRY(GetAdjustedSize),
    KAVRA_TERRAIN_DATA_ENTRY(get_wavingGrassStrength),
    KAVRA_TERRAIN_DATA_ENTRY(set_wavingGrassStrength),
    KAVRA_TERRAIN_DATA_ENTRY(get_wavingGrassAmount),
    KAVRA_TERRAIN_DATA_ENTRY(set_wavingGrassAmount),
    KAVRA_TERRAIN_DATA_ENTRY(get_wavingGrassSpeed),
    KAVRA_TERRAIN_DATA_ENTRY(set_wavingGrassSpeed),
    KAVRA_TERRAIN_DATA_ENTRY(INTERNAL_get_wavingGrassTint),
    KAVRA_TERRAIN_DATA_ENTRY(INTERNAL_set_wavingGrassTint),
    KAVRA_TERRAIN_DATA_ENTRY(get_detailWidth),
    KAVRA_TERRAIN_DATA_ENTRY(get_detailHeight),
    KAVRA_TERRAIN_DATA_ENTRY(SetDetailResolution),
    KAVRA_TERRAIN_DATA_ENTRY(get_detailResolution),
    KAVRA_TERRAIN_DATA_ENTRY(get_detailResolutionPerPatch),
    KAVRA_TERRAIN_DATA_ENTRY(ResetDirtyDetails),
    KAVRA_TERRAIN_DATA_ENTRY(RefreshPrototypes),
    KAVRA_TERRAIN_DATA_ENTRY(get_detailPrototypes),
    KAVRA_TERRAIN_DATA_ENTRY(set_detailPrototypes),
    KAVRA_TERRAIN_DATA_ENTRY(GetSupportedLayers),
    KAVRA_TERRAIN_DATA_ENTRY(GetDetailLayer),
    KAVRA_TERRAIN_DATA_ENTRY(Internal_SetDetailLayer),
    KAVRA_TERRAIN_DATA_ENTRY(get_treeInstances),
    KAVRA_TERRAIN_DATA_ENTRY(set_treeInstances),
    KAVRA_TERRAIN_DATA_ENTRY(get_treePrototypes),
    KAVRA_TERRAIN_DATA_ENTRY(set_treePrototypes),
    KAVRA_TERRAIN_DATA_ENTRY(RemoveTreePrototype),
    KAVRA_TERRAIN_DATA_ENTRY(RecalculateTreePositions),
    KAVRA_TERRAIN_DATA_ENTRY(RemoveDetailPrototype),
    KAVRA_TERRAIN_DATA_ENTRY(get_alphamapLayers),
    KAVRA_TERRAIN_DATA_ENTRY(GetAlphamaps),
    KAVRA_TERRAIN_DATA_ENTRY(get_alphamapResolution),
    KAVRA_TERRAIN_DATA_ENTRY(set_alphamapResolution),
    KAVRA_TERRAIN_DATA_ENTRY(get_alphamapWidth),
    KAVRA_TERRAIN_DATA_ENTRY(get_alphamapHeight),
    KAVRA_TERRAIN_DATA_ENTRY(get_baseMapResolution),
    KAVRA_TERRAIN_DATA_ENTRY(set_baseMapResolution),
    KAVRA_TERRAIN_DATA_ENTRY(Internal_SetAlphamaps),
    KAVRA_TERRAIN_DATA_ENTRY(RecalculateBasemapIfDirty),
    KAVRA_TERRAIN_DATA_ENTRY(SetBasemapDirty),
    KAVRA_TERRAIN_DATA_ENTRY(GetAlphamapTexture),
    KAVRA_TERRAIN_DATA_ENTRY(get_alphamapTextureCount),
    KAVRA_TERRAIN_DATA_ENTRY(get_splatPrototypes),
    KAVRA_TERRAIN_DATA_ENTRY(set_splatPrototypes),
    KAVRA_TERRAIN_DATA_ENTRY(HasTreeInstances),
    KAVRA_TERRAIN_DATA_ENTRY(AddTree),
    KAVRA_TERRAIN_DATA_ENTRY(INTERNAL_CALL_RemoveTrees),
};
#undef KAVRA_TERRAIN_DATA_ENTRY
} // namespace

void RegisterTerrainDataBindings()
{
    // Adding or removing an entry stops the build until this number is changed as well, which
    // guards against a line lost by accident.
    static_assert(sizeof(kTerrainDataBindings) / sizeof(kTerrainDataBindings[0]) == 66, "66 terrain data calls");
    RegisterInternalCallTable(kTerrainDataBindings, (int)(sizeof(kTerrainDataBindings) / sizeof(kTerrainDataBindings[0])));
}
