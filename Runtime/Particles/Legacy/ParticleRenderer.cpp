#include "Runtime/Particles/Legacy/ParticleRenderer.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleRenderer)

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererLegacyParticle, label, mode)
{
    SetVisible(false);
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = 0;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_CameraVelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    RebuildUVTiles();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = std::max(0.0f, m_MaxParticleSize);
    m_UVAnimation.xTile = std::max(1, m_UVAnimation.xTile);
    m_UVAnimation.yTile = std::max(1, m_UVAnimation.yTile);
    m_UVAnimation.cycles = std::max(0.0f, m_UVAnimation.cycles);
}

void ParticleRenderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        // Nothing is taken from the transform's scale: particles are sized on their own.
        m_InverseScale = 1.0f;
        if (Transform* transform = GetRenderTransform())
            m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
        else
        {
            m_WorldMatrix.SetIdentity();
            m_TransformType = kNoScale;
        }
    }
    if (m_BoundsDirty)
    {
        // No emitter holds particles for it: a zero box.
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        m_WorldAABB = m_LocalAABB;
    }
}

void ParticleRenderer::UpdateSceneRegistration()
{
    // Without an emitter there is nothing to refresh each frame.
    SetRendererListMembership(false);
    Super::UpdateSceneRegistration();
}

void ParticleRenderer::Render(int32_t, const VertexChannelBindings&)
{
    // Drawn from an emitter's particles; without one there is nothing to draw.
}

void ParticleRenderer::SetUVAnimationXTile(int32_t tiles)
{
    tiles = std::max(1, tiles);
    if (tiles == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = tiles;
    RebuildUVTiles();
}

void ParticleRenderer::SetUVAnimationYTile(int32_t tiles)
{
    tiles = std::max(1, tiles);
    if (tiles == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = tiles;
    RebuildUVTiles();
}

void ParticleRenderer::SetUVAnimationCycles(float cycles)
{
    m_UVAnimation.cycles = cycles < 0.0f ? 0.0f : cycles;
}

void ParticleRenderer::RebuildUVTiles()
{
    m_UVAnimation.xTile = std::max(1, m_UVAnimation.xTile);
    m_UVAnimation.yTile = std::max(1, m_UVAnimation.yTile);
    m_UVTiles.clear();
    const int64_t x = m_UVAnimation.xTile, y = m_UVAnimation.yTile;
    const int64_t count = x * y;
    // A grid too large to keep leaves no list, as SetUVTiles does.
    if (count == 1 || count >= kMaxUVTiles)
        return;
    m_UVTiles.resize_uninitialized((size_t)count);
    const float width = 1.0f / (float)x, height = 1.0f / (float)y;
    for (int64_t i = 0; i < count; ++i)
        m_UVTiles[(size_t)i] = Rectf((float)(i % x) * width, 1.0f - height - (float)(i / x) * height, width, height);
}

void ParticleRenderer::SetUVTiles(const Rectf* tiles, int32_t count)
{
    m_UVTiles.clear();
    if (tiles == nullptr || count <= 0 || count >= kMaxUVTiles)
        return;
    m_UVTiles.assign(tiles, tiles + count);
}
