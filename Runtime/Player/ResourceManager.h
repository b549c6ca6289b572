#pragma once
// The game's own resources, the assets scripts load by path (Resources.Load): each under its
// lower-case path, with the objects each needs. Read once from "mainData" (manager slot 12) and
// never changed at run time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(ResourceManager)

public:
    typedef std::pair<std::string, PPtr<Object>> Entry;
    // Ordered by key (bytes compared unsigned, the shorter first on a tie); equal keys in file order.
    typedef std::vector<Entry> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode);

    // The entries under the path with its ASCII capitals lowered (keys are stored lower case; a key
    // stored with capitals is reachable only through AllEntries).
    Range FindEntriesByPath(const std::string& path) const;
    Range AllEntries() const { return Range(m_Container.begin(), m_Container.end()); }
    // Loads, depth first, every object the resource needs that is not in memory yet.
    void LoadDependenciesOf(int32_t instanceID);

    // Filling from code (tools, tests): the same order a read gives.
    void AddResource(const std::string& key, int32_t instanceID);
    void AddDependencies(int32_t instanceID, const std::vector<int32_t>& dependencies);
    const std::vector<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

private:
    void SortAfterRead();
    void VisitDependencies(int32_t instanceID, std::vector<int32_t>& visited);

    std::vector<ResourceManager_Dependency> m_DependentAssets;
    Container m_Container;
};

// Null before "mainData" is loaded.
ResourceManager* GetResourceManagerPtr();
ResourceManager& GetResourceManager();

// True when key is the folder itself or lies inside it: it starts with the folder (compared as
// stored) and either has its length, continues with "/", or the folder is empty or ends with "/".
bool IsResourceInFolder(const std::string& key, const std::string& folder);
// ASCII A-Z lowered, every other byte kept.
std::string ToLowerResourcePath(const std::string& path);
