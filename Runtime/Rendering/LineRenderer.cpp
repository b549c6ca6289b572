/*
 * Draws a list of points as a ribbon rebuilt for the current camera. Changes to the points, the
 * space or the widths report changed bounds, and UpdateTransformInfo later derives the local and
 * world boxes from the points. Render brings the points to world space if needed and hands them to
 * DrawLineStrip, which reserves dynamic buffer space, has the vertices built in camera space,
 * commits them and draws.
 */
#include "Runtime/Rendering/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialization/ConvertingReader.h"

KAVRA_IMPLEMENT_SERIALIZE(LineRenderer)

namespace
{
// Has to describe the same layout as LineVertex, since the reserved memory is written through that
// type.
constexpr uint32_t kLineChannels =
    (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);

uint8_t LineColorByte(float value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        value = 1.0f;
    // Adding a half rounds to the nearest byte: 0.5 gives 128, and 1 gives 255.5, cut to 255.
    return (uint8_t)(value * 255.0f + 0.5f);
}

AABB BoxOf(const MinMaxAABB& box)
{
    // A box that took in no points is not valid and has no usable centre, so an empty line gets
    // the zero box.
    if (!box.IsValid())
        return AABB::zero;
    return AABB(box.GetCenter(), box.GetExtent());
}
} // namespace

bool DrawLineStrip(LineParameters& params, const Vector3f* points, int32_t count, MinMaxAABB* bounds,
                   const RendererBase& renderer, const VertexChannelBindings& bindings)
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (count < 2 || camera == nullptr)
        return false;
    // The ribbon is not indexed, but its vertex count still has to fit the buffer's counters.
    if ((uint64_t)count * 2 > std::numeric_limits<uint32_t>::max() / sizeof(LineVertex))
    {
        ErrorStringFormat("A line of %d points is too long to draw", count);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Two vertices per point, one for each edge: three points give six vertices and a strip of
    // four triangles. The size check above keeps this product from wrapping.
    const uint32_t vertexCount = (uint32_t)count * 2;
    void* vertices = nullptr;
    if (!vbo.ReserveChunk(kLineChannels, vertexCount, 0, kDrawTriangleStrip, &vertices, nullptr) || vertices == nullptr)
        return false;
    // Stands in when the caller wants no bounds, so the builder has a box to grow either way.
    MinMaxAABB scratch;
    params.outVertices = static_cast<LineVertex*>(vertices);
    params.outBounds = bounds != nullptr ? bounds : &scratch;
    // Set before the build, which uses it to bring the world-space points into camera space.
    params.cameraMatrix = camera->GetWorldToCameraMatrix();
    BuildLineStripVertices(params, points, count);
    // The parameters belong to the caller and outlive this call, while the chunk memory and the
    // scratch box do not, so neither pointer may stay behind.
    params.outVertices = nullptr;
    params.outBounds = nullptr;
    vbo.CommitChunk(vertexCount, 0);
    // The vertices are already in camera space; this world matrix takes them back to world space,
    // so the usual view transform lands them where they were built.
    device.SetWorldMatrix(camera->GetCameraToWorldMatrix());
    renderer.ApplyCustomProperties(device);
    vbo.DrawChunk(bindings);
    return true;
}

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererLine, label, mode)
{
    // A new line has no points yet; Reset or PostLoad decides about visibility once there are
    // some.
    SetVisible(false);
}

void LineRenderer::InitializeClass()
{
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions.resize_initialized(2, Vector3f(0, 0, 0));
    m_Positions[1] = Vector3f(0, 0, 1);
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    SetVisible(m_Positions.size() > 1);
    // With the read-from-file bit set this call is left out; UpdateSceneRegistration makes it if
    // the bounds are still dirty.
    if ((mode & kPostLoadReadFromFileBit) == 0)
        BoundsChanged();
}

void LineRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    if (IsBoundsDirty())
        BoundsChanged();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform* transform = GetRenderTransform();
    if (m_TransformDirty)
    {
        m_InverseScale = 1.0f;
        if (transform != nullptr)
            m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
        else
        {
            m_WorldMatrix.SetIdentity();
            m_TransformType = kNoScale;
        }
    }
    if (!m_BoundsDirty)
        return;
    MinMaxAABB box;
    for (const Vector3f& p : m_Positions)
        box.Encapsulate(p);
    const AABB bounds = BoxOf(box);
    // The points are exact in the space they are stored in, and the other box is transformed from
    // that one. For an unrotated, unscaled object at (10, 0, 0), the local point (0, 0, 1) lies at
    // (10, 0, 1) in the world box.
    if (m_UseWorldSpace)
    {
        m_WorldAABB = bounds;
        if (transform != nullptr)
            TransformAABB(m_WorldAABB, transform->GetWorldToLocalMatrix(), m_LocalAABB);
        else
            m_LocalAABB = m_WorldAABB;
    }
    else
    {
        m_LocalAABB = bounds;
        if (transform != nullptr)
            TransformAABB(m_LocalAABB, transform->GetLocalToWorldMatrix(), m_WorldAABB);
        else
            m_WorldAABB = m_LocalAABB;
    }
}

void LineRenderer::Render(int32_t, const VertexChannelBindings& bindings)
{
    // Capped because DrawLineStrip counts points in a signed 32-bit integer.
    const int32_t count = (int32_t)std::min<size_t>(m_Positions.size(), (size_t)std::numeric_limits<int32_t>::max());
    if (count < 2)
        return;
    dynamic_array<Vector3f> points(kMemTempAlloc);
    GameObject* go = GetGameObjectPtr();
    // Null means the stored points are used as they are, either because they are in world space
    // already or because there is no transform to apply.
    Transform* transform = m_UseWorldSpace || go == nullptr ? nullptr : go->QueryComponent<Transform>();
    if (transform != nullptr)
    {
        points.resize_uninitialized((size_t)count);
        for (int32_t i = 0; i < count; ++i)
            points[i] = transform->TransformPoint(m_Positions[i]);
    }
    DrawLineStrip(m_Parameters, transform != nullptr ? points.data() : m_Positions.data(), count, nullptr, *this,
                  bindings);
}

void LineRenderer::SetPosition(int32_t index, const Vector3f& position)
{
    SetRendererListMembership(true);
    // The sign is checked first, so the cast to size_t sees no negative index.
    if (index >= 0 && (size_t)index < m_Positions.size())
        m_Positions[index] = position;
    else
        ErrorString("LineRenderer.SetPosition index out of bounds!");
    BoundsChanged();
}

void LineRenderer::SetVertexCount(int32_t count)
{
    if (count < 0)
    {
        ErrorString("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!");
        count = 0;
    }
    SetRendererListMembership(true);
    m_Positions.resize_initialized((size_t)count, Vector3f(0, 0, 0));
    // The same rule as in PostLoad: a single point is kept but hidden, as it has no segment to
    // draw.
    SetVisible(count > 1);
    BoundsChanged();
}

// The stored points are not converted; the same numbers are read in the other space from now on,
// so the line may jump.
void LineRenderer::SetUseWorldSpace(bool world)
{
    m_UseWorldSpace = world;
    SetRendererListMembership(true);
    BoundsChanged();
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    BoundsChanged();
}

// Colours do not affect the boxes, so no bounds change is reported here, unlike in the other
// setters.
void LineRenderer::SetColors(const ColorRGBAf& start, const ColorRGBAf& end)
{
    m_Parameters.startColor = ColorRGBA32(LineColorByte(start.r), LineColorByte(start.g), LineColorByte(start.b), LineColorByte(start.a));
    m_Parameters.endColor = ColorRGBA32(LineColorByte(end.r), LineColorByte(end.g), LineColorByte(end.b), LineColorByte(end.a));
}
