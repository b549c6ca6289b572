// State synchronisation of 1,000 network views over 127.0.0.1, against raw ENet sending the same
// packets, side by side in one run: the manager's server moves every transform and runs its state
// pass 150 times (10 s of traffic at send rate 15), a kit client receives every update; raw ENet then
// sends packets of the same sizes, reliable ordered, host to host. Counters: state messages per
// second and bytes of the manager, and the time ratio to raw ENet (goal: at most 1.3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <enet/enet.h>

#include "NetKit/NetKitPeer.h"
#include "NetworkBenchEngine.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr int kViews = 1000;
// At send rate 15, 150 passes stand for 150 / 15 = 10 s of traffic, though they run back to back
// without waiting.
constexpr int kIntervals = 150;
constexpr size_t kStateChannels = 33;

// Lives for the whole program once Scene has made it. The manager is the shared one from
// BenchServerManager; the transforms are kept so that RunInterval can move them.
struct StateScene
{
    NetworkManager* manager = nullptr;
    NetKit::Peer client;
    NetKit::SystemAddress server;
    std::vector<Transform*> transforms;
};

// The cast is unchecked, so T must be the class that classID names.
template<class T>
T* Produce(int32_t classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    return object;
}

// The engine's object model, a server manager with a registered kit client, and the views, made once.
StateScene& Scene()
{
    static StateScene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    scene = new StateScene();
    scene->manager = &BenchServerManager();
    scene->client.Startup(2, 1, 0);
    scene->client.Connect("127.0.0.1", (uint16_t)scene->manager->GetLocalPort(), nullptr, 0);
    bool registered = false;
    const uint64_t end = NetKit::GetTimeMS() + 10000;
    // Drives the handshake from both ends: the accepted packet makes the client send its init
    // request, the manager handles that in NetworkUpdate, and the init reply sets `registered`.
    while (!registered && NetKit::GetTimeMS() < end)
    {
        scene->manager->NetworkUpdate();
        while (NetKit::Packet* packet = scene->client.Receive())
        {
            if (packet->data[0] == NetKit::ID_CONNECTION_REQUEST_ACCEPTED)
            {
                // The address is taken from the accepted packet because the request below must be
                // sent to it.
                scene->server = packet->systemAddress;
                const uint8_t request[] = {kInitRequest, 0, 0, 0, 1};
                scene->client.Send(request, sizeof(request), NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0,
                                   scene->server, false);
            }
            registered |= packet->data[0] == kInitReply;
            scene->client.DeallocatePacket(packet);
        }
    }
    // The views are made after the handshake loop, so the client is connected before the first
    // state pass runs.
    for (int i = 0; i < kViews; ++i)
    {
        GameObject* gameObject = Produce<GameObject>(ClassID_GameObject);
        gameObject->Reset();
        Transform* transform = Produce<Transform>(ClassID_Transform);
        transform->Reset();
        gameObject->AttachComponent(*transform);
        NetworkView* view = Produce<NetworkView>(ClassID_NetworkView);
        gameObject->AttachComponent(*view);
        view->Reset();
        gameObject->PostLoad(kPostLoadDefault);
        gameObject->Activate();
        view->PostLoad(kPostLoadDefault);
        // The ID comes from the server manager, and the view receives it last, once its game
        // object is active and the view itself is loaded.
        view->SetViewID(scene->manager->AllocateViewID());
        scene->transforms.push_back(transform);
    }
    return *scene;
}

double StateSeconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// One interval: every transform moves, the state pass runs, the client takes every update.
size_t RunInterval(StateScene& scene, int interval, std::vector<size_t>& sizes)
{
    // The height follows the interval number, so every call moves each transform to a new place:
    // interval 1 gives y = 0.01, interval 150 gives 1.5.
    for (size_t i = 0; i < scene.transforms.size(); ++i)
        scene.transforms[i]->SetLocalTRS(Vector3f((float)i, (float)interval * 0.01f, 0.0f), Quaternionf::identity(),
                                         Vector3f(1.0f, 1.0f, 1.0f));
    SendNetworkViewStates(*scene.manager);
    size_t received = 0;
    // Waits by count, which relies on the pass giving this client one update per view. The next
    // interval therefore starts only after this one has been delivered.
    while (received < scene.transforms.size())
    {
        scene.manager->NetworkUpdate();
        while (NetKit::Packet* packet = scene.client.Receive())
        {
            // The message kind sits at index 9, behind the timestamp header, so the length is
            // tested first: a packet needs at least 10 bytes before that byte may be read.
            if (packet->length > 9 && packet->data[0] == NetKit::ID_TIMESTAMP &&
                (packet->data[9] == kStateUpdate || packet->data[9] == kStateInitial))
            {
                ++received;
                // Recorded in order of arrival; RawEnetSend replays exactly these lengths.
                sizes.push_back(packet->length);
            }
            scene.client.DeallocatePacket(packet);
        }
    }
    return received;
}

// Replays the recorded sizes between two fresh hosts. The caller times the whole call, so
// creating, connecting and destroying the hosts count towards the raw time.
void RawEnetSend(const std::vector<size_t>& sizes)
{
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    ENetHost* server = enet_host_create(&any, 4, kStateChannels, 0, 0);
    ENetHost* client = enet_host_create(&any, 2, kStateChannels, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = bound.port;
    ENetPeer* peer = enet_host_connect(client, &target, kStateChannels, 0);
    ENetEvent event;
    bool connected = false;
    while (!connected)
    {
        // The server must be serviced for the client's connect to complete, but its own events are
        // not needed here.
        while (enet_host_service(server, &event, 0) > 0)
            ;
        while (enet_host_service(client, &event, 0) > 0)
            connected |= event.type == ENET_EVENT_TYPE_CONNECT;
    }
    // enet_packet_create copies the given number of bytes from this buffer, so no recorded size
    // may exceed 256.
    std::vector<uint8_t> bytes(256, 0x42);
    size_t received = 0, sent = 0;
    // In intervals of one pass each, as the manager sends them.
    while (sent < sizes.size())
    {
        // Both counters run over the whole list: with 150,000 sizes the first burst ends at 1,000
        // and the next at 2,000. The minimum covers a last burst that is shorter.
        const size_t end = std::min(sizes.size(), sent + (size_t)kViews);
        for (; sent < end; ++sent)
            enet_peer_send(peer, 1, enet_packet_create(bytes.data(), sizes[sent], ENET_PACKET_FLAG_RELIABLE));
        // The next burst waits until this one has fully arrived, the same pacing that RunInterval
        // gives the manager.
        while (received < end)
        {
            while (enet_host_service(client, &event, 0) > 0)
                ;
            while (enet_host_service(server, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                {
                    ++received;
                    enet_packet_destroy(event.packet);
                }
        }
    }
    enet_host_destroy(client);
    enet_host_destroy(server);
}

void StateSync1000TransformsOverRawEnet(benchmark::State& state)
{
    enet_initialize();
    StateScene& scene = Scene();
    double managerSeconds = 0.0, rawSeconds = 0.0;
    size_t messages = 0, bytes = 0;
    // Declared outside the loop so that heights go on rising across iterations; the second one
    // starts at 151 instead of repeating earlier positions.
    int interval = 0;
    for (auto _ : state)
    {
        // Fresh for each iteration, so raw ENet replays only the packets of the manager run just
        // before it.
        std::vector<size_t> sizes;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kIntervals; ++i)
            messages += RunInterval(scene, ++interval, sizes);
        const auto middle = std::chrono::steady_clock::now();
        RawEnetSend(sizes);
        const auto end = std::chrono::steady_clock::now();
        for (size_t size : sizes)
            bytes += size;
        managerSeconds += StateSeconds(middle - start);
        rawSeconds += StateSeconds(end - middle);
        // Only the manager's part is reported as the benchmark's time; raw ENet appears in the
        // counters.
        state.SetIterationTime(StateSeconds(middle - start));
    }
    state.counters["messages_per_s"] = (double)messages / managerSeconds;
    // Bytes are whole packet lengths, timestamp header included. The check avoids dividing by zero
    // when no message was counted.
    state.counters["bytes_per_message"] = messages > 0 ? (double)bytes / (double)messages : 0.0;
    state.counters["manager_s"] = managerSeconds / (double)state.iterations();
    state.counters["raw_s"] = rawSeconds / (double)state.iterations();
    // 2.6 s for the manager against 2.0 s for raw ENet gives 1.3, the limit of the goal.
    state.counters["time_ratio"] = managerSeconds / rawSeconds;
}
} // namespace

BENCHMARK(StateSync1000TransformsOverRawEnet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
