/*
 * Expands the class list into a constant table and finds entries through an index from class ID to
 * table position, so a lookup takes no search.
 */
#include "Runtime/Objects/ClassIDs.h"

namespace
{
const EngineClassInfo kEngineClasses[] = {
#define KAVRA_CLASS(id, name, baseID, abstract) {id, #name, baseID, abstract},
#include "Runtime/Objects/ClassIDList.h"
#undef KAVRA_CLASS
};
constexpr int32_t kEngineClassCount = (int32_t)(sizeof(kEngineClasses) / sizeof(kEngineClasses[0]));

struct EngineClassIndex
{
    // Table position per class ID, or -1 for an ID that names no class.
    int16_t index[kClassIDCount];
    EngineClassIndex()
    {
        for (int32_t i = 0; i < kClassIDCount; ++i)
            index[i] = -1;
        for (int32_t i = 0; i < kEngineClassCount; ++i)
            index[kEngineClasses[i].classID] = (int16_t)i;
    }
};
}

const EngineClassInfo* GetEngineClassInfo(int32_t classID)
{
    // Built once, on the first call; C++ makes this initialisation thread-safe.
    static const EngineClassIndex s_Index;
    if (classID < 0 || classID >= kClassIDCount)
        return nullptr;
    int16_t i = s_Index.index[classID];
    return i < 0 ? nullptr : &kEngineClasses[i];
}

const EngineClassInfo* GetEngineClassTable(int32_t& count)
{
    count = kEngineClassCount;
    return kEngineClasses;
}
