/*
 * Keeps a numbered stream for each registered path, opens the serialized file behind it when first
 * needed, and translates between references stored in files and instance IDs. A stored reference
 * is a file number plus a path ID: two tables per stream turn file numbers into stream numbers and
 * back, and the remapper pairs a stream and path ID with an instance ID. Streams, tables and
 * remapper share the main mutex; a second lock held with it is taken after it. Closing a file
 * keeps its stream number, so the file can be opened again under the same mappings.
 */
#include "Runtime/Serialization/AssetFileManager.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/PlayerAssetFileManager.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
AssetFileManager* s_AssetFileManager = nullptr;
constexpr uint32_t kFileCacheBlockSize = 7168;
constexpr uint32_t kPlayerCacheBlockCount = 2;

// Compares without regard to case. The remap list is sorted by this order, and the binary searches
// over it work only while insertion and lookup use the same one.
bool PathLess(const std::pair<std::string, std::string>& a, const std::string& path)
{
    return StrICmp(a.first.c_str(), path.c_str()) < 0;
}

// The global-manager loader's view of a file: (stored class ID, instance ID) of every object not
// marked destroyed. The loader holds the main mutex around the call.
bool ListObjectsInFile(const std::string& path, dynamic_array<GlobalManagerEntry>& result)
{
    // Appends to result without clearing it. True means that the file is open, even if it lists no
    // objects; false means that there is no manager or the file could not be opened.
    AssetFileManager* manager = s_AssetFileManager;
    if (manager == nullptr)
        return false;
    manager->Lock();
    SerializedFile* file = manager->GetSerializedFile(path);
    if (file != nullptr)
    {
        // The call above has already registered the path, so a lookup that adds nothing is enough
        // here.
        const int32_t stream = manager->InsertPathName(path, false);
        // Sized once: grown pair by pair, a level's worth of tables rehashes through the main
        // heap, and the blocks it leaves behind take a pool of their own.
        manager->GetRemapper().Reserve(stream, file->GetObjects().size());
        result.reserve(result.size() + file->GetObjects().size());
        for (const ObjectInfo& info : file->GetObjects())
        {
            if (info.isDestroyed == 0)
                result.push_back({info.classID, manager->GetRemapper().GetOrCreateInstanceID(stream, info.fileID)});
        }
    }
    manager->Unlock();
    return file != nullptr;
}

// Empties each slot after deleting its image, so a group can be freed again, as happens when a
// stream is closed and later reopened.
void FreeResourceImages(ResourceImageGroup& group)
{
    for (ResourceImage*& image : group.images)
    {
        KAVRA_DELETE(image, kMemResource);
        image = nullptr;
    }
}
} // namespace

// Compares the whole string, ignoring case: "Library/Kavra Default Resources" matches, while the
// same name behind a folder prefix does not. Callers therefore pass the path as registered, not
// the resolved absolute one.
bool IsBuiltinResourceFile(const std::string& path)
{
    static const char* const kNames[] = {"library/kavra default resources", "library/kavra_web_old",
                                         "library/kavra editor resources"};
    for (const char* name : kNames)
    {
        if (StrICmp(path.c_str(), name) == 0)
            return true;
    }
    return false;
}

AssetFileManager* CreateAssetFileManager()
{
    // The pointer need not be stored by the caller for the accessors below to work: the base
    // constructor registers the new object itself.
    return KAVRA_NEW(PlayerAssetFileManager, kMemManager)(kPlayerCacheBlockCount);
}

// Requires a living manager, since it dereferences the pointer unchecked. Code that may run before
// creation or after cleanup has to use the pointer variant and test for null.
AssetFileManager& GetAssetFileManager()
{
    return *s_AssetFileManager;
}

AssetFileManager* GetAssetFileManagerPtr()
{
    return s_AssetFileManager;
}

void CleanupAssetFileManager()
{
    AssetFileManager* manager = s_AssetFileManager;
    // The destructor resets the global pointer, so nothing is left to clear here.
    KAVRA_DELETE(manager, kMemManager);
}

AssetFileManager::AssetFileManager(uint32_t cacheBlockCount) : m_CacheBlockCount(cacheBlockCount)
{
    // From here on the accessors return this object, and the listing function installed at the end
    // finds it through the same pointer.
    s_AssetFileManager = this;
    SetInstalledAssetFileManager(this);
    // For comparing the two reads of one build.
    if (getenv("KAVRA_SERIAL_READ") != nullptr)
        m_RangeReadSettings.enabled = false;
    // Stored layouts of older builds read through these from the first file on.
    InitializeConvertingReaderTables();
    SetListFileObjectsFunction(ListObjectsInFile);
}

AssetFileManager::~AssetFileManager()
{
    {
        // The two blocks hold their locks one after the other, never both at once.
        MutexAutoLock lock(m_MainMutex);
        for (size_t i = 0; i < m_Streams.size(); ++i)
            CloseStream((int32_t)i);
    }
    {
        // Objects still pending were never registered: nobody else can reach them.
        MutexAutoLock lock(m_IntegrationMutex);
        for (ThreadLoadedObject& entry : m_PendingList)
        {
            if (entry.object != nullptr)
                Object::DestroyAndFree(entry.object);
        }
        m_PendingList.clear();
        m_PendingMap.clear();
    }
    // Each registration is withdrawn only if it still names this object; a manager constructed
    // later has replaced it and stays installed.
    if (GetInstalledAssetFileManager() == this)
        SetInstalledAssetFileManager(nullptr);
    if (s_AssetFileManager == this)
    {
        s_AssetFileManager = nullptr;
        SetListFileObjectsFunction(nullptr);
    }
}

// The three arrays are parallel and indexed by stream number, so they have to grow together.
void AssetFileManager::AddStream()
{
    m_Streams.emplace_back();
    m_StreamToReference.emplace_back();
    m_ReferenceToStream.emplace_back();
}

// --- Paths ---

void AssetFileManager::SetPathRemap(const std::string& path, const std::string& target)
{
    // Points at the entry or, if there is none, at the place that keeps the list sorted; the
    // insertion below uses it for that.
    std::vector<std::pair<std::string, std::string>>::iterator at =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, PathLess);
    const bool present = at != m_PathRemaps.end() && StrICmp(at->first.c_str(), path.c_str()) == 0;
    // An empty target means removal, and removing a path that has no remap does nothing.
    if (target.empty())
    {
        if (present)
            m_PathRemaps.erase(at);
        return;
    }
    if (!present)
        m_PathRemaps.insert(at, std::make_pair(path, target));
}

std::string AssetFileManager::RemapToAbsolutePath(const std::string& path) const
{
    std::vector<std::pair<std::string, std::string>>::const_iterator at =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, PathLess);
    // A remapped target is returned just as it was stored; only paths without a remap are made
    // absolute.
    if (at != m_PathRemaps.end() && StrICmp(at->first.c_str(), path.c_str()) == 0)
        return at->second;
    return PathToAbsolutePath(path);
}

// --- Reference tables ---

int32_t AssetFileManager::FindInTable(const ReferenceTable& table, int32_t key)
{
    // The table is sorted by key with each key present once. The result -1 stands for "not found",
    // which cannot be confused with a reference number, as those start at 0.
    ReferenceTable::const_iterator at = std::lower_bound(
        table.begin(), table.end(), key, [](const std::pair<int32_t, int32_t>& e, int32_t k) { return e.first < k; });
    return at != table.end() && at->first == key ? at->second : -1;
}

// Overwrites the value of an existing key, so for repeated keys the last call wins.
void AssetFileManager::SetInTable(ReferenceTable& table, int32_t key, int32_t value)
{
    ReferenceTable::iterator at = std::lower_bound(
        table.begin(), table.end(), key, [](const std::pair<int32_t, int32_t>& e, int32_t k) { return e.first < k; });
    if (at != table.end() && at->first == key)
        at->second = value;
    else
        table.insert(at, std::make_pair(key, value));
}

// Fills both directions for a file that has just been opened. File numbers count the externals
// from 1, with 0 for the file itself: the external at index 2 is stored as number 3. Each external
// is registered as a stream but not opened.
void AssetFileManager::BuildStreamFileTables(int32_t stream)
{
    SerializedFile* file = m_Streams[(size_t)stream].file;
    const std::vector<FileIdentifier>& externals = file->GetExternals();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const int32_t target = InsertPathName(externals[i].pathName, true);
        SetInTable(m_StreamToReference[(size_t)stream], target, (int32_t)i + 1);
        SetInTable(m_ReferenceToStream[(size_t)stream], (int32_t)i + 1, target);
    }
    // Written after the externals on purpose: if a file lists itself at index 1, its own stream is
    // first mapped to 2 and then to 0, the number for the file itself.
    SetInTable(m_StreamToReference[(size_t)stream], stream, 0);
    SetInTable(m_ReferenceToStream[(size_t)stream], 0, stream);
}

// --- Streams ---

AssetFileManager::StreamEntry& AssetFileManager::GetStream(int32_t stream, bool reportFailure)
{
    StreamEntry& entry = m_Streams[(size_t)stream];
    // An open file is returned at once; everything below runs only for a closed stream. On failure
    // the entry comes back with a null file, so callers must test it.
    if (entry.file != nullptr)
        return entry;
    const std::string path = GetPathName(stream);
    if (path.empty())
        return entry;
    const std::string resolved = RemapToAbsolutePath(path);
    if (!IsFileCreated(resolved))
    {
        if (reportFailure)
            NoteOpenFailure(entry, resolved, "the file does not exist");
        return entry;
    }
    // Judged by the registered path, since the built-in names are relative and would not match the
    // resolved one.
    const bool builtin = IsBuiltinResourceFile(path);

    // The images belong to the stream: read once per opening and freed when it closes.
    FreeResourceImages(entry.resourceImages);
    // Image files are optional companions: each kind is looked for under the resolved name with
    // its own extension, and a missing one leaves its slot null.
    for (int kind = 0; kind < kResourceImageKindCount; ++kind)
    {
        const std::string name = AppendPathNameExtension(resolved, ResourceImage::GetExtension(kind));
        if (IsFileCreated(name))
            entry.resourceImages.images[kind] =
                KAVRA_NEW(ResourceImage, kMemResource)(name, kind == kResourceImageStreamed);
    }

    SerializedFile* file = KAVRA_NEW(SerializedFile, kMemSerialization)();
    entry.file = file;
    if (!file->InitializeRead(resolved, entry.resourceImages, kFileCacheBlockSize, m_CacheBlockCount,
                              builtin ? (uint32_t)SerializedFileOptions::kBuiltinResources : 0u, 0))
    {
        // The reason is copied before the file that holds it is deleted.
        const std::string reason = file->GetOpenError().empty() ? "it is not a serialized file" : file->GetOpenError();
        KAVRA_DELETE(file, kMemSerialization);
        entry.file = nullptr;
        FreeResourceImages(entry.resourceImages);
        if (reportFailure)
            NoteOpenFailure(entry, resolved, reason);
        return entry;
    }
    // With the old reason gone, a later failure is logged again even if it has the same cause.
    entry.openFailure.clear();
    BuildStreamFileTables(stream);
    return entry;
}

// Every object of the file asks for it again: each reason is logged once, before whatever needed the
// file reports what it lacks.
void AssetFileManager::NoteOpenFailure(StreamEntry& entry, const std::string& resolved, const std::string& reason)
{
    // Only a repeat of the latest reason is silent. A file that is first missing and then
    // unreadable logs two messages.
    if (entry.openFailure == reason)
        return;
    entry.openFailure = reason;
    ErrorStringFormat("The serialized file '%s' could not be read: %s.", PathToAbsolutePath(resolved).c_str(),
                      reason.c_str());
}

// Returns an empty string for an unknown path as well as for a stream without a recorded failure,
// so empty does not mean that the file is open.
std::string AssetFileManager::GetOpenFailure(const std::string& path)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, false);
    return stream != -1 ? m_Streams[(size_t)stream].openFailure : std::string();
}

// Takes no lock itself; the callers here hold the main mutex. The pointer stays valid only until
// the stream is closed, so it should not be kept beyond the lock.
SerializedFile* AssetFileManager::GetSerializedFile(const std::string& path)
{
    return GetSerializedFileAtIndex(InsertPathName(path, true));
}

SerializedFile* AssetFileManager::GetSerializedFileAtIndex(int32_t stream, bool reportFailure)
{
    // Also catches the -1 that stands for an unregistered path.
    if (stream < 0 || (size_t)stream >= m_Streams.size())
        return nullptr;
    return GetStream(stream, reportFailure).file;
}

// Only looks: it neither registers the path nor opens the file.
bool AssetFileManager::IsStreamLoaded(const std::string& path)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, false);
    return stream != -1 && m_Streams[(size_t)stream].file != nullptr;
}

bool AssetFileManager::IsExplicitlyLoadedStream(const std::string& path)
{
    MutexAutoLock lock(m_ExplicitStreamMutex);
    return m_ExplicitStreams.count(path) != 0;
}

// Leaves the stream's slot and its remapper entries in place and drops only what came from the
// open file. The reference tables are among that, because they are rebuilt from the externals at
// the next opening.
void AssetFileManager::CloseStream(int32_t stream)
{
    StreamEntry& entry = m_Streams[(size_t)stream];
    // Destroying the file closes its handle and releases its lock.
    KAVRA_DELETE(entry.file, kMemSerialization);
    entry.file = nullptr;
    FreeResourceImages(entry.resourceImages);
    m_StreamToReference[(size_t)stream].clear();
    m_ReferenceToStream[(size_t)stream].clear();
}

// Shared last step of the explicit openings; the caller holds the main mutex and has already
// closed the old file. It takes over the file and always returns true, so callers can return its
// result directly.
bool AssetFileManager::FinishExplicitOpen(int32_t stream, SerializedFile* file, const std::string& path,
                                          bool explicitlyLoaded)
{
    m_Streams[(size_t)stream].file = file;
    m_Streams[(size_t)stream].openFailure.clear();
    if (explicitlyLoaded)
        file->SetExplicitlyLoaded(true);
    BuildStreamFileTables(stream);
    // Taken inside the main mutex, the same order as in the unload methods; reversing it in one
    // place could deadlock.
    MutexAutoLock lock(m_ExplicitStreamMutex);
    m_ExplicitStreams.insert(path);
    return true;
}

bool AssetFileManager::OpenExternalStream(const std::string& path, const std::string& fileSystemPath,
                                          uint32_t options, uint32_t byteOffset, bool logWhenOpen)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, true);
    if (stream == -1)
        return false;
    // The flag selects between two behaviours for an open stream: false refuses and keeps the
    // current file, true logs a message and goes on to replace it.
    if (m_Streams[(size_t)stream].file != nullptr)
    {
        if (!logWhenOpen)
            return false;
        ErrorString("Tryng to load a stream which is already loaded.");
    }
    // Checked before the old file is closed, so a missing replacement leaves the current file
    // open.
    if (!IsFileCreated(fileSystemPath))
        return false;
    // The old file goes first so that its handle and lock are not left behind.
    if (m_Streams[(size_t)stream].file != nullptr)
        CloseStream(stream);

    SerializedFile* file = KAVRA_NEW(SerializedFile, kMemSerialization)();
    if (!file->InitializeRead(fileSystemPath, ResourceImageGroup(), kFileCacheBlockSize, m_CacheBlockCount, options,
                              byteOffset))
    {
        // The file has not been put into the stream yet, so deleting it here leaves no pointer
        // behind.
        KAVRA_DELETE(file, kMemSerialization);
        return false;
    }
    return FinishExplicitOpen(stream, file, path, true);
}

bool AssetFileManager::LoadExternalStream(const std::string& path, const std::string& fileSystemPath)
{
    // Reads from offset 0 and replaces a file that is already open under this path.
    return OpenExternalStream(path, fileSystemPath, SerializedFileOptions::kSerializedFileRead, 0, true);
}

bool AssetFileManager::LoadExternalStreamAt(const std::string& path, const std::string& fileSystemPath,
                                            uint32_t options, uint32_t byteOffset)
{
    // Fails without a message when the path already has an open file.
    return OpenExternalStream(path, fileSystemPath, options, byteOffset, false);
}

bool AssetFileManager::LoadStreamFromMemory(const std::string& path, uint8_t* const* blocks, size_t blockCount,
                                            uint32_t byteOffset, uint32_t totalLength)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, true);
    if (stream == -1)
        return false;
    // Unlike the openings from disk, this replaces an open file without a message.
    if (m_Streams[(size_t)stream].file != nullptr)
        CloseStream(stream);
    const uint32_t options = IsBuiltinResourceFile(path)
                                 ? (SerializedFileOptions::kBuiltinResources | SerializedFileOptions::kSerializedFileRead)
                                 : SerializedFileOptions::kSerializedFileRead;
    SerializedFile* file = KAVRA_NEW(SerializedFile, kMemSerialization)();
    if (!file->InitializeRead(RemapToAbsolutePath(path), blocks, blockCount, totalLength, byteOffset, options))
    {
        KAVRA_DELETE(file, kMemSerialization);
        return false;
    }
    // Passes false because UnloadUnusedStreams already recognises files opened from memory and
    // needs no explicit mark on them.
    return FinishExplicitOpen(stream, file, path, false);
}

void AssetFileManager::UnloadStream(const std::string& path)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, false);
    // Unknown paths and closed streams are left alone.
    if (stream == -1 || m_Streams[(size_t)stream].file == nullptr)
        return;
    CloseStream(stream);
    MutexAutoLock explicitLock(m_ExplicitStreamMutex);
    m_ExplicitStreams.erase(path);
}

// Closes what can be reopened on demand by GetStream. Files from memory or opened explicitly stay,
// as a plain reopening from the registered path would not bring back the same source. With five
// open files, one from memory and one explicit, three are closed and two are counted as kept.
void AssetFileManager::UnloadUnusedStreams()
{
    MutexAutoLock lock(m_MainMutex);
    int kept = 0;
    int unloaded = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        SerializedFile* file = m_Streams[i].file;
        if (file == nullptr)
            continue;
        if (file->IsOpenedFromMemory() || file->IsExplicitlyLoaded())
        {
            ++kept;
            continue;
        }
        CloseStream((int32_t)i);
        ++unloaded;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  unloaded, kept, 0);
}

// Closes memory and explicitly loaded files too, which is why the set of explicit paths is emptied
// as well. Stream numbers and instance ID mappings survive.
void AssetFileManager::UnloadAllStreams()
{
    MutexAutoLock lock(m_MainMutex);
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        if (m_Streams[i].file != nullptr)
            CloseStream((int32_t)i);
    }
    MutexAutoLock explicitLock(m_ExplicitStreamMutex);
    m_ExplicitStreams.clear();
}

// --- References and instance IDs ---

int32_t AssetFileManager::GetInstanceIDFromPathAndFileID(const std::string& path, int32_t fileID)
{
    MutexAutoLock lock(m_MainMutex);
    // Registers the path if needed but does not open it, so an ID can be handed out for a file
    // that has never been read. 0 means that the path could not be registered.
    const int32_t stream = InsertPathName(path, true);
    if (stream == -1)
        return 0;
    return m_Remapper.GetOrCreateInstanceID(stream, fileID);
}

// Path ID 0 is the null reference and gives -1, whatever the file number. File number 0 means the
// stream itself, so (0, 5) read from stream 7 stays in stream 7, while (2, 5) goes to the stream
// of its second external.
int32_t AssetFileManager::ReferencedStream(int32_t stream, int32_t fileID, int32_t pathID) const
{
    if (pathID == 0 || stream < 0 || (size_t)stream >= m_Streams.size())
        return -1;
    return fileID != 0 ? FindInTable(m_ReferenceToStream[(size_t)stream], fileID) : stream;
}

// May create a new mapping in the remapper, so it must run under the main mutex. Null and
// unresolvable references become 0.
int32_t AssetFileManager::ReferenceToInstanceIDInStream(int32_t stream, int32_t fileID, int32_t pathID)
{
    const int32_t target = ReferencedStream(stream, fileID, pathID);
    return target != -1 ? m_Remapper.GetOrCreateInstanceID(target, pathID) : 0;
}

int32_t AssetFileManager::ReferenceToInstanceID(int32_t fileID, int32_t pathID)
{
    // A range thread must not take the main mutex: its holder is waiting for this very thread.
    if (RangeRead* range = CurrentRangeRead())
    {
        // The loading thread holds the mutex and waits for the ranges: the tables stay as they are.
        const int32_t target = ReferencedStream(range->stream, fileID, pathID);
        // No stop is needed, since the serial read gives 0 for such a reference too.
        if (target == -1)
            return 0;
        const int32_t found = m_Remapper.FindInstanceID(target, pathID);
        // A new pair (or its message) comes from the serial read, in file order.
        if (found == 0)
            range->stop = true;
        return found;
    }
    MutexAutoLock lock(m_MainMutex);
    // Resolves against the file on top of the active stack, so it depends on the caller being in
    // the middle of reading that file.
    return ReferenceToInstanceIDInStream(ActiveStream(), fileID, pathID);
}

// Both outputs are zeroed first, so each early return leaves a null reference.
void AssetFileManager::InstanceIDToReference(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (instanceID == 0)
        return;
    // Finding a reference may add an external to the open file, which a range thread must not do;
    // the stop flag hands the work to the serial read.
    if (RangeRead* range = CurrentRangeRead())
    {
        range->stop = true;
        return;
    }
    MutexAutoLock lock(m_MainMutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return;
    IdentifierToReference(identifier, fileID, pathID);
}

void AssetFileManager::IdentifierToReference(const SerializedObjectIdentifier& identifier, int32_t& fileID,
                                             int32_t& pathID)
{
    fileID = 0;
    pathID = 0;
    const int32_t stream = ActiveStream();
    // Only meaningful while an object of an open file is read or written.
    if (stream == -1 || m_Streams[(size_t)stream].file == nullptr)
        return;
    // Finds 0 for an object of the same file and the external's number for a file already listed.
    const int32_t known = FindInTable(m_StreamToReference[(size_t)stream], identifier.serializedFileIndex);
    if (known != -1)
    {
        fileID = known;
        pathID = identifier.fileID;
        return;
    }
    SerializedFile* file = m_Streams[(size_t)stream].file;
    FileIdentifier external;
    external.pathName = GetPathName(identifier.serializedFileIndex);
    file->AddExternalRef(external);
    // The reference is the number of externals after the addition: with two present the new one
    // becomes 3, in line with the numbering used when the tables are built. Both tables are
    // updated so that the next lookup finds it.
    const int32_t reference = (int32_t)file->GetExternals().size();
    SetInTable(m_StreamToReference[(size_t)stream], identifier.serializedFileIndex, reference);
    SetInTable(m_ReferenceToStream[(size_t)stream], reference, identifier.serializedFileIndex);
    fileID = reference;
    pathID = identifier.fileID;
}

bool AssetFileManager::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier)
{
    MutexAutoLock lock(m_MainMutex);
    if (m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return true;
    // Overwrites the output on failure, so callers see stream -1 instead of leftovers.
    identifier = SerializedObjectIdentifier(-1, 0);
    return false;
}

// An ID counts as persistent when the remapper knows it; the file behind it is not opened or
// checked.
bool AssetFileManager::IsInstanceIDPersistent(int32_t instanceID)
{
    SerializedObjectIdentifier identifier;
    return InstanceIDToIdentifier(instanceID, identifier);
}

bool AssetFileManager::ClearInstanceIDMapping(const std::string& path)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, false);
    if (stream == -1)
        return false;
    std::vector<int32_t> removed;
    // The list of removed IDs is required by the remapper and dropped here.
    m_Remapper.RemoveCompleteSerializedFileIndex(stream, removed);
    return true;
}

// The remapper reports the dropped IDs through removed. An unknown path leaves that list
// untouched.
void AssetFileManager::ClearInstanceIDMappingUnless(const std::string& path, bool (*keep)(int32_t instanceID, Object* object),
                                                    std::vector<int32_t>& removed, Remapper::ObjectLookup lookup,
                                                    void* context)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, false);
    if (stream != -1)
        m_Remapper.RemoveSerializedFileIndexUnless(stream, keep, removed, lookup, context);
}

void AssetFileManager::CollectObjectsOfStream(const std::string& path, std::set<int32_t>& out)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, false);
    if (stream != -1)
        m_Remapper.GetAllInstanceIDs(stream, out);
}

bool AssetFileManager::ForgetStreamMappings(const std::string& path)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, false);
    if (stream == -1)
        return false;
    // The persistent flags change in the same visit, under the creation lock (taken after this
    // manager's, as loading takes them).
    std::vector<int32_t> removed;
    // Taken second, after the main mutex. Taking the two the other way round could deadlock with a
    // thread that is loading.
    LockObjectCreation();
    m_Remapper.RemoveSerializedFileIndexUnless(
        stream,
        [](int32_t, Object* object) {
            if (object != nullptr)
                object->SetPersistent(false);
            // Answers "do not keep" for each object, so all mappings of the stream go and the
            // callback serves only to clear the flags.
            return false;
        },
        removed);
    UnlockObjectCreation();
    return true;
}

void AssetFileManager::RaisePersistentIDFloor()
{
    m_Remapper.RaiseHighestInstanceID();
    Object::AdvanceRuntimeInstanceIDCounter();
}

AssetFileManagerInterface::ReadingContext AssetFileManager::GetReadingContext()
{
    // The active stack and the reservation belong to the serial read, so a range thread gets a
    // default context and gives up its result.
    if (RangeRead* range = CurrentRangeRead())
    {
        range->stop = true;
        return ReadingContext();
    }
    // The reading thread holds the main mutex for its whole read, so the top is its file.
    MutexAutoLock lock(m_MainMutex);
    ReadingContext context;
    context.stream = ActiveStream();
    // Copied by value so that the context can be reinstated later, after the remapper has moved on
    // to another reservation.
    const Remapper::Preallocation reserved = m_Remapper.GetPreallocation();
    context.reservedStream = reserved.stream;
    context.reservedStart = reserved.start;
    context.reservedEnd = reserved.end;
    context.reservedHighestFileID = reserved.highestFileID;
    return context;
}

// Locks the main mutex and leaves it locked until EndReadingContext, which must be called on the
// same thread. Pairs may be nested, as each one saves the reservation it replaces.
void AssetFileManager::BeginReadingContext(const ReadingContext& context)
{
    // The pair's end is skipped as well: the range's read is thrown away.
    if (RangeRead* range = CurrentRangeRead())
    {
        range->stop = true;
        return;
    }
    m_MainMutex.Lock();
    m_ActiveFiles.push_back(context.stream);
    // Saved before the next call overwrites it.
    m_ReplacedPreallocations.push_back(m_Remapper.GetPreallocation());
    m_Remapper.SetPreallocation(
        {context.reservedStream, context.reservedStart, context.reservedEnd, context.reservedHighestFileID});
}

void AssetFileManager::EndReadingContext()
{
    // The matching begin neither locked nor pushed anything on a range thread, so there is nothing
    // to undo.
    if (CurrentRangeRead() != nullptr)
        return;
    if (!m_ReplacedPreallocations.empty())
    {
        m_Remapper.SetPreallocation(m_ReplacedPreallocations.back());
        m_ReplacedPreallocations.pop_back();
    }
    if (!m_ActiveFiles.empty())
        m_ActiveFiles.pop_back();
    // Unlocked last, because both stacks and the reservation are still changed above.
    m_MainMutex.Unlock();
}

// --- Stored objects ---

int32_t AssetFileManager::GetClassIDAtPath(const std::string& path, int32_t fileID)
{
    MutexAutoLock lock(m_MainMutex);
    SerializedFile* file = GetSerializedFile(path);
    // Gives -1 both for a file that cannot be opened and for an object that it does not contain.
    // Asking may open the file.
    if (file == nullptr || !file->IsAvailable(fileID))
        return -1;
    return file->GetClassIDForFileID(fileID);
}

// Tries the cheap answers first: objects already loaded or being loaded count as available without
// a look at their file. Otherwise the mapping, the file and the class must all hold up.
bool AssetFileManager::IsObjectAvailable(int32_t instanceID)
{
    MutexAutoLock lock(m_MainMutex);
    {
        // Held in its own block, so it is released before the file is opened below.
        MutexAutoLock integration(m_IntegrationMutex);
        if (m_PendingMap.count(instanceID) != 0 || m_LoadingSet.count(instanceID) != 0)
            return true;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier) || identifier.serializedFileIndex == -1)
        return false;
    SerializedFile* file = GetSerializedFileAtIndex(identifier.serializedFileIndex);
    if (file == nullptr || !file->IsAvailable(identifier.fileID))
        return false;
    const Object::ClassRecord* record = Object::ClassIDToClassRecord(file->GetClassIDForFileID(identifier.fileID));
    // An object whose class is unknown or abstract cannot be created, so it counts as unavailable
    // even though the file contains it.
    return record != nullptr && !record->isAbstract;
}

// Opens nothing and adds nothing to the set for an unknown path.
void AssetFileManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int32_t>& out)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, false);
    if (stream != -1)
        m_Remapper.GetLoadedInstanceIDs(stream, out);
}

void AssetFileManager::MakeObjectUnpersistent(int32_t instanceID, int32_t mode)
{
    Object* live = Object::LockedIDToPointer(instanceID);
    // Returns only for a live object that is already not persistent. An ID without a live object
    // goes on, as its mapping still has to be removed.
    if (live != nullptr && !live->IsPersistent())
        return;
    MutexAutoLock lock(m_MainMutex);
    // Mode 1 also marks the object as destroyed in its file; other modes only cut the link. This
    // comes before the removal below, which deletes the mapping that leads to the file.
    if (mode == 1)
    {
        SerializedObjectIdentifier identifier;
        if (m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        {
            // Only marks the object gone in its file: a file that is not there has nothing to mark.
            SerializedFile* file = GetSerializedFileAtIndex(identifier.serializedFileIndex, false);
            if (file != nullptr)
                file->DestroyObject(identifier.fileID);
        }
    }
    m_Remapper.Remove(instanceID);
    if (live != nullptr)
        live->SetPersistent(false);
}
