// KavraEngine.Mesh, MeshFilter, CombineInstance and SkinnedMeshRenderer. A mesh that is not readable
// refuses every call that reads or writes its vertex or index arrays, with an error that names the
// call and the mesh. Every raise unwinds past these frames, so each call resolves its objects before
// it holds anything with a destructor.
#include "Runtime/Rendering/MeshScriptBindings.h"

#include <cstdint>
#include <cstring>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/BoneInfluence.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"

namespace
{
// KavraEngine.CombineInstance as the runtime lays it out.
struct ScriptingCombineInstance
{
    // A plain number and not an object reference, so the record can be read as raw bytes;
    // ToCombineInstance turns it into a mesh.
    int32_t meshInstanceID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
// 4 + 4 + 64 bytes. Mesh_CombineMeshes indexes managed memory with this type, so a different size
// would misread every record after the first.
static_assert(sizeof(ScriptingCombineInstance) == 72, "CombineInstance is a 72-byte record");

// Names the managed element type of a new array, so the helpers below can take it as an ordinary
// argument; ElementClass maps it to the runtime's class.
enum class ElementKind
{
    kVector2,
    kVector3,
    kVector4,
    kColor,
    kColor32,
    kInt,
    kBoneWeight,
    kMatrix
};

MonoClass* ElementClass(ElementKind kind)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Integers fall back to the runtime's own class, so index arrays do not depend on the common
    // classes. The other kinds give null when those classes are missing.
    if (kind == ElementKind::kInt)
        return common != nullptr && common->int32 != nullptr ? common->int32 : mono_get_int32_class();
    if (common == nullptr)
        return nullptr;
    switch (kind)
    {
    case ElementKind::kVector2: return common->vector2;
    case ElementKind::kVector3: return common->vector3;
    case ElementKind::kVector4: return common->vector4;
    case ElementKind::kColor: return common->color;
    case ElementKind::kColor32: return common->color32;
    case ElementKind::kBoneWeight: return common->boneWeight;
    case ElementKind::kMatrix: return common->matrix4x4;
    default: return nullptr;
    }
}

MonoArray* NewArray(ElementKind kind, uint32_t count)
{
    return CreateScriptingArray(ElementClass(kind), (int32_t)count);
}

// Copies native values into a new managed array byte for byte, so T and the managed type that kind
// names must agree in size and layout. With a count of 0 the source pointer is not touched and may
// be null.
template<class T>
MonoArray* ArrayFrom(ElementKind kind, const T* values, uint32_t count)
{
    MonoArray* array = NewArray(kind, count);
    if (array != nullptr && count != 0)
        memcpy(GetScriptingArrayElements<T>(array), values, sizeof(T) * count);
    return array;
}

// The elements of an array the call needs; a null one raises before anything is changed.
template<class T>
const T* RequiredElements(MonoArray* array, uint32_t& count)
{
    // The raise does not return, so the array is non-null from here on.
    if (array == nullptr)
        RaiseNullExceptionFormatted("(null)");
    count = (uint32_t)GetScriptingArrayLengthSafe(array);
    return GetScriptingArrayElements<T>(array);
}

// The elements of an array that may be null: a null one counts as empty (count 0, no elements),
// which the mesh's attribute and skin setters take as removing the channel or skin.
template<class T>
const T* OptionalElements(MonoArray* array, uint32_t& count)
{
    count = (uint32_t)GetScriptingArrayLengthSafe(array);
    return count != 0 ? GetScriptingArrayElements<T>(array) : nullptr;
}

// Callers use the result without a null test and call this before they create temporary arrays,
// because a raise in here would skip the destructors of those arrays.
Mesh* SelfMesh(MonoObject* self)
{
    return ResolveScriptSelf<Mesh>(self);
}

// Self when its data may be accessed; otherwise the message (its %s the mesh's name) is logged and
// null returned.
Mesh* ReadableMesh(MonoObject* self, const char* message)
{
    // Getters turn the null result into an empty array and setters into no change, so a script
    // carries on after the logged error.
    Mesh* mesh = SelfMesh(self);
    if (mesh->CanAccess())
        return mesh;
    ErrorStringFormat(message, mesh->GetName());
    return nullptr;
}

// ---- Mesh

void Mesh_Internal_Create(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullException();
    // The wrapper exists already and this makes its native object. If none can be made, the
    // wrapper stays unconnected.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return;
    mesh->Reset();
    // Connected before PostLoad, so the mesh has its wrapper by the time that runs.
    ConnectManagedWrapperToObject(self, mesh);
    mesh->PostLoad(kPostLoadCreated);
}

// A mono_bool is an integer, so any non-zero value is taken as true; the getters below answer
// exactly 1 or 0.
void Mesh_Clear(MonoObject* self, mono_bool keepVertexLayout)
{
    SelfMesh(self)->Clear(keepVertexLayout != 0);
}

mono_bool Mesh_get_isReadable(MonoObject* self)
{
    return SelfMesh(self)->IsReadable() ? 1 : 0;
}

mono_bool Mesh_get_canAccess(MonoObject* self)
{
    return SelfMesh(self)->CanAccess() ? 1 : 0;
}

// Channel getters: an empty array when the mesh refuses or the channel is absent.
template<class T, bool (Mesh::*Extract)(T*) const>
MonoArray* GetChannel(MonoObject* self, ElementKind kind, const char* message)
{
    // The extractor is a template argument, which ties each getter to one Mesh method at compile
    // time. It writes into a temporary with one element per vertex, and a full-size managed array
    // is made only once it reports success.
    Mesh* mesh = ReadableMesh(self, message);
    if (mesh == nullptr)
        return NewArray(kind, 0);
    dynamic_array<T> values(kMemTempAlloc);
    values.resize_uninitialized(mesh->GetVertexCount());
    // The empty test comes first, so a mesh without vertices does not reach the extractor with a
    // buffer of no elements.
    if (values.empty() || !(mesh->*Extract)(values.data()))
        return NewArray(kind, 0);
    MonoArray* array = NewArray(kind, (uint32_t)values.size());
    if (array != nullptr)
        memcpy(GetScriptingArrayElements<T>(array), values.data(), sizeof(T) * values.size());
    return array;
}

// Does for texture coordinates what GetChannel does for the rest; ExtractUvArray also takes a set
// number, so it does not fit that template's method type. Set 0 is uv and set 1 is uv2.
MonoArray* GetUvChannel(MonoObject* self, int set, const char* message)
{
    Mesh* mesh = ReadableMesh(self, message);
    if (mesh == nullptr)
        return NewArray(ElementKind::kVector2, 0);
    dynamic_array<Vector2f> values(kMemTempAlloc);
    values.resize_uninitialized(mesh->GetVertexCount());
    if (values.empty() || !mesh->ExtractUvArray(set, values.data()))
        return NewArray(ElementKind::kVector2, 0);
    return ArrayFrom(ElementKind::kVector2, values.data(), (uint32_t)values.size());
}

// Each text serves both the getter and the setter of its channel, and the two colour formats share
// one. ReadableMesh passes only the mesh's name, so each text must keep exactly one %s and no
// other placeholder.
const char kVerticesMessage[] = "Not allowed to access vertices on mesh '%s'";
const char kNormalsMessage[] = "Not allowed to access normals on mesh '%s'";
const char kTangentsMessage[] = "Not allowed to access tangents on mesh '%s'";
const char kUvMessage[] = "Not allowed to access uv on mesh '%s'";
const char kUv2Message[] = "Not allowed to access uv2 on mesh '%s'";
const char kColorsMessage[] = "Not allowed to access colors on mesh '%s'";
const char kTrianglesMessage[] = "Not allowed to access triangles on mesh '%s'";

MonoArray* Mesh_get_vertices(MonoObject* self)
{
    return GetChannel<Vector3f, &Mesh::ExtractVertexArray>(self, ElementKind::kVector3, kVerticesMessage);
}

void Mesh_set_vertices(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    // Vertices are the one channel that cannot be removed by passing null: a null array raises
    // here, before the mesh is even looked at. The other channel setters take null as an empty
    // array.
    const Vector3f* elements = RequiredElements<Vector3f>(values, count);
    if (Mesh* mesh = ReadableMesh(self, kVerticesMessage))
        mesh->SetVertices(elements, count);
}

MonoArray* Mesh_get_normals(MonoObject* self)
{
    return GetChannel<Vector3f, &Mesh::ExtractNormalArray>(self, ElementKind::kVector3, kNormalsMessage);
}

void Mesh_set_normals(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    // A null or an empty array arrives as a null pointer with count 0, and SetNormals is still
    // called with it so that the channel can be removed. The tangent, uv and colour setters work
    // the same way.
    const Vector3f* elements = OptionalElements<Vector3f>(values, count);
    if (Mesh* mesh = ReadableMesh(self, kNormalsMessage))
        mesh->SetNormals(elements, count);
}

MonoArray* Mesh_get_tangents(MonoObject* self)
{
    return GetChannel<Vector4f, &Mesh::ExtractTangentArray>(self, ElementKind::kVector4, kTangentsMessage);
}

void Mesh_set_tangents(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    const Vector4f* elements = OptionalElements<Vector4f>(values, count);
    if (Mesh* mesh = ReadableMesh(self, kTangentsMessage))
        mesh->SetTangents(elements, count);
}

MonoArray* Mesh_get_uv(MonoObject* self)
{
    return GetUvChannel(self, 0, kUvMessage);
}

void Mesh_set_uv(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    const Vector2f* elements = OptionalElements<Vector2f>(values, count);
    if (Mesh* mesh = ReadableMesh(self, kUvMessage))
        mesh->SetUv(0, elements, count);
}

MonoArray* Mesh_get_uv2(MonoObject* self)
{
    // Set 1 is the second coordinate set; the setter below must use the same number.
    return GetUvChannel(self, 1, kUv2Message);
}

void Mesh_set_uv2(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    const Vector2f* elements = OptionalElements<Vector2f>(values, count);
    if (Mesh* mesh = ReadableMesh(self, kUv2Message))
        mesh->SetUv(1, elements, count);
}

MonoArray* Mesh_get_colors(MonoObject* self)
{
    return GetChannel<ColorRGBAf, &Mesh::ExtractColorArray>(self, ElementKind::kColor, kColorsMessage);
}

void Mesh_set_colors(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    const ColorRGBAf* elements = OptionalElements<ColorRGBAf>(values, count);
    if (Mesh* mesh = ReadableMesh(self, kColorsMessage))
        mesh->SetColors(elements, count);
}

MonoArray* Mesh_get_colors32(MonoObject* self)
{
    // Differs from Mesh_get_colors in element type: here each colour is a ColorRGBA32, there a
    // ColorRGBAf. The kind has to change along with the template type, or the byte copy would not
    // match the managed array.
    return GetChannel<ColorRGBA32, &Mesh::ExtractColorArray32>(self, ElementKind::kColor32, kColorsMessage);
}

void Mesh_set_colors32(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    const ColorRGBA32* elements = OptionalElements<ColorRGBA32>(values, count);
    if (Mesh* mesh = ReadableMesh(self, kColorsMessage))
        mesh->SetColors32(elements, count);
}

// Boxes cross the boundary through pointers, here as output and in the setter as input. Neither
// call goes through ReadableMesh, because they use the mesh's bounds and not its vertex or index
// arrays.
void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = SelfMesh(self)->GetBounds();
}

void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* value)
{
    SelfMesh(self)->SetBounds(*value);
}

void Mesh_RecalculateBounds(MonoObject* self)
{
    // Unlike reading or setting the box, recomputing it needs the vertices, so an unreadable mesh
    // refuses.
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh->RecalculateBounds();
}

void Mesh_RecalculateNormals(MonoObject* self)
{
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh->RecalculateNormals();
}

// Native indices are unsigned and the managed ones signed, but both are 4 bytes wide, so the copy
// keeps the bits. An empty list becomes an empty array, not null.
MonoArray* IndexArray(const dynamic_array<uint32_t>& indices)
{
    return ArrayFrom(ElementKind::kInt, indices.data(), (uint32_t)indices.size());
}

MonoArray* Mesh_get_triangles(MonoObject* self)
{
    Mesh* mesh = ReadableMesh(self, kTrianglesMessage);
    if (mesh == nullptr)
        return NewArray(ElementKind::kInt, 0);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh->GetTriangles(triangles);
    return IndexArray(triangles);
}

void Mesh_set_triangles(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    const uint32_t* elements = RequiredElements<uint32_t>(values, count);
    if (Mesh* mesh = ReadableMesh(self, kTrianglesMessage))
    {
        // Reduced to one sub-mesh first, so that the new list in sub-mesh 0 is all the mesh draws.
        // A mesh that had 3 sub-meshes ends up with 1.
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(elements, count, 0, kMeshTopologyTriangles);
    }
}

MonoArray* Mesh_GetTriangles(MonoObject* self, int32_t subMesh)
{
    Mesh* mesh = ReadableMesh(self, "Not allowed to call GetTriangles() on mesh '%s'");
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    // A refused call leaves the list empty and still returns an array. The cast turns -1 into
    // 4294967295, so a negative index reaches the mesh as a very large one.
    if (mesh != nullptr)
        mesh->GetTrianglesOfSubMesh(triangles, (uint32_t)subMesh);
    return IndexArray(triangles);
}

void Mesh_SetTriangles(MonoObject* self, MonoArray* values, int32_t subMesh)
{
    uint32_t count = 0;
    const uint32_t* elements = RequiredElements<uint32_t>(values, count);
    // Replaces the indices of the one sub-mesh and leaves the sub-mesh count to the mesh, whereas
    // Mesh_set_triangles first sets it to 1.
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call SetTriangles() on mesh '%s'"))
        mesh->SetIndices(elements, count, (uint32_t)subMesh, kMeshTopologyTriangles);
}

MonoArray* Mesh_GetIndices(MonoObject* self, int32_t subMesh)
{
    // The indices come back as the sub-mesh stores them, to be read together with
    // Mesh_GetTopology; Mesh_GetTriangles asks the mesh for triangles instead.
    Mesh* mesh = ReadableMesh(self, "Not allowed to call GetIndices() on mesh '%s'");
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    if (mesh != nullptr)
        mesh->GetIndices(indices, (uint32_t)subMesh);
    return IndexArray(indices);
}

void Mesh_SetIndices(MonoObject* self, MonoArray* values, int32_t topology, int32_t subMesh)
{
    uint32_t count = 0;
    const uint32_t* elements = RequiredElements<uint32_t>(values, count);
    // The script's topology number is handed on as it is, where SetTriangles fixes it to
    // triangles.
    if (Mesh* mesh = ReadableMesh(self, "Not allowed to call SetIndices() on mesh '%s'"))
        mesh->SetIndices(elements, count, (uint32_t)subMesh, topology);
}

int32_t Mesh_GetTopology(MonoObject* self, int32_t subMesh)
{
    Mesh* mesh = SelfMesh(self);
    // The index is checked here because the lookup below is made with it directly. With 2
    // sub-meshes, 0 and 1 are valid; -1 and 2 log the error and return 0.
    if (subMesh < 0 || (uint32_t)subMesh >= mesh->GetSubMeshCount())
    {
        ErrorString("Failed getting topology. Submesh index is out of bounds.");
        return 0;
    }
    return mesh->GetSubMeshFast((uint32_t)subMesh).topology;
}

int32_t Mesh_get_vertexCount(MonoObject* self)
{
    return (int32_t)SelfMesh(self)->GetVertexCount();
}

int32_t Mesh_get_subMeshCount(MonoObject* self)
{
    return (int32_t)SelfMesh(self)->GetSubMeshCount();
}

void Mesh_set_subMeshCount(MonoObject* self, int32_t count)
{
    // Refused before the cast, which would turn -1 into a request for 4294967295 sub-meshes.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    SelfMesh(self)->SetSubMeshCount((uint32_t)count);
}

void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* values, int32_t subMesh)
{
    uint32_t count = 0;
    const uint32_t* strip = RequiredElements<uint32_t>(values, count);
    Mesh* mesh = SelfMesh(self);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    // The mesh stores a plain triangle list, not the strip: 5 strip indices describe up to 3
    // triangles, or 9 list indices. When unpacking fails, the sub-mesh keeps the indices it had.
    if (!Destripify(strip, (int)count, triangles))
        return;
    mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), (uint32_t)subMesh, kMeshTopologyTriangles);
}

MonoArray* Mesh_GetTriangleStrip(MonoObject* self, int32_t subMesh)
{
    Mesh* mesh = SelfMesh(self);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    dynamic_array<uint32_t> strip(kMemTempAlloc);
    // If the triangles cannot be read, stripping is not tried and the strip is still empty. If
    // stripping fails, whatever it had written is cleared. Either way the script gets an empty
    // array and not a partial strip.
    if (mesh->GetTrianglesOfSubMesh(triangles, (uint32_t)subMesh) &&
        !Stripify(triangles.data(), (int)triangles.size(), strip))
        strip.clear();
    return IndexArray(strip);
}

// A managed combine record as the combiner takes it; an ID that names no mesh (or another class)
// leaves the record without one, which the combiner reports.
CombineInstance ToCombineInstance(int32_t meshInstanceID, int32_t subMeshIndex, const Matrix4x4f& transform)
{
    CombineInstance instance;
    instance.mesh = CastInstanceIDToObject<Mesh>(meshInstanceID);
    instance.subMeshIndex = subMeshIndex;
    instance.transform = transform;
    return instance;
}

void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, mono_bool mergeSubMeshes, mono_bool useMatrices)
{
    Mesh* mesh = SelfMesh(self);
    // A null array counts as no records. The combiner is still called then, with zero instances.
    const int32_t count = GetScriptingArrayLengthSafe(combine);
    dynamic_array<CombineInstance> instances(kMemTempAlloc);
    instances.resize_initialized((size_t)count);
    // The element pointer is fetched only when there are records, since the array may be null
    // otherwise.
    const ScriptingCombineInstance* records =
        count != 0 ? GetScriptingArrayElements<ScriptingCombineInstance>(combine) : nullptr;
    // The records are translated one by one, in order, because the combiner wants mesh pointers
    // where the managed side has instance IDs.
    for (int32_t i = 0; i < count; ++i)
        instances[(size_t)i] = ToCombineInstance(records[i].meshInstanceID, records[i].subMeshIndex, records[i].transform);
    CombineMeshes(instances.data(), instances.size(), *mesh, mergeSubMeshes != 0, useMatrices != 0);
}

MonoArray* Mesh_get_boneWeights(MonoObject* self)
{
    const dynamic_array<BoneInfluence>& skin = SelfMesh(self)->GetBoneWeights();
    // A byte copy, so BoneInfluence has to keep the layout of the managed bone weight. A mesh
    // without a skin gives an empty array.
    return ArrayFrom(ElementKind::kBoneWeight, skin.data(), (uint32_t)skin.size());
}

void Mesh_set_boneWeights(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    // Null is accepted and counts as no weights, which removes the skin.
    const BoneInfluence* elements = OptionalElements<BoneInfluence>(values, count);
    SelfMesh(self)->SetBoneWeights(elements, count);
}

MonoArray* Mesh_get_bindposes(MonoObject* self)
{
    const dynamic_array<Matrix4x4f>& poses = SelfMesh(self)->GetBindposes();
    return ArrayFrom(ElementKind::kMatrix, poses.data(), (uint32_t)poses.size());
}

void Mesh_set_bindposes(MonoObject* self, MonoArray* values)
{
    uint32_t count = 0;
    // Unlike the bone weights, a null array raises here; an empty one is passed on with count 0.
    const Matrix4x4f* elements = RequiredElements<Matrix4x4f>(values, count);
    SelfMesh(self)->SetBindposes(elements, count);
}

// An unreadable mesh ignores this call and the upload below without logging, unlike the calls that
// go through ReadableMesh.
void Mesh_MarkDynamic(MonoObject* self)
{
    Mesh* mesh = SelfMesh(self);
    if (mesh->CanAccess())
        mesh->MarkDynamic();
}

void Mesh_UploadMeshData(MonoObject* self, mono_bool markNoLongerReadable)
{
    Mesh* mesh = SelfMesh(self);
    if (mesh->CanAccess())
        mesh->UploadMeshData(markNoLongerReadable != 0);
}

int32_t Mesh_get_blendShapeCount(MonoObject* self)
{
    return (int32_t)SelfMesh(self)->GetBlendShapeData().channels.size();
}

MonoString* Mesh_GetBlendShapeName(MonoObject* self, int32_t index)
{
    const BlendShapeData& shapes = SelfMesh(self)->GetBlendShapeData();
    // With 3 channels the valid indices are 0 to 2. A mesh without blend shapes refuses every
    // index and reports the range as 0..-1. The sign is tested before the cast to the unsigned
    // size type.
    if (index < 0 || (size_t)index >= shapes.channels.size())
    {
        ErrorStringFormat("GetBlendShapeName: blend shape index %d is out of range (0..%d).", (int)index,
                          (int)shapes.channels.size() - 1);
        return nullptr;
    }
    return CreateScriptingString(GetBlendShapeChannelName(shapes, index));
}

int32_t Mesh_GetBlendShapeIndex(MonoObject* self, MonoString* name)
{
    // Resolved before the string exists, because a raise would unwind past the string's destructor
    // and leak its buffer.
    Mesh* mesh = SelfMesh(self);
    const std::string text = ScriptingStringToUTF8(name);
    return GetBlendShapeChannelIndex(mesh->GetBlendShapeData(), text.c_str());
}

void Mesh_Optimize(MonoObject* self)
{
    SelfMesh(self);
}

// ---- MeshFilter

MonoObject* MeshFilter_get_mesh(MonoObject* self)
{
    // Reading this property can change the filter: it may give it a mesh of its own and pass that
    // on to the renderer. MeshFilter_get_sharedMesh only reads the reference.
    Mesh* mesh = ResolveScriptSelf<MeshFilter>(self)->GetInstantiatedMesh();
    return mesh != nullptr ? GetOrCreateScriptingWrapper(mesh) : nullptr;
}

void MeshFilter_set_mesh(MonoObject* self, MonoObject* value)
{
    MeshFilter* filter = ResolveScriptSelf<MeshFilter>(self);
    // The value is resolved to a native mesh first, and the reference is built from that pointer.
    filter->SetSharedMesh(PPtr<Mesh>(ResolveScriptObject<Mesh>(value)));
}

MonoObject* MeshFilter_get_sharedMesh(MonoObject* self)
{
    return GetScriptingWrapperForPPtr(ResolveScriptSelf<MeshFilter>(self)->GetSharedMesh());
}

void MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    MeshFilter* filter = ResolveScriptSelf<MeshFilter>(self);
    // Takes just the instance ID from the wrapper and does not resolve it, so the reference is
    // stored even if its mesh is not at hand. Null becomes ID 0, which means no mesh.
    filter->SetSharedMesh(PPtr<Mesh>(value != nullptr ? GetInstanceIDFromManagedWrapper(value) : 0));
}

// ---- CombineInstance

MonoObject* CombineInstance_InternalGetMesh(int32_t instanceID)
{
    // The managed record stores only an ID; the class ID states that a mesh is expected behind it.
    return GetScriptingWrapperForInstanceID(instanceID, ClassID_Mesh);
}

// ---- SkinnedMeshRenderer

SkinnedMeshRenderer* SelfSkin(MonoObject* self)
{
    return ResolveScriptSelf<SkinnedMeshRenderer>(self);
}

MonoArray* SkinnedMeshRenderer_get_bones(MonoObject* self)
{
    const dynamic_array<PPtr<Transform>>& bones = SelfSkin(self)->GetBones();
    const int32_t count = (int32_t)bones.size();
    // Sized by the bone count at this moment. The loop checks the live list again, because that
    // can change while wrappers are being made.
    MonoArray* array = CreateScriptingArray(static_cast<MonoClass*>(GetScriptingClassForClassID(ClassID_Transform)), count);
    if (array == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        // Re-read: making a wrapper may run managed code.
        const dynamic_array<PPtr<Transform>>& current = SelfSkin(self)->GetBones();
        // If the list has shrunk meanwhile, the remaining slots of the array stay null.
        if ((size_t)i >= current.size())
            break;
        // A missing bone keeps its place as a null element, so the positions in the array still
        // match the renderer's bone list.
        Transform* bone = current[(size_t)i].IsNull() ? nullptr : current[(size_t)i].Get();
        SetScriptingArrayElement(array, i, bone != nullptr ? GetOrCreateScriptingWrapper(bone) : nullptr);
    }
    return array;
}

void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* value)
{
    // Resolved before the temporary list below is created, so a raise here leaves nothing behind.
    SkinnedMeshRenderer* renderer = SelfSkin(self);
    // A null array counts as zero bones and so clears the list.
    const int32_t count = GetScriptingArrayLengthSafe(value);
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.resize_initialized((size_t)count);
    for (int32_t i = 0; i < count; ++i)
    {
        MonoObject* element = GetScriptingArrayObjectElement(value, i);
        // Only the ID is taken from each wrapper. A null element becomes ID 0 and keeps its slot,
        // so a list of 4 with one null still sets 4 bones.
        bones[(size_t)i] = PPtr<Transform>(element != nullptr ? GetInstanceIDFromManagedWrapper(element) : 0);
    }
    renderer->SetBones(bones);
}

MonoObject* SkinnedMeshRenderer_get_rootBone(MonoObject* self)
{
    // A copy of the reference is held, so the null test and the lookup work on the same value.
    const PPtr<Transform> root = SelfSkin(self)->GetRootBone();
    Transform* bone = root.IsNull() ? nullptr : root.Get();
    return bone != nullptr ? GetOrCreateScriptingWrapper(bone) : nullptr;
}

void SkinnedMeshRenderer_set_rootBone(MonoObject* self, MonoObject* value)
{
    SkinnedMeshRenderer* renderer = SelfSkin(self);
    renderer->SetRootBone(PPtr<Transform>(ResolveScriptObject<Transform>(value)));
}

int32_t SkinnedMeshRenderer_get_quality(MonoObject* self)
{
    return SelfSkin(self)->GetQuality();
}

void SkinnedMeshRenderer_set_quality(MonoObject* self, int32_t value)
{
    SelfSkin(self)->SetQuality(value);
}

MonoObject* SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
{
    Mesh* mesh = SelfSkin(self)->GetMesh();
    return mesh != nullptr ? GetOrCreateScriptingWrapper(mesh) : nullptr;
}

void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    SkinnedMeshRenderer* renderer = SelfSkin(self);
    // The renderer takes a mesh pointer here, while MeshFilter stores a reference.
    renderer->SetMesh(ResolveScriptObject<Mesh>(value));
}

mono_bool SkinnedMeshRenderer_get_updateWhenOffscreen(MonoObject* self)
{
    return SelfSkin(self)->GetUpdateWhenOffscreen() ? 1 : 0;
}

void SkinnedMeshRenderer_set_updateWhenOffscreen(MonoObject* self, mono_bool value)
{
    SelfSkin(self)->SetUpdateWhenOffscreen(value != 0);
}

void SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    *value = SelfSkin(self)->GetLocalBounds();
}

void SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, const AABB* value)
{
    SelfSkin(self)->SetLocalBounds(*value);
}

void SkinnedMeshRenderer_BakeMesh(MonoObject* self, MonoObject* meshWrapper)
{
    // The target is an argument, yet it goes through the resolver used for self: BakeMesh takes a
    // reference, so there has to be a mesh to bake into.
    Mesh* mesh = ResolveScriptSelf<Mesh>(meshWrapper);
    SelfSkin(self)->BakeMesh(*mesh);
}

float SkinnedMeshRenderer_GetBlendShapeWeight(MonoObject* self, int32_t index)
{
    // As with sub-mesh indices, -1 arrives as 4294967295. No range check is made here, so the
    // renderer's own handling of the index decides the answer.
    return SelfSkin(self)->GetBlendShapeWeight((uint32_t)index);
}

void SkinnedMeshRenderer_SetBlendShapeWeight(MonoObject* self, int32_t index, float weight)
{
    SelfSkin(self)->SetBlendShapeWeight((uint32_t)index, weight);
}

// Builds a row from two words: (Mesh, Clear) gives the name "KavraEngine.Mesh::Clear" and the
// address of Mesh_Clear. Functions must therefore be named class, underscore, method; a row
// without a matching function does not compile.
#define KAVRA_MESH_ENTRY(CLASS, NAME) {"KavraEngine." #CLASS "::" #NAME, (const void*)&CLASS##_##NAME}
// The runtime finds these functions by name when a script calls them. A row carries no parameter
// types, so a changed signature here must be matched by hand in the managed declaration, or the
// arguments will be misread.
const InternalCallEntry kMeshBindings[] = {
    KAVRA_MESH_ENTRY(MeshFilter, get_mesh),
    KAVRA_MESH_ENTRY(MeshFilter, set_mesh),
    KAVRA_MESH_ENTRY(MeshFilter, get_sharedMesh),
    KAVRA_MESH_ENTRY(MeshFilter, set_sharedMesh),
    KAVRA_MESH_ENTRY(CombineInstance, InternalGetMesh),
    KAVRA_MESH_ENTRY(Mesh, Internal_Create),
    KAVRA_MESH_ENTRY(Mesh, Clear),
    KAVRA_MESH_ENTRY(Mesh, get_isReadable),
    KAVRA_MESH_ENTRY(Mesh, get_canAccess),
    KAVRA_MESH_ENTRY(Mesh, get_vertices),
    KAVRA_MESH_ENTRY(Mesh, set_vertices),
    KAVRA_MESH_ENTRY(Mesh, get_normals),
    KAVRA_MESH_ENTRY(Mesh, set_normals),
    KAVRA_MESH_ENTRY(Mesh, get_tangents),
    KAVRA_MESH_ENTRY(Mesh, set_tangents),
    KAVRA_MESH_ENTRY(Mesh, get_uv),
    KAVRA_MESH_ENTRY(Mesh, set_uv),
    KAVRA_MESH_ENTRY(Mesh, get_uv2),
    KAVRA_MESH_ENTRY(Mesh, set_uv2),
    KAVRA_MESH_ENTRY(Mesh, get_colors),
    KAVRA_MESH_ENTRY(Mesh, set_colors),
    KAVRA_MESH_ENTRY(Mesh, get_colors32),
    KAVRA_MESH_ENTRY(Mesh, set_colors32),
    KAVRA_MESH_ENTRY(Mesh, INTERNAL_get_bounds),
    KAVRA_MESH_ENTRY(Mesh, INTERNAL_set_bounds),
    KAVRA_MESH_ENTRY(Mesh, RecalculateBounds),
    KAVRA_MESH_ENTRY(Mesh, RecalculateNormals),
    KAVRA_MESH_ENTRY(Mesh, get_triangles),
    KAVRA_MESH_ENTRY(Mesh, set_triangles),
    KAVRA_MESH_ENTRY(Mesh, GetTriangles),
    KAVRA_MESH_ENTRY(Mesh, SetTriangles),
    KAVRA_MESH_ENTRY(Mesh, GetIndices),
    KAVRA_MESH_ENTRY(Mesh, SetIndices),
    KAVRA_MESH_ENTRY(Mesh, GetTopology),
    KAVRA_MESH_ENTRY(Mesh, get_vertexCount),
    KAVRA_MESH_ENTRY(Mesh, get_subMeshCount),
    KAVRA_MESH_ENTRY(Mesh, set_subMeshCount),
    KAVRA_MESH_ENTRY(Mesh, SetTriangleStrip),
    KAVRA_MESH_ENTRY(Mesh, GetTriangleStrip),
    KAVRA_MESH_ENTRY(Mesh, CombineMeshes),
    KAVRA_MESH_ENTRY(Mesh, get_boneWeights),
    KAVRA_MESH_ENTRY(Mesh, set_boneWeights),
    KAVRA_MESH_ENTRY(Mesh, get_bindposes),
    KAVRA_MESH_ENTRY(Mesh, set_bindposes),
    KAVRA_MESH_ENTRY(Mesh, MarkDynamic),
    KAVRA_MESH_ENTRY(Mesh, UploadMeshData),
    KAVRA_MESH_ENTRY(Mesh, get_blendShapeCount),
    KAVRA_MESH_ENTRY(Mesh, GetBlendShapeName),
    KAVRA_MESH_ENTRY(Mesh, GetBlendShapeIndex),
    KAVRA_MESH_ENTRY(Mesh, Optimize),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, get_bones),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, set_bones),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, get_rootBone),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, set_rootBone),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, get_quality),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, set_quality),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, get_sharedMesh),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, set_sharedMesh),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, get_updateWhenOffscreen),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, set_updateWhenOffscreen),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, INTERNAL_get_localBounds),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, INTERNAL_set_localBounds),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, BakeMesh),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, GetBlendShapeWeight),
    KAVRA_MESH_ENTRY(SkinnedMeshRenderer, SetBlendShapeWeight),
};
#undef KAVRA_MESH_ENTRY
} // namespace

void RegisterMeshScriptBindings()
{
    // The count is worked out from the array itself, so a new row is registered without a change
    // here.
    RegisterInternalCallTable(kMeshBindings, (int)(sizeof(kMeshBindings) / sizeof(kMeshBindings[0])));
}
