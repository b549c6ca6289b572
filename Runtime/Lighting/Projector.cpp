/*
 * Draws a material over the visible objects inside a projector's frustum, as an extra pass on top
 * of their normal rendering. The projector registers with the render manager under a queue taken
 * from its material, and RenderProjector then walks the camera's visible nodes. CalculateMatrices
 * supplies world-space matrices that are combined with each object's own matrix and stored in the
 * device's built-in parameters before its subsets are drawn.
 */
#include "Runtime/Lighting/Projector.h"

#include <cmath>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"

KAVRA_IMPLEMENT_SERIALIZE(Projector)

namespace
{
// Queue 2000 (the default geometry queue) would draw before the receivers; just after them instead.
constexpr int32_t kAfterOpaqueQueue = 2501;
// Smallest gap between the clip planes, and the smallest near plane of a perspective projector. It
// keeps 1 / (far - near) finite.
constexpr float kMinDepthRange = 0.01f;
constexpr float kMinParameter = 0.00000001f;

// Index of a named built-in matrix, or -1 if the name is unknown or out of range. The names have
// to be initialized before the lookup, and the range check protects the array write in
// SetProjectorBuiltinMatrix.
int BuiltinMatrixNumber(const char* name)
{
    InitializeBuiltinShaderParamNames();
    int number = -1;
    return IsBuiltinMatrixParam(name, number) && number >= 0 && number < kBuiltinMatrixCount ? number : -1;
}

struct ProjectorMatrixNumbers
{
    int texture = BuiltinMatrixNumber("_Projector");
    int distance = BuiltinMatrixNumber("_ProjectorDistance");
    int clip = BuiltinMatrixNumber("_ProjectorClip");
};

const ProjectorMatrixNumbers& MatrixNumbers()
{
    // Built on the first call and reused, so the name lookups do not run for each rendered object.
    static const ProjectorMatrixNumbers numbers;
    return numbers;
}

void SetProjectorBuiltinMatrix(GfxDevice& device, int number, const Matrix4x4f& value)
{
    if (number >= 0)
        device.GetBuiltinParamValues().matrices[number] = value;
}

// Keeps the sign, pushes the size out to the smallest allowed.
float PushAwayFromZero(float value)
{
    // 0 becomes 0.00000001 and a tiny negative value becomes -0.00000001. NaN fails both
    // comparisons and also comes out as the positive minimum.
    if (std::fabs(value) >= kMinParameter)
        return value;
    return value < 0.0f ? -kMinParameter : kMinParameter;
}

// Identity with the first row (0, 0, 1, 0): local z into x.
Matrix4x4f ZToX()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}
} // namespace

Projector::~Projector()
{
    // The manager holds this object's address as a callback, so it must be dropped before the
    // memory goes away.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCustomRenderCallbacks(this);
}

void Projector::InitializeClass()
{
    // Lets data saved under the older field spellings load into the current fields.
    RegisterFieldRename("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterFieldRename("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Orthographic)
    {
        // An orthographic projector may have a negative near plane or a far plane below the near
        // one; only the gap is enforced, on the side where far already lies. Near 5 and far 4.995
        // give far 4.99.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < kMinDepthRange)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - kMinDepthRange
                                                              : m_NearClipPlane + kMinDepthRange;
    }
    else
    {
        // Near is corrected first because the far limit is derived from it: near 0 and far 0
        // become 0.01 and 0.02.
        if (m_NearClipPlane < kMinDepthRange)
            m_NearClipPlane = kMinDepthRange;
        if (m_FarClipPlane < m_NearClipPlane + kMinDepthRange)
            m_FarClipPlane = m_NearClipPlane + kMinDepthRange;
    }
    m_FieldOfView = PushAwayFromZero(m_FieldOfView);
    m_AspectRatio = PushAwayFromZero(m_AspectRatio);
    m_OrthographicSize = PushAwayFromZero(m_OrthographicSize);
}

Material* Projector::GetMaterial() const
{
    return m_Material.Get();
}

void Projector::SetMaterial(Material* material)
{
    m_Material = material;
}

void Projector::SetMaterialReference(const PPtr<Material>& material)
{
    m_Material = material;
}

int32_t Projector::GetRegistrationQueue() const
{
    // A projector without a material still gets a queue, so it can be registered; RenderProjector
    // returns early until a material is set.
    const Material* material = GetMaterial();
    if (material == nullptr)
        return kAfterOpaqueQueue;
    const int32_t queue = material->GetActualRenderQueue();
    return queue == 2000 ? kAfterOpaqueQueue : queue;
}

void Projector::AddToManager()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    // Removing first makes repeated calls harmless: there is one registration, under the current
    // queue, and the projector is not drawn twice.
    manager->RemoveCustomRenderCallbacks(this);
    manager->AddCustomRenderCallback(this, GetRegistrationQueue());
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCustomRenderCallbacks(this);
}

Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // The size is half the height: size 10 with aspect 1.5 covers -15 to 15 across and -10 to
        // 10 up.
        const float h = m_OrthographicSize, w = m_OrthographicSize * m_AspectRatio;
        projection.SetOrtho(-w, w, -h, h, m_NearClipPlane, m_FarClipPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

// All four results take world-space points. culling is the full projection, texture is the same
// remapped for texture lookup, and distance and clip put a depth ratio into x.
void Projector::CalculateMatrices(Matrix4x4f& texture, Matrix4x4f& distance, Matrix4x4f& clip, Matrix4x4f& culling)
{
    // The transform's scale is left out, so the clip planes and sizes are in world units. Without
    // a Transform the projector sits at the world origin.
    Matrix4x4f worldToLocal;
    worldToLocal.SetIdentity();
    if (GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)))
            transform->GetWorldToLocalMatrixNoScale(worldToLocal);

    // The projector faces along its local +z while the projection expects points ahead at negative
    // z, so z is negated first.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    culling = Multiply(CalculateProjectionMatrix(), Multiply(flip, worldToLocal));

    // Maps x and y from -1..1 to 0..1 after the divide by w: -1 gives 0, 0 gives 0.5 and 1 gives
    // 1. z is left alone.
    Matrix4x4f bias;
    bias.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    bias.Scale(Vector3f(0.5f, 0.5f, 1.0f));
    texture = Multiply(bias, culling);

    const Matrix4x4f zToX = ZToX();
    // Local depth as a fraction of the far plane: with far 100, a point 25 units ahead gets x =
    // 0.25.
    const float invFar = 1.0f / m_FarClipPlane;
    Matrix4x4f scale;
    scale.SetScale(Vector3f(invFar, invFar, invFar));
    distance = Multiply(zToX, Multiply(scale, worldToLocal));

    // Depth between the planes as 0 to 1, computed as (z - near) / (far - near): near 1, far 5 and
    // z 3 give 0.5. The translation is applied before the scale.
    const float invRange = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    Matrix4x4f range;
    range.SetScale(Vector3f(invRange, invRange, invRange));
    range.Translate(Vector3f(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane));
    clip = Multiply(zToX, Multiply(range, worldToLocal));
}

void Projector::RenderProjector(CullResults& cullResults)
{
    Material* material = GetMaterial();
    // Skipped under a replacement shader, where the projector's own material has no place.
    if (material == nullptr || cullResults.replacementShader != nullptr)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    GameObject* gameObject = GetGameObjectPtr();
    // The projector obeys the camera's culling mask through its own game object's layer,
    // separately from the layers of the objects it hits.
    if (camera == nullptr || gameObject == nullptr || (camera->GetCullingMask() & gameObject->GetLayerMask()) == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    // Saved because ApplyObjectMatrix changes device matrices for each object; both are put back
    // after the loop.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();

    Matrix4x4f texture, distance, clip, culling;
    CalculateMatrices(texture, distance, clip, culling);
    Shader* shader = material->GetShader();
    const ShaderLang::RuntimeShader* projected = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Only the first subshader is used. A missing shader gives zero passes, so nothing is drawn.
    const int32_t passCount =
        projected != nullptr && projected->GetSubShaderCount() > 0 ? projected->GetSubShader(0).GetPassCount() : 0;
    Plane planes[6];
    // culling starts from world space, so the planes can be tested directly against each node's
    // world bounds.
    ExtractProjectionPlanes(culling, planes);
    const ProjectorMatrixNumbers& numbers = MatrixNumbers();

    for (const VisibleNode& node : cullResults.visibleNodes)
    {
        if (!IntersectAABBFrustum(node.worldAABB, planes))
            continue;
        RendererBase* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        const int32_t layer = renderer->GetLayer();
        // A set bit excludes that layer: layer 8 tests bit 0x100. The & 31 keeps the shift within
        // the 32-bit mask.
        if ((m_IgnoreLayers.m_Bits & (1u << (layer & 31))) != 0)
            continue;
        AABB refreshed;
        // Called for its side effect, and it must precede GetWorldMatrix, whose result feeds every
        // matrix below.
        renderer->GetWorldAABB(refreshed); // brings a dirty transform up to date
        const Matrix4x4f& objectToWorld = renderer->GetWorldMatrix();
        // Folding in the object's matrix lets the shader go straight from object-space vertices to
        // projector coordinates.
        SetProjectorBuiltinMatrix(device, numbers.texture, Multiply(texture, objectToWorld));
        SetProjectorBuiltinMatrix(device, numbers.distance, Multiply(distance, objectToWorld));
        SetProjectorBuiltinMatrix(device, numbers.clip, Multiply(clip, objectToWorld));
        ApplyObjectMatrix(objectToWorld, renderer->GetTransformType());

        for (int32_t pass = 0; pass < passCount; ++pass)
        {
            const VertexChannelBindings* bindings = material->SetPassWithShader((uint32_t)pass, shader, 0);
            if (bindings == nullptr)
                continue;
            const int32_t slots = renderer->GetMaterialCount();
            for (int32_t slot = 0; slot < slots; ++slot)
            {
                // The slot's own material is consulted only for its opt-out flag; a slot without a
                // material or shader still receives the projection.
                const Material* own = renderer->GetMaterial(slot).Get();
                if (own != nullptr)
                {
                    const Shader* ownShader = own->GetShader();
                    const ShaderLang::RuntimeShader* runtime = ownShader != nullptr ? ownShader->GetRuntimeShader() : nullptr;
                    if (runtime != nullptr && runtime->GetIgnoreProjector())
                        continue;
                }
                renderer->Render(renderer->GetSubsetIndex(slot), *bindings);
            }
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
