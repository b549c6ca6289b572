#include "Runtime/Objects/GarbageCollectorState.h"

#include "Runtime/Objects/ClassIDs.h"

namespace
{
// Exact class IDs (not derivation) whose references are never followed.
bool IsLeafClassForMarking(int32_t classID)
{
    switch (classID)
    {
        case ClassID_Texture:
        case ClassID_Texture2D:
        case ClassID_Mesh:
        case ClassID_TagManager:
        case ClassID_RenderTexture:
        case ClassID_Cubemap:
        case ClassID_ScriptMapper:
        case ClassID_MonoScript:
        case ClassID_Texture3D:
        case ClassID_AssetBundle:
        case ClassID_ResourceManager:
        case ClassID_NetworkManager:
        case ClassID_PreloadData:
        case 158:
            return true;
        default:
            return false;
    }
}
}

GarbageCollectorState::GarbageCollectorState()
    : idToIndex(0), directTable(kMemGarbageCollector), objects(kMemGarbageCollector), pending(kMemGarbageCollector)
{
    idToIndex.set_empty_key(kInstanceIDMapEmptyKey);
    idToIndex.set_deleted_key(kInstanceIDMapDeletedKey);
}

void MarkReferencedObject(GarbageCollectorState& state, int32_t instanceID)
{
    if (instanceID == 0)
        return;

    int32_t index = -1;
    if (instanceID > 0 && !state.directTable.empty())
    {
        if ((uint64_t)instanceID >= (uint64_t)state.directTable.size())
            return;
        index = state.directTable[(size_t)instanceID];
    }
    else
    {
        InstanceIDToIndexMap::const_iterator i = state.idToIndex.find(instanceID);
        if (i == state.idToIndex.end())
            return;
        index = i->second;
    }
    // -1 is no object; anything else outside the table is a collector bug, never followed.
    if (index < 0 || (size_t)index >= state.objects.size())
        return;

    GarbageCollectorObjectEntry& entry = state.objects[(size_t)index];
    if (entry.IsReachable())
        return;
    entry.bits |= GarbageCollectorObjectEntry::kReachableBit;
    if (!IsLeafClassForMarking(entry.GetClassID()))
        state.pending.push_back(index);
}
