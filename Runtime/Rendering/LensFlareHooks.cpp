/*
 * Keeps the one hook table in a function-local static, created on the first call.
 */
#include "Runtime/Rendering/LensFlareHooks.h"

LensFlareHooks& GetLensFlareHooks()
{
    static LensFlareHooks s_Hooks;
    return s_Hooks;
}
