// libFuzzer entry: calls from the registered client of a server: the four engine calls (batch
// request and delivery, Network.Instantiate, Network.Destroy) and a script call whose view has no
// script (the method lookup finds nothing). The first byte picks the call; the rest is its
// argument bits, run through the peer as an arriving call packet.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Network/NetworkViewRPC.h"
#include "Tests/Network/Fuzz/NetworkObjectsFuzzBody.h"

namespace
{
NetworkObjectsFuzz::Scene* s_Scene = nullptr;
const char* const kNames[] = {"__RPCRequestViewIDBatch", "__RPCReceiveViewIDBatch", "__RPCNetworkInstantiate",
                              "__RPCNetworkDestroy", "FuzzedScriptCall"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_Scene = &NetworkObjectsFuzz::MakeScene();
    RegisterRPCName("FuzzedScriptCall");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    NetworkObjectsFuzz::Restore(*s_Scene);
    const char* name = kNames[data[0] % (sizeof(kNames) / sizeof(kNames[0]))];
    const size_t nameLength = std::strlen(name);
    // The call packet as the peer hands it out: ID, name, bit count, argument bytes.
    std::vector<uint8_t> packet = {NetKit::ID_RPC, (uint8_t)nameLength};
    packet.insert(packet.end(), name, name + nameLength);
    const uint32_t bits = (uint32_t)(size - 1) * 8;
    for (int shift = 24; shift >= 0; shift -= 8)
        packet.push_back((uint8_t)(bits >> shift));
    packet.insert(packet.end(), data + 1, data + size);
    s_Scene->manager->GetPeer().HandleRPCPacket(packet.data(), packet.size(), NetworkObjectsFuzz::Loopback(40000));
    return 0;
}
