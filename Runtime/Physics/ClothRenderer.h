#pragma once
// Draws the interactive cloth of its game object: the cloth's render buffers (already in world
// space) go into a dynamic device vertex buffer, refilled only when the simulation produced new
// results or the material asks for channels that were not uploaded. Pauses the cloth while no
// camera sees it.
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Rendering/Renderer.h"

class VBO;
class InteractiveCloth;

class ClothRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(ClothRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(ClothRenderer)

public:
    ClothRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ClothRenderer() override;

    // Every cloth renderer gives up its buffer before the graphics device is torn down and makes a
    // new one once the device is back.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void PostLoad(int32_t mode) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateTransformInfo() override;
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;

    bool GetPauseWhenNotVisible() const { return m_PauseWhenNotVisible; }
    void SetPauseWhenNotVisible(bool pause) { m_PauseWhenNotVisible = pause; }

    void CreateVertexBuffer();
    void ReleaseVertexBuffer();
    VBO* GetVertexBuffer() const { return m_VertexBuffer; }
    uint32_t GetUploadedChannels() const { return m_UploadedChannels; }
    uint32_t GetMissingChannels() const { return m_MissingChannels; }
    bool IsPausedByVisibility() const { return m_PausedByVisibility; }
    const AABB& GetClothBounds() const { return m_ClothBounds; }
    void UpdateBounds();

private:
    InteractiveCloth* GetCloth();
    void UploadVertexBuffer(uint32_t requested);

    VBO* m_VertexBuffer = nullptr;
    dynamic_array<uint8_t> m_Scratch;
    uint32_t m_UploadedChannels = 0;
    uint32_t m_MissingChannels = 0;
    AABB m_ClothBounds = AABB::zero;
    bool m_PausedByVisibility = false;
    bool m_ClothBoundsDirty = true;
    bool m_PauseWhenNotVisible = true;
};

template<class TransferFunction>
void ClothRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
}
