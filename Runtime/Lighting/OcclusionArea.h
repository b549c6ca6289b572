#pragma once
// A box of the level that the occlusion bake reads (which parts to bake, and whether cameras may
// stand there). The player only keeps, loads and exposes it.
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"

class OcclusionArea : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(OcclusionArea, Component)
    KAVRA_DECLARE_SERIALIZE(OcclusionArea)

public:
    OcclusionArea(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // Size (1, 1, 1), centre at the origin, a view volume.
    void Reset() override;
    void Deactivate(int32_t) override {}

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    bool GetIsViewVolume() const { return m_IsViewVolume; }
    void SetIsViewVolume(bool value) { m_IsViewVolume = value; }

    // The box in world space: the transformed centre and |size x lossy scale| / 2 per axis.
    Vector3f GetWorldCenter();
    Vector3f GetWorldExtent();

private:
    Vector3f m_Size = Vector3f(1, 1, 1);
    Vector3f m_Center = Vector3f::zero;
    bool m_IsViewVolume = true;
};

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Align();
}
