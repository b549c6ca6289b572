#pragma once
// Key presses, typed text and input-method composition as GUI input events, and the composition
// text kept in the input manager. Every key-down with a character reaches the GUI in the same
// shape on every platform: first a key event without a character, then a character event
// without a key code. Main thread.
#include <cstdint>
#include <string>

#include "Runtime/IMGUI/InputEvent.h"

struct SDL_KeyboardEvent;

// EventModifiers bits from SDL modifier state (shift, ctrl, alt, cmd for the GUI keys, caps lock).
int32_t ModifierFlagsToEventModifiers(uint32_t modifierState);
// In order: ctrl clears the character; keypad keys drop the function-key modifier; backspace,
// delete, arrows, home, end, page up/down and f1..f15 get it and lose their character; otherwise a
// carriage return becomes a line feed.
void ApplyKeyEventRules(InputEvent& event);
// The character (0 for none) and the key code of a scancode, then the rules.
void FillKeyEventFromCharacters(InputEvent& event, uint16_t character, int32_t scancode);
// The character a key types that SDL sends no text for (return, backspace, tab, escape, delete,
// keypad enter); 0 for every other key.
uint16_t ControlCharacterOfKey(int32_t sdlKeycode);

void InitializeTextInput();
void ShutdownTextInput();

// The text-input view's key handling (key states are set elsewhere).
void TextInputKeyDown(const SDL_KeyboardEvent& event);
void TextInputKeyUp(const SDL_KeyboardEvent& event);
// Confirmed text (UTF-8): a key event with the last key's code unless that key already sent one,
// then one character event per UTF-16 unit. Ends any composition.
void TextInputInsertText(const char* utf8);
// The text being composed (UTF-8); empty text ends the composition.
void TextInputSetMarkedText(const char* utf8);
void UnmarkText();
// Commits what is being composed as typed text, then ends the composition.
void AbandonMarkedText();
bool HasMarkedText();

// The split rule for one event: see the header comment. True when the GUI took it.
bool HandleInputEventLikeWindows(InputEvent& event);
bool SendInputEvent(const InputEvent& event);

// Sends a pending composition to the GUI as typed characters and empties it (focus loss, a mouse
// click, a reset).
void CommitComposition();
// An input method has composed text in this run and text input is on.
bool IsInputMethodComposing();
// Places the input method's candidate window at the input manager's composition cursor while
// composition is enabled, far off the window otherwise.
void UpdateTextInputRect();

// One code point from UTF-8 text of the given length (> 0): the bytes it took (at least 1). A
// malformed, overlong or surrogate sequence gives U+FFFD for its first byte.
size_t DecodeUTF8CodePoint(const char* text, size_t length, uint32_t& codePoint);
