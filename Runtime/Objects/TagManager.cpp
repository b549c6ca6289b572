/*
 * Keeps tags and layer names in process-wide tables and answers sorting layer queries from the
 * TagManager in the manager context. Registration keeps the first entry for a name or number and
 * logs later ones, so the tables are cleared and given the defaults before user names are added. A
 * sorting layer can be addressed by list index, by ID, or by value, which is its index minus that
 * of the default layer. Values therefore shift whenever the default layer's index changes.
 */
#include "Runtime/Objects/TagManager.h"

#include <map>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(TagManager)

namespace
{
struct TagTables
{
    std::map<std::string, int32_t> tagByName;
    std::map<int32_t, std::string> nameByTag;
    std::map<std::string, int32_t> layerByName;
};

// Lookups test this for null and report "unknown" instead of creating the tables.
TagTables* s_TagTables = nullptr;
// Live for the whole process, so references handed out stay valid.
std::string s_LayerNames[kLayerCount];
const std::string s_EmptyString;

TagManager* GetTagManagerPtr()
{
    return static_cast<TagManager*>(GetManagerFromContext(ManagerContext::kTagManager));
}

TagTables& Tables()
{
    // Allocating on first use lets registration work even before InitializeTagTables has run.
    if (s_TagTables == nullptr)
        s_TagTables = KAVRA_NEW(TagTables, kMemBaseObject)();
    return *s_TagTables;
}

// Registration messages name the TagManager as context, when there is one.
int32_t TagManagerContextID()
{
    TagManager* manager = GetTagManagerPtr();
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

RegisterRuntimeInitializeAndCleanup s_RegisterTagTables(InitializeTagTables, CleanupTagTables);
}

void InitializeTagTables()
{
    Tables();
}

void CleanupTagTables()
{
    if (s_TagTables != nullptr)
        KAVRA_DELETE(s_TagTables, kMemBaseObject);
    for (std::string& name : s_LayerNames)
        name.clear();
}

void TagManager::ResetSortingLayers()
{
    m_SortingLayers.clear();
    // Both IDs are 0, which the lookups by ID below treat as the default layer.
    m_SortingLayers.push_back(SortingLayerEntry{"Default", 0, 0, false});
    m_DefaultSortingLayer = 0;
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        // The default layer is recognised by its user ID, so one with another name still counts.
        if (entry.userID == 0)
            return;
    }
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{"Default", 0, 0, false});
    m_DefaultSortingLayer = 0;
}

void TagManager::UpdateDefaultSortingLayerIndex()
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].userID == 0)
        {
            m_DefaultSortingLayer = (int32_t)i;
            return;
        }
    }
    m_DefaultSortingLayer = 0;
}

void RegisterDefaultTagsAndLayers()
{
    // Everything is emptied first: emplace never overwrites, so leftovers would keep old names
    // alive and log each default as a duplicate.
    TagTables& tables = Tables();
    tables.tagByName.clear();
    tables.nameByTag.clear();
    tables.layerByName.clear();
    for (std::string& name : s_LayerNames)
        name.clear();

    if (TagManager* manager = GetTagManagerPtr())
        manager->ResetSortingLayers();

    // Defaults go in before user tags and so win a shared name. If 20003 is later registered as
    // "Player", TagFromName("Player") still gives 6, while TagToName(20003) gives "Player".
    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

void RegisterTag(int32_t tag, const std::string& name)
{
    TagTables& tables = Tables();
    // Empty names repeat without a message, since stored lists can contain unnamed entries.
    if (!tables.tagByName.emplace(name, tag).second && !name.empty())
        LogStringObjectFormat(TagManagerContextID(), "Default GameObject Tag: %s already registered", name.c_str());
    if (!tables.nameByTag.emplace(tag, name).second)
        LogStringObjectFormat(TagManagerContextID(), "Default GameObject Tag for name: %s already registered",
                              name.c_str());
}

void RegisterLayer(int32_t layer, const std::string& name)
{
    // The unsigned comparison also rejects negative layers: -1 becomes 4294967295.
    if ((uint32_t)layer >= (uint32_t)kLayerCount)
        return;
    TagTables& tables = Tables();
    if (!tables.layerByName.emplace(name, layer).second && !name.empty())
        LogStringObjectFormat(TagManagerContextID(), "Default GameObject BitMask: %s already registered", name.c_str());
    // An empty name marks a free slot; a named one keeps its name until the tables are reset.
    if (s_LayerNames[layer].empty())
        s_LayerNames[layer] = name;
    else
        LogStringObjectFormat(TagManagerContextID(), "Default GameObject BitMask for name: %s already registered",
                              name.c_str());
}

int32_t TagFromName(const std::string& name)
{
    if (s_TagTables == nullptr)
        return -1;
    auto found = s_TagTables->tagByName.find(name);
    return found != s_TagTables->tagByName.end() ? found->second : -1;
}

// The result can refer into the map: adding tags leaves it valid, but RegisterDefaultTagsAndLayers
// and CleanupTagTables end its life. Copy the name to keep it longer.
const std::string& TagToName(int32_t tag)
{
    static const std::string empty;
    if (s_TagTables == nullptr)
        return empty;
    auto found = s_TagTables->nameByTag.find(tag);
    return found != s_TagTables->nameByTag.end() ? found->second : empty;
}

int32_t LayerFromName(const std::string& name)
{
    if (s_TagTables == nullptr)
        return -1;
    auto found = s_TagTables->layerByName.find(name);
    return found != s_TagTables->layerByName.end() ? found->second : -1;
}

uint32_t LayerMaskFromName(const std::string& name)
{
    const int32_t layer = LayerFromName(name);
    // The test keeps -1 out of the shift. "Water" is layer 4 and gives 16; an unknown name gives
    // an empty mask.
    return layer >= 0 ? 1u << layer : 0u;
}

const std::string& LayerToName(uint32_t layer)
{
    if (layer >= (uint32_t)kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return s_EmptyString;
    }
    return s_LayerNames[layer];
}

const std::string& HighestLayerNameInMask(uint32_t mask)
{
    // Scans from bit 31 down, so mask 0x11 finds layer 4 before layer 0. The highest set bit
    // decides even if that layer has no name.
    for (int32_t layer = kLayerCount - 1; layer >= 0; --layer)
    {
        if ((mask & (1u << layer)) != 0)
            return s_LayerNames[layer];
    }
    return s_EmptyString;
}

std::vector<std::string> GetUserTagNamesForWriting()
{
    std::vector<std::string> names;
    if (s_TagTables != nullptr)
    {
        // The map is ordered by tag number, and reading gives position i the tag 20000 + i, so
        // this order carries the numbering.
        for (auto it = s_TagTables->nameByTag.lower_bound(kFirstUserTag);
             it != s_TagTables->nameByTag.end() && it->first <= kLastUserTag; ++it)
            names.push_back(it->second);
    }
    // Adding the empty name only when the last one is not empty keeps the list from growing: {"A",
    // ""} is read back as two tags and written again unchanged.
    if (names.empty() || !names.back().empty())
        names.push_back(std::string());
    return names;
}

// --- Sorting layers ---

namespace
{
// The pointer leads into the manager's vector, so use it before the list changes.
const SortingLayerEntry* EntryAtIndex(int32_t index)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr || index < 0 || (size_t)index >= manager->GetSortingLayers().size())
        return nullptr;
    return &manager->GetSortingLayers()[(size_t)index];
}

const SortingLayerEntry* EntryOfValue(int32_t value)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // With the default layer at index 2, value -2 is index 0 and value 1 is index 3. The 64-bit
    // sum avoids signed overflow for extreme values.
    return EntryAtIndex((int32_t)((int64_t)value + manager->GetDefaultSortingLayer()));
}

template<class Match>
int32_t ValueOfFirst(Match match)
{
    TagManager* manager = GetTagManagerPtr();
    if (manager == nullptr)
        return 0;
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
    {
        // The first match wins. With the default at index 2, a match at index 0 returns -2; no
        // match returns 0, the default layer's own value.
        if (match(layers[i]))
            return (int32_t)i - manager->GetDefaultSortingLayer();
    }
    return 0;
}
}

int32_t SortingLayerCount()
{
    TagManager* manager = GetTagManagerPtr();
    return manager != nullptr ? (int32_t)manager->GetSortingLayers().size() : 0;
}

int32_t SortingLayerValueByName(const std::string& name)
{
    // An empty name stands for the default layer and needs no search.
    if (name.empty())
        return 0;
    return ValueOfFirst([&](const SortingLayerEntry& e) { return e.name == name; });
}

int32_t SortingLayerValueByUserID(uint32_t userID)
{
    if (userID == 0)
        return 0;
    return ValueOfFirst([&](const SortingLayerEntry& e) { return e.userID == userID; });
}

int32_t SortingLayerValueByUniqueID(uint32_t uniqueID)
{
    if (uniqueID == 0)
        return 0;
    return ValueOfFirst([&](const SortingLayerEntry& e) { return e.uniqueID == uniqueID; });
}

std::string SortingLayerNameByUniqueID(uint32_t uniqueID)
{
    if (uniqueID == 0)
        return "Default";
    TagManager* manager = GetTagManagerPtr();
    if (manager != nullptr)
    {
        for (const SortingLayerEntry& entry : manager->GetSortingLayers())
        {
            if (entry.uniqueID == uniqueID)
                return entry.name;
        }
    }
    // Unlike the value lookups, an unknown ID does not fall back to the default layer here.
    return "<unknown layer>";
}

int32_t SortingLayerIndexOfValue(int32_t value)
{
    TagManager* manager = GetTagManagerPtr();
    // Once EntryOfValue has found an entry, the sum below is a valid index. Otherwise the result
    // is 0, the front of the list.
    if (manager == nullptr || EntryOfValue(value) == nullptr)
        return 0;
    return value + manager->GetDefaultSortingLayer();
}

uint32_t SortingLayerUserIDOfValue(int32_t value)
{
    const SortingLayerEntry* entry = EntryOfValue(value);
    // 0 is also the default layer's user ID, so callers cannot tell an unknown value from the
    // default by this result.
    return entry != nullptr ? entry->userID : 0;
}

uint32_t SortingLayerUniqueIDOfValue(int32_t value)
{
    const SortingLayerEntry* entry = EntryOfValue(value);
    return entry != nullptr ? entry->uniqueID : 0;
}

std::string SortingLayerNameOfValue(int32_t value)
{
    const SortingLayerEntry* entry = EntryOfValue(value);
    return entry != nullptr ? entry->name : std::string();
}

uint32_t SortingLayerUserIDAtIndex(int32_t index)
{
    const SortingLayerEntry* entry = EntryAtIndex(index);
    return entry != nullptr ? entry->userID : 0;
}

uint32_t SortingLayerUniqueIDAtIndex(int32_t index)
{
    const SortingLayerEntry* entry = EntryAtIndex(index);
    return entry != nullptr ? entry->uniqueID : 0;
}

std::string SortingLayerNameAtIndex(int32_t index)
{
    // An index outside the list gives an empty name, not "Default" or the placeholder used for
    // unknown unique IDs.
    const SortingLayerEntry* entry = EntryAtIndex(index);
    return entry != nullptr ? entry->name : std::string();
}
