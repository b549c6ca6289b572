#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every object it lists into
// the test classes, through whichever reader the file asks for. Nothing may crash, hang or
// allocate without bound.
#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Support/FuzzSerializedObjects.h"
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
    SceneResolver resolver;
    FuzzSerializedFile file(data, size);
    if (file.IsOpen())
        FuzzReadObjects(file.GetFile());
    return 0;
}
} // namespace SerializedFileTest
