#pragma once
// The internal calls of KavraEngine.GUIElement, GUILayer, GUIText and GUITexture.
void RegisterGUIElementBindings();
