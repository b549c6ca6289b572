#include "Runtime/Textures/Sprite.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(Sprite)

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_Rect = Rectf(0, 0, 0, 0);
    m_RD.textureRect = Rectf(0, 0, 0, 0);
}

Sprite::~Sprite()
{
    if (m_WaitOnCPUFence && IsGfxDevice())
        GetGfxDevice().WaitOnCpuFence(m_CurrentCPUFence);
    m_WaitOnCPUFence = false;
}

SpriteRenderData Sprite::GetDeviceRenderData() const
{
    SpriteRenderData data;
    if (m_RD.indices.empty())
        return data;
    data.vertices = m_RD.vertices.data();
    data.vertexCount = (uint32_t)m_RD.vertices.size();
    data.indices = m_RD.indices.data();
    data.indexCount = (uint32_t)m_RD.indices.size();
    return data;
}

AABB Sprite::GetBounds() const
{
    const float ppu = m_PixelsToUnits;
    const float cx = -m_Offset.x / ppu, cy = -m_Offset.y / ppu;
    const float x0 = cx - m_Rect.width * 0.5f / ppu, x1 = cx + m_Rect.width * 0.5f / ppu;
    const float y0 = cy - m_Rect.height * 0.5f / ppu, y1 = cy + m_Rect.height * 0.5f / ppu;
    const Vector3f lo(std::min(x0, x1), std::min(y0, y1), -0.1f), hi(std::max(x0, x1), std::max(y0, y1), 0.1f);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void Sprite::GenerateQuadMesh(SpriteStoredRenderData& data, const Rectf& rect, const Vector2f& offset,
                              float pixelsToUnits, int textureWidth, int textureHeight)
{
    const float w = (float)std::max(textureWidth, 1), h = (float)std::max(textureHeight, 1);
    const float s = 1.0f / pixelsToUnits;
    const float uMin = rect.x / w, vMin = rect.y / h;
    const float uMax = (rect.x + rect.width) / w, vMax = (rect.y + rect.height) / h;
    const float hw = rect.width * 0.5f * s, hh = rect.height * 0.5f * s;
    const float ox = offset.x * s, oy = offset.y * s;
    data.vertices.resize_uninitialized(4);
    data.vertices[0] = SpriteVertex{-hw - ox, hh - oy, 0, uMin, vMax};
    data.vertices[1] = SpriteVertex{hw - ox, hh - oy, 0, uMax, vMax};
    data.vertices[2] = SpriteVertex{-hw - ox, -hh - oy, 0, uMin, vMin};
    data.vertices[3] = SpriteVertex{hw - ox, -hh - oy, 0, uMax, vMin};
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    data.indices.assign(kQuad, kQuad + 6);
}

void Sprite::InitializeQuad(PPtr<Texture2D> texture, int textureWidth, int textureHeight, const Rectf& rect,
                            const Vector2f& pivot, float pixelsToUnits)
{
    // A batch on the device worker may still read the mesh about to be replaced.
    if (m_WaitOnCPUFence && IsGfxDevice())
        GetGfxDevice().WaitOnCpuFence(m_CurrentCPUFence);
    m_WaitOnCPUFence = false;
    m_Rect = rect;
    m_Offset = Vector2f((rect.width * pivot.x + rect.x) - (rect.width * 0.5f + rect.x),
                        (rect.height * pivot.y + rect.y) - (rect.height * 0.5f + rect.y));
    m_PixelsToUnits = pixelsToUnits;
    m_RD.texture = texture;
    GenerateQuadMesh(m_RD, m_Rect, m_Offset, pixelsToUnits, textureWidth, textureHeight);
    m_RD.textureRect = m_Rect;
    m_RD.textureRectOffset = Vector2f(0, 0);
}

void Sprite::ValidateRenderData()
{
    if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
    {
        ErrorStringFormat("Sprite '%s' has pixels-to-units %g; 100 is used", GetName(), (double)m_PixelsToUnits);
        m_PixelsToUnits = 100.0f;
    }
    const size_t vertexCount = m_RD.vertices.size();
    bool valid = true;
    for (size_t i = 0; valid && i < m_RD.indices.size(); ++i)
        valid = m_RD.indices[i] < vertexCount;
    if (valid)
        return;
    ErrorStringFormat("Sprite '%s' has indices that name vertices it lacks (%u vertices); it draws nothing",
                      GetName(), (unsigned)std::min<size_t>(vertexCount, UINT32_MAX));
    m_RD.indices.clear();
}
