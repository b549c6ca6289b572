// A host-list query answered with 1,000 rows by the fake master server over 127.0.0.1, from the
// request to the parsed host list, against the same reply bytes over raw ENet only copied, the two
// in turns in every iteration (goal: within 1.5x, `time_ratio`). And 200 host updates of a
// registered server with one changed cell each (every one sent and received by the fake) against
// 200 with none changed, which send nothing (goal: at least 20x cheaper, `cost_ratio`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <enet/enet.h>

#include "NetKit/NetKitTable.h"
#include "NetworkBenchEngine.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Tests/Support/FakeMasterServer.h"

namespace
{
constexpr int kRows = 1000;
constexpr size_t kRawChannels = 33;

// Builds the reply that the fake server hands out. Rows differ in name, in cell 6 (7000 to 7999),
// in row number (from 1) and in the final string; the order of the eight cells is what the reader
// of the table depends on.
NetKit::Table ThousandRows()
{
    std::vector<NetKit::Table::Row> rows;
    for (int index = 0; index < kRows; ++index)
    {
        std::vector<NetKit::Cell> cells(8);
        cells[0].Set(1.0);
        cells[1].Set("Game " + std::to_string(index));
        cells[2].Set(3.0);
        cells[3].Set(16.0);
        cells[4].Set(0.0);
        // Two 16-byte text fields in one zeroed block, at offsets 0 and 16. The longer address
        // takes 12 characters plus its terminator, 13 bytes, so it fits its half.
        char addresses[32] = {};
        std::strcpy(addresses, "10.0.0.1");
        std::strcpy(addresses + 16, "192.168.1.20");
        cells[5].SetBinary(addresses, sizeof(addresses));
        cells[6].Set(7000.0 + index);
        cells[7].Set(std::string("a comment of some length"));
        // The ull suffix forces 64-bit arithmetic: row 999 yields 999000006993, far beyond 32
        // bits.
        rows.push_back(FakeMasterServer::ReplyRow((uint32_t)index + 1, cells, std::to_string(1000000007ull * index)));
    }
    return FakeMasterServer::ReplyTable(rows);
}

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The two ENet hosts must be destroyed by whoever uses the pair. The peers belong to their hosts
// (toServer to client, toClient to server) and go with them.
struct RawReplyPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    ENetPeer* toClient = nullptr;
};

// Connects two ENet hosts on one thread, so both have to be serviced in turns for the handshake to
// advance. Returns false if a host cannot be created or five seconds pass.
bool ConnectRawPair(RawReplyPair& pair)
{
    ENetAddress any{};
    // The port stays 0, so the system picks a free one; it is read back from the socket below to
    // give the client its target.
    any.host = ENET_HOST_ANY;
    pair.server = enet_host_create(&any, 4, kRawChannels, 0, 0);
    pair.client = enet_host_create(&any, 2, kRawChannels, 0, 0);
    if (pair.server == nullptr || pair.client == nullptr)
        return false;
    ENetAddress bound{};
    enet_socket_get_address(pair.server->socket, &bound);
    ENetAddress target{};
    enet_address_set_host_ip(&target, "127.0.0.1");
    target.port = bound.port;
    pair.toServer = enet_host_connect(pair.client, &target, kRawChannels, 0);
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    bool clientUp = false;
    // Each side reports the connection through its own event, and they need not come in the same
    // round, so both are awaited.
    while ((pair.toClient == nullptr || !clientUp) && NetKit::GetTimeMS() < end)
    {
        ENetEvent event;
        // A timeout of 0 returns at once; blocking here would stall the other end, which runs on
        // the same thread.
        while (enet_host_service(pair.server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                pair.toClient = event.peer;
        while (enet_host_service(pair.client, &event, 0) > 0)
            clientUp |= event.type == ENET_EVENT_TYPE_CONNECT;
    }
    return pair.toClient != nullptr && clientUp;
}

// A one-byte request, the reply bytes back, copied out on the client.
bool RawRequestReply(RawReplyPair& pair, const std::vector<uint8_t>& reply, std::vector<uint8_t>& copy)
{
    const uint8_t request = 75;
    // After a successful send ENet owns the packet, so it is not destroyed here. The server does
    // not look at the byte's value; any received packet triggers the reply.
    enet_peer_send(pair.toServer, 1, enet_packet_create(&request, 1, ENET_PACKET_FLAG_RELIABLE));
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    while (NetKit::GetTimeMS() < end)
    {
        ENetEvent event;
        while (enet_host_service(pair.server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                // A received packet belongs to the receiver and has to be released, here before
                // the reply goes out.
                enet_packet_destroy(event.packet);
                // Without the no-allocate flag ENet copies the data, so the caller's reply buffer
                // is unaffected and can be sent again next iteration.
                enet_peer_send(pair.toClient, 1,
                               enet_packet_create(reply.data(), reply.size(), ENET_PACKET_FLAG_RELIABLE));
            }
        while (enet_host_service(pair.client, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                // The bytes are copied before the packet is destroyed. After the first iteration
                // the vector already has the capacity, so no allocation is timed.
                copy.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
                return true;
            }
    }
    return false;
}

// Sends one query and drives both ends on this thread until all 1,000 hosts are listed or five
// seconds pass. Clearing first is essential: the previous list also has 1,000 entries and would
// end the wait at once.
bool QueryUntilListed(MasterServerInterface& master, FakeMasterServer& fake)
{
    master.ClearHostList();
    master.QueryHostList("bench");
    const uint64_t end = NetKit::GetTimeMS() + 5000;
    while (master.GetHostList().size() != (size_t)kRows && NetKit::GetTimeMS() < end)
    {
        master.NetworkUpdate();
        fake.Pump();
    }
    return master.GetHostList().size() == (size_t)kRows;
}

void HostListQuery1000Rows(benchmark::State& state)
{
    enet_initialize();
    // The fake keeps only a pointer to this table, so it is declared first and therefore outlives
    // the fake.
    const NetKit::Table table = ThousandRows();
    FakeMasterServer fake;
    fake.Start();
    fake.replyTable = &table;
    // Made directly: no manager slot, no scripts; the events reach no game object.
    MasterServerInterface* master = new MasterServerInterface(kMemBaseObject, kCreateObjectDefault);
    master->SetMasterServerAddress(fake.Address());
    // The first query opens the query connection.
    if (!QueryUntilListed(*master, fake))
        state.SkipWithError("the first query got no list");
    // The message ID byte followed by the serialized table, sent over the raw pair so that both
    // sides move the same payload.
    NetKit::BitStream replyStream;
    replyStream.Write((uint8_t)NetKit::ID_DATABASE_QUERY_REPLY);
    NetKit::SerializeTable(table, replyStream);
    const std::vector<uint8_t> reply(replyStream.GetData(), replyStream.GetData() + replyStream.GetNumberOfBytesUsed());
    RawReplyPair raw;
    if (!ConnectRawPair(raw))
        state.SkipWithError("the raw pair did not connect");
    std::vector<uint8_t> copy;
    double kitTotal = 0.0, rawTotal = 0.0;
    for (auto _ : state)
    {
        // Three clock readings split the iteration: start to middle is the query through to the
        // parsed list, middle to end is the raw exchange.
        const auto start = std::chrono::steady_clock::now();
        if (!QueryUntilListed(*master, fake))
            state.SkipWithError("a query got no list");
        const auto middle = std::chrono::steady_clock::now();
        if (!RawRequestReply(raw, reply, copy))
            state.SkipWithError("the raw reply did not arrive");
        const auto end = std::chrono::steady_clock::now();
        kitTotal += Seconds(middle - start);
        rawTotal += Seconds(end - middle);
        // Only the master server query counts as the benchmark's reported time; the raw exchange
        // shows up in the counters.
        state.SetIterationTime(Seconds(middle - start));
    }
    state.counters["reply_bytes"] = (double)reply.size();
    state.counters["kit_ms"] = 1000.0 * kitTotal / (double)state.iterations();
    state.counters["raw_ms"] = 1000.0 * rawTotal / (double)state.iterations();
    state.counters["time_ratio"] = kitTotal / rawTotal;
    delete master;
    // Destroying the hosts also frees their peers.
    enet_host_destroy(raw.client);
    enet_host_destroy(raw.server);
}

constexpr int kHostUpdates = 200;

// Waits until the fake has received count updates in total since it started, not count new ones,
// so callers add the number they expect to the size they saw before. Gives up after ten seconds
// and returns false.
bool PumpUntilUpdates(MasterServerInterface& master, FakeMasterServer& fake, size_t count)
{
    NetworkManager& manager = BenchServerManager();
    const uint64_t end = NetKit::GetTimeMS() + 10000;
    while (fake.updates.size() < count && NetKit::GetTimeMS() < end)
    {
        manager.NetworkUpdate();
        master.NetworkUpdate();
        fake.Pump();
    }
    return fake.updates.size() >= count;
}

void HostUpdates200ChangedVsUnchanged(benchmark::State& state)
{
    NetworkManager& manager = BenchServerManager();
    FakeMasterServer fake;
    fake.Start();
    MasterServerInterface* master = new MasterServerInterface(kMemBaseObject, kCreateObjectDefault);
    // The previous interface is remembered and this one put in its place, so that code going
    // through the manager context reaches the benchmark's object. It must be put back before the
    // function ends.
    Object* saved = GetManagerPtrFromContext(ManagerContext::kMasterServerInterface);
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, master);
    master->SetMasterServerAddress(fake.Address());
    // Periodic updates stay out of the way: only the benchmark's own calls send.
    master->SetUpdateRate(0);
    master->RegisterHost("bench", "Bench game", "a comment");
    // The registration itself arrives as the first update, so later counts are taken relative to
    // the size at that time.
    PumpUntilUpdates(*master, fake, 1);
    // The row ID's reply (200) is taken before timing starts.
    for (const uint64_t end = NetKit::GetTimeMS() + 10000; master->GetRowID() == -1 && NetKit::GetTimeMS() < end;)
    {
        // The row ID is -1 until the reply has been taken in. Servicing the manager and the fake
        // is enough here; the master server interface's own update is not called.
        manager.NetworkUpdate();
        fake.Pump();
    }
    if (master->GetRowID() == -1)
        state.SkipWithError("the registration got no row ID");
    double changedTotal = 0.0, unchangedTotal = 0.0;
    bool dedicated = false;
    for (auto _ : state)
    {
        // The baseline for this iteration, since the fake's list keeps growing across iterations.
        const size_t before = fake.updates.size();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kHostUpdates; ++i)
        {
            // Flipping the flag before each send guarantees that every one of the 200 updates
            // differs from the row sent before it. 200 is even, so the flag is false again at the
            // end of each iteration.
            dedicated = !dedicated;
            master->SetDedicatedServer(dedicated);
            master->SendHostUpdate();
        }
        // The wait belongs to the changed time, which therefore includes delivery to the fake and
        // not just the sending calls.
        if (!PumpUntilUpdates(*master, fake, before + kHostUpdates))
            state.SkipWithError("the changed updates did not all arrive");
        const auto middle = std::chrono::steady_clock::now();
        // The changed phase's acknowledgements settle outside both timings.
        for (int i = 0; i < 20; ++i)
        {
            manager.NetworkUpdate();
            fake.Pump();
        }
        const auto unchangedStart = std::chrono::steady_clock::now();
        // Nothing is altered between these calls, so this measures the cost of finding that the
        // row is the same.
        for (int i = 0; i < kHostUpdates; ++i)
            master->SendHostUpdate();
        const auto end = std::chrono::steady_clock::now();
        changedTotal += Seconds(middle - start);
        unchangedTotal += Seconds(end - unchangedStart);
        // The reported time is the changed phase alone; the unchanged phase appears only in the
        // counters.
        state.SetIterationTime(Seconds(middle - start));
        if (fake.updates.size() != before + kHostUpdates)
            state.SkipWithError("an unchanged row was sent");
    }
    state.counters["changed_ms"] = 1000.0 * changedTotal / (double)state.iterations();
    state.counters["unchanged_ms"] = 1000.0 * unchangedTotal / (double)state.iterations();
    // How many times dearer 200 changed updates are than 200 unchanged ones; higher is better.
    state.counters["cost_ratio"] = changedTotal / unchangedTotal;
    master->UnregisterHost();
    master->Disconnect();
    // The old pointer goes back before the delete, so the context never refers to a destroyed
    // object.
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, saved);
    delete master;
}
} // namespace

// Manual time makes the library use the values from SetIterationTime instead of timing the loop
// body, which also holds the comparison phase. Each loop must therefore set it in every iteration.
BENCHMARK(HostUpdates200ChangedVsUnchanged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(HostListQuery1000Rows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
