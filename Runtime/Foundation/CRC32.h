#pragma once
// The standard CRC-32 (reflected polynomial 0x04C11DB7, initial value and final complement
// 0xFFFFFFFF) under the names the content code uses: Begin, any number of Updates, Finish.
// The running value is the one of Checksum.h's Crc32 functions, which compute it through zlib.
#include <cstddef>
#include <cstdint>

inline uint32_t CRC32Begin() { return 0xFFFFFFFFu; }
uint32_t CRC32Update(uint32_t crc, const void* data, size_t size);
inline uint32_t CRC32Finish(uint32_t crc) { return ~crc; }
