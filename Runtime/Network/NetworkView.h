#pragma once
// The component that makes a game object visible to the network: its view ID, the one component
// whose state is synchronised, how that state travels, its group, which players are in scope and
// which have had their initial state, and the state images kept for delta compression. It joins
// the network manager's lists so the manager's pass and arriving messages can find it.
#include <cstdint>
#include <vector>

#include "NetKit/NetKitTypes.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewList.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class NetworkView : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    KAVRA_DECLARE_SERIALIZE(NetworkView)

public:
    // Type-tree meta flag of the stored view ID.
    static constexpr uint32_t kViewIDMetaFlag = 0x10;
    enum StateSynchronization
    {
        kSyncOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2
    };

    NetworkView(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    void PostLoad(int32_t mode) override;
    void Reset() override;
    void Update() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    Component* GetObserved() const;
    void SetObserved(Component* component);
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    // The list membership follows at the next add to the manager.
    void SetStateSynchronization(int32_t mode) { m_StateSynchronization = mode; }
    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group);
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID);
    bool SetScope(int32_t player, bool inScope);
    const NetKit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    // For the network manager.
    void SetScopeIndex(int32_t slot, bool inScope);
    bool GetScopeIndex(int32_t slot) const;
    void SetInitialStateSent(int32_t slot, bool sent);
    bool GetInitialStateSent(int32_t slot) const;
    void ResetForDisconnect();
    size_t GetScopeSize() const { return m_Scope.size(); }
    std::vector<uint8_t>& GetLastSentState() { return m_LastSentState; }
    std::vector<uint8_t>& GetLastReceivedState() { return m_LastReceivedState; }
    bool GetHasReceivedInitialState() const { return m_HasReceivedInitialState; }
    void SetHasReceivedInitialState(bool received) { m_HasReceivedInitialState = received; }
    NetworkViewLink& GetListLink() { return m_ListLink; }
    NetworkViewLink& GetAllViewsLink() { return m_AllViewsLink; }

private:
    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    NetKit::SystemAddress m_OwnerAddress;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    NetworkViewLink m_ListLink;
    NetworkViewLink m_AllViewsLink;
    bool m_HasReceivedInitialState = false;
};

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlag);
}
