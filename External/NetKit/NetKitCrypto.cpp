// libcrypto opened the first time the network kit calls it, not at process start: a game that never
// goes on the network does not map and relocate it. Every function the kit uses is defined here with
// libcrypto's own declaration (the compiler checks each against the headers) and passes the call on
// to the library's own, looked up at its first call. Without the library a call fails as libcrypto's
// do (0 or null), and a comparison never finds its inputs equal. A function the kit starts to use
// gets its line here.
#include <dlfcn.h>

#include <mutex>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace
{
std::once_flag s_OpenOnce;
void* s_Library = nullptr;

void* FindCryptoFunction(const char* name)
{
    std::call_once(s_OpenOnce, [] { s_Library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL); });
    return s_Library != nullptr ? dlsym(s_Library, name) : nullptr;
}
} // namespace

#define KAVRA_CRYPTO_FUNCTION(Result, Name, Parameters, Arguments, Failure) \
    extern "C" Result Name Parameters \
    { \
        static const auto real = reinterpret_cast<decltype(&Name)>(FindCryptoFunction(#Name)); \
        if (real == nullptr) \
            return Failure; \
        return real Arguments; \
    }
// Freeing nothing (an object never made, as when the kit's peer is destroyed unused) does not open
// the library: only the library makes the objects.
#define KAVRA_CRYPTO_FREE(Name, Type) \
    extern "C" void Name(Type* object) \
    { \
        if (object == nullptr) \
            return; \
        static const auto real = reinterpret_cast<decltype(&Name)>(FindCryptoFunction(#Name)); \
        if (real != nullptr) \
            real(object); \
    }

KAVRA_CRYPTO_FUNCTION(int, CRYPTO_memcmp, (const void* a, const void* b, size_t length), (a, b, length), 1)
KAVRA_CRYPTO_FUNCTION(unsigned char*, HMAC,
                      (const EVP_MD* md, const void* key, int keyLength, const unsigned char* data, size_t dataLength,
                       unsigned char* out, unsigned int* outLength),
                      (md, key, keyLength, data, dataLength, out, outLength), nullptr)
KAVRA_CRYPTO_FUNCTION(const EVP_MD*, EVP_sha256, (void), (), nullptr)
KAVRA_CRYPTO_FUNCTION(const EVP_CIPHER*, EVP_chacha20_poly1305, (void), (), nullptr)
KAVRA_CRYPTO_FUNCTION(EVP_MD_CTX*, EVP_MD_CTX_new, (void), (), nullptr)
KAVRA_CRYPTO_FREE(EVP_MD_CTX_free, EVP_MD_CTX)
KAVRA_CRYPTO_FUNCTION(int, EVP_DigestInit_ex, (EVP_MD_CTX * context, const EVP_MD* md, ENGINE* engine),
                      (context, md, engine), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_DigestUpdate, (EVP_MD_CTX * context, const void* data, size_t count),
                      (context, data, count), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_DigestFinal_ex, (EVP_MD_CTX * context, unsigned char* out, unsigned int* size),
                      (context, out, size), 0)
KAVRA_CRYPTO_FUNCTION(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), (), nullptr)
KAVRA_CRYPTO_FREE(EVP_CIPHER_CTX_free, EVP_CIPHER_CTX)
KAVRA_CRYPTO_FUNCTION(int, EVP_CIPHER_CTX_ctrl, (EVP_CIPHER_CTX * context, int type, int argument, void* pointer),
                      (context, type, argument, pointer), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_EncryptInit_ex,
                      (EVP_CIPHER_CTX * context, const EVP_CIPHER* cipher, ENGINE* engine, const unsigned char* key,
                       const unsigned char* iv),
                      (context, cipher, engine, key, iv), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_EncryptUpdate,
                      (EVP_CIPHER_CTX * context, unsigned char* out, int* outLength, const unsigned char* in,
                       int inLength),
                      (context, out, outLength, in, inLength), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_EncryptFinal_ex, (EVP_CIPHER_CTX * context, unsigned char* out, int* outLength),
                      (context, out, outLength), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_DecryptInit_ex,
                      (EVP_CIPHER_CTX * context, const EVP_CIPHER* cipher, ENGINE* engine, const unsigned char* key,
                       const unsigned char* iv),
                      (context, cipher, engine, key, iv), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_DecryptUpdate,
                      (EVP_CIPHER_CTX * context, unsigned char* out, int* outLength, const unsigned char* in,
                       int inLength),
                      (context, out, outLength, in, inLength), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_DecryptFinal_ex, (EVP_CIPHER_CTX * context, unsigned char* out, int* outLength),
                      (context, out, outLength), 0)
KAVRA_CRYPTO_FUNCTION(EVP_PKEY_CTX*, EVP_PKEY_CTX_new, (EVP_PKEY * key, ENGINE* engine), (key, engine), nullptr)
KAVRA_CRYPTO_FUNCTION(EVP_PKEY_CTX*, EVP_PKEY_CTX_new_id, (int id, ENGINE* engine), (id, engine), nullptr)
KAVRA_CRYPTO_FREE(EVP_PKEY_CTX_free, EVP_PKEY_CTX)
KAVRA_CRYPTO_FUNCTION(int, EVP_PKEY_derive, (EVP_PKEY_CTX * context, unsigned char* key, size_t* keyLength),
                      (context, key, keyLength), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_PKEY_derive_init, (EVP_PKEY_CTX * context), (context), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_PKEY_derive_set_peer, (EVP_PKEY_CTX * context, EVP_PKEY* peer), (context, peer), 0)
KAVRA_CRYPTO_FREE(EVP_PKEY_free, EVP_PKEY)
KAVRA_CRYPTO_FUNCTION(int, EVP_PKEY_get_raw_public_key, (const EVP_PKEY* key, unsigned char* out, size_t* length),
                      (key, out, length), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_PKEY_keygen, (EVP_PKEY_CTX * context, EVP_PKEY** key), (context, key), 0)
KAVRA_CRYPTO_FUNCTION(int, EVP_PKEY_keygen_init, (EVP_PKEY_CTX * context), (context), 0)
KAVRA_CRYPTO_FUNCTION(EVP_PKEY*, EVP_PKEY_new_raw_public_key,
                      (int type, ENGINE* engine, const unsigned char* key, size_t length), (type, engine, key, length),
                      nullptr)
