#pragma once
// The component that makes a game object visible to the network: its view ID, the one component
// whose state is synchronised, how that state travels, its group, which players are in scope and
// which have had their initial state, and the state images kept for delta compression. It joins
// the network manager's lists so the manager's pass and arriving messages can find it.
#include <cstdint>
#include <vector>

#include "NetKit/NetKitTypes.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewList.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

namespace NetKit
{
class BitStream;
}
class ValuePacker;
typedef struct _MonoArray MonoArray;
struct ConnectedPlayer;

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
    int32_t GetObservedInstanceID() const { return m_Observed.GetInstanceID(); }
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

    // State synchronisation. Broadcast: every player but the one at the address; else only that one.
    void SendState(const NetKit::SystemAddress& address, bool broadcast);
    void BroadcastState() { SendState(m_OwnerAddress, true); }
    // Header and values; false when nothing changed or the observed kind is not supported.
    bool PackState(NetKit::BitStream& stream, std::vector<uint8_t>* newImage, const uint8_t* previousImage,
                   uint32_t previousSize, uint8_t messageID);
    enum ReceiveResult
    {
        kStateApplied = 0,
        kStateIgnored = 1,
        // A value that is not finite: nothing was applied.
        kStateNotFinite = 2,
    };
    // The stream is positioned after the view ID.
    ReceiveResult ReceiveState(NetKit::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // A script's remote procedure call by mode, or to one player (relayed by the server when this
    // client has no direct connection to it).
    void SendRPC(const char* name, int32_t mode, MonoArray* arguments);
    void SendRPCToPlayer(const char* name, int32_t player, MonoArray* arguments);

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
    // The checks every call shares, then the view ID and mode: the game object, or null (logged).
    GameObject* BeginRPC(const char* name, int32_t mode, NetKit::BitStream& stream);
    // Packs or unpacks the observed component: 1 done, 0 nothing (no component), -1 not supported.
    int SerializeObserved(ValuePacker& packer, const NetworkMessageInfo& info, bool& finite);
    // The selected rows, each with the stream (through the proxy for relayed rows).
    struct StateRecipient
    {
        NetKit::SystemAddress address;
        bool relayed;
    };
    void SendToRows(const std::vector<StateRecipient>& rows, const NetKit::BitStream& stream, bool reliable,
                    bool initial);

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    NetKit::SystemAddress m_OwnerAddress;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    // The buffer the next sent image is packed into (it and the last one swap): no allocation
    // per send.
    std::vector<uint8_t> m_SpareSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    NetworkViewLink m_ListLink;
    NetworkViewLink m_AllViewsLink;
    bool m_HasReceivedInitialState = false;
};

class NetworkManager;
// The manager's timed pass: the client's own views to the server, every view from the server.
void SendNetworkViewStates(NetworkManager& manager);

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlag);
}
