#pragma once
// The renderer that draws one sprite tinted by a colour: the sprite's mesh goes straight from its
// render data into the device's dynamic vertex buffer, alone or in batches of up to 2048 indices;
// the sprite's texture reaches the shader as "_MainTex" through the renderer's property block.
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Textures/Sprite.h"

class SpriteRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(SpriteRenderer)

public:
    // Index total of one batch run.
    static constexpr uint32_t kMaxBatchIndices = 2048;
    // Vertex total of one batch run: what its 16-bit indices can name.
    static constexpr uint32_t kMaxBatchVertices = 65536;

    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);

    // The default material is looked up once the engine's graphics are up; the "m_Sprite" animation
    // binding is registered.
    static void InitializeClass();
    static void CleanupClass();
    // The built-in "Sprites-Default.mat", looked up at the first call after LoadDefaultSpriteMaterial
    // (the engine's start asks for it); null before that or when the resource is missing.
    static Material* GetDefaultSpriteMaterial();
    static void LoadDefaultSpriteMaterial();

    void PostLoad(int32_t mode) override;
    // One slot, the default sprite material.
    void SmartReset() override;
    void UpdateTransformInfo() override;
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;

    // A different sprite refreshes the bounds and the texture properties; the same one changes nothing.
    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    // Written directly, without further effects.
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    // "_MainTex" and "_MainTex_TexelSize" of the property block from the sprite's texture.
    void UpdateTextureProperties();

    // Runs of queued sprite draws of at most kMaxBatchIndices indices and kMaxBatchVertices vertices
    // (a larger sprite alone).
    static void RenderBatch(const BatchedDraw* draws, int32_t count, const VertexChannelBindings& bindings);

protected:
    AABB ComputeLocalBounds() override;

private:
    // The resolved sprite; null without one.
    Sprite* GetSpritePtr() const;

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
};

// The colour as the device takes it: to linear space first when rendering in linear space,
// clamped to bytes, red and blue swapped where the device asks for it.
ColorRGBA32 ConvertColorForDevice(const ColorRGBAf& color);

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
}
