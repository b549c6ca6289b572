/*
 * Connects the immediate-mode GUI to the script host, the player loop and the script call
 * registration. RegisterModule_IMGUI installs one service object and three step functions, which
 * later forward to the GUI state or the GUI manager. These forwarders look their target up afresh
 * on every call and keep no pointer to it; when the lookup gives null they do nothing or answer
 * false.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/IMGUI/EventBindings.h"
#include "Runtime/IMGUI/GUIBindings.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIPassLinks.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/IMGUI/GUIWindowBindings.h"
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
// A behaviour's OnGUI runs inside these (MonoBehaviour::DoGUI).
class GUIScriptServices : public ScriptGUIServices
{
public:
    // The script host holds the state as a bare void pointer, so it has to come back to
    // DestroyObjectGUIState, where the cast restores the type that delete needs.
    void* CreateObjectGUIState() override { return new ObjectGUIState(); }
    void DestroyObjectGUIState(void* state) override { delete static_cast<ObjectGUIState*>(state); }
    void BeginOnGUI() override
    {
        if (GUIState* state = GetGUIStatePtr())
            BeginGUIClipPass(*state, state->GetCurrentEvent());
    }
    void EndOnGUI() override
    {
        if (GUIState* state = GetGUIStatePtr())
            EndGUIClipPass(*state, state->GetCurrentEvent());
    }
    void ClearClipStack() override
    {
        if (GUIState* state = GetGUIStatePtr())
            ClearGUIClipStack(*state);
    }
    void BeginObjectGUI(void* objectState) override
    {
        if (GUIState* state = GetGUIStatePtr())
            state->BeginOnGUI(static_cast<ObjectGUIState*>(objectState));
    }
    void EndObjectGUI(void*) override
    {
        if (GUIState* state = GetGUIStatePtr())
            state->EndOnGUI();
    }
    bool IsCurrentEventUsed() override
    {
        GUIState* state = GetGUIStatePtr();
        // Without a GUI state there is no event that could have been used up, so the answer is
        // false.
        return state != nullptr && state->GetCurrentEvent().type == kUsed;
    }
};

void ProcessQueuedGUIEvents()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->ProcessInputEvents();
}

bool GUIHoldsMouse()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr && manager->GetMouseUsed();
}

void RepaintGUI()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->Repaint();
}

// Once the graphics and the built-in resources are up, styles fall back to the built-in font.
void UseBuiltinDefaultGUIFont()
{
    GUIStyle::SetDefaultFont(nullptr);
}
} // namespace

void RegisterModule_IMGUI()
{
    // Static, because the services are handed over by address and are used long after this
    // function returns.
    static GUIScriptServices s_Services;
    SetScriptGUIServices(&s_Services);
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    steps.processQueuedGUIEvents = &ProcessQueuedGUIEvents;
    steps.guiHoldsMouse = &GUIHoldsMouse;
    steps.repaintGUI = &RepaintGUI;
    RegisterGUIStyleRecordBindings();
    // Unregistering first keeps the callback from being listed twice when the module is registered
    // again.
    GetGlobalCallbacks().afterEngineInit.Unregister(&UseBuiltinDefaultGUIFont);
    GetGlobalCallbacks().afterEngineInit.Register(&UseBuiltinDefaultGUIFont);
    static bool s_CallsAdded = false;
    // These registrations are only ever added, so the flag limits them to the first call in the
    // process.
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterGUIBindings);
        AddModuleICallRegistration(&RegisterGUIWindowBindings);
        AddModuleICallRegistration(&RegisterGUIStyleBindings);
        AddModuleICallRegistration(&RegisterEventBindings);
    }
    s_CallsAdded = true;
}
