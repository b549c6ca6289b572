#pragma once
// The window internal calls of the managed GUI class: declaring, dragging, focusing and ordering
// windows and the script's own window passes.
void RegisterGUIWindowBindings();
