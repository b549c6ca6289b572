#pragma once
// One open serialized file: its data source, the tables its metadata yields (stored types, objects,
// external references) and the reading of single objects with the direct, byte-swapping or
// converting reader. Every size, count and offset from the file is checked in 64-bit arithmetic
// against the block that holds it before use. The object table is kept sorted by path ID; a table
// stored out of order is sorted once on load.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/GUID.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TypeTreeUtility.h"

class Object;
enum ObjectCreationMode : int32_t;

// One entry of the object table.
struct ObjectInfo
{
    int32_t fileID = 0;    // path ID: the object's key in the file
    int32_t byteStart = 0; // relative to the base offset (data offset already added)
    int32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    uint16_t isDestroyed = 0;
};

// One external reference: a file that references in this one point into.
struct FileIdentifier
{
    std::string pathName;
    int32_t type = 0;
    GUID guid;
};

// A stored type: the tree from the file and, once an object of it is read, the running class's.
class SerializedType
{
public:
    SerializedType() {}
    ~SerializedType();
    SerializedType(const SerializedType&) = delete;
    SerializedType& operator=(const SerializedType&) = delete;

    TypeTree* GetOldType() const { return m_OldType; }
    TypeTree* GetNewType() const { return m_NewType; }
    bool IsEqual() const { return m_Equal; }
    // Takes ownership; the previous tree is freed and the equality recomputed.
    void SetOldType(TypeTree* tree);
    void SetNewType(TypeTree* tree);

private:
    void UpdateEqual();

    TypeTree* m_OldType = nullptr;
    TypeTree* m_NewType = nullptr;
    bool m_Equal = false;
};

namespace SerializedFileOptions
{
enum : uint32_t
{
    kOldMeshLayout = 0x80,             // written by 3.5.0f5: meshes read directly
    kSerializedFileRead = 0x100,       // always added
    kBigEndianGuess = 0x200,           // endianness preset before the header is read
    kBuiltinResources = 0x01000000,    // hide flags on every object; the version gate is skipped
};
}

constexpr int32_t kSerializedFileHeaderSize = 20;
constexpr uint32_t kSerializedFileCurrentVersion = 9;
constexpr const char* kSerializedFileVersionText = "4.3.4f1";
constexpr int32_t kNoTargetPlatform = -2;
// Classes that changed their ID: an entry with the old one reads as the new one.
constexpr int32_t kRenamedClassIDOld = 1012;
constexpr int32_t kRenamedClassIDNew = 1011;

// Build targets a file may be made for.
bool IsAcceptedTargetPlatform(int32_t platform);

// The outcome of reading one object's bytes.
struct ObjectReadResult
{
    bool read = false;           // the bytes were read into the object
    bool layoutChanged = false;  // the converting reader was used on a class-wide layout
    TypeTree* storedTree = nullptr; // the stored tree of the object's type, null without one
};

class SerializedFile
{
public:
    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens a file on disk through a block cache.
    bool InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages, uint32_t cacheBlockSize,
                        uint32_t cacheBlockCount, uint32_t options, uint32_t baseOffset = 0);
    // Opens a file held in memory as blocks of BlockMemoryCacheReader::kSerializedFileBlockSize bytes
    // (the last may be short). The blocks stay the caller's and must outlive the file.
    bool InitializeRead(const std::string& path, uint8_t* const* blocks, size_t blockCount, uint32_t totalLength,
                        uint32_t baseOffset, uint32_t options);
    // Opens the file from a source given beforehand with SetDataSource; without one it succeeds at once.
    bool InitializeRead(uint32_t options, uint32_t baseOffset = 0);
    // Takes ownership of a data source (allocated with KAVRA_NEW and kMemFile).
    void SetDataSource(CacheReaderBase* source);

    // --- Object table ---
    // The entry of a file ID, or null.
    const ObjectInfo* FindObjectInfo(int32_t fileID) const;
    bool IsAvailable(int32_t fileID) const;
    // The class of an entry that exists (checked with IsAvailable first).
    int16_t GetClassIDForFileID(int32_t fileID) const;
    // File IDs of entries that are not destroyed and whose class the registry can produce.
    void GetAllFileIDs(std::vector<int32_t>& out) const;
    // Makes the current layout of every type the file describes for a class that passes
    // readInRanges, as the first read of an object of it would: then ranges read beside each
    // other never write the file's types.
    void MakeCurrentTypeTrees(bool (*readInRanges)(int32_t classID));
    // File IDs of entries that are not destroyed, whatever their class.
    void GetAllFileIDsIncludingUnknownClasses(std::vector<int32_t>& out) const;
    bool IsEmpty() const;
    int32_t GetHighestFileID() const;
    // Flags the entry as destroyed, or inserts a destroyed entry at its sorted place (false then).
    bool DestroyObject(int32_t fileID);
    void AddExternalRef(const FileIdentifier& identifier);

    const std::vector<ObjectInfo>& GetObjects() const { return m_Objects; }
    const std::vector<FileIdentifier>& GetExternals() const { return m_Externals; }
    const std::map<int32_t, SerializedType>& GetTypes() const { return m_Types; }
    // The stored tree of a type ID, or null.
    const TypeTree* GetStoredTypeTree(int32_t typeID) const;

    // --- File facts ---
    uint32_t GetOptions() const { return m_Options; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsBigEndian() const { return m_Endianess != 0; }
    uint32_t GetBaseOffset() const { return m_BaseOffset; }
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    uint32_t GetFileSize() const { return m_FileSize; }
    uint32_t GetMetadataSize() const { return m_MetadataSize; }
    uint32_t GetDataOffset() const { return m_DataOffset; }
    const std::string& GetVersionText() const { return m_VersionText; }
    bool HasLongPathIDs() const { return m_LongPathIDs; }
    bool IsOpenedFromMemory() const { return m_OpenedFromMemory; }
    bool IsDirty() const { return m_Dirty; }
    bool IsExplicitlyLoaded() const { return m_ExplicitlyLoaded; }
    void SetExplicitlyLoaded(bool loaded) { m_ExplicitlyLoaded = loaded; }
    CacheReaderBase* GetDataSource() const { return m_Source; }
    const ResourceImageGroup& GetResourceImages() const { return m_ResourceImages; }
    std::string GetPathName() const { return m_Source != nullptr ? m_Source->GetPathName() : std::string(); }
    // Why the last open failed, in words; empty after a successful open.
    const std::string& GetOpenError() const { return m_OpenError; }

    // --- Reading ---
    // Fills object from the bytes of the entry info: the direct reader when the file has no types or
    // the stored layout equals the running one, the byte-swapping reader for big-endian files, the
    // converting reader otherwise. Target offers the TransferEntry operations of the reading kinds
    // and of the tree builder, IsTypeTreePerInstance and Reset. objectSize is its class's instance size.
    template<class Target>
    ObjectReadResult ReadObjectData(const ObjectInfo& info, Target& object, int32_t classID, const char* className,
                                    int32_t objectSize, bool producedOnLoadingThread);

    // Produces (when object is null) and reads the object with this file ID: its class from the
    // table, the instance ID given, the persistent flag set, all hide flags for built-in resource
    // files. A missing or destroyed entry leaves object unchanged; a class that cannot be produced
    // or a type the file does not describe is an error and leaves it null.
    void ReadObject(int32_t fileID, int32_t instanceID, ObjectCreationMode mode, bool isPersistent, TypeTree** storedTree,
                    bool* layoutChanged, Object*& object);

    // Parses the header and the metadata (normally called by InitializeRead).
    bool ReadHeader();

private:
    friend class SerializedFileRangeRead;

    template<bool kSwap>
    bool ReadMetadata(const uint8_t* data, size_t size, uint32_t endOfData);
    // Sorts a table stored out of order by path ID, keeping the first entry of a repeated ID.
    void SortObjectTable();
    bool Fail(std::string reason);

    uint32_t m_BaseOffset = 0;
    std::map<int32_t, SerializedType> m_Types;
    std::vector<ObjectInfo> m_Objects;
    uint8_t m_Endianess = 0;
    bool m_Dirty = false;
    bool m_OpenedFromMemory = false;
    bool m_ExplicitlyLoaded = false;
    bool m_LongPathIDs = false;
    uint32_t m_Options = 0;
    int32_t m_TargetPlatform = kNoTargetPlatform;
    std::vector<FileIdentifier> m_Externals;
    CacheReaderBase* m_Source = nullptr;
    ResourceImageGroup m_ResourceImages;
    std::vector<uint8_t*> m_MemoryBlocks;
    // The direct reader's held block (see CachedReader::HeldBlock) and how many reads are running.
    CachedReader::HeldBlock m_HeldBlock;
    int32_t m_ReadDepth = 0;

    uint32_t m_FormatVersion = 0;
    uint32_t m_FileSize = 0;
    uint32_t m_MetadataSize = 0;
    uint32_t m_DataOffset = 0;
    std::string m_VersionText;
    std::string m_OpenError;
};

// True when the file at path begins with "%YAML 1.1", the text form of serialized files (not read here).
bool IsTextSerializedFile(const std::string& path);

// Logs the message for an object whose read consumed another byte count than stored.
void ReportSerializationLayoutMismatch(int64_t bytesRead, int64_t bytesStored, int32_t classID, const char* className);

// Builds the tree of an object's stored layout from its Transfer.
template<class Target>
void GenerateTypeTree(Target& object, TypeTree& tree, uint32_t flags, int32_t objectSize)
{
    tree = TypeTree();
    TypeTreeBuilder builder(tree, flags, &object, objectSize);
    object.TransferEntry(builder);
}

// The same for an engine object: the instance size comes from the class registry.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);

// The class that scripts' components are stored as.
constexpr int32_t kMonoBehaviourClassID = 114;
constexpr int32_t kMeshClassID = 43;

// Reads of one file's objects on a thread beside the file's own reader. While alive, every read of
// that file on the constructing thread goes through a source and held block of its own (the file's
// are one reader's state); a read that would write the file's shared state (a type's current tree)
// raises the stop flag and reads nothing. Made and destroyed on the same thread.
class SerializedFileRangeRead
{
public:
    explicit SerializedFileRangeRead(const SerializedFile& file);
    ~SerializedFileRangeRead();
    SerializedFileRangeRead(const SerializedFileRangeRead&) = delete;
    SerializedFileRangeRead& operator=(const SerializedFileRangeRead&) = delete;

    // False when the file's source cannot be opened again: nothing may be read then.
    bool IsOpen() const { return m_Source != nullptr; }
    bool Stopped() const { return m_Stop; }

    // The calling thread's read of file, or null.
    static SerializedFileRangeRead* Current(const SerializedFile* file)
    {
        SerializedFileRangeRead* read = s_Current;
        return read != nullptr && read->m_File == file ? read : nullptr;
    }

private:
    friend class SerializedFile;

    const SerializedFile* m_File;
    CacheReaderBase* m_Source = nullptr;
    CachedReader::HeldBlock m_Held;
    int32_t m_Depth = 0;
    bool m_Stop = false;
    SerializedFileRangeRead* m_Previous;
    static inline thread_local SerializedFileRangeRead* s_Current = nullptr;
};

template<class Target>
ObjectReadResult SerializedFile::ReadObjectData(const ObjectInfo& info, Target& object, int32_t classID,
                                                const char* className, int32_t objectSize, bool producedOnLoadingThread)
{
    ObjectReadResult result;
    SerializedType* type = nullptr;
    if (!m_Types.empty())
    {
        auto found = m_Types.find(info.typeID);
        type = found != m_Types.end() ? &found->second : nullptr;
        if (type == nullptr || type->GetOldType() == nullptr)
        {
            // Nothing to read the bytes through: refuse rather than guess at the layout.
            ErrorStringFormat(
                "The object %d in '%s' has type %d, which the file does not describe; the object is not read.",
                info.fileID, GetPathName().c_str(), info.typeID);
            return result;
        }
        if (!object.IsTypeTreePerInstance() && type->GetNewType() == nullptr)
        {
            if (SerializedFileRangeRead* range = SerializedFileRangeRead::Current(this))
            {
                range->m_Stop = true;
                return result;
            }
            TypeTree* current = KAVRA_NEW(TypeTree, kMemTypeTree)();
            GenerateTypeTree(object, *current, m_Options | TransferInstructionFlags::kBuildingCurrentTypeTree, objectSize);
            type->SetNewType(current);
        }
        result.storedTree = type->GetOldType();
    }

    uint32_t flags = m_Options | TransferInstructionFlags::kReadWriteFromSerializedFile;
    if (m_Endianess != 0)
        flags |= TransferInstructionFlags::kSwapEndianess;
    if (producedOnLoadingThread)
        flags |= TransferInstructionFlags::kThreadedSerialization;

    const size_t start = (size_t)m_BaseOffset + (size_t)(uint32_t)info.byteStart;
    const size_t size = (size_t)(uint32_t)info.byteSize;
    const bool direct = type == nullptr || type->IsEqual() ||
                        ((m_Options & SerializedFileOptions::kOldMeshLayout) != 0 && classID == kMeshClassID);
    SerializedFileRangeRead* range = SerializedFileRangeRead::Current(this);
    CacheReaderBase& source = range != nullptr ? *range->m_Source : *m_Source;
    CachedReader::HeldBlock& heldBlock = range != nullptr ? range->m_Held : m_HeldBlock;
    int32_t& readDepth = range != nullptr ? range->m_Depth : m_ReadDepth;
    if (direct)
    {
        size_t end;
        if (m_Endianess == 0)
        {
            DirectReader reader(flags);
            reader.GetCachedReader().SetResourceImageGroup(m_ResourceImages);
            // Objects lie one after another: the block the last one ended in stays locked for the
            // next. A read nested in another's transfer takes its own lock, leaving the held block alone.
            if (readDepth == 0)
            {
                ++readDepth;
                reader.GetCachedReader().InitRead(source, start, size, heldBlock);
                object.TransferEntry(reader);
                end = reader.GetCachedReader().End(heldBlock);
                --readDepth;
            }
            else
            {
                ++readDepth;
                reader.GetCachedReader().InitRead(source, start, size);
                object.TransferEntry(reader);
                end = reader.GetCachedReader().End();
                --readDepth;
            }
        }
        else
        {
            DirectReaderSwapped reader(flags);
            reader.GetCachedReader().InitRead(source, start, size);
            object.TransferEntry(reader);
            end = reader.GetCachedReader().End();
        }
        if (end - start != size)
            ReportSerializationLayoutMismatch((int64_t)end - (int64_t)start, (int64_t)size, classID, className);
        result.read = true;
        return result;
    }

    ConvertingReader reader;
    reader.Init(type->GetOldType(), (int64_t)start, (int64_t)size, flags).InitRead(source, start, size);
    object.Reset();
    object.TransferEntry(reader);
    const size_t end = reader.GetCachedReader().End();
    if (end > start + size)
        ReportSerializationLayoutMismatch((int64_t)end - (int64_t)start, (int64_t)size, classID, className);
    result.layoutChanged = !object.IsTypeTreePerInstance();
    result.read = true;
    return result;
}
