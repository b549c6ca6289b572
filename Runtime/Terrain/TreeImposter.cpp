/*
 * Paints a picture of each usable tree prototype into one shared texture, from the viewing
 * camera's direction. The constructor fixes the texture width and the cell rectangles from the
 * records present at that time. UpdateForCamera then compares the viewer's pitch and yaw with
 * those of the last repaint, clears the whole texture when they differ enough, and has
 * RenderImposter draw the records into their cells. The hidden camera is shared state: its
 * rotation is set once per repaint, while its position, viewport and size change per cell.
 */
#include "Runtime/Terrain/TreeImposter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ImmediateDraws.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kRepaintAngle = 0.0017453292f; // 0.1 degree

// Into (-pi, pi].
float WrapAngle(float angle)
{
    // Brings the angle into [0, 2 pi) first; the upper half is then shifted down. 270 degrees
    // becomes -90, so angles on both sides of a full turn compare as close.
    float a = angle - std::floor(angle / (2.0f * kPi)) * 2.0f * kPi;
    if (a > kPi)
        a -= 2.0f * kPi;
    return a;
}

std::vector<float> RecordAspects(const TreeInstanceDatabase& database)
{
    std::vector<float> aspects;
    // A null record still gets an entry, so rectangle i belongs to record i.
    for (const TreeInstanceDatabase::Prototype* record : database.GetPrototypeRecords())
        aspects.push_back(record != nullptr ? record->aspect : 1.0f);
    return aspects;
}

// A damaged record (a flat or broken mesh) must not make the texture unbounded.
float CellAspect(float aspect)
{
    // The upper limit of 1 makes a cell at most square; a wider tree is fitted by the camera size
    // in RenderImposter.
    return std::isfinite(aspect) ? std::clamp(aspect, 0.0f, 1.0f) : 1.0f;
}
} // namespace

// Each cell counts its aspect times the cell height plus one texel. Aspects 0.5 and 1 give 129 +
// 257 = 386, which is nearer to 512 than to 256. An empty list gives width 1.
int32_t TreeImposter::ComputeTextureWidth(const std::vector<float>& aspects, int32_t maxWidth)
{
    double sum = 0.0;
    for (float aspect : aspects)
        sum += CellAspect(aspect) * (float)kCellHeight + 1.0f;
    const int64_t w = (int64_t)(sum + 0.5);
    int64_t p = 1;
    while (p < w)
        p *= 2;
    const int64_t width = w - p / 2 < p - w ? p / 2 : p;
    return (int32_t)std::clamp<int64_t>(width, 1, maxWidth);
}

std::vector<Rectf> TreeImposter::ComputeRectangles(const std::vector<float>& aspects, int32_t width)
{
    float sum = 0.0f;
    for (float aspect : aspects)
        sum += CellAspect(aspect) * (float)kCellHeight + 1.0f;
    std::vector<Rectf> rectangles;
    const float h = 1.0f / (float)std::max(width, 1);
    float x = 0.0f;
    for (float aspect : aspects)
    {
        // The sum must be formed as in ComputeTextureWidth, or the cells would not fit the
        // texture. Each cell takes its share without its extra texel, so the row ends slightly
        // before 1.
        const float l = sum > 0.0f ? CellAspect(aspect) * (float)kCellHeight / sum : 0.0f;
        // The inset leaves a margin between neighbouring pictures, so filtering at the edge of one
        // does not pick up the next.
        rectangles.push_back(Rectf(x + h, 0.0f, l - 2.0f * h, 1.0f));
        x += l;
    }
    return rectangles;
}

void TreeImposter::ComputeBillboardFade(float pitch, float& squash, float& fade)
{
    // Pitch arrives in radians and is turned into degrees. Values above 90 are taken as negative
    // angles, so 350 becomes -10.
    float a = pitch * 0.5f / kPi * 360.0f;
    if (a > 90.0f)
        a -= 360.0f;
    squash = 1.0f - std::cos(a / 360.0f * 2.0f * kPi);
    fade = 0.0f;
    if (std::fabs(a) >= 40.0f)
    {
        const float c = std::clamp((std::fabs(a) - 40.0f) / 50.0f, 0.0f, 1.0f);
        // Smoothstep from 40 to 90 degrees. At 60 degrees c is 0.4 and fade 0.352, with squash
        // 0.5.
        fade = 3.0f * c * c - 2.0f * c * c * c;
    }
    // The floor also covers the start of the curve: at 45 degrees it gives only 0.028, so fade
    // stays 0.1 until almost 50 degrees.
    fade = std::max(fade, 0.1f);
}

// Needs the database's records to be built already. The rectangles are not recomputed later, so a
// changed prototype list calls for a new imposter.
TreeImposter::TreeImposter(TreeInstanceDatabase& database)
    : m_Database(&database)
    , m_LastPitch(std::numeric_limits<float>::infinity())
    , m_LastYaw(std::numeric_limits<float>::infinity())
{
    m_CameraMatrix.SetIdentity();
    // Without render textures the camera and texture stay null, and UpdateForCamera returns at
    // once.
    if (!RenderTexture::IsEnabled())
        return;
    m_Available = true;
    const std::vector<float> aspects = RecordAspects(database);
    const int32_t width = ComputeTextureWidth(aspects, m_MaxWidth);
    m_Rectangles = ComputeRectangles(aspects, width);

    m_Texture = static_cast<RenderTexture*>(
        Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    m_Texture->Reset();
    m_Texture->SetHideFlags(kDontSave);
    m_Texture->SetWidth(width);
    m_Texture->SetHeight(m_CellHeight);
    m_Texture->SetColorFormat(0);
    m_Texture->SetDepthFormat(1);
    m_Texture->SetName("Tree Imposter Texture");
    m_Texture->SetMipMap(true);
    // A negative bias selects more detailed mip levels, which keeps the small pictures sharper.
    m_Texture->SetMipMapBias(-1.0f);
    m_Texture->PostLoad(kPostLoadCreated);

    GameObject* holder = CreateGameObjectWithHideFlags("Imposter Camera", true, kHideAndDontSave, "Camera", nullptr);
    m_Camera = holder != nullptr ? holder->QueryComponent<Camera>() : nullptr;
    if (m_Camera == nullptr)
        return;
    m_Camera->SetTargetTexture(m_Texture);
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    // Zero alpha marks the texels that no tree covers.
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // The mask selects no layers, so this camera's own render only clears and sets up state; the
    // trees are drawn by hand in RenderImposter.
    m_Camera->SetCullingMask(0);
    // Disabled, so that it renders only through the explicit StandaloneRender calls.
    m_Camera->SetEnabled(false);
}

TreeImposter::~TreeImposter()
{
    // The camera goes before the texture it targets.
    if (m_Camera != nullptr)
        DestroyObjectHighLevel(m_Camera->GetGameObjectPtr(), true);
    m_Camera = nullptr;
    if (m_Texture != nullptr)
        DestroyObjectHighLevel(m_Texture, true);
    m_Texture = nullptr;
}

void TreeImposter::GetBillboardFade(float& squash, float& fade) const
{
    // Uses the painted pitch rather than the viewer's current one, so the factors match the
    // pictures. Needs a repaint first, as the pitch starts at infinity.
    ComputeBillboardFade(m_LastPitch, squash, fade);
}

void TreeImposter::UpdateForCamera(Camera& camera)
{
    if (m_Camera == nullptr || m_Texture == nullptr)
        return;
    GameObject* viewer = camera.GetGameObjectPtr();
    Transform* viewerTransform = viewer != nullptr ? viewer->QueryComponent<Transform>() : nullptr;
    Transform* own = m_Camera->GetGameObjectPtr() != nullptr ? m_Camera->GetGameObjectPtr()->QueryComponent<Transform>()
                                                             : nullptr;
    if (viewerTransform == nullptr || own == nullptr)
        return;
    const Vector3f euler = QuaternionToEuler(viewerTransform->GetRotation());
    const float pitch = euler.x, yaw = euler.y;
    // Compares with the last painted angles, not those of the previous call, so a slow turn adds
    // up until it triggers a repaint. The infinite start values force the first one. Roll is not
    // considered.
    if (m_Texture->IsCreated() && std::isfinite(m_LastPitch) && std::isfinite(m_LastYaw) &&
        std::fabs(WrapAngle(pitch - m_LastPitch)) < kRepaintAngle && std::fabs(WrapAngle(yaw - m_LastYaw)) < kRepaintAngle)
        return;
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    own->SetLocalEulerAngles(Vector3f(pitch * 57.295776f, yaw * 57.295776f, 0.0f));
    // Read after the rotation is set and before RenderImposter moves the camera: the rotation
    // holds for all pictures, the position for no particular one.
    m_CameraMatrix = m_Camera->GetCameraToWorldMatrix();
    ++m_RepaintCount;

    RenderManager& manager = GetRenderManager();
    Camera* previous = manager.GetCurrentCamera();
    // RenderImposter leaves the viewport on the last cell and clearing switched off, so both are
    // reset before the whole texture is cleared.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Camera->SetClearFlags(Camera::kClearSolidColor);
    const int32_t flags = Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDontRestore;
    m_Camera->StandaloneRender(flags, nullptr, std::string());
    const std::vector<TreeInstanceDatabase::Prototype*>& records = m_Database->GetPrototypeRecords();
    // Records added since construction have no rectangle and are not painted.
    for (size_t i = 0; i < records.size() && i < m_Rectangles.size(); ++i)
        if (records[i] != nullptr)
            RenderImposter(m_Rectangles[i], *records[i]);
    // The viewing camera sets up its own target and viewport when it renders.
    manager.SetCurrentCamera(previous);
}

void TreeImposter::RenderImposter(const Rectf& rectangle, const TreeInstanceDatabase::Prototype& record)
{
    Mesh* mesh = record.mesh.Get();
    if (record.billboardMaterials.empty() || mesh == nullptr)
        return;
    Transform* own = m_Camera->GetGameObjectPtr()->QueryComponent<Transform>();
    // Top minus half the height is the vertical centre of the mesh bounds: top 11 and height 10
    // give 6.
    own->SetPosition(Vector3f(0.0f, record.top - record.height / 2.0f, 0.0f));
    const Vector3f forward = own->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    // Backs away along the view direction to get the whole tree in front of the camera. In an
    // orthographic view the distance does not change the size.
    own->SetPosition(own->GetPosition() - forward * (2.0f * (record.height + record.width)));
    // The texture was cleared once for all cells; the pictures painted so far must survive.
    m_Camera->SetClearFlags(Camera::kClearNothing);
    m_Camera->SetNormalizedViewportRect(rectangle);
    m_Camera->SetAspect(CellAspect(record.aspect));
    // The size is half the view's height. For height 10 and width 6 it is 5, and aspect 0.6 makes
    // the half width 3. For width 12 the aspect is held at 1, so the larger side has to set the
    // size.
    m_Camera->SetOrthographicSize(std::max(record.width, record.height) / 2.0f);
    m_Camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDontRestore, nullptr,
                               std::string());

    static const FastPropertyName kColor("_Color"), kHalfOverCutoff("_HalfOverCutoff"),
        kBendTree("_TerrainEngineBendTree");
    Matrix4x4f identity;
    identity.SetIdentity();
    for (size_t k = 0; k < record.billboardMaterials.size(); ++k)
    {
        Material* material = record.billboardMaterials[k];
        // Material k draws submesh k, so materials beyond the mesh's submeshes have nothing to
        // draw.
        if (material == nullptr || k >= mesh->GetSubMeshCount())
            continue;
        if (k < record.colors.size())
            material->SetColor(kColor, record.colors[k]);
        if (k < record.halfOverCutoff.size())
            material->SetFloat(kHalfOverCutoff, record.halfOverCutoff[k]);
        // The identity matrix keeps any bending out of the picture.
        material->SetMatrix(kBendTree, identity);
        Shader* shader = material->GetShader();
        // A negative active index is raised to 0 before the conversion to unsigned.
        const uint32_t subShader = shader != nullptr ? (uint32_t)std::max(shader->GetActiveSubShaderIndex(), 0) : 0;
        for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
        {
            if (!CheckShouldRenderPass(pass, *material))
                continue;
            if (const VertexChannelBindings* bindings = material->SetPass((uint32_t)pass, subShader))
                DrawMeshNow(*bindings, *mesh, identity, (int32_t)k);
        }
    }
}
