#pragma once
// The global manager that owns the project's tags, the names of the 32 layers and the sorting
// layers. Tags and layer names live in process-wide tables that reading a TagManager rebuilds from
// the engine defaults plus the stored user names; sorting layers live in the manager itself.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Objects/GlobalGameManager.h"

struct SortingLayerEntry
{
    std::string name;
    uint32_t userID = 0;
    uint32_t uniqueID = 0;
    // Not stored; only copied.
    bool flag = false;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(userID, "userID");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

enum
{
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kLayerCount = 32,
    kFirstUserLayer = 8,
};

class TagManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(TagManager)

public:
    TagManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    bool IsReferenceScanExempt() const override { return true; }

    // Puts a "Default" entry (user ID 0) in front when none exists.
    void EnsureDefaultSortingLayer();
    // The index of the first entry with user ID 0.
    void UpdateDefaultSortingLayerIndex();
    // The list as the defaults leave it: one "Default" entry.
    void ResetSortingLayers();

    std::vector<SortingLayerEntry>& GetSortingLayers() { return m_SortingLayers; }
    int32_t GetDefaultSortingLayer() const { return m_DefaultSortingLayer; }

private:
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayer = 0;
};

// --- Tags and layers ---
void RegisterDefaultTagsAndLayers();
void RegisterTag(int32_t tag, const std::string& name);
void RegisterLayer(int32_t layer, const std::string& name);
// -1 when unknown.
int32_t TagFromName(const std::string& name);
// Empty when unknown.
const std::string& TagToName(int32_t tag);
int32_t LayerFromName(const std::string& name);
uint32_t LayerMaskFromName(const std::string& name);
// Logs "Layer index out of bounds" for 32 or more.
const std::string& LayerToName(uint32_t layer);
const std::string& HighestLayerNameInMask(uint32_t mask);
// The user tag names 20000..30000 in order, ending with exactly one empty name.
std::vector<std::string> GetUserTagNamesForWriting();
// Creates and frees the process-wide tables (engine start and shutdown).
void InitializeTagTables();
void CleanupTagTables();

// --- Sorting layers (through the TagManager in slot 2) ---
int32_t SortingLayerCount();
int32_t SortingLayerValueByName(const std::string& name);
int32_t SortingLayerValueByUserID(uint32_t userID);
int32_t SortingLayerValueByUniqueID(uint32_t uniqueID);
std::string SortingLayerNameByUniqueID(uint32_t uniqueID);
int32_t SortingLayerIndexOfValue(int32_t value);
uint32_t SortingLayerUserIDOfValue(int32_t value);
uint32_t SortingLayerUniqueIDOfValue(int32_t value);
std::string SortingLayerNameOfValue(int32_t value);
uint32_t SortingLayerUserIDAtIndex(int32_t index);
// 0 for an index outside the list.
uint32_t SortingLayerUniqueIDAtIndex(int32_t index);
std::string SortingLayerNameAtIndex(int32_t index);

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return; // no references

    std::vector<std::string> tags;
    std::string layers[kLayerCount];
    std::vector<SortingLayerEntry> sortingLayers;
    // Which fields the stored data held; only the converting reader can find one absent.
    bool tagsRead = true, sortingLayersRead = true;
    bool layerRead[kLayerCount];
    for (bool& read : layerRead)
        read = true;
    if (!transfer.IsReading())
    {
        tags = GetUserTagNamesForWriting();
        for (int32_t i = 0; i < kLayerCount; ++i)
            layers[i] = LayerToName((uint32_t)i);
        sortingLayers = m_SortingLayers;
    }

    transfer.Transfer(tags, "tags", 0x800);
    tagsRead = transfer.DidReadLastProperty();
    for (int32_t i = 0; i < kLayerCount; ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", (int)i);
        transfer.Transfer(layers[i], name, i < kFirstUserLayer ? 0x10 : 0);
        layerRead[i] = transfer.DidReadLastProperty();
    }
    transfer.Transfer(sortingLayers, "m_SortingLayers");
    sortingLayersRead = transfer.DidReadLastProperty();

    if (transfer.IsReading())
    {
        RegisterDefaultTagsAndLayers();
        if (tagsRead)
        {
            for (size_t i = 0; i < tags.size(); ++i)
                RegisterTag(kFirstUserTag + (int32_t)i, tags[i]);
        }
        for (int32_t i = kFirstUserLayer; i < kLayerCount; ++i)
        {
            if (layerRead[i])
                RegisterLayer(i, layers[i]);
        }
        if (sortingLayersRead)
            m_SortingLayers.swap(sortingLayers);
        EnsureDefaultSortingLayer();
        UpdateDefaultSortingLayerIndex();
    }
}
