#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every Sprite, SpriteRenderer,
// LineRenderer and TrailRenderer it lists through whichever reader the file asks for, loads each and
// works it: the sprite's mesh batched and drawn at once (tinted) on the null device, its outline
// traced when its texture is loaded, the line's and the trail's ribbons built
// from what was stored, their bounds and per-frame updates. Nothing may crash, hang or read outside
// a block.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Rendering/ImmediateDraws.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Rendering/TrailRenderer.h"
#include "Runtime/Textures/Sprite.h"
#include "Support/FuzzSerializedObjects.h"

namespace SpriteLineTrailFuzz
{
struct Outcome
{
    int sprites = 0;
    int spriteRenderers = 0;
    int lines = 0;
    int trails = 0;
    uint64_t indices = 0;
    double sum = 0.0;
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_Sprite))
        Sprite::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_SpriteRenderer))
        SpriteRenderer::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_LineRenderer))
        LineRenderer::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_TrailRenderer))
        TrailRenderer::RegisterClass();
    Object::BuildClassBitSets();
}

inline GfxNullDevice& Device()
{
    static GfxNullDevice s_Device;
    return s_Device;
}

// Finite parts only, so the sum itself never turns into a NaN that hides later values.
inline double Finite(float value)
{
    return std::isfinite(value) ? (double)value : 0.0;
}

inline void Sum(Outcome& outcome, const AABB& box)
{
    outcome.sum += Finite(box.GetCenter().x) + Finite(box.GetExtent().y);
}

inline void Exercise(Sprite& sprite, Outcome& outcome)
{
    Sum(outcome, sprite.GetBounds());
    const SpriteRenderData data = sprite.GetDeviceRenderData();
    outcome.indices += data.indexCount;
    GfxDevice& device = Device();
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    const uint32_t mask = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
    if (data.indexCount <= SpriteRenderer::kMaxBatchIndices &&
        device.BeginDynamicBatching(bindings, mask, data.vertexCount, data.indexCount, kPrimitiveKindTriangles))
    {
        device.DynamicBatchSprite(nullptr, &data, ColorRGBA32(255, 255, 255, 255));
        device.EndDynamicBatching(0);
    }
    // The immediate draw writes the stored vertices and indices into the dynamic buffer as they are.
    DrawSpriteRaw(bindings, sprite, ColorRGBAf(1.5f, 0.5f, -1.0f, (float)(outcome.indices & 1)));
    const DynamicVBO& vbo = device.GetDynamicVBO();
    if (vbo.HasDrawableChunk())
    {
        const uint16_t* indices = vbo.GetIndexMemory();
        for (uint32_t i = 0; i < vbo.GetIndexCount(); ++i)
            outcome.sum += indices[i] < vbo.GetVertexCount() ? 0.0 : 1.0;
    }
    std::vector<dynamic_array<Vector2f>> paths;
    sprite.GenerateOutlinePaths(0.5f, 0, true, paths, -1);
    outcome.sum += (double)paths.size();
}

// The ribbon the renderer would draw, built into memory of its own.
inline void BuildRibbon(const LineParameters& stored, const Vector3f* points, size_t count, Outcome& outcome)
{
    if (count < 2 || count > 4096)
        return;
    std::vector<LineVertex> vertices(count * 2);
    LineParameters params = stored;
    MinMaxAABB bounds;
    params.outVertices = vertices.data();
    params.outBounds = &bounds;
    BuildLineStripVertices(params, points, (int32_t)count);
    for (const LineVertex& v : vertices)
        outcome.sum += Finite(v.position.y) + v.color.a;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    GfxDevice* saved = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&Device());
    FuzzSerializedFile file(data, size);
    file.ReadEach<Sprite>(ClassID_Sprite, "Sprite", [&](Sprite& sprite) {
        ++outcome.sprites;
        sprite.PostLoad(kPostLoadReadOnMainThread);
        Exercise(sprite, outcome);
    });
    file.ReadEach<SpriteRenderer>(ClassID_SpriteRenderer, "SpriteRenderer", [&](SpriteRenderer& renderer) {
        ++outcome.spriteRenderers;
        renderer.SetGameObjectInternal(nullptr);
        renderer.SetStaticBatchRoot(PPtr<Transform>());
        renderer.SetLightProbeAnchor(PPtr<Transform>());
        // Stored references name nothing that is loaded here.
        renderer.SetSprite(PPtr<Sprite>());
        renderer.CheckConsistency();
        renderer.PostLoad(kPostLoadReadOnMainThread);
        AABB world;
        renderer.GetWorldAABB(world);
        Sum(outcome, world);
        const ColorRGBA32 color = ConvertColorForDevice(renderer.GetColor());
        outcome.sum += color.r + color.a;
    });
    file.ReadEach<LineRenderer>(ClassID_LineRenderer, "LineRenderer", [&](LineRenderer& renderer) {
        ++outcome.lines;
        renderer.SetGameObjectInternal(nullptr);
        renderer.SetStaticBatchRoot(PPtr<Transform>());
        renderer.SetLightProbeAnchor(PPtr<Transform>());
        renderer.CheckConsistency();
        renderer.PostLoad(kPostLoadReadOnMainThread);
        AABB world;
        renderer.GetWorldAABB(world);
        Sum(outcome, world);
        BuildRibbon(renderer.GetParameters(), renderer.GetPositions().data(), renderer.GetPositions().size(), outcome);
        renderer.SetVertexCount(renderer.GetVertexCount() > 8 ? 3 : renderer.GetVertexCount() + 1);
        renderer.SetPosition(renderer.GetVertexCount() - 1, Vector3f(1, 2, 3));
    });
    file.ReadEach<TrailRenderer>(ClassID_TrailRenderer, "TrailRenderer", [&](TrailRenderer& renderer) {
        ++outcome.trails;
        renderer.SetGameObjectInternal(nullptr);
        renderer.SetStaticBatchRoot(PPtr<Transform>());
        renderer.SetLightProbeAnchor(PPtr<Transform>());
        renderer.CheckConsistency();
        renderer.PostLoad(kPostLoadReadOnMainThread);
        renderer.UpdateSceneRegistration();
        renderer.SetRendererListMembership(false);
        AABB world;
        renderer.GetWorldAABB(world);
        Sum(outcome, world);
        LineParameters params;
        params.startWidth = renderer.GetStartWidth();
        params.endWidth = renderer.GetEndWidth();
        params.gradient = &renderer.GetColors();
        const Vector3f points[3] = {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1)};
        BuildRibbon(params, points, 3, outcome);
    });
    SetGfxDevice(saved);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace SpriteLineTrailFuzz
