#pragma once
// The immediate-mode GUI's internal calls: colours, flags, tooltips and the native controls of GUI,
// control IDs, hot and keyboard control, skins and clipboard of GUIUtility, the clip stack of
// GUIClip, and the layout calls of GUILayoutUtility.
void RegisterGUIBindings();
