#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
constexpr uint32_t kDataOffsetAlignment = 16;
constexpr uint32_t kObjectAlignment = kSerializedFileWriterObjectAlignment;

size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

class ByteSink
{
public:
    ByteSink(std::vector<uint8_t>& out, bool swap) : m_Out(out), m_Swap(swap) {}
    template<class T>
    void Value(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        const uint8_t* bytes = (const uint8_t*)&value;
        m_Out.insert(m_Out.end(), bytes, bytes + sizeof(T));
    }
    void Text(const char* text, size_t length)
    {
        m_Out.insert(m_Out.end(), (const uint8_t*)text, (const uint8_t*)text + length);
        m_Out.push_back(0);
    }
    void Text(const std::string& text) { Text(text.data(), text.size()); }

private:
    std::vector<uint8_t>& m_Out;
    bool m_Swap;
};

// Node encoding of every format version: version 2 has a spare word behind the byte size, version 3
// has neither index nor meta flags.
void EncodeTypeTree(const TypeTree& node, ByteSink& sink, uint32_t version)
{
    sink.Text(node.m_Type.c_str(), node.m_Type.size());
    sink.Text(node.m_Name.c_str(), node.m_Name.size());
    sink.Value<int32_t>(node.m_ByteSize);
    if (version == 2)
        sink.Value<int32_t>(0);
    if (version != 3)
        sink.Value<int32_t>(node.m_Index);
    sink.Value<int32_t>(node.m_IsArray);
    sink.Value<int32_t>(node.m_Version);
    if (version != 3)
        sink.Value<uint32_t>(node.m_MetaFlag);
    sink.Value<int32_t>((int32_t)node.m_Children.size());
    for (const TypeTree& child : node.m_Children)
        EncodeTypeTree(child, sink, version);
}

void PutBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = (uint8_t)(value >> 24);
    at[1] = (uint8_t)(value >> 16);
    at[2] = (uint8_t)(value >> 8);
    at[3] = (uint8_t)value;
}

// Walks one object's native-order bytes along its type tree, calling value(node, father, position,
// byteSize) for every basic value and every array count (with the array node) and stepping over
// alignment padding. False when the bytes do not match the tree.
template<class Value>
bool WalkNode(const TypeTree& node, const TypeTree* father, const uint8_t* bytes, size_t size, size_t& position, int depth,
              Value& value)
{
    if (depth > 64)
        return false;
    if (node.m_IsArray)
    {
        if (position + 4 > size || node.m_Children.empty())
            return false;
        int32_t count;
        memcpy(&count, bytes + position, 4);
        value(node, father, position, 4);
        position += 4;
        if (count < 0)
            return false;
        const TypeTree& element = node.m_Children.back();
        for (int32_t i = 0; i < count; ++i)
        {
            const size_t before = position;
            if (!WalkNode(element, &node, bytes, size, position, depth + 1, value))
                return false;
            if (position == before)
                break; // elements without bytes have nothing to visit
        }
    }
    else if (node.m_Children.empty())
    {
        if (node.m_ByteSize < 0 || position + (size_t)node.m_ByteSize > size)
            return false;
        value(node, father, position, (size_t)node.m_ByteSize);
        position += (size_t)node.m_ByteSize;
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
            if (!WalkNode(child, &node, bytes, size, position, depth + 1, value))
                return false;
    }
    if (node.m_MetaFlag & MetaFlag::AlignAfter)
        position = AlignUp(position, 4);
    return position <= size;
}

void ClearAlignment(TypeTree& node)
{
    node.m_MetaFlag &= ~(uint32_t)(MetaFlag::AlignAfter | MetaFlag::ChildAligns);
    for (TypeTree& child : node.m_Children)
        ClearAlignment(child);
}

// Version 3 trees carry no meta flags, so the reader walks them without alignment: the bytes must
// hold no padding either. Takes the padding out (the object's bytes begin at start) and the flags
// off the tree; the bytes before start stay.
bool RemoveAlignment(TypeTree& tree, dynamic_array<uint8_t>& bytes, size_t start)
{
    dynamic_array<uint8_t> packed(kMemSerialization);
    packed.reserve(bytes.size());
    const uint8_t* data = bytes.data();
    packed.insert(packed.end(), data, data + start);
    auto copy = [&](const TypeTree&, const TypeTree*, size_t position, size_t size) {
        packed.insert(packed.end(), data + position, data + position + size);
    };
    size_t position = start;
    if (!WalkNode(tree, nullptr, data, bytes.size(), position, 0, copy) || position != bytes.size())
        return false;
    bytes.swap(packed);
    ClearAlignment(tree);
    return true;
}

// The packed colour's word holds the bytes r, g, b, a in that order in files of either byte order.
bool IsUnswappedWord(const TypeTree& node, const TypeTree* father)
{
    return node.m_Name == "rgba" && father != nullptr && father->m_Type == "ColorRGBA";
}

// The byte order reversal of SwapObjectBytesByTypeTree for an object that begins at start.
bool SwapFrom(const TypeTree& tree, uint8_t* bytes, size_t size, size_t start)
{
    auto swap = [bytes](const TypeTree& node, const TypeTree* father, size_t position, size_t size) {
        if (IsUnswappedWord(node, father))
            return;
        uint8_t* at = bytes + position;
        switch (size)
        {
        case 2: { uint16_t v; memcpy(&v, at, 2); v = SwapEndianBytes16(v); memcpy(at, &v, 2); break; }
        case 4: { uint32_t v; memcpy(&v, at, 4); v = SwapEndianBytes32(v); memcpy(at, &v, 4); break; }
        case 8: { uint64_t v; memcpy(&v, at, 8); v = SwapEndianBytes64(v); memcpy(at, &v, 8); break; }
        default: break;
        }
    };
    size_t position = start;
    return WalkNode(tree, nullptr, bytes, size, position, 0, swap) && position == size;
}
} // namespace

bool SwapObjectBytesByTypeTree(const TypeTree& tree, uint8_t* bytes, size_t size)
{
    return SwapFrom(tree, bytes, size, 0);
}

bool PrepareObjectBytes(const SerializedFileWriterOptions& options, TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    // Alignment padding is found from the object's position in its source: walk behind the lead-in.
    const size_t leadIn = options.baseOffset % 4;
    if (bytes.size() < leadIn)
        return false;
    if (options.formatVersion == 3 && options.typeTrees && !RemoveAlignment(tree, bytes, leadIn))
        return false;
    if (options.bigEndian && !SwapFrom(tree, bytes.data(), bytes.size(), leadIn))
        return false;
    bytes.erase(bytes.begin(), bytes.begin() + leadIn);
    return true;
}

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterOptions& options) : m_Options(options)
{
}

void SerializedFileWriter::ReferenceMap::InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    auto it = entries.find(instanceID);
    if (it == entries.end())
        return;
    fileID = it->second.first;
    pathID = it->second.second;
}

void SerializedFileWriter::MapReference(int32_t instanceID, int32_t fileID, int32_t pathID)
{
    m_References.entries[instanceID] = {fileID, pathID};
}

void SerializedFileWriter::AddObjectData(int32_t pathID, int32_t classID, int32_t typeID, const uint8_t* bytes,
                                         size_t size, bool destroyed)
{
    PendingObject object{pathID, classID, typeID, destroyed, std::vector<uint8_t>(bytes, bytes + size)};
    m_Objects.push_back(std::move(object));
}

void SerializedFileWriter::SetTypeTree(int32_t typeID, const TypeTree& tree)
{
    if (!m_Options.typeTrees)
        return;
    TypeTree& stored = m_Types[typeID];
    stored = tree;
    stored.m_Father = nullptr;
}

void SerializedFileWriter::AddExternal(const FileIdentifier& external)
{
    m_Externals.push_back(external);
}

uint32_t SerializedFileWriter::AddResourceImageData(int kind, const void* bytes, size_t size)
{
    std::vector<uint8_t>& image = m_ResourceImages[kind];
    image.resize(AlignUp(image.size(), 16));
    const uint32_t offset = (uint32_t)image.size();
    image.insert(image.end(), (const uint8_t*)bytes, (const uint8_t*)bytes + size);
    return offset;
}

void SerializedFileWriter::EncodeMetadata(std::vector<uint8_t>& out, const std::vector<const PendingObject*>& order,
                                          const std::vector<uint32_t>& starts) const
{
    const uint32_t version = m_Options.formatVersion;
    ByteSink sink(out, m_Options.bigEndian);
    if (version >= 7)
        sink.Text(m_Options.versionText);
    if (version >= 8)
        sink.Value<int32_t>(m_Options.targetPlatform);
    const bool trees = m_Options.typeTrees;
    sink.Value<int32_t>(trees ? (int32_t)m_Types.size() : 0);
    if (trees)
    {
        for (const auto& type : m_Types)
        {
            sink.Value<int32_t>(type.first);
            EncodeTypeTree(type.second, sink, version);
        }
    }
    if (version >= 7)
        sink.Value<int32_t>(m_Options.longPathIDs ? 1 : 0);
    sink.Value<int32_t>((int32_t)order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        const PendingObject& object = *order[i];
        if (version >= 7 && m_Options.longPathIDs)
            sink.Value<int64_t>(object.pathID);
        else
            sink.Value<int32_t>(object.pathID);
        sink.Value<int32_t>((int32_t)starts[i]);
        sink.Value<int32_t>((int32_t)object.bytes.size());
        sink.Value<int32_t>(object.typeID);
        sink.Value<int16_t>((int16_t)object.classID);
        sink.Value<uint16_t>(object.destroyed ? 1 : 0);
    }
    sink.Value<int32_t>((int32_t)m_Externals.size());
    for (const FileIdentifier& external : m_Externals)
    {
        if (version >= 6)
            sink.Text("");
        if (version >= 5)
        {
            for (uint32_t word : external.guid.data)
                sink.Value<uint32_t>(word);
            sink.Value<int32_t>(external.type);
        }
        sink.Text(external.pathName);
    }
    if (version >= 5)
        sink.Text("");
}

bool SerializedFileWriter::Write(dynamic_array<uint8_t>& out) const
{
    const uint32_t version = m_Options.formatVersion;
    if (version == 1 || version > kSerializedFileCurrentVersion)
    {
        ErrorString("The serialized file writer cannot write this format version.");
        return false;
    }
    std::vector<const PendingObject*> order;
    for (const PendingObject& object : m_Objects)
        order.push_back(&object);
    if (m_Options.sortObjects)
    {
        std::stable_sort(order.begin(), order.end(),
                         [](const PendingObject* a, const PendingObject* b) { return a->pathID < b->pathID; });
        for (size_t i = 1; i < order.size(); ++i)
        {
            if (order[i]->pathID == order[i - 1]->pathID)
            {
                ErrorString("Two objects of one serialized file have the same path ID.");
                return false;
            }
        }
    }

    // Object starts relative to the data offset; the data of older versions follows the header.
    std::vector<uint32_t> starts;
    size_t dataSize = 0;
    for (const PendingObject* object : order)
    {
        dataSize = AlignUp(dataSize, kObjectAlignment);
        starts.push_back((uint32_t)dataSize);
        dataSize += object->bytes.size();
    }

    std::vector<uint8_t> metadata;
    std::vector<uint8_t> file(kSerializedFileHeaderSize, 0);
    if (version >= 9)
    {
        EncodeMetadata(metadata, order, starts);
        file.insert(file.end(), metadata.begin(), metadata.end());
        const size_t dataOffset = AlignUp(file.size(), kDataOffsetAlignment);
        file.resize(dataOffset + dataSize, 0);
        for (size_t i = 0; i < order.size(); ++i)
            if (!order[i]->bytes.empty())
                memcpy(file.data() + dataOffset + starts[i], order[i]->bytes.data(), order[i]->bytes.size());
        PutBigEndian32(file.data() + 0, (uint32_t)metadata.size());
        PutBigEndian32(file.data() + 4, (uint32_t)file.size());
        PutBigEndian32(file.data() + 8, version);
        PutBigEndian32(file.data() + 12, (uint32_t)dataOffset);
        file[16] = m_Options.bigEndian ? 1 : 0;
    }
    else
    {
        // Objects are addressed from the start of the file: shift them behind the header.
        const uint32_t dataStart = (uint32_t)AlignUp(kSerializedFileHeaderSize, kDataOffsetAlignment);
        for (uint32_t& start : starts)
            start += dataStart;
        EncodeMetadata(metadata, order, starts);
        file.resize(dataStart + dataSize, 0);
        for (size_t i = 0; i < order.size(); ++i)
            if (!order[i]->bytes.empty())
                memcpy(file.data() + starts[i], order[i]->bytes.data(), order[i]->bytes.size());
        file.push_back(m_Options.bigEndian ? 1 : 0);
        file.insert(file.end(), metadata.begin(), metadata.end());
        PutBigEndian32(file.data() + 0, (uint32_t)metadata.size() + 1);
        PutBigEndian32(file.data() + 4, (uint32_t)file.size());
        PutBigEndian32(file.data() + 8, version);
        PutBigEndian32(file.data() + 12, 0);
    }
    out.assign(file.data(), file.data() + file.size());
    return true;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (!Write(bytes))
        return false;
    auto writeAll = [](const std::string& name, const uint8_t* data, size_t size) {
        FILE* file = fopen(name.c_str(), "wb");
        if (file == nullptr)
        {
            ErrorStringFormat("Could not create the file '%s'.", name.c_str());
            return false;
        }
        const bool ok = size == 0 || fwrite(data, 1, size, file) == size;
        return fclose(file) == 0 && ok;
    };
    if (!writeAll(path, bytes.data(), bytes.size()))
        return false;
    for (int kind = 0; kind < kResourceImageKindCount; ++kind)
    {
        if (!m_ResourceImages[kind].empty() &&
            !writeAll(path + "." + ResourceImage::GetExtension(kind), m_ResourceImages[kind].data(), m_ResourceImages[kind].size()))
            return false;
    }
    return true;
}
