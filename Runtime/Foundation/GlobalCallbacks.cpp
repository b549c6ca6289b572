/*
 * Holds the one global set of callback lists and reaches them by number.
 */
#include "Runtime/Foundation/GlobalCallbacks.h"

// constinit guarantees initialisation before any dynamic initialiser runs, so static constructors
// elsewhere can already use it.
static constinit GlobalCallbacks gGlobalCallbacks;

GlobalCallbacks& GetGlobalCallbacks()
{
    return gGlobalCallbacks;
}

CallbackArray& GlobalCallbacks::GetList(int index)
{
    // The position in this table is the list's number; index must be 0 to 7.
    CallbackArray* lists[kListCount] = {&afterLevelLoad, &unused1, &afterLevelUnload, &afterUnusedAssetsUnload,
                                        &beforeLevelManagersCheck, &unused5, &afterEngineInit, &unused7};
    return *lists[index];
}

void GlobalCallbacks::Clear()
{
    for (int i = 0; i < kListCount; ++i)
        GetList(i).Clear();
}
