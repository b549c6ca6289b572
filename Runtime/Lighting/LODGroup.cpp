/*
 * Chooses, for each camera, which detail levels of a group of renderers are visible. The manager
 * keeps a dense array of records, and a group and the scene nodes of its renderers hold the index
 * of its record. ComputeCameraLODMasks turns the records into one mask byte per index, in the same
 * level bits as a node's lodMask. A group's index is -1 while unregistered, 0 while registered but
 * disabled, and positive when it has a record. New levels, size or reference point go through
 * Unregister and Register, while a moved transform updates the record in place.
 */
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GameObjectBounds.h"
#include "Runtime/Rendering/SceneHooks.h"

KAVRA_IMPLEMENT_SERIALIZE(LODGroup)

namespace
{
LODGroupManager* s_Manager = nullptr;

SceneNode* NodeOf(Renderer& renderer)
{
    SceneHooks& hooks = GetSceneHooks();
    if (!renderer.IsInScene() || hooks.getNode == nullptr)
        return nullptr;
    return hooks.getNode(renderer.GetSceneHandle());
}

Renderer* ResolveRenderer(const PPtr<Renderer>& reference)
{
    return CastInstanceIDToObject<Renderer>(reference.GetInstanceID());
}

float LargestAbsComponent(const Vector3f& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

void HandleLODGroupTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->HandleTransformChanged((uint32_t)data.data);
}

void RendererLODInfo(const Renderer& renderer, int32_t& index, uint32_t& mask)
{
    index = 0;
    mask = 0;
    if (const LODGroup* group = renderer.GetLODGroup())
        group->GetRendererLODInfo(renderer, index, mask);
}

void RendererLeavesLODGroup(Renderer& renderer)
{
    if (LODGroup* group = renderer.GetLODGroup())
        group->RemoveRenderer(renderer);
}

void SetManagerLODBias(float bias)
{
    if (s_Manager != nullptr)
        s_Manager->SetLODBias(bias);
}

void SetManagerMaximumLODLevel(int32_t level)
{
    if (s_Manager != nullptr)
        s_Manager->SetMaximumLODLevel(level);
}
} // namespace

// ---- the manager

LODGroupManager::LODGroupManager()
{
    // Record 0 is never evaluated: groups registered while disabled point at it.
    m_Records.push_back(LODGroupRecord());
}

// The new index is the array's old size. Register calls this before it attaches renderers, whose
// nodes then copy the index from the group.
void LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    const int32_t index = (int32_t)m_Records.size();
    group.SetLODGroupIndex(index);
    m_Records.push_back(LODGroupRecord());
    UpdateLODGroup(index, group, worldReferencePoint, worldSize);
    // UpdateLODGroup leaves forcedMask alone, so a forced level survives a transform change but
    // not a new registration.
    m_Records[(size_t)index].forcedMask = 0;
}

void LODGroupManager::RemoveLODGroup(LODGroup& group)
{
    const int32_t index = group.GetLODGroupIndex();
    if (index <= 0 || index >= (int32_t)m_Records.size())
    {
        group.SetLODGroupIndex(-1);
        return;
    }
    // The last record fills the gap, so the moved group and its nodes must learn their new index.
    // With records 0 to 4, removing 2 copies 4 into 2, sets that group's index to 2 and drops the
    // tail.
    const size_t last = m_Records.size() - 1;
    if ((size_t)index != last)
    {
        m_Records[(size_t)index] = m_Records[last];
        if (LODGroup* moved = m_Records[(size_t)index].group)
            moved->SetLODGroupIndex(index);
    }
    m_Records.pop_back();
    group.SetLODGroupIndex(-1);
}

void LODGroupManager::UpdateLODGroup(int32_t index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    if (index < 0 || index >= (int32_t)m_Records.size())
        return;
    LODGroupRecord& record = m_Records[(size_t)index];
    record.worldReferencePoint = worldReferencePoint;
    record.group = &group;
    const int32_t count = std::min(group.GetLODCount(), kMaximumLODLevels);
    record.lodCount = count;
    float largest = 0.0f;
    for (int32_t i = 0; i < kMaximumLODLevels; ++i)
    {
        // A level holds until the scaled distance reaches the size divided by its height: size 2
        // with heights 0.6, 0.3 and 0.1 gives 3.33, 6.67 and 20. Unused slots become 0.
        record.switchDistances[i] = i < count ? worldSize / group.GetLOD(i).screenRelativeHeight : 0.0f;
        if (i < count)
            largest = i == 0 ? record.switchDistances[i] : std::max(largest, record.switchDistances[i]);
    }
    record.cullDistanceSqr = largest * largest;
    const float band = group.GetScreenRelativeTransitionHeight();
    if (band > 1e-5f && count > 0)
    {
        const float h0 = group.GetLOD(0).screenRelativeHeight;
        // The transition height becomes a distance measured at level 0, and that one width serves
        // all levels: size 2, height 0.6 and band 0.1 give 2/0.5 - 2/0.6, about 0.67.
        record.fadeDistance = worldSize / (h0 - band) - worldSize / h0;
    }
    else
        record.fadeDistance = 0.0f;
}

void LODGroupManager::SetWorldReferencePoint(int32_t index, const Vector3f& point)
{
    if (index >= 0 && index < (int32_t)m_Records.size())
        m_Records[(size_t)index].worldReferencePoint = point;
}

void LODGroupManager::SetForcedMask(int32_t index, uint32_t mask)
{
    if (index >= 0 && index < (int32_t)m_Records.size())
        m_Records[(size_t)index].forcedMask = mask;
}

// Both arrays need one element per record. A mask holds the bits of the visible levels, 0 for
// none; the fade is 1 for a level shown alone and falls towards 0 as that level nears its switch
// distance.
void LODGroupManager::ComputeLODMasks(const LODCameraInputs& camera, uint8_t* masks, float* fades) const
{
    const size_t count = m_Records.size();
    if (count == 0)
        return;
    // This is the view height at distance 1, or the whole view height when orthographic, divided
    // by the bias. A 60 degree field of view with bias 1 gives 2 * tan(30 degrees) = 1.155; bias 2
    // halves it, so switches happen twice as far away.
    const float k = camera.orthographic ? 2.0f * camera.orthoSize / m_LODBias
                                        : 2.0f * std::tan(camera.fieldOfView * 3.14159265358979f / 360.0f) / m_LODBias;
    const float k2 = k * k;
    const int32_t first = std::max(m_MaximumLODLevel, 0);
    masks[0] = 0;
    fades[0] = 0.0f;
    const LODGroupRecord* records = m_Records.data();
    for (size_t r = 1; r < count; ++r)
    {
        const LODGroupRecord& record = records[r];
        // A forced mask wins over distance, culling and the maximum level setting.
        if (record.forcedMask != 0)
        {
            masks[r] = (uint8_t)record.forcedMask;
            fades[r] = 1.0f;
            continue;
        }
        uint32_t mask = 0;
        float fade = 0.0f;
        if (!camera.orthographic)
        {
            // Squared scaled distance, compared with squared switch distances to avoid a root. At
            // distance 10 and k 1.155 it is about 133: past 3.33 and 6.67 but short of 20, so
            // level 2 is chosen and the mask is 4.
            const float d2 = k2 * SqrMagnitude(record.worldReferencePoint - camera.position);
            if (!(d2 > record.cullDistanceSqr))
            {
                for (int32_t i = first; i < record.lodCount; ++i)
                {
                    const float s = record.switchDistances[i];
                    if (s * s > d2)
                    {
                        const uint32_t bit = 1u << i;
                        mask = bit;
                        fade = 1.0f;
                        if (record.fadeDistance != 0.0f)
                        {
                            const float rest = s - std::sqrt(d2);
                            if (record.fadeDistance > rest)
                            {
                                // Inside the band this level and the next are both visible. With a
                                // switch at 6.67, a width of 0.67 and a scaled distance of 6.47,
                                // rest is 0.2, the mask is 6 and the fade about 0.3.
                                mask = bit | (bit << 1);
                                fade = rest / record.fadeDistance;
                            }
                        }
                        break;
                    }
                }
            }
        }
        else
        {
            for (int32_t i = first; i < record.lodCount; ++i)
            {
                const float s = record.switchDistances[i];
                // Distance plays no part in an orthographic view, so switch distances are compared
                // with k itself. No cull test is needed: if none is larger than k, the mask stays
                // 0.
                if (s > k)
                {
                    const uint32_t bit = 1u << i;
                    const float rest = s - k;
                    mask = bit;
                    fade = 1.0f;
                    if (record.fadeDistance > rest)
                    {
                        mask = bit | (bit << 1);
                        fade = rest / record.fadeDistance;
                    }
                    break;
                }
            }
        }
        // For level 7 inside its band the next bit would be 256; the cast drops it, so that level
        // fades without a partner.
        masks[r] = (uint8_t)mask;
        fades[r] = fade;
    }
}

LODGroupManager* GetLODGroupManager()
{
    return s_Manager;
}

void CreateLODGroupManager()
{
    if (s_Manager == nullptr)
        s_Manager = KAVRA_NEW(LODGroupManager, kMemRenderer)();
}

void DestroyLODGroupManager()
{
    if (s_Manager != nullptr)
        KAVRA_DELETE(s_Manager, kMemRenderer);
    // Groups may outlive the manager; they test this pointer, and Unregister then just sets the
    // index to -1.
    s_Manager = nullptr;
}

// The parameters keep a pointer into masks, so the caller must keep that array alive and unchanged
// while they are in use. Entries go by record index and fit only the registrations present at this
// call.
void ComputeCameraLODMasks(CullingParameters& p, dynamic_array<uint8_t>& masks, dynamic_array<float>& fades)
{
    masks.clear();
    fades.clear();
    if (s_Manager != nullptr)
    {
        const size_t count = (size_t)s_Manager->GetRecordCount();
        masks.resize_uninitialized(count);
        fades.resize_uninitialized(count);
        if (masks.size() == count && fades.size() == count)
        {
            LODCameraInputs camera;
            camera.position = p.lodPosition;
            camera.fieldOfView = p.fieldOfView;
            camera.orthoSize = p.orthoSize;
            camera.orthographic = p.orthographic;
            s_Manager->ComputeLODMasks(camera, masks.data(), fades.data());
        }
        else
        {
            masks.clear();
            fades.clear();
        }
    }
    p.lodMasks = masks.data();
    p.lodMaskCount = (int32_t)masks.size();
}

void InstallLODGroupHooks()
{
    SceneHooks& scene = GetSceneHooks();
    scene.getRendererLODInfo = &RendererLODInfo;
    scene.rendererLeavesLODGroup = &RendererLeavesLODGroup;
    // The current hooks are copied and stored back whole, so the entries not set here keep their
    // values.
    QualitySettingsHooks quality = GetQualitySettingsHooks();
    quality.setLODBias = &SetManagerLODBias;
    quality.setMaximumLODLevel = &SetManagerMaximumLODLevel;
    SetQualitySettingsHooks(quality);
}

// ---- the component

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
}

LODGroup::~LODGroup()
{
    // Destruction without deactivation must not leave renderers pointing here.
    Unregister();
}

void LODGroup::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_LODGroup, kOnTransformChanged, &HandleLODGroupTransformChanged, ParamInt);
    CreateLODGroupManager();
}

void LODGroup::CleanupClass()
{
    DestroyLODGroupManager();
}

bool LODGroup::IsGameObjectActive()
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

Vector3f LODGroup::GetWorldReferencePoint()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? AsTransform(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

// The largest axis counts by magnitude, so a mirrored scale still gives a positive factor: scale
// (1, -3, 2) and size 2 give 6.
float LODGroup::GetWorldSize()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? AsTransform(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
    return transform != nullptr ? LargestAbsComponent(transform->GetWorldScaleLossy()) * m_Size : m_Size;
}

// Expects an unregistered group. A disabled one gets no record but still claims its renderers.
void LODGroup::Register()
{
    if (m_Enabled && s_Manager != nullptr)
        s_Manager->AddLODGroup(*this, GetWorldReferencePoint(), GetWorldSize());
    else
        SetLODGroupIndex(0);
    RegisterRenderers();
}

// A renderer belongs to the first group that claims it; a later group only logs a warning. Its
// node collects a bit for each level that lists it, so levels 1 and 2 give 2 | 4 = 6, while the
// renderer itself is stored once.
void LODGroup::RegisterRenderers()
{
    for (size_t i = 0; i < m_LODs.size() && i < (size_t)kMaximumLODLevels; ++i)
    {
        const uint32_t bit = 1u << i;
        for (const LODRenderer& entry : m_LODs[i].renderers)
        {
            Renderer* renderer = ResolveRenderer(entry.renderer);
            if (renderer == nullptr)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                if (SceneNode* node = NodeOf(*renderer))
                {
                    node->lodGroupIndex = m_LODGroupIndex;
                    node->lodMask = bit;
                }
                m_RegisteredRenderers.push_back(renderer);
            }
            else if (owner != this)
            {
                LogMessageFormat(__FILE__, __LINE__, LogMode::Warning | LogMode::ScriptOrigin, renderer->GetInstanceID(),
                                 "Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                 renderer->GetName(), GetName(), owner->GetName());
            }
            else if (SceneNode* node = NodeOf(*renderer))
                node->lodMask |= bit;
        }
    }
}

void LODGroup::Unregister()
{
    if (m_LODGroupIndex == -1)
        return;
    // These are raw pointers, so a renderer must leave through RemoveRenderer before it is
    // destroyed. The loop uses this list and not m_LODs, which may already hold new levels.
    for (Renderer* renderer : m_RegisteredRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = NodeOf(*renderer))
        {
            node->lodGroupIndex = 0;
            node->lodMask = 0;
        }
    }
    // Cleared before RemoveLODGroup, which calls SetLODGroupIndex(-1); with renderers still
    // listed, that would write -1 over the 0 just stored in their nodes.
    m_RegisteredRenderers.clear();
    if (m_LODGroupIndex != 0 && s_Manager != nullptr)
        s_Manager->RemoveLODGroup(*this);
    else
        m_LODGroupIndex = -1;
}

void LODGroup::Reregister()
{
    if (m_LODGroupIndex == -1)
        return;
    Unregister();
    Register();
}

// Nodes hold copies of the index, so it must be passed on when the manager moves a record.
void LODGroup::SetLODGroupIndex(int32_t index)
{
    m_LODGroupIndex = index;
    for (Renderer* renderer : m_RegisteredRenderers)
        if (SceneNode* node = NodeOf(*renderer))
            node->lodGroupIndex = index;
}

void LODGroup::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // If the group is already registered, its old renderers must be released before the loaded
    // levels are claimed.
    Unregister();
    if (IsGameObjectActive())
        Register();
}

void LODGroup::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    Unregister();
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Surplus levels are cut here but not in SetLODs, which is why the loops over levels and
    // ForceLOD apply the limit themselves.
    if (m_LODs.size() > (size_t)kMaximumLODLevels)
        m_LODs.resize((size_t)kMaximumLODLevels);
}

void LODGroup::Reset()
{
    Super::Reset();
    m_LocalReferencePoint = Vector3f::zero;
    m_Size = 1.0f;
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LODs.clear();
}

void LODGroup::SmartReset()
{
    Super::SmartReset();
    for (float height : {0.6f, 0.3f, 0.1f})
    {
        LOD lod;
        lod.screenRelativeHeight = height;
        m_LODs.push_back(lod);
    }
}

void LODGroup::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // Reregister would do nothing for an unregistered group; this pair registers any active one,
    // with its own record or with index 0.
    Unregister();
    if (IsGameObjectActive())
        Register();
}

void LODGroup::SetLODs(const LOD* lods, int32_t count)
{
    m_LODs.assign(lods, lods + std::max(count, 0));
    Reregister();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    Reregister();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    Reregister();
}

void LODGroup::GetRendererLODInfo(const Renderer& renderer, int32_t& index, uint32_t& mask) const
{
    index = m_LODGroupIndex;
    mask = 0;
    const int32_t id = renderer.GetInstanceID();
    for (size_t i = 0; i < m_LODs.size() && i < (size_t)kMaximumLODLevels; ++i)
        for (const LODRenderer& entry : m_LODs[i].renderers)
            if (entry.renderer.GetInstanceID() == id)
            {
                mask |= 1u << i;
                // Ends the search of this level only; later levels can still add their bits, so a
                // listing in 0 and 2 gives 5.
                break;
            }
}

void LODGroup::RemoveRenderer(Renderer& renderer)
{
    for (size_t i = 0; i < m_RegisteredRenderers.size(); ++i)
        if (m_RegisteredRenderers[i] == &renderer)
        {
            // The last pointer takes the freed place, as the order of this list does not matter.
            m_RegisteredRenderers.erase_swap_back(m_RegisteredRenderers.begin() + i);
            break;
        }
    if (renderer.GetLODGroup() == this)
        renderer.SetLODGroup(nullptr);
}

void LODGroup::HandleTransformChanged(uint32_t changeMask)
{
    if (m_LODGroupIndex == -1 || s_Manager == nullptr)
        return;
    // A change without scale cannot alter the switch distances, so moving the reference point is
    // enough.
    if ((changeMask & kScaleChanged) == 0)
        s_Manager->SetWorldReferencePoint(m_LODGroupIndex, GetWorldReferencePoint());
    else
        s_Manager->UpdateLODGroup(m_LODGroupIndex, *this, GetWorldReferencePoint(), GetWorldSize());
}

void LODGroup::ForceLOD(int32_t index)
{
    // Records hold eight levels at most.
    if (index >= std::min(GetLODCount(), kMaximumLODLevels) || m_LODGroupIndex == -1)
    {
        LogMessage("SetLODs: Attempting to force a LOD outside the number available LODs", 0, __FILE__, __LINE__,
                   LogMode::Warning | LogMode::ScriptOrigin, GetInstanceID(), 0);
        return;
    }
    // A negative index stores 0, which hands the choice back to distance; index 2 stores 4.
    if (s_Manager != nullptr)
        s_Manager->SetForcedMask(m_LODGroupIndex, index < 0 ? 0u : 1u << index);
}

void LODGroup::RecalculateBounds()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? AsTransform(go->QueryComponentExactType(ClassID_Transform)) : nullptr;
    Matrix4x4f worldToLocal;
    worldToLocal.SetIdentity();
    if (transform != nullptr)
        worldToLocal = transform->GetWorldToLocalMatrix();
    const float inf = std::numeric_limits<float>::infinity();
    // Starting inside out lets the first box set both corners, and untouched infinities show below
    // that no box was found.
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (const LOD& lod : m_LODs)
        for (const LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = ResolveRenderer(entry.renderer);
            GameObject* rendererObject = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
            AABB local;
            if (rendererObject == nullptr || !CalculateLocalAABB(*rendererObject, local))
                continue;
            Transform* renderTransform = renderer->GetRenderTransform();
            Matrix4x4f toWorld;
            toWorld.SetIdentity();
            if (renderTransform != nullptr)
                toWorld = renderTransform->GetLocalToWorldMatrix();
            Matrix4x4f toGroup;
            MultiplyMatrices4x4(worldToLocal, toWorld, toGroup);
            AABB box;
            TransformAABBByCorners(local, toGroup, box);
            lo = Min(lo, box.GetMin());
            hi = Max(hi, box.GetMax());
        }
    Vector3f point(0, 0, 0);
    float size = 1.0f;
    const bool empty = (lo.x == inf && lo.y == inf && lo.z == inf) || (hi.x == -inf && hi.y == -inf && hi.z == -inf);
    if (!empty)
    {
        point = (lo + hi) * 0.5f;
        const Vector3f d = hi - lo;
        size = std::max(d.x, std::max(d.y, d.z));
    }
    if (transform != nullptr)
    {
        const float scale = LargestAbsComponent(transform->GetWorldScaleLossy());
        if (scale > 1e-4f)
            size /= scale;
    }
    // Each setter re-registers a registered group, so a forced level is dropped here.
    SetLocalReferencePoint(point);
    SetSize(size);
}
