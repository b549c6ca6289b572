/*
 * Forwards to Crc32Update, so both sets of names share one running value.
 */
#include "Runtime/Foundation/CRC32.h"

#include "Runtime/Foundation/Checksum.h"

uint32_t CRC32Update(uint32_t crc, const void* data, size_t size)
{
    return Crc32Update(crc, data, size);
}
