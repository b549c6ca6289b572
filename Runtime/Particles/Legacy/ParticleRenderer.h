#pragma once
// The renderer of the legacy particles (renderer type 5): how particles are drawn (billboards or
// stretched along their velocity, the size limit) and the flip-book animation over a grid of
// texture tiles. It draws the particles of a legacy emitter on its game object as one quad each,
// built in view space straight into the device's dynamic vertex buffer; it is visible while the
// emitter has particles and its bounds are the emitter's box padded by the largest particle size.
// Without an emitter it stays invisible, its bounds a zero box, and it leaves the renderers'
// update list.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Rendering/Renderer.h"

class ParticleEmitter;

// One corner as the draw writes it: view-space position, the fixed normal (0, 0, 1), colour and
// texture coordinate; channels 0 to 3 of the dynamic vertex buffer.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "legacy particle vertices are 36 bytes");
constexpr uint32_t kLegacyParticleChannels = 15; // position, normal, colour, uv0

class ParticleRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(ParticleRenderer)

public:
    // Lists of this many tiles or more are not kept: a million tiles is finer than any texture's
    // texels are worth, and a stored or scripted grid beyond it would allocate gigabytes.
    static constexpr int32_t kMaxUVTiles = 1 << 20;

    enum RenderMode : int32_t
    {
        kBillboard = 0,
        kStretched = 1,          // forwards along the velocity
        kSortedBillboard = 2,    // back to front
        kStretchedTail = 3,      // backwards along the velocity
        kHorizontalBillboard = 4, // in the emitter's x-z plane
        kVerticalBillboard = 5,  // upright, turned towards the camera
    };

    struct UVAnimation
    {
        static const char* GetTypeString() { return "UVAnimation"; }
        int32_t xTile = 1;
        int32_t yTile = 1;
        float cycles = 1.0f;

        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(xTile, "x Tile", 0x800);
            transfer.Transfer(yTile, "y Tile", 0x800);
            transfer.Transfer(cycles, "cycles", 0x800);
        }
    };

    ParticleRenderer(MemoryLabel label, ObjectCreationMode mode);

    // The defaults; the tile list is left as it is.
    void Reset() override;
    // The renderer's, then the tile list from the tile counts.
    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    // World matrix from the render transform (no scale kept); bounds from the emitter's box (with
    // the tails of mode 3) padded by its largest particle size.
    void UpdateTransformInfo() override;
    // Visible exactly while the emitter has particles; off the update list without an emitter.
    void UpdateSceneRegistration() override;
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;
    // The draw: returns the particles drawn (0 without an emitter, particles, a current camera or
    // a chunk). Mode 2 reorders the emitter's array back to front.
    int32_t RenderParticles(const VertexChannelBindings& bindings);
    // The game object's legacy emitter (class 88 or derived), or null.
    ParticleEmitter* GetEmitter();

    int32_t GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int32_t mode) { m_StretchParticles = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }

    int32_t GetUVAnimationXTile() const { return m_UVAnimation.xTile; }
    int32_t GetUVAnimationYTile() const { return m_UVAnimation.yTile; }
    float GetUVAnimationCycles() const { return m_UVAnimation.cycles; }
    // Values below 1 become 1; a changed count rebuilds the tile list.
    void SetUVAnimationXTile(int32_t tiles);
    void SetUVAnimationYTile(int32_t tiles);
    // Negative values are stored as 0.
    void SetUVAnimationCycles(float cycles);

    // The x Tile x y Tile rectangles of the grid (counts below 1 stored as 1), left to right, then
    // top row to bottom row; none for a single tile.
    void RebuildUVTiles();
    // A copy of count rectangles replaces the list; a negative count or one of kMaxUVTiles or more
    // leaves it empty.
    void SetUVTiles(const Rectf* tiles, int32_t count);
    const dynamic_array<Rectf>& GetUVTiles() const { return m_UVTiles; }

private:
    int32_t m_StretchParticles = 0;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_CameraVelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    UVAnimation m_UVAnimation;
    dynamic_array<Rectf> m_UVTiles{kMemParticles};
};

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", 0x800);
    transfer.Transfer(m_LengthScale, "m_LengthScale", 0x800);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    if (transfer.IsCurrentVersion())
        transfer.Transfer(m_UVAnimation, "UV Animation");
    else
    {
        // Objects stored before the tile record had one count, the columns of the flip-book.
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
    }
}
