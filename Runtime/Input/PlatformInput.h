#pragma once
// The platform input layer over SDL: keyboard scancodes to key codes, the mouse position and
// movement, modifier keys, and joysticks and game pads (hot plug included), written into the
// input manager. Main thread, except the device watcher, which rescans the devices on its own
// thread when one is plugged in or out.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Vector2f.h"

union SDL_Event;
struct SDL_Window;

// The scancode table: one entry per SDL scancode, filled once per process with the fixed keys
// and then the keys of the current keyboard layout (characters, "world" codes for the rest).
void BuildVirtualKeyTable();
// The key code of an SDL scancode; 0 for none (and for codes outside the table).
int32_t VirtualKeyToKeyCode(int32_t scancode);

// Start-up: opens SDL's joystick and game-pad subsystems, builds the key table, installs the
// platform reset and joystick names into the input manager's hooks, subscribes to the event pump,
// resets input after every resolution switch and starts the watcher, which makes the first
// device scan. ShutdownInput undoes all of it and returns once the
// watcher has ended (also when it has not started its loop yet).
void InitializeInput();
void ShutdownInput();
bool IsInputInitialized();

// Commits a composition, forgets mouse movement and queued device events, and resets the
// input manager's keys and axes. Installed as the input manager's platform reset.
void ResetPlatformInput();

// The per-frame polls, in the frame's order; joysticks and the input-method flag only while the
// application is active.
void PollMouseDelta();
void PollMousePosition();
void PollJoysticks();
void UpdateIMEIsSelected();
void PollPlatformInput(bool applicationActive);

// Pointer movement of a motion event, summed for the next PollMouseDelta.
void AccumulateEventMouseDelta(float dx, float dy);
// The eight modifier keys from SDL modifier state bits.
void UpdateModifierKeysFromFlags(uint32_t modifierState);

// The window whose events and pointer the player reads; null (or a window that is gone): any
// window, positions relative to the window under the pointer.
void SetInputWindow(SDL_Window* window);
SDL_Window* GetInputWindow();

// A point in window coordinates (origin top left) in output pixels with the origin bottom left:
// scaled by scale, then flipped with the output height.
Vector2f PlayerMousePosition(const Vector2f& windowPoint, const Vector2f& scale, float outputHeight);

// Joystick events go to their device's queue for the next PollJoysticks; device arrival and
// removal ask the watcher for a rescan. True when the event was one of these.
bool HandleJoystickEvent(const SDL_Event& event);
// Asks the watcher for a rescan (a device came or went).
void RequestInputDeviceScan();
// Scans the watcher has made so far, and whether one is asked for or running: the devices are
// settled when none is pending.
uint32_t GetInputDeviceScanCount();
bool IsInputDeviceScanPending();

// "manufacturer product" (the product alone when the manufacturer is unknown) of every joystick
// and game pad, in joystick-number order.
void CollectJoystickNames(std::vector<std::string>& names);
// Names for the key-configuration dialog.
std::string GetKeyDisplayName(int32_t code);
std::string GetJoystickAxisDisplayName(int32_t joystickNumber, int32_t axis);
