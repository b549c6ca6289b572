#pragma once
// The immediate-mode GUI's internal calls: GUI depth, control IDs, hot and keyboard control, the
// GUI settings and the script-side Event records.
void RegisterGUIBindings();
