/*
 * Copies a cloth's simulation results into one interleaved device vertex buffer and draws it. The
 * cloth's kit vertex counter is the shared signal: while it is nonzero, Render has new results to
 * copy, measure and upload, and clearing it marks them as taken. A mask of uploaded channels lets
 * an unchanged cloth be drawn again from the same buffer. The buffer pointer is null while there
 * is no device buffer, and Render then draws nothing. Visibility changes become counted pause
 * requests on the cloth, with a flag that pairs each resume with an earlier pause.
 */
#include "Runtime/Physics/ClothRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/InteractiveCloth.h"

KAVRA_IMPLEMENT_SERIALIZE(ClothRenderer)

namespace
{
// Bytes per channel, indexed by channel number. The listed sizes add up to 60, so even a vertex
// with all of them fits the 8-bit offset and stride of the upload layout. Colour is one packed
// component of 4 bytes; the others are 4-byte floats.
const uint32_t kChannelSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
const uint8_t kChannelDimensions[kVertexChannelCount] = {3, 3, 1, 2, 2, 4};

template<class Visit>
void ForEachClothRenderer(Visit visit)
{
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_ClothRenderer, &renderers, false);
    for (Object* object : renderers)
        visit(*static_cast<ClothRenderer*>(object));
}

// Has to run while the device still exists, because ReleaseVertexBuffer can hand the buffer back
// only to a live device.
void ReleaseBuffersBeforeDeviceTearDown()
{
    ForEachClothRenderer([](ClothRenderer& renderer) { renderer.ReleaseVertexBuffer(); });
}

// Buffers are remade only when the restore flags include vertex buffers. They start empty and are
// filled by a later Render.
void CreateBuffersAfterDeviceRestore(uint32_t flags)
{
    if ((flags & kGfxRestoreVertexBuffers) != 0)
        ForEachClothRenderer([](ClothRenderer& renderer) { renderer.CreateVertexBuffer(); });
}
} // namespace

ClothRenderer::ClothRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererCloth, label, mode) {}

ClothRenderer::~ClothRenderer()
{
    ReleaseVertexBuffer();
}

// The device callbacks are plain functions that look up the renderers when called, so a single
// registration serves them all. CleanupClass must remove the same two functions.
void ClothRenderer::InitializeClass()
{
    AddGfxDeviceTearDownCallback(&ReleaseBuffersBeforeDeviceTearDown);
    AddGfxDeviceRestoreCallback(&CreateBuffersAfterDeviceRestore);
}

void ClothRenderer::CleanupClass()
{
    RemoveGfxDeviceTearDownCallback(&ReleaseBuffersBeforeDeviceTearDown);
    RemoveGfxDeviceRestoreCallback(&CreateBuffersAfterDeviceRestore);
}

void ClothRenderer::Reset()
{
    Renderer::Reset();
    m_PauseWhenNotVisible = true;
}

// Looked up on each call and not cached, so the cloth may be added or removed at any time. Callers
// must handle null.
InteractiveCloth* ClothRenderer::GetCloth()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<InteractiveCloth*>(gameObject->QueryComponent(ClassID_InteractiveCloth))
                                 : nullptr;
}

void ClothRenderer::PostLoad(int32_t mode)
{
    Renderer::PostLoad(mode);
    CreateVertexBuffer();
}

// Releases any earlier buffer first, so it can be called repeatedly, as PostLoad and the device
// restore do. Without a device the pointer stays null.
void ClothRenderer::CreateVertexBuffer()
{
    ReleaseVertexBuffer();
    if (!IsGfxDevice())
        return;
    m_VertexBuffer = GetGfxDevice().CreateVBO();
    if (m_VertexBuffer != nullptr)
    {
        m_VertexBuffer->SetStreamUsage(0, kStreamModeDynamic);
        m_VertexBuffer->SetIndexUsageDynamic(true);
    }
    // The new buffer holds nothing yet; a zero mask makes the next Render that asks for any
    // channel upload again.
    m_UploadedChannels = 0;
    m_MissingChannels = 0;
}

// The pointer is cleared even when the device is gone, so no later call can use a buffer that
// belonged to it.
void ClothRenderer::ReleaseVertexBuffer()
{
    if (m_VertexBuffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteVBO(m_VertexBuffer);
    m_VertexBuffer = nullptr;
}

void ClothRenderer::UpdateBounds()
{
    InteractiveCloth* cloth = GetCloth();
    if (cloth != nullptr && cloth->GetSyncedVertexCount() > 0 && !cloth->GetRenderVertices().empty())
    {
        const dynamic_array<Vector3f>& vertices = cloth->GetRenderVertices();
        // Starting from the first vertex instead of the origin keeps the origin out of the box.
        // Vertices (1,0,0) and (3,2,0) give centre (2,1,0) and extents (1,1,0).
        m_ClothBounds = AABB(vertices[0], Vector3f::zero);
        const size_t n = std::min<size_t>(cloth->GetSyncedVertexCount(), vertices.size());
        for (size_t i = 0; i < n; ++i)
            m_ClothBounds.Encapsulate(vertices[i]);
    }
    else
        m_ClothBounds = AABB(Vector3f::zero, Vector3f::zero);
    BoundsChanged();
    m_ClothBoundsDirty = false;
}

void ClothRenderer::UpdateTransformInfo()
{
    // The vertices are already in world space.
    m_WorldMatrix.SetIdentity();
    m_TransformType = 0;
    m_InverseScale = 1.0f;
    // The render buffers are refreshed before UpdateBounds reads them. Clearing the counter here
    // does not lose the first upload: m_UploadedChannels starts at 0, so Render still fills the
    // buffer.
    if (m_ClothBoundsDirty)
    {
        if (InteractiveCloth* cloth = GetCloth())
        {
            cloth->UpdateRenderBuffers();
            cloth->ClearKitVertexCounter();
        }
        UpdateBounds();
    }
    m_WorldAABB = m_ClothBounds;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    // The local box is the world box brought into the transform's space without its scale; with no
    // transform the world box is used unchanged.
    if (transform != nullptr)
        TransformAABB(m_ClothBounds, transform->GetWorldToLocalMatrixNoScale(), m_LocalAABB);
    else
        m_LocalAABB = m_ClothBounds;
}

void ClothRenderer::Render(int32_t, const VertexChannelBindings& bindings)
{
    InteractiveCloth* cloth = GetCloth();
    if (cloth == nullptr || m_VertexBuffer == nullptr)
        return;
    // Both counts at zero mean that no results were copied and none are waiting, so there is
    // nothing to draw.
    if (cloth->GetSyncedVertexCount() == 0 && cloth->GetKitVertexCounter() == 0)
        return;
    const uint32_t requested = bindings.sourceMask & ((1u << kVertexChannelCount) - 1);
    const bool fresh = cloth->GetKitVertexCounter() != 0;
    // Any one of three reasons leads to an upload: a requested channel is not in the buffer, the
    // simulation has new results, or the device lost the contents.
    if ((requested & ~m_UploadedChannels) != 0 || fresh || m_VertexBuffer->VertexDataLost())
    {
        if (fresh)
        {
            cloth->UpdateRenderBuffers();
            cloth->ClearKitVertexCounter();
            UpdateBounds();
        }
        UploadVertexBuffer(requested);
    }
    GfxDevice& device = GetGfxDevice();
    ApplyCustomProperties(device);
    m_VertexBuffer->DrawVBO(bindings, 0, cloth->GetRenderIndexCount(), kPrimitiveTriangles, 0,
                            cloth->GetRenderVertexCount());
}

// Expects a cloth and a vertex buffer, both checked by Render. Requested channels the cloth cannot
// supply go into m_MissingChannels and are left out of the layout.
void ClothRenderer::UploadVertexBuffer(uint32_t requested)
{
    InteractiveCloth* cloth = GetCloth();
    const size_t n = cloth->GetRenderVertices().size();
    uint32_t available = (1u << kVertexChannelVertex) | (1u << kVertexChannelNormal) | (1u << kVertexChannelColor);
    // An optional channel counts only if it has one entry per render vertex; a shorter array would
    // be read past its end in the copy loop.
    if (cloth->GetUv0().size() == n)
        available |= 1u << kVertexChannelTexCoord0;
    if (cloth->GetUv1().size() == n)
        available |= 1u << kVertexChannelTexCoord1;
    if (cloth->GetTangents().size() == n)
        available |= 1u << kVertexChannelTangent;
    // A mesh without colours draws opaque white.
    dynamic_array<ColorRGBA32>& colors = cloth->GetColors();
    if (colors.size() != n)
        colors.resize_initialized(n, ColorRGBA32(255, 255, 255, 255));
    m_MissingChannels = requested & ~available;
    const uint32_t upload = requested & available;

    // Limited by both arrays, so the loop cannot run past the positions or normals even if the
    // cloth's count is larger.
    const uint32_t vertexCount =
        std::min<uint32_t>(cloth->GetRenderVertexCount(), (uint32_t)std::min<size_t>(n, cloth->GetRenderNormals().size()));
    VertexUploadData layout;
    uint32_t stride = 0;
    // Offsets follow ascending channel order. Position, normal and first texture coordinate get
    // offsets 0, 12 and 24 and a stride of 32; 100 such vertices take 3200 bytes.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if ((upload & (1u << c)) != 0)
        {
            layout.channels[c].stream = 0;
            layout.channels[c].offset = (uint8_t)stride;
            layout.channels[c].format = c == kVertexChannelColor ? kChannelFormatColor : kChannelFormatFloat;
            layout.channels[c].dimension = kChannelDimensions[c];
            stride += kChannelSizes[c];
        }
    layout.streams[0].channelMask = upload;
    layout.streams[0].offset = 0;
    layout.streams[0].stride = (uint8_t)stride;
    layout.vertexCount = vertexCount;
    layout.bufferSize = stride * vertexCount;
    // The device's vertex update takes the bytes with the layout: the channels are interleaved
    // into a block the renderer keeps, so a frame's upload allocates nothing.
    m_Scratch.resize_uninitialized((size_t)layout.bufferSize);
    const Vector3f* positions = cloth->GetRenderVertices().data();
    const Vector3f* normals = cloth->GetRenderNormals().data();
    uint8_t* out = m_Scratch.data();
    auto put = [&out](const void* source, size_t size) {
        std::memcpy(out, source, size);
        out += size;
    };
    // The writes must keep the order and sizes used for the offsets above, since put only appends
    // at the running pointer.
    for (uint32_t j = 0; j < vertexCount; ++j)
    {
        if ((upload & (1u << kVertexChannelVertex)) != 0)
            put(&positions[j], 12);
        if ((upload & (1u << kVertexChannelNormal)) != 0)
            put(&normals[j], 12);
        if ((upload & (1u << kVertexChannelColor)) != 0)
            put(&colors[j], 4);
        if ((upload & (1u << kVertexChannelTexCoord0)) != 0)
            put(&cloth->GetUv0()[j], 8);
        if ((upload & (1u << kVertexChannelTexCoord1)) != 0)
            put(&cloth->GetUv1()[j], 8);
        if ((upload & (1u << kVertexChannelTangent)) != 0)
            put(&cloth->GetTangents()[j], 16);
    }
    layout.buffer = m_Scratch.data();
    m_VertexBuffer->SetStreamUsage(0, kStreamModeWritePersist);
    m_VertexBuffer->UpdateVertexData(layout);
    // If the stream does not report the stride just laid out, the indices are not sent and
    // m_UploadedChannels keeps its old value. An upload of zero vertices skips this test.
    if (m_VertexBuffer->GetStream(0).stride != stride && vertexCount != 0)
        return;

    IndexUploadData indices;
    indices.indices = cloth->GetRenderIndices().data();
    indices.indexCount = std::min<uint32_t>(cloth->GetRenderIndexCount(), (uint32_t)cloth->GetRenderIndices().size());
    indices.primitiveKindMask = 1u << kPrimitiveTriangles;
    m_UploadedChannels = upload;
    m_VertexBuffer->UpdateIndexData(indices);
}

// The flag is set only when a cloth received the request. Requests are counted, so a second one
// without its own resume would leave the cloth paused.
void ClothRenderer::RendererBecameInvisible()
{
    Renderer::RendererBecameInvisible();
    if (!m_PauseWhenNotVisible || m_PausedByVisibility)
        return;
    if (InteractiveCloth* cloth = GetCloth())
    {
        m_PausedByVisibility = true;
        cloth->SetSuspended(true);
    }
}

// Tests the flag and not the option, so a pause made earlier still ends if m_PauseWhenNotVisible
// was switched off in the meantime.
void ClothRenderer::RendererBecameVisible()
{
    Renderer::RendererBecameVisible();
    if (!m_PausedByVisibility)
        return;
    m_PausedByVisibility = false;
    if (InteractiveCloth* cloth = GetCloth())
        cloth->SetSuspended(false);
}
