/*
 * Makes X25519 key pairs, hashes a shared secret into one key per direction, and seals and opens
 * frames through OpenSSL. Generate comes first; Derive then gives the secret that
 * DeriveSessionKeys mixes with the nonce and both public keys, and the resulting keys go to Seal
 * and Open. Sealing keeps no state here: the caller supplies the counter and must not repeat it
 * under one key, because it is the only varying part of the cipher's nonce.
 */
#include "NetKit/NetKitSecurity.h"

#include <cstring>

#include <openssl/evp.h>

#include "NetKit/NetKitTypes.h"

namespace NetKit
{
namespace
{
// Together with the 8-byte counter this makes up kSealOverhead, so the two must change together.
constexpr size_t kTagSize = 16;

// Four zero bytes and the big-endian counter fill the cipher's 12-byte nonce: counter 1 gives
// eleven zeros and a final 1.
void NonceFor(uint64_t counter, uint8_t* nonce)
{
    std::memset(nonce, 0, 12);
    WriteBigEndian64(nonce + 4, counter);
}

// The SHA-256 digest is used as the key itself, so key must have room for 32 bytes. The parts are
// hashed without lengths, which stays unambiguous because everything after the label has a fixed
// size.
void HashKey(const char* label, const uint8_t* secret, const uint8_t* nonce, const uint8_t* serverPublic,
             const uint8_t* clientPublic, uint8_t* key)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned int size = kSessionKeySize;
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    EVP_DigestUpdate(context, label, std::strlen(label));
    EVP_DigestUpdate(context, secret, 32);
    EVP_DigestUpdate(context, nonce, 32);
    EVP_DigestUpdate(context, serverPublic, kPublicKeySize);
    EVP_DigestUpdate(context, clientPublic, kPublicKeySize);
    EVP_DigestFinal_ex(context, key, &size);
    EVP_MD_CTX_free(context);
}
} // namespace

KeyPair::~KeyPair()
{
    Clear();
}

void KeyPair::Clear()
{
    // Freeing null does nothing, so an empty or already cleared pair may be cleared again.
    EVP_PKEY_free(m_Key);
    m_Key = nullptr;
    std::memset(m_Public, 0, sizeof(m_Public));
}

bool KeyPair::Generate()
{
    // Keygen allocates a new key only when m_Key is null, and the old key has to be freed anyway.
    Clear();
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    bool ok = context != nullptr && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &m_Key) == 1;
    EVP_PKEY_CTX_free(context);
    size_t size = kPublicKeySize;
    // The size goes in as the room in m_Public and comes back as the bytes written.
    ok = ok && EVP_PKEY_get_raw_public_key(m_Key, m_Public, &size) == 1 && size == kPublicKeySize;
    // A half-made pair is dropped, so after a failure IsValid is false and the public half is
    // zeros.
    if (!ok)
        Clear();
    return ok;
}

bool KeyPair::Derive(const uint8_t* otherPublic, uint8_t* secret) const
{
    if (m_Key == nullptr)
        return false;
    EVP_PKEY* other = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, otherPublic, kPublicKeySize);
    // Created from this pair's private key; a null from either step skips the rest, and both frees
    // below accept null.
    EVP_PKEY_CTX* context = other != nullptr ? EVP_PKEY_CTX_new(m_Key, nullptr) : nullptr;
    size_t size = 32;
    // A low-order public key gives an all-zero secret, which OpenSSL refuses.
    const bool ok = context != nullptr && EVP_PKEY_derive_init(context) == 1 &&
                    EVP_PKEY_derive_set_peer(context, other) == 1 && EVP_PKEY_derive(context, secret, &size) == 1 &&
                    size == 32;
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(other);
    return ok;
}

// Only the label differs between the two hashes, so both directions may use the same counter
// values without sharing a key and nonce. Both ends must pass the server's public key first, or
// their keys will not match.
void DeriveSessionKeys(const uint8_t* secret, const uint8_t* nonce, const uint8_t* serverPublic,
                       const uint8_t* clientPublic, uint8_t* clientToServer, uint8_t* serverToClient)
{
    HashKey("netkit client to server", secret, nonce, serverPublic, clientPublic, clientToServer);
    HashKey("netkit server to client", secret, nonce, serverPublic, clientPublic, serverToClient);
}

bool Seal(const uint8_t* key, uint64_t counter, uint8_t kind, const uint8_t* plaintext, size_t length,
          std::vector<uint8_t>& frame)
{
    // Kind at 0, counter at 1 to 8, ciphertext from 9, tag last: 100 bytes of plaintext make a
    // frame of 125.
    frame.resize(1 + 8 + length + kTagSize);
    frame[0] = kind;
    WriteBigEndian64(frame.data() + 1, counter);
    uint8_t nonce[12];
    NonceFor(counter, nonce);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, final = 0;
    bool ok = context != nullptr && EVP_EncryptInit_ex(context, EVP_chacha20_poly1305(), nullptr, key, nonce) == 1 &&
              EVP_EncryptUpdate(context, nullptr, &written, frame.data(), 9) == 1 &&
              EVP_EncryptUpdate(context, frame.data() + 9, &written, plaintext, (int)length) == 1 &&
              EVP_EncryptFinal_ex(context, frame.data() + 9 + written, &final) == 1 &&
              EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, (int)kTagSize, frame.data() + 9 + length) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok;
}

bool Open(const uint8_t* key, const uint8_t* frame, size_t length, std::vector<uint8_t>& plaintext)
{
    // A shorter frame would make the subtraction below wrap; the least is 25 bytes, which carries
    // an empty payload.
    if (length < 1 + kSealOverhead)
        return false;
    const size_t size = length - 1 - kSealOverhead;
    uint8_t nonce[12];
    NonceFor(ReadBigEndian64(frame + 1), nonce);
    // Decrypted bytes land here before the tag is checked at the end, so the content must not be
    // used when the result is false.
    plaintext.resize(size);
    uint8_t tag[kTagSize];
    // The control call that sets the tag takes a non-const pointer, hence the copy out of the
    // const frame.
    std::memcpy(tag, frame + 9 + size, kTagSize);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, final = 0;
    // The kind byte and the counter are authenticated with the payload.
    const bool ok = context != nullptr &&
                    EVP_DecryptInit_ex(context, EVP_chacha20_poly1305(), nullptr, key, nonce) == 1 &&
                    EVP_DecryptUpdate(context, nullptr, &written, frame, 9) == 1 &&
                    EVP_DecryptUpdate(context, plaintext.data(), &written, frame + 9, (int)size) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, (int)kTagSize, tag) == 1 &&
                    EVP_DecryptFinal_ex(context, plaintext.data() + written, &final) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok;
}
} // namespace NetKit
