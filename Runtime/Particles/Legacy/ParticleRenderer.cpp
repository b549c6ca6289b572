/*
 * Draws an emitter's particles as quads and works out the bounds that enclose them. Scene
 * registration shows the renderer while the emitter has particles and asks for new bounds, which
 * the transform update builds from the emitter's info record. A draw gathers its camera and
 * emitter inputs once, may reorder the emitter's own array, and writes four corners per particle
 * into the dynamic vertex buffer. The corners are already in view space, so the view matrix is set
 * to identity for the draw and put back afterwards. Texture tiles are kept as a list from which
 * each particle picks by its age.
 */
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleRenderer)

namespace
{
// Half the diagonal of a unit square: how far a particle's quad can reach past its centre.
constexpr float kQuadHalfDiagonal = 0.70710677f;
// Compared with squared lengths, so it stands for a length of about 0.0032. It serves both the
// particle's speed and the stretched quad's extent across the view.
constexpr float kStretchMinSqrSpeed = 0.00001f;

// Sort keys of every draw, grown to the largest particle count seen.
dynamic_array<float>& LegacySortKeys()
{
    // One buffer shared by every renderer's draw, so two sorts must not run at the same time. Its
    // contents mean nothing once a sort has returned.
    static dynamic_array<float> s_Keys(kMemParticles);
    return s_Keys;
}

// The size limit at a view depth: depth x scale for a perspective camera, the constant for an
// orthographic one (the other term is 0).
struct LegacySizeLimit
{
    float scale = 0.0f;
    float constant = 0.0f;
    // Points in front of the camera have a negative view z, so the perspective scale is negative
    // too and the product is positive. With scale -0.5 and z -10 the limit is 5, and a particle of
    // size 8 gets a half size of 2.5.
    float HalfSize(float viewZ, float size) const { return std::min(size, viewZ * scale + constant) * 0.5f; }
};

// Filled once per draw and only read by the corner helpers, so whatever depends on the camera or
// the renderer is not worked out again for each particle.
struct LegacyDrawInputs
{
    Matrix4x4f M;               // particle space to view space
    Vector3f cameraVelocity;    // in particle space
    LegacySizeLimit limit;
    Vector3f axis1, axis2;      // modes 4 and 5
    // Borrowed from the renderer's tile list, so that list must not change while the draw is using
    // it.
    const Rectf* tiles = nullptr;
    uint32_t tileCount = 0;
    float frames = 0.0f;
    float lengthScale = 2.0f, velocityScale = 0.0f, cameraVelocityScale = 0.0f;
    bool swapRedBlue = false;
};

// Moves a view-space point across the view and leaves its depth alone, which keeps the quad facing
// the camera.
inline Vector3f OffsetXY(const Vector3f& p, float x, float y)
{
    return Vector3f(p.x + x, p.y + y, p.z);
}

// Frame from the share of the particle's life gone, or the whole texture without a table.
inline Rectf LegacyFrameRect(const LegacyDrawInputs& in, const EmitterParticle& particle)
{
    if (in.tileCount == 0)
        return Rectf(0, 0, 1, 1);
    // A start energy of 0 gives an infinite share (frame 0); NaN counts as 0.
    float t = particle.energy / particle.startEnergy;
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    // With 4 tiles, one cycle and energy 1.5 out of 2, t is 0.75 and 0.25 x 4 gives tile 1. At
    // energy 0 the product reaches 4, and the remainder brings it back to tile 0 instead of
    // reading past the list.
    const uint32_t frame = (uint32_t)((1.0f - t) * in.frames) % in.tileCount;
    return in.tiles[frame];
}

inline void WriteLegacyCorners(LegacyParticleVertex* out, const Vector3f q[4], ColorRGBA32 color, const Rectf& r)
{
    // The corners must arrive as top left, top right, bottom right, bottom left; v grows upwards,
    // so the first two take the tile's upper edge.
    const float us[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
    const float vs[4] = {r.y + r.height, r.y + r.height, r.y, r.y};
    for (int k = 0; k < 4; ++k)
    {
        out[k].position = q[k];
        // In view space +z points back towards the viewer, so every quad has the same normal
        // whatever its shape.
        out[k].normal = Vector3f(0, 0, 1);
        out[k].color = color;
        out[k].u = us[k];
        out[k].v = vs[k];
    }
}

// The stretched modes' length factor: the velocity relative to the camera's share, and
// velocityScale + lengthScale x size / speed (0 when it does not move).
inline float LegacyStretchFactor(const LegacyDrawInputs& in, const EmitterParticle& particle, Vector3f& u)
{
    u = particle.velocity - in.cameraVelocity * in.cameraVelocityScale;
    const float sqr = SqrMagnitude(u);
    // The caller multiplies u by this factor, so the drawn length is speed x velocityScale +
    // lengthScale x size. With speed 4, scales 0.1 and 2 and size 0.5 the factor is 0.35 and the
    // length 1.4.
    return sqr > kStretchMinSqrSpeed ? in.velocityScale + in.lengthScale * particle.size / std::sqrt(sqr) : 0.0f;
}

// The mode must already be reduced to one of the shapes below; any other value is drawn as a
// camera-facing square. The rotated flag has no effect on the two stretched shapes.
void LegacyParticleCorners(const LegacyDrawInputs& in, int32_t mode, bool rotated, const EmitterParticle& particle, Vector3f q[4])
{
    const Vector3f& p = particle.position;
    const float s = particle.size;
    switch (mode)
    {
    // The quad runs from the particle forwards along its motion, with its width laid across the
    // projected direction.
    case ParticleRenderer::kStretched:
    {
        Vector3f u;
        const float k = LegacyStretchFactor(in, particle, u);
        const Vector3f H = in.M.MultiplyPoint3(p);
        const Vector3f T = in.M.MultiplyPoint3(p + u * k);
        float dx = T.x - H.x, dy = T.y - H.y;
        const float sqr = dx * dx + dy * dy;
        // A particle moving straight along the view has almost no extent on screen, so the x axis
        // stands in as direction and nothing is divided by a length near 0.
        if (sqr >= kStretchMinSqrSpeed)
        {
            const float inv = 1.0f / std::sqrt(sqr);
            dx *= inv, dy *= inv;
        }
        else
            dx = 1.0f, dy = 0.0f;
        const float h = in.limit.HalfSize(T.z, s);
        // The unit direction turned by a quarter and scaled to the half width; adding and
        // subtracting it at both ends gives the two long sides.
        const float ox = -dy * h, oy = dx * h;
        q[0] = OffsetXY(H, ox, oy), q[1] = OffsetXY(T, ox, oy), q[2] = OffsetXY(T, -ox, -oy), q[3] = OffsetXY(H, -ox, -oy);
        return;
    }
    // Here the second end lies behind the particle, against its motion, and the width is laid at
    // right angles to both the tail and the line from the eye.
    case ParticleRenderer::kStretchedTail:
    {
        Vector3f u;
        const float k = LegacyStretchFactor(in, particle, u);
        const Vector3f H = in.M.MultiplyPoint3(p);
        const Vector3f T = in.M.MultiplyPoint3(p - u * k);
        const Vector3f D = H - T;
        // x and y of H x D: across the tail as the eye sees it.
        float gx = D.z * H.y - D.y * H.z, gy = D.x * H.z - H.x * D.z;
        const float h = in.limit.HalfSize(T.z, s);
        // The length is 0 for a particle at rest, or one whose tail points straight at the eye.
        // Its corners then fall together on the two ends, giving a quad without area and no
        // division by 0.
        const float length = std::sqrt(gx * gx + gy * gy);
        if (length > 0.0f)
            gx *= h / length, gy *= h / length;
        else
            gx = gy = 0.0f;
        q[0] = OffsetXY(H, gx, gy), q[1] = OffsetXY(T, gx, gy), q[2] = OffsetXY(T, -gx, -gy), q[3] = OffsetXY(H, -gx, -gy);
        return;
    }
    // The corners are placed along the two axes in particle space and transformed one by one,
    // because this quad lies in a fixed plane and does not turn to face the camera.
    case ParticleRenderer::kHorizontalBillboard:
    {
        const Vector3f P = in.M.MultiplyPoint3(p);
        if (rotated)
        {
            const float h = in.limit.HalfSize(P.z, s);
            const float c = std::cos(particle.rotation), n = std::sin(particle.rotation);
            const Vector3f a = (in.axis1 * c + in.axis2 * n) * h;
            const Vector3f b = (in.axis2 * c - in.axis1 * n) * h;
            q[0] = in.M.MultiplyPoint3(p + a), q[1] = in.M.MultiplyPoint3(p + b);
            q[2] = in.M.MultiplyPoint3(p - a), q[3] = in.M.MultiplyPoint3(p - b);
        }
        else
        {
            // The square reaches half a diagonal nearer than its centre.
            const float h = in.limit.HalfSize(P.z - kQuadHalfDiagonal * s, s);
            const Vector3f a = in.axis1 * h, b = in.axis2 * h;
            q[0] = in.M.MultiplyPoint3(p - a + b), q[1] = in.M.MultiplyPoint3(p + a + b);
            q[2] = in.M.MultiplyPoint3(p + a - b), q[3] = in.M.MultiplyPoint3(p - a - b);
        }
        return;
    }
    default:
    {
        const Vector3f P = in.M.MultiplyPoint3(p);
        const float h = in.limit.HalfSize(P.z, s);
        if (rotated)
        {
            // At angle 0 this gives the same four corners as the branch below, so an unrotated
            // particle may take either path. At 90 degrees the first corner moves from top left to
            // top right, so positive angles turn clockwise on screen.
            const float c = std::cos(particle.rotation) * h, n = std::sin(particle.rotation) * h;
            q[0] = OffsetXY(P, n - c, c + n), q[1] = OffsetXY(P, c + n, c - n);
            q[2] = OffsetXY(P, c - n, -c - n), q[3] = OffsetXY(P, -c - n, n - c);
        }
        else
            q[0] = OffsetXY(P, -h, h), q[1] = OffsetXY(P, h, h), q[2] = OffsetXY(P, h, -h), q[3] = OffsetXY(P, -h, -h);
        return;
    }
    }
}

// One adjacent-exchange pass over the view depths (row 2 of M, no translation), farthest first;
// the order stays in the array, so a steady scene is already in order by the next frame.
void SortLegacyBackToFront(ParticleArray& particles, const Matrix4x4f& M)
{
    const size_t count = particles.size();
    dynamic_array<float>& keys = LegacySortKeys();
    // The buffer only grows, so entries beyond count may be left from a larger draw; the loops
    // below stop at count.
    if (keys.size() < count)
        keys.resize_uninitialized(count);
    // The translation would add the same amount to every key and cannot change their order, so it
    // is left out.
    const float m0 = M.Get(2, 0), m1 = M.Get(2, 1), m2 = M.Get(2, 2);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = particles[i].position;
        keys[i] = m0 * p.x + m1 * p.y + m2 * p.z;
    }
    size_t i = 0;
    // One call need not finish the order: keys -1, -2, -3 become -2, -3, -1, and the next draw
    // goes on from there. Writing i + 1 < count also avoids count - 1, which would wrap for an
    // empty array.
    while (i + 1 < count)
    {
        if (keys[i] > keys[i + 1])
        {
            // Key and particle move together, so that keys[i] still belongs to particles[i] at the
            // next comparison.
            std::swap(keys[i], keys[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            if (i > 0)
                --i;
        }
        ++i;
    }
}
} // namespace

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererLegacyParticle, label, mode)
{
    // Hidden until scene registration finds particles on the emitter.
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
    // The tiles are derived from the grid fields, so they can only be built once those have been
    // loaded.
    RebuildUVTiles();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // With the constant as first argument std::max also turns NaN into 0, as the comparison is
    // then false.
    m_MaxParticleSize = std::max(0.0f, m_MaxParticleSize);
    m_UVAnimation.xTile = std::max(1, m_UVAnimation.xTile);
    m_UVAnimation.yTile = std::max(1, m_UVAnimation.yTile);
    m_UVAnimation.cycles = std::max(0.0f, m_UVAnimation.cycles);
}

ParticleEmitter* ParticleRenderer::GetEmitter()
{
    // Looked up on every call and not stored, so callers must handle null each time. The class id
    // is that of the abstract base, so the emitter found is one of its subclasses.
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<ParticleEmitter*>(go->QueryComponent(ClassID_ParticleEmitter)) : nullptr;
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform* transform = GetRenderTransform();
    if (m_TransformDirty)
    {
        // Nothing is taken from the transform's scale: particles are sized on their own.
        m_InverseScale = 1.0f;
        if (transform != nullptr)
            m_TransformType = transform->CalculateTransformMatrix(m_WorldMatrix);
        else
        {
            m_WorldMatrix.SetIdentity();
            m_TransformType = kNoScale;
        }
    }
    // The bounds have their own flag because particles move while the transform stands still.
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
    {
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        m_WorldAABB = m_LocalAABB;
        return;
    }
    const ParticleEmitterInfo& info = emitter->GetInfo();
    // A copy, since the tails and the padding below must not grow the emitter's own box.
    MinMaxAABB box = info.aabb;
    if (m_StretchParticles == kStretchedTail)
    {
        for (const EmitterParticle& particle : emitter->GetParticles())
        {
            // The box covers particle positions, so each tail's far end is added as well. A
            // particle below the speed threshold has no tail and needs nothing more.
            const float sqr = SqrMagnitude(particle.velocity);
            if (sqr > kStretchMinSqrSpeed)
                box.Encapsulate(particle.position -
                                particle.velocity * (m_LengthScale * particle.size / std::sqrt(sqr) + m_VelocityScale));
        }
    }
    // An emitter without particles has an empty box: a zero box at the transform instead of
    // infinite extents.
    if (!box.IsValid())
        box = MinMaxAABB(Vector3f::zero, Vector3f::zero);
    else
    {
        // The box encloses centres only, so it grows by the reach of the largest quad: a largest
        // size of 2 adds about 1.41 on every side.
        const float pad = info.maxParticleSize * kQuadHalfDiagonal;
        box.m_Min -= Vector3f(pad, pad, pad);
        box.m_Max += Vector3f(pad, pad, pad);
    }
    const AABB padded(box);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
    // The box is in the space the particles are simulated in, so one of the two bounds is a plain
    // copy and the other is converted. Only position and rotation take part, matching the
    // scale-free matrix used for drawing.
    if (info.useWorldSpace)
    {
        m_WorldAABB = padded;
        InverseTransformAABBByPosRot(padded, position, rotation, m_LocalAABB);
    }
    else
    {
        m_LocalAABB = padded;
        TransformAABBByPosRot(padded, position, rotation, m_WorldAABB);
    }
}

void ParticleRenderer::UpdateSceneRegistration()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        // Particles move and die between frames, so the bounds are asked for again on every pass
        // that finds any.
        const bool any = !emitter->GetParticles().empty();
        SetVisible(any);
        if (any)
            BoundsChanged();
    }
    else
        SetRendererListMembership(false); // nothing to refresh each frame
    Super::UpdateSceneRegistration();
}

void ParticleRenderer::Render(int32_t, const VertexChannelBindings& bindings)
{
    RenderParticles(bindings);
}

// Returns the number of particles drawn, or 0 without an emitter, particles, a current camera or
// room in the vertex buffer.
int32_t ParticleRenderer::RenderParticles(const VertexChannelBindings& bindings)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
        return 0;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return 0;
    ParticleArray& particles = emitter->GetParticles();
    const ParticleEmitterInfo& info = emitter->GetInfo();
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f V = device.GetViewMatrix();

    LegacyDrawInputs in;
    in.cameraVelocity = camera->GetVelocity();
    Transform* transform = GetRenderTransform();
    if (info.useWorldSpace || transform == nullptr)
        in.M = V;
    else
    {
        Matrix4x4f placement;
        transform->GetLocalToWorldMatrixNoScale(placement);
        MultiplyMatrices4x4(V, placement, in.M);
        // The camera's velocity is subtracted from particle velocities, so it must be turned into
        // the same local space as they are.
        in.cameraVelocity = transform->InverseTransformDirection(in.cameraVelocity);
    }
    const float nearPlane = camera->GetNear();
    // m_MaxParticleSize is a share of the view's width, which grows with depth under perspective.
    // With near plane 0.5, width 1 and share 0.25 the scale is -0.5: at depth 10 the view is 20
    // wide and the limit is 5. A near plane of 0 gives a limit of 0 and not a division by 0.
    const float width = CameraViewWidthAtDepth(*camera, nearPlane);
    if (camera->GetOrthographic())
        in.limit.constant = width * m_MaxParticleSize;
    else
        in.limit.scale = nearPlane != 0.0f ? -width * m_MaxParticleSize / nearPlane : 0.0f;

    const int32_t stored = m_StretchParticles;
    // Two stored modes borrow another mode's corners: the sorted one differs only by its sort and
    // the vertical one only by its axes. The stored value is therefore kept for those two tests.
    int32_t mode = stored == kSortedBillboard ? kBillboard : stored == kVerticalBillboard ? kHorizontalBillboard : stored;
    // Values the draw has no shape for are drawn as camera-facing squares.
    if (mode < kBillboard || mode > kVerticalBillboard)
        mode = kBillboard;
    in.axis1 = Vector3f(1, 0, 0);
    in.axis2 = Vector3f(0, 0, 1);
    if (stored == kVerticalBillboard)
    {
        Transform* cameraTransform = camera->GetGameObjectPtr() != nullptr
                                         ? static_cast<Transform*>(camera->GetGameObjectPtr()->QueryComponentExactType(ClassID_Transform))
                                         : nullptr;
        const Vector3f f = cameraTransform != nullptr ? RotateVectorByQuat(cameraTransform->GetRotation(), Vector3f(0, 0, 1))
                                                      : Vector3f(0, 0, 1);
        // A horizontal direction at right angles to the camera's forward; forward (0, 0, 1) gives
        // (1, 0, 0). Looking straight up or down leaves no such direction, so the axis becomes
        // zero and the quads have no width.
        const Vector3f across(f.z, 0.0f, -f.x);
        const float length = Magnitude(across);
        in.axis1 = length > 0.00001f ? across / length : Vector3f::zero;
        in.axis2 = Vector3f(0, 1, 0);
    }

    if (stored == kSortedBillboard)
        SortLegacyBackToFront(particles, in.M);

    const size_t count = particles.size();
    const uint32_t vertexCount = (uint32_t)(count * 4);
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    // Nothing has been committed and the view matrix is still unchanged here, so leaving needs no
    // undoing.
    if (!vbo.ReserveChunk(kLegacyParticleChannels, vertexCount, 0, kDrawQuads, &memory, nullptr) || memory == nullptr)
        return 0;

    in.tiles = m_UVTiles.data();
    in.tileCount = (uint32_t)m_UVTiles.size();
    // Kept below 2^32 (and NaN at 0) so that the frame stays a defined unsigned value.
    const float product = (float)in.tileCount * m_UVAnimation.cycles;
    // Fractions of a frame are dropped: 3 tiles over 1.5 cycles give 4.5, kept as 4.
    in.frames = product > 0.0f ? (float)(uint32_t)std::min(product, 4294967040.0f) : 0.0f;
    in.lengthScale = m_LengthScale;
    in.velocityScale = m_VelocityScale;
    in.cameraVelocityScale = m_CameraVelocityScale;
    in.swapRedBlue = GetGraphicsCaps().swapVertexColorRedBlue;

    LegacyParticleVertex* out = static_cast<LegacyParticleVertex*>(memory);
    bool rotated = false;
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const EmitterParticle& particle = particles[i];
        // Once a rotated particle turns up, the rest of the draw uses the rotated corners too.
        if (particle.rotation != 0.0f && (mode == kBillboard || mode == kHorizontalBillboard))
            rotated = true;
        Vector3f q[4];
        LegacyParticleCorners(in, mode, rotated, particle, q);
        // A copy, so exchanging red and blue for the device does not alter the emitter's particle.
        ColorRGBA32 color = particle.color;
        if (in.swapRedBlue)
            std::swap(color.r, color.b);
        WriteLegacyCorners(out, q, color, LegacyFrameRect(in, particle));
    }
    vbo.CommitChunk(vertexCount, 0);

    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    if (GetCustomProperties() != nullptr)
        ApplyCustomProperties(device);
    vbo.DrawChunk(bindings);
    // Later draws rely on the camera's view matrix, so it must be put back before returning.
    device.SetViewMatrix(V);
    return (int32_t)count;
}

void ParticleRenderer::SetUVAnimationXTile(int32_t tiles)
{
    tiles = std::max(1, tiles);
    // Compared after clamping, so 0 or -3 counts as 1. An unchanged value leaves the list alone,
    // even one given through SetUVTiles; a new value replaces it with a grid.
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
    // Cycles enter only when a draw multiplies them by the tile count, so the list needs no
    // rebuild. At 0 every particle stays on the first tile.
    m_UVAnimation.cycles = cycles < 0.0f ? 0.0f : cycles;
}

void ParticleRenderer::RebuildUVTiles()
{
    m_UVAnimation.xTile = std::max(1, m_UVAnimation.xTile);
    m_UVAnimation.yTile = std::max(1, m_UVAnimation.yTile);
    m_UVTiles.clear();
    // Multiplied in 64 bits: a grid of 100000 x 100000 would overflow 32 bits and could slip under
    // the limit below.
    const int64_t x = m_UVAnimation.xTile, y = m_UVAnimation.yTile;
    const int64_t count = x * y;
    // A single tile is the whole texture, which is what an empty list already means to the draw.
    if (count == 1)
        return;
    // A grid too large to keep leaves no list, as SetUVTiles does: the whole texture is drawn.
    if (count >= kMaxUVTiles)
    {
        ErrorStringObjectFormat(GetInstanceID(),
                                "Particle renderer: a texture grid of %d x %d tiles is too large; the whole texture is used",
                                (int)m_UVAnimation.xTile, (int)m_UVAnimation.yTile);
        return;
    }
    m_UVTiles.resize_uninitialized((size_t)count);
    const float width = 1.0f / (float)x, height = 1.0f / (float)y;
    // Tiles run left to right from the top row down. In a 4 x 2 grid tile 5 is column 1 of row 1:
    // x 0.25, y 1 - 0.5 - 0.5 = 0, size 0.25 x 0.5.
    for (int64_t i = 0; i < count; ++i)
        m_UVTiles[(size_t)i] = Rectf((float)(i % x) * width, 1.0f - height - (float)(i / x) * height, width, height);
}

void ParticleRenderer::SetUVTiles(const Rectf* tiles, int32_t count)
{
    // Cleared before the checks, so a refused list leaves the whole texture in use and not the old
    // tiles. For the same reason the caller's pointer must not point into m_UVTiles.
    m_UVTiles.clear();
    if (tiles == nullptr || count <= 0 || count >= kMaxUVTiles)
        return;
    // The grid fields stay as they were, so the next RebuildUVTiles replaces these rectangles.
    m_UVTiles.assign(tiles, tiles + count);
}
