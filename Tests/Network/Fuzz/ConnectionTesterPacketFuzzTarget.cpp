// libFuzzer entry: one packet from a connection tester through the test's packet handling, with
// a NAT-type test running; the result is always one of the defined values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Network/ConnectionTester.h"
#include "Support/FuzzProcess.h"

namespace
{
ConnectionTester* s_Tester = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    NetKit::SystemAddress tester;
    tester.SetFromString("127.0.0.1");
    tester.port = 10737;
    // Lives for the whole process.
    s_Tester = new ConnectionTester(tester);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    NetKit::Packet packet;
    packet.systemAddress.SetFromString("127.0.0.1");
    packet.systemAddress.port = 10737;
    packet.data = bytes.data();
    packet.length = (uint32_t)bytes.size();
    packet.bitSize = packet.length * 8;
    s_Tester->ProcessPacket(packet);
    const int32_t result = s_Tester->GetResult();
    if (result != -2 && result != -1 && (result < 2 || result > 8))
        std::abort();
    return 0;
}
