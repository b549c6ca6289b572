/*
 * Turns a package of serialized files, read from disk or from a decoded web stream, into a live
 * AssetBundle, and takes it apart again. Both load paths read a directory of names, refuse names
 * that repeat or belong to the game, register each file with the asset-file manager under its
 * lock, then meet in InitializeAssetBundleObject, which finds or makes the bundle object and
 * checks its hashes. Unload works from the names kept by the stream, the cache list or the file
 * list, so one must be attached before it runs. AssetBundleCreateRequest wraps the stream path for
 * a memory block: it waits for decoding on the preload thread and builds the bundle on the main
 * thread.
 */
#include "Runtime/Player/AssetBundleLoading.h"

#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Foundation/File.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/WebStream.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
// Bytes read before the header's own size is known. With the signature "KavraRaw" the texts start
// at byte 13 and the four words after them take 16, so the two texts and their terminators must
// fit in the remaining 14 bytes.
constexpr uint32_t kFixedHeaderBytes = 43;
const char kStoredSignature[] = "KavraRaw";
const char kNotValidBundle[] = "The kavra3d file is not a valid asset bundle.";
const char kHeaderReadError[] = "Error while reading asset bundle header!";

// Case-sensitive, unlike the level look-up in NamesBuiltLevel. A package read from disk is judged
// by its first entry alone; the web stream test also accepts a level name in second place.
bool HasBundlePrefix(const std::string& name)
{
    return BeginsWith(name, "BuildPlayer-") || BeginsWith(name, "CustomAssetBundle") || BeginsWith(name, "CAB");
}

// Big-endian words and NUL-terminated texts from [data, data + size), every step bounded.
struct HeaderReader
{
    // Borrowed, not owned: the buffer must outlive the reader.
    const uint8_t* data;
    uint64_t size;
    // Moves forward only when a read succeeds, so after a failed read it still stands at the field
    // that did not fit.
    uint64_t position;

    bool Word(uint32_t& value)
    {
        // The sum is 64-bit, so it can't wrap for the small buffers used here. With size 43, a
        // word at position 39 still fits and one at 40 is refused.
        if (position + 4 > size)
            return false;
        const uint8_t* p = data + position;
        value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        position += 4;
        return true;
    }
    bool Text(std::string& text)
    {
        // Keeps size - position from wrapping below when the reader already stands at the end.
        if (position >= size)
            return false;
        // The terminator must lie inside the buffer. A text that runs to the end without one is
        // refused rather than cut.
        const void* nul = std::memchr(data + position, 0, size_t(size - position));
        if (nul == nullptr)
            return false;
        const uint64_t end = uint64_t(static_cast<const uint8_t*>(nul) - data);
        text.assign(reinterpret_cast<const char*>(data + position), size_t(end - position));
        // Steps over the terminator, so an empty text succeeds and uses up one byte.
        position = end + 1;
        return true;
    }
};

bool IsDigits(const std::string& text, size_t begin, size_t end)
{
    // An empty range is not a number: plain "level" or "sharedassets.assets" is therefore not
    // taken for a build file.
    if (begin >= end)
        return false;
    for (size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// The names a level build writes into the data folder, whether present or not.
bool IsBuildFileName(const std::string& lowered)
{
    if (lowered == "maindata" || lowered == "resources.assets")
        return true;
    // The digits start after the five letters of "level": "level12" matches, "level1a" does not.
    if (BeginsWith(lowered, "level") && IsDigits(lowered, 5, lowered.size()))
        return true;
    const std::string suffix = ".assets";
    // The number lies between the 12 letters of the prefix and the suffix. "sharedassets0.assets"
    // has 20 characters, so the range tested is [12, 13), the single digit 0.
    if (BeginsWith(lowered, "sharedassets") && lowered.size() > suffix.size() &&
        lowered.compare(lowered.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        IsDigits(lowered, 12, lowered.size() - suffix.size()))
        return true;
    return false;
}

// True when the name would stand for a level of the running game, either the level file or its
// shared assets. "BuildPlayer-Foo" and "BuildPlayer-Foo.sharedassets" both ask the build settings
// for "Foo".
bool NamesBuiltLevel(const std::string& name)
{
    if (!BeginsWithCaseInsensitive(name, "BuildPlayer-"))
        return false;
    std::string level = name.substr(std::strlen("BuildPlayer-"));
    const std::string shared = ".sharedassets";
    const std::string lowered = ToLowerAssetBundleName(level);
    // Lowering keeps the length, so a position found in the lowered copy is valid in the original,
    // whose case is kept for the level look-up. A level part that is nothing but the suffix is
    // left whole.
    if (lowered.size() > shared.size() && lowered.compare(lowered.size() - shared.size(), shared.size(), shared) == 0)
        level.resize(level.size() - shared.size());
    BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings no name counts as a level.
    return build != nullptr && !level.empty() && build->GetLevelIndex(level) != -1;
}

// The data folder's entries, lowered: the asset-file manager ignores ASCII case, the file system
// may not. Listed once per package.
std::set<std::string> LoweredDataFolderEntries()
{
    std::set<std::string> lowered;
    const std::string folder = GetCurrentDirectory();
    std::set<std::string> entries;
    // A folder that can't be listed gives an empty set; IsGameOwned then still has its fixed names
    // and the direct path tests.
    if (folder.empty() || !GetFolderContentsAtPath(folder, entries))
        return lowered;
    for (const std::string& entry : entries)
        lowered.insert(ToLowerAssetBundleName(GetLastPathNameComponent(entry)));
    return lowered;
}

// Tells whether registering the name could hide something the game itself loads. The caller passes
// the folder listing so that a package with many files doesn't list the folder for each one.
bool IsGameOwned(const std::string& name, const std::set<std::string>& dataFolder)
{
    // Empty names and names with a separator are counted as owned so that callers refuse them: a
    // registered name must be a plain file name that can't point into another folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return true;
    const std::string lowered = ToLowerAssetBundleName(name);
    // These names are reserved even when no such file is in the data folder, so they are tested
    // before the disk is asked.
    if (IsBuildFileName(lowered) || IsBuiltinResourceFile(name) || NamesBuiltLevel(name))
        return true;
    // Hidden names are not listed: the path itself is asked too.
    return dataFolder.count(lowered) != 0 || IsFileCreated(PathToAbsolutePath(name)) ||
           IsDirectoryCreated(PathToAbsolutePath(name));
}

// Refuses a list that names a file twice or a file of the game; logs why.
bool CheckRegisteredNames(const std::vector<std::string>& names, const std::string& bundleName)
{
    std::set<std::string> seen;
    const std::set<std::string> dataFolder = LoweredDataFolderEntries();
    for (const std::string& name : names)
    {
        // Compared with ASCII case lowered, as the asset-file manager ignores it: "CAB-a" and
        // "cab-a" are a duplicate, though a case-sensitive file system could hold both.
        if (!seen.insert(ToLowerAssetBundleName(name)).second)
        {
            ErrorStringFormat("The asset bundle '%s' can't be loaded because it names the file '%s' twice.",
                              bundleName.c_str(), name.c_str());
            return false;
        }
        if (IsGameOwned(name, dataFolder))
        {
            ErrorStringFormat("The asset bundle '%s' can't be loaded because its file '%s' would replace a file or "
                              "level of the game.",
                              bundleName.c_str(), name.c_str());
            return false;
        }
    }
    return true;
}

// The files registered before a failure go again, so a failed package leaves nothing behind.
void UnregisterFiles(AssetFileManager& files, const std::vector<std::string>& names)
{
    // The mappings go before the stream they refer to, the same order that unloading a bundle
    // keeps.
    for (const std::string& name : names)
    {
        files.ForgetStreamMappings(name);
        files.UnloadStream(name);
    }
}

// Destroys the loaded objects of one file except the bundle itself (destroyed last by the caller),
// then forgets the file's mappings.
void UnloadAllObjectsOfFile(AssetFileManager& files, const std::string& name, int32_t keepInstanceID)
{
    std::set<int32_t> ids;
    files.CollectObjectsOfStream(name, ids);
    // Components that a load's consistency check gave the file's game objects (a missing
    // transform) belong to no file: they go with their game object instead of outliving it.
    std::vector<int32_t> added;
    // The extra components are gathered before anything is destroyed, because they are found
    // through their game objects, which must still be in memory.
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointerNoLoad(id);
        if (object == nullptr || object->GetClassID() != ClassID_GameObject)
            continue;
        for (const ComponentPair& pair : static_cast<GameObject*>(object)->GetComponentContainerInternal())
        {
            // A component counts as added when its reference is set, this file doesn't list it and
            // it is not persistent. One that is persistent belongs to a file and is left to that
            // file.
            const int32_t component = pair.component.GetInstanceID();
            if (component != 0 && ids.count(component) == 0 && !files.IsInstanceIDPersistent(component))
                added.push_back(component);
        }
    }
    // Merged after the walk, since the loop above is still iterating over the same set.
    ids.insert(added.begin(), added.end());
    // File lock first, then the object creation lock; they are released in the opposite order.
    // Code added here that takes both should keep this order to avoid a deadlock.
    files.Lock();
    LockObjectCreation();
    for (int32_t id : ids)
    {
        if (id == keepInstanceID)
            continue;
        // An ID may have no object in memory. The look-up that does not load skips it, so nothing
        // is read from the file just to be destroyed.
        if (Object::IDToPointerNoLoad(id) != nullptr)
            DeleteLoadedObjectByID(id);
    }
    UnlockObjectCreation();
    files.Unlock();
    files.ForgetStreamMappings(name);
}

// --- Web streams ---

// The bundle keeps one reference on the stream whose files it registered, and the stream records
// its bundle.
void AttachWebStreamToAssetBundle(AssetBundle& bundle, WebStream& stream)
{
    // SetWebStream takes over a reference, so one is taken for it first. Without this the bundle
    // would later give back the reference that belongs to the caller.
    stream.Retain();
    bundle.SetWebStream(&stream);
    stream.SetAssetBundleInstanceID(bundle.GetInstanceID());
}

// The names of the files a stream keeps in memory, with one reference on the stream taken so that
// its blocks outlive the files; false when the bundle has no such stream.
bool CollectWebStreamFileNames(const AssetBundle& bundle, std::vector<std::string>& names, WebStream*& retained)
{
    // On a false return no reference has been taken and the names are untouched, so the caller can
    // fill them from another list and has nothing to release.
    retained = nullptr;
    WebStream* stream = bundle.GetWebStream();
    WebStreamDecompressor* decompressor = stream != nullptr ? stream->GetDecompressor() : nullptr;
    if (decompressor == nullptr || !decompressor->IsMemoryKind())
        return false;
    for (const WebStreamDirectoryEntry& entry : decompressor->CopyDirectory())
        names.push_back(entry.name);
    stream->Retain();
    retained = stream;
    return true;
}

void ReleaseWebStreamReference(WebStream& stream)
{
    stream.Release();
}

bool IsValidWebStreamDirectory(const std::vector<WebStreamDirectoryEntry>& directory)
{
    // Guards the indexing below.
    if (directory.empty())
        return false;
    // A level package may carry its level name in the first or second entry; the other two
    // prefixes count in the first entry only.
    return BeginsWith(directory[0].name, "BuildPlayer-") ||
           (directory.size() >= 2 && BeginsWith(directory[1].name, "BuildPlayer-")) ||
           BeginsWith(directory[0].name, "CustomAssetBundle") || BeginsWith(directory[0].name, "CAB");
}
} // namespace

// Lists the data folder on each call. For a whole list of names, CheckRegisteredNames lists it
// once.
bool IsGameOwnedFileName(const std::string& name)
{
    return IsGameOwned(name, LoweredDataFolderEntries());
}

// Reads the package in three steps, each bounded by the one before: the fixed part, the full
// header whose size the fixed part gives, then the directory behind it. The object manager is
// touched only after the names have passed, so earlier refusals have nothing to undo. Null on any
// failure; a file that can't be opened is not reported here.
AssetBundle* LoadAssetBundleFromFile(const std::string& path)
{
    File file;
    if (!file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
        return nullptr;
    const int64_t fileLength = file.GetFileLength();

    uint8_t fixed[kFixedHeaderBytes];
    if (file.ReadAt(0, fixed, kFixedHeaderBytes) != kFixedHeaderBytes)
    {
        ErrorString(kHeaderReadError);
        return nullptr;
    }
    // A header whose fields run out of its own bounds is refused without a message; only a file too
    // short to hold the fixed part, or shorter than the header it declares, is reported.
    const void* nul = std::memchr(fixed, 0, kFixedHeaderBytes);
    // No terminator within the fixed part means no signature to compare or print.
    if (nul == nullptr)
        return nullptr;
    const std::string signature(reinterpret_cast<const char*>(fixed), static_cast<const uint8_t*>(nul) - fixed);
    if (signature != kStoredSignature)
    {
        ErrorStringFormat("This asset bundle was not created with UncompressedAssetBundle flag, expected id "
                          "'KavraRaw', got '%s'",
                          signature.c_str());
        return nullptr;
    }
    // Starts behind the signature, its terminator and one four-byte field that is skipped: 8 + 1 +
    // 4 = 13 for "KavraRaw".
    HeaderReader fixedReader{fixed, kFixedHeaderBytes, signature.size() + 1 + 4};
    std::string firstText;
    std::string secondText;
    uint32_t word = 0;
    uint32_t headerSize = 0;
    uint32_t levelsBeforeStart = 0;
    uint32_t levelCount = 0;
    if (!fixedReader.Text(firstText) || !fixedReader.Text(secondText) || !fixedReader.Word(word) ||
        !fixedReader.Word(headerSize) || !fixedReader.Word(levelsBeforeStart) || !fixedReader.Word(levelCount))
        return nullptr;
    // The level table and the two words after it lie within the declared header, which lies within
    // the file and a sane size: checked in 64 bits before anything is allocated.
    const uint64_t levelTableEnd = fixedReader.position + uint64_t(levelCount) * 8 + 8;
    // Two five-character texts leave the reader at 13 + 6 + 6 + 16 = 41. One level then makes the
    // end 41 + 8 + 8 = 57, and a declared header of 56 bytes is refused. The product is 64-bit, so
    // a huge level count can't wrap to a small end.
    if (levelTableEnd > headerSize)
        return nullptr;
    if (headerSize > kMaxAssetBundleHeaderSize || uint64_t(headerSize) > uint64_t(fileLength))
    {
        ErrorString(kHeaderReadError);
        return nullptr;
    }
    // Read again from offset 0, so positions found in the fixed part also hold in this buffer.
    std::vector<uint8_t> header(headerSize);
    if (file.ReadAt(0, header.data(), headerSize) != int64_t(headerSize))
    {
        ErrorString(kHeaderReadError);
        return nullptr;
    }
    // Jumps over the level table to the two words behind it; in the example above that is byte 49.
    HeaderReader headerReader{header.data(), headerSize, levelTableEnd - 8};
    uint32_t completeFileSize = 0;
    uint32_t directorySize = 0;
    if (!headerReader.Word(completeFileSize) || !headerReader.Word(directorySize))
    {
        ErrorString(kHeaderReadError);
        return nullptr;
    }
    // The limit caps the allocation below, and the 64-bit sum keeps two large sizes from wrapping
    // past the file length test.
    if (directorySize > kMaxAssetBundleDirectorySize ||
        uint64_t(headerSize) + uint64_t(directorySize) > uint64_t(fileLength))
    {
        ErrorString("Failed to parsed asset bundle header");
        return nullptr;
    }
    std::vector<uint8_t> directory(directorySize);
    const int64_t directoryRead = directorySize == 0 ? 0 : file.ReadAt(headerSize, directory.data(), directorySize);
    // Header and directory are now in memory. The entries are registered by path and offset below,
    // so this handle is not needed for them.
    file.Close();
    if (directoryRead != int64_t(directorySize))
    {
        ErrorString("Failed to parsed asset bundle header");
        return nullptr;
    }
    std::vector<AssetBundleFileEntry> entries;
    if (!ParseAssetBundleDirectory(entries, directory.data(), directory.data() + directory.size(), headerSize,
                                   uint64_t(fileLength)))
        return nullptr;
    // The first entry decides: it is also the file in which the bundle's description is looked
    // for.
    if (entries.empty() || !HasBundlePrefix(entries[0].name))
    {
        ErrorString(kNotValidBundle);
        return nullptr;
    }
    std::vector<std::string> names;
    for (const AssetBundleFileEntry& entry : entries)
        names.push_back(entry.name);
    if (!CheckRegisteredNames(names, path))
        return nullptr;

    if (GetAssetFileManagerPtr() == nullptr)
        return nullptr;
    AssetFileManager& files = GetAssetFileManager();
    const std::string fileSystemPath = PathToAbsolutePath(path);
    // Held from the clash test through the last registration, so no other thread holding this lock
    // can register one of the names in between. Each early return has to unlock by hand.
    files.Lock();
    // Every name is tested before the first is registered, so a clash leaves nothing to take back.
    for (const std::string& name : names)
    {
        if (files.IsStreamLoaded(name))
        {
            files.Unlock();
            ErrorStringFormat("The asset bundle '%s' can't be loaded because another asset bundle with the same files "
                              "are already loaded.",
                              path.c_str());
            return nullptr;
        }
    }
    std::vector<std::string> opened;
    for (const AssetBundleFileEntry& entry : entries)
    {
        if (!files.LoadExternalStreamAt(entry.name, fileSystemPath, SerializedFileOptions::kSerializedFileRead,
                                        entry.offset))
        {
            // Holds just the entries that succeeded; the one that failed was not added.
            UnregisterFiles(files, opened);
            files.Unlock();
            ErrorStringFormat("The asset bundle '%s' can't be loaded because it was not built with the right version "
                              "or build target.",
                              path.c_str());
            return nullptr;
        }
        opened.push_back(entry.name);
    }
    files.Unlock();
    // Given to the bundle, which frees it. The names were copied earlier, so names[0] is still
    // good after the entries are moved out. Unload reads this list to learn which files to close.
    std::vector<AssetBundleFileEntry>* list = KAVRA_NEW(std::vector<AssetBundleFileEntry>, kMemFile)(std::move(entries));
    return InitializeAssetBundleObject(names[0], path, list, nullptr, true);
}

// The stream must already be decoded far enough to have its directory. The caller keeps its own
// reference; the bundle takes another when it is attached. A null stream or one without a
// decompressor gives null without a message.
AssetBundle* LoadAssetBundleFromWebStream(const std::string& bundleName, WebStream* stream, bool checkCompatibility)
{
    WebStreamDecompressor* decompressor = stream != nullptr ? stream->GetDecompressor() : nullptr;
    if (decompressor == nullptr || GetAssetFileManagerPtr() == nullptr)
        return nullptr;
    const std::vector<WebStreamDirectoryEntry> directory = decompressor->CopyDirectory();
    // A second request for the same stream gets the living bundle.
    if (!directory.empty())
    {
        // Tested before the names, because the files of the living bundle are still registered and
        // would fail the clash test below. The compatibility check is not repeated for it.
        if (AssetBundle* existing = InstanceIDToAssetBundle(stream->GetAssetBundleInstanceID()))
            return existing;
    }
    if (!IsValidWebStreamDirectory(directory))
    {
        ErrorString(kNotValidBundle);
        return nullptr;
    }
    std::vector<std::string> names;
    for (const WebStreamDirectoryEntry& entry : directory)
        names.push_back(entry.name);
    if (!CheckRegisteredNames(names, bundleName))
        return nullptr;

    AssetFileManager& files = GetAssetFileManager();
    files.Lock();
    for (const std::string& name : names)
    {
        if (files.IsStreamLoaded(name))
        {
            files.Unlock();
            ErrorStringFormat("The asset bundle '%s' can't be loaded because another asset bundle with the same files "
                              "are already loaded",
                              bundleName.c_str());
            return nullptr;
        }
    }
    // Each file reads the decoded blocks up to its own end, never into the next file.
    std::vector<std::string> opened;
    for (const WebStreamDirectoryEntry& entry : directory)
    {
        // The files read straight from the decompressor's blocks, which is why the bundle has to
        // hold the stream while they are open. A decompressor of another kind fails at the first
        // entry, with nothing registered yet.
        if (!decompressor->IsMemoryKind() ||
            !files.LoadStreamFromMemory(entry.name, decompressor->GetBlocks(), decompressor->GetBlockCount(),
                                        entry.start, entry.end))
        {
            UnregisterFiles(files, opened);
            files.Unlock();
            ErrorStringFormat("The asset bundle '%s' can't be loaded because it was not built with the right version "
                              "or build target.",
                              bundleName.c_str());
            return nullptr;
        }
        opened.push_back(entry.name);
    }
    files.Unlock();
    return InitializeAssetBundleObject(names[0], bundleName, nullptr, stream, checkCompatibility);
}

// Expects the package's files to be registered already. Takes ownership of fileList, which may be
// null, and a new reference on stream, which may be null too. The result is the bundle, or null
// after a failed check, in which case the files have been unregistered again.
AssetBundle* InitializeAssetBundleObject(const std::string& firstFileName, const std::string& bundleName,
                                         std::vector<AssetBundleFileEntry>* fileList, WebStream* stream,
                                         bool checkCompatibility)
{
    AssetFileManager& files = GetAssetFileManager();
    AssetBundle* bundle = nullptr;
    int32_t localID = 0;
    // The description is looked for as object 1 and then object 2 of the first file; when both are
    // bundles, 1 wins.
    if (files.GetClassIDAtPath(firstFileName, 1) == ClassID_AssetBundle)
        localID = 1;
    else if (files.GetClassIDAtPath(firstFileName, 2) == ClassID_AssetBundle)
        localID = 2;
    if (localID != 0)
        bundle = InstanceIDToAssetBundle(files.GetInstanceIDFromPathAndFileID(firstFileName, localID));
    if (bundle == nullptr)
    {
        // A package without its description: usable only with the check off.
        bundle = static_cast<AssetBundle*>(
            Object::AllocateAndAssignInstanceID(AssetBundle::Factory(kMemBaseObject, kCreateObjectDefault)));
        bundle->Reset();
        bundle->PostLoad(4);
        // Zero fails the last test of CheckCompatibility, which is how a made-up bundle is refused
        // when the check is on. The member's default of 1 would let it through.
        bundle->m_RuntimeCompatibility = 0;
    }
    // The list and the stream are attached before the check, because Unload gets the file names
    // from them when the check fails.
    bundle->SetBundleFileList(fileList);
    if (stream != nullptr)
        AttachWebStreamToAssetBundle(*bundle, *stream);
    std::string error;
    if (checkCompatibility && !AssetBundle::CheckCompatibility(*bundle, bundleName, error))
    {
        ErrorString(error.c_str());
        // Destroys the bundle, so the pointer must not be used after this.
        AssetBundle::Unload(*bundle, true);
        return nullptr;
    }
    return bundle;
}

// Compares script hashes, then class hashes, then the runtime flag, and stops at the first group
// that fails. Within a group each mismatch is logged before the group fails, so one attempt shows
// them together. The error text is empty on success.
bool AssetBundle::CheckCompatibility(const AssetBundle& bundle, const std::string& bundleName, std::string& error)
{
    error.clear();
    bool failed = false;
    MonoManager* scripts = GetMonoManagerPtr();
    for (const AssetBundleScriptInfo& info : bundle.m_ScriptCompatibility)
    {
        MonoScript* script = scripts != nullptr ? scripts->FindScriptByClassName(info.className.c_str(),
                                                                                  info.nameSpace.c_str(),
                                                                                  info.assemblyName.c_str())
                                                : nullptr;
        // A script the running game doesn't have is no mismatch: only one that exists with another
        // hash fails the bundle.
        if (script == nullptr || script->GetPropertiesHash() == info.hash)
            continue;
        const std::string qualified = script->GetNameSpace().empty()
                                          ? script->GetScriptClassName()
                                          : script->GetNameSpace() + "." + script->GetScriptClassName();
        WarningStringFormat("AssetBundle loading failed because the %s script serialization hash does not match. "
                            "Supported: %08x, loading: %08x\n",
                            qualified.c_str(), script->GetPropertiesHash(), info.hash);
        failed = true;
    }
    if (failed)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it references scripts that are not "
                             "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                             bundleName.c_str());
        return false;
    }
    BuildSettings* build = GetBuildSettingsPtr();
    for (const std::pair<int32_t, uint32_t>& entry : bundle.m_ClassCompatibility)
    {
        // Zero stands for nothing to compare with, either because there are no build settings or
        // because they give no hash for the class; such entries pass.
        const uint32_t hash = build != nullptr ? build->GetRuntimeClassHash(entry.first) : 0;
        if (hash == 0 || hash == entry.second)
            continue;
        const char* className = Object::ClassIDToString(entry.first);
        // The class name may be null, and a null must not reach %s.
        WarningStringFormat("AssetBundle loading failed because the %s class serialization hash does not match. "
                            "Supported: %08x, loading: %08x\n",
                            className != nullptr ? className : "", hash, entry.second);
        failed = true;
    }
    if (failed)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it contains run-time classes of "
                             "incompatible version. Rebuild the AssetBundle to fix this error.",
                             bundleName.c_str());
        return false;
    }
    if (bundle.m_RuntimeCompatibility == 0)
    {
        error = FormatString("The asset bundle '%s' could not be loaded because it is not compatible with this newer "
                             "version of the Kavra runtime. Rebuild the AssetBundle to fix this error.",
                             bundleName.c_str());
        return false;
    }
    return true;
}

// Closes the package's files and destroys the bundle object. With the flag set, the objects loaded
// from those files are destroyed too; without it they stay and only the files' mappings are
// forgotten. The loading lock is held throughout, and the bundle reference is dead on return.
void AssetBundle::Unload(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    PreloadManager& preload = GetPreloadManager();
    preload.AcquireLoadingLock();
    // Copied out, as are the names below, because both are still needed when the bundle and the
    // lists it owns are gone or going.
    const int32_t bundleID = bundle.GetInstanceID();
    std::vector<std::string> names;
    WebStream* stream = nullptr;
    if (!CollectWebStreamFileNames(bundle, names, stream))
    {
        // Used when no in-memory stream backs the bundle; the cache's list is preferred to the
        // package's own. A bundle with none of the three is left alive after the message.
        if (AssetBundleCacheFileList* cached = bundle.GetCacheFileList())
            names = cached->fileNames;
        else if (std::vector<AssetBundleFileEntry>* list = bundle.GetBundleFileList())
        {
            for (const AssetBundleFileEntry& entry : *list)
                names.push_back(entry.name);
        }
        else
        {
            ErrorString("Resource file has already been unloaded.");
            preload.ReleaseLoadingLock();
            return;
        }
    }
    AssetFileManager& files = GetAssetFileManager();
    for (const std::string& name : names)
    {
        if (unloadAllLoadedObjects)
            UnloadAllObjectsOfFile(files, name, bundleID);
        else
            files.ForgetStreamMappings(name);
    }
    // The stream's blocks back the files until they are closed: the bundle's reference goes with the
    // bundle, the one taken above after the files.
    DeleteLoadedObjectByID(bundleID);
    for (const std::string& name : names)
        files.UnloadStream(name);
    // Comes last: this may be the final reference, and the blocks must not go while a file still
    // reads them.
    if (stream != nullptr)
        ReleaseWebStreamReference(*stream);
    preload.ReleaseLoadingLock();
}

// --- Creation from a memory block ---

AssetBundleCreateRequest* AssetBundleCreateRequest::Create(const uint8_t* data, size_t size)
{
    AssetBundleCreateRequest* request = KAVRA_NEW(AssetBundleCreateRequest, kMemManager)();
    WebStreamHeader header;
    // A null block is treated as missing data, so it ends in the "incomplete" message and is not
    // parsed.
    const int parsed = data != nullptr ? ParseWebStreamHeader(header, data, data + size) : int(kWebStreamNeedsMoreData);
    // A memory block is all there will ever be: a stream that declares more is cut short.
    const bool cutShort = parsed == kWebStreamParsed && header.completeFileSize != 0 &&
                          uint64_t(size) < uint64_t(header.completeFileSize);
    // A header declaring 1000 bytes with 999 given is refused here, while 1000 or more pass; a
    // declared size of 0 switches the length test off. The caller still gets a request, already
    // complete and never queued.
    if (parsed != kWebStreamParsed || cutShort)
    {
        ErrorString(parsed == kWebStreamInvalid ? "Error parsing asset bundle" : "Asset bundle is incomplete");
        request->Complete(1.0f);
        return request;
    }
    request->m_Stream = WebStream::Create(std::string(), 0, 0);
    request->m_Stream->SetDecoderThreadPriority(ThreadPriority(GetPreloadManager().GetBackgroundLoadingPriority()));
    request->m_Stream->Feed(data, size, true);
    // Queued last, since the preload thread may start on it at once and needs the stream in place
    // with its data fed.
    GetPreloadManager().QueueOperation(request);
    return request;
}

// Gives back the request's own reference. A bundle made from the stream holds another, so its
// files stay readable after the request is gone.
AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_Stream != nullptr)
        m_Stream->Release();
}

// While the operation runs, progress is that of the stream's decoding; with no stream, or once
// done, the base class's value is used.
float AssetBundleCreateRequest::GetProgress() const
{
    if (m_Stream == nullptr || IsDone())
        return PreloadOperation::GetProgress();
    m_Stream->UpdateProgress();
    return m_Stream->GetStartProgress();
}

// Blocks the preload thread instead of the main one. When it returns, the directory and blocks
// that FinishOnMainThread works from are ready, or the stream's error is set.
void AssetBundleCreateRequest::RunOnPreloadThread()
{
    if (m_Stream != nullptr)
        m_Stream->WaitForDecoding();
}

void AssetBundleCreateRequest::FinishOnMainThread()
{
    AssetBundle* bundle = nullptr;
    // A decoding error is logged and no bundle is attempted. A null stream takes the other branch,
    // where the loader returns null for it.
    if (m_Stream != nullptr && m_Stream->HasError())
        ErrorString(m_Stream->GetError().c_str());
    else
        bundle = LoadAssetBundleFromWebStream("<unknown>", m_Stream, m_CheckCompatibility);
    // Kept as an ID, not a pointer, so a bundle unloaded later leaves no dangling address here; 0
    // means there is no bundle.
    m_AssetBundleInstanceID = bundle != nullptr ? bundle->GetInstanceID() : 0;
    // The result is written before the done flag is released.
    Complete(1.0f);
}
