/*
 * Registers the terrain module's parts with the engine: its two object classes through a callback
 * that is handed over, and its three groups of script calls, which a static flag limits to one
 * registration.
 */
#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainDataBindings.h"
#include "Runtime/Terrain/Tree.h"

namespace
{
void RegisterTerrainClasses()
{
    Object::RegisterClassCallbacks(ClassID_TerrainData, &TerrainData::RegisterClass, &TerrainData::InitializeClass,
                                   nullptr, &TerrainData::CleanupClass);
    Object::RegisterClassCallbacks(ClassID_Tree, &Tree::RegisterClass, &Tree::InitializeClass, nullptr, nullptr);
}
} // namespace

void RegisterModule_Terrain()
{
    // Stands outside the flag below, so every call of this function hands the class callback over
    // again.
    AddModuleClassRegistration(&RegisterTerrainClasses);
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterTerrainBindings);
        AddModuleICallRegistration(&RegisterTerrainDataBindings);
        AddModuleICallRegistration(&RegisterWindZoneBindings);
    }
    s_CallsAdded = true;
}
