#pragma once
// The MurmurHash family. Non-cryptographic: for hash tables and batching keys only. Each function
// gives, bit for bit, the published reference result for the same bytes, length and seed on a
// little-endian machine. None allocates or keeps state.
#include <cstdint>

uint32_t MurmurHash1(const void* key, int len, uint32_t seed);
// Same result as MurmurHash1, reading only 4-byte aligned words.
uint32_t MurmurHash1Aligned(const void* key, int len, uint32_t seed);

uint32_t MurmurHash2(const void* key, int len, uint32_t seed);
// Built on the incremental mmix step: the tail and the length are mixed in as whole words.
uint32_t MurmurHash2A(const void* key, int len, uint32_t seed);
// MurmurHash2 assembling each word from single bytes, so the result does not depend on byte order.
uint32_t MurmurHashNeutral2(const void* key, int len, uint32_t seed);
// Same result as MurmurHash2, reading only 4-byte aligned words.
uint32_t MurmurHashAligned2(const void* key, int len, uint32_t seed);

uint64_t MurmurHash64A(const void* key, int len, uint64_t seed);
// Two interleaved 32-bit lanes.
uint64_t MurmurHash64B(const void* key, int len, uint64_t seed);

void MurmurHash3_x86_32(const void* key, int len, uint32_t seed, void* out);
void MurmurHash3_x86_128(const void* key, int len, uint32_t seed, void* out);
void MurmurHash3_x64_128(const void* key, int len, uint32_t seed, void* out);
