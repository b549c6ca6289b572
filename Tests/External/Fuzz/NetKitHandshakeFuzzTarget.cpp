// The network kit's handshake frames as any system on the network may send them: every frame that
// parses writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "NetKit/NetKitHandshake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetKit::HandshakeFrame frame;
    if (!NetKit::ParseHandshakeFrame(data, size, frame))
        return 0;
    const std::vector<uint8_t> written = NetKit::WriteHandshakeFrame(frame);
    if (written.size() != size || std::memcmp(written.data(), data, size) != 0)
        std::abort();
    return 0;
}
