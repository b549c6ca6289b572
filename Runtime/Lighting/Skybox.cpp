/*
 * Finds the skybox material for a camera and draws it on a cube around that camera. The lookup
 * tries the camera's own game object first and then the render settings; the cameras reach both
 * the lookup and the drawing through the hooks filled by InstallSkyboxHooks. Drawing sets a world
 * matrix that centres the cube on the camera and a projection that puts it at the far depth, then
 * takes one of two paths by the shader's pass count.
 */
#include "Runtime/Lighting/Skybox.h"

#include <bit>
#include <cstring>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Rendering/SkyboxHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

KAVRA_IMPLEMENT_SERIALIZE(Skybox)

namespace
{
// Copied byte for byte into the dynamic vertex buffer, so the five floats must keep the order of
// the two channels DrawSkybox asks for: position, then the first texture coordinate.
struct SkyboxVertex
{
    float x, y, z;
    float u, v;
};

// Four vertices a face, in drawing order: +z, -z, +x, -x, +y, -y.
const SkyboxVertex kSkyboxVertices[24] = {
    {-1, 1, 1, 0, 1},   {1, 1, 1, 1, 1},   {1, -1, 1, 1, 0},   {-1, -1, 1, 0, 0},
    {1, 1, -1, 0, 1},   {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
    {1, 1, 1, 0, 1},    {1, 1, -1, 1, 1},  {1, -1, -1, 1, 0},  {1, -1, 1, 0, 0},
    {-1, 1, -1, 0, 1},  {-1, 1, 1, 1, 1},  {-1, -1, 1, 1, 0},  {-1, -1, -1, 0, 0},
    {-1, 1, -1, 0, 1},  {1, 1, -1, 1, 1},  {1, 1, 1, 1, 0},    {-1, 1, 1, 0, 0},
    {-1, -1, 1, 0, 1},  {1, -1, 1, 1, 1},  {1, -1, -1, 1, 0},  {-1, -1, -1, 0, 0},
};

Material* CameraSkyboxMaterial(const Camera& camera)
{
    return GetCameraSkyboxMaterial(camera);
}

void DrawCameraSkybox(Material& material, const Camera& camera)
{
    DrawSkybox(&material, camera);
}
} // namespace

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Get();
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = material;
}

// A component that is disabled or has no material does not hide the sky: the search falls through
// to the render settings.
Material* GetCameraSkyboxMaterial(const Camera& camera)
{
    if (GameObject* gameObject = const_cast<Camera&>(camera).GetGameObjectPtr())
    {
        const Skybox* skybox = static_cast<const Skybox*>(gameObject->QueryComponent(ClassID_Skybox));
        if (skybox != nullptr && skybox->GetEnabled())
            if (Material* material = skybox->GetMaterial())
                return material;
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

Matrix4x4f CalculateSkyboxProjection(const Camera& camera)
{
    const float nearPlane = camera.GetNear() * 0.01f;
    Matrix4x4f projection;
    // Only rows 0 and 1 of this matrix survive the writes below. The identity therefore gives an
    // orthographic camera a 90 degree perspective sky: w is still -z, and x / w reaches 1 at 45
    // degrees.
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        projection.SetPerspective(camera.GetFov(), camera.GetAspect(), nearPlane, camera.GetFar());
    // Depth lands on the far plane (z = w), so geometry anywhere before it, even a hair before,
    // covers the sky. A clip near plane at a ten-millionth of the far distance keeps w above 0;
    // against the cube's distance (ten far distances) its offset is below a float's step, so the
    // cube's depth is exactly 1.
    const float skyNear = camera.GetFar() * 1e-7f;
    projection.Get(2, 0) = projection.Get(3, 0) = 0.0f;
    projection.Get(2, 1) = projection.Get(3, 1) = 0.0f;
    projection.Get(2, 2) = -1.0f;
    projection.Get(3, 2) = -1.0f;
    // With a far distance of 1000, skyNear is 0.0001 and the cube's faces lie 10000 away: clip z
    // is 10000 - 0.0002, which rounds to 10000, the same as w.
    projection.Get(2, 3) = -2.0f * skyNear;
    projection.Get(3, 3) = 0.0f;
    return projection;
}

void DrawSkybox(Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    // Must come before the two matrix calls, as it holds the matrices to be put back at the end of
    // the scope.
    SavedDeviceMatrices saved;

    const float scale = camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    world.SetPosition(camera.GetPosition());
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(CalculateSkyboxProjection(camera));

    const int32_t subShader = shader->GetActiveSubShaderIndex();
    const int32_t passCount = shader->GetPassCount();
    if (passCount == 6)
    {
        DynamicVBO& vbo = device.GetDynamicVBO();
        const uint32_t channels = (1u << kVertexChannelVertex) | (1u << kVertexChannelTexCoord0);
        for (int32_t face = 0; face < 6; ++face)
        {
            void* vertices = nullptr;
            // A failed reservation loses just this face; the others are still tried.
            if (!vbo.ReserveChunk(channels, 4, 0, kDrawQuads, &vertices, nullptr) || vertices == nullptr)
                continue;
            memcpy(vertices, &kSkyboxVertices[face * 4], 4 * sizeof(SkyboxVertex));
            vbo.CommitChunk(4, 0);
            const VertexChannelBindings* bindings = material->SetPassWithShader((uint32_t)face, shader, (uint32_t)subShader);
            if (bindings != nullptr)
                vbo.DrawChunk(*bindings);
        }
    }
    else
    {
        for (int32_t pass = 0; pass < passCount; ++pass)
        {
            material->SetPassWithShader((uint32_t)pass, shader, (uint32_t)subShader);
            device.ImmediateBegin(kPrimitiveQuads);
            for (const SkyboxVertex& vertex : kSkyboxVertices)
            {
                // The unscaled corner serves as the lookup direction, while the world matrix
                // enlarges only the position.
                device.ImmediateTexCoordAll(vertex.x, vertex.y, vertex.z);
                device.ImmediateVertex(vertex.x, vertex.y, vertex.z);
            }
            device.ImmediateEnd();
        }
    }
}

void InstallSkyboxHooks()
{
    SkyboxHooks& hooks = GetSkyboxHooks();
    hooks.getSkyboxMaterial = &CameraSkyboxMaterial;
    hooks.drawSkybox = &DrawCameraSkybox;
}
