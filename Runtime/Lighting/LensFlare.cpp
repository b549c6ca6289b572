/*
 * Draws lens flares as textured quads strung along the line from the flare's place on screen
 * through the centre of the view. Flare sources, both LensFlare components and lights through the
 * hooks, hold a slot in the one FlareManager and copy their state into it whenever that state
 * changes. The manager also keeps one fade value per slot for each registered camera, in arrays
 * that run parallel to the slots. RenderFlares first moves the current camera's fades towards
 * visible or hidden, then draws the slots whose fade is above zero. A FlareLayer registers its
 * camera for this; a camera without a fade array draws no flares.
 */
#include "Runtime/Lighting/LensFlare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/LensFlareHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/Texture.h"

KAVRA_IMPLEMENT_SERIALIZE(Flare)
KAVRA_IMPLEMENT_SERIALIZE(LensFlare)
KAVRA_IMPLEMENT_SERIALIZE(FlareLayer)

namespace
{
// Position, colour and texture coordinate 0.
constexpr uint32_t kFlareChannels =
    (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);

// Written straight into the vertex buffer, so the fields must follow the order of kFlareChannels:
// 12 bytes of position, 4 of colour and 8 of texture coordinates.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "flare vertices are 24 bytes");

Flare* ResolveFlare(int32_t instanceID)
{
    return PPtr<Flare>::Deref(instanceID);
}

// The image's rectangle (umin, vmin)-(umax, vmax) in layout space, inset by the half texel.
void ImageRectangle(int32_t layout, int32_t n, float hx, float hy, float rect[4])
{
    // Cleared for the three larger images of layout 1, which are inset at their maximum edges
    // only.
    bool insetMin = true;
    if (layout == 0 || layout == 1)
    {
        if (n == 0)
        {
            // Image 0 of layouts 0 and 1 is the large one, taking the full width of the first half
            // of v.
            rect[0] = 0.0f, rect[1] = 0.0f, rect[2] = 1.0f, rect[3] = 0.5f;
            insetMin = layout == 0;
        }
        else if (layout == 1 && (n == 1 || n == 2))
        {
            rect[0] = 0.0f, rect[1] = n == 1 ? 0.5f : 0.75f, rect[2] = 0.5f, rect[3] = n == 1 ? 0.75f : 1.0f;
            insetMin = false;
        }
        else
        {
            // The remaining small images run two to a row, counted from the first one after the
            // larger images. Layout 1, image 6 gives j = 3, so column 1 and row 1, and the
            // rectangle (0.75, 0.625)-(1.0, 0.75) before the inset.
            const int32_t j = n - (layout == 0 ? 1 : 3);
            const float col = (float)(j & 1);
            const float row = (float)(j >> 1);
            const float w = layout == 0 ? 0.5f : 0.25f;
            const float h = layout == 0 ? 0.25f : 0.125f;
            const float left = layout == 0 ? 0.0f : 0.5f;
            rect[0] = left + w * col, rect[1] = 0.5f + h * row;
            rect[2] = left + w * (col + 1.0f), rect[3] = 0.5f + h * (row + 1.0f);
        }
    }
    else
    {
        // Layouts from 2 up are square grids of layout - 1 cells a side. Layout 3, image 3 has g =
        // 2, column 1 and row 1, which is (0.5, 0.5)-(1, 1).
        const int32_t g = layout - 1;
        const float col = (float)(n % g);
        const float row = (float)(n / g);
        rect[0] = col / g, rect[1] = row / g, rect[2] = (col + 1.0f) / g, rect[3] = (row + 1.0f) / g;
    }
    if (insetMin)
    {
        // The inset keeps filtering at a quad's edge from picking up texels of the neighbouring
        // image.
        rect[0] += hx;
        rect[1] += hy;
    }
    rect[2] -= hx;
    rect[3] -= hy;
}

uint8_t ColorByte(float value)
{
    // Clamps before scaling, because brightness can push a channel above 1 and the cast would not
    // saturate. Adding 0.5 rounds to nearest: 0.5 becomes 128.
    return (uint8_t)(std::min(std::max(value, 0.0f), 1.0f) * 255.0f + 0.5f);
}

void HandleLensFlareTransformChanged(Object* receiver, int32_t, MessageData&)
{
    // The manager holds a copy of the position or direction, so a move has to be pushed to it.
    // Slot -1 means the flare is not registered and has nothing to update.
    LensFlare* flare = static_cast<LensFlare*>(receiver);
    if (flare->GetSlot() != -1)
        flare->RefreshFlare();
}

Camera* FlareLayerCamera(FlareLayer& layer)
{
    GameObject* gameObject = layer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentExactType(ClassID_Camera)) : nullptr;
}
// Declared ahead of its definition because FlareLayer::RemoveFromManager needs it.
FlareManager& FlareManagerWithoutMaterial();
} // namespace

// ---- Flare

void Flare::Reset()
{
    Super::Reset();
    // A reset flare has one default element, not an empty list, which DrawFlare would skip.
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // -1 marks the half texel as not computed. Loading may have changed the texture, so
    // GetHalfTexel has to work it out again.
    m_HalfTexelX = -1.0f;
    m_HalfTexelY = -1.0f;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Get();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    m_HalfTexelX = m_HalfTexelY = -1.0f;
}

void Flare::GetHalfTexel(float& x, float& y)
{
    // Computed on first use and cached for both axes; only X is tested, so the two must be
    // invalidated together. A width of 256 gives 0.5 / 256, about 0.00195. With no texture both
    // become 0, and that too is kept until SetTexture or PostLoad clears it.
    if (m_HalfTexelX == -1.0f)
    {
        const Texture* texture = GetTexture();
        const int width = texture != nullptr ? texture->GetGLWidth() : 0;
        const int height = texture != nullptr ? texture->GetGLHeight() : 0;
        m_HalfTexelX = width > 0 ? 0.5f / (float)width : 0.0f;
        m_HalfTexelY = height > 0 ? 0.5f / (float)height : 0.0f;
    }
    x = m_HalfTexelX;
    y = m_HalfTexelY;
}

// ---- LensFlare

void LensFlare::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_LensFlare, kOnTransformChanged, &HandleLensFlareTransformChanged,
                                       ParamInt);
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    // Bits 1 and 2, so a flare ignores layers 1 and 2 by default.
    m_IgnoreLayers = 6;
    m_Directional = false;
}

void LensFlare::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (m_Slot != -1 && (mode & 1) == 0)
        RefreshFlare();
}

void LensFlare::AddToManager()
{
    // The slot must be stored before the refresh, which writes to m_Slot. The new slot may be a
    // reused one that still holds the previous owner's values, and the refresh overwrites them.
    m_Slot = GetFlareManager().AddFlare();
    RefreshFlare();
}

void LensFlare::RemoveFromManager()
{
    if (m_Slot != -1)
        GetFlareManager().RemoveFlare(m_Slot);
    // Clearing the slot makes a second removal harmless and stops the setters from writing to a
    // slot that may by then belong to another flare.
    m_Slot = -1;
}

Flare* LensFlare::GetFlare() const
{
    return ResolveFlare(m_Flare.GetInstanceID());
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    if (m_Slot != -1)
        RefreshFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    if (m_Slot != -1)
        RefreshFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    if (m_Slot != -1)
        RefreshFlare();
}

void LensFlare::SetFadeSpeed(float speed)
{
    m_FadeSpeed = speed;
    if (m_Slot != -1)
        RefreshFlare();
}

// Copies the whole state of the component into its slot. Each setter calls it while registered, as
// the manager never reads the component itself.
void LensFlare::RefreshFlare()
{
    GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform =
        gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
    Vector3f position = Vector3f::zero;
    // For a directional flare the position field carries the world-space forward direction instead
    // of a point. UpdateVisibility and RenderFlares tell the two apart by the directional flag.
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
    // The mask keeps the shift below 32 bits. Without a game object the flare counts as being on
    // layer 0.
    const uint32_t layerBit = 1u << ((gameObject != nullptr ? gameObject->GetLayer() : 0) & 31);
    GetFlareManager().UpdateFlare(m_Slot, GetFlare(), position, m_Directional, m_Brightness, m_Color, m_FadeSpeed,
                                  layerBit, m_IgnoreLayers);
}

// ---- FlareLayer

void FlareLayer::AddToManager()
{
    Camera* camera = FlareLayerCamera(*this);
    // The ID is remembered because the camera component may no longer be found when the layer is
    // removed, and the fades are keyed by it.
    m_CameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    GetFlareManager().AddCamera(camera);
}

void FlareLayer::RemoveFromManager()
{
    Camera* camera = FlareLayerCamera(*this);
    // Uses the manager without its material, since this can run during destruction.
    FlareManagerWithoutMaterial().RemoveCameraID(camera != nullptr ? camera->GetInstanceID() : m_CameraID);
    m_CameraID = 0;
}

// ---- FlareManager

namespace
{
// The manager without its material: what bookkeeping during destruction uses, since loading the
// flare shader there would read a file while the object-creation lock is held.
FlareManager& FlareManagerWithoutMaterial()
{
    static FlareManager* s_Manager = nullptr;
    // Created on the first call, whichever of the two accessors makes it, so both work on the same
    // slots and fades.
    if (s_Manager == nullptr)
        s_Manager = new FlareManager();
    return *s_Manager;
}
} // namespace

FlareManager& GetFlareManager()
{
    FlareManager& manager = FlareManagerWithoutMaterial();
    // Tried on each call, so a shader that could not be found earlier is picked up once it is
    // available.
    manager.EnsureMaterial();
    return manager;
}

void FlareManager::EnsureMaterial()
{
    // Set up separately from the material, so the name is valid even while the shader is still not
    // found.
    if (!m_FlareTextureName.IsValid())
        m_FlareTextureName.Init("_FlareTexture");
    if (m_Material != nullptr)
        return;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Flare") : nullptr;
    if (shader != nullptr)
        m_Material = Material::CreateMaterial(*shader, 13);
}

int32_t FlareManager::AddFlare()
{
    // Takes the first free slot before growing the list. The index is the caller's handle, so
    // slots are never moved or compacted.
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        if (m_Slots[i].inUse)
            continue;
        m_Slots[i].inUse = true;
        // A reused slot starts hidden for each camera; otherwise the new flare would appear at the
        // previous owner's fade. Indexing by the slot relies on each fade array being as long as
        // m_Slots.
        for (auto& fades : m_Fades)
            fades.second[i] = 0.0f;
        return (int32_t)i;
    }
    m_Slots.push_back(FlareEntry());
    // Grows each camera's array together with the slots to keep them parallel.
    for (auto& fades : m_Fades)
        fades.second.push_back(0.0f);
    return (int32_t)m_Slots.size() - 1;
}

void FlareManager::UpdateFlare(int32_t slot, Flare* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, float fadeSpeed, uint32_t layerBit, uint32_t ignoreLayers)
{
    if (slot < 0 || (size_t)slot >= m_Slots.size())
        return;
    FlareEntry& entry = m_Slots[slot];
    // Stored as an instance ID and resolved again for each draw, so the slot holds no pointer that
    // could outlive the flare. 0 means there is no flare to draw.
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layerBit = layerBit;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::RemoveFlare(int32_t slot)
{
    // Only marks the slot free. Erasing it would shift the handles of the flares behind it.
    if (slot >= 0 && (size_t)slot < m_Slots.size())
        m_Slots[slot].inUse = false;
}

void FlareManager::AddCamera(Camera* camera)
{
    std::vector<float>& fades = m_Fades[camera != nullptr ? camera->GetInstanceID() : 0];
    // One fade per existing slot, all hidden. Adding a camera that is already registered restarts
    // its fades from 0.
    fades.assign(m_Slots.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera* camera)
{
    RemoveCameraID(camera != nullptr ? camera->GetInstanceID() : 0);
}

void FlareManager::RemoveCameraID(int32_t cameraID)
{
    m_Fades.erase(cameraID);
}

void FlareManager::RemoveDeadCameras()
{
    for (auto it = m_Fades.begin(); it != m_Fades.end();)
    {
        // Looks the ID up without loading, so checking for a destroyed camera does not bring an
        // object into memory. The loop continues from the iterator erase returns, as the erased
        // one is no longer valid.
        if (Object::IDToPointerNoLoad(it->first) == nullptr)
            it = m_Fades.erase(it);
        else
            ++it;
    }
}

const std::vector<float>* FlareManager::GetFades(const Camera* camera) const
{
    auto it = m_Fades.find(camera != nullptr ? camera->GetInstanceID() : 0);
    // The pointer leads into the map, so it is good only until that camera's entry is erased, and
    // a later AddFlare can reallocate the array behind it.
    return it != m_Fades.end() ? &it->second : nullptr;
}

void FlareManager::UpdateVisibility(Camera& camera)
{
    auto it = m_Fades.find(camera.GetInstanceID());
    if (it == m_Fades.end() || m_Slots.empty())
        return;
    std::vector<float>& fades = it->second;
    const float far = camera.GetFar();
    const Vector3f cameraPosition = camera.GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    // Outside play the step is the full fade speed, so with the default of 3 a flare reaches its
    // target in one update instead of waiting on a clock.
    const float dt = IsWorldPlaying() && time != nullptr ? time->GetActiveClock().delta : 1.0f;
    for (size_t i = 0; i < m_Slots.size() && i < fades.size(); ++i)
    {
        const FlareEntry& slot = m_Slots[i];
        // A source whose own layer is in its ignore mask is left out and its fade stays as it was.
        // Layer 1 with mask 6 gives 2 & ~6 = 0.
        if (!slot.inUse || (slot.layerBit & ~slot.ignoreLayers) == 0)
            continue;
        const float step = slot.fadeSpeed * dt;
        bool visible;
        if (slot.directional)
        {
            const Vector3f p = camera.WorldToViewportPoint(cameraPosition + slot.position);
            visible = p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
        }
        else
        {
            const Vector3f p = camera.WorldToViewportPoint(slot.position);
            // The far plane applies to positional flares only; a directional one has no distance
            // to compare.
            visible = far > p.z && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
        }
        float target = 0.0f;
        if (visible)
        {
            target = 1.0f;
            // Without a physics service nothing can hide the flare, so being on screen is enough.
            if (PhysicsQueryService* raycast = GetRaycastInterface())
            {
                Vector3f direction;
                float distance;
                if (slot.directional)
                {
                    direction = -slot.position;
                    distance = 10000.0f;
                }
                else
                {
                    const Vector3f delta = slot.position - cameraPosition;
                    // The ray stops at the flare, so colliders behind it do not hide it. A camera
                    // exactly at the flare has no direction to divide out and gets a fixed one.
                    distance = Magnitude(delta);
                    direction = distance > 0.0f ? delta / distance : Vector3f(0, 0, 1);
                }
                PhysicsQueryHit hit;
                if (raycast->Raycast(Ray(cameraPosition, direction), distance, ~slot.ignoreLayers, hit))
                    target = 0.0f;
            }
        }
        // Fades in at full step and out at half of it, without overshooting 0 or 1. With a speed
        // of 3 and a delta of 0.02 the fade rises by 0.06 per update and falls by 0.03, so about a
        // third of a second in and two thirds out.
        float& f = fades[i];
        if (target > f)
            f = std::min(f + step, 1.0f);
        else if (target < f)
            f = std::max(f - 0.5f * step, 0.0f);
    }
}

void FlareManager::RenderFlares()
{
    if (m_Material == nullptr)
        return;
    Shader* shader = m_Material->GetShaderNoDefault();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (shader == nullptr || camera == nullptr)
        return;
    const float nearPlane = camera->GetNear();
    // Must come before the drawing loop, which reads the fades this call changes.
    UpdateVisibility(*camera);

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices are built in camera space already, so the view transform must not be applied a
    // second time. Both saved matrices are put back at the end.
    device.SetViewMatrix(identity);

    if (const std::vector<float>* fades = GetFades(camera))
    {
        const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
        // A directional flare has no position, so it is placed against its direction at twice the
        // near distance, just far enough not to be clipped. A near plane of 0.3 puts it at 0.6.
        const float d = 2.0f * nearPlane;
        const Texture* previous = nullptr;
        const VertexChannelBindings* channels = nullptr;
        for (size_t i = 0; i < m_Slots.size() && i < fades->size(); ++i)
        {
            const FlareEntry& slot = m_Slots[i];
            const float fade = (*fades)[i];
            Flare* flare = slot.inUse && fade > 0.0f ? ResolveFlare(slot.flare) : nullptr;
            if (flare == nullptr)
                continue;
            const Vector3f position = slot.directional ? worldToCamera.MultiplyVector3(-slot.position * d)
                                                       : worldToCamera.MultiplyPoint3(slot.position);
            Texture* texture = flare->GetTexture();
            if (texture == nullptr)
                continue;
            // The pass is set again only when the texture changes, so consecutive flares sharing a
            // texture reuse it. The texture has to be in the global sheet before
            // SetPassWithShader, which applies the properties. As previous starts null, the first
            // flare drawn always sets the pass.
            if (texture != previous)
            {
                ShaderLang::GetGlobalPropertySheet().SetTexture(m_FlareTextureName.index, texture);
                channels = m_Material->SetPassWithShader(0, shader, 0);
                previous = texture;
            }
            if (channels != nullptr)
                DrawFlare(*flare, position, fade * slot.brightness, slot, *channels);
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Takes the position in camera space, and a brightness that already includes the fade. Each
// element becomes one quad, and all quads of a flare go out in a single draw.
void FlareManager::DrawFlare(Flare& flare, const Vector3f& position, float brightness, const FlareEntry& slot,
                             const VertexChannelBindings& channels)
{
    const std::vector<FlareElement>& elements = flare.GetElements();
    if (elements.empty())
        return;
    // The element count comes from the file: a flare whose quads would not fit one chunk is refused.
    if (elements.size() > kMaxFlareElements)
    {
        ErrorStringObjectFormat(flare.GetInstanceID(), "Flare has too many elements to draw (%u; at most %u)",
                                (unsigned)elements.size(), (unsigned)kMaxFlareElements);
        return;
    }
    float hx, hy;
    flare.GetHalfTexel(hx, hy);
    const float x = position.x, y = position.y, z = position.z;
    float b = brightness;
    if (flare.GetUseFog())
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            b *= 1.0f - settings->GetFogAmount(z);
    float nx = 1.0f, ny = 0.0f;
    const float lengthSquared = x * x + y * y;
    // The unit direction from the view centre to the flare turns the rotating elements. Near the
    // centre it is undefined, so (1, 0) stays in place and the division by a tiny length is
    // avoided.
    if (lengthSquared > 0.00001f)
    {
        const float length = std::sqrt(lengthSquared);
        nx = x / length;
        ny = y / length;
    }

    const uint32_t vertexCount = (uint32_t)elements.size() * 4;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* memory = nullptr;
    // The stride check guards the cast below: if the channels were laid out at another size, the
    // writes would not line up with the buffer.
    if (DynamicVBO::GetDefaultStride(kFlareChannels) != sizeof(FlareVertex) ||
        !vbo.ReserveChunk(kFlareChannels, vertexCount, 0, kDrawQuads, &memory, nullptr) || memory == nullptr)
        return;
    FlareVertex* out = static_cast<FlareVertex*>(memory);
    for (const FlareElement& element : elements)
    {
        float rect[4];
        ImageRectangle(flare.GetTextureLayout(), (int32_t)element.m_ImageIndex, hx, hy, rect);
        const float scale = element.m_Zoom ? 0.01f * b : 0.01f;
        // Scaling by depth cancels the perspective division, so an element keeps its size on
        // screen at any distance. A size of 10 gives 0.1 * z, or 0.05 * z when it zooms at a
        // brightness of 0.5.
        const float s = element.m_Size * z * scale;
        const float p = element.m_Position;
        // Position 0 sits on the flare, 1 on the view centre and 2 mirrored on the far side, all
        // at the same depth.
        const float cx = (1.0f - p) * x;
        const float cy = (1.0f - p) * y;
        // Unrotated, the offsets form an upright square of half side s. Rotated, (a, bb) is a half
        // diagonal along the direction from the centre; its 1.4 approximates the square root of 2,
        // so the quad keeps nearly the same size. With direction (1, 0) the corners lie on the
        // axes.
        const float a = element.m_Rotate ? 1.4f * s * nx : s;
        const float bb = element.m_Rotate ? 1.4f * s * ny : s;
        ColorRGBAf c;
        // An element with its own colour is always dimmed by b. One tinted by the source's colour
        // is dimmed only if it fades, and otherwise stays at full strength while the flare is
        // drawn.
        if (!element.m_UseLightColor)
            c = element.m_Color * b;
        else
        {
            c = ColorRGBAf(element.m_Color.r * slot.color.r, element.m_Color.g * slot.color.g,
                           element.m_Color.b * slot.color.b, element.m_Color.a * slot.color.a);
            if (element.m_Fade)
                c = c * b;
        }
        const ColorRGBA32 color(ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a));
        const float umin = rect[0], vmin = rect[1], umax = rect[2], vmax = rect[3];
        // The corners go round the quad in order, as quad drawing needs. Layout space counts v
        // from the opposite edge to the texture, hence 1 - v.
        out[0] = {Vector3f(cx - a, cy - bb, z), color, umax, 1.0f - vmin};
        out[1] = {Vector3f(cx + bb, cy - a, z), color, umin, 1.0f - vmin};
        out[2] = {Vector3f(cx + a, cy + bb, z), color, umin, 1.0f - vmax};
        out[3] = {Vector3f(cx - bb, cy + a, z), color, umax, 1.0f - vmax};
        out += 4;
    }
    // The chunk is committed after the last vertex is written and before it is drawn.
    vbo.CommitChunk(vertexCount, 0);
    vbo.DrawChunk(channels);
}

void InstallLensFlareHooks()
{
    GetLensFlareHooks().renderFlares = [] { GetFlareManager().RenderFlares(); };
    // The hook passes no camera, so the whole map is swept for IDs that no longer resolve. It runs
    // during destruction and therefore must not load the shader.
    GetLensFlareHooks().cameraDestroyed = [] { FlareManagerWithoutMaterial().RemoveDeadCameras(); };
    LightEffectManagers& effects = GetLightEffectManagers();
    // Lights see the manager as an untyped pointer and pass it back to the calls below, which cast
    // it to FlareManager. Their handles are slots from the same list the LensFlare components use.
    effects.getFlareManager = []() -> void* { return &GetFlareManager(); };
    effects.addFlare = [](void* manager) { return static_cast<FlareManager*>(manager)->AddFlare(); };
    effects.updateFlare = [](void* manager, int32_t handle, Object& flare, const Vector3f& where, bool directional,
                             float brightness, const ColorRGBAf& color, float fadeSpeed, uint32_t layerBit,
                             uint32_t ignoreLayers) {
        static_cast<FlareManager*>(manager)->UpdateFlare(handle, ResolveFlare(flare.GetInstanceID()), where, directional,
                                                         brightness, color, fadeSpeed, layerBit, ignoreLayers);
    };
    effects.removeFlare = [](void* manager, int32_t handle) { static_cast<FlareManager*>(manager)->RemoveFlare(handle); };
}
