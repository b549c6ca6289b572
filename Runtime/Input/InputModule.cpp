#include "Runtime/Input/InputModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Input/CursorManager.h"
#include "Runtime/Input/InputManager.h"

void RegisterModule_Input()
{
    SetCoreClassCallbacks(ClassID_InputManager, &InputManager::RegisterClass, nullptr, nullptr, nullptr);
    InstallCursorHooks();
}
