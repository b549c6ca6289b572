#pragma once
// Projects a material onto the renderers inside its frustum (blob shadows, decals, cookies). The
// render loops call it at its render queue with the camera's culling results; it draws every
// visible receiver again with each pass of the material, with the projector's matrices bound as
// the built-in "_Projector", "_ProjectorDistance" and "_ProjectorClip".
#include <cstdint>

#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/RenderManager.h"

class Material;

class Projector : public Behaviour, public CustomRenderCallback
{
    KAVRA_DECLARE_OBJECT_CLASS(Projector, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Projector)

public:
    Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~Projector() override;

    // The two renames of the orthographic fields in older data.
    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void RenderProjector(CullResults& cullResults);
    void RenderCustom(CullResults& cullResults) override { RenderProjector(cullResults); }

    // The key it registers under: the material's queue, 2501 for queue 2000 or no material.
    int32_t GetRegistrationQueue() const;

    // Texture, distance, clip and culling matrices from the fields and the transform.
    void CalculateMatrices(Matrix4x4f& texture, Matrix4x4f& distance, Matrix4x4f& clip, Matrix4x4f& culling);
    Matrix4x4f CalculateProjectionMatrix() const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    // Only the reference: tools writing data name materials not loaded here.
    void SetMaterialReference(const PPtr<Material>& material);
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    BitField m_IgnoreLayers = BitField(0u);
    PPtr<Material> m_Material;
};

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0x800);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0x800);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0x800);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}
