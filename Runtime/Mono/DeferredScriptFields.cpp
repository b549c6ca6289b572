#include "Runtime/Mono/DeferredScriptFields.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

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
enum class KeptKind : uint8_t
{
    kNothing,
    kDirect,
    kSwapped,
    kConverting,
};

// A copy of a stored tree that every kept object of the same stored type shares: a level of 10,000
// script components of one script keeps one tree, not 10,000 (each copy is a few KiB of nodes).
struct SharedStoredTree
{
    std::atomic<int32_t> references{1};
    TypeTree tree;
};

template<class Shared>
void Retain(Shared* shared)
{
    shared->references.fetch_add(1, std::memory_order_relaxed);
}

template<class Shared>
void Release(Shared* shared)
{
    if (shared != nullptr && shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        KAVRA_DELETE(shared, kMemSerialization);
}

// What the objects kept from one read have in common, shared the same way: the reader kind and
// flags, the file (its name names it in the corruption messages of the main thread's read, its
// reading context resolves references) and, for converting reads, the stored tree and root name.
struct KeptSource
{
    std::atomic<int32_t> references{1};
    KeptKind kind = KeptKind::kNothing;
    uint32_t flags = 0;
    uint32_t fileLength = 0;
    AssetFileManagerInterface::ReadingContext context;
    std::string path;
    SharedStoredTree* tree = nullptr; // one reference held
    const char* rootTypeName = nullptr;

    ~KeptSource() { Release(tree); }
    bool Matches(const KeptSource& o) const
    {
        return kind == o.kind && flags == o.flags && fileLength == o.fileLength && tree == o.tree &&
               rootTypeName == o.rootTypeName && context.stream == o.context.stream &&
               context.reservedStream == o.context.reservedStream && context.reservedStart == o.context.reservedStart &&
               context.reservedEnd == o.context.reservedEnd &&
               context.reservedHighestFileID == o.context.reservedHighestFileID && path == o.path;
    }
};
} // namespace

// One block per kept object: this record, then the kept bytes, [keptFrom, keptFrom + byteCount) of
// the file. Plain data, so it is made as a copy of one filled in on the stack.
class DeferredScriptFields
{
public:
    // Null when nothing is kept (a read that ran out, no stored tree).
    KeptSource* source = nullptr;
    // The object's byte range, and where the script fields begin (direct reads).
    size_t objectStart = 0;
    size_t objectEnd = 0;
    size_t fieldsStart = 0;
    size_t keptFrom = 0;
    size_t byteCount = 0;
    // Converting reads: where the walk of the stored tree stood.
    ConvertingReader::ResumePoint resume;

    KeptKind Kind() const { return source != nullptr ? source->kind : KeptKind::kNothing; }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};
static_assert(std::is_trivially_copyable_v<DeferredScriptFields>, "kept records are copied into their block");

namespace
{
// Kept bytes seen at the absolute positions they had in their file, so that alignment, bounds and
// the corruption messages (file name, positions, file length) come out as in the original read.
// The reader's windows start at block boundaries: the bytes are laid out again in temporary memory
// from the start of the first block they touch, after zeros that nothing reads.
class KeptBytesSource : public CacheReaderBase
{
public:
    static constexpr uint32_t kBlockSize = 256;

    explicit KeptBytesSource(const DeferredScriptFields& kept)
        : m_Bytes(kMemTempAlloc), m_FirstBlock(kept.keptFrom / kBlockSize), m_Path(kept.source->path), m_FileLength(kept.source->fileLength)
    {
        const size_t lead = kept.keptFrom - m_FirstBlock * kBlockSize;
        m_Bytes.resize_uninitialized(lead + kept.byteCount);
        memset(m_Bytes.data(), 0, lead);
        if (kept.byteCount != 0)
            memcpy(m_Bytes.data() + lead, kept.Bytes(), kept.byteCount);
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
        uint8_t* bytes = m_Bytes.data();
        *start = bytes + offset;
        *end = bytes + std::min<size_t>(offset + kBlockSize, m_Bytes.size());
    }
    void UnlockCacheBlock(uint32_t) override {}
    uint32_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return m_Path; }
    uint32_t GetFileLength() const override { return m_FileLength; }

private:
    dynamic_array<uint8_t> m_Bytes;
    size_t m_FirstBlock;
    const std::string& m_Path;
    uint32_t m_FileLength;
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
// The loading thread's last kept source, as for the tree: the objects of a file come one after
// another.
struct LastKeptSource
{
    KeptSource* shared = nullptr;

    ~LastKeptSource()
    {
        if (GetMemoryManager().IsActive())
            Release(shared);
    }
};
thread_local LastKeptSource t_LastKeptSource;

// The shared source equal to the description, which gives up its tree reference to it.
KeptSource* ShareSource(KeptSource& description)
{
    LastKeptSource& last = t_LastKeptSource;
    if (last.shared == nullptr || !last.shared->Matches(description))
    {
        KeptSource* shared = KAVRA_NEW(KeptSource, kMemSerialization)();
        shared->kind = description.kind;
        shared->flags = description.flags;
        shared->fileLength = description.fileLength;
        shared->context = description.context;
        shared->path = std::move(description.path);
        shared->tree = description.tree;
        shared->rootTypeName = description.rootTypeName;
        Release(last.shared);
        last.shared = shared;
    }
    else
        Release(description.tree);
    description.tree = nullptr;
    Retain(last.shared);
    return last.shared;
}

// The object's range and its file, as the reader sees them.
void TakeRange(KeptSource& description, DeferredScriptFields& record, CachedReader& cache)
{
    CacheReaderBase* source = cache.GetSource();
    description.path = source != nullptr ? source->GetPathName() : std::string();
    description.fileLength = source != nullptr ? source->GetFileLength() : 0;
    record.objectStart = cache.GetRangeStart();
    record.objectEnd = cache.GetRangeEnd();
}

// The record in a block of its own with the bytes [from, objectEnd) behind it, copied out of the
// reader (which ends up at objectEnd, its bytes all used). Without a reader no bytes are kept;
// without a description nothing at all.
DeferredScriptFields* StoreRecord(KeptSource* description, DeferredScriptFields& record, CachedReader* cache, size_t from)
{
    if (cache != nullptr)
    {
        record.keptFrom = from;
        record.byteCount = record.objectEnd > from ? record.objectEnd - from : 0;
    }
    record.source = description != nullptr ? ShareSource(*description) : nullptr;
    void* block = KAVRA_MALLOC(kMemSerialization, sizeof(DeferredScriptFields) + record.byteCount);
    DeferredScriptFields* kept = new (block) DeferredScriptFields(record);
    if (record.byteCount != 0)
    {
        cache->SetAbsolutePosition(from);
        cache->ReadDirect(kept->Bytes(), record.byteCount);
    }
    return kept;
}

template<class Reader>
DeferredScriptFields* KeepDirect(Reader& reader, KeptKind kind)
{
    DeferredScriptFields record;
    CachedReader& cache = reader.GetCachedReader();
    // Data that already ran out: reported by the reader now, as the main thread's read would.
    if (cache.IsOutOfBounds() || cache.GetAbsolutePosition() > cache.GetRangeEnd())
        return StoreRecord(nullptr, record, nullptr, 0);
    KeptSource description;
    description.kind = kind;
    description.flags = reader.GetFlags() & ~(uint32_t)TransferInstructionFlags::kThreadedSerialization;
    description.context = CurrentReadingContext();
    TakeRange(description, record, cache);
    record.fieldsStart = cache.GetAbsolutePosition();
    return StoreRecord(&description, record, &cache, record.fieldsStart);
}

template<class Reader>
void ReadDirect(const DeferredScriptFields& kept, MonoObject* instance, MonoClass* klass, int32_t classID)
{
    KeptBytesSource source(kept);
    Reader reader(kept.source->flags);
    reader.GetCachedReader().InitRead(source, kept.fieldsStart, kept.objectEnd - kept.fieldsStart);
    if (instance != nullptr)
    {
        ReadingContextScope scope(kept.source->context);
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
    KeptBytesSource source(kept);
    const size_t size = kept.objectEnd - kept.objectStart;
    const KeptSource& shared = *kept.source;
    const TypeTree& tree = shared.tree->tree;
    ConvertingReader reader;
    reader.Init(&tree, (int64_t)kept.objectStart, (int64_t)size, shared.flags).InitRead(source, kept.objectStart, size);
    // The stored root's own name: the loading thread already reported one that differs.
    if (reader.BeginTransfer(tree.m_Name.c_str(), shared.rootTypeName, nullptr, 0) == kNotFound)
        return;
    reader.SetResumePoint(kept.resume);
    {
        ReadingContextScope scope(shared.context);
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
    DeferredScriptFields record;
    const TypeTree* root = reader.GetCurrentStoredType();
    if (root == nullptr)
        return StoreRecord(nullptr, record, nullptr, 0);
    KeptSource description;
    description.kind = KeptKind::kConverting;
    description.flags = reader.GetFlags() & ~(uint32_t)TransferInstructionFlags::kThreadedSerialization;
    description.context = CurrentReadingContext();
    description.tree = ShareStoredTree(*root);
    description.rootTypeName = rootTypeName;
    record.resume = reader.GetResumePoint();
    CachedReader& cache = reader.GetCachedReader();
    TakeRange(description, record, cache);
    // Fields are found by name anywhere in the object: all of its bytes are kept.
    return StoreRecord(&description, record, record.resume.corrupted ? nullptr : &cache, record.objectStart);
}

void ReadDeferredScriptFields(const DeferredScriptFields& kept, MonoObject* instance, MonoClass* klass, int32_t classID)
{
    switch (kept.Kind())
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
    if (kept == nullptr)
        return;
    Release(kept->source);
    KAVRA_FREE(kMemSerialization, kept);
}
