#pragma once
// Bringing packages in and out: an uncompressed bundle file opened in place, the files of a decoded
// web stream registered from memory, the bundle object found in the first file (or made empty), the
// compatibility check against the loaded scripts and the build's class hashes, and unloading.
//
// Every name a package registers is checked, not only the first: it may not be one of the game's
// own files or levels (see IsGameOwnedFileName), so a package cannot take their place.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/WebStreamHeader.h"

class WebStream;

// Largest header and directory of an uncompressed bundle file accepted: both are read whole.
constexpr uint32_t kMaxAssetBundleHeaderSize = 1u << 20;
constexpr uint32_t kMaxAssetBundleDirectorySize = 16u << 20;

// The bundle of an uncompressed bundle file ("KavraRaw"), its files opened in place at their
// offsets; null (with the reason logged) on failure, and then nothing stays registered.
AssetBundle* LoadAssetBundleFromFile(const std::string& path);

// The bundle of a decoded web stream kept in memory, its files registered over the decoded blocks;
// the living bundle when the stream made one already; null (with the reason logged) on failure,
// and then nothing stays registered.
AssetBundle* LoadAssetBundleFromWebStream(const std::string& bundleName, WebStream* stream, bool checkCompatibility);

// The bundle object of freshly registered files: the one stored at local ID 1 or 2 of the first
// file, or a new empty one (which fails the check). Takes ownership of fileList. With the check on
// and failing, the error is logged, the bundle unloaded with its files and null returned.
AssetBundle* InitializeAssetBundleObject(const std::string& firstFileName, const std::string& bundleName,
                                         std::vector<AssetBundleFileEntry>* fileList, WebStream* stream,
                                         bool checkCompatibility);

// The script hashes against the loaded scripts, the class hashes against the build's, then the
// runtime flag. Every mismatch is logged as a warning before the first failing group's error text
// is set; false when the bundle may not be used.
bool CheckAssetBundleCompatibility(const AssetBundle& bundle, const std::string& bundleName, std::string& error);

// Releases the bundle's files and destroys the bundle object; with unloadAllLoadedObjects every
// object loaded from its files is destroyed too, else they stay as objects without a file.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);

// True when a package may not register the name: empty, with a folder separator, one of the
// game's file names ("mainData", "level<n>", "sharedassets<n>.assets", "resources.assets", the
// built-in resource files), a file present in the data folder, or the level file of a level the
// build settings name ("BuildPlayer-<level>" and its ".sharedAssets"). ASCII case is ignored, as
// the asset-file manager ignores it.
bool IsGameOwnedFileName(const std::string& name);

// A bundle made from a memory block holding a web stream (the script call CreateFromMemory): the
// stream decodes on its own thread, the loading thread waits for it, and the main thread registers
// its files and records the bundle. A block that is no web stream, or shorter than it declares, is
// reported at once ("Error parsing asset bundle" / "Asset bundle is incomplete") and the request is
// done with no bundle.
class AssetBundleCreateRequest : public PreloadOperation
{
public:
    // Copies the bytes; one reference for the caller. A request that can run is queued (the queue
    // takes its own reference).
    static AssetBundleCreateRequest* Create(const uint8_t* data, size_t size);

    float GetProgress() const override;
    void RunOnPreloadThread() override;
    void FinishOnMainThread() override;
    bool WantsMainThreadFinish() const override { return true; }

    // Main thread, before the request finishes.
    void DisableCompatibilityChecks() { m_CheckCompatibility = false; }
    // The bundle's instance ID once done; 0 for none.
    int32_t GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    WebStream* GetWebStream() const { return m_Stream; }

protected:
    ~AssetBundleCreateRequest() override;

private:
    AssetBundleCreateRequest() {}

    WebStream* m_Stream = nullptr;
    int32_t m_AssetBundleInstanceID = 0;
    bool m_CheckCompatibility = true;
};
