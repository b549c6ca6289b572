// The network kit against raw ENet over 127.0.0.1, side by side in one run: 100,000 reliable
// ordered 64-byte messages client -> server, the two in turns (goal: the kit within 1.2x raw
// ENet's time, `time_ratio`), and a
// connect with the engine's handshake until the client's "OnConnectedToServer" point (its init
// reply applied) against a raw ENet connect (goal: within 2x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <enet/enet.h>

#include "NetKit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
constexpr int kMessages = 100000;
// Both receive loops filter on this length, so a packet of another size, such as a connection
// notice, does not count towards the batch.
constexpr size_t kMessageSize = 64;
// The kit's channel layout: the handshake channel and 32 ordering channels.
constexpr size_t kChannels = 33;

// The kit's pair, connected once; Run sends the batch and waits until the server has it all.
struct KitPair
{
    NetKit::Peer server, client;
    // The server's address as the client saw it while connecting; Run sends to it.
    NetKit::SystemAddress target;
    KitPair();
    void Run(const std::vector<uint8_t>& message);
};

// Polls both peers in turn on one thread, because the handshake needs answers from each side. The
// server's port is read back after Startup instead of being fixed.
KitPair::KitPair()
{
    server.Startup(4, 1, 0);
    server.SetMaximumIncomingConnections(2);
    client.Startup(2, 1, 0);
    client.Connect("127.0.0.1", server.GetInternalID().port, nullptr, 0);
    bool accepted = false, registered = false;
    // Each end reports the connection in a packet of its own, so both flags are needed; `|=` keeps
    // a flag set when later packets carry other ids.
    while (!accepted || !registered)
    {
        if (NetKit::Packet* packet = client.Receive())
        {
            accepted |= packet->data[0] == NetKit::ID_CONNECTION_REQUEST_ACCEPTED;
            target = packet->systemAddress;
            client.DeallocatePacket(packet);
        }
        if (NetKit::Packet* packet = server.Receive())
        {
            registered |= packet->data[0] == NetKit::ID_NEW_INCOMING_CONNECTION;
            server.DeallocatePacket(packet);
        }
    }
}

void KitPair::Run(const std::vector<uint8_t>& message)
{
    // The whole batch is queued before the first receive, so the measured time covers queueing as
    // well as delivery.
    for (int i = 0; i < kMessages; ++i)
        client.Send(message.data(), message.size(), NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, target, false);
    int received = 0;
    while (received < kMessages)
    {
        client.Receive();
        while (NetKit::Packet* packet = server.Receive())
        {
            received += packet->length == kMessageSize ? 1 : 0;
            server.DeallocatePacket(packet);
        }
    }
}

// Raw ENet's counterpart of KitPair. It has no destructor: the benchmark destroys both hosts, and
// toServer belongs to the client host, so it is not freed separately.
struct RawPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
};

// Services the host until an event of the type; false after 5 s.
bool ServiceUntil(ENetHost* host, ENetHost* other, ENetEventType type)
{
    ENetEvent event;
    // The deadline is tested between rounds; the service calls use a zero timeout, so none of them
    // waits for traffic.
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    while (NetKit::GetTimeMS() < end)
    {
        // The other end lives on the same thread, so without this a handshake would not advance.
        // Its events are dropped, whatever their type.
        if (other != nullptr)
            while (enet_host_service(other, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
        while (enet_host_service(host, &event, 0) > 0)
        {
            // ENet hands a received packet to the caller, who must destroy it. If the awaited type
            // were RECEIVE, the packet would already be gone on return.
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            if (event.type == type)
                return true;
        }
    }
    return false;
}

// enet_host_connect only queues the request; ServiceUntil carries it out. Both hosts bind to port
// 0, so the system picks free ports, and the server's is read back from its socket.
RawPair ConnectRaw()
{
    RawPair pair;
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    pair.server = enet_host_create(&any, 4, kChannels, 0, 0);
    any.port = 0;
    pair.client = enet_host_create(&any, 2, kChannels, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(pair.server->socket, &bound);
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = bound.port;
    pair.toServer = enet_host_connect(pair.client, &target, kChannels, 0);
    ServiceUntil(pair.client, pair.server, ENET_EVENT_TYPE_CONNECT);
    return pair;
}

void RunRaw(RawPair& pair, const std::vector<uint8_t>& message)
{
    // A packet that enet_peer_send accepts belongs to ENet, so it is not destroyed here. Reliable
    // packets on one channel arrive in the order sent, which matches the kit's RELIABLE_ORDERED.
    for (int i = 0; i < kMessages; ++i)
        enet_peer_send(pair.toServer, 1, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
    int received = 0;
    ENetEvent event;
    while (received < kMessages)
    {
        // Servicing the client sends its queued packets and takes in the acknowledgements that
        // reliable delivery waits for; the server alone could not complete the batch.
        while (enet_host_service(pair.client, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        while (enet_host_service(pair.server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                received += event.packet->dataLength == kMessageSize ? 1 : 0;
                enet_packet_destroy(event.packet);
            }
    }
}

// Keeps the fraction: 1,500 microseconds give 1.5, not 1.
double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The kit and raw ENet in turns in every iteration, so both see the same load; the time is the
// kit's, the counters give both and their ratio.
void KitOverRawEnet100k(benchmark::State& state)
{
    enet_initialize();
    KitPair kit;
    RawPair raw = ConnectRaw();
    // ENet's server reports the connection only after the client has acknowledged its reply, so
    // both hosts are serviced again before the batches start.
    ServiceUntil(raw.server, raw.client, ENET_EVENT_TYPE_CONNECT);
    std::vector<uint8_t> message(kMessageSize, 0x55);
    // The kit's packets carry their id in the first byte, the one KitPair's constructor compares.
    message[0] = 200;
    double kitTotal = 0.0, rawTotal = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        kit.Run(message);
        const auto middle = std::chrono::steady_clock::now();
        RunRaw(raw, message);
        const auto end = std::chrono::steady_clock::now();
        kitTotal += Milliseconds(middle - start);
        rawTotal += Milliseconds(end - middle);
        // Manual time is given in seconds while the totals are in milliseconds: a batch of 250 ms
        // is passed as 0.25.
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.counters["kit_ms"] = kitTotal / (double)state.iterations();
    state.counters["raw_ms"] = rawTotal / (double)state.iterations();
    // Total over total, not a mean of ratios: 1,200 ms against 1,000 ms gives 1.2, the edge of the
    // goal.
    state.counters["time_ratio"] = kitTotal / rawTotal;
    enet_host_destroy(raw.client);
    enet_host_destroy(raw.server);
}

void ManagerConnectToConnectedToServer(benchmark::State& state)
{
    // Made directly: no manager slot, no scripts; the messages reach no game object.
    NetworkManager* server = new NetworkManager(kMemBaseObject, kCreateObjectDefault);
    server->SetDebugLevel(-1);
    server->InitializeServer(64, 0, false);
    const int32_t port = server->GetLocalPort();
    NetworkManager* client = new NetworkManager(kMemBaseObject, kCreateObjectDefault);
    client->SetDebugLevel(-1);
    for (auto _ : state)
    {
        client->ConnectToSingleAddress("127.0.0.1", port, 0, "");
        const uint64_t end = NetKit::GetTimeMS() + 5000;
        // Both managers are updated in turn, since the client needs the server's reply before
        // IsClient turns true. The loop gives up after 5 s.
        while (!client->IsClient() && NetKit::GetTimeMS() < end)
        {
            client->NetworkUpdate();
            server->NetworkUpdate();
        }
        if (!client->IsClient())
            state.SkipWithError("the client did not connect");
        state.PauseTiming();
        client->Disconnect(0, false);
        // These updates give the server a chance to handle the disconnect before the next connect,
        // outside the timed region.
        for (int i = 0; i < 10; ++i)
            server->NetworkUpdate();
        state.ResumeTiming();
    }
    delete client;
    delete server;
}

void RawEnetConnect(benchmark::State& state)
{
    enet_initialize();
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    // The server stays up for all iterations. Its 64 peer slots cover the 50 connects even while
    // slots of earlier clients are still held.
    ENetHost* server = enet_host_create(&any, 64, kChannels, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    for (auto _ : state)
    {
        any.port = 0;
        // Each iteration makes a fresh client host, and its creation is part of the measured time.
        ENetHost* client = enet_host_create(&any, 2, kChannels, 0, 0);
        ENetAddress target{};
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = bound.port;
        ENetPeer* peer = enet_host_connect(client, &target, kChannels, 0);
        if (!ServiceUntil(client, server, ENET_EVENT_TYPE_CONNECT))
            state.SkipWithError("the raw client did not connect");
        state.PauseTiming();
        // Drops the connection at once without notifying the server, so there is no disconnect
        // exchange to wait for.
        enet_peer_reset(peer);
        enet_host_destroy(client);
        ENetEvent event;
        // Empties the server's pending events so that they are not handled in the next timed
        // connect.
        while (enet_host_service(server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        state.ResumeTiming();
    }
    enet_host_destroy(server);
}
} // namespace

// Manual time is needed because the loop also runs raw ENet, which would otherwise be counted as
// the kit's time.
BENCHMARK(KitOverRawEnet100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(ManagerConnectToConnectedToServer)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(RawEnetConnect)->Unit(benchmark::kMicrosecond)->Iterations(50);
