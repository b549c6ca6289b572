/*
 * Connects navigation to the engine by handing it two callbacks, one that registers six classes
 * with the object system and one that adds the script calls. Each class brings its own
 * registration function, and agents and obstacles bring an extra class initialiser as well. A null
 * stands where a class supplies no callback.
 */
#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavigationBindings.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Objects/Object.h"

namespace
{
void RegisterNavigationClasses()
{
    Object::RegisterClassCallbacks(ClassID_NavMeshLayers, &NavMeshLayers::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_NavMesh, &NavMesh::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_NavMeshAgent, &NavMeshAgent::RegisterClass, &NavMeshAgent::InitializeClass,
        nullptr, nullptr);
    // The callbacks here are free functions, not members of NavMeshSettings: the manager has no
    // class entry of its own, so its set-up and clean-up are tied to this one.
    Object::RegisterClassCallbacks(ClassID_NavMeshSettings, &NavMeshSettings::RegisterClass, &InitializeNavMeshManager, nullptr,
        &CleanupNavMeshManager);
    Object::RegisterClassCallbacks(ClassID_OffMeshLink, &OffMeshLink::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(ClassID_NavMeshObstacle, &NavMeshObstacle::RegisterClass, &NavMeshObstacle::InitializeClass,
        nullptr, nullptr);
}
} // namespace

void RegisterModule_Navigation()
{
    AddModuleClassRegistration(&RegisterNavigationClasses);
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
        AddModuleICallRegistration(&RegisterNavigationBindings);
    s_CallsAdded = true;
}
