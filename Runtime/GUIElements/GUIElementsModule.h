#pragma once
// The GUI elements' entry: the GUIElement, GUILayer, GUIText and GUITexture classes with the
// registry's class callbacks, their script calls and the camera's hook that draws a GUI layer.
void RegisterModule_GUIElements();
// The camera hook alone (tests that run without the module list).
void InstallGUIElementHooks();
