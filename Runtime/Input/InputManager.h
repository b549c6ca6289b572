#pragma once
// The input manager (global manager slot 1): the state the platform's event handling fills in for
// the frame. This form holds the mouse position; axes, buttons and keys come with the input system.
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/GlobalGameManager.h"

class InputManager : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)

public:
    InputManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // In window pixels, origin bottom-left.
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }

    // A GUI text field holds the keyboard; the GUI sets it, the frame loop reads it before and after
    // the frame.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }

    // The frame's steps. This form keeps no devices, axes or per-frame key state yet, so they have
    // nothing to poll, reset or clear; the input system fills them in.
    void UpdateDevices() {}
    void EndFrame() {}
    void ClearAllInput() {}

private:
    Vector2f m_MousePosition{0.0f, 0.0f};
    bool m_TextFieldInput = false;
};

// The manager in slot 1; the Ptr form answers null while the global managers are not loaded.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
