// libFuzzer entry: a NAT message as a facilitator (or anyone on the network) may send it, through
// the parsers and the client plugin of a stopped peer (nothing is sent anywhere). Whatever
// parses writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "NetKit/NetKitNatPunchthrough.h"
#include "NetKit/NetKitPeer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetKit::NatConnectMessage message;
    if (NetKit::ReadNatConnectMessage(data, size, message))
    {
        uint8_t written[NetKit::kNatConnectMessageSize];
        NetKit::WriteNatConnectMessage(message, written);
        if (std::memcmp(written, data, sizeof(written)) != 0)
            std::abort();
    }
    uint64_t guid = 0;
    if (NetKit::ReadNatPunchthroughRequest(data, size, guid) && (size != 9 || NetKit::ReadBigEndian64(data + 1) != guid))
        std::abort();
    if (size == 0)
        return 0;
    NetKit::Peer peer;
    NetKit::NatPunchthroughClient client;
    peer.AttachPlugin(&client);
    NetKit::SystemAddress sender;
    sender.SetFromString("127.0.0.1");
    sender.port = 50005;
    if (client.OwnsMessage(data[0]))
        client.TakeMessage(sender, 0, data, size);
    peer.DetachPlugin(&client);
    return 0;
}
