#include "Runtime/Mono/DeferredScriptFields.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Objects/AssetFileManagerInterface.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/CacheReaderBase.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// Kept bytes seen at the absolute positions they had in their file, so that alignment, bounds and
// the corruption messages (file name, positions, file length) come out as in the original read.
// The bytes are held from the start of the first block they touch; nothing before the kept range
// is ever read.
class KeptBytesSource : public CacheReaderBase
{
public:
    static constexpr uint32_t kBlockSize = 256;

    KeptBytesSource(const dynamic_array<uint8_t>& bytes, size_t firstBlock, const std::string& path, uint32_t fileLength)
        : m_Bytes(bytes), m_FirstBlock(firstBlock), m_Path(path), m_FileLength(fileLength)
    {
    }

    void DirectRead(void* buffer, size_t position, size_t size) override
    {
        const size_t base = m_FirstBlock * kBlockSize;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        memset(out, 0, size);
        if (position < base || position - base >= m_Bytes.size())
            return;
        const size_t offset = position - base;
        memcpy(out, m_Bytes.data() + offset, std::min<size_t>(size, m_Bytes.size() - offset));
    }
    void LockCacheBlock(uint32_t block, uint8_t** start, uint8_t** end) override
    {
        const size_t offset = block >= m_FirstBlock ? ((size_t)block - m_FirstBlock) * kBlockSize : m_Bytes.size();
        if (offset >= m_Bytes.size())
        {
            *start = *end = EmptyBlock();
            return;
        }
        uint8_t* bytes = const_cast<uint8_t*>(m_Bytes.data());
        *start = bytes + offset;
        *end = bytes + std::min<size_t>(offset + kBlockSize, m_Bytes.size());
    }
    void UnlockCacheBlock(uint32_t) override {}
    uint32_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return m_Path; }
    uint32_t GetFileLength() const override { return m_FileLength; }

private:
    const dynamic_array<uint8_t>& m_Bytes;
    size_t m_FirstBlock;
    const std::string& m_Path;
    uint32_t m_FileLength;
};

enum class KeptKind
{
    kNothing,
    kDirect,
    kSwapped,
    kConverting,
};

// References are read as from the object's file: the file being read is named again around the read.
struct ReadingContextScope
{
    explicit ReadingContextScope(const AssetFileManagerInterface::ReadingContext& context)
        : manager(GetInstalledAssetFileManager())
    {
        if (manager != nullptr)
            manager->BeginReadingContext(context);
    }
    ~ReadingContextScope()
    {
        if (manager != nullptr)
            manager->EndReadingContext();
    }
    ReadingContextScope(const ReadingContextScope&) = delete;
    ReadingContextScope& operator=(const ReadingContextScope&) = delete;

    AssetFileManagerInterface* manager;
};

AssetFileManagerInterface::ReadingContext CurrentReadingContext()
{
    AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
    return manager != nullptr ? manager->GetReadingContext() : AssetFileManagerInterface::ReadingContext();
}

// A copy of a stored tree that every kept object of the same stored type shares: a level of 10,000
// script components of one script keeps one tree, not 10,000 (each copy is a few KiB of nodes).
struct SharedStoredTree
{
    std::atomic<int32_t> references{1};
    TypeTree tree;
};

void Retain(SharedStoredTree* shared)
{
    shared->references.fetch_add(1, std::memory_order_relaxed);
}

void Release(SharedStoredTree* shared)
{
    if (shared != nullptr && shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        KAVRA_DELETE(shared, kMemSerialization);
}

// Every member a read depends on, through the whole subtree.
bool SameNodes(const TypeTree& a, const TypeTree& b)
{
    if (a.m_ByteSize != b.m_ByteSize || a.m_Index != b.m_Index || a.m_IsArray != b.m_IsArray ||
        a.m_Version != b.m_Version || a.m_MetaFlag != b.m_MetaFlag || a.m_ByteOffset != b.m_ByteOffset ||
        a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Children.size() != b.m_Children.size())
        return false;
    auto other = b.m_Children.begin();
    for (const TypeTree& child : a.m_Children)
    {
        if (!SameNodes(child, *other))
            return false;
        ++other;
    }
    return true;
}

// The loading thread's last shared tree and the stored node it copies. The stored node can be
// another file's by the next load (same address, other contents), hence the comparison; it costs a
// walk of the nodes where a copy costs an allocation per node.
struct LastStoredTree
{
    const TypeTree* source = nullptr;
    SharedStoredTree* shared = nullptr;

    ~LastStoredTree()
    {
        // A process that ends holds nothing the manager still has to hand back.
        if (GetMemoryManager().IsActive())
            Release(shared);
    }
};
thread_local LastStoredTree t_LastStoredTree;

SharedStoredTree* ShareStoredTree(const TypeTree& root)
{
    LastStoredTree& last = t_LastStoredTree;
    if (last.shared == nullptr || last.source != &root || !SameNodes(last.shared->tree, root))
    {
        SharedStoredTree* shared = KAVRA_NEW(SharedStoredTree, kMemSerialization)();
        shared->tree = root;
        shared->tree.m_Father = nullptr;
        Release(last.shared);
        last.source = &root;
        last.shared = shared;
    }
    Retain(last.shared);
    return last.shared;
}
} // namespace

class DeferredScriptFields
{
public:
    KeptKind kind = KeptKind::kNothing;
    uint32_t flags = 0;
    AssetFileManagerInterface::ReadingContext context;
    // The object's byte range, and where the script fields begin (direct reads).
    size_t objectStart = 0;
    size_t objectEnd = 0;
    size_t fieldsStart = 0;
    // The kept bytes from block firstBlock on, the file's name and length.
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemSerialization);
    size_t firstBlock = 0;
    std::string path;
    uint32_t fileLength = 0;
    // Converting reads: the stored tree of the object, the root's type name and where the walk stood.
    SharedStoredTree* tree = nullptr;
    const char* rootTypeName = nullptr;
    ConvertingReader::ResumePoint resume;

    DeferredScriptFields() = default;
    DeferredScriptFields(const DeferredScriptFields&) = delete;
    DeferredScriptFields& operator=(const DeferredScriptFields&) = delete;
    ~DeferredScriptFields() { Release(tree); }

    // The object's range and its file, as the reader sees them.
    void TakeRange(CachedReader& cache)
    {
        CacheReaderBase* source = cache.GetSource();
        path = source != nullptr ? source->GetPathName() : std::string();
        fileLength = source != nullptr ? source->GetFileLength() : 0;
        objectStart = cache.GetRangeStart();
        objectEnd = cache.GetRangeEnd();
    }

    // Copies [from, objectEnd) out of the reader (which ends up at objectEnd, its bytes all used).
    void TakeBytes(CachedReader& cache, size_t from)
    {
        firstBlock = from / KeptBytesSource::kBlockSize;
        const size_t base = firstBlock * KeptBytesSource::kBlockSize;
        const size_t end = std::max(objectEnd, from);
        bytes.resize_initialized(end - base, 0);
        if (end > from)
        {
            cache.SetAbsolutePosition(from);
            cache.ReadDirect(bytes.data() + (from - base), end - from);
        }
    }
};

namespace
{
template<class Reader>
DeferredScriptFields* KeepDirect(Reader& reader, KeptKind kind)
{
    DeferredScriptFields* kept = KAVRA_NEW(DeferredScriptFields, kMemSerialization)();
    CachedReader& cache = reader.GetCachedReader();
    // Data that already ran out: reported by the reader now, as the main thread's read would.
    if (cache.IsOutOfBounds() || cache.GetAbsolutePosition() > cache.GetRangeEnd())
        return kept;
    kept->kind = kind;
    kept->flags = reader.GetFlags() & ~(uint32_t)TransferInstructionFlags::kThreadedSerialization;
    kept->context = CurrentReadingContext();
    kept->TakeRange(cache);
    kept->fieldsStart = cache.GetAbsolutePosition();
    kept->TakeBytes(cache, kept->fieldsStart);
    return kept;
}

template<class Reader>
void ReadDirect(const DeferredScriptFields& kept, MonoObject* instance, MonoClass* klass, int32_t classID)
{
    KeptBytesSource source(kept.bytes, kept.firstBlock, kept.path, kept.fileLength);
    Reader reader(kept.flags);
    reader.GetCachedReader().InitRead(source, kept.fieldsStart, kept.objectEnd - kept.fieldsStart);
    if (instance != nullptr)
    {
        ReadingContextScope scope(kept.context);
        TransferScriptInstance(instance, klass, reader);
    }
    const size_t end = reader.GetCachedReader().End();
    if (end != kept.objectEnd)
        ReportSerializationLayoutMismatch((int64_t)end - (int64_t)kept.objectStart,
                                          (int64_t)kept.objectEnd - (int64_t)kept.objectStart, classID,
                                          Object::ClassIDToString(classID));
}

void ReadConverting(const DeferredScriptFields& kept, MonoObject* instance, MonoClass* klass, int32_t classID)
{
    if (instance == nullptr)
        return;
    KeptBytesSource source(kept.bytes, kept.firstBlock, kept.path, kept.fileLength);
    const size_t size = kept.objectEnd - kept.objectStart;
    const TypeTree& tree = kept.tree->tree;
    ConvertingReader reader;
    reader.Init(&tree, (int64_t)kept.objectStart, (int64_t)size, kept.flags).InitRead(source, kept.objectStart, size);
    // The stored root's own name: the loading thread already reported one that differs.
    if (reader.BeginTransfer(tree.m_Name.c_str(), kept.rootTypeName, nullptr, 0) == kNotFound)
        return;
    reader.SetResumePoint(kept.resume);
    {
        ReadingContextScope scope(kept.context);
        TransferScriptInstance(instance, klass, reader);
    }
    reader.EndTransfer();
    const size_t end = reader.GetCachedReader().End();
    if (end > kept.objectEnd)
        ReportSerializationLayoutMismatch((int64_t)end - (int64_t)kept.objectStart, (int64_t)size, classID,
                                          Object::ClassIDToString(classID));
}
} // namespace

DeferredScriptFields* KeepScriptFieldsForMainThread(DirectReader& reader)
{
    return KeepDirect(reader, KeptKind::kDirect);
}

DeferredScriptFields* KeepScriptFieldsForMainThread(DirectReaderSwapped& reader)
{
    return KeepDirect(reader, KeptKind::kSwapped);
}

DeferredScriptFields* KeepScriptFieldsForMainThread(ConvertingReader& reader, const char* rootTypeName)
{
    DeferredScriptFields* kept = KAVRA_NEW(DeferredScriptFields, kMemSerialization)();
    const TypeTree* root = reader.GetCurrentStoredType();
    if (root == nullptr)
        return kept;
    kept->kind = KeptKind::kConverting;
    kept->flags = reader.GetFlags() & ~(uint32_t)TransferInstructionFlags::kThreadedSerialization;
    kept->context = CurrentReadingContext();
    kept->tree = ShareStoredTree(*root);
    kept->rootTypeName = rootTypeName;
    kept->resume = reader.GetResumePoint();
    CachedReader& cache = reader.GetCachedReader();
    kept->TakeRange(cache);
    // Fields are found by name anywhere in the object: all of its bytes are kept.
    if (!kept->resume.corrupted)
        kept->TakeBytes(cache, kept->objectStart);
    return kept;
}

void ReadDeferredScriptFields(const DeferredScriptFields& kept, MonoObject* instance, MonoClass* klass, int32_t classID)
{
    switch (kept.kind)
    {
    case KeptKind::kNothing:
        return;
    case KeptKind::kDirect:
        ReadDirect<DirectReader>(kept, instance, klass, classID);
        return;
    case KeptKind::kSwapped:
        ReadDirect<DirectReaderSwapped>(kept, instance, klass, classID);
        return;
    case KeptKind::kConverting:
        ReadConverting(kept, instance, klass, classID);
        return;
    }
}

void FreeDeferredScriptFields(DeferredScriptFields* kept)
{
    if (kept != nullptr)
        KAVRA_DELETE(kept, kMemSerialization);
}
