// KavraEngine.Renderer: material slots, static-batch subsets, lightmap and light-probe settings,
// sorting and the immediate draw of one slot; KavraEngine.LineRenderer, KavraEngine.TrailRenderer,
// KavraEngine.SpriteRenderer and KavraEngine.StaticBatchingUtility: the points, widths, colours and
// space of lines, the lifetime, widths and autodestruct of trails, the sprite and colour of sprite
// renderers, and the two halves of combining static meshes into one batch. A null or destroyed self
// raises NullReferenceException.
#include "Runtime/Rendering/RendererScriptBindings.h"

#include <cstdint>
#include <string>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingArrays.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Rendering/GameObjectBounds.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Rendering/TrailRenderer.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderBindings.h"
#include "Runtime/Textures/MaterialPropertyBlockBindings.h"

namespace
{
// --- Renderer

MonoObject* Renderer_get_staticBatchRootTransform(MonoObject* self)
{
    return GetScriptingWrapperForPPtr(ResolveScriptSelf<Renderer>(self)->GetStaticBatchRoot());
}

void Renderer_set_staticBatchRootTransform(MonoObject* self, MonoObject* root)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    // The root is recorded by the wrapper's instance ID without being resolved to a live Transform
    // here. TransformChanged is not called on this path, so the cached world matrix and bounds are
    // not marked dirty by the assignment.
    PPtr<Transform> reference;
    reference.SetInstanceID(GetInstanceIDFromManagedWrapper(root));
    renderer->SetStaticBatchRootReference(reference);
}

int32_t Renderer_get_staticBatchIndex(MonoObject* self)
{
    // This is the same key that isPartOfStaticBatch tests, so the two properties agree: 0 here
    // means false there. The base implementation returns 0, and a renderer type takes part by
    // overriding it.
    return ResolveScriptSelf<Renderer>(self)->GetStaticBatchKey();
}

void Renderer_SetSubsetIndex(MonoObject* self, int32_t index, int32_t subset)
{
    ResolveScriptSelf<Renderer>(self)->SetSubsetIndex(index, subset);
}

mono_bool Renderer_get_isPartOfStaticBatch(MonoObject* self)
{
    return ResolveScriptSelf<Renderer>(self)->GetStaticBatchKey() != 0;
}

// The matrices of the render transform (a batch root or the identity for batched renderers); the
// identity without one.
void Renderer_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    // The matrix is written through the caller's pointer, and both branches fill it, so the script
    // never reads an unset value.
    Transform* transform = ResolveScriptSelf<Renderer>(self)->GetRenderTransform();
    if (transform != nullptr)
        *value = transform->GetWorldToLocalMatrix();
    else
        value->SetIdentity();
}

void Renderer_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    // It picks its transform exactly as the worldToLocal getter does, so the two matrices describe
    // the same space. For a batched renderer that is the space of the batch root, not of the
    // renderer's own transform.
    Transform* transform = ResolveScriptSelf<Renderer>(self)->GetRenderTransform();
    if (transform != nullptr)
        *value = transform->GetLocalToWorldMatrix();
    else
        value->SetIdentity();
}

mono_bool Renderer_get_enabled(MonoObject* self)
{
    return ResolveScriptSelf<Renderer>(self)->GetEnabled();
}

void Renderer_set_enabled(MonoObject* self, mono_bool value)
{
    // Disabling takes the renderer out of the scene at once, but enabling only queues it: its node
    // appears with the next pending pass, so a script that enables it cannot count on a scene node
    // straight away.
    ResolveScriptSelf<Renderer>(self)->SetEnabled(value != 0);
}

mono_bool Renderer_get_castShadows(MonoObject* self)
{
    return ResolveScriptSelf<Renderer>(self)->GetCastShadows();
}

void Renderer_set_castShadows(MonoObject* self, mono_bool value)
{
    // The flag is only stored in the renderable base; no scene node is refreshed and nothing is
    // marked dirty.
    ResolveScriptSelf<Renderer>(self)->SetCastShadows(value != 0);
}

mono_bool Renderer_get_receiveShadows(MonoObject* self)
{
    return ResolveScriptSelf<Renderer>(self)->GetReceiveShadows();
}

void Renderer_set_receiveShadows(MonoObject* self, mono_bool value)
{
    ResolveScriptSelf<Renderer>(self)->SetReceiveShadows(value != 0);
}

MonoObject* Renderer_get_material(MonoObject* self)
{
    // Reading this property changes the renderer. The first read makes a private copy of the slot
    // 0 material and stores it, so later edits through the returned object affect this renderer
    // alone. Use sharedMaterial to look without copying.
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Renderer>(self)->GetMaterialInstance(0, false));
}

// Slot 0 takes the argument's instance ID unchecked; an empty list grows to one slot first.
void Renderer_set_material(MonoObject* self, MonoObject* material)
{
    // The binding table registers this function for both material and sharedMaterial, so assigning
    // either one stores the given reference itself; the two properties differ only when read.
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    if (renderer->GetMaterialCount() == 0)
        renderer->SetMaterialCount(1);
    PPtr<Material> reference;
    reference.SetInstanceID(GetInstanceIDFromManagedWrapper(material));
    renderer->SetMaterial(reference, 0);
}

MonoObject* Renderer_get_sharedMaterial(MonoObject* self)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    // A renderer without slots answers a managed null, and the list is not grown, unlike on
    // assignment.
    if (renderer->GetMaterialCount() == 0)
        return ScriptingNullObject();
    return GetScriptingWrapperForPPtr(renderer->GetMaterial(0));
}

MonoArray* Renderer_get_sharedMaterials(MonoObject* self)
{
    // Hands out the stored references, so no material is copied and the slots stay as they are, in
    // contrast to Renderer_get_materials.
    return PPtrDynamicArrayToScriptingArray(ResolveScriptSelf<Renderer>(self)->GetMaterialArray(), ClassID_Material);
}

void Renderer_set_sharedMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    // The renderer is resolved first, so a destroyed self is reported ahead of a null array. The
    // code below uses the array without another test and relies on this raise not returning.
    if (materials == nullptr)
        RaiseNullExceptionFormatted("material array is null");
    const int32_t count = GetScriptingArrayLength(materials);
    // The slot count is set before the slots are filled, so the list ends up exactly as long as
    // the array: three slots assigned an array of two leave two, and an empty array leaves none.
    // The subset indices follow the new count.
    renderer->SetMaterialCount(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // Each element is resolved to its native material before a reference is built from the
        // pointer, while the single-material setter copies the instance ID without resolving it.
        Material* material = ResolveScriptObject<Material>(*GetScriptingArrayElementPtr(materials, i));
        renderer->SetMaterial(PPtr<Material>(material), i);
    }
}

MonoArray* Renderer_get_materials(MonoObject* self)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    const int32_t count = renderer->GetMaterialCount();
    // The returned array is new on each call, so replacing its elements does not change the
    // renderer; a script has to assign the array back.
    MonoArray* array = CreateScriptingArray(static_cast<MonoClass*>(GetScriptingClassForClassID(ClassID_Material)), count);
    // Each slot gets its own material copy on first use, so reading this property on a renderer
    // with four shared materials can create four instances. The index stays below the count read
    // above, so the list does not grow here.
    for (int32_t i = 0; i < count; ++i)
        SetScriptingArrayElement(array, i, GetOrCreateScriptingWrapper(renderer->GetMaterialInstance(i, false)));
    return array;
}

AABB Renderer_get_bounds(MonoObject* self)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    // The box is computed for the game object, not taken from this renderer's cached GetWorldAABB.
    // It starts as the zero box, which is what a renderer without a game object returns.
    AABB bounds = AABB::zero;
    if (GameObject* gameObject = renderer->GetGameObjectPtr())
        CalculateWorldAABB(*gameObject, bounds);
    return bounds;
}

int32_t Renderer_get_lightmapIndex(MonoObject* self)
{
    // The stored byte 255 reads as -1, while 254 is returned as it is.
    return ResolveScriptSelf<Renderer>(self)->GetLightmapIndexInt();
}

void Renderer_set_lightmapIndex(MonoObject* self, int32_t index)
{
    // Storing -1 and storing 255 have the same effect, and both read back as -1. An index such as
    // 256 or -2 logs an error and also leaves the renderer without a lightmap, so the previous
    // index is not kept.
    ResolveScriptSelf<Renderer>(self)->SetLightmapIndexInt(index);
}

void Renderer_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* value)
{
    *value = ResolveScriptSelf<Renderer>(self)->GetLightmapTilingOffset();
}

void Renderer_INTERNAL_set_lightmapTilingOffset(MonoObject* self, const Vector4f* value)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    if (renderer->GetLightmapTilingOffset() != *value)
        renderer->SetLightmapTilingOffset(*value);
}

mono_bool Renderer_get_isVisible(MonoObject* self)
{
    // This is the flag last set or cleared by the became-visible and became-invisible
    // notifications. No culling test runs here, so the answer is as old as the last notification.
    return ResolveScriptSelf<Renderer>(self)->IsVisibleInScene();
}

mono_bool Renderer_get_useLightProbes(MonoObject* self)
{
    return ResolveScriptSelf<Renderer>(self)->GetUseLightProbes();
}

void Renderer_set_useLightProbes(MonoObject* self, mono_bool value)
{
    ResolveScriptSelf<Renderer>(self)->SetUseLightProbes(value != 0);
}

MonoObject* Renderer_get_lightProbeAnchor(MonoObject* self)
{
    return GetScriptingWrapperForPPtr(ResolveScriptSelf<Renderer>(self)->GetLightProbeAnchor());
}

void Renderer_set_lightProbeAnchor(MonoObject* self, MonoObject* anchor)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    // Only the instance ID is kept, and the anchor is looked up when a sample position is needed.
    // If it does not resolve by then, GetLightProbeSamplePosition uses its fallback point, so an
    // anchor may be destroyed while still assigned.
    PPtr<Transform> reference;
    reference.SetInstanceID(GetInstanceIDFromManagedWrapper(anchor));
    renderer->SetLightProbeAnchor(reference);
}

// A null block, or one without its native part, clears the renderer's own properties.
void Renderer_SetPropertyBlock(MonoObject* self, MonoObject* properties)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    // The renderer keeps its own copy of the block, so a script may change or reuse its block
    // afterwards without affecting this renderer; such changes take effect only when the block is
    // set again.
    if (const MaterialPropertyBlock* block = GetScriptMaterialPropertyBlock(properties))
        renderer->SetPropertyBlock(*block);
    else
        renderer->ClearPropertyBlock();
}

void Renderer_GetPropertyBlock(MonoObject* self, MonoObject* destination)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    // The block is filled in place, so the script must supply an existing one. A null destination
    // raises, whereas a null argument to SetPropertyBlock is a valid request to clear.
    MaterialPropertyBlock* block = GetScriptMaterialPropertyBlock(destination);
    if (block == nullptr)
        RaiseNullExceptionFormatted("dest property block is null");
    renderer->GetPropertyBlock(*block);
}

MonoString* Renderer_get_sortingLayerName(MonoObject* self)
{
    return CreateScriptingStringFromStdString(ResolveScriptSelf<Renderer>(self)->GetSortingLayerName());
}

void Renderer_set_sortingLayerName(MonoObject* self, MonoString* name)
{
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    renderer->SetSortingLayerName(ScriptingStringToStdString(name));
}

int32_t Renderer_get_sortingLayerID(MonoObject* self)
{
    // The ID is unsigned in the engine but signed in scripts, so a large one shows as negative:
    // 4000000000 reads as -294967296. The setter casts back, which restores the same 32 bits, so
    // IDs survive the round trip.
    return (int32_t)ResolveScriptSelf<Renderer>(self)->GetSortingLayerUserID();
}

void Renderer_set_sortingLayerID(MonoObject* self, int32_t id)
{
    ResolveScriptSelf<Renderer>(self)->SetSortingLayerUserID((uint32_t)id);
}

int32_t Renderer_get_sortingOrder(MonoObject* self)
{
    return ResolveScriptSelf<Renderer>(self)->GetSortingOrderValue();
}

void Renderer_set_sortingOrder(MonoObject* self, int32_t order)
{
    // The order is kept in 16 bits, so values from -32768 to 32767 read back unchanged.
    ResolveScriptSelf<Renderer>(self)->SetSortingOrder((int16_t)order);
}

// Draws one slot with the pass a script set last, at the renderer's render transform; the device
// matrices are put back afterwards (view first: setting it resets the world matrix).
void Renderer_Render(MonoObject* self, int32_t materialIndex)
{
    const ScriptCurrentPass& pass = GetScriptCurrentPass();
    // The pass is checked before self is resolved, so without one even a null self ends in this
    // error and not in an exception. The lookup by ID also treats a pass as unset when its shader
    // no longer exists.
    if (pass.shaderInstanceID == 0 || Object::IDToPointer(pass.shaderInstanceID) == nullptr)
    {
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    Renderer* renderer = ResolveScriptSelf<Renderer>(self);
    GfxDevice& device = GetGfxDevice();
    // Both matrices are saved as copies, not references, because the device's own values are
    // overwritten before they are put back.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f world;
    // Identity and type 0 are the starting values, and they stay in force when there is no render
    // transform.
    world.SetIdentity();
    int32_t transformType = 0;
    if (Transform* transform = renderer->GetRenderTransform())
        transformType = transform->CalculateTransformMatrix(world);
    // The object matrix has to be on the device before the draw, because Render uses the device
    // state it finds.
    ApplyObjectMatrix(world, transformType);
    // A negative index names no slot (a clamp would draw the last sub-mesh).
    if (pass.channels != nullptr && materialIndex >= 0)
        renderer->Render(materialIndex, *pass.channels);
    // No path leaves the function between saving and restoring, so the matrices also come back
    // when the draw was skipped for a negative index or missing channels.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// --- LineRenderer
void LineRenderer_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    ResolveScriptSelf<LineRenderer>(self)->SetWidth(start, end);
}

void LineRenderer_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    // The colours arrive as pointers to the script's structs and are read only during this call.
    ResolveScriptSelf<LineRenderer>(self)->SetColors(*start, *end);
}

void LineRenderer_INTERNAL_CALL_SetVertexCount(MonoObject* self, int32_t count)
{
    ResolveScriptSelf<LineRenderer>(self)->SetVertexCount(count);
}

void LineRenderer_INTERNAL_CALL_SetPosition(MonoObject* self, int32_t index, const Vector3f* position)
{
    ResolveScriptSelf<LineRenderer>(self)->SetPosition(index, *position);
}

mono_bool LineRenderer_get_useWorldSpace(MonoObject* self)
{
    return ResolveScriptSelf<LineRenderer>(self)->GetUseWorldSpace();
}

void LineRenderer_set_useWorldSpace(MonoObject* self, mono_bool value)
{
    ResolveScriptSelf<LineRenderer>(self)->SetUseWorldSpace(value != 0);
}

// The trail accessors below pass their values straight through after resolving self as a
// TrailRenderer; no range is checked at this level.
float TrailRenderer_get_time(MonoObject* self)
{
    return ResolveScriptSelf<TrailRenderer>(self)->GetTime();
}

void TrailRenderer_set_time(MonoObject* self, float value)
{
    ResolveScriptSelf<TrailRenderer>(self)->SetTime(value);
}

float TrailRenderer_get_startWidth(MonoObject* self)
{
    return ResolveScriptSelf<TrailRenderer>(self)->GetStartWidth();
}

void TrailRenderer_set_startWidth(MonoObject* self, float value)
{
    ResolveScriptSelf<TrailRenderer>(self)->SetStartWidth(value);
}

float TrailRenderer_get_endWidth(MonoObject* self)
{
    return ResolveScriptSelf<TrailRenderer>(self)->GetEndWidth();
}

void TrailRenderer_set_endWidth(MonoObject* self, float value)
{
    ResolveScriptSelf<TrailRenderer>(self)->SetEndWidth(value);
}

mono_bool TrailRenderer_get_autodestruct(MonoObject* self)
{
    return ResolveScriptSelf<TrailRenderer>(self)->GetAutodestruct();
}

void TrailRenderer_set_autodestruct(MonoObject* self, mono_bool value)
{
    ResolveScriptSelf<TrailRenderer>(self)->SetAutodestruct(value != 0);
}

MonoObject* SpriteRenderer_GetSprite_INTERNAL(MonoObject* self)
{
    SpriteRenderer* renderer = ResolveScriptSelf<SpriteRenderer>(self);
    // An empty reference is answered without being resolved. A reference that is set can still
    // resolve to nothing, so the pointer is tested again before a wrapper is made, and both cases
    // give the script a managed null.
    Sprite* sprite = renderer->GetSprite().IsNull() ? nullptr : renderer->GetSprite().Get();
    return sprite != nullptr ? GetOrCreateScriptingWrapper(sprite) : nullptr;
}

void SpriteRenderer_SetSprite_INTERNAL(MonoObject* self, MonoObject* sprite)
{
    SpriteRenderer* renderer = ResolveScriptSelf<SpriteRenderer>(self);
    // The argument is resolved to a native sprite first and the reference is built from that
    // pointer, not from the wrapper's instance ID as for materials.
    renderer->SetSprite(PPtr<Sprite>(ResolveScriptObject<Sprite>(sprite)));
}

void SpriteRenderer_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = ResolveScriptSelf<SpriteRenderer>(self)->GetColor();
}

void SpriteRenderer_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    ResolveScriptSelf<SpriteRenderer>(self)->SetColor(*value);
}

// The managed records of static batching as the runtime lays them out.
struct ScriptingBatchMeshRecord
{
    // The combining functions read these records directly from the managed array's memory, so the
    // order and size of the fields must match the managed struct. The ID lies at offset 0, the
    // matrix at 4 and the lightmap vector at 68.
    int32_t meshInstanceID;
    Matrix4x4f transform;
    Vector4f lightmapScaleOffset;
};
// Stops the build if padding creeps in. A matrix type with 16-byte alignment, for instance, would
// move the transform to offset 16 and grow the record to 96 bytes, and each record after the first
// would be read from the wrong place.
static_assert(sizeof(ScriptingBatchMeshRecord) == 84, "the batching mesh record is 84 bytes");

struct ScriptingBatchSubMeshRecord
{
    // Four 32-bit integers put the matrix at offset 16, which gives 16 + 64 = 80 bytes.
    int32_t meshInstanceID;
    int32_t vertexOffset;
    // Not read by the code here, but it holds its place in the layout: without it subMeshIndex
    // would move from offset 12 to 8 and the matrix from 16 to 12.
    int32_t unused;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(ScriptingBatchSubMeshRecord) == 80, "the batching sub-mesh record is 80 bytes");

// The first half of static batching: makes a new mesh, fills it with the vertices of the recorded
// meshes and returns its wrapper. The script passes that wrapper to InternalCombineIndices, which
// adds the indices and finishes the mesh, so this half must run first. The result is null when no
// mesh object could be created.
MonoObject* StaticBatchingUtility_InternalCombineVertices(MonoArray* meshes, MonoString* name)
{
    const int32_t count = GetScriptingArrayLengthSafe(meshes);
    const std::string meshName = ScriptingStringToUTF8(name);
    dynamic_array<CombineInstance> instances(kMemTempAlloc);
    // This half sets only the mesh, transform and lightmap fields of each instance, so
    // subMeshIndex and vertexOffset keep the values this initialisation gives them.
    instances.resize_initialized((size_t)count);
    // With no records the pointer stays null and the loop below never touches it; the combiner is
    // still called, with zero instances.
    const ScriptingBatchMeshRecord* records =
        count != 0 ? GetScriptingArrayElements<ScriptingBatchMeshRecord>(meshes) : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        // A record naming anything but a mesh is one without a mesh, which the combiner skips.
        instances[(size_t)i].mesh = CastInstanceIDToObject<Mesh>(records[i].meshInstanceID);
        instances[(size_t)i].transform = records[i].transform;
        instances[(size_t)i].lightmapScaleOffset = records[i].lightmapScaleOffset;
    }
    Mesh* combined = static_cast<Mesh*>(Object::Produce(ClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (combined == nullptr)
        return nullptr;
    // The new mesh goes through Reset and PostLoad before the combiner writes into it. PostLoad
    // runs again at the end of the second half, once the indices are in place.
    combined->Reset();
    combined->PostLoad(0);
    CombineMeshVertices(instances.data(), instances.size(), meshName.c_str(), *combined, true);
    return GetOrCreateScriptingWrapper(combined);
}

// The second half of static batching: each record selects one sub-mesh of one source mesh, so a
// source with three sub-meshes needs three records to be drawn completely. The mesh from the first
// half is changed in place and nothing is returned.
void StaticBatchingUtility_InternalCombineIndices(MonoArray* subMeshes, MonoObject* combinedWrapper)
{
    // Without a live combined mesh there is nothing to write the indices into.
    Mesh* combined = ResolveScriptSelf<Mesh>(combinedWrapper);
    const int32_t count = GetScriptingArrayLengthSafe(subMeshes);
    dynamic_array<CombineInstance> instances(kMemTempAlloc);
    instances.resize_initialized((size_t)count);
    const ScriptingBatchSubMeshRecord* records =
        count != 0 ? GetScriptingArrayElements<ScriptingBatchSubMeshRecord>(subMeshes) : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        // The lightmap field is left at its initial value because these records carry none;
        // lightmap scale and offset are supplied with the vertices in the first half.
        instances[(size_t)i].mesh = CastInstanceIDToObject<Mesh>(records[i].meshInstanceID);
        instances[(size_t)i].subMeshIndex = records[i].subMeshIndex;
        instances[(size_t)i].transform = records[i].transform;
        instances[(size_t)i].vertexOffset = records[i].vertexOffset;
    }
    CombineMeshIndices(instances.data(), instances.size(), *combined, false, true);
    // Both flags are set after the indices are written and before PostLoad, so PostLoad runs on
    // the complete mesh with its final settings. From here on the mesh is marked as not readable.
    combined->SetReadable(false);
    combined->SetKeepIndices(true);
    combined->PostLoad(0);
}

// Pairs each managed method name with its native function. The casts to an untyped pointer drop
// the signatures, so the compiler cannot notice a parameter that differs from the managed
// declaration; change both sides together. The setters of material and sharedMaterial share one
// function, as do those of materials and sharedMaterials, while their getters differ.
const InternalCallEntry kRendererBindings[] = {
    {"KavraEngine.Renderer::get_staticBatchRootTransform", (const void*)&Renderer_get_staticBatchRootTransform},
    {"KavraEngine.Renderer::set_staticBatchRootTransform", (const void*)&Renderer_set_staticBatchRootTransform},
    {"KavraEngine.Renderer::get_staticBatchIndex", (const void*)&Renderer_get_staticBatchIndex},
    {"KavraEngine.Renderer::SetSubsetIndex", (const void*)&Renderer_SetSubsetIndex},
    {"KavraEngine.Renderer::get_isPartOfStaticBatch", (const void*)&Renderer_get_isPartOfStaticBatch},
    {"KavraEngine.Renderer::INTERNAL_get_worldToLocalMatrix", (const void*)&Renderer_INTERNAL_get_worldToLocalMatrix},
    {"KavraEngine.Renderer::INTERNAL_get_localToWorldMatrix", (const void*)&Renderer_INTERNAL_get_localToWorldMatrix},
    {"KavraEngine.Renderer::get_enabled", (const void*)&Renderer_get_enabled},
    {"KavraEngine.Renderer::set_enabled", (const void*)&Renderer_set_enabled},
    {"KavraEngine.Renderer::get_castShadows", (const void*)&Renderer_get_castShadows},
    {"KavraEngine.Renderer::set_castShadows", (const void*)&Renderer_set_castShadows},
    {"KavraEngine.Renderer::get_receiveShadows", (const void*)&Renderer_get_receiveShadows},
    {"KavraEngine.Renderer::set_receiveShadows", (const void*)&Renderer_set_receiveShadows},
    {"KavraEngine.Renderer::get_material", (const void*)&Renderer_get_material},
    {"KavraEngine.Renderer::set_material", (const void*)&Renderer_set_material},
    {"KavraEngine.Renderer::get_sharedMaterial", (const void*)&Renderer_get_sharedMaterial},
    {"KavraEngine.Renderer::set_sharedMaterial", (const void*)&Renderer_set_material},
    {"KavraEngine.Renderer::get_sharedMaterials", (const void*)&Renderer_get_sharedMaterials},
    {"KavraEngine.Renderer::set_sharedMaterials", (const void*)&Renderer_set_sharedMaterials},
    {"KavraEngine.Renderer::get_materials", (const void*)&Renderer_get_materials},
    {"KavraEngine.Renderer::set_materials", (const void*)&Renderer_set_sharedMaterials},
    {"KavraEngine.Renderer::get_bounds", (const void*)&Renderer_get_bounds},
    {"KavraEngine.Renderer::get_lightmapIndex", (const void*)&Renderer_get_lightmapIndex},
    {"KavraEngine.Renderer::set_lightmapIndex", (const void*)&Renderer_set_lightmapIndex},
    {"KavraEngine.Renderer::INTERNAL_get_lightmapTilingOffset", (const void*)&Renderer_INTERNAL_get_lightmapTilingOffset},
    {"KavraEngine.Renderer::INTERNAL_set_lightmapTilingOffset", (const void*)&Renderer_INTERNAL_set_lightmapTilingOffset},
    {"KavraEngine.Renderer::get_isVisible", (const void*)&Renderer_get_isVisible},
    {"KavraEngine.Renderer::get_useLightProbes", (const void*)&Renderer_get_useLightProbes},
    {"KavraEngine.Renderer::set_useLightProbes", (const void*)&Renderer_set_useLightProbes},
    {"KavraEngine.Renderer::get_lightProbeAnchor", (const void*)&Renderer_get_lightProbeAnchor},
    {"KavraEngine.Renderer::set_lightProbeAnchor", (const void*)&Renderer_set_lightProbeAnchor},
    {"KavraEngine.Renderer::SetPropertyBlock", (const void*)&Renderer_SetPropertyBlock},
    {"KavraEngine.Renderer::GetPropertyBlock", (const void*)&Renderer_GetPropertyBlock},
    {"KavraEngine.Renderer::get_sortingLayerName", (const void*)&Renderer_get_sortingLayerName},
    {"KavraEngine.Renderer::set_sortingLayerName", (const void*)&Renderer_set_sortingLayerName},
    {"KavraEngine.Renderer::get_sortingLayerID", (const void*)&Renderer_get_sortingLayerID},
    {"KavraEngine.Renderer::set_sortingLayerID", (const void*)&Renderer_set_sortingLayerID},
    {"KavraEngine.Renderer::get_sortingOrder", (const void*)&Renderer_get_sortingOrder},
    {"KavraEngine.Renderer::set_sortingOrder", (const void*)&Renderer_set_sortingOrder},
    {"KavraEngine.Renderer::Render", (const void*)&Renderer_Render},
    {"KavraEngine.LineRenderer::INTERNAL_CALL_SetWidth", (const void*)&LineRenderer_INTERNAL_CALL_SetWidth},
    {"KavraEngine.LineRenderer::INTERNAL_CALL_SetColors", (const void*)&LineRenderer_INTERNAL_CALL_SetColors},
    {"KavraEngine.LineRenderer::INTERNAL_CALL_SetVertexCount", (const void*)&LineRenderer_INTERNAL_CALL_SetVertexCount},
    {"KavraEngine.LineRenderer::INTERNAL_CALL_SetPosition", (const void*)&LineRenderer_INTERNAL_CALL_SetPosition},
    {"KavraEngine.LineRenderer::get_useWorldSpace", (const void*)&LineRenderer_get_useWorldSpace},
    {"KavraEngine.LineRenderer::set_useWorldSpace", (const void*)&LineRenderer_set_useWorldSpace},
    {"KavraEngine.TrailRenderer::get_time", (const void*)&TrailRenderer_get_time},
    {"KavraEngine.TrailRenderer::set_time", (const void*)&TrailRenderer_set_time},
    {"KavraEngine.TrailRenderer::get_startWidth", (const void*)&TrailRenderer_get_startWidth},
    {"KavraEngine.TrailRenderer::set_startWidth", (const void*)&TrailRenderer_set_startWidth},
    {"KavraEngine.TrailRenderer::get_endWidth", (const void*)&TrailRenderer_get_endWidth},
    {"KavraEngine.TrailRenderer::set_endWidth", (const void*)&TrailRenderer_set_endWidth},
    {"KavraEngine.TrailRenderer::get_autodestruct", (const void*)&TrailRenderer_get_autodestruct},
    {"KavraEngine.TrailRenderer::set_autodestruct", (const void*)&TrailRenderer_set_autodestruct},
    {"KavraEngine.SpriteRenderer::GetSprite_INTERNAL", (const void*)&SpriteRenderer_GetSprite_INTERNAL},
    {"KavraEngine.SpriteRenderer::SetSprite_INTERNAL", (const void*)&SpriteRenderer_SetSprite_INTERNAL},
    {"KavraEngine.SpriteRenderer::INTERNAL_get_color", (const void*)&SpriteRenderer_INTERNAL_get_color},
    {"KavraEngine.SpriteRenderer::INTERNAL_set_color", (const void*)&SpriteRenderer_INTERNAL_set_color},
    {"KavraEngine.StaticBatchingUtility::InternalCombineVertices",
     (const void*)&StaticBatchingUtility_InternalCombineVertices},
    {"KavraEngine.StaticBatchingUtility::InternalCombineIndices",
     (const void*)&StaticBatchingUtility_InternalCombineIndices},
};
} // namespace

// Must run before a script first calls one of these methods, since Mono looks up an internal call
// by its registered name. The count is derived from the table, so a new binding needs only a new
// row.
void RegisterRendererScriptBindings()
{
    RegisterInternalCallTable(kRendererBindings, (int)(sizeof(kRendererBindings) / sizeof(kRendererBindings[0])));
}
