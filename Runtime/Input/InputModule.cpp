#include "Runtime/Input/InputModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Input/CursorManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"

void RegisterModule_Input()
{
    // The key-name tables live from the input manager's class initialise to its cleanup: the
    // default axes and the input settings name their keys.
    SetCoreClassCallbacks(ClassID_InputManager, &InputManager::RegisterClass, &BuildKeyNameTables, nullptr,
                          &CleanupKeyNameTables);
    InstallCursorHooks();
}
