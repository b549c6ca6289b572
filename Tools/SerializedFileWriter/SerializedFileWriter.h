#pragma once
// Writes serialized files from objects with their own transfer functions: header, metadata with or
// without type trees, objects sorted by path ID at aligned offsets, external references, resource
// images beside the file, in either byte order. Tests build their fixtures with it; the player
// never writes whole files.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

struct SerializedFileWriterOptions
{
    uint32_t formatVersion = kSerializedFileCurrentVersion; // 0 or 2 to 9
    bool bigEndian = false;
    bool typeTrees = true;
    bool longPathIDs = false;
    std::string versionText = kSerializedFileVersionText;
    int32_t targetPlatform = 2;
    // Where the file will lie inside its data source (a block of an asset bundle, say). Readers align
    // fields to the source, so objects' bytes are laid out for their positions there; the written
    // bytes are the file alone.
    uint32_t baseOffset = 0;
    // Objects go into the table in path-ID order; false keeps the order they were added in, repeated
    // path IDs included (for tests of tables stored out of order).
    bool sortObjects = true;
};

// Reverses the byte order of one object's native-order bytes, guided by its type tree: every basic
// value and every array count, except the "rgba" word of a packed colour, whose bytes keep their
// order in every file. False when the bytes do not match the tree.
bool SwapObjectBytesByTypeTree(const TypeTree& tree, uint8_t* bytes, size_t size);

// Objects start at multiples of this inside the data; with the base offset it fixes where each
// object lies relative to 4-byte alignment.
constexpr uint32_t kSerializedFileWriterObjectAlignment = 8;

// Turns an object's bytes as DirectWriter wrote them (native order, aligned, behind
// options.baseOffset % 4 lead-in bytes) and its tree into what the file stores: the lead-in dropped,
// without alignment padding and flags for version 3 with type trees (whose trees cannot record
// alignment), in the file's byte order. False when the bytes do not match the tree.
bool PrepareObjectBytes(const SerializedFileWriterOptions& options, TypeTree& tree, dynamic_array<uint8_t>& bytes);

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriterOptions& options = SerializedFileWriterOptions());

    const SerializedFileWriterOptions& GetOptions() const { return m_Options; }

    // References written while objects are added: an instance ID is stored as (file ID, path ID).
    void MapReference(int32_t instanceID, int32_t fileID, int32_t pathID);

    // Writes an object with DirectWriter (references file-relative) and records its type tree under
    // typeID (the class ID when -1). Target offers TransferEntry for DirectWriter and TypeTreeBuilder.
    template<class Target>
    bool AddObject(int32_t pathID, int32_t classID, Target& object, int32_t typeID = -1);

    // An object given as bytes already laid out as the file stores them (PrepareObjectBytes).
    void AddObjectData(int32_t pathID, int32_t classID, int32_t typeID, const uint8_t* bytes, size_t size,
                       bool destroyed = false);
    // The stored tree of a type ID (kept only when the options ask for type trees).
    void SetTypeTree(int32_t typeID, const TypeTree& tree);
    void AddExternal(const FileIdentifier& external);
    // References to the n-th external use file ID n (1-based).
    size_t GetExternalCount() const { return m_Externals.size(); }
    // Appends bytes to a resource image of this kind; returns their offset in the image.
    uint32_t AddResourceImageData(int kind, const void* bytes, size_t size);

    // The whole file.
    bool Write(dynamic_array<uint8_t>& out) const;
    // The file at path, and its resource images at path + "." + extension.
    bool WriteToFile(const std::string& path) const;

    size_t GetObjectCount() const { return m_Objects.size(); }

private:
    struct PendingObject
    {
        int32_t pathID;
        int32_t classID;
        int32_t typeID;
        bool destroyed;
        std::vector<uint8_t> bytes;
    };

    class ReferenceMap : public InstanceIDResolver
    {
    public:
        int32_t LocalToInstanceID(int32_t fileID, int32_t pathID) override { return 0; }
        void InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID) override;
        std::map<int32_t, std::pair<int32_t, int32_t>> entries;
    };

    void EncodeMetadata(std::vector<uint8_t>& out, const std::vector<const PendingObject*>& order,
                        const std::vector<uint32_t>& starts) const;

    SerializedFileWriterOptions m_Options;
    std::vector<PendingObject> m_Objects;
    std::map<int32_t, TypeTree> m_Types;
    std::vector<FileIdentifier> m_Externals;
    std::vector<uint8_t> m_ResourceImages[kResourceImageKindCount];
    ReferenceMap m_References;
};

template<class Target>
bool SerializedFileWriter::AddObject(int32_t pathID, int32_t classID, Target& object, int32_t typeID)
{
    if (typeID == -1)
        typeID = classID;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    // Files of that version hold meshes in the old layout; readers pick it by the version text.
    const uint32_t layoutFlags =
        m_Options.versionText.compare(0, 7, "3.5.0f5") == 0 ? TransferInstructionFlags::kLoadOldMeshLayout : 0u;
    {
        InstanceIDResolver* previous = SetInstanceIDResolver(&m_References);
        MemoryCacheWriter sink(bytes);
        DirectWriter writer(TransferInstructionFlags::kReadWriteFromSerializedFile | layoutFlags, m_Options.targetPlatform);
        writer.GetCachedWriter().InitWrite(sink);
        // The lead-in puts the object where it will lie relative to 4-byte alignment in its source.
        const uint8_t leadIn[4] = {};
        writer.GetCachedWriter().Write(leadIn, m_Options.baseOffset % 4);
        object.TransferEntry(writer);
        const bool completed = writer.GetCachedWriter().CompleteWriting();
        SetInstanceIDResolver(previous);
        if (!completed)
            return false;
    }
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, layoutFlags, &object, (int32_t)sizeof(Target));
        object.TransferEntry(builder);
    }
    if (!PrepareObjectBytes(m_Options, tree, bytes))
        return false;
    AddObjectData(pathID, classID, typeID, bytes.data(), bytes.size());
    if (m_Options.typeTrees && m_Types.find(typeID) == m_Types.end())
        SetTypeTree(typeID, tree);
    return true;
}
