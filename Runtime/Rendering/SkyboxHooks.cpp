/*
 * Holds the single hook table, built on the first call with null members.
 */
#include "Runtime/Rendering/SkyboxHooks.h"

SkyboxHooks& GetSkyboxHooks()
{
    static SkyboxHooks s_Hooks;
    return s_Hooks;
}
