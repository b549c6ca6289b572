#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"

#include <cstring>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/LegacyEmitterShapes.h"
#include "Runtime/Rendering/MeshFilter.h"

KAVRA_IMPLEMENT_SERIALIZE(MeshParticleEmitter)

namespace
{
constexpr uint32_t kMeshSeed = 4;
// Fresh starts of the strip search before it falls back to one scan from the strip's beginning.
constexpr int kMaxStripRestarts = 64;

// Seeded at start-up; every level load seeds it again.
Xorshift128 s_MeshRandom = [] {
    Xorshift128 random;
    random.Seed(kMeshSeed);
    return random;
}();

// One channel of the mesh as three floats per vertex: read in place when it is stored as floats,
// else converted once per setup.
class FloatChannel
{
public:
    bool Bind(const VertexData& data, int channel)
    {
        const uint8_t* p = data.GetChannelPointer(channel);
        if (p == nullptr || data.GetVertexCount() == 0)
            return false;
        const ChannelInfo& info = data.GetChannel(channel);
        if (info.format == kChannelFormatFloat && info.dimension >= 3)
        {
            m_Data = p;
            m_Stride = data.GetChannelStride(channel);
            return true;
        }
        m_Converted.resize_uninitialized(data.GetVertexCount());
        if (!ExtractVertexChannelFloats(data, channel, 3, &m_Converted[0].x))
            return false;
        m_Data = reinterpret_cast<const uint8_t*>(m_Converted.data());
        m_Stride = sizeof(Vector3f);
        return true;
    }
    Vector3f operator[](uint32_t vertex) const
    {
        Vector3f v;
        std::memcpy(&v, m_Data + (size_t)vertex * m_Stride, sizeof(Vector3f));
        return v;
    }

private:
    const uint8_t* m_Data = nullptr;
    uint32_t m_Stride = 0;
    dynamic_array<Vector3f> m_Converted{kMemTempAlloc};
};

// What one setup reads of the mesh; `valid` when the mesh path is taken.
struct MeshSource
{
    bool valid = false;
    bool hasNormals = false;
    FloatChannel positions;
    FloatChannel normals;
    uint32_t vertexCount = 0;
    // Sub-mesh 0; null when its record lies outside the index buffer.
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    // A strip of degenerate triangles only has nothing to pick: such a strip draws nothing for the
    // source, like a mesh without triangles.
    bool stripHasTriangle = false;

    // The mesh path needs a sub-mesh with indices and vertices with positions; anything less starts
    // the particles at the emitter.
    void Bind(const Mesh* mesh)
    {
        if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
            return;
        const SubMesh& first = mesh->GetSubMeshFast(0);
        const VertexData& data = mesh->GetVertexData();
        vertexCount = data.GetVertexCount();
        if (first.indexCount == 0 || vertexCount == 0 || data.GetDataPtr() == nullptr)
            return;
        if (!positions.Bind(data, kVertexChannelVertex))
            return;
        hasNormals = normals.Bind(data, kVertexChannelNormal);
        valid = true;
        topology = first.topology;
        const uint64_t end = (uint64_t)first.firstByte + (uint64_t)first.indexCount * 2u;
        if (end <= mesh->GetIndexBuffer().size())
        {
            indices = mesh->GetSubMeshBuffer16(0);
            indexCount = indices != nullptr ? first.indexCount : 0;
        }
    }

    // One scan of the strip; only the triangle modes need it.
    void CheckStrip() { stripHasTriangle = indices != nullptr && indexCount >= 3 && ScanStrip(2) != 0; }

    bool IsTriangle(uint32_t end) const
    {
        const uint16_t a = indices[end - 2], b = indices[end - 1], c = indices[end];
        return a != b && a != c && b != c;
    }

    // First triangle with three different indices ending at or after `end`; 0 when none.
    uint32_t ScanStrip(uint32_t end) const
    {
        for (; end < indexCount; ++end)
            if (IsTriangle(end))
                return end;
        return 0;
    }

    // The three indices of a triangle of sub-mesh 0 chosen with the generator; false (the particle
    // starts at the emitter) for a list or strip too short to hold a triangle, a strip whose
    // triangles are all degenerate, other topologies and indices outside the vertices.
    bool PickTriangle(Xorshift128& random, uint32_t corners[3]) const
    {
        if (indices == nullptr || indexCount < 3 || (topology == kMeshTopologyTriangleStrip && !stripHasTriangle))
            return false;
        if (topology == kMeshTopologyTriangles)
        {
            const uint32_t triangle = random.Draw() % (indexCount / 3);
            for (int k = 0; k < 3; ++k)
                corners[k] = indices[triangle * 3 + k];
        }
        else if (topology == kMeshTopologyTriangleStrip)
        {
            const uint32_t span = indexCount - 2;
            uint32_t end = 2 + random.Draw() % span;
            if (!IsTriangle(end))
            {
                end = 0;
                for (int restart = 0; restart < kMaxStripRestarts && end == 0; ++restart)
                    end = ScanStrip(2 + random.Draw() % span);
                // Rarely reached on real strips: bounds the search (the strip is known to hold a
                // triangle, so the scan from its beginning finds one).
                if (end == 0)
                    end = ScanStrip(2);
            }
            for (int k = 0; k < 3; ++k)
                corners[k] = indices[end - 2 + k];
        }
        else
        {
            return false;
        }
        return corners[0] < vertexCount && corners[1] < vertexCount && corners[2] < vertexCount;
    }
};
} // namespace

void InstallMeshFilterEmitterHooks()
{
    // The filter finds the emitter by class (87 or derived), so the cast holds.
    MeshFilterEmitterHooks hooks;
    hooks.getMesh = [](Component& emitter) { return static_cast<MeshParticleEmitter&>(emitter).GetMesh(); };
    hooks.setMesh = [](Component& emitter, PPtr<Mesh> mesh) {
        static_cast<MeshParticleEmitter&>(emitter).SetMesh(mesh);
    };
    SetMeshFilterEmitterHooks(hooks);
}

MeshParticleEmitter::MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode)
{
    m_VertexIndex = 0;
    m_Mesh = PPtr<Mesh>();
}

MeshParticleEmitter::~MeshParticleEmitter() {}

void MeshParticleEmitter::Reset()
{
    Super::Reset();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

void MeshParticleEmitter::InitializeClass()
{
    GetGlobalCallbacks().afterLevelLoad.Register(&MeshParticleEmitter::ReseedRandom);
}

void MeshParticleEmitter::CleanupClass()
{
    GetGlobalCallbacks().afterLevelLoad.Unregister(&MeshParticleEmitter::ReseedRandom);
}

void MeshParticleEmitter::ReseedRandom()
{
    s_MeshRandom.Seed(kMeshSeed);
}

Xorshift128& MeshParticleEmitter::GetRandom()
{
    return s_MeshRandom;
}

void MeshParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocity,
                                         const Matrix3x3f& rotation, int32_t firstIndex)
{
    using namespace LegacyEmitterShapes;
    Xorshift128& random = s_MeshRandom;
    const float deltaTime = FrameDeltaTime();

    // S: the world matrix without translation and rotation. N turns mesh normals into the
    // particles' space.
    Matrix4x4f scale;
    scale.SetIdentity();
    GameObject* gameObject = GetGameObjectPtr();
    if (Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr)
        transform->GetWorldScaleMatrix(scale);
    Matrix3x3f normalMatrix = rotation;
    normalMatrix *= Matrix3x3f(scale);
    if (normalMatrix.Invert())
        normalMatrix.Transpose();
    else
        normalMatrix.SetZero(); // a flattened object pushes nothing along its normals

    MeshSource source;
    source.Bind(m_Mesh.Get());
    if (source.valid && !m_Systematic && m_InterpolateTriangles && source.topology == kMeshTopologyTriangleStrip)
        source.CheckStrip();

    for (size_t i = firstIndex < 0 ? 0 : (size_t)firstIndex; i < particles.size(); ++i)
    {
        EmitterParticle& particle = particles[i];
        Vector3f point = Vector3f::zero;
        Vector3f normal = Vector3f::zero;
        bool hasNormal = false;
        if (!source.valid)
        {
            InitParticleEnergy(random, particle, deltaTime);
        }
        else if (m_Systematic)
        {
            if (m_VertexIndex < 0 || (uint32_t)m_VertexIndex >= source.vertexCount)
                m_VertexIndex = 0;
            const uint32_t vertex = (uint32_t)m_VertexIndex;
            m_VertexIndex = vertex + 1 == source.vertexCount ? 0 : (int32_t)(vertex + 1);
            InitParticleEnergy(random, particle, deltaTime);
            point = source.positions[vertex];
            if (source.hasNormals)
                normal = source.normals[vertex];
            hasNormal = source.hasNormals;
        }
        else if (m_InterpolateTriangles)
        {
            InitParticleEnergy(random, particle, deltaTime);
            uint32_t corners[3];
            if (source.PickTriangle(random, corners))
            {
                float a = random.DrawFloat();
                float b = random.DrawFloat();
                if (a + b > 1.0f)
                {
                    a = 1.0f - a;
                    b = 1.0f - b;
                }
                const float c = 1.0f - a - b;
                point = source.positions[corners[0]] * a + source.positions[corners[1]] * b +
                        source.positions[corners[2]] * c;
                if (source.hasNormals)
                    normal = source.normals[corners[0]] * a + source.normals[corners[1]] * b +
                             source.normals[corners[2]] * c;
                hasNormal = source.hasNormals;
            }
        }
        else
        {
            const uint32_t vertex = random.Draw() % source.vertexCount;
            InitParticleEnergy(random, particle, deltaTime);
            point = source.positions[vertex];
            if (source.hasNormals)
                normal = source.normals[vertex];
            hasNormal = source.hasNormals;
        }

        particle.position = SpreadStart(random, *this, velocity, deltaTime);
        particle.position += rotation.MultiplyVector3(scale.MultiplyPoint3(point));
        Vector3f n = Vector3f::zero;
        if (hasNormal)
        {
            n = normalMatrix.MultiplyVector3(normal);
            const float squared = SqrMagnitude(n);
            if (squared != 0.0f)
                n = n / std::sqrt(squared);
        }
        particle.velocity = velocity + n * RangedDraw(random, m_MinNormalVelocity, m_MaxNormalVelocity);
        SetupEndValues(random, *this, rotation, particle);
        m_Info.aabb.Encapsulate(particle.position);
    }
}
