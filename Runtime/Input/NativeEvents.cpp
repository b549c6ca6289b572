#include "Runtime/Input/NativeEvents.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Input/TextInput.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// Text of a key pressed with the command (GUI) key goes to menus and shortcuts, not the player.
bool s_DropTextOfCommandKey = false;

float OutputHeight()
{
    return static_cast<float>(GetScreenManager().GetHeight());
}

Vector2f PointerInGUICoordinates()
{
    const Vector2f position = GetInputManagerMousePosition();
    return Vector2f(position.x, OutputHeight() - position.y);
}

bool IsModifierScancode(SDL_Scancode scancode)
{
    return scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI;
}

uint32_t ModifierBitOfScancode(SDL_Scancode scancode)
{
    switch (scancode)
    {
        case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
        case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
        case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
        case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
        case SDL_SCANCODE_LALT: return KMOD_LALT;
        case SDL_SCANCODE_RALT: return KMOD_RALT;
        case SDL_SCANCODE_LGUI: return KMOD_LGUI;
        case SDL_SCANCODE_RGUI: return KMOD_RGUI;
        default: return 0;
    }
}

// Events of another window than the player's do not press the player's buttons.
bool IsPlayerWindow(uint32_t windowID)
{
    SDL_Window* window = GetInputWindow();
    return window == nullptr || SDL_GetWindowID(window) == windowID;
}

void AppendTypedText(InputManager& input, const char* text)
{
    const size_t length = std::strlen(text);
    for (size_t at = 0; at < length;)
    {
        uint32_t codePoint = 0;
        at += DecodeUTF8CodePoint(text + at, length - at, codePoint);
        input.AppendInputCharacter(codePoint);
    }
}
} // namespace

int32_t SDLButtonToButtonNumber(uint8_t sdlButton)
{
    switch (sdlButton)
    {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case 0: return -1;
        default: return sdlButton - 1;
    }
}

Vector2f GetInputManagerMousePosition()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
}

InputEvent MakeInputEvent(const SDL_Event& event, bool ignoreAboveTop)
{
    InputEvent result;
    switch (event.type)
    {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            result.type = down ? kMouseDown : kMouseUp;
            result.modifiers = ModifierFlagsToEventModifiers(SDL_GetModState());
            result.mousePosition = Vector2f(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            if (down && ignoreAboveTop && result.mousePosition.y < 0.0f)
                result.type = kIgnore;
            result.button = SDLButtonToButtonNumber(event.button.button);
            result.pressure = 1.0f;
            result.clickCount = down ? event.button.clicks : 1;
            return result;
        }
        case SDL_MOUSEMOTION:
            result.type = event.motion.state != 0 ? kMouseDrag : kMouseMove;
            result.modifiers = ModifierFlagsToEventModifiers(SDL_GetModState());
            result.mousePosition = Vector2f(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            result.pressure = 1.0f;
            result.delta = Vector2f(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
            return result;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            result.type = event.type == SDL_KEYDOWN ? kKeyDown : kKeyUp;
            result.modifiers = ModifierFlagsToEventModifiers(event.key.keysym.mod);
            result.mousePosition = PointerInGUICoordinates();
            FillKeyEventFromCharacters(result, ControlCharacterOfKey(event.key.keysym.sym), event.key.keysym.scancode);
            if (result.type == kKeyUp)
                result.character = 0;
            return result;
        case SDL_MOUSEWHEEL:
        {
            result.modifiers = ModifierFlagsToEventModifiers(SDL_GetModState());
            result.mousePosition = PointerInGUICoordinates();
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            const float dx = event.wheel.preciseX * flip;
            const float dy = event.wheel.preciseY * flip;
            result.type = std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f ? kIgnore : kScrollWheel;
            result.delta = Vector2f(-dx, -dy);
            return result;
        }
        default:
            result.mousePosition = PointerInGUICoordinates();
            return result;
    }
}

InputEvent MakeRepaintEvent()
{
    InputEvent event;
    event.mousePosition = PointerInGUICoordinates();
    event.type = kRepaint;
    return event;
}

InputEvent MakeCommandEvent(const std::string& commandName, bool execute)
{
    InputEvent event = InputEvent::CommandStringEvent(commandName, execute);
    event.mousePosition = PointerInGUICoordinates();
    return event;
}

bool DidSendEvent(const SDL_Event& event)
{
    if (HandleJoystickEvent(event))
        return false;
    InputManager* input = GetInputManagerPtr();
    switch (event.type)
    {
        case SDL_MOUSEMOTION:
            if (GUIManager* gui = GetGUIManagerPtr())
                gui->QueueEvent(MakeInputEvent(event, true));
            AccumulateEventMouseDelta(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down)
                CommitComposition();
            if (GUIManager* gui = GetGUIManagerPtr())
                gui->QueueEvent(MakeInputEvent(event, true));
            if (!IsPlayerWindow(event.button.windowID))
                return false;
            // Only "mouse 0" to "mouse 6": higher buttons would press joystick button codes.
            const int32_t button = SDLButtonToButtonNumber(event.button.button);
            if (input != nullptr && button >= 0 && button <= kKeyMouse6 - kKeyMouse0)
                input->SetKeyState(kKeyMouse0 + button, down);
            return false;
        }
        case SDL_MOUSEWHEEL:
        {
            const InputEvent wheel = MakeInputEvent(event, true);
            if (GUIManager* gui = GetGUIManagerPtr())
                gui->QueueEvent(wheel);
            if (input != nullptr)
            {
                Vector3f delta = input->GetMouseDelta();
                delta.z += -wheel.delta.y;
                input->SetMouseDelta(delta);
            }
            return false;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            const bool down = event.type == SDL_KEYDOWN;
            const bool eat = input != nullptr && input->GetTextFieldInput() && input->GetEatKeyPressOnTextFieldFocus();
            if (down)
                TextInputKeyDown(event.key);
            else
                TextInputKeyUp(event.key);
            const SDL_Scancode scancode = event.key.keysym.scancode;
            if (input != nullptr && !eat)
            {
                if (IsModifierScancode(scancode))
                {
                    // All eight from the modifier state, so a release missed while the window was
                    // in the background does not leave a modifier held.
                    const uint32_t bit = ModifierBitOfScancode(scancode);
                    UpdateModifierKeysFromFlags(down ? (event.key.keysym.mod | bit) : (event.key.keysym.mod & ~bit));
                }
                else
                {
                    const int32_t code = VirtualKeyToKeyCode(scancode);
                    if (code != kKeyNone)
                        input->SetKeyState(code, down);
                }
            }
            if (!down)
                return false;
            s_DropTextOfCommandKey = false;
            if (event.key.keysym.mod & KMOD_GUI)
            {
                const int32_t c = event.key.keysym.sym & 0xFF;
                if (!(input != nullptr && input->GetTextFieldInput() && (c == 'a' || c == 'c' || c == 'v')))
                {
                    s_DropTextOfCommandKey = true;
                    return false;
                }
            }
            if (!IsPlayerWindow(event.key.windowID))
                return true;
            const uint16_t character = ControlCharacterOfKey(event.key.keysym.sym);
            if (input != nullptr && character != 0)
                input->AppendInputCharacter(character);
            return true;
        }
        case SDL_TEXTINPUT:
            if (s_DropTextOfCommandKey)
                return false;
            if (!IsPlayerWindow(event.text.windowID))
                return true;
            TextInputInsertText(event.text.text);
            if (input != nullptr)
                AppendTypedText(*input, event.text.text);
            return true;
        case SDL_TEXTEDITING:
            TextInputSetMarkedText(event.edit.text);
            return true;
        case SDL_TEXTEDITING_EXT:
            // The pump that took the event from SDL frees its text.
            TextInputSetMarkedText(event.editExt.text);
            return true;
        default:
            return false;
    }
}
