#pragma once
// Byte patches of written files for the serialized-file tests, with the shared log capture and
// temporary files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBinary.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace SerializedFileTest
{
inline TypeTree MakeNode(const char* name, const char* type, int32_t byteSize)
{
    TypeTree node;
    node.m_Name = name;
    node.m_Type = type;
    node.m_ByteSize = byteSize;
    return node;
}

inline void PutBigEndian(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = (uint8_t)(value >> 24);
    bytes[at + 1] = (uint8_t)(value >> 16);
    bytes[at + 2] = (uint8_t)(value >> 8);
    bytes[at + 3] = (uint8_t)value;
}

template<class T>
inline void PutLittle(dynamic_array<uint8_t>& bytes, size_t at, T value)
{
    memcpy(bytes.data() + at, &value, sizeof(T));
}

// Offsets inside a version 9 little-endian file written with 4-byte path IDs.
struct MetadataLayout
{
    size_t typeCount;   // offset of the type count
    size_t objectCount; // offset of the object count
    size_t objects;     // first object entry
    size_t externalCount;
};

inline MetadataLayout LocateMetadata(const dynamic_array<uint8_t>& bytes)
{
    MetadataLayout layout{};
    size_t at = 20;
    while (bytes[at] != 0)
        ++at;
    at += 1 + 4; // version text, target platform
    layout.typeCount = at;
    int32_t typeCount;
    memcpy(&typeCount, bytes.data() + at, 4);
    at += 4;
    BinaryCursor cursor{bytes.data() + at, bytes.data() + bytes.size()};
    for (int32_t i = 0; i < typeCount; ++i)
    {
        cursor.position += 4;
        TypeTree tree;
        TypeTreeReadBinary(tree, cursor, 9, false);
    }
    at = (size_t)(cursor.position - bytes.data()) + 4; // long path ID flag
    layout.objectCount = at;
    int32_t objectCount;
    memcpy(&objectCount, bytes.data() + at, 4);
    layout.objects = at + 4;
    layout.externalCount = layout.objects + (size_t)objectCount * 20;
    return layout;
}

enum ObjectEntryField
{
    kObjectEntryPathID = 0,
    kObjectEntryByteStart = 4,
    kObjectEntryByteSize = 8,
    kObjectEntryTypeID = 12,
};

inline void PatchObjectEntry(dynamic_array<uint8_t>& bytes, int entry, ObjectEntryField field, int32_t value)
{
    const MetadataLayout layout = LocateMetadata(bytes);
    PutLittle(bytes, layout.objects + (size_t)entry * 20 + field, value);
}
} // namespace SerializedFileTest
