#pragma once
// The immediate-mode GUI's internal calls: colours, flags, tooltips and the native controls of GUI,
// control IDs, hot and keyboard control, skins and clipboard of GUIUtility, the clip stack of
// GUIClip, the GUI settings and the script-side Event records.
void RegisterGUIBindings();
