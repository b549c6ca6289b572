#include "Runtime/Terrain/Heightmap.h"

#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Far beyond any terrain resolution (4097 x 4097); keeps hostile dimensions from sizing anything.
const int64_t kMaxSamples = int64_t(1) << 24;
}

Heightmap::Heightmap(TerrainData* owner) : m_TerrainData(owner)
{
    m_Colliders.prev = m_Colliders.next = &m_Colliders;
}

Heightmap::~Heightmap()
{
    // A collider still linked would keep a shape over a height field that is going away.
    dynamic_array<Collider*> colliders;
    for (TerrainColliderLink* link = m_Colliders.next; link != &m_Colliders; link = link->next)
        colliders.push_back(static_cast<Collider*>(link->collider));
    UnlinkColliders();
    for (Collider* collider : colliders)
        collider->Cleanup();
    ReleasePhysicsHeightfield();
}

void Heightmap::UnlinkColliders()
{
    while (HasColliders())
        m_Colliders.next->Unlink();
}

bool Heightmap::CheckLoadedSamples()
{
    const int64_t needed = (int64_t)m_Width * (int64_t)m_Height;
    if (m_Width >= 0 && m_Height >= 0 && needed <= kMaxSamples && (int64_t)m_Heights.size() >= needed)
        return true;
    ErrorStringFormat("The terrain heightmap holds %d height samples, fewer than its size of %d x %d needs: the "
                      "heightmap is left empty.",
                      (int)m_Heights.size(), (int)m_Width, (int)m_Height);
    m_Heights.clear();
    m_Width = 0;
    m_Height = 0;
    return false;
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f((float)(m_Width - 1) * m_Scale.x, m_Scale.y, (float)(m_Height - 1) * m_Scale.z);
}

void Heightmap::SetHeights(int32_t xBase, int32_t zBase, int32_t width, int32_t height, const float* values,
                           bool delayLOD)
{
    if (xBase < 0 || zBase < 0 || width < 0 || height < 0 || (int64_t)xBase + width > m_Width ||
        (int64_t)zBase + height > m_Height || (values == nullptr && width * height != 0))
    {
        ErrorString("The block of heights lies outside the terrain heightmap.");
        return;
    }
    for (int32_t i = 0; i < width; ++i)
        for (int32_t j = 0; j < height; ++j)
        {
            float f = values[(size_t)j * width + i] * 32766.0f + 0.5f;
            if (f < 0.0f)
                f += -0.99999994f;
            // Out of range (a NaN included) clamps: NaN fails both tests and gives 0.
            int32_t q = 0;
            if (f >= 32766.0f)
                q = 32766;
            else if (f > 0.0f)
                q = (int32_t)f;
            m_Heights[(size_t)(xBase + i) * m_Height + (zBase + j)] = (int16_t)q;
        }
    if (m_PhysicsHeightfield != nullptr)
    {
        ReloadPhysicsHeightfield();
        RecreateColliders();
    }
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(delayLOD ? kHeightsChangedLODPending : kHeightsChanged);
}

void Heightmap::SetSize(const Vector3f& size)
{
    m_Scale.x = m_Width > 1 ? size.x / (float)(m_Width - 1) : size.x;
    m_Scale.y = size.y;
    m_Scale.z = m_Height > 1 ? size.z / (float)(m_Height - 1) : size.z;
    ReloadPhysicsHeightfield();
    RecreateColliders();
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(kHeightsChanged);
}

void Heightmap::SetResolution(int32_t resolution)
{
    const int32_t quotient = resolution / 17;
    int32_t levels = 1;
    while (levels < 12 && (1 << levels) < quotient)
        ++levels;
    m_Levels = levels;
    m_Width = m_Height = 16 * (1 << levels) + 1;
    m_Heights.clear();
    m_PrecomputedError.clear();
    m_MinMaxPatchHeights.clear();
    m_Heights.resize_initialized((size_t)m_Width * m_Height, 0);
    size_t patches = 0;
    for (int32_t level = 0; level <= levels; ++level)
        patches += (size_t)1 << (2 * (levels - level));
    m_PrecomputedError.resize_initialized(patches, 0.0f);
    m_MinMaxPatchHeights.resize_initialized(2 * patches, 0.0f);
    ReloadPhysicsHeightfield();
    RecreateColliders();
    if (m_TerrainData != nullptr)
        m_TerrainData->UpdateUsers(kHeightsChanged);
}

void Heightmap::SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultPhysicMaterial = material;
    ReloadPhysicsHeightfield();
    RecreateColliders();
}

int32_t Heightmap::GetPhysicMaterialIndex() const
{
    PhysicMaterial* material = m_DefaultPhysicMaterial.Get();
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return material->GetMaterialIndex();
}

bool Heightmap::FillHeightfieldDesc(NxHeightFieldDesc& desc, dynamic_array<NxHeightFieldSample>& samples) const
{
    const int64_t count = (int64_t)m_Width * (int64_t)m_Height;
    if (m_Width < 0 || m_Height < 0 || count > kMaxSamples || (int64_t)m_Heights.size() < count)
    {
        ErrorStringFormat("The terrain heightmap holds %d height samples, fewer than its size of %d x %d needs: no "
                          "physics height field is made.",
                          (int)m_Heights.size(), (int)m_Width, (int)m_Height);
        return false;
    }
    const uint16_t m = (uint16_t)(GetPhysicMaterialIndex() & 0x7F);
    const uint16_t word = (uint16_t)(m * 257 + 128);
    samples.resize_uninitialized((size_t)count);
    for (size_t i = 0; i < (size_t)count; ++i)
    {
        samples[i].height = m_Heights[i];
        samples[i].materialWord = word;
    }
    desc.nbRows = (uint32_t)m_Width;
    desc.nbColumns = (uint32_t)m_Height;
    desc.samples = samples.data();
    desc.samplesByteSize = (uint64_t)count * sizeof(NxHeightFieldSample);
    desc.sampleStride = 4;
    desc.convexEdgeThreshold = 4.0f;
    return true;
}

void Heightmap::CreatePhysicsHeightfield()
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return;
    if (m_PhysicsHeightfield != nullptr)
    {
        ReloadPhysicsHeightfield();
        return;
    }
    // An empty heightmap has nothing to collide with.
    if (m_Width < 2 || m_Height < 2)
        return;
    NxHeightFieldDesc desc;
    desc.format = NX_HF_S16_TM;
    desc.verticalExtent = 0.0f;
    desc.thickness = 0.0f;
    desc.flags = 0;
    dynamic_array<NxHeightFieldSample> samples;
    if (!FillHeightfieldDesc(desc, samples))
        return;
    m_PhysicsHeightfield = reinterpret_cast<NxHeightField*>(physics->CreateHeightField(&desc));
}

void Heightmap::ReloadPhysicsHeightfield()
{
    if (m_PhysicsHeightfield == nullptr)
        return;
    NxHeightFieldDesc desc;
    desc.format = NX_HF_S16_TM;
    dynamic_array<NxHeightFieldSample> samples;
    if (FillHeightfieldDesc(desc, samples))
        m_PhysicsHeightfield->loadFromDesc(desc);
}

void Heightmap::ReleasePhysicsHeightfield()
{
    if (m_PhysicsHeightfield == nullptr)
        return;
    if (PhysicsModuleInterface* physics = GetPhysicsModuleInterface())
        physics->ReleaseHeightField(reinterpret_cast<PhysicsModuleInterface::Handle>(m_PhysicsHeightfield));
    m_PhysicsHeightfield = nullptr;
}

NxHeightField* Heightmap::GetPhysicsHeightfield()
{
    if (m_PhysicsHeightfield == nullptr)
        CreatePhysicsHeightfield();
    return m_PhysicsHeightfield;
}

void Heightmap::RefreshPhysics()
{
    CreatePhysicsHeightfield();
    RecreateColliders();
}

void Heightmap::RecreateColliders()
{
    // Each creation unlinks its collider and links it again at the end: walk a copy.
    dynamic_array<Collider*> colliders;
    for (TerrainColliderLink* link = m_Colliders.next; link != &m_Colliders; link = link->next)
        colliders.push_back(static_cast<Collider*>(link->collider));
    for (Collider* collider : colliders)
        collider->Create(nullptr);
}

void Heightmap::LinkCollider(TerrainColliderLink& link)
{
    if (m_Colliders.prev == &link)
        return;
    link.Unlink();
    link.prev = m_Colliders.prev;
    link.next = &m_Colliders;
    m_Colliders.prev->next = &link;
    m_Colliders.prev = &link;
}
