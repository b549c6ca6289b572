/*
 * Turns the particles of a system, and of the child systems drawn with it, into camera-facing or
 * axis-aligned quads or transformed meshes, and draws them through the dynamic vertex buffer.
 * RenderBatched packs entries into groups of at most one quad chunk; RenderBatchGroup reserves the
 * memory and has RenderSystem fill it entry by entry. Called without a destination, RenderSystem
 * reserves and draws its own chunks instead. It picks the particles, sorts them, works out colours
 * and sizes, fills ParticleRenderParams and then runs one generator. Quad corners are written in
 * view space, so quads are drawn under an identity view matrix and the real one is put back
 * afterwards.
 */
#include "Runtime/Particles/ParticleSystemGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemCurves.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"

namespace
{
// Sort keys are integers, so depths and ages are scaled before truncation. Differences below
// 1/40000 can fall into the same key, and magnitudes above about 53687 hit the clamp in
// ComputeSortKeys.
constexpr float kSortKeyScale = 40000.0f;
// Added to the particle's seed, so that the mesh choice has a draw of its own and stays the same
// from frame to frame.
constexpr uint32_t kMeshChoiceRandomOffset = 0xBC524E5Fu;
constexpr size_t kStackSortKeys = 248; // below 1992 bytes

// A null object gives null, so callers can chain the lookup and test only the final result.
ParticleSystem* SystemOf(GameObject* go)
{
    return go != nullptr ? static_cast<ParticleSystem*>(go->QueryComponent(ClassID_ParticleSystem)) : nullptr;
}

// The hierarchy walks below stop at a child for which this holds: neither its particles nor those
// of systems under it join the root's draw.
bool HasOwnRenderer(GameObject* go)
{
    return go != nullptr && go->QueryComponent(ClassID_ParticleSystemRenderer) != nullptr;
}

Transform* TransformOf(GameObject* go)
{
    return go != nullptr ? static_cast<Transform*>(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
}

// Visits direct children only; the visitors recurse by calling their own function again. A child
// without a particle system is passed over together with everything below it, so a plain object
// between two systems cuts the lower one off.
template<class Visit>
void ForEachChildSystem(ParticleSystem& system, Visit visit)
{
    Transform* transform = TransformOf(system.GetGameObjectPtr());
    if (transform == nullptr)
        return;
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        if (ParticleSystem* childSystem = child != nullptr ? SystemOf(child->GetGameObjectPtr()) : nullptr)
            visit(*childSystem);
    }
}

// Works on its own copy, so the stored colour keeps its channel order and can be drawn again.
inline ColorRGBA32 VertexColor(ColorRGBA32 c, bool swapRedBlue)
{
    if (swapRedBlue)
        std::swap(c.r, c.b);
    return c;
}

inline Vector3f XY(float x, float y)
{
    return Vector3f(x, y, 0.0f);
}

// The four corners of one particle; the corner directions are view-space vectors.
inline void WriteQuad(ParticleQuadVertex* out, const Vector3f corners[4], const Vector3f normals[4], ColorRGBA32 color,
    const ParticleSheetCoords& uv)
{
    // The order is top left, top right, bottom right, bottom left of the tile. A generator must
    // hand over its corners in the matching order, or the image is turned or mirrored on the quad.
    const float us[4] = {uv.u0, uv.u1, uv.u1, uv.u0};
    const float vs[4] = {uv.vTop, uv.vTop, uv.vBottom, uv.vBottom};
    const float nus[4] = {uv.nextU0, uv.nextU1, uv.nextU1, uv.nextU0};
    const float nvs[4] = {uv.nextVTop, uv.nextVTop, uv.nextVBottom, uv.nextVBottom};
    for (int k = 0; k < 4; ++k)
    {
        ParticleQuadVertex& v = out[k];
        v.position = corners[k];
        v.normal = normals[k];
        v.color = color;
        v.u = us[k];
        v.v = vs[k];
        v.nextU = nus[k];
        v.nextV = nvs[k];
        v.blend = uv.blend;
        v.unused = 0.0f;
    }
}

// The size limit is linear in view-space z. RenderSystem sets the slope for a perspective camera
// and the constant for an orthographic one, with the other term zero. Points in front of the
// camera have negative z, so the perspective slope is negative too.
inline float HalfSize(const ParticleRenderParams& params, float viewZ, float size)
{
    return std::min(viewZ * params.maxPlaneScale + params.maxOrthoSize, size) * 0.5f;
}

// Frame 0 stands in when there are no frames, which keeps the null array from being read.
inline ParticleSheetCoords SheetOf(const ParticleRenderParams& params, const ParticleRenderValues& values, size_t i)
{
    return ComputeSheetCoords(params, params.sheetOn && values.sheetFrames != nullptr ? values.sheetFrames[i] : 0.0f);
}
} // namespace

// Unprojects two viewport corners that share the same y at the given depth; their distance is the
// visible width in world units.
float CameraViewWidthAtDepth(const Camera& camera, float depth)
{
    const Rectf rect = camera.GetScreenViewportRect();
    const Vector3f left = camera.ScreenToWorldPoint(Vector3f(rect.x, rect.y, depth));
    const Vector3f right = camera.ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, depth));
    return Magnitude(right - left);
}

// Any value outside the billboard to mesh range becomes a plain billboard, so the comparisons and
// the switch that follow see known modes only.
int32_t SanitizeParticleRenderMode(int32_t renderMode)
{
    return renderMode >= ParticleSystemRenderer::kRenderBillboard && renderMode <= ParticleSystemRenderer::kRenderMesh
               ? renderMode
               : ParticleSystemRenderer::kRenderBillboard;
}

// All three results are in view space, because the quad generators add their corner offsets after
// the particle centre has been transformed by M.
void ComputeAxisAlignedAxes(const Matrix4x4f& view, int32_t renderMode, Vector3f& axisA, Vector3f& axisB, Vector3f& facing)
{
    if (renderMode == ParticleSystemRenderer::kRenderHorizontalBillboard)
    {
        axisA = Normalize(view.MultiplyVector3(Vector3f(-1, 0, 0)));
        axisB = Normalize(view.MultiplyVector3(Vector3f(0, 0, 1)));
    }
    else
    {
        // Upright along world up, turned about it towards the camera.
        axisB = Normalize(view.MultiplyVector3(Vector3f(0, 1, 0)));
        // Perpendicular to both world up and the view axis: for a level camera, (0, 1, 0) × (0, 0,
        // 1) gives (1, 0, 0). The product vanishes when the camera looks straight up or down,
        // hence the fixed fallback.
        Vector3f a = Cross(axisB, Vector3f(0, 0, 1));
        const float length = Magnitude(a);
        axisA = length > 1e-5f ? a / length : Vector3f(1, 0, 0);
    }
    // The quad's normal. Axes that are nearly parallel give no usable product, and the view axis
    // is taken instead.
    facing = Cross(axisA, axisB);
    const float length = Magnitude(facing);
    facing = length > 1e-5f ? facing / length : Vector3f(0, 0, 1);
    // Towards the viewer, who looks down -z.
    if (facing.z < 0.0f)
        facing = -facing;
}

// Blends between flat and rounded lighting. With normalDirection 1 the sine is 1 and the cosine
// about 0, so all four corners share the facing normal; with 0 the base is zero and each corner's
// normal points outwards in the quad's plane.
void ComputeParticleNormals(const Matrix4x4f& inverseView, int32_t renderMode, float normalDirection, const Vector3f& facing,
    Vector3f& baseNormal, float& bend)
{
    // Maps 0..1 to an angle of 0 to 90 degrees, in radians.
    const float alpha = normalDirection * 1.5707964f;
    // Modes up to kRenderStretched ignore the facing argument, so this test depends on the order
    // of the mode values.
    const Vector3f f = renderMode <= ParticleSystemRenderer::kRenderStretched ? Vector3f(0, 0, 1) : facing;
    baseNormal = inverseView.MultiplyVector3(f * std::sin(alpha));
    // Billboard corner directions have length √2, and 0.7071 brings them back to 1. The other
    // generators use unit directions and need no correction.
    bend = std::cos(alpha) * (renderMode == ParticleSystemRenderer::kRenderBillboard ? 0.70710677f : 1.0f);
}

// sheetFrame is a fraction of the whole sheet. On a 4 by 2 sheet, 0.4 gives f = 3.2: tile 3 (u
// 0.75..1, v 0.5..1), next tile 4 (u 0..0.25, v 0..0.5) and blend 0.2.
ParticleSheetCoords ComputeSheetCoords(const ParticleRenderParams& params, float sheetFrame)
{
    ParticleSheetCoords uv;
    if (!params.sheetOn)
    {
        uv.u0 = uv.nextU0 = 0.0f;
        uv.u1 = uv.nextU1 = 1.0f;
        uv.vBottom = uv.nextVBottom = 0.0f;
        uv.vTop = uv.nextVTop = 1.0f;
        uv.blend = 0.0f;
        return uv;
    }
    const float f = sheetFrame * params.numTiles;
    const float whole = std::floor(f);
    uv.blend = f - whole;
    // Frames past the sheet are used as computed; NaN or huge values are kept within int range.
    const int64_t k = std::isfinite(whole) ? (int64_t)std::clamp(whole, -1.0e9f, 1.0e9f) : 0;
    auto tile = [&](int64_t j, float& u0, float& u1, float& vBottom, float& vTop) {
        const int64_t tilesX = params.tilesX > 0 ? params.tilesX : 1;
        int64_t column = j % tilesX, row = j / tilesX;
        // The % operator keeps the sign of j, so a negative tile needs correcting to a floored
        // division: with four columns, j = -1 gives column -1, row 0, which becomes column 3, row
        // -1.
        if (column < 0)
        {
            column += tilesX;
            --row;
        }
        u0 = (float)column * params.invTilesX;
        u1 = u0 + params.invTilesX;
        // Rows are counted from the top of the sheet while v grows upwards, so row 0 ends at v =
        // 1.
        vBottom = 1.0f - params.invTilesY - (float)row * params.invTilesY;
        vTop = vBottom + params.invTilesY;
    };
    tile(k, uv.u0, uv.u1, uv.vBottom, uv.vTop);
    // The next tile is not wrapped to the start. After the last tile of a 4 by 2 sheet it is row
    // 2, with v from -0.5 to 0, and the texture's wrap mode decides what is sampled there.
    tile(k + 1, uv.nextU0, uv.nextU1, uv.nextVBottom, uv.nextVTop);
    return uv;
}

// dest belongs to particle first, not to particle 0, so a chunk can be filled from its own start.
// M takes stored positions to view space, while inverseView takes the normals back to world space.
void GenerateBillboardQuads(ParticleQuadVertex* dest, const ParticleRenderParams& params, const ParticleSystemParticles& ps,
    const ParticleRenderValues& values, size_t first, size_t end, const Matrix4x4f& M, const Matrix4x4f& inverseView)
{
    for (size_t i = first; i < end; ++i, dest += 4)
    {
        const Vector3f P = M.MultiplyPoint3(ps.position[i]);
        const float h = HalfSize(params, P.z, values.sizes[i]);
        const float c = std::cos(ps.rotation[i]), s = std::sin(ps.rotation[i]);
        // Two neighbouring corner directions of the turned square; the opposite corners are their
        // negatives. At rotation 0 they are (-1, 1) and (1, 1). A quarter turn moves the first to
        // (1, 1), so positive angles turn clockwise on screen.
        const Vector3f d0 = XY(s - c, s + c), d1 = XY(s + c, c - s);
        const Vector3f corners[4] = {P + d0 * h, P + d1 * h, P - d0 * h, P - d1 * h};
        const Vector3f n0 = inverseView.MultiplyVector3(d0 * params.bend), n1 = inverseView.MultiplyVector3(d1 * params.bend);
        const Vector3f normals[4] = {params.baseNormal + n0, params.baseNormal + n1, params.baseNormal - n0, params.baseNormal - n1};
        WriteQuad(dest, corners, normals, VertexColor(values.colors[i], params.swapRedBlue), SheetOf(params, values, i));
    }
}

// The quad runs from the particle's position back along its motion. The particle's rotation is not
// used, as the direction of travel fixes the orientation.
void GenerateStretchedQuads(ParticleQuadVertex* dest, const ParticleRenderParams& params, const ParticleSystemParticles& ps,
    const ParticleRenderValues& values, size_t first, size_t end, const Matrix4x4f& M, const Matrix4x4f& inverseView)
{
    for (size_t i = first; i < end; ++i, dest += 4)
    {
        const Vector3f head = M.MultiplyPoint3(ps.position[i]);
        const float size = values.sizes[i];
        const float h = HalfSize(params, head.z, size);
        // Velocities are directions, so they go through M without its translation. The camera's
        // velocity is already in view space, which makes the subtraction valid.
        const Vector3f w = M.MultiplyVector3(ps.velocity[i] + ps.animatedVelocity[i]) - params.cameraVelocity * params.cameraVelocityScale;
        const float speedSquared = SqrMagnitude(w);
        // For a particle that hardly moves, these values stay: head and tail coincide and the quad
        // has no area. This also avoids dividing by a speed near zero.
        Vector3f tail = head, side(1, 0, 0);
        if (speedSquared > 1e-5f)
        {
            // L multiplies w, so the streak is size · lengthScale + speed · velocityScale long.
            // With size 2, lengthScale 1.5, speed 4 and velocityScale 0.25, L is 3 / 4 + 0.25 = 1
            // and the tail lies 4 units back.
            const float L = size * params.lengthScale / std::sqrt(speedSquared) + params.velocityScale;
            tail = head - w * L;
            // The eye is the origin of view space, so this is the normal of the plane through eye,
            // head and tail, and its xy part is at right angles to the streak as seen on screen.
            // It is zero when the streak points at the eye; side then stays zero and the quad
            // collapses.
            const Vector3f c = Cross(tail, head);
            side = XY(c.x, c.y);
            const float length = Magnitude(side);
            if (length != 0.0f)
                side = side / length;
        }
        // Corners 0 and 3 are at the head and 1 and 2 at the tail, so u runs along the streak from
        // head to tail.
        const Vector3f corners[4] = {head + side * h, tail + side * h, tail - side * h, head - side * h};
        const Vector3f n = inverseView.MultiplyVector3(side * params.bend);
        const Vector3f normals[4] = {params.baseNormal + n, params.baseNormal + n, params.baseNormal - n, params.baseNormal - n};
        WriteQuad(dest, corners, normals, VertexColor(values.colors[i], params.swapRedBlue), SheetOf(params, values, i));
    }
}

void GenerateAxisAlignedQuads(ParticleQuadVertex* dest, const ParticleRenderParams& params, const ParticleSystemParticles& ps,
    const ParticleRenderValues& values, size_t first, size_t end, const Matrix4x4f& M, const Matrix4x4f& inverseView)
{
    const Vector3f A = params.axisA, B = params.axisB;
    for (size_t i = first; i < end; ++i, dest += 4)
    {
        const Vector3f P = M.MultiplyPoint3(ps.position[i]);
        const float h = HalfSize(params, P.z, values.sizes[i]);
        // The extra 45 degrees make D1 and D2 point at corners, midway between the axes A and B,
        // rather than along them.
        const float theta = ps.rotation[i] + 0.7853982f;
        const float c = std::cos(theta), s = std::sin(theta);
        const Vector3f D1 = A * c + B * s, D2 = B * c - A * s;
        const Vector3f corners[4] = {P + D1 * h, P + D2 * h, P - D1 * h, P - D2 * h};
        const Vector3f n1 = inverseView.MultiplyVector3(D1 * params.bend), n2 = inverseView.MultiplyVector3(D2 * params.bend);
        const Vector3f normals[4] = {params.baseNormal + n1, params.baseNormal + n2, params.baseNormal - n1, params.baseNormal - n2};
        WriteQuad(dest, corners, normals, VertexColor(values.colors[i], params.swapRedBlue), SheetOf(params, values, i));
    }
}

// Mesh mode would also get the billboard generator here; RenderSystem branches off to the mesh
// path before asking for one.
ParticleQuadGenerator GetParticleQuadGenerator(int32_t renderMode)
{
    switch (SanitizeParticleRenderMode(renderMode))
    {
        case ParticleSystemRenderer::kRenderStretched:
            return &GenerateStretchedQuads;
        case ParticleSystemRenderer::kRenderHorizontalBillboard:
        case ParticleSystemRenderer::kRenderVerticalBillboard:
            return &GenerateAxisAlignedQuads;
        default:
            return &GenerateBillboardQuads;
    }
}

// ---- sorting

void ComputeSortKeys(ParticleSortKey* keys, const Matrix4x4f& matrix, const ParticleSystemParticles& ps, int32_t sortMode)
{
    const size_t count = ps.array_size();
    // Truncated to int; values past its range (or NaN) are pinned so the conversion stays defined.
    auto toKey = [](float value) -> int32_t {
        // Only NaN differs from itself. It has to be caught first, since std::clamp would pass it
        // through to the cast.
        if (!(value == value))
            return 0;
        // 2147483520 is the largest float below 2^31; the next float up would no longer fit an
        // int32_t.
        return (int32_t)std::clamp(value, -2147483520.0f, 2147483520.0f);
    };
    // Depth order. The keys are view-space z without the translation, which shifts all of them
    // equally and cannot change the order. In front of the camera z is negative, so -10 sorts
    // before -2 and the farthest particle is drawn first.
    if (sortMode == 1)
    {
        const float r0 = matrix.Get(2, 0), r1 = matrix.Get(2, 1), r2 = matrix.Get(2, 2);
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f& p = ps.position[i];
            keys[i] = ParticleSortKey{(int32_t)i, toKey((r0 * p.x + r1 * p.y + r2 * p.z) * kSortKeyScale)};
        }
        return;
    }
    // Both age modes use the time lived so far. Mode 2 puts the youngest first, so the oldest end
    // up drawn on top; the negative scale of mode 3 reverses that.
    const float scale = sortMode == 3 ? -kSortKeyScale : kSortKeyScale;
    for (size_t i = 0; i < count; ++i)
        keys[i] = ParticleSortKey{(int32_t)i, toKey((ps.startLifetime[i] - ps.lifetime[i]) * scale)};
}

// Reorders the particles themselves, not just an index list. Pass values only if they have already
// been computed for the current order; they are then moved along.
void SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& ps, int32_t sortMode, ParticleRenderValues* values)
{
    const size_t count = ps.array_size();
    // Nothing to reorder, or a mode ComputeSortKeys does not handle: the particles keep their
    // order.
    if (count < 2 || sortMode < 1 || sortMode > 3)
        return;
    ParticleSortKey stackKeys[kStackSortKeys];
    ParticleSortKey* keys = count <= kStackSortKeys
                                ? stackKeys
                                : static_cast<ParticleSortKey*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(ParticleSortKey), 16));
    ComputeSortKeys(keys, matrix, ps, sortMode);
    // Ascending, so the smallest key is drawn first. std::sort is not stable: particles with equal
    // keys may come out in either order.
    std::sort(keys, keys + count, [](const ParticleSortKey& a, const ParticleSortKey& b) { return a.key < b.key; });
    // Position k receives the particle keys[k].index: follow each cycle once, marking a visited
    // position by making it name itself.
    for (size_t start = 0; start < count; ++start)
    {
        // Example with particles A, B, C and key indices 2, 0, 1: swapping positions 0 and 2 gives
        // C, B, A, then swapping 2 and 1 gives C, A, B. The next index leads back to the start and
        // the cycle ends.
        size_t at = start;
        while ((size_t)keys[at].index != at)
        {
            const size_t from = (size_t)keys[at].index;
            keys[at].index = (int32_t)at;
            // The particle from the start has been carried along by the swaps and already sits
            // here; one more swap would undo the work.
            if (from == start)
                break;
            ps.Swap(at, from);
            // The arrays hold capacity entries, which may be fewer than the particles, so both
            // positions must lie inside them.
            if (values != nullptr && values->capacity > std::max(at, from))
            {
                std::swap(values->colors[at], values->colors[from]);
                std::swap(values->sizes[at], values->sizes[from]);
                if (values->sheetFrames != nullptr)
                    std::swap(values->sheetFrames[at], values->sheetFrames[from]);
            }
            at = from;
        }
    }
    if (keys != stackKeys)
        KAVRA_FREE(kMemTempAlloc, keys);
}

// ---- mesh particles

int32_t ChooseParticleMesh(uint32_t randomSeed, int32_t sourceCount)
{
    // Also covers a count of zero, which would otherwise divide by zero below.
    if (sourceCount <= 1)
        return 0;
    const float r = RandomValue01(randomSeed + kMeshChoiceRandomOffset);
    const float step = 1.0f / (float)sourceCount;
    // Divides 0..1 into equal closed intervals. With four meshes, r = 0.6 lies in 0.5..0.75 and
    // picks mesh 2; r = 0.5 touches two intervals and the lower one, mesh 1, wins.
    for (int32_t i = 0; i < sourceCount; ++i)
        if ((float)i * step <= r && r <= (float)(i + 1) * step)
            return i;
    // Rounding of step can leave a value near 1 just outside the last interval, which then still
    // gets the last mesh.
    return sourceCount - 1;
}

// Counts how many particles from first onwards go into one chunk. Particles are never split, and 0
// comes back when the first one alone has too many vertices; the caller must then stop instead of
// looping.
size_t CountMeshParticleChunk(const MeshParticleSource* sources, const uint8_t* choice, size_t first, size_t end,
    uint32_t& outVertices, uint32_t& outIndices)
{
    uint64_t vertices = 0, indices = 0;
    size_t i = first;
    for (; i < end; ++i)
    {
        const MeshParticleSource& source = sources[choice[i]];
        if (vertices + source.vertexCount > kMaxMeshParticleChunkVertices || indices > kMaxMeshParticleChunkIndices - 1)
            break;
        vertices += source.vertexCount;
        indices += source.indexCount;
    }
    outVertices = (uint32_t)vertices;
    outIndices = (uint32_t)indices;
    return i - first;
}

// ---- hierarchy

void EnsureHierarchyAxisOfRotation(ParticleSystem& system, bool isRoot)
{
    // The root is exempt from this test because the renderer on its object is the one doing the
    // drawing.
    if (!isRoot && HasOwnRenderer(system.GetGameObjectPtr()))
        return;
    // Mesh particles turn about an axis of their own. The live and staging arrays are both
    // switched, so that the two keep the same set of channels.
    ParticleSystemCore& core = system.GetCore();
    if (!core.GetParticles().usesAxisOfRotation)
        core.GetParticles().SetUsesAxisOfRotation();
    if (!core.GetStagingParticles().usesAxisOfRotation)
        core.GetStagingParticles().SetUsesAxisOfRotation();
    ForEachChildSystem(system, [](ParticleSystem& child) { EnsureHierarchyAxisOfRotation(child, false); });
}

// Appends the system's particles at offset, then those of its children, and leaves offset behind
// the last one written. The result is in world space whatever space each system simulates in.
void GatherHierarchyParticles(size_t& offset, ParticleSystemParticles& storage, ParticleRenderValues& values,
    ParticleSystem& system, bool isRoot, int32_t rootTilesX, int32_t rootTilesY, bool withAxes)
{
    if (!isRoot && HasOwnRenderer(system.GetGameObjectPtr()))
        return;
    ParticleSystemCore& core = system.GetCore();
    const ParticleSystemParticles& source = core.GetParticles();
    // The storage was sized from this frame's count; a system that would not fit is left out
    // rather than written past the block.
    const size_t room = storage.array_size() - std::min(offset, storage.array_size());
    const size_t count = source.array_size() <= room ? source.array_size() : 0;
    if (count > 0)
    {
        storage.AppendFrom(source, offset, withAxes && source.usesAxisOfRotation, false);
        // Systems in a hierarchy have different transforms but share one draw, so local particles
        // are brought to world space here; RenderSystem keeps W at identity for gathered
        // particles. The matrix has no scale, so the transform's scale does not reach the
        // positions.
        if (core.GetReadOnlyState().moveWithTransform)
        {
            Matrix4x4f toWorld;
            toWorld.SetIdentity();
            if (Transform* transform = TransformOf(system.GetGameObjectPtr()))
                transform->GetLocalToWorldMatrixNoScale(toWorld);
            for (size_t i = offset; i < offset + count; ++i)
            {
                storage.position[i] = toWorld.MultiplyPoint3(storage.position[i]);
                storage.velocity[i] = toWorld.MultiplyVector3(storage.velocity[i]);
                storage.animatedVelocity[i] = toWorld.MultiplyVector3(storage.animatedVelocity[i]);
                if (withAxes)
                    storage.axisOfRotation[i] = toWorld.MultiplyVector3(storage.axisOfRotation[i]);
            }
        }
        // Frames are fractions of a whole sheet; the quads turn every system's into tiles of the
        // root's grid, so the grid is not needed here yet.
        (void)rootTilesX;
        (void)rootTilesY;
        // Done per system, because colours and sizes come from that system's own core, and once
        // merged the storage no longer tells which system a particle came from.
        core.ComputeRenderValues(storage, values, offset, offset + count);
    }
    // Unchanged for a system that was left out, so the gathered particles stay contiguous.
    offset += count;
    ForEachChildSystem(system, [&](ParticleSystem& child) {
        GatherHierarchyParticles(offset, storage, values, child, false, rootTilesX, rootTilesY, withAxes);
    });
}

// ---- drawing

namespace
{
ParticleSystemRenderer* AsParticleSystemRenderer(RendererBase* renderer)
{
    return renderer != nullptr && renderer->GetRendererType() == kRendererParticleSystem
               ? static_cast<ParticleSystemRenderer*>(renderer)
               : nullptr;
}

// An empty request still gets 16 bytes. The block must go back through TempFree, which uses the
// same memory label.
void* TempAlloc(size_t bytes)
{
    return KAVRA_MALLOC_ALIGNED(kMemTempAlloc, bytes > 0 ? bytes : 16, 16);
}

void TempFree(void* p)
{
    if (p != nullptr)
        KAVRA_FREE(kMemTempAlloc, p);
}

// One usable particle mesh with its channels copied out (absent channels read constants).
struct MeshParticleData
{
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    dynamic_array<Vector3f> normals{kMemTempAlloc};
    dynamic_array<Vector4f> tangents{kMemTempAlloc};
    dynamic_array<ColorRGBA32> colors{kMemTempAlloc};
    dynamic_array<Vector2f> uvs{kMemTempAlloc};
    // Borrowed from the renderer's cache, not copied, so that cache must stay unchanged until the
    // draw is finished.
    const dynamic_array<uint16_t>* indices = nullptr;
};

template<class T>
void Fill(dynamic_array<T>& array, size_t n, const T& value)
{
    array.resize_uninitialized(n);
    std::fill(array.begin(), array.end(), value);
}

// Copies bytes and advances the caller's pointer, so successive calls lay the channels of a vertex
// end to end.
void WriteFloats(uint8_t*& out, const float* values, int n)
{
    std::memcpy(out, values, sizeof(float) * (size_t)n);
    out += sizeof(float) * (size_t)n;
}

// Draws the particles as meshes, chunk by chunk; false when the device refused a chunk.
void RenderMeshParticles(const ParticleSystemRenderer& renderer, const ParticleSystemParticles& ps, const ParticleRenderValues& values,
    size_t count, const VertexChannelBindings& bindings, const Matrix4x4f& V, const Matrix4x4f& W, bool swapRedBlue)
{
    MeshParticleData meshes[ParticleSystemRenderer::kMaxMeshes];
    MeshParticleSource sources[ParticleSystemRenderer::kMaxMeshes];
    int32_t sourceCount = 0;
    // The first missing or unusable mesh ends the list, so later slots are ignored and the sources
    // are numbered from 0 without gaps.
    for (int k = 0; k < ParticleSystemRenderer::kMaxMeshes; ++k)
    {
        Mesh* mesh = renderer.GetCachedMesh(k);
        const dynamic_array<uint16_t>& list = renderer.GetCachedMeshIndices(k);
        if (mesh == nullptr || mesh->GetVertexCount() == 0 || list.empty())
            break;
        MeshParticleData& data = meshes[sourceCount];
        if (!mesh->ExtractVertices(data.positions))
            break;
        const uint32_t n = (uint32_t)data.positions.size();
        // A cached list naming vertices the mesh no longer has would index past the chunk.
        bool inRange = true;
        for (uint16_t index : list)
            inRange = inRange && index < n;
        // A mesh beyond the chunk limits could not be placed even in an empty chunk.
        if (!inRange || n > kMaxMeshParticleChunkVertices || list.size() > kMaxMeshParticleChunkIndices)
            break;
        if (!mesh->ExtractNormals(data.normals))
            Fill(data.normals, n, Vector3f::zero);
        data.tangents.resize_uninitialized(n);
        if (!mesh->ExtractTangentArray(data.tangents.data()))
            Fill(data.tangents, n, Vector4f(0, 0, 0, 0));
        if (!mesh->ExtractColors32(data.colors))
            Fill(data.colors, n, ColorRGBA32(255, 255, 255, 255));
        if (!mesh->ExtractUv(0, data.uvs))
            Fill(data.uvs, n, Vector2f(0, 0));
        data.indices = &list;
        sources[sourceCount] = MeshParticleSource{n, (uint32_t)list.size()};
        ++sourceCount;
    }
    if (sourceCount == 0 || count == 0)
        return;

    // Tangents bring normals with them, even if the bindings ask only for the tangent channel.
    const bool withTangents = (bindings.sourceMask & (1u << kVertexChannelTangent)) != 0;
    const bool withNormals = withTangents || (bindings.sourceMask & (1u << kVertexChannelNormal)) != 0;
    // The mask must agree with the write loop below, which emits position, normal, colour, texture
    // coordinate and tangent in that order. A channel present in one but not the other would shift
    // the data of the vertices that follow.
    uint32_t mask = (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
    if (withNormals)
        mask |= 1u << kVertexChannelNormal;
    if (withTangents)
        mask |= 1u << kVertexChannelTangent;

    // Chosen once in advance, because the chunk count and the vertex loop must see the same mesh
    // for a particle.
    uint8_t* choice = static_cast<uint8_t*>(TempAlloc(count));
    for (size_t i = 0; i < count; ++i)
        choice[i] = (uint8_t)ChooseParticleMesh(ps.randomSeed[i], sourceCount);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    size_t first = 0;
    while (first < count)
    {
        uint32_t vertexTotal = 0, indexTotal = 0;
        const size_t n = CountMeshParticleChunk(sources, choice, first, count, vertexTotal, indexTotal);
        if (n == 0)
            break;
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        // Ends the loop rather than returning, so that choice is still freed; the remaining
        // particles are not drawn.
        if (!vbo.ReserveChunk(mask, vertexTotal, indexTotal, kDrawIndexedTriangles, &vertexMemory, &indexMemory) ||
            vertexMemory == nullptr || indexMemory == nullptr)
            break;
        uint8_t* out = static_cast<uint8_t*>(vertexMemory);
        uint16_t* outIndices = static_cast<uint16_t*>(indexMemory);
        // Number of vertices already written to this chunk, added to each mesh's indices, which
        // start from 0 again for every particle.
        uint32_t base = 0;
        for (size_t i = first; i < first + n; ++i)
        {
            const MeshParticleData& mesh = meshes[choice[i]];
            // World up is used both when the arrays carry no axes and when the axis is too short
            // to normalise.
            Vector3f axis = ps.usesAxisOfRotation ? ps.axisOfRotation[i] : Vector3f(0, 1, 0);
            const float length = Magnitude(axis);
            axis = length > 1e-5f ? axis / length : Vector3f(0, 1, 0);
            const float half = ps.rotation[i] * 0.5f;
            const float s = std::sin(half);
            Matrix4x4f R;
            R.SetTR(ps.position[i], Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half)));
            // T is R with its three basis columns scaled by the particle's size. Positions go
            // through T, while normals and tangents go through R so that the size does not change
            // their length.
            Matrix4x4f T = R;
            const float size = values.sizes[i];
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    T.Get(row, column) *= size;
            const ColorRGBA32 pc = values.colors[i];
            const uint32_t vertexCount = (uint32_t)mesh.positions.size();
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                const Vector3f p = T.MultiplyPoint3(mesh.positions[v]);
                WriteFloats(out, &p.x, 3);
                if (withNormals)
                {
                    const Vector3f nrm = R.MultiplyVector3(mesh.normals[v]);
                    WriteFloats(out, &nrm.x, 3);
                }
                const ColorRGBA32 mc = mesh.colors[v];
                // Multiplies mesh and particle colour in integers. The + 1 makes 255 neutral, (256
                // · p) >> 8 = p, while 0 still gives 0; for example 128 and 200 give (129 · 200)
                // >> 8 = 100.
                ColorRGBA32 c((uint8_t)(((mc.r + 1) * pc.r) >> 8), (uint8_t)(((mc.g + 1) * pc.g) >> 8),
                    (uint8_t)(((mc.b + 1) * pc.b) >> 8), (uint8_t)(((mc.a + 1) * pc.a) >> 8));
                c = VertexColor(c, swapRedBlue);
                std::memcpy(out, &c, 4);
                out += 4;
                WriteFloats(out, &mesh.uvs[v].x, 2);
                if (withTangents)
                {
                    // Only xyz is a direction to rotate; w is passed on as it is.
                    const Vector4f& t = mesh.tangents[v];
                    const Vector3f txyz = R.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    const float tw[4] = {txyz.x, txyz.y, txyz.z, t.w};
                    WriteFloats(out, tw, 4);
                }
            }
            // The chunk's vertex limit has to keep index + base within 16 bits, as the cast would
            // otherwise wrap.
            for (uint16_t index : *mesh.indices)
                *outIndices++ = (uint16_t)(index + base);
            base += vertexCount;
        }
        vbo.CommitChunk(vertexTotal, indexTotal);
        // Unlike the quads, these vertices are in the particles' own space, so the real view
        // matrix and W must be set for the draw.
        device.SetViewMatrix(V);
        device.SetWorldMatrix(W);
        vbo.DrawChunk(bindings);
        first += n;
    }
    TempFree(choice);
}

// Both results are at least 1, since RenderSystem divides by them.
void GetRootTiles(ParticleSystem& system, int32_t& tilesX, int32_t& tilesY)
{
    tilesX = tilesY = 1;
    if (system.uvModule.GetEnabled())
        system.uvModule.GetTiles(tilesX, tilesY);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
}
} // namespace

// With a destination it only writes quads there and leaves committing and drawing to the caller,
// who uses the returned count to find the next free place. A count above the system's own particle
// number means that child systems are included.
size_t ParticleSystemRenderer::RenderSystem(ParticleSystem& system, ParticleSystemRenderer& renderer,
    const VertexChannelBindings& bindings, ParticleQuadVertex* destination, size_t count)
{
    if (count == 0)
        return 0;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f V = device.GetViewMatrix();
    ParticleSystemCore& core = system.GetCore();
    const int32_t mode = SanitizeParticleRenderMode(renderer.m_RenderMode);
    const bool meshMode = mode == kRenderMesh;
    if (meshMode && destination != nullptr)
        return 0; // mesh particles are never batched
    // Must come before the particles are gathered or read, as the mesh path needs the axes in each
    // system that takes part.
    if (meshMode)
        EnsureHierarchyAxisOfRotation(system, true);

    ParticleSystemParticles* ps = &core.GetParticles();
    // The system's own particles can be used in place; only a hierarchy needs temporary storage to
    // merge into.
    const bool gathered = count > ps->array_size();
    if (!gathered)
        count = std::min(count, ps->array_size());
    ParticleSystemParticles temporary;
    void* block = nullptr;
    if (gathered)
    {
        temporary.usesAxisOfRotation = meshMode;
        block = TempAlloc(temporary.GetExternalStorageWords(count) * sizeof(float));
        temporary.SetExternalStorage(block, count);
        ps = &temporary;
    }

    int32_t tilesX = 1, tilesY = 1;
    GetRootTiles(system, tilesX, tilesY);
    ParticleRenderValues values;
    values.capacity = count;
    values.colors = static_cast<ColorRGBA32*>(TempAlloc(count * sizeof(ColorRGBA32)));
    values.sizes = static_cast<float*>(TempAlloc(count * sizeof(float)));
    // Whether the root has its sheet module enabled decides this for the whole hierarchy. The
    // zeros make particles whose frame is never filled in show the first tile.
    if (system.uvModule.GetEnabled())
    {
        values.sheetFrames = static_cast<float*>(TempAlloc(count * sizeof(float)));
        std::fill(values.sheetFrames, values.sheetFrames + count, 0.0f);
    }

    Matrix4x4f W;
    W.SetIdentity();
    Transform* rootTransform = TransformOf(system.GetGameObjectPtr());
    // Gathered particles are already in world space; applying the root's transform to them again
    // would move them twice.
    if (core.GetReadOnlyState().moveWithTransform && !gathered && rootTransform != nullptr)
        rootTransform->GetLocalToWorldMatrixNoScale(W);
    Matrix4x4f M;
    MultiplyMatrices4x4(V, W, M);

    if (gathered)
    {
        size_t offset = 0;
        GatherHierarchyParticles(offset, temporary, values, system, true, tilesX, tilesY, meshMode);
        // A system left out of the gather leaves its share of the block undrawn.
        count = std::min(count, offset);
        temporary.Resize(count);
        // The gather has already filled values, so they must be reordered with the particles. V
        // alone is enough here because the positions are in world space.
        if (renderer.m_SortMode != 0)
            SortParticles(V, temporary, renderer.m_SortMode, &values);
    }
    else
    {
        // Reorders the system's own arrays. The render values are computed only afterwards, so
        // there is nothing to carry along. M is used because these positions may still be local.
        if (renderer.m_SortMode != 0)
            SortParticles(M, *ps, renderer.m_SortMode, nullptr);
        core.ComputeRenderValues(*ps, values, 0, count);
    }

    ParticleRenderParams params;
    params.viewMatrix = V;
    params.renderer = &renderer;
    params.tilesX = tilesX;
    params.tilesY = tilesY;
    params.numTiles = (float)tilesX * (float)tilesY;
    params.invTilesX = 1.0f / (float)tilesX;
    params.invTilesY = 1.0f / (float)tilesY;
    params.sheetOn = values.sheetFrames != nullptr;
    params.swapRedBlue = GetGraphicsCaps().swapVertexColorRedBlue;
    params.lengthScale = renderer.m_LengthScale;
    params.velocityScale = renderer.m_VelocityScale;
    params.cameraVelocityScale = renderer.m_CameraVelocityScale;
    // Without a camera nothing limits the size.
    params.maxOrthoSize = std::numeric_limits<float>::max();
    RenderManager* manager = GetRenderManagerPtr();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
    {
        const float farPlane = camera->GetFar();
        const float w = CameraViewWidthAtDepth(*camera, farPlane);
        if (camera->GetOrthographic())
        {
            // An orthographic view is equally wide at any depth, so the limit is a constant.
            params.maxOrthoSize = w * renderer.m_MaxParticleSize;
            params.maxPlaneScale = 0.0f;
        }
        else
        {
            // A perspective view widens in proportion to distance, so one width gives the slope.
            // With a far plane of 100, a width of 200 and a maximum of 0.5 the slope is -1: at z =
            // -10 the limit is 10, half of the 20 units visible there.
            params.maxPlaneScale = farPlane != 0.0f ? -w * renderer.m_MaxParticleSize / farPlane : 0.0f;
            params.maxOrthoSize = 0.0f;
        }
        // Brought to view space because the stretched generator subtracts it from view-space
        // velocities.
        params.cameraVelocity = V.MultiplyVector3(camera->GetVelocity());
    }
    Matrix4x4f inverseView;
    // A view matrix that cannot be inverted leaves the normals in view space rather than using an
    // undefined result.
    if (!Matrix4x4f::InvertAffine(V, inverseView))
        inverseView.SetIdentity();
    Vector3f facing(0, 0, 1);
    // The other modes keep the default facing and do not use the axes.
    if (mode == kRenderHorizontalBillboard || mode == kRenderVerticalBillboard)
        ComputeAxisAlignedAxes(V, mode, params.axisA, params.axisB, facing);
    ComputeParticleNormals(inverseView, mode, renderer.m_NormalDirection, facing, params.baseNormal, params.bend);

    if (meshMode)
        RenderMeshParticles(renderer, *ps, values, count, bindings, V, W, params.swapRedBlue);
    else
    {
        const ParticleQuadGenerator generate = GetParticleQuadGenerator(mode);
        if (destination != nullptr)
            generate(destination, params, *ps, values, 0, count, M, inverseView);
        else
        {
            DynamicVBO& vbo = device.GetDynamicVBO();
            Matrix4x4f identity;
            identity.SetIdentity();
            for (size_t first = 0; first < count;)
            {
                // At least 1 as long as particles remain, so the loop always advances.
                const size_t n = std::min(kMaxParticlesPerQuadChunk, count - first);
                void* vertices = nullptr;
                // A refused chunk ends the drawing, but the temporary blocks below are still
                // freed.
                if (!vbo.ReserveChunk(kParticleQuadChannels, (uint32_t)(n * 4), 0, kDrawQuads, &vertices, nullptr) || vertices == nullptr)
                    break;
                generate(static_cast<ParticleQuadVertex*>(vertices), params, *ps, values, first, first + n, M, inverseView);
                vbo.CommitChunk((uint32_t)(n * 4), 0);
                device.SetViewMatrix(identity);
                vbo.DrawChunk(bindings);
                // Put back after each chunk, so the device is not left with the identity matrix
                // when the loop ends, early or not.
                device.SetViewMatrix(V);
                first += n;
            }
        }
    }

    TempFree(values.colors);
    TempFree(values.sizes);
    TempFree(values.sheetFrames);
    TempFree(block);
    return count;
}

// Splits the entries, in order, into groups that each fit one quad chunk. If the limit were 1000,
// entries of 600, 300, 200 and 1500 particles would be drawn as 900 together, then 200, then 1500
// alone.
void ParticleSystemRenderer::RenderBatched(const BatchedDraw* entries, int32_t count, const VertexChannelBindings& bindings)
{
    if (entries == nullptr || count <= 0)
        return;
    // Particle jobs have to be finished before the counts and arrays are read.
    ParticleSystemScheduling::SyncJobs();
    int32_t groupStart = 0;
    size_t total = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // An entry without a renderer of the right type or without a system counts as 0; it stays
        // in the group and is skipped when the group is drawn.
        size_t n = 0;
        ParticleSystemRenderer* renderer = AsParticleSystemRenderer(entries[i].renderer);
        if (ParticleSystem* system = renderer != nullptr ? SystemOf(renderer->GetGameObjectPtr()) : nullptr)
            CountHierarchyParticles(n, *system, true);
        if (n > kMaxParticlesPerQuadChunk)
        {
            // Entries collected so far are drawn before the oversized one, which keeps the drawing
            // order.
            if (i > groupStart)
                RenderBatchGroup(entries + groupStart, i - groupStart, total, bindings);
            RenderBatchGroup(entries + i, 1, n, bindings);
            groupStart = i + 1;
            total = 0;
            continue;
        }
        // No single count exceeds the limit at this point, so total is above zero and the group
        // being closed has at least one entry. The current entry opens the next group.
        if (total + n > kMaxParticlesPerQuadChunk)
        {
            RenderBatchGroup(entries + groupStart, i - groupStart, total, bindings);
            groupStart = i;
            total = 0;
        }
        total += n;
    }
    if (count > groupStart)
        RenderBatchGroup(entries + groupStart, count - groupStart, total, bindings);
}

void ParticleSystemRenderer::RenderBatchGroup(const BatchedDraw* entries, int32_t count, size_t total,
    const VertexChannelBindings& bindings)
{
    if (count <= 0 || total == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // The group is a single draw, so the first entry's properties apply to all of its entries.
    if (ParticleSystemRenderer* first = AsParticleSystemRenderer(entries[0].renderer))
        if (first->GetCustomProperties() != nullptr)
            first->ApplyCustomProperties(device);
    const Matrix4x4f V = device.GetViewMatrix();
    // Only a group of one entry can get here, because RenderBatched closes a group before its sum
    // passes the limit.
    if (total > kMaxParticlesPerQuadChunk)
    {
        // One oversized entry draws itself in chunks.
        ParticleSystemRenderer* renderer = AsParticleSystemRenderer(entries[0].renderer);
        if (ParticleSystem* system = renderer != nullptr ? SystemOf(renderer->GetGameObjectPtr()) : nullptr)
            RenderSystem(*system, *renderer, bindings, nullptr, total);
        device.SetViewMatrix(V);
        return;
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.ReserveChunk(kParticleQuadChannels, (uint32_t)(total * 4), 0, kDrawQuads, &vertices, nullptr) || vertices == nullptr)
        return;
    ParticleQuadVertex* out = static_cast<ParticleQuadVertex*>(vertices);
    size_t offset = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ParticleSystemRenderer* renderer = AsParticleSystemRenderer(entries[i].renderer);
        ParticleSystem* system = renderer != nullptr ? SystemOf(renderer->GetGameObjectPtr()) : nullptr;
        if (system == nullptr)
            continue;
        size_t n = 0;
        CountHierarchyParticles(n, *system, true);
        // Limits the entry to the room left, so a count that differs from the earlier one cannot
        // write past the reserved vertices.
        n = std::min(n, total - offset);
        // Advances by the particles actually written, four vertices each, so an entry that writes
        // fewer than expected leaves no gap in the buffer.
        offset += RenderSystem(*system, *renderer, bindings, out + offset * 4, n);
    }
    // May be fewer vertices than were reserved; only the written ones are committed.
    vbo.CommitChunk((uint32_t)(offset * 4), 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    vbo.DrawChunk(bindings);
    // Each quad counts as two triangles and four vertices. A single entry has not been merged with
    // anything and is not recorded.
    if (count > 1)
        device.AddBatchingStats((int32_t)(offset * 2), (int32_t)(offset * 4), count);
    device.SetViewMatrix(V);
}

// Mesh particles are excluded because RenderSystem writes nothing for them when given a
// destination.
bool ParticleSystemRenderer::CanBatch(RendererBase& renderer)
{
    ParticleSystemRenderer* particles = AsParticleSystemRenderer(&renderer);
    return particles != nullptr && SanitizeParticleRenderMode(particles->m_RenderMode) != kRenderMesh;
}
