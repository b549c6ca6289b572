#include "Tools/SerializedFileWriter/SerializedFileDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Serialization/FileCacheReader.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeUtility.h"

namespace
{
struct FieldWalker
{
    const uint8_t* bytes;
    size_t size;
    size_t origin; // the position of bytes[0] in the data source, which alignment counts from
    bool swap;
    int32_t maxArrayElements;
    std::string& out;
    std::string error;

    template<class T>
    bool Read(size_t position, T& value)
    {
        if (position > size || sizeof(T) > size - position)
            return false;
        memcpy(&value, bytes + position, sizeof(T));
        if (swap)
            SwapEndianBytes(value);
        return true;
    }

    // Up to a multiple of 4 counted from the start of the data source, as the readers align.
    void Align(size_t& position) const { position = ((origin + position + 3) & ~(size_t)3) - origin; }

    void Line(int depth, const std::string& text, bool print)
    {
        if (!print)
            return;
        out.append((size_t)depth * 2, ' ');
        out += text;
        out += "\n";
    }

    std::string Value(const TypeTree& node, size_t position)
    {
        const std::string type = node.m_Type.c_str();
        const int32_t n = node.m_ByteSize;
#define KAVRA_DUMP_VALUE(ctype, fmt, cast) \
    { \
        ctype v{}; \
        Read(position, v); \
        return FormatString(fmt, (cast)v); \
    }
        if (type == "float" && n == 4)
            KAVRA_DUMP_VALUE(float, "%.9g", double)
        if (type == "double" && n == 8)
            KAVRA_DUMP_VALUE(double, "%.17g", double)
        if ((type == "int" || type == "SInt32") && n == 4)
            KAVRA_DUMP_VALUE(int32_t, "%d", int)
        if ((type == "unsigned int" || type == "UInt32") && n == 4)
            KAVRA_DUMP_VALUE(uint32_t, "%u", unsigned)
        if (type == "SInt16" && n == 2)
            KAVRA_DUMP_VALUE(int16_t, "%d", int)
        if (type == "UInt16" && n == 2)
            KAVRA_DUMP_VALUE(uint16_t, "%u", unsigned)
        if (type == "SInt8" && n == 1)
            KAVRA_DUMP_VALUE(int8_t, "%d", int)
        if ((type == "UInt8" || type == "bool") && n == 1)
            KAVRA_DUMP_VALUE(uint8_t, "%u", unsigned)
        if (type == "char" && n == 1)
            KAVRA_DUMP_VALUE(uint8_t, "0x%02x", unsigned)
        if (type == "SInt64" && n == 8)
            KAVRA_DUMP_VALUE(int64_t, "%lld", long long)
        if (type == "UInt64" && n == 8)
            KAVRA_DUMP_VALUE(uint64_t, "%llu", unsigned long long)
#undef KAVRA_DUMP_VALUE
        std::string hex;
        for (int32_t i = 0; i < n && position + (size_t)i < size && i < 32; ++i)
            hex += FormatString("%02x", bytes[position + (size_t)i]);
        return "0x" + hex;
    }

    bool Walk(const TypeTree& node, size_t& position, int depth, bool print)
    {
        if (depth > 64)
        {
            error = "the tree nests too deeply";
            return false;
        }
        const std::string head = FormatString("%s (%s)", node.m_Name.c_str(), node.m_Type.c_str());
        // Strings print as text.
        if (node.m_Type == "string" && node.m_Children.size() == 1 && node.m_Children.front().m_IsArray)
        {
            int32_t count;
            if (!Read(position, count) || count < 0 || (size_t)count > size - position - 4)
            {
                error = FormatString("the string %s at %zu has a bad length", node.m_Name.c_str(), position);
                return false;
            }
            std::string text((const char*)bytes + position + 4, (size_t)count);
            std::string shown;
            for (char c : text)
                shown += (c >= 32 && c < 127 && c != '"') ? std::string(1, c) : FormatString("\\x%02x", (unsigned char)c);
            Line(depth, head + ": \"" + shown + "\"", print);
            position += 4 + (size_t)count;
            if ((node.m_Children.front().m_MetaFlag | node.m_MetaFlag) & MetaFlag::AlignAfter)
                Align(position);
            return true;
        }
        if (node.m_IsArray)
        {
            int32_t count;
            if (!Read(position, count) || count < 0 || node.m_Children.empty())
            {
                error = FormatString("the array %s at %zu has a bad count", node.m_Name.c_str(), position);
                return false;
            }
            position += 4;
            Line(depth, head + FormatString(" [%d]", count), print);
            const TypeTree& element = node.m_Children.back();
            for (int32_t i = 0; i < count; ++i)
            {
                const size_t before = position;
                if (!Walk(element, position, depth + 1, print && i < maxArrayElements))
                    return false;
                if (position == before)
                    break;
                if (position > size)
                    break;
            }
            if (print && count > maxArrayElements)
                Line(depth + 1, FormatString("... %d more", count - maxArrayElements), true);
        }
        else if (node.m_Children.empty())
        {
            if (node.m_ByteSize < 0 || position + (size_t)node.m_ByteSize > size)
            {
                error = FormatString("the field %s at %zu runs past the object's %zu bytes", node.m_Name.c_str(), position, size);
                return false;
            }
            Line(depth, head + ": " + Value(node, position), print);
            position += (size_t)node.m_ByteSize;
        }
        else
        {
            Line(depth, head, print);
            for (const TypeTree& child : node.m_Children)
                if (!Walk(child, position, depth + 1, print))
                    return false;
        }
        if (node.m_MetaFlag & MetaFlag::AlignAfter)
            Align(position);
        if (position > size)
        {
            error = FormatString("the fields of %s run past the object's %zu bytes", node.m_Name.c_str(), size);
            return false;
        }
        return true;
    }
};

uint32_t BigEndian32(const uint8_t* b)
{
    return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
}
} // namespace

bool DumpObjectFields(const TypeTree& tree, const uint8_t* bytes, size_t size, size_t sourcePosition, bool swapEndian,
                      std::string& out, int32_t maxArrayElements, int depth)
{
    FieldWalker walker{bytes, size, sourcePosition, swapEndian, maxArrayElements, out, std::string()};
    size_t position = 0;
    if (!walker.Walk(tree, position, depth, true))
    {
        out.append((size_t)depth * 2, ' ');
        out += "! " + walker.error + "\n";
        return false;
    }
    if (position != size)
    {
        out.append((size_t)depth * 2, ' ');
        out += FormatString("! the fields take %zu bytes, the object has %zu\n", position, size);
        return false;
    }
    return true;
}

bool DumpSerializedFile(const std::string& path, std::string& out, const SerializedFileDumpOptions& options)
{
    SerializedFile file;
    ResourceImageGroup noImages;
    const bool opened = file.InitializeRead(path, noImages, FileCacheReader::kSerializedFileBlockSize,
                                            FileCacheReader::kSerializedFileMaxResidentBlocks, 0, options.baseOffset);
    out += FormatString("File: %s\n", path.c_str());
    if (!opened)
    {
        CacheReaderBase* source = file.GetDataSource();
        const uint64_t length = source != nullptr ? source->GetFileLength() : 0;
        out += FormatString("Length: %llu bytes\n", (unsigned long long)length);
        if (source != nullptr && (uint64_t)options.baseOffset + kSerializedFileHeaderSize <= length)
        {
            uint8_t header[kSerializedFileHeaderSize];
            source->DirectRead(header, options.baseOffset, sizeof(header));
            out += FormatString("Header: metadata size %u, file size %u, format version %u, data offset %u, endianness byte %u\n",
                                BigEndian32(header), BigEndian32(header + 4), BigEndian32(header + 8),
                                BigEndian32(header + 12), (unsigned)header[16]);
        }
        out += "Not a readable serialized file: " + (file.GetOpenError().empty() ? std::string("unknown reason") : file.GetOpenError()) + "\n";
        return false;
    }

    out += FormatString("Header: metadata size %u, file size %u, format version %u, data offset %u, %s\n",
                        file.GetMetadataSize(), file.GetFileSize(), file.GetFormatVersion(), file.GetDataOffset(),
                        file.IsBigEndian() ? "big-endian" : "little-endian");
    out += FormatString("Version text: \"%s\"\nTarget platform: %d\nLong path IDs: %s\n", file.GetVersionText().c_str(),
                        file.GetTargetPlatform(), file.HasLongPathIDs() ? "yes" : "no");

    out += FormatString("Types: %zu\n", file.GetTypes().size());
    if (options.printTypeTrees)
    {
        for (const auto& type : file.GetTypes())
        {
            out += FormatString("  Type %d\n", type.first);
            if (type.second.GetOldType() != nullptr)
            {
                std::string text;
                TypeTreeDebugPrint(*type.second.GetOldType(), text, 2);
                out += text;
            }
        }
    }

    out += FormatString("Externals: %zu\n", file.GetExternals().size());
    for (size_t i = 0; i < file.GetExternals().size(); ++i)
    {
        const FileIdentifier& external = file.GetExternals()[i];
        out += FormatString("  [%zu] file ID %zu: \"%s\" type %d GUID %08x%08x%08x%08x\n", i, i + 1, external.pathName.c_str(),
                            external.type, external.guid.data[0], external.guid.data[1], external.guid.data[2],
                            external.guid.data[3]);
    }

    out += FormatString("Objects: %zu\n", file.GetObjects().size());
    bool allMatch = true;
    std::vector<uint8_t> bytes;
    for (const ObjectInfo& info : file.GetObjects())
    {
        out += FormatString("  Path ID %d: class %d, type %d, bytes %d at %d%s\n", info.fileID, info.classID, info.typeID,
                            info.byteSize, info.byteStart, info.isDestroyed ? ", destroyed" : "");
        if (!options.printObjects || info.isDestroyed)
            continue;
        bytes.resize((size_t)info.byteSize);
        const size_t sourcePosition = (size_t)file.GetBaseOffset() + (size_t)info.byteStart;
        if (!bytes.empty())
            file.GetDataSource()->DirectRead(bytes.data(), sourcePosition, bytes.size());
        const TypeTree* tree = file.GetStoredTypeTree(info.typeID);
        TypeTree classTree;
        if (tree == nullptr && file.GetTypes().empty() && options.classLayout && options.classLayout(info.classID, classTree))
        {
            out += "    (layout of the engine class)\n";
            tree = &classTree;
        }
        if (tree == nullptr)
        {
            if (!file.GetTypes().empty())
            {
                out += "    ! the file describes no type " + std::to_string(info.typeID) + "\n";
                allMatch = false;
            }
            else
                out += "    (no type tree stored)\n";
            std::string hex;
            for (size_t i = 0; i < bytes.size() && i < 256; ++i)
                hex += FormatString(i % 32 == 31 ? "%02x\n" : "%02x ", bytes[i]);
            out += "    " + hex + (bytes.size() > 256 ? " ...\n" : "\n");
            continue;
        }
        if (!DumpObjectFields(*tree, bytes.data(), bytes.size(), sourcePosition, file.IsBigEndian(), out,
                              options.maxArrayElements, 2))
            allMatch = false;
    }
    if (!allMatch)
        out += "Some objects do not match their stored layout (marked with !).\n";
    return true;
}

namespace
{
// The tool's modes and options; asked for (--help) on standard output, after a wrong call on
// standard error.
int Usage(FILE* out = stderr)
{
    fprintf(out, "usage: kavra-serialized-file dump <file> [--offset N] [--no-trees] [--no-objects] [--elements N]\n"
                 "       kavra-serialized-file --help\n"
                 "Modes:\n"
                 "  dump    prints a serialized file as text: the header, metadata, type trees, external\n"
                 "          references and each object's fields. Objects of files without type trees are\n"
                 "          shown through the engine class's own layout.\n"
                 "Options of dump:\n"
                 "  --offset N     the file starts N bytes into the given file (a resource or bundle image)\n"
                 "  --no-trees     leaves out the type trees\n"
                 "  --no-objects   leaves out the objects\n"
                 "  --elements N   prints at most N elements of each array\n");
    return out == stderr ? 2 : 0;
}

// The layout the running engine stores a class with; false for unknown and abstract classes.
bool EngineClassLayout(int32_t classID, TypeTree& tree)
{
    const Object::ClassRecord* record = Object::ClassIDToClassRecord(classID);
    if (record == nullptr || record->factory == nullptr || record->isAbstract)
        return false;
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return false;
    GenerateTypeTree(*object, tree, 0);
    DeleteObjectInternal(object);
    return true;
}
} // namespace

int RunSerializedFileTool(int argc, char** argv, FILE* out)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
        return Usage(out);
    if (argc < 3 || strcmp(argv[1], "dump") != 0)
        return Usage();
    SerializedFileDumpOptions options;
    for (int i = 3; i < argc; ++i)
    {
        if (strcmp(argv[i], "--offset") == 0 && i + 1 < argc)
            options.baseOffset = (uint32_t)strtoul(argv[++i], nullptr, 0);
        else if (strcmp(argv[i], "--elements") == 0 && i + 1 < argc)
            options.maxArrayElements = (int32_t)strtol(argv[++i], nullptr, 0);
        else if (strcmp(argv[i], "--no-trees") == 0)
            options.printTypeTrees = false;
        else if (strcmp(argv[i], "--no-objects") == 0)
            options.printObjects = false;
        else
            return Usage();
    }
    // The engine's classes, as the player registers them at start-up.
    InitializeObjectModel();
    options.classLayout = EngineClassLayout;
    std::string text;
    const bool opened = DumpSerializedFile(argv[2], text, options);
    fwrite(text.data(), 1, text.size(), out);
    Object::CleanupAllClasses();
    return opened ? 0 : 1;
}
