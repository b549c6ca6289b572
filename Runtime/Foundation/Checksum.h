#pragma once
// CRC-32 (ISO-HDLC: reflected polynomial 0x04C11DB7, as in zlib and PNG) and the MD5 and SHA-1
// digests. The checksums protect against accidents only; none of this is a security measure.
#include <cstddef>
#include <cstdint>
#include <string>

// Init, any number of Updates, Finish: the CRC-32 of all bytes passed to Update.
inline uint32_t Crc32Init() { return 0xFFFFFFFFu; }
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);
inline uint32_t Crc32Finish(uint32_t crc) { return ~crc; }

// Reverses the low n bits of value (n of 0 or less gives 0; more than 32 counts as 32).
uint32_t ReflectBits(uint32_t value, int n);

// One-shot digests. They return false (with an error logged) only when the crypto library fails.
bool ComputeMD5(const void* data, size_t length, uint8_t out[16]);
bool ComputeSHA1(const void* data, size_t length, uint8_t out[20]);
// The SHA-1 of the bytes as 40 lowercase hexadecimal digits; empty when the digest fails.
std::string SHA1HexDigest(const void* data, size_t length);
