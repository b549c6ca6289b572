#include "Runtime/IMGUI/GUIState.h"

GUIState::~GUIState()
{
    delete mouseTooltip;
    delete keyboardTooltip;
}

GUIState& GetGUIState()
{
    static GUIState s_State;
    return s_State;
}
