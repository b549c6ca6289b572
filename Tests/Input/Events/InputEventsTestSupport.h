/*
 * A fresh input manager takes over the context slot for the length of a test, so code that finds
 * the manager through the context works on the test's object. Tests build events with the free
 * functions, hand them to the event entry or the event converter, then read key states from
 * `input` and the GUI's share through TakeGUIEvents. Each builder zeroes the whole SDL_Event
 * first, so fields it does not set read as 0.
 */
#pragma once
// An input manager in its slot for the test, the GUI manager's queue emptied around it, and SDL events made
// the way the window layer's pump receives them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Objects/ManagerContext.h"

class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before every test with no matching cleanup; building over filled tables changes
        // nothing.
        BuildKeyNameTables();
        input = NewObject<InputManager>(kMemBaseObject);
        previousInput = GetManagerContext().m_Managers[ManagerContext::kInputManager];
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = input;
        GUIManager::Create();
        GetGUIManager().ClearQueuedEvents();
    }

    void TearDown() override
    {
        GUIManager::Destroy();
        // The slot is put back before the delete, so it does not point at a destroyed manager.
        GetManagerContext().m_Managers[ManagerContext::kInputManager] = previousInput;
        DeleteObjectInternal(input);
    }

    // Everything the GUI was handed since the last call.
    std::vector<InputEvent> TakeGUIEvents()
    {
        const auto& queued = GetGUIManager().GetQueuedEvents();
        // Copied before the clear, because the events in the queue do not outlive it.
        std::vector<InputEvent> events(queued.begin(), queued.end());
        GetGUIManager().ClearQueuedEvents();
        return events;
    }

    InputManager* input = nullptr;
    Object* previousInput = nullptr;
};

inline SDL_Event KeyEvent(bool down, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    // The modifier state comes from the caller and is not derived from the key, so a shift press
    // can be sent with KMOD_NONE.
    event.key.keysym.mod = mod;
    return event;
}

inline SDL_Event TextEvent(Uint32 type, const char* text)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = type;
    // The copy stops one byte short of the buffer, and the memset has left that byte 0, so longer
    // text is cut but still terminated.
    if (type == SDL_TEXTINPUT)
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    else
        std::strncpy(event.edit.text, text, sizeof(event.edit.text) - 1);
    return event;
}

inline SDL_Event MouseButtonEvent(bool down, Uint8 button, int x, int y, Uint8 clicks = 1)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    event.button.clicks = clicks;
    return event;
}

inline SDL_Event MouseMotionEvent(int x, int y, int dx, int dy, Uint32 buttons = 0)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    // A mask such as SDL_BUTTON_LMASK, not a button number.
    event.motion.state = buttons;
    return event;
}

inline SDL_Event WheelEvent(float dx, float dy)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseX = dx;
    event.wheel.preciseY = dy;
    // The cast cuts toward zero: 3.0 gives 3, while 1e-7 gives 0 and shows only in the precise
    // fields.
    event.wheel.x = static_cast<Sint32>(dx);
    event.wheel.y = static_cast<Sint32>(dy);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return event;
}
