/*
 * Opens a serialized file from disk or memory, turns its metadata into tables of types, objects
 * and external references, and answers lookups on the object table. Opening installs a data source
 * and then runs ReadHeader, which finds the metadata, loads it as one block and passes it to the
 * ReadMetadata instantiation for the file's byte order. ReadMetadata consumes that block strictly
 * front to back, with the format version deciding which fields exist. Lookups use binary search,
 * so loading and DestroyObject both keep the object table sorted by path ID. A failed open returns
 * false and leaves its reason in m_OpenError.
 */
#include "Runtime/Serialization/SerializedFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/FileCacheReader.h"
#include "Runtime/Serialization/TypeTreeBinary.h"

namespace
{
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    // Header numbers are big-endian whatever the endianness byte says, so they are assembled by
    // hand: 00 00 00 09 gives 9. The casts come before the shifts so that a first byte of 0x80 or
    // more is not shifted into the sign bit of an int.
    return ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | (uint32_t)bytes[3];
}

int32_t MapRenamedClassID(int32_t classID)
{
    return classID == kRenamedClassIDOld ? kRenamedClassIDNew : classID;
}

bool PassesVersionGate(const std::string& text)
{
    // With a newline present, only the text behind the first one counts, and it must be exactly
    // "1": "4.3.4f1\n1" passes, while "4.3.4f1\n2" fails although its first line matches.
    const size_t newline = text.find('\n');
    if (newline != std::string::npos)
        return text.compare(newline + 1, std::string::npos, "1") == 0;
    return text == kSerializedFileVersionText;
}

// Smallest encodings, used to refuse counts that the rest of the block cannot hold before
// anything is reserved for them.
constexpr size_t kMinimumTypeEntrySize = 4 + 2 + 4 * 4;
// Three 32-bit fields (start, size, type ID) and two 16-bit ones (class ID, destroyed flag): 3 * 4
// + 2 * 2 = 16.
constexpr size_t kObjectEntrySizeBehindPathID = 16;

// One fixed-width value at a position known to lie inside the block.
template<bool kSwap, class T>
inline T LoadValue(const uint8_t* at)
{
    T value;
    // Table entries may start at any address, so the bytes are copied out instead of being read
    // through a cast pointer.
    memcpy(&value, at, sizeof(T));
    if constexpr (kSwap)
        SwapEndianBytes(value);
    return value;
}

size_t MinimumExternalSize(uint32_t version)
{
    // Strings count with their terminator alone, the least they can take. That makes 1 byte before
    // version 5, 21 in version 5 and 22 from version 6 on.
    size_t size = 1; // the path's NUL
    if (version >= 6)
        size += 1;
    if (version >= 5)
        size += 16 + 4;
    return size;
}
} // namespace

bool IsAcceptedTargetPlatform(int32_t platform)
{
    // kNoTargetPlatform (-2) is not in the list. ReadMetadata asks only from version 8 on, so an
    // older file keeps that value without being refused.
    static const int32_t kAccepted[] = {2, 3, 4, 5, 6, 7, 14, 16, 17, 19, 21, 22, 23, 24, 25, 27};
    return std::find(std::begin(kAccepted), std::end(kAccepted), platform) != std::end(kAccepted);
}

// --- SerializedType ---

SerializedType::~SerializedType()
{
    if (m_OldType != nullptr)
        KAVRA_DELETE(m_OldType, kMemTypeTree);
    if (m_NewType != nullptr)
        KAVRA_DELETE(m_NewType, kMemTypeTree);
}

void SerializedType::SetOldType(TypeTree* tree)
{
    // Setting the tree that is already held must not free it, hence the pointer comparison.
    if (m_OldType != nullptr && m_OldType != tree)
        KAVRA_DELETE(m_OldType, kMemTypeTree);
    m_OldType = tree;
    UpdateEqual();
}

void SerializedType::SetNewType(TypeTree* tree)
{
    if (m_NewType != nullptr && m_NewType != tree)
        KAVRA_DELETE(m_NewType, kMemTypeTree);
    m_NewType = tree;
    UpdateEqual();
}

void SerializedType::UpdateEqual()
{
    // False while either tree is missing. ReadObjectData takes that as a reason to use the
    // converting reader, so a type whose running tree was never set is not read directly on the
    // strength of this flag.
    m_Equal = m_OldType != nullptr && m_NewType != nullptr && TypeTreeIsEqual(*m_OldType, *m_NewType);
}

// --- SerializedFile ---

SerializedFile::SerializedFile()
{
}

SerializedFile::~SerializedFile()
{
    if (m_Source != nullptr)
    {
        // The held block is released through the source it came from, so this has to happen before
        // the source is deleted.
        CachedReader::ReleaseHeld(*m_Source, m_HeldBlock);
        KAVRA_DELETE(m_Source, kMemFile);
    }
}

void SerializedFile::SetDataSource(CacheReaderBase* source)
{
    if (m_Source != nullptr && m_Source != source)
    {
        // A block held from the old source must not outlive it or be carried over to the new one.
        CachedReader::ReleaseHeld(*m_Source, m_HeldBlock);
        KAVRA_DELETE(m_Source, kMemFile);
    }
    m_Source = source;
}

bool SerializedFile::InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages,
                                    uint32_t cacheBlockSize, uint32_t cacheBlockCount, uint32_t options,
                                    uint32_t baseOffset)
{
    m_ResourceImages = resourceImages;
    SetDataSource(KAVRA_NEW(FileCacheReader, kMemFile)(path, cacheBlockSize, cacheBlockCount));
    return InitializeRead(options, baseOffset);
}

bool SerializedFile::InitializeRead(const std::string& path, uint8_t* const* blocks, size_t blockCount,
                                    uint32_t totalLength, uint32_t baseOffset, uint32_t options)
{
    const uint32_t blockSize = BlockMemoryCacheReader::kSerializedFileBlockSize;
    // The block list must cover the length it announces.
    if ((uint64_t)blockCount * blockSize < totalLength)
    {
        m_OpenError = "the memory blocks are shorter than the length given";
        return false;
    }
    // The list of pointers is copied because the reader is handed this vector's storage; the
    // blocks themselves are not copied. The vector must stay unchanged while that reader is in
    // use.
    m_MemoryBlocks.assign(blocks, blocks + blockCount);
    m_OpenedFromMemory = true;
    SetDataSource(KAVRA_NEW(BlockMemoryCacheReader, kMemFile)(m_MemoryBlocks.data(), totalLength, blockSize));
    return InitializeRead(options, baseOffset);
}

bool SerializedFile::InitializeRead(uint32_t options, uint32_t baseOffset)
{
    m_BaseOffset = baseOffset;
    m_Options = options | SerializedFileOptions::kSerializedFileRead;
    // Only a preset: ReadHeader replaces it with the byte found in the file. It stays in force
    // when there is no source to read from.
    m_Endianess = (options & SerializedFileOptions::kBigEndianGuess) ? 1 : 0;
    if (m_Source == nullptr)
        return true;
    return ReadHeader();
}

bool SerializedFile::Fail(std::string reason)
{
    // Records the reason without logging it. The constant false lets callers leave with a single
    // return statement.
    m_OpenError = std::move(reason);
    return false;
}

bool SerializedFile::ReadHeader()
{
    m_OpenError.clear();
    const uint64_t sourceLength = m_Source->GetFileLength();
    // The sum is taken in 64 bits: a base offset of 0xFFFFFFF0 plus the 20 header bytes would wrap
    // to 4 in 32 bits and pass. The message guards its subtraction for the same reason, as the
    // base offset may lie beyond the end of the source.
    if ((uint64_t)m_BaseOffset + kSerializedFileHeaderSize > sourceLength)
        return Fail(FormatString("the data holds %llu bytes from the start of the file, fewer than the %d of a header",
                                 (unsigned long long)(sourceLength > m_BaseOffset ? sourceLength - m_BaseOffset : 0),
                                 kSerializedFileHeaderSize));

    uint8_t header[kSerializedFileHeaderSize];
    m_Source->DirectRead(header, m_BaseOffset, sizeof(header));
    m_MetadataSize = ReadBigEndian32(header + 0);
    m_FileSize = ReadBigEndian32(header + 4);
    m_FormatVersion = ReadBigEndian32(header + 8);
    const uint32_t dataOffsetField = ReadBigEndian32(header + 12);

    if (m_MetadataSize == 0xFFFFFFFFu)
        return Fail("the metadata size is 0xFFFFFFFF");
    if (m_FormatVersion == 1 || m_FormatVersion > kSerializedFileCurrentVersion)
        return Fail(FormatString("format version %u is not supported", m_FormatVersion));

    // Where the whole file ends inside the source, computed without wrapping.
    if ((uint64_t)m_BaseOffset + m_FileSize > sourceLength)
        return Fail(FormatString("the header's file size %u runs past the %llu bytes of the data", m_FileSize,
                                 (unsigned long long)(sourceLength - m_BaseOffset)));

    uint64_t metadataStart;
    uint64_t metadataLength;
    uint64_t endOfData;
    uint8_t endianess;
    if (m_FormatVersion >= 9)
    {
        // From version 9 on the metadata directly follows the header, the endianness byte is part
        // of the header, and object positions count from the data offset. Objects may reach up to
        // the end of the file.
        if (dataOffsetField > m_FileSize)
            return Fail(FormatString("the data offset %u lies beyond the file size %u", dataOffsetField, m_FileSize));
        if ((uint64_t)kSerializedFileHeaderSize + m_MetadataSize > m_FileSize)
            return Fail(FormatString("the metadata (%u bytes from offset %d) runs past the file size %u", m_MetadataSize,
                                     kSerializedFileHeaderSize, m_FileSize));
        m_DataOffset = dataOffsetField;
        endianess = header[16];
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = m_MetadataSize;
        endOfData = m_FileSize;
    }
    else
    {
        // The endianness byte is part of this size, so zero would make the subtraction of 1 below
        // wrap around.
        if (m_MetadataSize == 0)
            return Fail("the metadata size is 0");
        if (m_MetadataSize > m_FileSize)
            return Fail(FormatString("the metadata size %u is larger than the file size %u", m_MetadataSize, m_FileSize));
        m_DataOffset = 0;
        // Before version 9 the metadata closes the file and begins with the endianness byte. With
        // a file size of 1000 and a metadata size of 200, that byte is at 800, the remaining 199
        // bytes start at 801, and object data must end by 800.
        const uint64_t at = (uint64_t)m_FileSize - m_MetadataSize;
        m_Source->DirectRead(&endianess, (size_t)(m_BaseOffset + at), 1);
        metadataStart = at + 1;
        metadataLength = m_MetadataSize - 1;
        endOfData = at;
    }
    if (endianess > 1)
        return Fail(FormatString("the endianness byte is %u", (unsigned)endianess));
    m_Endianess = endianess;

    // Stays null when there is nothing to load, which version 9 permits here; ReadMetadata then
    // works on an empty range. The block is freed right after parsing, whatever the outcome, so no
    // table may keep a pointer into it.
    uint8_t* metadata = nullptr;
    if (metadataLength > 0)
    {
        metadata = (uint8_t*)KAVRA_MALLOC_NULL(kMemSerialization, (size_t)metadataLength);
        if (metadata == nullptr)
            return Fail("no memory for the metadata");
        m_Source->DirectRead(metadata, (size_t)(m_BaseOffset + metadataStart), (size_t)metadataLength);
    }
    bool parsed;
    // The byte order becomes a template argument, so the choice is made once here and not again
    // for every field.
    if (m_Endianess == 0)
        parsed = ReadMetadata<false>(metadata, (size_t)metadataLength, (uint32_t)endOfData);
    else
        parsed = ReadMetadata<true>(metadata, (size_t)metadataLength, (uint32_t)endOfData);
    if (metadata != nullptr)
        KAVRA_FREE(kMemSerialization, metadata);
    if (!parsed)
    {
        ErrorStringFormat("Failed to read file '%s' because it is corrupted.", GetPathName().c_str());
        // A reason set during parsing is more exact than this general one and is kept.
        if (m_OpenError.empty())
            m_OpenError = "the metadata is corrupted";
        return false;
    }
    return true;
}

template<bool kSwap>
bool SerializedFile::ReadMetadata(const uint8_t* data, size_t size, uint32_t endOfData)
{
    // Gives the cursor a valid address when there is no metadata. Its size is 0 then, so this byte
    // is never part of the range.
    static const uint8_t kEmpty = 0;
    BinaryCursor cursor{data != nullptr ? data : &kEmpty, (data != nullptr ? data : &kEmpty) + size};
    const uint32_t version = m_FormatVersion;
    auto truncated = [this](const char* what) {
        return Fail(FormatString("the metadata ends inside the %s", what));
    };

    if (version >= 7 && !ReadNulTerminatedString(m_VersionText, cursor))
        return truncated("version text");

    if (version >= 8)
    {
        if (!ReadBinaryValue<kSwap>(cursor, m_TargetPlatform))
            return truncated("target platform");
        if (!IsAcceptedTargetPlatform(m_TargetPlatform))
        {
            ErrorStringFormat(
                "The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                "Please make sure to build asset bundles using the build target platform that it is used by.\n"
                "File's Build target is: %d\n",
                m_TargetPlatform);
            return Fail(FormatString("build target %d is not accepted", m_TargetPlatform));
        }
    }

    int32_t typeCount;
    if (!ReadBinaryValue<kSwap>(cursor, typeCount))
        return truncated("type count");
    // An entry takes at least 22 bytes, so 220 remaining bytes allow at most 10 types. A negative
    // count is refused before the cast to unsigned could turn it into a huge one.
    if (typeCount < 0 || (uint64_t)typeCount * kMinimumTypeEntrySize > cursor.Remaining())
        return Fail(FormatString("the type count %d cannot fit the %zu bytes left", typeCount, cursor.Remaining()));
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t classID;
        if (!ReadBinaryValue<kSwap>(cursor, classID))
            return truncated("type list");
        // The tree belongs to this loop until SetOldType takes it over, so a failed parse has to
        // free it here.
        TypeTree* tree = KAVRA_NEW(TypeTree, kMemTypeTree)();
        if (!TypeTreeReadBinary(*tree, cursor, (int32_t)version, kSwap))
        {
            KAVRA_DELETE(tree, kMemTypeTree);
            return Fail(FormatString("the type tree of entry %d (class %d) is invalid", i, classID));
        }
        // If two entries map to one class ID, such as 1012 and 1011, the later tree replaces the
        // earlier one, which SetOldType frees.
        m_Types[MapRenamedClassID(classID)].SetOldType(tree);
    }

    int32_t longPathIDs = 0;
    if (version >= 7 && !ReadBinaryValue<kSwap>(cursor, longPathIDs))
        return truncated("long path ID flag");
    m_LongPathIDs = longPathIDs != 0;
    // 24 bytes with long path IDs, 20 without. Files before version 7 have no flag and use the
    // short form.
    const size_t entrySize = (m_LongPathIDs ? 8 : 4) + kObjectEntrySizeBehindPathID;

    int32_t objectCount;
    if (!ReadBinaryValue<kSwap>(cursor, objectCount))
        return truncated("object count");
    if (objectCount < 0 || (uint64_t)objectCount * entrySize > cursor.Remaining())
        return Fail(FormatString("the object count %d cannot fit the %zu bytes left", objectCount, cursor.Remaining()));
    m_Objects.resize((size_t)objectCount);
    // The count check above guarantees every entry's bytes: the fields are taken without a check each.
    const uint8_t* entry = cursor.position;
    // The cursor skips the whole table at once so that the external list is parsed from the right
    // place; the loop advances its own pointer.
    cursor.position += (size_t)objectCount * entrySize;
    const size_t pathIDSize = m_LongPathIDs ? 8 : 4;
    bool sorted = true;
    for (int32_t i = 0; i < objectCount; ++i, entry += entrySize)
    {
        ObjectInfo& info = m_Objects[(size_t)i];
        // A long path ID keeps its low 32 bits in either byte order.
        info.fileID = LoadValue<kSwap, int32_t>(kSwap && pathIDSize == 8 ? entry + 4 : entry);
        const uint8_t* fields = entry + pathIDSize;
        info.byteStart = LoadValue<kSwap, int32_t>(fields);
        info.byteSize = LoadValue<kSwap, int32_t>(fields + 4);
        info.typeID = LoadValue<kSwap, int32_t>(fields + 8);
        info.classID = LoadValue<kSwap, int16_t>(fields + 12);
        info.isDestroyed = LoadValue<kSwap, uint16_t>(fields + 14);

        const int64_t start = (int64_t)info.byteStart + (int64_t)m_DataOffset;
        // The signs are tested before the casts, which would turn negative values into large
        // positive ones. The INT32_MAX limit is there because the sum goes back into the 32-bit
        // byteStart: a stored 100 with a data offset of 4096 becomes 4196.
        if (start < 0 || info.byteSize < 0 || (uint64_t)start + (uint64_t)info.byteSize > endOfData || start > INT32_MAX)
        {
            m_Objects.resize((size_t)i); // the entries before it, as read
            return Fail(FormatString("object %d (path ID %d) lies at %lld + %d bytes, outside the %u bytes of data", i,
                                     info.fileID, (long long)start, info.byteSize, endOfData));
        }
        // An equal ID counts as out of order too, so repeated IDs also lead to SortObjectTable,
        // which drops them. The flag limits the warning to the first offending entry.
        if (sorted && i > 0 && info.fileID <= m_Objects[(size_t)i - 1].fileID)
        {
            sorted = false;
            WarningStringFormat("The object table of '%s' is not sorted by path ID: entry %d has path ID %d after %d.",
                                GetPathName().c_str(), i, info.fileID, m_Objects[(size_t)i - 1].fileID);
        }
        info.byteStart = (int32_t)start;
        // The type table was filled under the new ID, so an entry left with the old one would not
        // find its stored tree.
        if (info.typeID == kRenamedClassIDOld)
            info.typeID = kRenamedClassIDNew;
        if (info.classID == kRenamedClassIDOld)
            info.classID = kRenamedClassIDNew;
    }
    // Sorting waits until the loop is done, because the loop compares neighbours and reports
    // indexes in file order.
    if (!sorted)
        SortObjectTable();

    // Without stored types, ReadObjectData reads every object directly in the running layout and
    // cannot convert, so the version text has to vouch for the match. A file without objects has
    // nothing to misread and skips the test.
    if (!m_Objects.empty() && typeCount == 0 && (m_Options & SerializedFileOptions::kBuiltinResources) == 0 &&
        !PassesVersionGate(m_VersionText))
    {
        ErrorStringFormat(
            "Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
            GetPathName().c_str(), kSerializedFileVersionText, m_VersionText.c_str());
        return Fail(FormatString("the version text \"%s\" is not accepted for a file without type trees", m_VersionText.c_str()));
    }
    // A prefix test: text after these seven characters does not matter, and a shorter text simply
    // does not match.
    if (m_VersionText.compare(0, 7, "3.5.0f5") == 0)
        m_Options |= SerializedFileOptions::kOldMeshLayout;

    int32_t externalCount;
    if (!ReadBinaryValue<kSwap>(cursor, externalCount))
        return truncated("external count");
    if (externalCount < 0 || (uint64_t)externalCount * MinimumExternalSize(version) > cursor.Remaining())
        return Fail(FormatString("the external count %d cannot fit the %zu bytes left", externalCount, cursor.Remaining()));
    m_Externals.resize((size_t)externalCount);
    for (FileIdentifier& external : m_Externals)
    {
        // Read only to move the cursor past it; the text is not kept.
        std::string leading;
        if (version >= 6 && !ReadNulTerminatedString(leading, cursor))
            return truncated("external list");
        if (version >= 5)
        {
            // The GUID is stored as 32-bit words, so the byte order is corrected word by word and
            // not over the 16 bytes as a whole.
            for (uint32_t& word : external.guid.data)
                if (!ReadBinaryValue<kSwap>(cursor, word))
                    return truncated("external list");
            if (!ReadBinaryValue<kSwap>(cursor, external.type))
                return truncated("external list");
        }
        if (!ReadNulTerminatedString(external.pathName, cursor))
            return truncated("external list");
    }

    if (version >= 5)
    {
        // The text is dropped, but it has to be there: without its terminator the file is refused.
        std::string trailing;
        if (!ReadNulTerminatedString(trailing, cursor))
            return truncated("trailing text");
    }
    return true;
}

// --- Object table ---

void SerializedFile::SortObjectTable()
{
    // Stable, so that of a repeated path ID the entry that comes first in the file is kept.
    std::stable_sort(m_Objects.begin(), m_Objects.end(),
                     [](const ObjectInfo& a, const ObjectInfo& b) { return a.fileID < b.fileID; });
    // Compacts in place: kept never passes i, so no unread entry is overwritten. IDs 3, 5, 5, 5, 8
    // become 3, 5, 8 with a single warning for 5, as the flag is reset at each new ID.
    size_t kept = 0;
    bool reported = false;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        if (kept == 0 || m_Objects[i].fileID != m_Objects[kept - 1].fileID)
        {
            m_Objects[kept++] = m_Objects[i];
            reported = false;
            continue;
        }
        if (!reported)
        {
            WarningStringFormat("The object table of '%s' holds path ID %d more than once; the first entry is kept.",
                                GetPathName().c_str(), m_Objects[i].fileID);
            reported = true;
        }
    }
    m_Objects.resize(kept);
}

const ObjectInfo* SerializedFile::FindObjectInfo(int32_t fileID) const
{
    // Files usually number their objects without gaps: the position is then known.
    if (!m_Objects.empty())
    {
        // In a table numbered from 1 without gaps, ID 42 is tried at index 41. With IDs 1, 2, 5
        // the guess for 5 is index 4, out of range, and the binary search takes over. The
        // difference of two 32-bit IDs may not fit 32 bits, hence the wider type.
        const int64_t guess = (int64_t)fileID - (int64_t)m_Objects.front().fileID;
        if (guess >= 0 && guess < (int64_t)m_Objects.size() && m_Objects[(size_t)guess].fileID == fileID)
            return &m_Objects[(size_t)guess];
    }
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), fileID,
                               [](const ObjectInfo& info, int32_t id) { return info.fileID < id; });
    if (it == m_Objects.end() || it->fileID != fileID)
        return nullptr;
    // Points into m_Objects, so it is no longer valid once DestroyObject inserts an entry.
    return &*it;
}

bool SerializedFile::IsAvailable(int32_t fileID) const
{
    const ObjectInfo* info = FindObjectInfo(fileID);
    // FindObjectInfo also returns destroyed entries, so the flag has to be tested separately.
    return info != nullptr && info->isDestroyed == 0;
}

int16_t SerializedFile::GetClassIDForFileID(int32_t fileID) const
{
    const ObjectInfo* info = FindObjectInfo(fileID);
    // The destroyed flag is not looked at: a destroyed entry still reports its class, and only a
    // missing one gives -1.
    return info != nullptr ? info->classID : (int16_t)-1;
}

void SerializedFile::GetAllFileIDsIncludingUnknownClasses(std::vector<int32_t>& out) const
{
    // IDs are appended in ascending order after what the caller already has in the vector.
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectInfo& info : m_Objects)
    {
        if (info.isDestroyed == 0)
            out.push_back(info.fileID);
    }
}

bool IsTextSerializedFile(const std::string& path)
{
    // Exactly the nine characters of the marker, with no room for a terminator, which is why
    // memcmp is used below. A file shorter than that is not taken for text.
    char start[9] = {};
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const size_t read = fread(start, 1, sizeof(start), file);
    fclose(file);
    return read == sizeof(start) && memcmp(start, "%YAML 1.1", sizeof(start)) == 0;
}

bool SerializedFile::IsEmpty() const
{
    // A table holding nothing but destroyed entries counts as empty.
    for (const ObjectInfo& info : m_Objects)
        if (info.isDestroyed == 0)
            return false;
    return true;
}

int32_t SerializedFile::GetHighestFileID() const
{
    // Relies on the sorted table. Destroyed entries count as well, so the result can be an ID that
    // IsAvailable rejects.
    return m_Objects.empty() ? 0 : m_Objects.back().fileID;
}

bool SerializedFile::DestroyObject(int32_t fileID)
{
    m_Dirty = true;
    // Gives the entry itself or the first one with a higher ID. Inserting there keeps the order:
    // destroying 5 in a table of 3 and 8 puts it between them.
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), fileID,
                               [](const ObjectInfo& info, int32_t id) { return info.fileID < id; });
    if (it != m_Objects.end() && it->fileID == fileID)
    {
        // The entry stays in the table with its position and size; only the flag changes.
        it->isDestroyed = 1;
        return true;
    }
    ObjectInfo info;
    info.fileID = fileID;
    info.isDestroyed = 1;
    m_Objects.insert(it, info);
    return false;
}

void SerializedFile::AddExternalRef(const FileIdentifier& identifier)
{
    m_Externals.push_back(identifier);
}

const TypeTree* SerializedFile::GetStoredTypeTree(int32_t typeID) const
{
    // Stored types are keyed by the new ID of a renamed class, so asking for 1012 finds nothing
    // while 1011 does.
    auto it = m_Types.find(typeID);
    return it != m_Types.end() ? it->second.GetOldType() : nullptr;
}

void ReportSerializationLayoutMismatch(int64_t bytesRead, int64_t bytesStored, int32_t classID, const char* className)
{
    std::string message;
    // Script behaviours get their own message, which does not use className. The other one
    // replaces a null name with an empty string, since formatting a null string is undefined.
    if (classID == kMonoBehaviourClassID)
        message = FormatString("A script behaviour has a different serialization layout when loading. (Read %lld bytes but expected %lld bytes)\n"
                               "Did you #ifdef KAVRA_EDITOR a section of your serialized properties in any of your scripts?",
                               (long long)bytesRead, (long long)bytesStored);
    else
        message = FormatString("Mismatched serialization in the builtin class '%s'. (Read %lld bytes but expected %lld bytes)",
                               className != nullptr ? className : "", (long long)bytesRead, (long long)bytesStored);
    // Only logs. ReadObjectData goes on and still marks the object as read, so a mismatch does not
    // by itself reject it.
    ErrorString(message.c_str());
}
