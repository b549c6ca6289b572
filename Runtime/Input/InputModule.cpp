#include "Runtime/Input/InputModule.h"

#include "Runtime/IMGUI/GUIPassLinks.h"
#include "Runtime/Input/CursorManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/LevelLoading.h"

// Defined beside the bindings.
void RegisterInputBindings();

namespace
{
// Application.Quit and CancelQuit reach the manager's flag through the application services.
void SetQuitRequestedOnInputManager(bool requested)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(requested);
}

// The GUI clears the text-field flag before every repaint; its text fields set it again.
bool GetTextFieldInputOfInputManager()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput();
}
void SetTextFieldInputOfInputManager(bool textFieldInput)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(textFieldInput);
}
} // namespace

void RegisterModule_Input()
{
    // The key-name tables live from the input manager's class initialise to its cleanup: the
    // default axes and the input settings name their keys.
    SetCoreClassCallbacks(ClassID_InputManager, &InputManager::RegisterClass, &BuildKeyNameTables, nullptr,
                          &CleanupKeyNameTables);
    // Every level load starts from released keys and resting axes.
    GetLevelLoadingHooks().resetInputAxes = &ResetInput;
    ApplicationServiceHooks hooks = GetApplicationServiceHooks();
    hooks.setQuitRequested = &SetQuitRequestedOnInputManager;
    SetApplicationServiceHooks(hooks);
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
        AddModuleICallRegistration(&RegisterInputBindings);
    s_CallsAdded = true;
    SetGUITextFieldInputAccessors(&GetTextFieldInputOfInputManager, &SetTextFieldInputOfInputManager);
    // Cursor.SetCursor and the settings' default cursor reach the cursor manager.
    InstallCursorHooks();
}
