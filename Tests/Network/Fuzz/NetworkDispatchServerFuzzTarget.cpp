// libFuzzer entry: packets from a registered client of a server, through the dispatcher. The server
// starts afresh for every input, so what one input registers is gone for the next.
#include <cstddef>
#include <cstdint>

#include "Network/Fuzz/NetworkDispatchFuzzBody.h"
#include "Runtime/Network/NetworkManager.h"
#include "Support/FuzzProcess.h"

namespace
{
NetworkManager* s_Manager = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    // Lives for the whole process.
    s_Manager = new NetworkManager(kMemBaseObject, kCreateObjectDefault);
    s_Manager->SetDebugLevel(-1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (s_Manager->InitializeServer(4, 0, false) != 0)
        return 0;
    const NetKit::SystemAddress client = NetworkDispatchFuzz::Loopback(40000);
    const uint8_t request[] = {5, kInitRequest, 0, 0, 0, 1};
    NetworkDispatchFuzz::DispatchAll(*s_Manager, request, sizeof(request), client);
    NetworkDispatchFuzz::DispatchAll(*s_Manager, data, size, client);
    s_Manager->Disconnect(0, false);
    return 0;
}
