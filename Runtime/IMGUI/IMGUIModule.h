#pragma once
// The immediate-mode GUI module's entry: the script host's GUI pass, the player loop's GUI steps
// and the GUI's script calls.
void RegisterModule_IMGUI();
