#pragma once
// A camera's own skybox: a material drawn behind everything the camera on the same game object
// renders, in place of the render settings' skybox. DrawSkybox draws a skybox material as an
// infinitely distant cube around a camera.
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class Material;

class Skybox : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Skybox)

public:
    Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // A skybox registers nowhere.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // The material, else null.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    int32_t GetMaterialID() const { return m_CustomSkybox.GetInstanceID(); }

private:
    PPtr<Material> m_CustomSkybox;
};

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

// The material of the camera's first skybox component when it is enabled and has one, else the
// render settings' skybox; null when neither.
Material* GetCameraSkyboxMaterial(const Camera& camera);

// Six passes: one textured quad per face (+z, -z, +x, -x, +y, -y) with pass i on face i; any other
// pass count: the whole cube once per pass with its positions as 3D texture coordinates. The far
// plane is pushed to infinity; the device's matrices are put back afterwards.
void DrawSkybox(Material* material, const Camera& camera);

// The skybox's projection for the camera: perspective (near = near clip x 0.01) or the identity for
// an orthographic camera, with the far plane at infinity.
Matrix4x4f CalculateSkyboxProjection(const Camera& camera);

// Puts the two skybox functions into the cameras' hooks.
void InstallSkyboxHooks();
