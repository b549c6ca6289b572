#pragma once
// The internal calls of the script-side GUI records: GUIStyle, GUIStyleState, RectOffset and
// GUISettings (GUIStyleBindings.cpp), and Event (EventBindings.cpp).
void RegisterGUIStyleBindings();
void RegisterEventBindings();
