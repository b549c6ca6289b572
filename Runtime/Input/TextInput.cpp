/*
 * Turns SDL key events and UTF-8 text from an input method into input events queued on the GUI
 * manager. Key-downs are split into a key event and a character event; confirmed text goes out as
 * UTF-16 units. The statics remember the last key-down and the composition, so text that follows a
 * key knows whether its key event went out already. The composition is also kept in the input
 * manager, which other functions here read back, so both copies are set and cleared together.
 */
#include "Runtime/Input/TextInput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/NativeEvents.h"
#include "Runtime/Input/PlatformInput.h"

namespace
{
int32_t s_KeyCode = 0;            // the key code of the last key-down
bool s_KeyEventSentForText = false; // that key-down already gave the GUI its key event
bool s_HasMarkedText = false;
std::string s_MarkedText;
// Text committed by CommitComposition that the input method may still confirm: not sent twice.
std::string s_CommittedText;
bool s_InputMethodSeen = false;
bool s_TextInputRectValid = false;
SDL_Rect s_TextInputRect{};

// Sends one event, or a surrogate pair above U+FFFF: for U+1F600, v is 0xF600, the high unit
// 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
void SendUnits(InputEvent& event, uint32_t codePoint)
{
    if (codePoint >= 0x10000)
    {
        const uint32_t v = codePoint - 0x10000;
        event.character = static_cast<uint16_t>(0xD800 + (v >> 10));
        SendInputEvent(event);
        event.character = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
        SendInputEvent(event);
    }
    else
    {
        event.character = static_cast<uint16_t>(codePoint);
        SendInputEvent(event);
    }
}

void SendTextAsCharacters(const std::string& text)
{
    InputEvent event;
    event.type = kKeyDown;
    for (size_t at = 0; at < text.size();)
    {
        uint32_t codePoint = 0;
        // The decoder takes at least one byte even from malformed text, so the loop ends.
        at += DecodeUTF8CodePoint(text.data() + at, text.size() - at, codePoint);
        SendUnits(event, codePoint);
    }
}

SDL_Event Wrap(const SDL_KeyboardEvent& key)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.key = key;
    return event;
}
} // namespace

size_t DecodeUTF8CodePoint(const char* text, size_t length, uint32_t& codePoint)
{
    // Plain char may be signed; bytes from 0x80 up would then be negative and pass for ASCII
    // below.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = s[0];
    // The early returns below leave this replacement character in place and take one byte, so
    // decoding resumes at the next one.
    codePoint = 0xFFFD;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    size_t count;
    uint32_t value;
    uint32_t minimum;
    if ((lead & 0xE0) == 0xC0)
        count = 2, value = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        count = 3, value = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        count = 4, value = lead & 0x07, minimum = 0x10000;
    else
        return 1;
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is not read past its length.
    if (count > length)
        return 1;
    for (size_t i = 1; i < count; ++i)
    {
        if ((s[i] & 0xC0) != 0x80)
            return 1;
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        value = (value << 6) | (s[i] & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 1;
    codePoint = value;
    return count;
}

int32_t ModifierFlagsToEventModifiers(uint32_t modifierState)
{
    int32_t modifiers = 0;
    if (modifierState & KMOD_SHIFT)
        modifiers |= kModifierShift;
    if (modifierState & KMOD_CTRL)
        modifiers |= kModifierControl;
    if (modifierState & KMOD_ALT)
        modifiers |= kModifierAlt;
    if (modifierState & KMOD_GUI)
        modifiers |= kModifierCommand;
    if (modifierState & KMOD_CAPS)
        modifiers |= kModifierCapsLock;
    return modifiers;
}

void ApplyKeyEventRules(InputEvent& event)
{
    if (event.modifiers & kModifierControl)
        event.character = 0;
    const int32_t key = event.keyCode;
    if (key >= kKeypad0 && key <= kKeypadEquals)
        event.modifiers &= ~kModifierFunctionKey;
    // The range tests rely on the order of the key code constants: codes between the two ends
    // count as function keys too.
    if (key == kKeyBackspace || key == kKeyDelete || (key >= kKeyUpArrow && key <= kKeyLeftArrow) ||
        (key >= kKeyHome && key <= kKeyF15))
    {
        event.modifiers |= kModifierFunctionKey;
        event.character = 0;
        return;
    }
    if (event.character == 13)
        event.character = 10;
}

void FillKeyEventFromCharacters(InputEvent& event, uint16_t character, int32_t scancode)
{
    // A zero character leaves what the event already holds. The key code must be set before the
    // rules run, since they choose by it.
    if (character != 0)
        event.character = character;
    event.keyCode = static_cast<uint16_t>(VirtualKeyToKeyCode(scancode));
    ApplyKeyEventRules(event);
}

uint16_t ControlCharacterOfKey(int32_t sdlKeycode)
{
    switch (sdlKeycode)
    {
        case SDLK_RETURN: return 13;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_ESCAPE: return 27;
        case SDLK_DELETE: return 127;
        case SDLK_KP_ENTER: return 3;
        default: return 0;
    }
}

void InitializeTextInput()
{
    s_KeyCode = 0;
    s_KeyEventSentForText = false;
    s_HasMarkedText = false;
    s_MarkedText.clear();
    s_CommittedText.clear();
    s_TextInputRectValid = false;
}

void ShutdownTextInput()
{
    // A composition still open is dropped here, not sent to the GUI.
    UnmarkText();
    s_CommittedText.clear();
}

bool SendInputEvent(const InputEvent& event)
{
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->QueueEvent(event);
    return true;
}

// A key-down with key code K and character C becomes (K, no character), then (no key code, C). An
// event with a key code that is not split, a key-up for instance, loses its character. The
// caller's event is changed.
bool HandleInputEventLikeWindows(InputEvent& event)
{
    bool handled = false;
    if (event.type == kKeyDown && event.character != 0 && event.keyCode != 0)
    {
        InputEvent keyOnly(event);
        keyOnly.character = 0;
        handled = SendInputEvent(keyOnly);
        event.keyCode = 0;
    }
    else if (event.keyCode != 0)
        event.character = 0;
    const bool sent = SendInputEvent(event);
    return handled || sent;
}

void TextInputKeyDown(const SDL_KeyboardEvent& key)
{
    InputEvent event = MakeInputEvent(Wrap(key), true);
    // Stored before the composition rules below can clear the key code, so TextInputInsertText
    // still knows which key was pressed.
    s_KeyCode = event.keyCode;
    InputManager* input = GetInputManagerPtr();
    // While an input method composes, the key is its to handle: no character of its own, and a
    // backspace that edits the composition is no backspace key.
    if (input != nullptr && input->GetEnableIMEComposition() && HasMarkedText())
    {
        event.character = 0;
        if (event.keyCode == kKeyBackspace)
            event.keyCode = 0;
    }
    if (event.keyCode == kKeyBackspace || event.keyCode == kKeyEscape)
        AbandonMarkedText();
    HandleInputEventLikeWindows(event);
    s_KeyEventSentForText = true;
}

void TextInputKeyUp(const SDL_KeyboardEvent& key)
{
    InputEvent event = MakeInputEvent(Wrap(key), true);
    HandleInputEventLikeWindows(event);
    // From here on, text that arrives before the next key-down gets a key event of its own, with
    // the code of the last key pressed.
    s_KeyEventSentForText = false;
}

void TextInputInsertText(const char* utf8)
{
    if (utf8 == nullptr)
        return;
    const std::string text(utf8);
    // Only the first text after CommitComposition is compared, since the remembered text is
    // cleared either way. The same text is swallowed; different text is sent as usual.
    if (!s_CommittedText.empty())
    {
        const bool repeated = text == s_CommittedText;
        s_CommittedText.clear();
        if (repeated)
        {
            UnmarkText();
            return;
        }
    }
    if (!s_KeyEventSentForText)
    {
        InputEvent keyEvent;
        keyEvent.type = kKeyDown;
        keyEvent.keyCode = static_cast<uint16_t>(s_KeyCode);
        SendInputEvent(keyEvent);
    }
    SendTextAsCharacters(text);
    UnmarkText();
}

void TextInputSetMarkedText(const char* utf8)
{
    const std::string text(utf8 != nullptr ? utf8 : "");
    if (text.empty())
    {
        UnmarkText();
        return;
    }
    s_InputMethodSeen = true;
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionString(text);
    s_MarkedText = text;
    s_HasMarkedText = true;
}

void UnmarkText()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionString(std::string());
    s_MarkedText.clear();
    s_HasMarkedText = false;
}

bool HasMarkedText()
{
    // Asks the input manager's string, not s_HasMarkedText, so without an input manager nothing
    // counts as composed.
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && !input->GetCompositionString().empty();
}

void AbandonMarkedText()
{
    if (s_HasMarkedText)
    {
        const std::string text = s_MarkedText;
        TextInputInsertText(text.c_str());
        // The input method drops its copy: the text went to the GUI already.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_ClearComposition();
    }
    UnmarkText();
}

void CommitComposition()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || input->GetCompositionString().empty())
        return;
    // Copied before UnmarkText empties the input manager's string. Unlike TextInputInsertText,
    // this path sends characters without a key event.
    const std::string text = input->GetCompositionString();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ClearComposition();
    // Should the input method confirm the same text anyway, that confirmation is not sent again.
    s_CommittedText = text;
    SendTextAsCharacters(text);
    UnmarkText();
}

bool IsInputMethodComposing()
{
    return s_InputMethodSeen && SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive();
}

void UpdateTextInputRect()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    InputManager* input = GetInputManagerPtr();
    // The position used while composition is disabled or there is no input manager.
    SDL_Rect rect{10000, 10000, 0, 0};
    if (input != nullptr && input->GetEnableIMEComposition())
    {
        const Vector2f& cursor = input->GetCompositionCursorPos();
        // Scripts set the cursor: keep it to something the window system can take.
        auto clamp = [](float v) { return v == v ? static_cast<int>(std::clamp(v, -100000.0f, 100000.0f)) : 0; };
        // NaN differs from itself and becomes 0; limiting the rest before the cast matters because
        // converting an out-of-range float to int is undefined.
        rect = SDL_Rect{clamp(cursor.x), clamp(cursor.y), 0, 0};
    }
    // SDL is told only when the rectangle changes. SDL_Rect is four ints without padding, so
    // comparing bytes is enough; clearing the valid flag forces the next update through.
    if (s_TextInputRectValid && std::memcmp(&rect, &s_TextInputRect, sizeof(rect)) == 0)
        return;
    s_TextInputRect = rect;
    s_TextInputRectValid = true;
    SDL_SetTextInputRect(&rect);
}
