#pragma once
// A package of serialized files loaded at run time: which named assets it holds, the objects each
// needs loaded first (ranges of the preload table), its main asset, and what it was built against
// (script and class hashes, the runtime flag). Stored in the package's first file; the loaders
// (AssetBundleLoading.h) also make empty ones. A bundle ends only through UnloadAssetBundle.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/WebStreamHeader.h"

class WebStream;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleScriptInfo
{
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

// The names the download cache registered for a bundle.
struct AssetBundleCacheFileList
{
    int32_t version = 0;
    std::vector<std::string> fileNames;
};

// Decides whether an asset matches a typed look-up: the object to hand out (the asset itself or
// a part of it, e.g. a component of a game object) or null.
typedef Object* AssetBundleMatchFunction(Object& asset, void* context);

class AssetBundle : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    KAVRA_DECLARE_SERIALIZE(AssetBundle)

public:
    typedef std::pair<std::string, AssetInfo> Entry;
    // Ordered by key (bytes compared unsigned, the shorter key first on a tie); equal keys keep the
    // order they were stored or added in.
    typedef std::vector<Entry> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;

    void Reset() override;
    // Bundles are never found by the reference scan's sweep: they go only through unloading.
    bool IsReferenceScanExempt() const override { return true; }

    // --- Look-ups ---
    // The entries under the name with its ASCII capitals lowered.
    Range FindEntriesByName(const std::string& name) const;
    Range AllEntries() const { return Range(m_Container.begin(), m_Container.end()); }
    // Walks the range in order: entries with no asset are skipped; each asset is loaded, and when
    // match accepts it, its preload range is loaded and match's object added (only the first when
    // firstOnly).
    void CollectMatchingObjects(AssetBundleMatchFunction* match, void* context, Range range,
                                std::vector<Object*>& out, bool firstOnly) const;
    Object* LoadNamed(const std::string& name, AssetBundleMatchFunction* match, void* context) const;
    void LoadAllOfType(AssetBundleMatchFunction* match, void* context, std::vector<Object*>& out) const;
    // Loads the main asset's preload range first when the asset is not in memory; null for none.
    Object* GetMainAsset() const;
    // The instance IDs of an asset's preload range, cut to the preload table: a range reaching past
    // the table keeps the part inside it; a negative start or size gives nothing.
    void GetPreloadRange(const AssetInfo& info, std::vector<int32_t>& out) const;
    // Loads every object of the range not yet in memory.
    void LoadPreloadRange(const AssetInfo& info) const;

    // --- Filling from code (loaders, tools, tests) ---
    // Inserted after the values already stored under an equal key.
    void AddEntry(const std::string& key, const AssetInfo& info);

    // --- Run-time state the loaders keep ---
    WebStream* GetWebStream() const { return m_WebStream; }
    // Takes over one reference the caller holds; the previous stream's is given back.
    void SetWebStream(WebStream* stream);
    AssetBundleCacheFileList* GetCacheFileList() const { return m_CacheFileList; }
    // Takes ownership; the previous list is freed.
    void SetCacheFileList(AssetBundleCacheFileList* list);
    std::vector<AssetBundleFileEntry>* GetBundleFileList() const { return m_BundleFileList; }
    // Takes ownership; the previous list is freed.
    void SetBundleFileList(std::vector<AssetBundleFileEntry>* list);

    uint32_t m_RuntimeCompatibility = 1;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<std::pair<int32_t, uint32_t>> m_ClassCompatibility;
    AssetInfo m_MainAsset;
    std::vector<PPtr<Object>> m_PreloadTable;

private:
    void SortAfterRead();

    Container m_Container;
    WebStream* m_WebStream = nullptr;
    AssetBundleCacheFileList* m_CacheFileList = nullptr;
    std::vector<AssetBundleFileEntry>* m_BundleFileList = nullptr;
};

// The object when it is an asset bundle (loading it when needed), else null.
AssetBundle* InstanceIDToAssetBundle(int32_t instanceID);
// True when the referenced object exists; reads it when it is not in memory.
bool PreloadReferencedObject(const PPtr<Object>& reference);
// ASCII A-Z lowered, every other byte kept.
std::string ToLowerAssetBundleName(const std::string& name);

// Gives the class its factory and the asynchronous asset loads their look-up (the player's
// settings module calls it).
void RegisterAssetBundleClass();
