#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every object it lists into
// the test classes, through whichever reader the file asks for. Nothing may crash, hang or
// allocate without bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/SerializedFile/SerializedFileTestScene.h"

namespace SerializedFileTest
{
inline void FuzzReadObjects(SerializedFile& file)
{
    for (const ObjectInfo& info : file.GetObjects())
    {
        switch (info.classID)
        {
        case TestGameObject::kClassID:
        {
            TestGameObject o;
            file.ReadObjectData(info, o, info.classID, "GameObject", sizeof(o), false);
            break;
        }
        case TestTransform::kClassID:
        {
            TestTransform o;
            file.ReadObjectData(info, o, info.classID, "Transform", sizeof(o), false);
            break;
        }
        default:
        {
            TestMixedComponent o;
            file.ReadObjectData(info, o, info.classID, "MixedComponent", sizeof(o), false);
            break;
        }
        }
    }
}

inline int FuzzSerializedFileInput(const uint8_t* data, size_t size)
{
    // Files are read here without an asset file manager, whose construction fills the tables.
    InitializeConvertingReaderTables();
    const uint32_t blockSize = BlockMemoryCacheReader::kSerializedFileBlockSize;
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += blockSize)
        blocks.push_back(bytes.data() + at);
    SceneResolver resolver;
    SerializedFile file;
    if (file.InitializeRead("fuzz", blocks.data(), blocks.size(), (uint32_t)bytes.size(), 0, 0))
        FuzzReadObjects(file);
    return 0;
}
} // namespace SerializedFileTest
