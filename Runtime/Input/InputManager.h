#pragma once
// The input manager (global manager slot 1): the player's whole input state for one frame. The
// platform layer writes keys, buttons, joystick axes, the mouse and typed text into it before each
// frame; the player loop runs ProcessInput early in the frame and InputEndFrame at its end; scripts
// read it through the input bindings. Only the virtual axes are stored in the game's data.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Input/InputAxis.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/GlobalGameManager.h"

class InputManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(InputManager)

public:
    // Key codes 0 .. 569: 0 is "no key"; mouse button n is 323 + n; "joystick button b" (any
    // joystick) is 330 + b; joystick j (1 .. 11) button b is 330 + 20 j + b.
    enum
    {
        kKeyCount = 570,
        kKeyWordCount = (kKeyCount + 31) / 32,
        kMouseButton0 = 323,
        kMouseButtonCount = 7,
        kJoystickButton0 = 330,
        kJoystickButtonCount = 20,
        kJoystickRowCount = 12,
        kJoystickAxisCount = 20,
    };

    InputManager(MemoryLabel label, ObjectCreationMode mode);

    // Loading replaces the defaults; the stored axes are read over them.
    void CheckConsistency() override;
    void Reset() override;

    // --- Keys, mouse and joystick buttons (codes outside 0 .. 569 are ignored / read false) ---
    void SetKeyState(int32_t code, bool down);
    bool GetKey(int32_t code) const;
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;
    // The lowest code down this frame, skipping the any-joystick codes 330 .. 349.
    bool GetFirstKeyDown(int32_t& code) const;
    // Mouse button n (0 .. 6); any other number reads false.
    bool GetMouseButton(int32_t button) const;
    bool GetMouseButtonDown(int32_t button) const;
    bool GetMouseButtonUp(int32_t button) const;

    // --- Joysticks: row 0 all joysticks combined, rows 1 .. 11 one joystick; column = axis ---
    void SetJoystickAxis(int32_t row, int32_t column, float value);
    float GetJoystickAxis(int32_t row, int32_t column) const;

    // --- Mouse (window pixels, origin bottom-left as the platform writes it) ---
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    // x, y from pointer movement, z from the scroll wheel.
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    void AddMouseDelta(const Vector3f& delta) { m_MouseDelta += delta; }

    // --- Text ---
    // Enter (3) and return (13) become 10, backspace (8) and delete (127) become 8.
    static uint32_t NormalizeInputCharacter(uint32_t character);
    const std::string& GetInputString() const { return m_InputString; }
    // Appends UTF-8 text typed this frame.
    void AppendInputString(const std::string& text) { m_InputString += text; }
    // Appends one typed character (normalized, then encoded as UTF-8).
    void AppendInputCharacter(uint32_t character);
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }

    // A GUI text field holds the keyboard; the GUI sets it, the frame loop reads it before and after
    // the GUI events.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    // The eat-key-press flag, or the GUI has a modal window.
    bool GetEatKeyPressOnTextFieldFocus() const;
    void SetEatKeyPressOnTextFieldFocus(bool eat) { m_EatKeyPressOnTextFieldFocus = eat; }
    // 0 automatic (follows the text field), 1 on, anything else off.
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    bool GetEnableIMEComposition() const;
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    void SetIMEIsSelected(bool selected) { m_IMEIsSelected = selected; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    // The application is to quit (Application.Quit sets it, CancelQuit clears it).
    bool GetShouldQuit() const { return m_QuitRequested; }
    void SetShouldQuit(bool quit) { m_QuitRequested = quit; }

    // --- Virtual axes ---
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    // The fifteen axes of a new game, appended.
    void MakeDefaultAxes();
    // Several axes may share a name: the one of largest magnitude answers (the first on ties).
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    // --- Frame ---
    // Combines the joysticks into row 0, then updates every axis with the frame's delta time.
    void ProcessInput();
    void ProcessInput(float deltaTime);
    // Clears the frame's downs and ups, the mouse delta and the typed text.
    void InputEndFrame();
    // Every axis, key and joystick value and the mouse delta back to 0.
    void ResetInputAxes();

private:
    static bool TestBit(const uint32_t* words, int32_t code)
    {
        return (words[code >> 5] >> (code & 31)) & 1u;
    }
    static bool IsValidKey(int32_t code) { return code >= 0 && code < kKeyCount; }

    std::vector<InputAxis> m_Axes;
    uint32_t m_KeysHeld[kKeyWordCount] = {};
    uint32_t m_KeysDown[kKeyWordCount] = {};
    uint32_t m_KeysUp[kKeyWordCount] = {};
    Vector3f m_MouseDelta{0.0f, 0.0f, 0.0f};
    Vector2f m_MousePosition{0.0f, 0.0f};
    float m_JoystickAxes[kJoystickRowCount][kJoystickAxisCount] = {};
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos{0.0f, 0.0f};
    bool m_TextFieldInput = false;
    bool m_EatKeyPressOnTextFieldFocus = true;
    int32_t m_IMECompositionMode = 0;
    bool m_IMEIsSelected = false;
    bool m_QuitRequested = false;
    bool m_SimulateMouseWithTouches = true;
};

// The manager in slot 1; the Ptr form answers null while the global managers are not loaded.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// What the platform input layer offers scripts beyond the manager's state. Unset entries give the
// desktop answers: no joysticks, no touches, multi-touch off, and a reset that resets the manager.
struct Touch;
struct InputPlatformHooks
{
    // The platform reset: releases what the platform holds, then InputManager::ResetInputAxes.
    void (*resetInput)() = nullptr;
    void (*getJoystickNames)(std::vector<std::string>& names) = nullptr;
    int32_t (*getTouchCount)() = nullptr;
    bool (*getTouch)(int32_t index, Touch& touch) = nullptr;
    bool (*getMultiTouchEnabled)() = nullptr;
    void (*setMultiTouchEnabled)(bool enabled) = nullptr;
};
void SetInputPlatformHooks(const InputPlatformHooks& hooks);
const InputPlatformHooks& GetInputPlatformHooks();
// The platform reset when installed, else the manager's own (when it exists).
void ResetInput();

// A platform with a touch source feeds a tracker it owns and installs it here (null removes it):
// the touch entries of the platform hooks then read it, the manager's ProcessInput drops repeated
// taps of the frame and InputEndFrame moves it to the next frame.
class TouchSlotTracker;
void SetInputTouchTracker(TouchSlotTracker* tracker);
TouchSlotTracker* GetInputTouchTracker();

// The GUI's modal-window test, installed by the GUI (none: no modal window).
void SetGUIHasModalWindowFunction(bool (*hasModalWindow)());
