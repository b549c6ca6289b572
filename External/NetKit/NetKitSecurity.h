#pragma once
// Encrypted connections: each secure peer start makes a fresh X25519 key pair; the two ends of a
// connection derive one key per direction from their shared secret and the handshake's nonce, and
// every data frame is sealed with ChaCha20-Poly1305 under a per-direction counter (OpenSSL).
#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace NetKit
{
constexpr size_t kPublicKeySize = 32;
constexpr size_t kSessionKeySize = 32;
constexpr size_t kSealOverhead = 8 + 16;

class KeyPair
{
public:
    KeyPair() = default;
    ~KeyPair();
    KeyPair(const KeyPair&) = delete;
    KeyPair& operator=(const KeyPair&) = delete;

    // A fresh pair from the system's generator; false when OpenSSL cannot make one.
    bool Generate();
    void Clear();
    bool IsValid() const { return m_Key != nullptr; }
    const uint8_t* GetPublicKey() const { return m_Public; }
    // The shared secret with the other end's public key; false for a key that gives none.
    bool Derive(const uint8_t* otherPublic, uint8_t* secret) const;

private:
    EVP_PKEY* m_Key = nullptr;
    uint8_t m_Public[kPublicKeySize] = {};
};

// The two directions' keys from the shared secret, the server's nonce and both public keys.
void DeriveSessionKeys(const uint8_t* secret, const uint8_t* nonce, const uint8_t* serverPublic,
                       const uint8_t* clientPublic, uint8_t* clientToServer, uint8_t* serverToClient);

// Seals the plaintext behind the frame kind byte: counter (8 bytes, big-endian), ciphertext, tag.
bool Seal(const uint8_t* key, uint64_t counter, uint8_t kind, const uint8_t* plaintext, size_t length,
          std::vector<uint8_t>& frame);
// Opens a sealed frame (kind byte first); false when it is short or was changed on the way.
bool Open(const uint8_t* key, const uint8_t* frame, size_t length, std::vector<uint8_t>& plaintext);
} // namespace NetKit
