#pragma once
// The engine's start-up and shutdown steps for the object model. The player runs them around its
// own steps (data folder, global managers, graphics device); test programs run them on their own.

// Before graphics: classes registered and initialised, messages numbered, manager slots named.
// Programs that register classes of their own do so before calling this.
void InitializeEngineNoGraphics();
// Once a graphics device and the worker pool exist: post-initialise callbacks, the class-by-message
// table (sending works from here on) and the after-engine-init callbacks.
void InitializeEngineGraphics();
