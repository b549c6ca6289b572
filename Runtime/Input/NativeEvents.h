#pragma once
// SDL events to the engine: each keyboard and mouse event becomes an InputEvent for the GUI,
// changes key and mouse-button states, mouse movement and wheel, and appends typed text to the
// input manager's input string. The window layer's event pump hands every event to DidSendEvent.
#include <cstdint>
#include <string>

#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Math/Vector2f.h"

union SDL_Event;

// The event as the GUI sees it: positions with the origin at the top left of the window. Key,
// wheel and other events take the input manager's pointer position. With ignoreAboveTop a mouse
// down above the window's top edge becomes kIgnore.
InputEvent MakeInputEvent(const SDL_Event& event, bool ignoreAboveTop);
// A repaint or command event at the input manager's pointer position.
InputEvent MakeRepaintEvent();
InputEvent MakeCommandEvent(const std::string& commandName, bool execute);
// The input manager's pointer position (origin bottom left); (0, 0) without an input manager.
Vector2f GetInputManagerMousePosition();

// Engine button numbers: 0 left, 1 right, 2 middle, then the others; -1 for none.
int32_t SDLButtonToButtonNumber(uint8_t sdlButton);

// One event from the window layer's pump. True when the event was used up (typed text, keys that
// belong to the player), false when the window layer may handle it as well.
bool DidSendEvent(const SDL_Event& event);
