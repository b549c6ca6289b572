#pragma once
// The immediate-mode GUI's internal calls: GUI depth, control IDs, hot and keyboard control.
void RegisterGUIBindings();
