// View-ID batches, Network.Instantiate and Network.Destroy between the manager (server) and a raw
// kit client on 127.0.0.1: the server's own batches, the exact instantiate payload, a client's
// instantiation applied, buffered and destroyed again by its owner, and the owner-only rules.
#include "Network/NetworkTestSupport.h"

#include "NetKit/NetKitHandshake.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Support/LogCapture.h"

namespace
{
// Checks networked instantiation and destruction in both directions, with the raw peer playing the
// client by hand. Tests on the derived fixture call StartWithPrefab first: it starts the server,
// registers the raw peer as player 1 and maps kPrefabGUID to a prefab. SendCall then plays the
// client's calls into the server, and WaitCall picks the server's calls out of the raw inbox so
// their bytes can be compared with a stream written here. View IDs come in batches: the server's
// first lie below 50, while 50 and 51 belong to the client.
const GUID kPrefabGUID(0x11223344u, 5u, 6u, 7u);

// The instantiate payload as the packer writes it without delta.
NetKit::BitStream Payload(int32_t group, const GUID& guid, uint8_t index, Vector3f position, Quaternionf rotation,
                          std::vector<NetworkViewID> viewIDs, int32_t count)
{
    NetKit::BitStream stream;
    ValuePacker packer(stream, false);
    packer.Serialize(group);
    for (uint32_t word : guid.data)
    {
        int32_t value = (int32_t)word;
        packer.Serialize(value);
    }
    char byte = (char)index;
    packer.Serialize(byte);
    packer.Serialize(position, 0.0f);
    packer.Serialize(rotation, 0.0f);
    packer.Serialize(count);
    for (NetworkViewID& viewID : viewIDs)
        packer.Serialize(viewID);
    return stream;
}

std::vector<uint8_t> PayloadBytes(const NetKit::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

class NetworkInstantiateTest : public NetworkManagerTest
{
protected:
    // A failing ASSERT in here leaves only this helper, not the calling test. The startup events
    // are thrown away at the end so that a test sees just those it causes.
    void StartWithPrefab()
    {
        ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
        ASSERT_FALSE(RegisterRawClient().empty());
        server = rawSender;
        prefab = CreateGameObject("Cube", "Transform", nullptr);
        AddComponent<NetworkView>(*prefab);
        ASSERT_NE(nullptr, AddBehaviour(*prefab, "InstantiateReceiver", "prefab"));
        manager->RegisterPrefab(kPrefabGUID, *prefab);
        TakeAllEvents();
    }

    // Searches the inbox from the front for a call of that name, removes just that one and leaves
    // the rest for later waits. The parameters are copied before the erase because they were
    // parsed out of the packet being erased. Bits round up to bytes: 9 bits give (9 + 7) / 8 = 2.
    // After five seconds it returns false with both outputs untouched.
    bool WaitCall(const char* name, std::vector<uint8_t>& bits, uint32_t& bitCount)
    {
        const uint64_t end = NetKit::GetTimeMS() + 5000;
        while (NetKit::GetTimeMS() < end)
        {
            for (auto it = rawInbox.begin(); it != rawInbox.end(); ++it)
            {
                NetKit::RPCPacketView call;
                if (NetKit::ParseRPCPacket(it->first.data(), it->first.size(), call) && call.name == name)
                {
                    bits.assign(call.parameters, call.parameters + (call.bitCount + 7) / 8);
                    bitCount = call.bitCount;
                    rawInbox.erase(it);
                    return true;
                }
            }
            Pump(1);
        }
        return false;
    }

    // The result tells only whether raw took the call for sending; the server applies it during a
    // later Pump, so callers wait for an event or a log line.
    bool SendCall(const char* name, const NetKit::BitStream& stream)
    {
        const uint64_t now = NetKit::GetTimeMS();
        return raw.RPC(name, &stream, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, server, false, &now);
    }

    NetKit::SystemAddress server;
    GameObject* prefab = nullptr;
};

TEST_F(NetworkManagerTest, AFreshServersFirstAllocationAddsTwoBatchesOfItsOwnBeforeTakingIDOne)
{
    ASSERT_EQ(0, manager->InitializeServer(4, 0, false));
    EXPECT_EQ(1u, manager->GetViewIDAllocator().GetAssignedBatchCount());
    EXPECT_EQ(NetworkViewID::AllocatedID(1), manager->AllocateViewID());
    EXPECT_EQ(3u, manager->GetViewIDAllocator().GetAssignedBatchCount());
    // Three batches of 50 cover IDs 0 to 149, so this last ID lies in the newest batch (149 / 50 =
    // 2) and shows that it too belongs to player 0.
    EXPECT_EQ(0, manager->GetViewIDOwner(NetworkViewID::AllocatedID(149)));
}

TEST_F(NetworkInstantiateTest, TheServersInstantiateRunsHereAndSendsTheExactPayload)
{
    StartWithPrefab();
    Object* clone = manager->Instantiate(*prefab, Vector3f(1, 2, 3), Quaternionf::identity(), 0);
    ASSERT_NE(nullptr, clone);
    GameObject* cloneObject = static_cast<GameObject*>(clone);
    NetworkView* view = static_cast<NetworkView*>(cloneObject->QueryComponentExactType(ClassID_NetworkView));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(NetworkViewID::AllocatedID(1), view->GetViewID());
    EXPECT_EQ(Vector3f(1, 2, 3), static_cast<Transform*>(cloneObject->QueryComponentExactType(ClassID_Transform))
                                     ->GetPosition());
    // No Pump ran in between, so the script was called inside Instantiate. The first number is the
    // instantiating player: 0 here, 1 when the client does it.
    EXPECT_EQ("OnNetworkInstantiate(0,AllocatedID: 0)", TakeEvents());

    std::vector<uint8_t> bits;
    uint32_t bitCount = 0;
    ASSERT_TRUE(WaitCall("__RPCNetworkInstantiate", bits, bitCount));
    const NetKit::BitStream expected =
        Payload(0, kPrefabGUID, 255, Vector3f(1, 2, 3), Quaternionf::identity(), {NetworkViewID::AllocatedID(1)}, 1);
    // Compared apart from the bytes, which cannot show how many bits of the last byte are in use.
    EXPECT_EQ(expected.GetNumberOfBitsUsed(), bitCount);
    EXPECT_EQ(PayloadBytes(expected), bits);
    // Buffered for players who join later, under the server's own index.
    ASSERT_EQ(1u, manager->GetRPCBuffer().size());
    EXPECT_EQ(0, manager->GetRPCBuffer().front().senderPlayer);

    // A prefab without an entry in the map is refused before anything is sent.
    LogCapture log(LogCapture::kQuietConsole);
    manager->SetDebugLevel(0);
    GameObject* stranger = CreateGameObject("Stranger", "Transform", nullptr);
    EXPECT_EQ(nullptr, manager->Instantiate(*stranger, Vector3f::zero, Quaternionf::identity(), 0));
    EXPECT_EQ(1u, CountContaining(log, "The object Stranger must be a prefab in the project view."));
    DestroyGameObject(stranger);
    DestroyGameObject(cloneObject);
    DestroyGameObject(prefab);
}

TEST_F(NetworkInstantiateTest, AClientsInstantiateIsAppliedBufferedAndDestroyedOnlyByItsOwner)
{
    StartWithPrefab();
    // First ID of batch 1, which player 1 got on joining; the server holds batch 0, IDs 0 to 49.
    const NetworkViewID clientID = NetworkViewID::AllocatedID(50);
    ASSERT_TRUE(SendCall("__RPCNetworkInstantiate",
                         Payload(0, kPrefabGUID, 255, Vector3f(4, 5, 6), Quaternionf::identity(), {clientID}, 1)));
    EXPECT_EQ("OnNetworkInstantiate(1,AllocatedID: 0)", WaitEvents("OnNetworkInstantiate"));
    NetworkView* view = manager->FindView(clientID);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(manager->GetPlayer(1)->address, view->GetOwnerAddress());
    ASSERT_EQ(1u, manager->GetRPCBuffer().size());
    EXPECT_EQ(1, manager->GetRPCBuffer().front().senderPlayer);
    // The buffered call carries an unset view ID, so it is not filed under view 50, which it
    // creates.
    EXPECT_EQ(NetworkViewID(), manager->GetRPCBuffer().front().viewID);

    // The client's Network.Destroy of its own view: gone here.
    NetKit::BitStream destroy;
    clientID.Write(destroy);
    ASSERT_TRUE(SendCall("__RPCNetworkDestroy", destroy));
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    LogCapture log(LogCapture::kQuietConsole);
    while (NetKit::GetTimeMS() < end && log.Text().find("View ID AllocatedID: 50 not found") == std::string::npos)
    {
        Pump(1);
        // Called for its side effect: once the view is gone, the lookup logs the line the loop
        // waits for. The loop stops at the first miss, which is why the count below is exactly 1.
        manager->FindView(clientID);
    }
    EXPECT_EQ(1u, CountContaining(log, "View ID AllocatedID: 50 not found during lookup"));

    // The server's Network.Destroy goes to the client.
    GameObject* serverObject = static_cast<GameObject*>(
        manager->Instantiate(*prefab, Vector3f::zero, Quaternionf::identity(), 0));
    ASSERT_NE(nullptr, serverObject);
    const NetworkViewID serverID =
        static_cast<NetworkView*>(serverObject->QueryComponentExactType(ClassID_NetworkView))->GetViewID();
    manager->DestroyByViewID(serverID);
    std::vector<uint8_t> bits;
    uint32_t bitCount = 0;
    ASSERT_TRUE(WaitCall("__RPCNetworkDestroy", bits, bitCount));
    NetKit::BitStream expected;
    serverID.Write(expected);
    // An echo of the client's own destroy, met earlier in the inbox, would carry ID 50 and fail
    // this comparison.
    EXPECT_EQ(PayloadBytes(expected), bits);
    DestroyGameObject(prefab);
}

TEST_F(NetworkInstantiateTest, DestroyPlayerObjectsTakesOnlyThatPlayersViews)
{
    StartWithPrefab();
    ASSERT_TRUE(SendCall("__RPCNetworkInstantiate", Payload(0, kPrefabGUID, 255, Vector3f::zero, Quaternionf::identity(),
                                                            {NetworkViewID::AllocatedID(51)}, 1)));
    WaitEvents("OnNetworkInstantiate");
    GameObject* own = static_cast<GameObject*>(manager->Instantiate(*prefab, Vector3f::zero, Quaternionf::identity(), 0));
    ASSERT_NE(nullptr, own);
    TakeAllEvents();
    // Without this check, a view that never appeared would pass for a destroyed one below.
    ASSERT_NE(nullptr, manager->FindView(NetworkViewID::AllocatedID(51)));
    // The views must be gone when this returns, as the lookups follow without a Pump.
    manager->DestroyPlayerObjects(1);
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(nullptr, manager->FindView(NetworkViewID::AllocatedID(51)));
    const NetworkViewID ownID = static_cast<NetworkView*>(own->QueryComponentExactType(ClassID_NetworkView))->GetViewID();
    EXPECT_NE(nullptr, manager->FindView(ownID));
    // Nobody has index 7, so the call finds nothing to delete and says so in the log.
    manager->DestroyPlayerObjects(7);
    EXPECT_EQ(1u, CountContaining(log, "No objects for the given player ID were deleted 7"));
    DestroyGameObject(own);
    DestroyGameObject(prefab);
}
} // namespace
