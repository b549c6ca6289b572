#include "Runtime/Player/LevelLoadOperation.h"

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/LoadProgress.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
// Loading never reaches past this before the main thread has completed the level.
constexpr float kLoadingThreadProgress = 0.9f;
// Well over what an object of a level takes in small blocks with its loading records.
constexpr size_t kBulkBytesPerObject = 384;

AssetBundleEntryLookup* s_AssetBundleEntryLookup = nullptr;

class AssetFilesLock
{
public:
    explicit AssetFilesLock(AssetFileManager& files) : m_Files(files) { m_Files.Lock(); }
    ~AssetFilesLock() { m_Files.Unlock(); }
    AssetFilesLock(const AssetFilesLock&) = delete;
    AssetFilesLock& operator=(const AssetFilesLock&) = delete;

private:
    AssetFileManager& m_Files;
};

// A level's shared assets: a file of the data folder, or one a bundle registered under that name.
bool HasSharedAssets(AssetFileManager& files, const std::string& sharedAssetsPath)
{
    return !sharedAssetsPath.empty() &&
           (IsFileCreated(sharedAssetsPath) || files.IsExplicitlyLoadedStream(sharedAssetsPath));
}

// The shared assets' PreloadData (file ID 1) names what to read first; none leaves the list as it is.
void ReadPreloadData(AssetFileManager& files, const std::string& sharedAssetsPath, std::vector<int32_t>& list)
{
    if (!HasSharedAssets(files, sharedAssetsPath))
        return;
    // The asset files' lock before the creation lock, the order loading takes them in.
    AssetFilesLock lock(files);
    const int32_t instanceID = files.GetInstanceIDFromPathAndFileID(sharedAssetsPath, 1);
    if (instanceID == 0)
        return;
    Object* object = Object::IDToPointerThreadSafe(instanceID);
    if (object == nullptr || object->GetClassID() != ClassID_PreloadData)
        return;
    const PreloadData& data = *static_cast<PreloadData*>(object);
    list.clear();
    list.reserve(data.m_Assets.size());
    for (const PPtr<Object>& asset : data.m_Assets)
        list.push_back(asset.GetInstanceID());
}

// Whether the level file refers to the shared-assets file: then its objects need it.
bool NamesExternal(const SerializedFile& file, const std::string& path)
{
    for (const FileIdentifier& external : file.GetExternals())
        if (StrICmp(external.pathName.c_str(), path.c_str()) == 0)
            return true;
    return false;
}

// "Level 1 ('Level1')" for a level of the build settings, else the level's file.
std::string DescribeLevel(int32_t levelIndex, const std::string& levelPath)
{
    BuildSettings* build = GetBuildSettingsPtr();
    if (levelIndex >= 0 && build != nullptr)
        return FormatString("Level %d ('%s')", (int)levelIndex, build->GetLevelName(levelIndex).c_str());
    return FormatString("Level '%s'", levelPath.c_str());
}

std::string FailureOrUnreadable(AssetFileManager& files, const std::string& path)
{
    const std::string failure = files.GetOpenFailure(path);
    return failure.empty() ? std::string("it could not be opened") : failure;
}

// The level file's objects in file order, without the global managers (they come from "mainData"
// once); an additive load keeps of the level managers only the lightmaps, which it merges.
void CollectLevelObjects(SerializedFile& file, LevelLoadMode mode, std::vector<int32_t>& fileIDs)
{
    std::vector<int32_t> all;
    file.GetAllFileIDs(all);
    fileIDs.reserve(all.size());
    for (int32_t fileID : all)
    {
        const int32_t classID = file.GetClassIDForFileID(fileID);
        if (Object::IsDerivedFromClassID(classID, ClassID_GlobalGameManager))
            continue;
        if (mode == kLoadLevelAdditive && Object::IsDerivedFromClassID(classID, ClassID_LevelGameManager) &&
            classID != ClassID_LightmapSettings)
            continue;
        fileIDs.push_back(fileID);
    }
}
} // namespace

LevelLoadOperation::LevelLoadOperation(const std::string& levelPath, const std::string& sharedAssetsPath,
                                       int32_t levelIndex, LevelLoadMode mode, bool mustCompleteNextFrame)
    : m_LevelIndex(levelIndex), m_LevelPath(levelPath), m_SharedAssetsPath(sharedAssetsPath), m_Mode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame), m_AwakeQueue(kMemSerialization)
{
}

void LevelLoadOperation::RunOnPreloadThread()
{
    if (GetLevelLoadingHooks().startLoadBatch != nullptr)
        GetLevelLoadingHooks().startLoadBatch();
    AssetFileManager& files = GetAssetFileManager();
    ReadPreloadData(files, m_SharedAssetsPath, m_PreloadList);

    std::vector<int32_t> levelFileIDs;
    if (!m_LevelPath.empty())
    {
        AssetFilesLock lock(files);
        if (SerializedFile* file = files.GetSerializedFile(m_LevelPath))
        {
            CollectLevelObjects(*file, m_Mode, levelFileIDs);
            // The load goes on without shared assets it cannot read; the failure is noted, once the
            // level file says its objects use them.
            if (!m_SharedAssetsPath.empty() && NamesExternal(*file, m_SharedAssetsPath) &&
                files.GetSerializedFile(m_SharedAssetsPath) == nullptr)
                m_SharedAssetsFailure = FailureOrUnreadable(files, m_SharedAssetsPath);
        }
        else
        {
            m_LevelReadFailed = true;
            m_LevelFailure = FailureOrUnreadable(files, m_LevelPath);
        }
    }

    // Progress reaches 0.9 at most here; the completion on the main thread takes it to 1.
    float progress = 0.0f;
    LoadProgress steps(&progress, kLoadingThreadProgress, (float)(m_PreloadList.size() + levelFileIDs.size()));
    files.LoadObjectsThreaded(m_PreloadList.data(), (int32_t)m_PreloadList.size(), &steps);
    SetProgress(progress);

    if (m_LevelPath.empty())
    {
        files.WaitUntilIntegrated();
        Complete(1.0f);
        return;
    }

    // The level's objects reference the shared assets: those are live before the level is read.
    if (HasSharedAssets(files, m_SharedAssetsPath))
        files.LoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, nullptr, -1, false, &steps);
    SetProgress(progress);
    files.WaitUntilIntegrated();

    if (!levelFileIDs.empty())
    {
        // Integration stays off until the main thread completes the level: the objects wait in the
        // operation's queue, registered and woken after the previous level is gone.
        AssetFilesLock lock(files);
        // The level's objects, its pending entries and its awake queue fill the thread heaps' pools
        // one after another: their next pools are made resident beside the read.
        GetMemoryManager().BeginBulkThreadAllocation(levelFileIDs.size() * kBulkBytesPerObject);
        std::vector<int32_t> instanceIDs(levelFileIDs.size(), 0);
        if (files.LoadFileCompletelyThreaded(m_LevelPath, levelFileIDs.data(), instanceIDs.data(),
                                             (int32_t)levelFileIDs.size(), false, &steps) != 0)
        {
            m_LevelReadFailed = true;
            m_LevelFailure = FailureOrUnreadable(files, m_LevelPath);
        }
        files.ExtractThreadLoadedObjects(m_AwakeQueue);
        // The unmapping touches only the file's mapping and objects no one else can see yet: here
        // it leaves the frame that completes the level.
        if (!m_LevelReadFailed && m_Mode != kLoadAssetBundlePreload)
            UnmapLoadedLevelStream(m_LevelPath, m_AwakeQueue);
        GetMemoryManager().EndBulkThreadAllocation();
    }
    SetProgress(kLoadingThreadProgress);
}

void LevelLoadOperation::FinishOnMainThread()
{
    if (m_LevelPath.empty())
        GetAssetFileManager().IntegrateAllThreadedObjects();
    else if (m_LevelReadFailed)
    {
        ErrorStringFormat("%s could not be read from '%s': %s; the current level stays loaded.",
                          DescribeLevel(m_LevelIndex, m_LevelPath).c_str(), m_LevelPath.c_str(),
                          m_LevelFailure.c_str());
        // Whatever was read still becomes live.
        m_AwakeQueue.RegisterObjects();
        m_AwakeQueue.AwakeAll(kPostLoadThreadedIntegration);
    }
    else
    {
        if (!m_SharedAssetsFailure.empty())
            ErrorStringFormat("%s needs '%s', which could not be read: %s; its objects are loaded without it.",
                              DescribeLevel(m_LevelIndex, m_LevelPath).c_str(), m_SharedAssetsPath.c_str(),
                              m_SharedAssetsFailure.c_str());
        switch (m_Mode)
        {
        case kLoadLevelSingle:
            CompleteLevelLoad(m_LevelIndex, m_LevelPath, m_AwakeQueue);
            break;
        case kLoadLevelAdditive:
            FinishAdditiveLevelLoad(m_LevelPath, m_AwakeQueue);
            break;
        case kLoadMainData:
            FinishMainDataLoad(m_AwakeQueue);
            break;
        case kLoadAssetBundlePreload:
            break;
        }
        if (m_Mode != kLoadAssetBundlePreload && GetLevelLoadingHooks().waitForLoadBatch != nullptr)
            GetLevelLoadingHooks().waitForLoadBatch();
    }
    m_PreloadList.clear();
    m_PreloadList.shrink_to_fit();
    m_AwakeQueue.ClearAll();
    Complete(1.0f);
}

LevelLoadOperation* LoadLevelAsync(const std::string& levelPath, const std::string& sharedAssetsPath,
                                   int32_t levelIndex, LevelLoadMode mode, bool mustCompleteNextFrame)
{
    LevelLoadOperation* operation = KAVRA_NEW(LevelLoadOperation, kMemManager)(levelPath, sharedAssetsPath, levelIndex,
                                                                                mode, mustCompleteNextFrame);
    GetPreloadManager().QueueOperation(operation);
    return operation;
}

// --- Asset-bundle assets ---

void SetAssetBundleEntryLookup(AssetBundleEntryLookup* lookup)
{
    s_AssetBundleEntryLookup = lookup;
}

LevelLoadOperation* LoadAssetBundleAssetAsync(Object& bundle, const std::string& assetName)
{
    LevelLoadOperation* operation =
        KAVRA_NEW(LevelLoadOperation, kMemManager)(std::string(), std::string(), -1, kLoadAssetBundlePreload, false);
    AssetBundleEntryPreload entry;
    const bool found = s_AssetBundleEntryLookup != nullptr && s_AssetBundleEntryLookup(bundle, assetName, entry);
    // Missing, already loaded or with nothing to read: there is nothing to wait for.
    if (!found || Object::IDToPointerNoLoad(entry.assetInstanceID) != nullptr || entry.preload.empty())
    {
        operation->Complete(1.0f);
        return operation;
    }
    operation->GetPreloadList() = std::move(entry.preload);
    GetPreloadManager().QueueOperation(operation);
    return operation;
}

void PreloadAssetBundleEntry(Object& bundle, const std::string& assetName)
{
    AssetBundleEntryPreload entry;
    if (s_AssetBundleEntryLookup == nullptr || !s_AssetBundleEntryLookup(bundle, assetName, entry))
        return;
    if (Object::IDToPointerNoLoad(entry.assetInstanceID) != nullptr)
        return;
    for (int32_t instanceID : entry.preload)
        if (instanceID != 0 && Object::IDToPointerNoLoad(instanceID) == nullptr)
            ReadObjectFromAssetFiles(instanceID);
}
