// libFuzzer entry: packets from the server to a client that waits for its init reply, through the
// dispatcher. The client connects to a kit server of this process over 127.0.0.1 once, and again
// whenever an input moved it on (a reply applied, the connection dropped).
#include <cstddef>
#include <cstdint>

#include "NetKit/NetKitPeer.h"
#include "Network/Fuzz/NetworkDispatchFuzzBody.h"
#include "Runtime/Network/NetworkManager.h"
#include "Support/FuzzProcess.h"

namespace
{
NetworkManager* s_Manager = nullptr;
NetKit::Peer* s_Server = nullptr;
NetKit::SystemAddress s_ServerAddress;

// Connects the client until it waits for the reply; false after two seconds.
bool ConnectClient()
{
    s_Manager->Disconnect(0, false);
    if (s_Manager->ConnectToSingleAddress("127.0.0.1", s_ServerAddress.port, 0, "") != 0)
        return false;
    const uint64_t end = NetKit::GetTimeMS() + 2000;
    while (!s_Manager->IsAwaitingInitReply() && NetKit::GetTimeMS() < end)
    {
        s_Manager->NetworkUpdate();
        while (NetKit::Packet* packet = s_Server->Receive())
            s_Server->DeallocatePacket(packet);
        NetKit::SleepMS(0);
    }
    return s_Manager->IsAwaitingInitReply();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    // Both live for the whole process.
    s_Manager = new NetworkManager(kMemBaseObject, kCreateObjectDefault);
    s_Manager->SetDebugLevel(-1);
    s_Server = new NetKit::Peer();
    s_Server->Startup(4, 1, 0);
    s_Server->SetMaximumIncomingConnections(2);
    s_ServerAddress = NetworkDispatchFuzz::Loopback(s_Server->GetInternalID().port);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!s_Manager->IsAwaitingInitReply() && !ConnectClient())
        return 0;
    NetworkDispatchFuzz::DispatchAll(*s_Manager, data, size, s_ServerAddress);
    return 0;
}
