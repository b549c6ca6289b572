#include "Runtime/Player/ResourceManager.h"

#include <algorithm>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

namespace
{
bool ResourceKeyLess(const ResourceManager::Entry& a, const ResourceManager::Entry& b)
{
    // std::string compares bytes as unsigned values, the shorter key first on a tie.
    return a.first < b.first;
}

bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}
}

KAVRA_IMPLEMENT_SERIALIZE(ResourceManager)

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(m_Container, "m_Container", "map");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortAfterRead();
}

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

void ResourceManager::SortAfterRead()
{
    // The look-ups search by halves; a stable sort keeps equal keys in file order.
    std::stable_sort(m_Container.begin(), m_Container.end(), ResourceKeyLess);
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

std::string ToLowerResourcePath(const std::string& path)
{
    std::string lowered(path);
    for (char& c : lowered)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c | 0x20);
    }
    return lowered;
}

bool IsResourceInFolder(const std::string& key, const std::string& folder)
{
    if (key.compare(0, folder.size(), folder) != 0 || key.size() < folder.size())
        return false;
    return key.size() == folder.size() || key[folder.size()] == '/' || folder.empty() || folder.back() == '/';
}

ResourceManager::Range ResourceManager::FindEntriesByPath(const std::string& path) const
{
    const Entry probe(ToLowerResourcePath(path), PPtr<Object>());
    return std::equal_range(m_Container.begin(), m_Container.end(), probe, ResourceKeyLess);
}

void ResourceManager::AddResource(const std::string& key, int32_t instanceID)
{
    const Entry entry(key, PPtr<Object>(instanceID));
    m_Container.insert(std::upper_bound(m_Container.begin(), m_Container.end(), entry, ResourceKeyLess), entry);
}

void ResourceManager::AddDependencies(int32_t instanceID, const std::vector<int32_t>& dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object.SetInstanceID(instanceID);
    for (int32_t id : dependencies)
        record.m_Dependencies.push_back(PPtr<Object>(id));
    m_DependentAssets.insert(
        std::upper_bound(m_DependentAssets.begin(), m_DependentAssets.end(), record, DependencyLess), record);
}

void ResourceManager::LoadDependenciesOf(int32_t instanceID)
{
    std::vector<int32_t> visited;
    VisitDependencies(instanceID, visited);
}

void ResourceManager::VisitDependencies(int32_t instanceID, std::vector<int32_t>& visited)
{
    if (std::find(visited.begin(), visited.end(), instanceID) != visited.end())
        return;
    ResourceManager_Dependency probe;
    probe.m_Object.SetInstanceID(instanceID);
    std::vector<ResourceManager_Dependency>::const_iterator record =
        std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), probe, DependencyLess);
    if (record == m_DependentAssets.end() || record->m_Object.GetInstanceID() != instanceID)
        return;
    visited.push_back(instanceID);
    // The record stays put: nothing loaded here changes this manager.
    for (const PPtr<Object>& dependency : record->m_Dependencies)
    {
        const int32_t id = dependency.GetInstanceID();
        if (Object::IDToPointerNoLoad(id) == nullptr)
            ReadObjectFromAssetFiles(id);
        VisitDependencies(id, visited);
    }
}

ResourceManager* GetResourceManagerPtr()
{
    return static_cast<ResourceManager*>(GetManagerPtrFromContext(ManagerContext::kResourceManager));
}

ResourceManager& GetResourceManager()
{
    return *GetResourceManagerPtr();
}
