/*
 * Fallbacks for sources without a single memory address, and the shared placeholder for empty
 * blocks.
 */
#include "Runtime/Serialization/CacheReaderBase.h"

#include "Runtime/Foundation/LogAssert.h"

uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

uint8_t* CacheReaderBase::EmptyBlock()
{
    // Static, so the address outlives the call.
    alignas(16) static uint8_t empty[16];
    return empty;
}
