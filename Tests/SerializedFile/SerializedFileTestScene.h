#pragma once
// Builds the test scene as a serialized file with the writer, and resolves its references back
// to the instance IDs they were written from.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "SerializedFileTestClasses.h"
#include "Tests/Support/FuzzSerializedObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace SerializedFileTest
{
// An object of another file that the scene's first game object's mixed component refers to.
constexpr int32_t kExternalInstanceID = 500;
constexpr int32_t kExternalPathID = 77;

inline int32_t GameObjectPathID(int k) { return 2 * k + 1; }
inline int32_t TransformPathID(int k) { return 2 * k + 2; }
inline int32_t MixedPathID(int k) { return 100000 + k; }

// count game objects with a transform each and a mixed component on every tenth.
inline void AddScene(SerializedFileWriter& writer, int count)
{
    for (int k = 0; k < count; ++k)
    {
        writer.MapReference(kInstanceIDBase + GameObjectPathID(k), 0, GameObjectPathID(k));
        writer.MapReference(kInstanceIDBase + TransformPathID(k), 0, TransformPathID(k));
        if (k % 10 == 0)
            writer.MapReference(kInstanceIDBase + MixedPathID(k), 0, MixedPathID(k));
    }
    writer.MapReference(kExternalInstanceID, 1, kExternalPathID);
    FileIdentifier external;
    external.pathName = "library/kavra default resources";
    external.type = 3;
    external.guid = GUID(0x11111111, 0x22222222, 0x33333333, 0x44444444);
    writer.AddExternal(external);
    for (int k = 0; k < count; ++k)
    {
        TestGameObject go = MakeGameObject(k);
        writer.AddObject(GameObjectPathID(k), TestGameObject::kClassID, go);
        TestTransform t = MakeTransform(k);
        writer.AddObject(TransformPathID(k), TestTransform::kClassID, t);
        if (k % 10 == 0)
        {
            TestMixedComponent m = MakeMixed(k);
            if (k == 0)
                m.m_Materials.push_back(PPtr<MaterialRef>(kExternalInstanceID));
            writer.AddObject(MixedPathID(k), TestMixedComponent::kClassID, m);
        }
    }
}

inline dynamic_array<uint8_t> MakeSceneFile(const SerializedFileWriterOptions& options, int count)
{
    SerializedFileWriter writer(options);
    AddScene(writer, count);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    writer.Write(bytes);
    return bytes;
}

// The inverse of the writer's reference map for files of the scene.
class SceneResolver : public InstanceIDResolver
{
public:
    SceneResolver() { m_Previous = SetInstanceIDResolver(this); }
    ~SceneResolver() override { SetInstanceIDResolver(m_Previous); }
    int32_t LocalToInstanceID(int32_t fileID, int32_t pathID) override
    {
        // Path IDs come from the file, so keep the sum in range.
        if (fileID == 0)
            return pathID >= 0 && pathID <= INT32_MAX - kInstanceIDBase ? kInstanceIDBase + pathID : 0;
        if (fileID == 1 && pathID == kExternalPathID)
            return kExternalInstanceID;
        return 0;
    }
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID) override {}

private:
    InstanceIDResolver* m_Previous;
};

// Reads the object with this path ID from an open file into a fresh T.
template<class T>
inline ObjectReadResult ReadStored(SerializedFile& file, int32_t pathID, T& object)
{
    const ObjectInfo* info = file.FindObjectInfo(pathID);
    if (info == nullptr)
        return ObjectReadResult();
    return file.ReadObjectData(*info, object, info->classID, T::GetClassStringStatic(), (int32_t)sizeof(T), false);
}

// Opens bytes held in memory as a list of blocks.
class MemoryFile
{
public:
    MemoryFile(const dynamic_array<uint8_t>& bytes, uint32_t options = 0, uint32_t baseOffset = 0)
        : m_Blocks(bytes.data(), bytes.size())
    {
        opened = file.InitializeRead("memory", m_Blocks.blocks.data(), m_Blocks.blocks.size(),
                                     (uint32_t)m_Blocks.bytes.size(), baseOffset, options);
    }
    SerializedFile file;
    bool opened;

private:
    SerializedFileBlocks m_Blocks;
};
} // namespace SerializedFileTest
