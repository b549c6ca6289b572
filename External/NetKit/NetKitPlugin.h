#pragma once
#include <cstddef>
#include <cstdint>

#include "NetKit/NetKitTypes.h"

namespace NetKit
{
class Peer;

// A peer's extension: it names the first bytes of the plugin frames it takes, and sends through
// the peer it is attached to. The link goes both ways: whichever of the two dies first detaches
// the other, so owners may destroy them in either order.
class Plugin
{
public:
    Plugin() = default;
    // A copy would name a peer that does not list it.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    virtual ~Plugin();
    virtual bool OwnsMessage(uint8_t id) const = 0;
    Peer* GetPeer() const { return m_Peer; }
    // A received frame the plugin owns; true when the plugin consumed it, false to hand it to the
    // application as a packet.
    virtual bool TakeMessage(const SystemAddress& sender, uint64_t guid, const uint8_t* data, size_t length)
    {
        return false;
    }

protected:
    // Hands the application a packet as if the sender had sent it.
    void Deliver(const SystemAddress& sender, uint64_t guid, const uint8_t* data, size_t length);
    // Reports a dropped frame through the peer's log, once per kind and sender.
    void Drop(const char* kind, const SystemAddress& sender);

private:
    friend class Peer;
    Peer* m_Peer = nullptr;
};
} // namespace NetKit
