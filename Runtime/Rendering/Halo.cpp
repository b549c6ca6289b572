/*
 * Draws glows from one list of entries held by the halo manager. A component keeps an integer
 * handle, zero meaning unregistered, and through it pushes its position, colour, size and layer
 * into its entry when it is added, reloaded or moved. At render time the manager moves the entries
 * to camera space, fades those near the camera and writes them as one triangle strip, drawn with a
 * shared material that is created on demand.
 */
#include "Runtime/Rendering/Halo.h"

#include <cmath>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

KAVRA_IMPLEMENT_SERIALIZE(HaloManager)
KAVRA_IMPLEMENT_SERIALIZE(Halo)
KAVRA_IMPLEMENT_SERIALIZE(HaloLayer)

namespace
{
PPtr<Material> s_HaloMaterial;

// Written straight into the vertex chunk, so the field order and size must match the channels
// RenderHalos reserves: 12 bytes of position, 4 of colour, 8 of texture coordinate.
struct HaloVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "position, colour and one texture coordinate");

void HandleHaloTransformChanged(Object* receiver, int32_t, MessageData&)
{
    // The cast holds because InitializeClass registers this handler under ClassID_Halo.
    Halo* halo = static_cast<Halo*>(receiver);
    if (halo->GetHaloHandle() != 0)
        halo->RefreshHalo();
}

inline void WriteVertex(HaloVertex*& out, float x, float y, float z, ColorRGBA32 color, float u, float v)
{
    out->x = x;
    out->y = y;
    out->z = z;
    out->color = color;
    out->u = u;
    out->v = v;
    ++out;
}
} // namespace

// ---- manager

HaloManager* GetHaloManager()
{
    return static_cast<HaloManager*>(GetManagerPtrFromContext(ManagerContext::kHaloManager));
}

HaloManager::~HaloManager()
{
    // The callback was registered with this object as its key, so it has to go before the object
    // does.
    if (RenderManager* renderManager = GetRenderManagerPtr())
        renderManager->RemoveCustomRenderCallbacks(this);
}

void HaloManager::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // A manager loaded again must not draw its halos twice.
    if (RenderManager* renderManager = GetRenderManagerPtr())
    {
        renderManager->RemoveCustomRenderCallbacks(this);
        renderManager->AddCustomRenderCallback(this, kRenderQueue);
    }
}

int32_t HaloManager::AddHalo()
{
    // Entries are appended in rising handle order, so last plus one is unique among live entries
    // and never zero. Numbers do come back: with 1, 2 and 3 live, removing 3 makes the next handle
    // 3 again.
    const int32_t handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    HaloEntry entry;
    entry.position = Vector3f(0, 0, 0);
    entry.color = ColorRGBA32(0, 0, 0, 255);
    entry.size = 1.0f;
    entry.handle = handle;
    entry.layerMask = 1;
    m_Halos.push_back(entry);
    return handle;
}

// An unknown handle changes nothing.
void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, const ColorRGBA32& color, float size,
                             uint32_t layerMask)
{
    for (HaloEntry& entry : m_Halos)
    {
        if (entry.handle != handle)
            continue;
        entry.position = position;
        entry.color = color;
        entry.size = size;
        entry.layerMask = layerMask;
        return;
    }
}

void HaloManager::RemoveHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
    {
        if (m_Halos[i].handle == handle)
        {
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
    }
}

// Brightness from 0 to 256 by camera-space depth, where more negative z is farther away. With r =
// 2, z = -2 gives 1, z = -3 gives t = 128 and so 129, and z = -4 or beyond gives 256. A zero or
// negative r that passes the first test also passes the second, so the division sees only positive
// radii.
int32_t HaloFadeFactor(float z, float r)
{
    // Also false for NaN from a damaged entry.
    if (!(z <= -r))
        return 0;
    if (z <= -2.0f * r)
        return 256;
    const float t = 255.0f * (-z / r - 1.0f) + 0.5f;
    const int32_t k = (int32_t)std::floor(t) + 1;
    return k < 1 ? 1 : (k > 256 ? 256 : k);
}

void HaloManager::RenderHalos(CullResults& cullResults)
{
    if (m_Halos.empty() || cullResults.replacementShader != nullptr)
        return;
    EnsureHaloMaterial();
    Material* material = GetHaloMaterial();
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();

    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;

    // The cap applies in list order before culling, so entries past kMaxHalos are not drawn even
    // when earlier ones are skipped.
    const uint32_t count = (uint32_t)std::min<size_t>(m_Halos.size(), (size_t)kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t channels =
        (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);
    void* memory = nullptr;
    // Reserves for the worst case, every halo visible; the commit below passes the count really
    // written.
    if (!vbo.ReserveChunk(channels, count * kVerticesPerHalo, 0, kDrawTriangleStrip, &memory, nullptr) ||
        memory == nullptr)
        return;

    const uint32_t cullingMask = camera->GetCullingMask();
    const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
    const bool swapRedBlue = GetGraphicsCaps().swapVertexColorRedBlue;
    HaloVertex* out = static_cast<HaloVertex*>(memory);
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const HaloEntry& entry = m_Halos[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
        const float r = entry.size;
        // A NaN depth makes this comparison false and falls through, which is why k is tested
        // again below.
        if (p.z > -r || (cullingMask & entry.layerMask) == 0)
            continue;
        const int32_t k = HaloFadeFactor(p.z, r);
        if (k == 0)
            continue; // NaN depth or radius
        ColorRGBA32 c = entry.color;
        // Fixed-point scaling of all four channels: 200 with k = 129 becomes 25800 >> 8 = 100. At
        // 256 the colour would be unchanged, so the step is skipped.
        if (k < 256)
            c = ColorRGBA32((uint8_t)((c.r * k) >> 8), (uint8_t)((c.g * k) >> 8), (uint8_t)((c.b * k) >> 8),
                            (uint8_t)((c.a * k) >> 8));
        if (swapRedBlue)
            std::swap(c.r, c.b);

        const float x = p.x, y = p.y, z = p.z;
        // Lifts the centre toward the camera by a third of the radius, making a shallow cone. As z
        // is at most -r here, the centre stays in front of the camera.
        const float cz = z + 0.333f * r;
        // The strip alternates the centre with rim points, going once round from the left edge
        // back to it, which gives eight visible triangles with degenerate ones between. The
        // doubled centre at both ends keeps the joins between halos degenerate too. These 21
        // writes must agree with kVerticesPerHalo, which sizes both the reservation and the
        // commit.
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x - r, y, z, c, 0.0f, 0.5f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x - r, y - r, z, c, 0.0f, 0.0f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x, y - r, z, c, 0.5f, 0.0f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x + r, y - r, z, c, 1.0f, 0.0f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x + r, y, z, c, 1.0f, 0.5f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x + r, y + r, z, c, 1.0f, 1.0f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x, y + r, z, c, 0.5f, 1.0f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x - r, y + r, z, c, 0.0f, 1.0f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x - r, y, z, c, 0.0f, 0.5f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        WriteVertex(out, x, y, cz, c, 0.5f, 0.5f);
        ++written;
    }
    vbo.CommitChunk(written * kVerticesPerHalo, 0);

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices are already in camera space, so the view must be identity before the pass is
    // set and drawn. Both saved matrices are restored even when the draw is skipped.
    device.SetViewMatrix(identity);
    if (const VertexChannelBindings* bindings = material->SetPassWithShader(0, shader, 0))
        if (written > 0)
            vbo.DrawChunk(*bindings);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// ---- material

Material* GetHaloMaterial()
{
    return s_HaloMaterial.Get();
}

// Does nothing while the material exists. If the shader cannot be found the pointer stays null,
// and the next call tries again.
void EnsureHaloMaterial()
{
    if (s_HaloMaterial.Get() != nullptr)
        return;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Halo") : nullptr;
    if (shader == nullptr)
        return;
    s_HaloMaterial = Material::CreateMaterial(*shader, kHideAndDontSave);
}

// ---- component

void Halo::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Halo, kOnTransformChanged, &HandleHaloTransformChanged, ParamInt);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Updates the entry of a halo that is already registered; an unregistered one gets its values
    // in AddToManager.
    if (m_Handle != 0 && (mode & kPostLoadReadFromFileBit) == 0)
        RefreshHalo();
    EnsureHaloMaterial();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    // Dropping the old entry first keeps a repeated add from leaving a second halo behind.
    if (m_Handle != 0)
        manager->RemoveHalo(m_Handle);
    m_Handle = manager->AddHalo();
    // Must follow the handle assignment, since RefreshHalo returns early on zero; until then the
    // entry holds AddHalo's defaults.
    RefreshHalo();
}

void Halo::RemoveFromManager()
{
    if (m_Handle == 0)
        return;
    if (HaloManager* manager = GetHaloManager())
        manager->RemoveHalo(m_Handle);
    // Cleared even without a manager. Handle numbers are reused, so a stale one could later update
    // or remove another component's entry.
    m_Handle = 0;
}

void Halo::RefreshHalo()
{
    HaloManager* manager = GetHaloManager();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr || m_Handle == 0)
        return;
    Transform* transform = AsTransform(gameObject->QueryComponentExactType(ClassID_Transform));
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    // Turns the layer into the bit tested against the camera's culling mask, so layer 3 becomes 8;
    // masking with 31 keeps the shift within 32 bits.
    manager->UpdateHalo(m_Handle, position, m_Color, m_Size, 1u << (gameObject->GetLayer() & 31));
}
