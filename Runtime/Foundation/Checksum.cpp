/*
 * Computes CRC-32 through zlib and the MD5 and SHA-1 digests through libcrypto. The digest calls
 * all pass through Digest, which gets its function pointers from GetCryptoLibrary; the first such
 * call loads the library.
 */
#include "Runtime/Foundation/Checksum.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <mutex>

#include "Platform/Linux/OnDemandLibrary.h"
#include "Runtime/Foundation/LogAssert.h"

uint32_t Crc32Update(uint32_t crc, const void* data, size_t length)
{
    // zlib answers a null buffer with its initial value, so passing on an empty update with null
    // data would restart the running CRC.
    if (length == 0)
        return crc;
    // zlib takes and returns the finished value; our running value is its complement.
    return ~uint32_t(crc32_z(~crc, static_cast<const Bytef*>(data), length));
}

uint32_t ReflectBits(uint32_t value, int n)
{
    if (n <= 0)
        return 0;
    // Keeps both shifts below the 32-bit width. Bit i moves to n - 1 - i, so value 1 with n = 8
    // gives 0x80; bits at n and above are dropped.
    if (n > 32)
        n = 32;
    uint32_t result = 0;
    for (int i = 0; i < n; ++i)
        if (value & (1u << i))
            result |= 1u << (n - 1 - i);
    return result;
}

namespace
{
// libcrypto is opened at the first digest, not at start.
struct CryptoLibrary
{
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
};

const CryptoLibrary* GetCryptoLibrary()
{
    static CryptoLibrary s_Library;
    static std::once_flag s_Once;
    static bool s_Loaded = false;
    // The load is attempted once, even when it fails: the error is logged here and later calls get
    // null without another try.
    std::call_once(s_Once, [] {
        const OnDemandSymbol symbols[] = {MakeOnDemandSymbol(s_Library.digest, "EVP_Digest"),
                                          MakeOnDemandSymbol(s_Library.md5, "EVP_md5"),
                                          MakeOnDemandSymbol(s_Library.sha1, "EVP_sha1")};
        std::string error;
        s_Loaded = OpenLibraryOnDemand("libcrypto.so.3", symbols, sizeof(symbols) / sizeof(symbols[0]), error);
        if (!s_Loaded)
            ErrorString(("No digests: " + error).c_str());
    });
    return s_Loaded ? &s_Library : nullptr;
}

bool Digest(bool sha1, const void* data, size_t length, uint8_t* out, unsigned int expectedSize, const char* name)
{
    const CryptoLibrary* crypto = GetCryptoLibrary();
    const EVP_MD* md = crypto == nullptr ? nullptr : sha1 ? crypto->sha1() : crypto->md5();
    unsigned int size = 0;
    // md is null whenever the library is missing, so the first test keeps crypto from being
    // dereferenced. EVP_Digest returns 1 on success.
    if (md == nullptr || crypto->digest(data, length, out, &size, md, nullptr) != 1 || size != expectedSize)
    {
        ErrorString(name);
        return false;
    }
    return true;
}
} // namespace

bool ComputeMD5(const void* data, size_t length, uint8_t out[16])
{
    return Digest(false, data, length, out, 16, "MD5 digest failed");
}

bool ComputeSHA1(const void* data, size_t length, uint8_t out[20])
{
    return Digest(true, data, length, out, 20, "SHA-1 digest failed");
}

std::string SHA1HexDigest(const void* data, size_t length)
{
    uint8_t digest[20];
    if (!ComputeSHA1(data, length, digest))
        return std::string();
    static const char kDigits[] = "0123456789abcdef";
    std::string text(40, '0');
    for (int i = 0; i < 20; ++i)
    {
        // High half first, so that byte 0xA5 reads "a5".
        text[i * 2] = kDigits[digest[i] >> 4];
        text[i * 2 + 1] = kDigits[digest[i] & 0xF];
    }
    return text;
}
