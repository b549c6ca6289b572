/*
 * Holds the one hook table, built on the first call.
 */
#include "Runtime/Rendering/SceneHooks.h"

SceneHooks& GetSceneHooks()
{
    static SceneHooks s_Hooks;
    return s_Hooks;
}
