/*
 * Records the state of keys, joysticks, mouse movement and typed text, and answers queries about
 * it by key code or axis name. In each frame the setters come first, then ProcessInput merges the
 * joysticks and steps the axes, then queries read the result, and InputEndFrame clears what lasts
 * one frame. State set after ProcessInput reaches the axes only at the next step. Platform hooks,
 * the modal-window function and the touch tracker are kept outside the manager object, so
 * resetting it leaves them in place.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/TouchSlotTracker.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
// Not a member of the manager, so hooks can be set before one is loaded.
InputPlatformHooks s_PlatformHooks;
bool (*s_HasModalWindow)() = nullptr;
TouchSlotTracker* s_TouchTracker = nullptr;

// This and the next three functions give the tracker the plain function-pointer form the hooks
// need. SetInputTouchTracker installs or removes all four together.
int32_t TrackerTouchCount()
{
    return s_TouchTracker != nullptr ? s_TouchTracker->GetTouchCount() : 0;
}
bool TrackerTouch(int32_t index, Touch& touch)
{
    return s_TouchTracker != nullptr && s_TouchTracker->GetTouch(index, touch);
}
bool TrackerMultiTouchEnabled()
{
    return s_TouchTracker != nullptr && s_TouchTracker->IsMultiTouchEnabled();
}
void SetTrackerMultiTouchEnabled(bool enabled)
{
    if (s_TouchTracker != nullptr)
        s_TouchTracker->SetMultiTouchEnabled(enabled);
}

bool AnyBit(const uint32_t* words, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (words[i] != 0)
            return true;
    }
    return false;
}

// A button stored by name: writing turns the code into its name, reading turns a present name
// back into a code (empty or unknown names give 0).
template<class TransferFunction>
void TransferButton(TransferFunction& transfer, int32_t& code, const char* name)
{
    std::string text;
    if (transfer.IsWriting())
        text = KeyToString(code);
    transfer.Transfer(text, name, 0x800);
    // A property absent from the data leaves the code as it was.
    if (transfer.IsReading() && transfer.DidReadLastProperty())
        code = StringToKey(text);
}
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in sequentially stored data, so moving
    // one breaks the reading of existing data.
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferButton(transfer, m_NegativeButton, "negativeButton");
    TransferButton(transfer, m_PositiveButton, "positiveButton");
    TransferButton(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferButton(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", 0x800);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    // The two bools before this may leave the position unaligned; the padding comes before the
    // integers that follow.
    transfer.Align();
    transfer.Transfer(m_Type, "type", 0x800);
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoyNum, "joyNum");
}

KAVRA_IMPLEMENT_SERIALIZE(InputManager)

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Axes hold no object references.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        transfer.Transfer(m_Axes, "m_Axes", 0x800);
}

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Filled in at once, so the usual axis names work even if no stored axes are read.
    MakeDefaultAxes();
}

void InputManager::CheckConsistency()
{
    ResetInputAxes();
}

void InputManager::Reset()
{
    Super::Reset();
    // MakeDefaultAxes appends, so without this clear the fifteen default axes would be added to
    // the old ones.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    struct Row
    {
        const char* name;
        int kind; // 0 key axis, 1 button axis, 2 mouse axis, 3 joystick axis
        // Their use depends on kind. A key axis takes positive, negative, alternate positive and
        // alternate negative; a button axis takes positive and alternate positive in a and b;
        // mouse and joystick axes take the axis number in a.
        int32_t a, b, c, d;
        bool invert;
    };
    // Horizontal, Vertical, Fire1 to Fire3 and Jump occur twice, once for keyboard and mouse and
    // once for a joystick. The queries go through all entries of a name, so either device can
    // answer.
    static const Row kRows[] = {
        {"Horizontal", 0, kKeyRightArrow, kKeyLeftArrow, 'd', 'a', false},
        {"Vertical", 0, kKeyUpArrow, kKeyDownArrow, 'w', 's', false},
        {"Fire1", 1, kKeyLeftControl, kMouseButton0, 0, 0, false},
        {"Fire2", 1, kKeyLeftAlt, kMouseButton0 + 1, 0, 0, false},
        {"Fire3", 1, kKeyLeftCommand, kMouseButton0 + 2, 0, 0, false},
        {"Jump", 1, kKeySpace, 0, 0, 0, false},
        {"Mouse X", 2, 0, 0, 0, 0, false},
        {"Mouse Y", 2, 1, 0, 0, 0, false},
        {"Mouse ScrollWheel", 2, 2, 0, 0, 0, false},
        {"Horizontal", 3, 0, 0, 0, 0, false},
        {"Vertical", 3, 1, 0, 0, 0, true},
        {"Fire1", 1, kJoystickButton0, 0, 0, 0, false},
        {"Fire2", 1, kJoystickButton0 + 1, 0, 0, 0, false},
        {"Fire3", 1, kJoystickButton0 + 2, 0, 0, 0, false},
        {"Jump", 1, kJoystickButton0 + 3, 0, 0, 0, false},
    };
    for (const Row& row : kRows)
    {
        m_Axes.emplace_back(row.name);
        // Taken anew after each append, since growing the container may move its elements.
        InputAxis& axis = m_Axes.back();
        switch (row.kind)
        {
        case 0:
            axis.MakeKeyAxis(row.a, row.b, row.c, row.d);
            break;
        case 1:
            axis.MakeButtonAxis(row.a, row.b);
            break;
        case 2:
            axis.MakeMouseAxis(row.a);
            break;
        default:
            axis.MakeJoystickAxis(row.a);
            break;
        }
        // Must follow the Make call, because MakeJoystickAxis sets the invert flag to false.
        if (row.invert)
            axis.SetInvert(true);
    }
}

// --- Keys ---

void InputManager::SetKeyState(int32_t code, bool down)
{
    if (!IsValidKey(code))
        return;
    // Each code is one bit in an array of 32-bit words: code 323 is in word 10 (323 >> 5), bit 3
    // (323 & 31).
    const uint32_t bit = 1u << (code & 31);
    uint32_t& held = m_KeysHeld[code >> 5];
    if (down)
    {
        // An edge is recorded only when the held state changes, so repeated down reports for a
        // held key give one press. A press and release within one frame leaves both edges set.
        if ((held & bit) == 0)
            m_KeysDown[code >> 5] |= bit;
        held |= bit;
    }
    else
    {
        if ((held & bit) != 0)
            m_KeysUp[code >> 5] |= bit;
        held &= ~bit;
    }
}

bool InputManager::GetKey(int32_t code) const
{
    // The press edge counts as held, so a key tapped and released between two frames still reads
    // as held for one frame.
    return IsValidKey(code) && (TestBit(m_KeysHeld, code) || TestBit(m_KeysDown, code));
}

bool InputManager::GetKeyDown(int32_t code) const
{
    return IsValidKey(code) && TestBit(m_KeysDown, code);
}

bool InputManager::GetKeyUp(int32_t code) const
{
    return IsValidKey(code) && TestBit(m_KeysUp, code);
}

bool InputManager::GetAnyKey() const
{
    return AnyBit(m_KeysHeld, kKeyWordCount) || AnyBit(m_KeysDown, kKeyWordCount);
}

bool InputManager::GetAnyKeyDown() const
{
    return AnyBit(m_KeysDown, kKeyWordCount);
}

// Scans upward, so the lowest code wins when several keys went down together. With no press, code
// is left unchanged.
bool InputManager::GetFirstKeyDown(int32_t& code) const
{
    for (int32_t c = 0; c < kKeyCount; ++c)
    {
        // A joystick button reports its per-joystick code.
        if (c >= kJoystickButton0 && c < kJoystickButton0 + kJoystickButtonCount)
            continue;
        if (TestBit(m_KeysDown, c))
        {
            code = c;
            return true;
        }
    }
    return false;
}

bool InputManager::GetMouseButton(int32_t button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKey(kMouseButton0 + button);
}

bool InputManager::GetMouseButtonDown(int32_t button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKeyDown(kMouseButton0 + button);
}

bool InputManager::GetMouseButtonUp(int32_t button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKeyUp(kMouseButton0 + button);
}

// --- Joysticks ---

void InputManager::SetJoystickAxis(int32_t row, int32_t column, float value)
{
    // Row 0 is the combined joystick that ProcessInput rebuilds, so a value stored there is
    // overwritten; single joysticks use the rows from 1 up.
    if (row < 0 || row >= kJoystickRowCount || column < 0 || column >= kJoystickAxisCount)
        return;
    m_JoystickAxes[row][column] = value;
}

float InputManager::GetJoystickAxis(int32_t row, int32_t column) const
{
    if (row < 0 || row >= kJoystickRowCount || column < 0 || column >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[row][column];
}

// --- Text ---

uint32_t InputManager::NormalizeInputCharacter(uint32_t character)
{
    // Carriage return (13) and code 3 become a line feed, and delete (127) becomes a backspace, so
    // scripts test for one code in each case.
    if (character == 3 || character == 13)
        return 10;
    if (character == 8 || character == 127)
        return 8;
    return character;
}

void InputManager::AppendInputCharacter(uint32_t character)
{
    uint32_t c = NormalizeInputCharacter(character);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD; // not a character: the replacement character stands in
    char bytes[4];
    size_t count;
    // UTF-8 encoding in one to four bytes, chosen by the size of the code point. U+20AC takes
    // three: 0xE2, 0x82, 0xAC.
    if (c < 0x80)
    {
        bytes[0] = (char)c;
        count = 1;
    }
    else if (c < 0x800)
    {
        bytes[0] = (char)(0xC0 | (c >> 6));
        bytes[1] = (char)(0x80 | (c & 0x3F));
        count = 2;
    }
    else if (c < 0x10000)
    {
        bytes[0] = (char)(0xE0 | (c >> 12));
        bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = (char)(0x80 | (c & 0x3F));
        count = 3;
    }
    else
    {
        bytes[0] = (char)(0xF0 | (c >> 18));
        bytes[1] = (char)(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = (char)(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = (char)(0x80 | (c & 0x3F));
        count = 4;
    }
    // The bytes have no terminator, so the length has to be passed.
    m_InputString.append(bytes, count);
}

bool InputManager::GetEatKeyPressOnTextFieldFocus() const
{
    return m_EatKeyPressOnTextFieldFocus || (s_HasModalWindow != nullptr && s_HasModalWindow());
}

bool InputManager::GetEnableIMEComposition() const
{
    // Mode 0 follows the text-field flag, mode 1 is on, and any other mode is off.
    if (m_IMECompositionMode == 0)
        return m_TextFieldInput;
    return m_IMECompositionMode == 1;
}

// --- Axes ---

float InputManager::GetAxis(const std::string& name) const
{
    // Entries sharing a name compete by magnitude: keys at 0.3 and a stick at -0.8 give -0.8. On a
    // tie the earlier entry stays, and an unmatched name gives 0.
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetName() == name && std::fabs(axis.GetValue()) > std::fabs(result))
            result = axis.GetValue();
    }
    return result;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        // Raw values are compared, so a different entry may win than in GetAxis.
        if (axis.GetName() == name && std::fabs(axis.GetValueRaw()) > std::fabs(result))
            result = axis.GetValueRaw();
    }
    return result;
}

bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetName() != name)
            continue;
        // Any of the four buttons counts, the negative ones included, and the axis type is not
        // looked at.
        if (GetKey(axis.GetPositiveButton()) || GetKey(axis.GetNegativeButton()) ||
            GetKey(axis.GetAltPositiveButton()) || GetKey(axis.GetAltNegativeButton()))
            return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetName() != name || axis.GetType() != kAxisKeyOrMouseButton)
            continue;
        if (GetKeyDown(axis.GetPositiveButton()) || GetKeyDown(axis.GetNegativeButton()) ||
            GetKeyDown(axis.GetAltPositiveButton()) || GetKeyDown(axis.GetAltNegativeButton()))
            return true;
    }
    return false;
}

// Looks at release edges alone, so it can be true while another button of the same axis is still
// held.
bool InputManager::GetButtonUp(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.GetName() != name || axis.GetType() != kAxisKeyOrMouseButton)
            continue;
        if (GetKeyUp(axis.GetPositiveButton()) || GetKeyUp(axis.GetNegativeButton()) ||
            GetKeyUp(axis.GetAltPositiveButton()) || GetKeyUp(axis.GetAltNegativeButton()))
            return true;
    }
    return false;
}

// --- Frame ---

void InputManager::ProcessInput()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the step has no length: mouse and joystick axes still follow their
    // input, but key axes do not ramp.
    ProcessInput(time != nullptr ? time->GetActiveClock().delta : 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    // Row 0 takes, per axis, the reading of largest magnitude; the lower joystick wins ties.
    for (int32_t i = 0; i < kJoystickAxisCount; ++i)
        m_JoystickAxes[0][i] = 0.0f;
    for (int32_t row = 1; row < kJoystickRowCount; ++row)
    {
        for (int32_t i = 0; i < kJoystickAxisCount; ++i)
        {
            if (std::fabs(m_JoystickAxes[row][i]) > std::fabs(m_JoystickAxes[0][i]))
                m_JoystickAxes[0][i] = m_JoystickAxes[row][i];
        }
    }
    // Comes after the merge above, because an axis with joystick number 0 reads row 0 during its
    // update.
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
    if (s_TouchTracker != nullptr)
        s_TouchTracker->DropRepeatedTaps();
}

// Call it once this frame's input has been read by everyone. Held keys, joystick readings and axis
// values stay for the next frame.
void InputManager::InputEndFrame()
{
    memset(m_KeysDown, 0, sizeof(m_KeysDown));
    memset(m_KeysUp, 0, sizeof(m_KeysUp));
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_InputString.clear();
    if (s_TouchTracker != nullptr)
        s_TouchTracker->NextFrame();
}

// Held keys are cleared too, so a key still physically down reads as up until SetKeyState reports
// it again, and that report counts as a new press. Axis settings and typed text stay.
void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    memset(m_KeysHeld, 0, sizeof(m_KeysHeld));
    memset(m_KeysDown, 0, sizeof(m_KeysDown));
    memset(m_KeysUp, 0, sizeof(m_KeysUp));
    memset(m_JoystickAxes, 0, sizeof(m_JoystickAxes));
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
}

// --- Access and hooks ---

InputManager* GetInputManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kInputManager);
    // The context hands out a plain Object pointer; this class check is what makes the static_cast
    // below valid.
    if (manager == nullptr || !Object::IsDerivedFromClassID(manager->GetClassID(), ClassID_InputManager))
        return nullptr;
    return static_cast<InputManager*>(manager);
}

InputManager& GetInputManager()
{
    // Only for callers that run once the manager is loaded; others use GetInputManagerPtr and test
    // for null.
    return *GetInputManagerPtr();
}

void SetInputPlatformHooks(const InputPlatformHooks& hooks)
{
    // Replaces the whole set, the four touch hooks included, so a tracker has to be installed
    // after this call to keep its hooks.
    s_PlatformHooks = hooks;
}

const InputPlatformHooks& GetInputPlatformHooks()
{
    return s_PlatformHooks;
}

void ResetInput()
{
    // The hook takes the place of the manager's reset and does not add to it, so a hook that wants
    // the axes cleared must do that itself.
    if (s_PlatformHooks.resetInput != nullptr)
    {
        s_PlatformHooks.resetInput();
        return;
    }
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void SetInputTouchTracker(TouchSlotTracker* tracker)
{
    // The tracker is not owned: it must outlive its use here, or null must be passed before it
    // goes. Null also removes touch hooks set through SetInputPlatformHooks.
    s_TouchTracker = tracker;
    s_PlatformHooks.getTouchCount = tracker != nullptr ? &TrackerTouchCount : nullptr;
    s_PlatformHooks.getTouch = tracker != nullptr ? &TrackerTouch : nullptr;
    s_PlatformHooks.getMultiTouchEnabled = tracker != nullptr ? &TrackerMultiTouchEnabled : nullptr;
    s_PlatformHooks.setMultiTouchEnabled = tracker != nullptr ? &SetTrackerMultiTouchEnabled : nullptr;
}

TouchSlotTracker* GetInputTouchTracker()
{
    return s_TouchTracker;
}

void SetGUIHasModalWindowFunction(bool (*hasModalWindow)())
{
    // Null is allowed and leaves GetEatKeyPressOnTextFieldFocus to the stored setting alone.
    s_HasModalWindow = hasModalWindow;
}
