#pragma once
// The object model's share of the engine start-up. The player's engine bring-up runs these steps at
// their places among its own (screen, device, managers); programs without the player (tests, tools)
// run them through the two compositions at the end.

// Classes registered (the core roster and the static modules) and initialised, the message registry
// and the manager slots named. Programs that register classes of their own do so before this.
void InitializeObjectModel();
// Every class's post-initialise callback.
void PostInitializeObjectModel();
// The class-by-message table: sending works from here on.
void BuildObjectModelMessageTable();

// For programs without the player: PostInitializeObjectModel, BuildObjectModelMessageTable and the
// after-engine-init callbacks, as the engine's graphics bring-up would run them.
void FinishObjectModelInitialization();
