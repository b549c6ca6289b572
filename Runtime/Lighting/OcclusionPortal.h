#pragma once
// A box that the occlusion bake turned into a gate between cells (a door, a window). Its open state
// is pushed into the gate states of the loaded occlusion data; a portal whose game object is
// inactive never blocks.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"

class OcclusionPortal : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(OcclusionPortal, Component)
    KAVRA_DECLARE_SERIALIZE(OcclusionPortal)

public:
    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // Pushes the effective state to an assigned gate (also on activation).
    void PostLoad(int32_t mode) override;
    // Opens an assigned gate whatever m_Open says.
    void Deactivate(int32_t mode) override;

    bool GetOpen() const { return m_Open; }
    // Stores the state and pushes the effective one to an assigned gate.
    void SetOpen(bool open);
    // m_Open on an active game object; open otherwise.
    bool CalculatePortalEnabled();

    // The scene registry assigns the gate when it binds the occlusion data; -1: none.
    int32_t GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int32_t index) { m_PortalIndex = index; }

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }

private:
    void PushState(bool open);

    Vector3f m_Center = Vector3f::zero;
    Vector3f m_Size = Vector3f(1, 1, 1);
    int32_t m_PortalIndex = -1;
    bool m_Open = true;
};

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}
