#pragma once
// A component that can be switched on and off. It is added to its manager exactly while its game
// object is active in the hierarchy and it is enabled; what being added means is up to each subclass
// (a per-frame call joins a BehaviourUpdateList).
#include <cstdint>

#include "Runtime/Objects/Component.h"

class Behaviour : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Behaviour, Component)
    KAVRA_DECLARE_SERIALIZE(Behaviour)

public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // Creates and destroys the four update lists (class callbacks).
    static void InitializeClass();
    static void CleanupClass();

    // The activation path: joins or leaves the manager as the game object and m_Enabled say.
    void PostLoad(int32_t mode) override;
    // The deactivation path.
    void Deactivate(int32_t mode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_AddedToManager != 0; }

private:
    void UpdateManagerState();

    uint8_t m_Enabled = 1;
    uint8_t m_AddedToManager = 0;
};

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}
