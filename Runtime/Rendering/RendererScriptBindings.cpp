// KavraEngine.LineRenderer, KavraEngine.TrailRenderer, KavraEngine.SpriteRenderer and
// KavraEngine.StaticBatchingUtility: the points, widths, colours and space of lines, the lifetime,
// widths and autodestruct of trails, the sprite and colour of sprite renderers, and the two halves
// of combining static meshes into one batch.
#include "Runtime/Rendering/RendererScriptBindings.h"

#include <string>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Rendering/TrailRenderer.h"

namespace
{
void LineRenderer_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    ResolveScriptSelf<LineRenderer>(self)->SetWidth(start, end);
}

void LineRenderer_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end)
{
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
    Sprite* sprite = renderer->GetSprite().IsNull() ? nullptr : renderer->GetSprite().Get();
    return sprite != nullptr ? GetOrCreateScriptingWrapper(sprite) : nullptr;
}

void SpriteRenderer_SetSprite_INTERNAL(MonoObject* self, MonoObject* sprite)
{
    SpriteRenderer* renderer = ResolveScriptSelf<SpriteRenderer>(self);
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
    int32_t meshInstanceID;
    Matrix4x4f transform;
    Vector4f lightmapScaleOffset;
};
static_assert(sizeof(ScriptingBatchMeshRecord) == 84, "the batching mesh record is 84 bytes");

struct ScriptingBatchSubMeshRecord
{
    int32_t meshInstanceID;
    int32_t vertexOffset;
    int32_t unused;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(ScriptingBatchSubMeshRecord) == 80, "the batching sub-mesh record is 80 bytes");

MonoObject* StaticBatchingUtility_InternalCombineVertices(MonoArray* meshes, MonoString* name)
{
    const int32_t count = GetScriptingArrayLengthSafe(meshes);
    const std::string meshName = ScriptingStringToUTF8(name);
    dynamic_array<CombineInstance> instances(kMemTempAlloc);
    instances.resize_initialized((size_t)count);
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
    combined->Reset();
    combined->PostLoad(0);
    CombineMeshVertices(instances.data(), instances.size(), meshName.c_str(), *combined, true);
    return GetOrCreateScriptingWrapper(combined);
}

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
        instances[(size_t)i].mesh = CastInstanceIDToObject<Mesh>(records[i].meshInstanceID);
        instances[(size_t)i].subMeshIndex = records[i].subMeshIndex;
        instances[(size_t)i].transform = records[i].transform;
        instances[(size_t)i].vertexOffset = records[i].vertexOffset;
    }
    CombineMeshIndices(instances.data(), instances.size(), *combined, false, true);
    combined->SetReadable(false);
    combined->SetKeepIndices(true);
    combined->PostLoad(0);
}

const InternalCallEntry kRendererBindings[] = {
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

void RegisterRendererScriptBindings()
{
    RegisterInternalCallTable(kRendererBindings, (int)(sizeof(kRendererBindings) / sizeof(kRendererBindings[0])));
}
