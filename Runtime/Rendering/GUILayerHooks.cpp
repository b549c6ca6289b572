/*
 * Keeps a single hook table, built on the first call and shared by reference.
 */
#include "Runtime/Rendering/GUILayerHooks.h"

GUILayerHooks& GetGUILayerHooks()
{
    static GUILayerHooks s_Hooks;
    return s_Hooks;
}
