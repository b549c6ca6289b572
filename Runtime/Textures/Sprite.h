#pragma once
// A 2D image asset: a rectangle of a texture, a pivot, a pixels-to-units scale and the ready-made
// mesh (positions in world units around the pivot, texture coordinates, 16-bit triangle indices)
// that sprite renderers draw without a mesh object.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

// The sprite's render mesh as stored ("m_RD").
struct SpriteStoredRenderData
{
    static const char* GetTypeString() { return "SpriteRenderData"; }

    PPtr<Texture2D> texture;
    dynamic_array<SpriteVertex> vertices{kMemSprites};
    dynamic_array<uint16_t> indices = dynamic_array<uint16_t>(kMemSprites);
    Rectf textureRect;
    Vector2f textureRectOffset{0.0f, 0.0f};
    uint32_t settingsRaw = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
    }
};

class Sprite : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    KAVRA_DECLARE_SERIALIZE(Sprite)

public:
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    // Waits for a batch the device may still read the mesh from.
    ~Sprite() override;

    const SpriteStoredRenderData& GetRenderData() const { return m_RD; }
    // Pointers into the stored mesh, as the device's batching takes them; empty (no indices and no
    // vertices) when the sprite has no index.
    SpriteRenderData GetDeviceRenderData() const;
    uint32_t GetIndexCount() const { return (uint32_t)m_RD.indices.size(); }
    uint32_t GetVertexCount() const { return m_RD.indices.empty() ? 0u : (uint32_t)m_RD.vertices.size(); }

    // The rectangle in local units around the pivot, 0.1 deep on each side of z = 0.
    AABB GetBounds() const;

    // Four vertices and six indices covering rect of the texture (W x H device texels) around the
    // pivot offset; the texture's device size gives the texture coordinates.
    static void GenerateQuadMesh(SpriteStoredRenderData& data, const Rectf& rect, const Vector2f& offset,
                                 float pixelsToUnits, int textureWidth, int textureHeight);
    // Rect, pivot (0..1 across the rectangle), scale and a quad mesh over the texture, whose device
    // size (textureWidth x textureHeight) gives the texture coordinates.
    void InitializeQuad(PPtr<Texture2D> texture, int textureWidth, int textureHeight, const Rectf& rect,
                        const Vector2f& pivot, float pixelsToUnits);

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }

    // A batch that reads the mesh on the device worker stores its fence here.
    void SetCurrentCPUFence(uint32_t fence)
    {
        m_CurrentCPUFence = fence;
        m_WaitOnCPUFence = true;
    }
    bool IsWaitingOnCPUFence() const { return m_WaitOnCPUFence; }
    uint32_t GetCurrentCPUFence() const { return m_CurrentCPUFence; }

private:
    // Stored meshes are untrusted: one whose indices name missing vertices keeps no indices (draws
    // nothing); a pixels-to-units scale that is not positive becomes 100.
    void ValidateRenderData();

    Rectf m_Rect;
    Vector2f m_Offset{0.0f, 0.0f};
    SpriteStoredRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    uint32_t m_CurrentCPUFence = 0;
    bool m_WaitOnCPUFence = false;
};

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    if (transfer.IsReading())
        ValidateRenderData();
}
