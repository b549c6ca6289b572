#pragma once
// Particle geometry: sorting, per-particle render data and the quads built in view space (or the
// meshes placed per particle) that the particle system renderer writes into chunks of the device's
// dynamic vertex buffer. Main thread, after the particle jobs have been waited for.
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Particles/ParticleSystemCore.h"

class Camera;
class ParticleSystem;
class ParticleSystemRenderer;
struct ParticleSystemParticles;
struct VertexChannelBindings;

// Particles per quad chunk: 21332 vertices, 10666 triangles.
constexpr size_t kMaxParticlesPerQuadChunk = 5333;
// Mesh-particle chunks stay within what 16-bit indices name and the index budget.
constexpr uint32_t kMaxMeshParticleChunkVertices = 65536;
constexpr uint32_t kMaxMeshParticleChunkIndices = 32000;
// Position, normal, colour, uv0 and tangent (the next sheet frame and the blend).
constexpr uint32_t kParticleQuadChannels = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5);

struct ParticleQuadVertex
{
    Vector3f position; // view space
    Vector3f normal;   // world space, not normalised
    ColorRGBA32 color;
    float u, v;               // current sheet frame
    float nextU, nextV;       // next sheet frame
    float blend, unused;
};
static_assert(sizeof(ParticleQuadVertex) == 52, "the quad vertex is 52 bytes");

struct ParticleRenderParams
{
    Matrix4x4f viewMatrix;
    Vector3f cameraVelocity = Vector3f::zero; // view space
    const ParticleSystemRenderer* renderer = nullptr;
    int32_t tilesX = 1, tilesY = 1;
    // limit = viewZ * maxPlaneScale + maxOrthoSize
    float maxPlaneScale = 0.0f;
    float maxOrthoSize = 0.0f;
    float numTiles = 1.0f;
    float invTilesX = 1.0f, invTilesY = 1.0f;
    Vector3f axisA = Vector3f(1, 0, 0), axisB = Vector3f(0, 1, 0); // horizontal and vertical quads
    bool sheetOn = false;
    float bend = 0.0f;
    Vector3f baseNormal = Vector3f(0, 0, 1); // world space
    bool swapRedBlue = false;
    float lengthScale = 2.0f, velocityScale = 0.0f, cameraVelocityScale = 0.0f;
};

// The view-space axes of horizontal (mode 2) or vertical (mode 3) quads and the flat facing
// direction F of the mode, in view space.
void ComputeAxisAlignedAxes(const Matrix4x4f& view, int32_t renderMode, Vector3f& axisA, Vector3f& axisB, Vector3f& facing);
// Base normal and bend of a mode from the renderer's normal direction (0..1).
void ComputeParticleNormals(const Matrix4x4f& inverseView, int32_t renderMode, float normalDirection, const Vector3f& facing,
    Vector3f& baseNormal, float& bend);
// The world-space distance between the left and right edges of the camera's pixel rectangle at a
// view depth: what the particle size limits are shares of.
float CameraViewWidthAtDepth(const Camera& camera, float depth);
// A render mode outside 0..4 draws as billboards.
int32_t SanitizeParticleRenderMode(int32_t renderMode);

// Sort keys as (index, key) pairs: 1 view depth, 2 age, 3 negated age (truncated x 40000).
struct ParticleSortKey
{
    int32_t index;
    int32_t key;
};
void ComputeSortKeys(ParticleSortKey* keys, const Matrix4x4f& matrix, const ParticleSystemParticles& ps, int32_t sortMode);
// Sorts ascending by key and permutes the particles (and the render data, when given) in place.
void SortParticles(const Matrix4x4f& matrix, ParticleSystemParticles& ps, int32_t sortMode, ParticleRenderValues* values);

// Quads of particles [first, end) into dest (4 vertices per particle). M = view x world.
void GenerateBillboardQuads(ParticleQuadVertex* dest, const ParticleRenderParams& params, const ParticleSystemParticles& ps,
    const ParticleRenderValues& values, size_t first, size_t end, const Matrix4x4f& M, const Matrix4x4f& inverseView);
void GenerateStretchedQuads(ParticleQuadVertex* dest, const ParticleRenderParams& params, const ParticleSystemParticles& ps,
    const ParticleRenderValues& values, size_t first, size_t end, const Matrix4x4f& M, const Matrix4x4f& inverseView);
void GenerateAxisAlignedQuads(ParticleQuadVertex* dest, const ParticleRenderParams& params, const ParticleSystemParticles& ps,
    const ParticleRenderValues& values, size_t first, size_t end, const Matrix4x4f& M, const Matrix4x4f& inverseView);
// The generator of a (sanitised) quad mode.
using ParticleQuadGenerator = void (*)(ParticleQuadVertex*, const ParticleRenderParams&, const ParticleSystemParticles&,
    const ParticleRenderValues&, size_t, size_t, const Matrix4x4f&, const Matrix4x4f&);
ParticleQuadGenerator GetParticleQuadGenerator(int32_t renderMode);

// Texture coordinates of a sheet frame value: the current and next tiles and the blend.
struct ParticleSheetCoords
{
    float u0, u1, vBottom, vTop;
    float nextU0, nextU1, nextVBottom, nextVTop;
    float blend;
};
ParticleSheetCoords ComputeSheetCoords(const ParticleRenderParams& params, float sheetFrame);

// Mesh-particle chunking: how many particles from first fit into one chunk whose vertex total
// stays within 65536 and whose index total before the last particle is at most 31999.
struct MeshParticleSource
{
    uint32_t vertexCount;
    uint32_t indexCount;
};
size_t CountMeshParticleChunk(const MeshParticleSource* sources, const uint8_t* choice, size_t first, size_t end,
    uint32_t& outVertices, uint32_t& outIndices);
// The mesh a particle draws among n sources.
int32_t ChooseParticleMesh(uint32_t randomSeed, int32_t sourceCount);

// Walks the hierarchy: copies every system's particles into storage at offset (positions of
// local-space systems into world space), fills their render data and advances offset.
void GatherHierarchyParticles(size_t& offset, ParticleSystemParticles& storage, ParticleRenderValues& values,
    ParticleSystem& system, bool isRoot, int32_t rootTilesX, int32_t rootTilesY, bool withAxes);
// Mesh mode: every system of the hierarchy keeps axes of rotation in both storages.
void EnsureHierarchyAxisOfRotation(ParticleSystem& system, bool isRoot);
