#pragma once
// The internal calls of the script-side Event records.
void RegisterEventBindings();
