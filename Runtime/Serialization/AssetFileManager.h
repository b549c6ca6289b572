#pragma once
// The owner of every open serialized file. Each distinct path (ASCII case ignored) gets a stream
// index that is never reused; a stream's file opens on first use together with its resource
// images. References stored in files ((file ID, path ID) relative to the file) translate to
// instance IDs through the one Remapper, so objects load on first dereference. Objects can be read
// on the main thread or on a loading thread; the latter wait in a pending list until the main
// thread integrates them.
//
// Locks, always in this order: the main mutex (held for every read, so a file's data source is
// used by one thread at a time; a file read in ranges gives each range a source of its own while
// the loading thread holds the mutex and waits for them), then the integration mutex or the
// explicit-stream mutex, then the object-creation lock. Object::PostLoad never runs under the
// integration mutex.
//
// A main-thread read registers its object before reading the data, as references back to it must
// resolve during the read; other threads that find the object by ID wait (on the main mutex) until
// the read and its post-load step are over.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/AssetFileManagerInterface.h"
#include "Runtime/Serialization/NodePoolAllocator.h"
#include "Runtime/Serialization/Remapper.h"
#include "Runtime/Serialization/ResourceImage.h"

class Object;
class SerializedFile;
class TypeTree;
class PostLoadAwakeQueue;
struct LoadProgress;

// An object read on a loading thread, waiting for the main thread to register and wake it.
struct ThreadLoadedObject
{
    int32_t instanceID = 0;
    // The object's class ID when its entry completed (-1 before, or without an object): handing a
    // batch over then reads no object.
    int32_t classID = -1;
    TypeTree* storedTree = nullptr; // not owned
    Object* object = nullptr;       // null when the read produced nothing
    bool layoutChanged = false;
    bool completed = false; // the read and the threaded post-load step are done
};

class AssetFileManager : public AssetFileManagerInterface
{
public:
    struct StreamEntry
    {
        SerializedFile* file = nullptr; // owned; null while closed
        ResourceImageGroup resourceImages; // owned; freed when the stream closes
        // Why the file last failed to open; empty once it opened.
        std::string openFailure;
    };

    explicit AssetFileManager(uint32_t cacheBlockCount);
    ~AssetFileManager() override;
    AssetFileManager(const AssetFileManager&) = delete;
    AssetFileManager& operator=(const AssetFileManager&) = delete;

    // --- Path table (the player's form implements it) ---
    // The path's stream index; -1 when it is unknown and create is false.
    virtual int32_t InsertPathName(const std::string& path, bool create) = 0;
    // The path as first inserted; empty for an unknown index.
    virtual std::string GetPathName(int32_t stream) const = 0;

    // --- The object model's view ---
    void Lock() override { m_MainMutex.Lock(); }
    void Unlock() override { m_MainMutex.Unlock(); }
    Object* LoadObjectOnMainThread(int32_t instanceID) override { return ReadObjectOnMainThread(instanceID); }
    Object* ReadObject(int32_t instanceID) override;
    bool WaitForMainThreadRead(int32_t instanceID) override;
    bool IsObjectStored(int32_t instanceID) override { return IsObjectAvailable(instanceID); }
    void MakeObjectUnpersistent(int32_t instanceID, int32_t mode) override;
    int32_t LocalToInstanceID(int32_t fileID, int32_t pathID) override { return ReferenceToInstanceID(fileID, pathID); }
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
    {
        InstanceIDToReference(instanceID, fileID, pathID);
    }

    // --- Paths ---
    // An empty target removes the path's remap; an existing remap is kept.
    void SetPathRemap(const std::string& path, const std::string& target);
    std::string RemapToAbsolutePath(const std::string& path) const;

    // --- Streams (GetStream and the GetSerializedFile forms need the main mutex held) ---
    // A file that cannot be opened is reported once per reason, unless reportFailure is false (the
    // caller only looks at a file that may be gone, and nothing depends on it).
    StreamEntry& GetStream(int32_t stream, bool reportFailure = true);
    SerializedFile* GetSerializedFile(const std::string& path);
    SerializedFile* GetSerializedFileAtIndex(int32_t stream, bool reportFailure = true);
    bool IsStreamLoaded(const std::string& path);
    // Why the path's file could not be opened (it is missing, or what is wrong with its data); empty
    // when it opened or was never tried.
    std::string GetOpenFailure(const std::string& path);
    bool IsExplicitlyLoadedStream(const std::string& path);
    bool LoadExternalStream(const std::string& path, const std::string& fileSystemPath);
    bool LoadExternalStreamAt(const std::string& path, const std::string& fileSystemPath, uint32_t options,
                              uint32_t byteOffset);
    // The blocks stay the caller's and must outlive the stream.
    bool LoadStreamFromMemory(const std::string& path, uint8_t* const* blocks, size_t blockCount, uint32_t byteOffset,
                              uint32_t totalLength);
    void UnloadStream(const std::string& path);
    void UnloadUnusedStreams();
    void UnloadAllStreams();

    // --- References and instance IDs ---
    int32_t GetInstanceIDFromPathAndFileID(const std::string& path, int32_t fileID);
    // Caller holds the main mutex.
    int32_t ReferenceToInstanceIDInStream(int32_t stream, int32_t fileID, int32_t pathID);
    int32_t ReferenceToInstanceID(int32_t fileID, int32_t pathID);
    void InstanceIDToReference(int32_t instanceID, int32_t& fileID, int32_t& pathID);
    void IdentifierToReference(const SerializedObjectIdentifier& identifier, int32_t& fileID, int32_t& pathID);
    bool InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier);
    bool IsInstanceIDPersistent(int32_t instanceID);
    bool ClearInstanceIDMapping(const std::string& path);
    // The stream's objects lose their file mapping, except those keep claims (it runs under the
    // manager's lock and is given the ID's live object, or null); the IDs that lost it are appended
    // to removed. The objects' persistent flags are the caller's to clear. A lookup, when given,
    // finds the objects instead of the instance-ID map (see Remapper).
    void ClearInstanceIDMappingUnless(const std::string& path, bool (*keep)(int32_t instanceID, Object* object),
                                      std::vector<int32_t>& removed, Remapper::ObjectLookup lookup = nullptr,
                                      void* context = nullptr);
    // Every instance ID mapped to an object of the file, whether in memory or not.
    void CollectObjectsOfStream(const std::string& path, std::set<int32_t>& out);
    // Drops every (file, local ID) mapping of the file: objects in memory stay, as objects without a
    // file (no longer persistent). False when the name is unknown.
    bool ForgetStreamMappings(const std::string& path);
    void RaisePersistentIDFloor() override;
    ReadingContext GetReadingContext() override;
    void BeginReadingContext(const ReadingContext& context) override;
    void EndReadingContext() override;

    // --- Stored objects ---
    int32_t GetClassIDAtPath(const std::string& path, int32_t fileID);
    bool IsObjectAvailable(int32_t instanceID);
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int32_t>& out);

    // --- Loading on a loading thread ---
    // A file of at least minimumObjects objects to read, and as many of the classes that
    // IsClassReadInRanges names, is read in ranges of objectsPerRange on the job workers beside the
    // loading thread, each range through its own opening of the file's data source (a file whose
    // source cannot be opened again is read serially). A range reads only objects of those classes;
    // at any other, at anything that would need the main mutex, create a remapper pair or write the
    // file's types, and at any message or console output on its thread, that object and the rest
    // of its range are left to the serial read, which then reads them in file order after the
    // objects before them. So the objects, their instance IDs, the remapper's pairs, the pending
    // entries' order and the messages are the serial read's.
    struct RangeReadSettings
    {
        bool enabled = true; // false: every file is read serially
        // BM_ReadFileOfGameObjects on four cores: ranges of 256-512 read a file of 1,024 or 2,048
        // objects in 0.55-0.7 of the serial time, ranges of 2,048 a level's 100,000 in 0.7 (ranges
        // of 512 no better there, and each range's source reads 32 blocks ahead). So a file has
        // ranges of objectsPerRange, or smaller ones when that gives fewer than four.
        int32_t minimumObjects = 1024;
        int32_t objectsPerRange = 2048;
    };
    void SetRangeReadSettings(const RangeReadSettings& settings);
    RangeReadSettings GetRangeReadSettings();
    // The classes whose read touches only the file, the remapper's look-ups and the object itself.
    static bool IsClassReadInRanges(int32_t classID);
    // For tests and statistics: how many objects the last whole-file read took from its ranges.
    int32_t GetObjectsReadInRanges() const { return m_ObjectsReadInRanges.load(std::memory_order_relaxed); }
    // Objects of one file; count -1 reads every live object. 1 when the file cannot be opened.
    int LoadFileCompletelyThreaded(const std::string& path, int32_t* fileIDs, int32_t* instanceIDs, int32_t count,
                                   bool preallocate, LoadProgress* progress);
    void LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress* progress);
    bool ReloadFromDisk(Object* object);
    ThreadLoadedObject* AddThreadLoadedObject(int32_t instanceID);
    void CompleteThreadLoadedObject(ThreadLoadedObject* entry, TypeTree* storedTree, bool layoutChanged);
    void FilterLoadedInstanceIDs(int32_t* instanceIDs, int32_t count);
    bool HasThreadLoadedObjects();
    bool IsInstanceIDLoadingOnThread(int32_t instanceID);
    Object* GetThreadLoadedObject(int32_t instanceID);
    // The pending entries' instance IDs in their order.
    void GetPendingInstanceIDs(std::vector<int32_t>& out);

    // --- Integration on the main thread ---
    // Registers and wakes pending objects in their order while integration is allowed, for up to
    // the budget's seconds; with a class ID it stops before the first object of that class or one
    // derived from it.
    void IntegrateThreadedObjects(float timeBudget, int32_t stopBeforeClassID = -1);
    Object* IntegrateThreadedObject(int32_t instanceID);
    Object* ReadObjectOnMainThread(int32_t instanceID);
    // Loading thread: allows integration and returns once the main thread has taken every object.
    void WaitUntilIntegrated();
    // Called (from the loading thread) each time WaitUntilIntegrated starts waiting for the main
    // thread, so a main thread that waits on the loading queue can integrate at once.
    static void SetIntegrationRequestHook(void (*hook)());
    // Moves every completed pending object into the queue; entries still being read stay pending.
    void ExtractThreadLoadedObjects(PostLoadAwakeQueue& queue);
    void IntegrateAllThreadedObjects();
    void AwakeThreadedQueue(PostLoadAwakeQueue& queue);
    bool IsIntegrationAllowed();

    Remapper& GetRemapper() { return m_Remapper; }
    int32_t GetStreamCount() const { return (int32_t)m_Streams.size(); }

protected:
    // A new stream index: no file, empty tables.
    void AddStream();

private:
    using ReferenceTable = std::vector<std::pair<int32_t, int32_t>, LabelledStlAllocator<std::pair<int32_t, int32_t>, kMemSerialization>>;
    using PendingList = std::list<ThreadLoadedObject, NodePoolAllocator<ThreadLoadedObject>>;
    // Looked up and erased once per integrated object on the main thread, never walked in order:
    // hashed, so that costs no tree walk.
    using PendingMap = std::unordered_map<int32_t, PendingList::iterator, std::hash<int32_t>, std::equal_to<int32_t>,
                                          NodePoolAllocator<std::pair<const int32_t, PendingList::iterator>>>;
    using MainThreadReads =
        std::vector<std::pair<int32_t, ThreadID>, LabelledStlAllocator<std::pair<int32_t, ThreadID>, kMemSerialization>>;

    void CloseStream(int32_t stream);
    void BuildStreamFileTables(int32_t stream);
    void NoteOpenFailure(StreamEntry& entry, const std::string& resolved, const std::string& reason);
    bool OpenExternalStream(const std::string& path, const std::string& fileSystemPath, uint32_t options,
                            uint32_t byteOffset, bool logWhenOpen);
    bool FinishExplicitOpen(int32_t stream, SerializedFile* file, const std::string& path, bool explicitlyLoaded);
    int32_t ActiveStream() const { return m_ActiveFiles.empty() ? -1 : m_ActiveFiles.back(); }
    // Reads one object into a new pending entry; the caller holds the main mutex and pushed the stream.
    Object* ReadIntoPendingEntry(SerializedFile& file, int32_t fileID, int32_t instanceID, bool persistent);
    // Reads the file's objects in ranges when the settings and the file allow it, else returns false
    // having read nothing. The caller holds the main mutex and pushed the stream.
    bool ReadInRanges(SerializedFile& file, int32_t stream, const int32_t* fileIDs, const int32_t* instanceIDs,
                      int32_t count, bool persistent, LoadProgress* progress);
    // The serial read of the kth object: skipped when another read took it.
    void ReadSerially(SerializedFile& file, int32_t fileID, int32_t instanceID, bool persistent, LoadProgress* progress);

    // The range a job worker reads for this manager: references resolve by look-up only, and
    // whatever would need the main mutex (held by the waiting loading thread) raises stop.
    struct RangeRead
    {
        const AssetFileManager* manager = nullptr;
        int32_t stream = -1;
        bool stop = false;
    };
    static inline thread_local RangeRead* s_RangeRead = nullptr;
    RangeRead* CurrentRangeRead() const
    {
        RangeRead* read = s_RangeRead;
        return read != nullptr && read->manager == this ? read : nullptr;
    }
    struct FileRanges;

    // Caller holds the integration mutex; wakes a loading thread waiting for the list to empty.
    void RemovePendingEntry(PendingList::iterator entry);
    // The caller holds the integration mutex.
    MainThreadReads::iterator FindMainThreadRead(int32_t instanceID);

    static int32_t FindInTable(const ReferenceTable& table, int32_t key);
    // The stream a reference from `stream` points into, or -1 (no object, an unknown file).
    int32_t ReferencedStream(int32_t stream, int32_t fileID, int32_t pathID) const;
    static void SetInTable(ReferenceTable& table, int32_t key, int32_t value);

    std::deque<StreamEntry> m_Streams; // a deque: entries stay put while externals add streams
    std::deque<ReferenceTable> m_StreamToReference;
    std::deque<ReferenceTable> m_ReferenceToStream;
    Remapper m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemaps;
    uint32_t m_CacheBlockCount;
    std::deque<int32_t> m_ActiveFiles;
    // The remapper's reservations that reading contexts replaced, innermost last.
    std::vector<Remapper::Preallocation> m_ReplacedPreallocations;
    std::set<std::string> m_ExplicitStreams;
    Mutex m_MainMutex;
    Mutex m_IntegrationMutex;
    Mutex m_ExplicitStreamMutex;
    bool m_IntegrationAllowed = false;
    NodePool m_PendingListPool{"Remapper pool"};
    NodePool m_PendingMapPool{"RemapperMap pool"};
    PendingList m_PendingList{PendingList::allocator_type(&m_PendingListPool)};
    PendingMap m_PendingMap{0, std::hash<int32_t>(), std::equal_to<int32_t>(), PendingMap::allocator_type(&m_PendingMapPool)};
    // The pending list's length, changed under the integration mutex. Entries are only added under
    // the main mutex too, so a main-mutex holder that sees 0 knows none of its objects is pending
    // and skips the integration look-up (and its lock) per object.
    std::atomic<int32_t> m_PendingCount{0};
    // Set when integration empties the pending list; the loading thread waits on it in
    // WaitUntilIntegrated instead of sleeping out its whole polling interval.
    std::mutex m_EmptiedMutex;
    std::condition_variable m_Emptied;
    bool m_EmptiedSignal = false;
    std::set<int32_t> m_LoadingSet;
    RangeReadSettings m_RangeReadSettings; // guarded by the main mutex
    std::atomic<int32_t> m_ObjectsReadInRanges{0};
    // IDs being read by ReadObjectOnMainThread with the reading thread, guarded by the integration
    // mutex. Such reads nest (a read loads what it references), so this is a short stack.
    MainThreadReads m_MainThreadReads;
};

// The three built-in resource file names, ASCII case ignored.
bool IsBuiltinResourceFile(const std::string& path);

// The process-wide manager: created at engine start, destroyed at shutdown.
AssetFileManager* CreateAssetFileManager();
AssetFileManager& GetAssetFileManager();
AssetFileManager* GetAssetFileManagerPtr();
void CleanupAssetFileManager();
