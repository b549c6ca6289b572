#pragma once
// The frames the kit puts on the wire over ENet: a one-byte frame kind, then its body. Data frames
// carry the caller's bytes; the three handshake frames carry the challenge (the server's GUID,
// nonce and clock), the client's response (its GUID, the password proof and its clock) and the
// server's acceptance. The password itself never travels: the proof is HMAC-SHA-256 keyed with it
// over the nonce and both GUIDs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NetKit
{
enum FrameKind : uint8_t
{
    kFrameData = 0,
    kFrameChallenge = 1,
    kFrameResponse = 2,
    kFrameAccept = 3,
    // A data frame sealed with the connection's key; its plaintext starts with the inner kind.
    kFrameSealedData = 4,
    // A remote procedure call packet, as ParseRPCPacket reads it.
    kFrameRPC = 5,
    // A plugin's message: only a peer with a plugin that owns its first byte takes it.
    kFramePlugin = 6,
};

// A remote procedure call packet: [27, 64-bit time] then 11, the name's length (8 bits), the name,
// the parameters' bit count (32 bits) and their bytes.
struct RPCPacketView
{
    bool timestamped = false;
    uint64_t time = 0;
    std::string name;
    const uint8_t* parameters = nullptr;
    uint32_t bitCount = 0;
};
// False unless the bytes are exactly one such packet.
bool ParseRPCPacket(const uint8_t* data, size_t length, RPCPacketView& view);

constexpr size_t kNonceSize = 32;
constexpr size_t kProofSize = 32;

struct HandshakeFrame
{
    FrameKind kind = kFrameData;
    uint64_t guid = 0;
    uint64_t time = 0;
    uint8_t nonce[kNonceSize] = {};
    uint8_t proof[kProofSize] = {};
    uint8_t publicKey[32] = {};
};

// Parses one handshake frame; false for a data frame, an unknown kind or a wrong length.
bool ParseHandshakeFrame(const uint8_t* data, size_t length, HandshakeFrame& frame);
std::vector<uint8_t> WriteHandshakeFrame(const HandshakeFrame& frame);
// HMAC-SHA-256 keyed with the password over nonce, server GUID and client GUID (big-endian) and
// both public keys, so that neither key can be swapped on the way.
void ComputePasswordProof(const std::string& password, const uint8_t* nonce, uint64_t serverGuid,
                          uint64_t clientGuid, const uint8_t* serverPublic, const uint8_t* clientPublic,
                          uint8_t* proof);
// True when the key is not all zeros.
bool HasPublicKey(const uint8_t* publicKey);
// Compares in time independent of where the first difference lies.
bool ProofsEqual(const uint8_t* a, const uint8_t* b);
// Random bytes from the system's generator; false when it fails.
bool RandomBytes(uint8_t* out, size_t length);
} // namespace NetKit
