#pragma once
// The engine-wide callback lists, each invoked by the core at one moment of the player's life.
#include "Runtime/Foundation/CallbackArray.h"

struct GlobalCallbacks
{
    CallbackArray afterLevelLoad;           // 0: level load complete, after the level-loaded message
    CallbackArray unused1;                  // 1: never invoked; the legacy animation parks a callback here
    CallbackArray afterLevelUnload;         // 2: after the previous level's objects are destroyed
    CallbackArray afterUnusedAssetsUnload;  // 3: after unused assets were unloaded
    CallbackArray beforeLevelManagersCheck; // 4: level managers about to be registered and checked
    CallbackArray unused5;                  // 5: never invoked
    CallbackArray afterEngineInit;          // 6: once, by the engine's graphics initialisation
    CallbackArray unused7;                  // 7: never invoked

    enum { kListCount = 8 };
    // The lists by number.
    CallbackArray& GetList(int index);
    // Empties all eight lists.
    void Clear();
};

GlobalCallbacks& GetGlobalCallbacks();
