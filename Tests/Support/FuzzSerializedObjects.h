#pragma once
// Fuzz input opened as a serialized file held in memory, and the walk over the objects it lists,
// each read through whichever reader the file asks for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/SerializedFile.h"

// A copy of the bytes in the blocks the serialized-file reader takes.
struct SerializedFileBlocks
{
    SerializedFileBlocks(const uint8_t* data, size_t size) : bytes(data, data + size)
    {
        for (size_t at = 0; at < bytes.size(); at += BlockMemoryCacheReader::kSerializedFileBlockSize)
            blocks.push_back(bytes.data() + at);
    }

    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> blocks;
};

class FuzzSerializedFile
{
public:
    FuzzSerializedFile(const uint8_t* data, size_t size) : m_Blocks(data, size)
    {
        // Files are read here without an asset file manager, whose construction fills the tables.
        InitializeConvertingReaderTables();
        m_Open = m_File.InitializeRead("fuzz", m_Blocks.blocks.data(), m_Blocks.blocks.size(),
                                       (uint32_t)m_Blocks.bytes.size(), 0, 0);
    }

    bool IsOpen() const { return m_Open; }
    SerializedFile& GetFile() { return m_File; }

    // Reads the object info names into object.
    template<class T>
    void Read(const ObjectInfo& info, T& object, const char* className)
    {
        m_File.ReadObjectData(info, object, info.classID, className, sizeof(object), false);
    }

    // Calls visit(info) for every object the file lists (none when it did not open).
    template<class Visit>
    void ForEachObject(Visit visit)
    {
        if (!m_Open)
            return;
        for (const ObjectInfo& info : m_File.GetObjects())
            visit(info);
    }

    // Reads every object of classID into a fresh T made with label and hands it to work(T&).
    template<class T, class Work>
    void ReadEach(int32_t classID, const char* className, Work work, MemoryLabel label = kMemBaseObject)
    {
        ForEachObject([&](const ObjectInfo& info) {
            if (info.classID != classID)
                return;
            T object(label, kCreateObjectDefault);
            Read(info, object, className);
            work(object);
        });
    }

private:
    SerializedFileBlocks m_Blocks;
    SerializedFile m_File;
    bool m_Open = false;
};
