#include "Runtime/Mono/MonoModule.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/CoreClassRoster.h"

void RegisterModule_Mono()
{
    SetCoreClassCallbacks(ClassID_MonoManager, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_MonoBehaviour, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
                          nullptr, &MonoBehaviour::CleanupClass);
}
