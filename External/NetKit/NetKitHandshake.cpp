/*
 * Turns handshake frames and remote procedure call packets into structs, writes handshake frames
 * back to bytes, and computes and compares the password proof. The parsers check the length before
 * they read a field, so the offsets used afterwards lie inside the data. FrameLength holds the
 * size of each handshake frame, and both the parser and the writer take it from there.
 */
#include "NetKit/NetKitHandshake.h"

#include "NetKit/NetKitTypes.h"

#include <cerrno>
#include <cstring>

#include <sys/random.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace NetKit
{
namespace
{
// Challenge and response are both 81 bytes and an acceptance is 9; 0 marks a kind that is no
// handshake frame.
size_t FrameLength(FrameKind kind)
{
    switch (kind)
    {
    case kFrameChallenge:
        return 1 + 8 + kNonceSize + 8 + 32;
    case kFrameResponse:
        return 1 + 8 + kProofSize + 8 + 32;
    case kFrameAccept:
        return 1 + 8;
    default:
        return 0;
    }
}
} // namespace

bool ParseHandshakeFrame(const uint8_t* data, size_t length, HandshakeFrame& frame)
{
    if (data == nullptr || length == 0)
        return false;
    const FrameKind kind = (FrameKind)data[0];
    const size_t expected = FrameLength(kind);
    if (expected == 0 || length != expected)
        return false;
    frame = HandshakeFrame();
    frame.kind = kind;
    if (kind == kFrameAccept)
    {
        frame.time = ReadBigEndian64(data + 1);
        return true;
    }
    frame.guid = ReadBigEndian64(data + 1);
    // Both kinds share one layout: GUID at 1, nonce or proof at 9, time at 41 and public key at
    // 49.
    std::memcpy(kind == kFrameChallenge ? frame.nonce : frame.proof, data + 9, 32);
    frame.time = ReadBigEndian64(data + 9 + 32);
    std::memcpy(frame.publicKey, data + 9 + 32 + 8, 32);
    return true;
}

std::vector<uint8_t> WriteHandshakeFrame(const HandshakeFrame& frame)
{
    std::vector<uint8_t> bytes(FrameLength(frame.kind));
    if (bytes.empty())
        return bytes;
    bytes[0] = frame.kind;
    if (frame.kind == kFrameAccept)
    {
        WriteBigEndian64(bytes.data() + 1, frame.time);
        return bytes;
    }
    WriteBigEndian64(bytes.data() + 1, frame.guid);
    std::memcpy(bytes.data() + 9, frame.kind == kFrameChallenge ? frame.nonce : frame.proof, 32);
    WriteBigEndian64(bytes.data() + 9 + 32, frame.time);
    std::memcpy(bytes.data() + 9 + 32 + 8, frame.publicKey, 32);
    return bytes;
}

void ComputePasswordProof(const std::string& password, const uint8_t* nonce, uint64_t serverGuid,
                          uint64_t clientGuid, const uint8_t* serverPublic, const uint8_t* clientPublic,
                          uint8_t* proof)
{
    uint8_t message[kNonceSize + 16 + 64];
    // The order and widths here are part of the protocol: both ends must build the same 112 bytes
    // or their proofs differ.
    std::memcpy(message, nonce, kNonceSize);
    WriteBigEndian64(message + kNonceSize, serverGuid);
    WriteBigEndian64(message + kNonceSize + 8, clientGuid);
    std::memcpy(message + kNonceSize + 16, serverPublic, 32);
    std::memcpy(message + kNonceSize + 48, clientPublic, 32);
    unsigned int size = kProofSize;
    // An empty key is a valid HMAC key: a server without a password still checks the proof.
    static const uint8_t kEmpty = 0;
    const void* key = password.empty() ? static_cast<const void*>(&kEmpty) : password.data();
    if (HMAC(EVP_sha256(), key, (int)password.size(), message, sizeof(message), proof, &size) == nullptr)
        std::memset(proof, 0, kProofSize);
}

bool ParseRPCPacket(const uint8_t* data, size_t length, RPCPacketView& view)
{
    view = RPCPacketView();
    size_t at = 0;
    if (length > 0 && data[0] == 27)
    {
        if (length < 9)
            return false;
        view.timestamped = true;
        view.time = ReadBigEndian64(data + 1);
        at = 9;
    }
    if (length < at + 2 || data[at] != 11)
        return false;
    const size_t nameLength = data[at + 1];
    at += 2;
    // The 4 is the bit count behind the name, so the reads below stay inside the packet.
    if (nameLength == 0 || length < at + nameLength + 4)
        return false;
    view.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    view.bitCount = ((uint32_t)data[at] << 24) | ((uint32_t)data[at + 1] << 16) | ((uint32_t)data[at + 2] << 8) |
                    data[at + 3];
    at += 4;
    // The bits must fill the remaining bytes exactly: 12 bits need 2. The 64-bit sum keeps a count
    // near the 32-bit limit from wrapping to a small one.
    if (((uint64_t)view.bitCount + 7) / 8 != length - at)
        return false;
    // Points into the caller's data and lasts no longer than that.
    view.parameters = data + at;
    return true;
}

bool HasPublicKey(const uint8_t* publicKey)
{
    uint8_t any = 0;
    for (int i = 0; i < 32; ++i)
        any = (uint8_t)(any | publicKey[i]);
    return any != 0;
}

bool ProofsEqual(const uint8_t* a, const uint8_t* b)
{
    return CRYPTO_memcmp(a, b, kProofSize) == 0;
}

// The kernel's generator (what libcrypto seeds from): a peer's identifier needs no library.
bool RandomBytes(uint8_t* out, size_t length)
{
    while (length > 0)
    {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until the buffer is full.
        const ssize_t n = getrandom(out, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        length -= (size_t)n;
    }
    return true;
}
} // namespace NetKit
