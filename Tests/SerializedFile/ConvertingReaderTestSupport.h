#pragma once
// Writes an object of one layout and reads it into another through the converting reader.
#include <gtest/gtest.h>

#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace SerializedFileTest
{
// These tests drive the reader without an asset file manager, whose construction fills the tables.
inline void EnsureConvertingReaderTables()
{
    InitializeConvertingReaderTables();
}

struct StoredBytes
{
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemSerialization);
    TypeTree tree;
};

template<class Stored>
StoredBytes WriteStored(Stored& object, bool bigEndian = false)
{
    StoredBytes stored;
    MemoryCacheWriter sink(stored.bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    object.TransferEntry(writer);
    writer.GetCachedWriter().CompleteWriting();
    GenerateTypeTree(object, stored.tree, 0, (int32_t)sizeof(object));
    if (bigEndian)
    {
        EXPECT_TRUE(SwapObjectBytesByTypeTree(stored.tree, stored.bytes.data(), stored.bytes.size()));
    }
    return stored;
}

// Reads stored bytes into object; returns the reader's end position.
template<class Requested>
size_t ReadConverted(StoredBytes& stored, Requested& object, bool bigEndian = false)
{
    EnsureConvertingReaderTables();
    MemoryCacheReader source(stored.bytes);
    ConvertingReader reader;
    reader.Init(&stored.tree, 0, stored.bytes.size(), bigEndian ? (uint32_t)TransferInstructionFlags::kSwapEndianess : 0u)
        .InitRead(source, 0, stored.bytes.size());
    object.TransferEntry(reader);
    return reader.GetCachedReader().End();
}
} // namespace SerializedFileTest
