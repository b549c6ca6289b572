#pragma once
// The internal calls of the script-side style records (GUIStyle, GUIStyleState, RectOffset) and of
// GUISettings.
void RegisterGUIStyleBindings();
