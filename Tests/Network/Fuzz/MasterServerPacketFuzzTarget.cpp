// libFuzzer entry: one packet from the master server through the client's packet handling. A
// redirect's addresses are forced to loopback so that no input contacts another host.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Network/MasterServerInterface.h"
#include "Support/FuzzProcess.h"

namespace
{
MasterServerInterface* s_Master = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    // Lives for the whole process.
    s_Master = new MasterServerInterface(kMemBaseObject, kCreateObjectDefault);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 1 && bytes[0] == 201)
    {
        // Inverted 127.0.0.1 for both addresses where the packet holds them.
        const uint8_t loopback[4] = {0x80, 0xFF, 0xFF, 0xFE};
        for (size_t offset : {(size_t)1, (size_t)7})
            for (size_t index = 0; index < 4 && offset + index < size; ++index)
                bytes[offset + index] = loopback[index];
    }
    NetKit::SystemAddress sender;
    sender.SetFromString("127.0.0.1");
    sender.port = 23466;
    NetKit::Packet packet;
    packet.systemAddress = sender;
    packet.data = bytes.data();
    packet.length = (uint32_t)bytes.size();
    packet.bitSize = packet.length * 8;
    s_Master->ProcessPacket(packet);
    s_Master->Disconnect();
    return 0;
}
