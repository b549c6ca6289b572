// libFuzzer entry: view IDs read from any bits, as every message naming a view carries them; a
// failed read leaves the unassigned ID, and each one read writes a form that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "NetKit/NetKitBitStream.h"
#include "Runtime/Network/NetworkViewID.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetKit::BitStream stream(data, size);
    while (stream.GetNumberOfUnreadBits() > 0)
    {
        const size_t start = stream.GetReadOffset();
        NetworkViewID id;
        if (!id.Read(stream))
        {
            if (id != NetworkViewID::GetUnassignedViewID())
                std::abort();
            break;
        }
        // The reserved form reads its three bits only and is never written.
        if (stream.GetReadOffset() - start == 3)
            continue;
        NetKit::BitStream written;
        id.Write(written);
        NetworkViewID back;
        if (!back.Read(written) || back != id || written.GetNumberOfUnreadBits() != 0)
            std::abort();
    }
    return 0;
}
