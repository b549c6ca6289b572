#pragma once
#include <cstdint>

namespace NetKit
{
class Peer;

// A peer's extension: it names the first bytes of the plugin frames it takes, and sends through
// the peer it is attached to.
class Plugin
{
public:
    virtual ~Plugin() = default;
    virtual bool OwnsMessage(uint8_t id) const = 0;
    Peer* GetPeer() const { return m_Peer; }

private:
    friend class Peer;
    Peer* m_Peer = nullptr;
};
} // namespace NetKit
