/*
 * Fallback for sinks without a single memory address: logs an error and returns null.
 */
#include "Runtime/Serialization/CacheWriterBase.h"

#include "Runtime/Foundation/LogAssert.h"

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
