// The network kit against raw ENet over 127.0.0.1, side by side in one run: 100,000 reliable
// ordered 64-byte messages client -> server (goal: the kit within 1.2x raw ENet's time), and a
// connect with the engine's handshake until the client's "OnConnectedToServer" point (its init
// reply applied) against a raw ENet connect (goal: within 2x).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <enet/enet.h>

#include "NetKit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
constexpr int kMessages = 100000;
constexpr size_t kMessageSize = 64;
// The kit's channel layout: the handshake channel and 32 ordering channels.
constexpr size_t kChannels = 33;

void KitReliableOrdered100k(benchmark::State& state)
{
    NetKit::Peer server, client;
    server.Startup(4, 1, 0);
    server.SetMaximumIncomingConnections(2);
    client.Startup(2, 1, 0);
    client.Connect("127.0.0.1", server.GetInternalID().port, nullptr, 0);
    NetKit::SystemAddress target;
    bool accepted = false, registered = false;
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
    std::vector<uint8_t> message(kMessageSize, 0x55);
    message[0] = 200;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
            client.Send(message.data(), message.size(), NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, target,
                        false);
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
    state.SetItemsProcessed(state.iterations() * kMessages);
}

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
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    while (NetKit::GetTimeMS() < end)
    {
        if (other != nullptr)
            while (enet_host_service(other, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
        while (enet_host_service(host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            if (event.type == type)
                return true;
        }
    }
    return false;
}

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

void RawEnetReliableOrdered100k(benchmark::State& state)
{
    enet_initialize();
    RawPair pair = ConnectRaw();
    ServiceUntil(pair.server, pair.client, ENET_EVENT_TYPE_CONNECT);
    std::vector<uint8_t> message(kMessageSize, 0x55);
    message[0] = 200;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
            enet_peer_send(pair.toServer, 1, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        int received = 0;
        ENetEvent event;
        while (received < kMessages)
        {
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
    state.SetItemsProcessed(state.iterations() * kMessages);
    enet_host_destroy(pair.client);
    enet_host_destroy(pair.server);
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
        while (!client->IsClient() && NetKit::GetTimeMS() < end)
        {
            client->NetworkUpdate();
            server->NetworkUpdate();
        }
        if (!client->IsClient())
            state.SkipWithError("the client did not connect");
        state.PauseTiming();
        client->Disconnect(0, false);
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
    ENetHost* server = enet_host_create(&any, 64, kChannels, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    for (auto _ : state)
    {
        any.port = 0;
        ENetHost* client = enet_host_create(&any, 2, kChannels, 0, 0);
        ENetAddress target{};
        enet_address_set_host_ip(&target, "127.0.0.1");
        target.port = bound.port;
        ENetPeer* peer = enet_host_connect(client, &target, kChannels, 0);
        if (!ServiceUntil(client, server, ENET_EVENT_TYPE_CONNECT))
            state.SkipWithError("the raw client did not connect");
        state.PauseTiming();
        enet_peer_reset(peer);
        enet_host_destroy(client);
        ENetEvent event;
        while (enet_host_service(server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        state.ResumeTiming();
    }
    enet_host_destroy(server);
}
} // namespace

BENCHMARK(KitReliableOrdered100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(RawEnetReliableOrdered100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ManagerConnectToConnectedToServer)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(RawEnetConnect)->Unit(benchmark::kMicrosecond)->Iterations(50);
