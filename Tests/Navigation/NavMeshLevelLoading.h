#pragma once
// A level loaded the way the player loads one (single mode, completed in the next frame step).
#include <string>

#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"

inline bool LoadNavigationLevel(const std::string& path)
{
    LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelSingle, true);
    if (operation == nullptr)
        return false;
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    return done;
}
