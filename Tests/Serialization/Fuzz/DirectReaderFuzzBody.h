#pragma once
// Feeds arbitrary bytes to the direct readers as the stored data of the fixture object, over a plain
// memory source and a list of small memory blocks. Nothing may crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "../SerializationTestSupport.h"

namespace SerializationTest
{
template<class Reader>
inline void FuzzReadFixture(CacheReaderBase& source, size_t start, size_t size, uint32_t flags)
{
    Reader reader(flags);
    reader.GetCachedReader().InitRead(source, start, size);
    Fixture fixture;
    fixture.Transfer(reader);
    reader.GetCachedReader().End();
}

inline int FuzzDirectReaderInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks where the object starts inside the data, the rest is the stream.
    const size_t start = data[0] % 8 < size ? data[0] % 8 : 0;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.assign(data, data + size);
    MemoryCacheReader memory(bytes);
    FuzzReadFixture<DirectReader>(memory, start, size - start, 0);
    FuzzReadFixture<DirectReaderSwapped>(memory, start, size - start, TransferInstructionFlags::kReadWriteFromSerializedFile);

    const uint32_t blockSize = 16;
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < size; at += blockSize)
        blocks.push_back(bytes.data() + at);
    BlockMemoryCacheReader blockMemory(blocks.data(), (uint32_t)size, blockSize);
    FuzzReadFixture<DirectReader>(blockMemory, start, size - start, 0);
    // A range that claims more than the data holds.
    FuzzReadFixture<DirectReader>(blockMemory, start, size * 2, 0);
    return 0;
}
} // namespace SerializationTest
