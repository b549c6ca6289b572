#include "Network/NetworkTestSupport.h"

#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_NetworkModuleAdded = AddBehaviourTestModule(&RegisterModule_Network);
}

size_t CountContaining(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : log.Texts())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

std::vector<uint8_t> BigEndian32(uint32_t value)
{
    return {(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8), (uint8_t)value};
}

std::vector<uint8_t> Concatenate(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> result;
    for (const std::vector<uint8_t>& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

std::vector<uint8_t> AddressBytes(const NetKit::SystemAddress& address)
{
    NetKit::BitStream stream;
    address.Write(stream);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

std::vector<uint8_t> InitReply(int32_t server, int32_t client, int32_t batchSize, std::vector<uint32_t> batches)
{
    std::vector<uint8_t> bytes = Concatenate({{kInitReply}, BigEndian32(1), BigEndian32((uint32_t)server),
                                              BigEndian32((uint32_t)client), BigEndian32((uint32_t)batchSize),
                                              BigEndian32((uint32_t)batches.size())});
    for (uint32_t batch : batches)
        bytes = Concatenate({bytes, BigEndian32(batch)});
    return bytes;
}

NetKit::SystemAddress NetworkManagerTest::Loopback(uint16_t port)
{
    NetKit::SystemAddress address;
    address.SetFromString("127.0.0.1");
    address.port = port;
    return address;
}

void NetworkManagerTest::SetUp()
{
    BehaviourTest::SetUp();
    m_Saved = GetManagerPtrFromContext(ManagerContext::kNetworkManager);
    manager = static_cast<NetworkManager*>(
        Object::Produce(ClassID_NetworkManager, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, manager);
    manager->Reset();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    manager->PostLoad(kPostLoadDefault);
    GameObject* receiver = NewGameObject("receiver");
    ASSERT_NE(nullptr, AddBehaviour(*receiver, "NetworkReceiver", "net"));
    TakeEvents();
}

void NetworkManagerTest::TearDown()
{
    extraPump = nullptr;
    raw.Shutdown(0);
    if (manager != nullptr)
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Saved);
        DeleteObjectInternal(manager);
        manager = nullptr;
    }
    BehaviourTest::TearDown();
}

void NetworkManagerTest::Pump(uint32_t milliseconds)
{
    const uint64_t end = NetKit::GetTimeMS() + milliseconds;
    do
    {
        if (extraPump)
            extraPump();
        manager->NetworkUpdate();
        while (raw.IsActive())
        {
            NetKit::Packet* packet = raw.Receive();
            if (packet == nullptr)
                break;
            rawInbox.push_back({std::vector<uint8_t>(packet->data, packet->data + packet->length),
                                packet->systemAddress});
            raw.DeallocatePacket(packet);
        }
        const std::string taken = TakeEvents();
        if (!taken.empty())
            events += (events.empty() ? "" : " ") + taken;
        NetKit::SleepMS(1);
    } while (NetKit::GetTimeMS() < end);
}

std::vector<uint8_t> NetworkManagerTest::WaitRaw(uint8_t id, uint32_t limitMs)
{
    const uint64_t end = NetKit::GetTimeMS() + limitMs;
    for (;;)
    {
        for (auto it = rawInbox.begin(); it != rawInbox.end(); ++it)
            if (!it->first.empty() && it->first[0] == id)
            {
                const std::vector<uint8_t> bytes = it->first;
                rawSender = it->second;
                rawInbox.erase(it);
                return bytes;
            }
        if (NetKit::GetTimeMS() >= end)
            return {};
        Pump(1);
    }
}

std::string NetworkManagerTest::WaitEvents(const std::string& text, uint32_t limitMs)
{
    const uint64_t end = NetKit::GetTimeMS() + limitMs;
    while (events.find(text) == std::string::npos && NetKit::GetTimeMS() < end)
        Pump(1);
    return TakeAllEvents();
}

std::string NetworkManagerTest::TakeAllEvents()
{
    Pump(0);
    std::string taken = events;
    events.clear();
    return taken;
}

uint16_t NetworkManagerTest::StartRawServer(uint16_t maxIncoming, const std::string& password)
{
    EXPECT_TRUE(raw.Startup((uint16_t)(maxIncoming + 2), 1, 0));
    raw.SetMaximumIncomingConnections(maxIncoming);
    raw.SetIncomingPassword(password.c_str(), (int)password.size());
    return raw.GetInternalID().port;
}

void NetworkManagerTest::ConnectRaw(uint16_t port, const std::string& password)
{
    EXPECT_TRUE(raw.Startup(2, 1, 0));
    EXPECT_TRUE(raw.Connect("127.0.0.1", port, password.c_str(), (int)password.size()));
}

std::vector<uint8_t> NetworkManagerTest::RegisterRawClient()
{
    ConnectRaw((uint16_t)manager->GetLocalPort());
    if (WaitRaw(NetKit::ID_CONNECTION_REQUEST_ACCEPTED).empty())
        return {};
    SendRaw(Concatenate({{kInitRequest}, BigEndian32(1)}), rawSender);
    return WaitRaw(kInitReply);
}

bool NetworkManagerTest::SendRaw(const std::vector<uint8_t>& bytes, const NetKit::SystemAddress& target)
{
    return raw.Send(bytes.data(), bytes.size(), NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, target, false);
}

void NetworkManagerTest::Dispatch(const std::vector<uint8_t>& bytes, const NetKit::SystemAddress& sender)
{
    std::vector<uint8_t> copy = bytes;
    NetKit::Packet packet;
    packet.systemAddress = sender;
    packet.length = (uint32_t)copy.size();
    packet.bitSize = packet.length * 8;
    packet.data = copy.data();
    manager->DispatchPacket(packet);
    Pump(0);
}
