#pragma once
// Loads a level file at once: the asynchronous load started and carried through in one preload
// frame step; true when it finished and succeeded.
#include <string>

#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"

inline bool LoadLevelNow(const std::string& path)
{
    LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelSingle, true);
    if (operation == nullptr)
        return false;
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    return done;
}
