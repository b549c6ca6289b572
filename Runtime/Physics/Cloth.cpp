/*
 * Simulates a mesh as cloth in the physics kit and keeps vertex, normal and index buffers ready
 * for drawing. BuildClothMesh extracts and welds the mesh and sizes the buffers, CookClothMesh
 * turns them into a kit mesh, and FillClothDesc hands the same buffers to the kit as its output.
 * When tearing adds vertices or indices, the kit's counters run ahead of the synced counts and
 * UpdateRenderBuffers catches up. Setters push values to a live cloth and mark changes dirty;
 * FixedUpdate applies accelerations and wakes a dirty cloth. A suspend count decides whether the
 * simulation is paused.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMemoryStream.h"

KAVRA_IMPLEMENT_SERIALIZE(Cloth)

namespace
{
// One generator state shared by all cloths, so the numbers a cloth draws depend on how many the
// others drew before it.
uint32_t s_RandomState[4];
} // namespace

namespace ClothRandom
{
void Reset()
{
    // Seed 1 expanded by s(n+1) = 1812433253 * s(n) + 1.
    s_RandomState[0] = 1u;
    s_RandomState[1] = 0x6c078966u;
    s_RandomState[2] = 0x714acb3fu;
    s_RandomState[3] = 0xdbffe6dcu;
}

// A xorshift generator over four words. An all-zero state would yield 0 forever, so Reset has to
// run before the first draw.
uint32_t Next()
{
    const uint32_t t = s_RandomState[0] ^ (s_RandomState[0] << 11);
    s_RandomState[0] = s_RandomState[1];
    s_RandomState[1] = s_RandomState[2];
    s_RandomState[2] = s_RandomState[3];
    s_RandomState[3] = s_RandomState[3] ^ (s_RandomState[3] >> 19) ^ t ^ (t >> 8);
    return s_RandomState[3];
}

float Uniform()
{
    // The low 23 bits scaled by 2^-23 fit a float exactly, so the result runs from 0 to
    // 8388607/8388608 and never reaches 1.
    return (float)(Next() & 0x7FFFFFu) * (1.0f / 8388608.0f);
}
} // namespace ClothRandom

namespace
{
struct ClothRandomStart
{
    // Seeds the generator at program start, for draws made before any level has been loaded.
    ClothRandomStart() { ClothRandom::Reset(); }
} s_ClothRandomStart;

// A setter's value against its range: the message and the bound when outside.
float ClampUnit(float value, bool zeroAllowed)
{
    // With zeroAllowed false an exact 0 is reported too, yet 0 is still what comes back, so the
    // caller has to deal with it as SetStretchingStiffness does.
    if (zeroAllowed ? value < 0.0f : value <= 0.0f)
    {
        LogMessage(zeroAllowed ? "value must be greater than or equal to 0" : "value must be greater than 0", 0, "", 0,
                   LogMode::Error, 0, 0);
        return 0.0f;
    }
    if (value > 1.0f)
    {
        LogMessage("value must be smaller than or equal to 1", 0, "", 0, LogMode::Error, 0, 0);
        return 1.0f;
    }
    return value;
}

// NaN never equals itself, so it always counts as a change.
bool Differs(const Vector3f& a, const Vector3f& b)
{
    return !(a.x == b.x && a.y == b.y && a.z == b.z);
}

bool HasChannel(const Mesh& mesh, int channel)
{
    return (mesh.GetAvailableChannels() & (1u << channel)) != 0;
}

Vector3f RotateNormalized(const Matrix4x4f& rotation, const Vector3f& v)
{
    const Vector3f r = rotation.MultiplyVector3(v);
    const float length = Magnitude(r);
    // A vector shortened to almost nothing gives zero instead of a division by a tiny length.
    return length > 1e-5f ? r / length : Vector3f::zero;
}
} // namespace

Cloth::Cloth(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_FixedUpdateNode.behaviour = this;
}

Cloth::~Cloth()
{
    Cleanup();
    BehaviourUpdateList::RemoveBehaviour(m_FixedUpdateNode);
}

void Cloth::InitializeClass()
{
    // Reseeding after each level load makes the random accelerations start from the same sequence
    // every time.
    GetGlobalCallbacks().afterLevelLoad.Register(&ClothRandom::Reset);
}

void Cloth::CleanupClass()
{
    GetGlobalCallbacks().afterLevelLoad.Unregister(&ClothRandom::Reset);
}

void Cloth::Reset()
{
    Behaviour::Reset();
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_Damping = 0.0f;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f::zero;
    m_RandomAcceleration = Vector3f::zero;
}

void Cloth::SetKitFlag(uint32_t flag, bool on)
{
    if (m_KitCloth == nullptr)
        return;
    const uint32_t flags = m_KitCloth->getFlags();
    m_KitCloth->setFlags(on ? (flags | flag) : (flags & ~flag));
}

void Cloth::SetBendingStiffness(float value)
{
    value = ClampUnit(value, true);
    if (m_KitCloth != nullptr)
    {
        // A value of 0 is not sent to the kit but switches the bending flag off. The kit's old
        // stiffness then has no effect until a positive value replaces it and sets the flag again.
        if (value > 0.0f)
            m_KitCloth->setBendingStiffness(value);
        SetKitFlag(NX_CLF_BENDING, value > 0.0f);
    }
    if (value != m_BendingStiffness)
    {
        m_BendingStiffness = value;
        MarkDirty();
    }
}

void Cloth::SetStretchingStiffness(float value)
{
    value = ClampUnit(value, false);
    // The kit needs a stiffness above 0: a clamped 0 is stored, the kit keeps its last one.
    if (m_KitCloth != nullptr && value > 0.0f)
        m_KitCloth->setStretchingStiffness(value);
    if (value != m_StretchingStiffness)
    {
        m_StretchingStiffness = value;
        MarkDirty();
    }
}

void Cloth::SetDamping(float value)
{
    value = ClampUnit(value, true);
    if (m_KitCloth != nullptr)
    {
        if (value > 0.0f)
            m_KitCloth->setDampingCoefficient(value);
        SetKitFlag(NX_CLF_DAMPING, value > 0.0f);
    }
    if (value != m_Damping)
    {
        m_Damping = value;
        MarkDirty();
    }
}

void Cloth::SetThickness(float value)
{
    if (value <= 0.0f)
    {
        LogMessage("value must be greater than 0", 0, "", 0, LogMode::Error, 0, 0);
        value = 0.0f;
    }
    if (m_KitCloth != nullptr)
    {
        // One thickness serves both contacts with other shapes and contacts of the cloth with
        // itself.
        m_KitCloth->setThickness(value);
        m_KitCloth->setSelfCollisionThickness(value);
    }
    if (value != m_Thickness)
    {
        m_Thickness = value;
        MarkDirty();
    }
}

void Cloth::SetUseGravity(bool value)
{
    // The flag goes to the kit before the comparison, so PostLoad can call this with the field's
    // own value and still update a live cloth.
    SetKitFlag(NX_CLF_GRAVITY, value);
    if (value != m_UseGravity)
    {
        m_UseGravity = value;
        MarkDirty();
    }
}

void Cloth::SetSelfCollision(bool value)
{
    SetKitFlag(NX_CLF_SELFCOLLISION, value);
    if (value != m_SelfCollision)
    {
        m_SelfCollision = value;
        MarkDirty();
    }
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    if (Differs(value, m_ExternalAcceleration))
    {
        m_ExternalAcceleration = value;
        MarkDirty();
    }
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    if (Differs(value, m_RandomAcceleration))
    {
        m_RandomAcceleration = value;
        MarkDirty();
    }
}

dynamic_array<Vector3f> Cloth::GetVertices() const
{
    dynamic_array<Vector3f> copy;
    copy.assign(m_Vertices.begin(), m_Vertices.end());
    return copy;
}

dynamic_array<Vector3f> Cloth::GetNormals() const
{
    dynamic_array<Vector3f> copy;
    copy.assign(m_Normals.begin(), m_Normals.end());
    return copy;
}

void Cloth::SetEnabled(bool enabled)
{
    // Returning on an unchanged state keeps the suspend count right: enabling twice must not
    // subtract twice.
    if (enabled == GetEnabled())
        return;
    Behaviour::SetEnabled(enabled);
    m_SuspendCount += enabled ? -1 : 1;
    if (m_KitCloth != nullptr)
    {
        if (m_SuspendCount != 0)
            PauseSimulation();
        else
            ResumeSimulation();
    }
}

void Cloth::SetSuspended(bool suspended)
{
    // Not checked for repeats, so each true needs its matching false. A disabled cloth that is
    // also suspended counts 2 and resumes only when both reasons are gone.
    m_SuspendCount += suspended ? 1 : -1;
    if (m_KitCloth != nullptr)
    {
        if (m_SuspendCount != 0)
            PauseSimulation();
        else
            ResumeSimulation();
    }
}

void Cloth::PauseSimulation()
{
    // The request is recorded only if the cloth was awake. One that had already fallen asleep by
    // itself is therefore not woken by ResumeSimulation.
    if (m_KitCloth != nullptr && !m_KitCloth->isSleeping())
    {
        m_SleepRequested = 1;
        m_KitCloth->putToSleep();
    }
}

void Cloth::ResumeSimulation()
{
    if (m_SleepRequested != 0)
    {
        m_SleepRequested = 0;
        if (m_KitCloth != nullptr)
            m_KitCloth->wakeUp(kClothWakeCounter);
    }
}

void Cloth::AddToManager()
{
    if (BehaviourUpdateList* list = GetFixedBehaviourManager())
        list->AddBehaviour(m_FixedUpdateNode, -1);
}

void Cloth::RemoveFromManager()
{
    BehaviourUpdateList::RemoveBehaviour(m_FixedUpdateNode);
}

void Cloth::PostLoad(int32_t mode)
{
    // A live cloth gets the loaded fields again through the setters. As they compare a field with
    // itself, they mostly see no change, which is why MarkDirty is called explicitly further down.
    if (m_KitCloth != nullptr)
    {
        SetThickness(m_Thickness);
        SetBendingStiffness(m_BendingStiffness);
        SetStretchingStiffness(m_StretchingStiffness);
        SetDamping(m_Damping);
        SetExternalAcceleration(m_ExternalAcceleration);
        SetRandomAcceleration(m_RandomAcceleration);
        SetUseGravity(m_UseGravity);
        SetSelfCollision(m_SelfCollision);
    }
    Behaviour::PostLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
    {
        if (m_KitCloth != nullptr)
            MarkDirty();
        else
            Create();
    }
    else
        Cleanup();
    // The count starts over from the enabled state alone; suspensions counted earlier are not
    // carried across a load.
    m_SuspendCount = GetEnabled() ? 0 : 1;
    if (m_SuspendCount != 0)
        PauseSimulation();
}

void Cloth::Deactivate(int32_t mode)
{
    Behaviour::Deactivate(mode);
    Cleanup();
}

void Cloth::FixedUpdate()
{
    if (m_KitCloth != nullptr)
    {
        // The draws are made in separate statements, z first, because the order decides which axis
        // gets which number of the sequence.
        const float tz = ClothRandom::Uniform();
        const float ty = ClothRandom::Uniform();
        const float tx = ClothRandom::Uniform();
        const Vector3f& r = m_RandomAcceleration;
        // Each axis adds r * (1 - 2t), which spreads evenly between -r and r. With r = 2 and t =
        // 0.25 that is 1.5 - 0.5 = 1.
        const Vector3f a = m_ExternalAcceleration + Vector3f(r.x * (1.0f - tx) - r.x * tx, r.y * (1.0f - ty) - r.y * ty,
                                                             r.z * (1.0f - tz) - r.z * tz);
        m_KitCloth->setExternalAcceleration(NxVec3(a.x, a.y, a.z));
        // A cloth put to sleep by PauseSimulation stays asleep even when dirty; the dirty mark is
        // cleared below all the same.
        if (m_Dirty != 0 && m_SleepRequested == 0)
            m_KitCloth->wakeUp(kClothWakeCounter);
    }
    m_Dirty = 0;
}

void Cloth::Cleanup()
{
    if (m_KitCloth != nullptr)
    {
        // The mesh pointer must be fetched while the cloth still exists, and the mesh may only be
        // released once the cloth using it is gone.
        NxClothMesh* mesh = m_KitCloth->getClothMesh();
        if (m_KitScene != nullptr)
            m_KitScene->releaseCloth(*m_KitCloth);
        if (mesh != nullptr && GetPhysicsSDK() != nullptr)
            GetPhysicsSDK()->releaseClothMesh(*mesh);
        m_KitCloth = nullptr;
        m_KitScene = nullptr;
    }
    m_SyncedVertexCount = m_KitVertexCounter = m_RenderVertexCount = 0;
    m_IndexCount = m_KitIndexCounter = m_RenderIndexCount = 0;
}

void Cloth::FreeRenderBuffers()
{
    m_RenderVertices.clear();
    m_RenderNormals.clear();
    m_RenderIndices.clear();
    // Drawing falls back to the simulation's own buffers, so these pointers never refer to the
    // cleared ones.
    m_RenderVerticesInUse = &m_Vertices;
    m_RenderNormalsInUse = &m_Normals;
    m_RenderIndicesInUse = &m_Indices;
}

// Fills the simulation buffers from the welded mesh and leaves room for tearing, then either
// shares them with rendering or builds separate render buffers. It returns false without a mesh,
// without usable collision data or with too many vertices. CookClothMesh and FillClothDesc rely on
// the buffers and counts set here.
bool Cloth::BuildClothMesh(bool toWorld, bool renderFromSimulation, int32_t tearHeadroom)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
        return false;
    CollisionMeshData data;
    if (!ExtractCollisionMeshData(*mesh, data))
        return false;
    m_Vertices.assign(data.vertices.begin(), data.vertices.end());
    m_Indices.assign(data.indices.begin(), data.indices.end());
    m_VertexMap.assign(data.remap.begin(), data.remap.end());
    m_SyncedVertexCount = (uint32_t)m_Vertices.size();
    m_IndexCount = (uint32_t)m_Indices.size();
    const uint32_t sourceCount = mesh->GetVertexCount();
    // The headroom is a multiple of the mesh's size that includes the mesh itself: 1 leaves no
    // room for tears, 2 leaves room for as many vertices again.
    const uint32_t headroom = (uint32_t)(tearHeadroom < 1 ? 1 : tearHeadroom);

    // Separate render buffers only when a welded duplicate differs in what rendering needs.
    bool separate = false;
    if (!renderFromSimulation)
    {
        dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
        dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
        const bool hasUv0 = HasChannel(*mesh, kVertexChannelTexCoord0) && mesh->ExtractUv(0, uv0);
        const bool hasUv1 = HasChannel(*mesh, kVertexChannelTexCoord1) && mesh->ExtractUv(1, uv1);
        const bool hasColors = HasChannel(*mesh, kVertexChannelColor) && mesh->ExtractColors32(colors);
        // Every source vertex against the first one welded into the same simulation vertex.
        dynamic_array<uint32_t> first(kMemTempAlloc);
        first.resize_initialized(m_SyncedVertexCount, 0xFFFFFFFFu);
        for (uint32_t i = 0; i < sourceCount && i < m_VertexMap.size() && !separate; ++i)
        {
            const uint32_t welded = m_VertexMap[i];
            if (welded >= first.size())
                continue;
            // The first source vertex seen for a welded one becomes the reference for later
            // duplicates. If vertices 3 and 8 weld together but differ in a texture coordinate,
            // one shared vertex cannot hold both values and separate buffers are needed.
            if (first[welded] == 0xFFFFFFFFu)
            {
                first[welded] = i;
                continue;
            }
            const uint32_t j = first[welded];
            if (hasUv0 && i < uv0.size() && (uv0[i].x != uv0[j].x || uv0[i].y != uv0[j].y))
                separate = true;
            if (hasUv1 && i < uv1.size() && (uv1[i].x != uv1[j].x || uv1[i].y != uv1[j].y))
                separate = true;
            if (hasColors && i < colors.size() && colors[i].GetUInt32() != colors[j].GetUInt32())
                separate = true;
        }
        // Without the map UpdateRenderBuffers takes its short path, which copies no vertices.
        if (!separate)
            m_VertexMap.clear();
    }

    // Indices are 16-bit: no vertex, simulated or rendered, may lie beyond 65536, tears included.
    const uint32_t renderedCount = separate ? std::max(sourceCount, m_SyncedVertexCount) : m_SyncedVertexCount;
    if (renderedCount > kMaxClothVertices)
    {
        LogMessage("Cloth mesh has too many vertices (at most 65536)", 0, "", 0, LogMode::Error, GetInstanceID(), 0);
        // Everything extracted so far is dropped, so a refused mesh leaves no half-filled buffers
        // or counts behind.
        m_Vertices.clear();
        m_Indices.clear();
        m_VertexMap.clear();
        m_SyncedVertexCount = m_IndexCount = 0;
        return false;
    }
    // The product is taken in 64 bits before it is cut to the remaining room. With 40000 welded
    // vertices, 50000 rendered ones and a headroom of 2, 40000 are wanted but only 65536 - 50000 =
    // 15536 granted, which gives a capacity of 55536.
    const uint64_t wantedRoom = (uint64_t)(headroom - 1) * m_SyncedVertexCount;
    const uint32_t tearRoom = (uint32_t)std::min<uint64_t>(wantedRoom, kMaxClothVertices - renderedCount);
    const uint32_t capacity =
        std::min<uint32_t>(std::max(m_KitVertexCounter, m_SyncedVertexCount + tearRoom), kMaxClothVertices);
    m_WeldedVertexCount = m_SyncedVertexCount;
    m_SourceVertexCount = separate ? sourceCount : m_SyncedVertexCount;
    // The headroom is zeroed: scripts read the whole buffers before the kit writes there.
    m_Vertices.resize_initialized(capacity, Vector3f::zero);
    m_Normals.clear();
    m_Normals.resize_initialized(capacity, Vector3f::zero);
    m_Indices.resize_initialized(std::max(m_IndexCount, headroom * m_IndexCount), 0);
    m_ParentIndices.clear();
    // Parent indices are needed only when vertices can be added by tearing; an empty array also
    // tells FillClothDesc not to offer one.
    if (headroom >= 2)
        m_ParentIndices.resize_initialized(capacity, 0);
    else
        m_ParentIndices.clear();

    uint32_t renderCapacity = capacity;
    if (!separate)
    {
        FreeRenderBuffers();
        m_RenderVertexCount = m_SyncedVertexCount;
        m_RenderIndexCount = m_IndexCount;
    }
    else
    {
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles);
        m_RenderIndices.clear();
        // The render indices start as the source triangles, and the extra room is measured in
        // simulation indices because tearing appends those.
        m_RenderIndices.resize_initialized(triangles.size() + (size_t)(headroom - 1) * m_IndexCount, 0);
        for (size_t i = 0; i < triangles.size(); ++i)
            m_RenderIndices[i] = (uint16_t)triangles[i];
        m_RenderIndexCount = (uint32_t)triangles.size();
        // Torn vertices follow the source vertices. In the example of 50000 rendered vertices this
        // is 15536 + 50000 = 65536, so the last index, 65535, still fits 16 bits.
        renderCapacity = tearRoom + sourceCount;
        m_RenderVertices.clear();
        m_RenderNormals.clear();
        m_RenderVertices.resize_initialized(renderCapacity, Vector3f::zero);
        m_RenderNormals.resize_initialized(renderCapacity, Vector3f::zero);
        m_RenderVertexCount = sourceCount;
        m_RenderVerticesInUse = &m_RenderVertices;
        m_RenderNormalsInUse = &m_RenderNormals;
        m_RenderIndicesInUse = &m_RenderIndices;
    }

    const bool hasNormals = HasChannel(*mesh, kVertexChannelNormal);
    if (hasNormals)
    {
        dynamic_array<Vector3f> normals(kMemTempAlloc);
        mesh->ExtractNormals(normals);
        // Several source normals may land on one welded vertex; the last one written wins.
        if (!m_VertexMap.empty())
        {
            for (size_t i = 0; i < normals.size() && i < m_VertexMap.size(); ++i)
                if (m_VertexMap[i] < m_Normals.size())
                    m_Normals[m_VertexMap[i]] = normals[i];
        }
        else
            for (uint32_t i = 0; i < m_SyncedVertexCount && i < normals.size(); ++i)
                m_Normals[i] = normals[i];
    }
    else
    {
        LogMessage("Cloth simulation requires normals!", 0, "", 0, LogMode::Warning, GetInstanceID(), 0);
        for (Vector3f& n : m_Normals)
            n = Vector3f::zero;
    }

    const bool hasTangents = !renderFromSimulation && HasChannel(*mesh, kVertexChannelTangent);
    if (!renderFromSimulation)
    {
        const uint32_t copied = std::min(m_RenderVertexCount, sourceCount);
        // Sizes a channel for all rendered vertices including torn ones, then copies the source
        // part. A channel that is missing or cannot be extracted is left empty, which
        // UpdateRenderBuffers takes as nothing to inherit.
        auto fill = [&](auto& buffer, int channel, auto extract) {
            if (!HasChannel(*mesh, channel))
            {
                buffer.clear();
                return;
            }
            buffer.clear();
            buffer.resize_initialized(renderCapacity, typename std::decay_t<decltype(buffer)>::value_type());
            dynamic_array<typename std::decay_t<decltype(buffer)>::value_type> source(kMemTempAlloc);
            // Extraction goes through a temporary of the full source size because the shared
            // buffers may hold fewer vertices than the mesh.
            source.resize_uninitialized(sourceCount);
            if (!extract(source.data()))
            {
                buffer.clear();
                return;
            }
            std::memcpy(buffer.data(), source.data(), copied * sizeof(source[0]));
        };
        fill(m_Uv0, kVertexChannelTexCoord0, [&](Vector2f* out) { return mesh->ExtractUvArray(0, out); });
        fill(m_Uv1, kVertexChannelTexCoord1, [&](Vector2f* out) { return mesh->ExtractUvArray(1, out); });
        fill(m_Colors, kVertexChannelColor, [&](ColorRGBA32* out) { return mesh->ExtractColorArray32(out); });
        fill(m_Tangents, kVertexChannelTangent, [&](Vector4f* out) { return mesh->ExtractTangentArray(out); });
    }

    if (toWorld)
    {
        Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
        if (transform != nullptr)
        {
            const Matrix4x4f toWorldMatrix = transform->GetLocalToWorldMatrix();
            // Positions are transformed in place with scale and translation, while directions
            // below use the matrix without scale. The zeroed headroom is not touched.
            Matrix4x4f::TransformPointsAffine(toWorldMatrix, m_Vertices.data(), m_Vertices.data(), m_SyncedVertexCount);
            const Matrix4x4f rotation = transform->GetLocalToWorldMatrixNoScale();
            if (hasNormals)
                for (uint32_t i = 0; i < m_SyncedVertexCount; ++i)
                    m_Normals[i] = rotation.MultiplyVector3(m_Normals[i]);
            if (hasTangents)
                for (uint32_t i = 0; i < m_SyncedVertexCount && i < m_Tangents.size(); ++i)
                {
                    Vector4f& t = m_Tangents[i];
                    const Vector3f r = RotateNormalized(rotation, Vector3f(t.x, t.y, t.z));
                    t.x = r.x;
                    t.y = r.y;
                    t.z = r.z;
                }
        }
    }
    // The first render pass uploads the buffers.
    m_KitVertexCounter = m_SyncedVertexCount;
    return true;
}

NxClothMesh* Cloth::CookClothMesh(bool tearable)
{
    NxClothMeshDesc desc;
    // Only the real vertices and triangles are cooked, not the headroom behind them. The strides
    // are three 4-byte floats and three 16-bit indices.
    desc.numVertices = m_SyncedVertexCount;
    desc.numTriangles = m_IndexCount / 3;
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = m_Vertices.data();
    desc.triangles = m_Indices.data();
    desc.flags = NX_MF_16_BIT_INDICES | (tearable ? NX_CLOTH_MESH_TEARABLE : 0);
    PhysicsMemoryStream stream(1024);
    if (!NxCookClothMesh(desc, stream))
    {
        LogMessage("Failed cooking cloth", 0, "", 0, LogMode::Error, GetInstanceID(), 0);
        return nullptr;
    }
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    // The result may be null. Once a cloth uses the mesh, Cleanup finds it through the cloth and
    // releases it.
    return sdk != nullptr ? sdk->createClothMesh(stream) : nullptr;
}

// Points the kit at this object's arrays and counters instead of copies, so they must not be
// resized or freed while the kit cloth exists. BuildClothMesh must have run first, since
// capacities are taken from the array sizes.
void Cloth::FillClothDesc(NxClothDesc& desc, bool tearable)
{
    NxMeshData& data = desc.meshData;
    data.verticesPosBegin = m_Vertices.data();
    data.verticesNormalBegin = m_Normals.empty() ? nullptr : m_Normals.data();
    data.verticesPosByteStride = 12;
    data.verticesNormalByteStride = 12;
    data.maxVertices = (uint32_t)m_Vertices.size();
    // The kit reports its vertex count through this pointer; UpdateRenderBuffers detects tears by
    // comparing it with the synced count.
    data.numVerticesPtr = &m_KitVertexCounter;
    data.indicesBegin = m_Indices.data();
    data.indicesByteStride = 2;
    data.maxIndices = (uint32_t)m_Indices.size();
    data.numIndicesPtr = &m_KitIndexCounter;
    data.flags = NX_MDF_16_BIT_INDICES;
    if (!m_ParentIndices.empty())
    {
        data.parentIndicesBegin = m_ParentIndices.data();
        data.parentIndicesByteStride = 2;
        data.maxParentIndices = (uint32_t)m_ParentIndices.size();
        data.numParentIndicesPtr = &m_KitParentIndexCounter;
    }
    GameObject* gameObject = GetGameObjectPtr();
    desc.collisionGroup = gameObject != nullptr ? (uint16_t)(gameObject->GetLayer() & 0xFFFF) : 0;
    desc.clothMesh = CookClothMesh(tearable);
    desc.bendingStiffness = m_BendingStiffness;
    desc.stretchingStiffness = m_StretchingStiffness;
    desc.dampingCoefficient = m_Damping;
    desc.thickness = m_Thickness;
    desc.selfCollisionThickness = m_Thickness;
    desc.userData = this;
    auto flag = [&desc](uint32_t bit, bool on) { desc.flags = on ? (desc.flags | bit) : (desc.flags & ~bit); };
    // The same rule as in the setters: a stiffness or damping of 0 means the flag is off.
    flag(NX_CLF_BENDING, m_BendingStiffness > 0.0f);
    flag(NX_CLF_DAMPING, m_Damping > 0.0f);
    flag(NX_CLF_GRAVITY, m_UseGravity);
    flag(NX_CLF_SELFCOLLISION, m_SelfCollision);
}

// Brings the render side up to date with what the kit wrote: first the torn vertices are appended,
// then positions and normals are copied through the map, and last the new indices are translated.
// Vertices come first because the index translation looks up their map entries.
void Cloth::UpdateRenderBuffers()
{
    const uint32_t synced = m_SyncedVertexCount;
    if (m_KitVertexCounter > synced)
    {
        const uint32_t n = m_KitVertexCounter - synced;
        uint32_t base = synced;
        if (!m_VertexMap.empty())
        {
            // New render vertices start after the existing map entries. With 1000 welded and 1200
            // source vertices, two torn vertices 1000 and 1001 become map entries 1200 and 1201.
            base = (uint32_t)m_VertexMap.size();
            for (uint32_t k = 0; k < n; ++k)
                m_VertexMap.push_back((uint16_t)(synced + k));
        }
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t at = synced + k;
            const uint32_t parent = at < m_ParentIndices.size() ? m_ParentIndices[at] : 0;
            auto inherit = [&](auto& buffer) {
                // A torn vertex takes over its parent's attributes, as the kit delivers only
                // positions and normals. Empty channels and positions outside the buffer are
                // skipped.
                if (!buffer.empty() && base + k < buffer.size() && parent < buffer.size())
                    buffer[base + k] = buffer[parent];
            };
            inherit(m_Uv0);
            inherit(m_Uv1);
            inherit(m_Colors);
            inherit(m_Tangents);
        }
        m_SyncedVertexCount = m_KitVertexCounter;
        m_RenderVertexCount += n;
    }
    if (m_VertexMap.empty())
    {
        // Rendering reads the simulation's indices directly here, so moving the counts forward is
        // enough.
        if (m_KitIndexCounter > m_IndexCount)
            m_IndexCount = m_RenderIndexCount = m_KitIndexCounter;
        return;
    }
    const size_t renderRoom = std::min(m_RenderVertices.size(), m_RenderNormals.size());
    for (size_t i = 0; i < m_VertexMap.size() && i < renderRoom; ++i)
    {
        // Source vertices welded together read the same simulated vertex, so seams stay closed
        // although their other attributes differ.
        const uint16_t j = m_VertexMap[i];
        if (j < m_Vertices.size())
        {
            m_RenderVertices[i] = m_Vertices[j];
            m_RenderNormals[i] = m_Normals[j];
        }
    }
    if (m_KitIndexCounter > m_IndexCount)
    {
        // Every index the kit added since the last update (a step may tear several triangles).
        const uint32_t end = std::min<uint32_t>(m_KitIndexCounter, (uint32_t)m_Indices.size());
        // Stops at the end of either index buffer, so a counter beyond the reserved room cannot
        // cause access outside them.
        for (uint32_t at = m_IndexCount; at < end && m_RenderIndexCount < m_RenderIndices.size(); ++at)
        {
            uint32_t index = m_Indices[at];
            // A torn vertex: its render vertex is the map entry that names it (torn vertices are
            // appended to the map in order, after the source vertices).
            if (index >= m_WeldedVertexCount)
            {
                // With 1000 welded and 1200 source vertices, index 1001 gives entry 1200 + 1 =
                // 1201. That entry holds 1001, so 1201 is the index drawn; if the entry does not
                // match, the index is left unchanged.
                const uint32_t entry = m_SourceVertexCount + (index - m_WeldedVertexCount);
                if (entry < m_VertexMap.size() && m_VertexMap[entry] == index)
                    index = entry;
            }
            m_RenderIndices[m_RenderIndexCount++] = (uint16_t)index;
        }
        m_IndexCount = m_KitIndexCounter;
    }
}
