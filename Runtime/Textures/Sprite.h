#pragma once
// A 2D image asset: a rectangle of a texture, a pivot, a pixels-to-units scale and the ready-made
// mesh (positions in world units around the pivot, texture coordinates, 16-bit triangle indices)
// that sprite renderers draw without a mesh object.
#include <cstdint>
#include <vector>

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

class Sprite;

// An immediate-draw renderer that draws a sprite for one frame; told (mode 0) when the sprite is
// being destroyed, after which it must not touch the sprite again.
class IntermediateSpriteUser
{
public:
    enum { kSpriteDeleted = 0 };
    IntermediateSpriteUser() = default;
    IntermediateSpriteUser(const IntermediateSpriteUser&) = delete;
    IntermediateSpriteUser& operator=(const IntermediateSpriteUser&) = delete;
    virtual ~IntermediateSpriteUser() { Unlink(); }
    virtual void OnSpriteNotify(int mode) = 0;

    void Unlink();
    bool IsLinked() const { return m_Sprite != nullptr; }

private:
    friend class Sprite;
    Sprite* m_Sprite = nullptr;
    IntermediateSpriteUser* m_Previous = nullptr;
    IntermediateSpriteUser* m_Next = nullptr;
};

// Outline and, optionally, the triangulated mesh of the opaque pixels of rect of the texture (its
// readable pixels), in world units around the pivot: points of paths, vertices and indices (reversed
// tessellator order), and the outline's bounds in block pixels (the block is rect clipped to the
// texture). Outputs are left untouched without a texture or pixels; a null output is skipped.
void GenerateSpriteMesh(const Texture2D* texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset,
                        float detail, int32_t alphaTolerance, bool holeDetection, uint32_t extrude, int32_t mode,
                        std::vector<dynamic_array<Vector2f>>* outlinePaths, dynamic_array<SpriteVertex>* vertices,
                        dynamic_array<uint16_t>* indices, Rectf* tightRect);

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
    // Rect, pivot (0..1 across the rectangle), scale and extrude over a texture (required); mesh type 1
    // on a rectangle of at least 32 x 32 of a texture that keeps its pixels gets the mesh of the
    // opaque pixels only, anything else the quad.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, uint32_t extrude,
                    int32_t meshType);
    // The quad form for writers whose texture is not loaded: its device size (textureWidth x
    // textureHeight) gives the texture coordinates.
    void InitializeQuad(PPtr<Texture2D> texture, int textureWidth, int textureHeight, const Rectf& rect,
                        const Vector2f& pivot, float pixelsToUnits);

    bool IsPacked() const { return (m_RD.settingsRaw & 1u) != 0; }
    // Outlines of the opaque pixels in world units around the pivot, for 2D polygon colliders; an
    // extrude below 0 uses the sprite's own.
    void GenerateOutlinePaths(float detail, int32_t alphaTolerance, bool holeDetection,
                              std::vector<dynamic_array<Vector2f>>& paths, int32_t extrude) const;

    // Immediate-draw users are told when the sprite goes away.
    void AddIntermediateUser(IntermediateSpriteUser& user);

    const Rectf& GetRect() const { return m_Rect; }
    uint32_t GetExtrude() const { return m_Extrude; }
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
    void WaitForDevice();
    void SetRectAndPivot(PPtr<Texture2D> texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                         uint32_t extrude);
    friend class IntermediateSpriteUser;
    IntermediateSpriteUser* m_Users = nullptr;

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
