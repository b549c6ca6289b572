/*
 * Turns SDL mouse, key and joystick data into the state the input manager holds.
 * HandleJoystickEvent puts joystick events in a queue per device, and PollJoysticks later replays
 * them as key states and axis values; mouse movement is summed or read from SDL at each poll. A
 * watcher thread opens the joysticks and swaps in a whole new device list, so the list and its
 * queues are guarded by s_DeviceListMutex, while the watcher's flags have a mutex of their own. A
 * finished scan raises s_DevicesChanged, which makes the next joystick poll reset input before it
 * reads the new list. ShutdownInput ends the watcher before it closes the devices.
 */
#include "Runtime/Input/PlatformInput.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "Platform/Linux/SDLEventPump.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCode.h"
#include "Runtime/Input/NativeEvents.h"
#include "Runtime/Input/TextInput.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// ---- Scancode table ----

int32_t s_VirtualKeys[SDL_NUM_SCANCODES];
bool s_VirtualKeyTableBuilt = false;

struct FixedKey
{
    int scancode;
    int32_t code;
};

// The keys whose code does not depend on the keyboard layout. SDL scancodes are the USB HID
// keyboard usages.
const FixedKey kFixedKeys[] = {
    {SDL_SCANCODE_RETURN, kKeyReturn}, {SDL_SCANCODE_ESCAPE, kKeyEscape}, {SDL_SCANCODE_BACKSPACE, kKeyBackspace},
    {SDL_SCANCODE_TAB, kKeyTab}, {SDL_SCANCODE_SPACE, kKeySpace}, {SDL_SCANCODE_MINUS, '-'},
    {SDL_SCANCODE_EQUALS, '='}, {SDL_SCANCODE_LEFTBRACKET, '['}, {SDL_SCANCODE_RIGHTBRACKET, ']'},
    {SDL_SCANCODE_BACKSLASH, '\\'}, {SDL_SCANCODE_SEMICOLON, ';'}, {SDL_SCANCODE_APOSTROPHE, '\''},
    {SDL_SCANCODE_GRAVE, '`'}, {SDL_SCANCODE_COMMA, ','}, {SDL_SCANCODE_PERIOD, '.'}, {SDL_SCANCODE_SLASH, '/'},
    {SDL_SCANCODE_CAPSLOCK, kKeyCapsLock}, {SDL_SCANCODE_PRINTSCREEN, kKeyPrint},
    {SDL_SCANCODE_SCROLLLOCK, kKeyScrollLock}, {SDL_SCANCODE_PAUSE, kKeyPause}, {SDL_SCANCODE_INSERT, kKeyInsert},
    {SDL_SCANCODE_HOME, kKeyHome}, {SDL_SCANCODE_PAGEUP, kKeyPageUp}, {SDL_SCANCODE_DELETE, kKeyDelete},
    {SDL_SCANCODE_END, kKeyEnd}, {SDL_SCANCODE_PAGEDOWN, kKeyPageDown}, {SDL_SCANCODE_RIGHT, kKeyRightArrow},
    {SDL_SCANCODE_LEFT, kKeyLeftArrow}, {SDL_SCANCODE_DOWN, kKeyDownArrow}, {SDL_SCANCODE_UP, kKeyUpArrow},
    {SDL_SCANCODE_NUMLOCKCLEAR, kKeyNumlock}, {SDL_SCANCODE_POWER, kKeyPower}, {SDL_SCANCODE_HELP, kKeyHelp},
    {SDL_SCANCODE_MENU, kKeyMenu}, {SDL_SCANCODE_APPLICATION, kKeyMenu}, {SDL_SCANCODE_UNDO, kKeyUndo},
    {SDL_SCANCODE_SYSREQ, kKeySysReq}, {SDL_SCANCODE_CLEAR, kKeyClear}, {SDL_SCANCODE_MODE, kKeyAltGr},
    {SDL_SCANCODE_LCTRL, kKeyLeftControl}, {SDL_SCANCODE_LSHIFT, kKeyLeftShift}, {SDL_SCANCODE_LALT, kKeyLeftAlt},
    {SDL_SCANCODE_LGUI, kKeyLeftCommand}, {SDL_SCANCODE_RCTRL, kKeyRightControl},
    {SDL_SCANCODE_RSHIFT, kKeyRightShift}, {SDL_SCANCODE_RALT, kKeyRightAlt}, {SDL_SCANCODE_RGUI, kKeyRightCommand},
};

// The keypad, stored again after the layout pass, which may have given its keys digit characters.
const FixedKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_0, kKeypad0}, {SDL_SCANCODE_KP_1, kKeypad0 + 1}, {SDL_SCANCODE_KP_2, kKeypad0 + 2},
    {SDL_SCANCODE_KP_3, kKeypad0 + 3}, {SDL_SCANCODE_KP_4, kKeypad0 + 4}, {SDL_SCANCODE_KP_5, kKeypad0 + 5},
    {SDL_SCANCODE_KP_6, kKeypad0 + 6}, {SDL_SCANCODE_KP_7, kKeypad0 + 7}, {SDL_SCANCODE_KP_8, kKeypad0 + 8},
    {SDL_SCANCODE_KP_9, kKeypad9}, {SDL_SCANCODE_KP_PERIOD, kKeypadPeriod}, {SDL_SCANCODE_KP_DIVIDE, kKeypadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, kKeypadMultiply}, {SDL_SCANCODE_KP_MINUS, kKeypadMinus},
    {SDL_SCANCODE_KP_PLUS, kKeypadPlus}, {SDL_SCANCODE_KP_ENTER, kKeypadEnter},
    {SDL_SCANCODE_KP_EQUALS, kKeypadEquals},
};

// ---- Devices ----

enum ElementKind
{
    kElementAxis,
    kElementButton,
    kElementHat,
};

// One control of a joystick and how it is reported. An element with both axis and button at -1
// stays in the list but its events change nothing.
struct InputElement
{
    ElementKind kind;
    int32_t index;   // SDL's axis, button or hat number: the identity queued events carry
    // For a hat this is the first of two neighbouring axes; the second is axis + 1.
    int32_t axis;    // -1: no axis
    int32_t button;  // 0 .. 19, -1: no button
    // While this is set, further changes of the button only update lastValue; PollJoysticks clears
    // it once lastValue is 0.
    bool latched;    // a button change was reported for it
    int32_t lastValue;
};

// A change as SDL reported it, not yet scaled: -32768 to 32767 for an axis, 0 or 1 for a button,
// SDL's direction bits for a hat.
struct QueuedEvent
{
    ElementKind kind;
    int32_t index;
    int32_t value;
};

struct InputDevice
{
    // Closed by hand in CloseDevices and ScanInputDevices; destroying an InputDevice does not
    // close it.
    SDL_Joystick* joystick;
    // SDL's ID for this connection, which joystick events carry; FindDevice matches on it.
    SDL_JoystickID instance;
    // Counted from 1 in scan order. Number 0 stands for any joystick in the key codes, so no
    // device gets it.
    int32_t joystickNumber;
    std::string manufacturer;
    std::string product;
    std::vector<InputElement> elements;
    std::vector<QueuedEvent> queue;
};

// Events a device may hold between two polls; older ones give way.
constexpr size_t kMaxQueuedDeviceEvents = 256;
constexpr int32_t kAxisMinimum = -32768;
constexpr int32_t kAxisMaximum = 32767;

// Guards s_Devices with everything inside it, including the event queues: the watcher thread
// replaces the list while events are queued and polled.
Mutex s_DeviceListMutex;
std::vector<InputDevice> s_Devices;
// Raised by a scan after the new list is in place and taken back by the PollJoysticks call that
// sees it.
std::atomic<bool> s_DevicesChanged{false};
std::atomic<uint32_t> s_ScanCount{0};

// The watcher's loop: woken for a rescan or to end. The stop request is a state, not a signal, so
// a shutdown that comes before the loop runs is still seen.
std::mutex s_WatcherMutex;
std::condition_variable s_WatcherWake;
bool s_WatcherStop = false;
bool s_WatcherScanRequested = false;
// True from the moment a request is taken until its scan has ended, so a pending scan never looks
// finished in between.
bool s_WatcherScanning = false;
Thread s_WatcherThread;
bool s_WatcherStarted = false;

bool s_Initialized = false;
// Records that SDL_InitSubSystem succeeded, so that shutdown balances it with exactly one
// SDL_QuitSubSystem.
bool s_OpenedSDLSubsystems = false;
// Movement from events since the last PollMouseDelta, already scaled and with y pointing up.
Vector2f s_EventMouseMovement{0.0f, 0.0f};
// By ID: a window that is gone is simply not found.
uint32_t s_InputWindowID = 0;

bool VideoAvailable()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// Called after the watcher has ended; a scan still running could otherwise fill the list again
// afterwards.
void CloseDevices()
{
    MutexAutoLock lock(s_DeviceListMutex);
    for (InputDevice& device : s_Devices)
        if (device.joystick != nullptr)
            SDL_JoystickClose(device.joystick);
    s_Devices.clear();
}

// Works on a device that is not in s_Devices yet, so it needs no lock.
void BuildElements(InputDevice& device)
{
    SDL_Joystick* joystick = device.joystick;
    // SDL returns a negative count on failure, which is treated as no such controls.
    const int axes = std::max(0, SDL_JoystickNumAxes(joystick));
    const int buttons = std::max(0, SDL_JoystickNumButtons(joystick));
    const int hats = std::max(0, SDL_JoystickNumHats(joystick));
    int numberedButtons = 0;
    // The axis values given here are provisional sort keys: -1 for buttons, 0 for axes and 10 for
    // hats. The real numbers are assigned after the sort.
    for (int i = 0; i < axes; ++i)
        device.elements.push_back({kElementAxis, i, 0, -1, false, 0});
    for (int i = 0; i < buttons; ++i)
    {
        // Buttons past the per-joystick limit keep -1, since there is no key code for them.
        int32_t button = -1;
        if (numberedButtons < kJoystickButtonsPerJoystick)
            button = numberedButtons++;
        device.elements.push_back({kElementButton, i, -1, button, false, 0});
    }
    for (int i = 0; i < hats; ++i)
        device.elements.push_back({kElementHat, i, 10, -1, false, 0});

    // Buttons first, then plain axes, then hats, each in SDL's order; axes are numbered in that
    // order and each hat takes the next two.
    std::stable_sort(device.elements.begin(), device.elements.end(),
                     [](const InputElement& a, const InputElement& b) { return a.axis < b.axis; });
    // A joystick with 6 axes and 1 hat gets axes 0 to 5 for its sticks, then 6 and 7 for the hat.
    int32_t next = 0;
    for (InputElement& element : device.elements)
    {
        if (element.axis < 0)
            continue;
        if (element.kind == kElementHat)
        {
            // A hat past the last pair of axes reports nothing.
            if (next <= 18)
            {
                element.axis = next;
                next += 2;
            }
            else
                element.axis = -1;
        }
        else
            element.axis = next++;
    }
}

// Builds the complete list without the lock, because opening devices can take time, and holds the
// mutex just for the exchange. Events still queued in the old list are dropped with it.
void ScanInputDevices()
{
    const int count = SDL_NumJoysticks();
    std::vector<InputDevice> devices;
    // The number advances only for joysticks that open, so a failure leaves no gap: if the second
    // of three fails, the others become 1 and 2. A rescan can therefore renumber a joystick.
    int32_t joystickNumber = 1;
    for (int i = 0; i < count; ++i)
    {
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (joystick == nullptr)
            continue;
        InputDevice device;
        device.joystick = joystick;
        device.instance = SDL_JoystickInstanceID(joystick);
        device.joystickNumber = joystickNumber++;
        const char* name = SDL_JoystickName(joystick);
        device.product = name != nullptr ? name : "";
        BuildElements(device);
        devices.push_back(std::move(device));
    }
    {
        MutexAutoLock lock(s_DeviceListMutex);
        // SDL counts how often a joystick is opened. As the new list has opened its joysticks
        // already, closing the old handles leaves those still connected open.
        for (InputDevice& device : s_Devices)
            if (device.joystick != nullptr)
                SDL_JoystickClose(device.joystick);
        s_Devices = std::move(devices);
    }
    // Both signals come after the swap, so whoever sees the flag or the higher count also finds
    // the new list.
    s_DevicesChanged = true;
    s_ScanCount.fetch_add(1);
}

// Scans once at the start, then sleeps until a rescan or stop is requested. Requests that arrive
// during a scan merge into one further scan.
void* InputDeviceWatcherThread(void*)
{
    ScanInputDevices();
    std::unique_lock<std::mutex> lock(s_WatcherMutex);
    s_WatcherScanning = false;
    for (;;)
    {
        // The condition is tested before sleeping, so a request made during the last scan is
        // served at once.
        s_WatcherWake.wait(lock, [] { return s_WatcherStop || s_WatcherScanRequested; });
        if (s_WatcherStop)
            break;
        s_WatcherScanRequested = false;
        s_WatcherScanning = true;
        // Unlocked during the scan, so that RequestInputDeviceScan, IsInputDeviceScanPending and
        // ShutdownInput do not block on the flags for its whole length.
        lock.unlock();
        ScanInputDevices();
        lock.lock();
        s_WatcherScanning = false;
    }
    return nullptr;
}

// The hat's direction as one of eight steps (0 up, then clockwise), 8 centred.
int32_t HatDirection(int32_t hat)
{
    // SDL's hat value is a set of bits, up 1, right 2, down 4 and left 8. For example 3 is up and
    // right and gives step 1; a combination not listed counts as centred.
    switch (hat)
    {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 1;
        case SDL_HAT_RIGHT: return 2;
        case SDL_HAT_RIGHTDOWN: return 3;
        case SDL_HAT_DOWN: return 4;
        case SDL_HAT_LEFTDOWN: return 5;
        case SDL_HAT_LEFT: return 6;
        case SDL_HAT_LEFTUP: return 7;
        default: return 8;
    }
}

// A button changes two keys: the joystick's own code and the one shared by all joysticks, which is
// the code for joystick 0.
void SetJoystickButtonKeys(InputManager& input, int32_t joystickNumber, int32_t button, bool down)
{
    // Joysticks past the last numbered one have no key codes of their own: only "joystick
    // button b" changes for them (code 0 is never set).
    const int32_t own = JoystickButtonKeyCode(joystickNumber, button);
    if (own != kKeyNone)
        input.SetKeyState(own, down);
    const int32_t any = JoystickButtonKeyCode(0, button);
    if (any != kKeyNone)
        input.SetKeyState(any, down);
}

// The caller must hold s_DeviceListMutex and may use the result only while holding it, since a
// scan replaces the list.
InputDevice* FindDevice(SDL_JoystickID instance)
{
    for (InputDevice& device : s_Devices)
        if (device.instance == instance)
            return &device;
    return nullptr;
}

// Events from a joystick that is not in the list, such as one not scanned yet, are dropped.
void QueueDeviceEvent(SDL_JoystickID instance, ElementKind kind, int32_t index, int32_t value)
{
    MutexAutoLock lock(s_DeviceListMutex);
    InputDevice* device = FindDevice(instance);
    if (device == nullptr)
        return;
    if (device->queue.size() >= kMaxQueuedDeviceEvents)
        device->queue.erase(device->queue.begin());
    device->queue.push_back({kind, index, value});
}

bool InputEventHandler(const SDL_Event& event, void*)
{
    return DidSendEvent(event);
}

void InstallPlatformHooks(bool install)
{
    // Starts from the hooks in place so that the other members of the structure keep their values.
    InputPlatformHooks hooks = GetInputPlatformHooks();
    hooks.resetInput = install ? &ResetPlatformInput : nullptr;
    hooks.getJoystickNames = install ? &CollectJoystickNames : nullptr;
    SetInputPlatformHooks(hooks);
}
} // namespace

// Fills the table in layers, later ones overwriting earlier ones: US positions, fixed keys, the
// current layout, then the keypad. The first call does the work and later calls return at once.
void BuildVirtualKeyTable()
{
    if (s_VirtualKeyTableBuilt)
        return;
    s_VirtualKeyTableBuilt = true;
    std::fill(std::begin(s_VirtualKeys), std::end(s_VirtualKeys), 0);
    for (int i = 0; i < 26; ++i)
        s_VirtualKeys[SDL_SCANCODE_A + i] = 'a' + i;
    for (int i = 0; i < 9; ++i)
        s_VirtualKeys[SDL_SCANCODE_1 + i] = '1' + i;
    s_VirtualKeys[SDL_SCANCODE_0] = '0';
    for (int i = 0; i < 12; ++i)
        s_VirtualKeys[SDL_SCANCODE_F1 + i] = kKeyF1 + i;
    for (int i = 0; i < 3; ++i)
        s_VirtualKeys[SDL_SCANCODE_F13 + i] = kKeyF1 + 12 + i;
    for (const FixedKey& key : kFixedKeys)
        s_VirtualKeys[key.scancode] = key.code;

    // The current layout: a key that types a character reports it; keys that type other
    // characters report "world" codes in scancode order. SDL knows the layout once video is up.
    if (VideoAvailable())
    {
        int32_t nextWorld = kKeyWorld0;
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
        {
            const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
            // Keys without a character, such as arrows and function keys, carry SDL's scancode bit
            // and keep the code stored above.
            if (key == SDLK_UNKNOWN || (key & SDLK_SCANCODE_MASK) != 0)
                continue;
            // On a French layout the key at scancode A types q and reports 'q', while the first
            // key in scancode order that types a non-ASCII character gets kKeyWorld0. Once the
            // world codes run out, a key keeps its earlier code. Control characters below 32, such
            // as Return and Tab, also keep theirs.
            if (key >= 128)
            {
                if (nextWorld <= kKeyWorld95)
                    s_VirtualKeys[scancode] = nextWorld++;
            }
            else if (key >= 32)
                s_VirtualKeys[scancode] = key;
        }
    }
    for (const FixedKey& key : kKeypadKeys)
        s_VirtualKeys[key.scancode] = key.code;
}

// Scancodes outside the table give kKeyNone; those inside it that no layer filled give 0.
int32_t VirtualKeyToKeyCode(int32_t scancode)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return kKeyNone;
    BuildVirtualKeyTable();
    return s_VirtualKeys[scancode];
}

// A second call without a shutdown between does nothing. If SDL's joystick support fails,
// keyboard, mouse and text are still set up and no watcher is started.
void InitializeInput()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    // Joystick events flow even without a window; the window layer brings video up itself.
    s_OpenedSDLSubsystems = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (!s_OpenedSDLSubsystems)
        ErrorString(std::string("Joysticks are not available: ") + SDL_GetError());
    BuildVirtualKeyTable();
    s_EventMouseMovement = Vector2f(0.0f, 0.0f);
    InitializeTextInput();
    InstallPlatformHooks(true);
    // Keys, mouse, text and joysticks from the window system's pump, before the window sees them.
    SDLEventPump::AddHandler(&InputEventHandler, nullptr, SDLEventPump::kOrderInput);
    GetScreenManager().SetDisplayChangeCallback(&ResetPlatformInput);
    // A new scene starts with nothing held.
    GetGlobalCallbacks().afterLevelUnload.Register(&ResetPlatformInput);
    {
        std::lock_guard<std::mutex> lock(s_WatcherMutex);
        // Set before the thread starts: a stop left over from an earlier shutdown would end the
        // loop right after its first scan.
        s_WatcherStop = false;
        s_WatcherScanRequested = false;
        s_WatcherScanning = s_OpenedSDLSubsystems; // the first scan
    }
    if (s_OpenedSDLSubsystems)
    {
        s_WatcherThread.SetName("KavraLookForNewInputDevices");
        s_WatcherStarted = s_WatcherThread.Run(&InputDeviceWatcherThread, nullptr);
        if (!s_WatcherStarted)
        {
            std::lock_guard<std::mutex> lock(s_WatcherMutex);
            // No thread will do the first scan, so it must not be reported as pending.
            s_WatcherScanning = false;
        }
    }
}

void ShutdownInput()
{
    if (!s_Initialized)
        return;
    {
        std::lock_guard<std::mutex> lock(s_WatcherMutex);
        // Set under the mutex, so the watcher cannot miss it between testing its condition and
        // going to sleep.
        s_WatcherStop = true;
    }
    s_WatcherWake.notify_all();
    // The thread has to be gone before the devices are closed and SDL's joystick subsystem is shut
    // down, as a scan uses both.
    if (s_WatcherStarted)
        s_WatcherThread.WaitForExit(true);
    s_WatcherStarted = false;
    CloseDevices();
    SDLEventPump::RemoveHandler(&InputEventHandler, nullptr);
    GetGlobalCallbacks().afterLevelUnload.Unregister(&ResetPlatformInput);
    // Another callback may have been set since; that one is left in place.
    if (GetScreenManager().GetDisplayChangeCallback() == &ResetPlatformInput)
        GetScreenManager().SetDisplayChangeCallback(nullptr);
    ShutdownTextInput();
    InstallPlatformHooks(false);
    if (s_OpenedSDLSubsystems)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    s_OpenedSDLSubsystems = false;
    s_DevicesChanged = false;
    {
        std::lock_guard<std::mutex> lock(s_WatcherMutex);
        s_WatcherScanRequested = false;
        s_WatcherScanning = false;
    }
    s_Initialized = false;
}

bool IsInputInitialized()
{
    return s_Initialized;
}

// Drops input that has been gathered but not delivered, then resets the input manager's axes. It
// takes s_DeviceListMutex, so callers must not hold it.
void ResetPlatformInput()
{
    CommitComposition();
    s_EventMouseMovement = Vector2f(0.0f, 0.0f);
    {
        MutexAutoLock lock(s_DeviceListMutex);
        for (InputDevice& device : s_Devices)
            device.queue.clear();
    }
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

// Scales by a quarter and turns y round, as SDL counts it downwards: a movement of (8, 4) adds (2,
// -1).
void AccumulateEventMouseDelta(float dx, float dy)
{
    s_EventMouseMovement.x += dx * 0.25f;
    s_EventMouseMovement.y += dy * -0.25f;
}

void PollMouseDelta()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    // Wheel movement shares the vector as z and is passed through unchanged, because this function
    // replaces only x and y.
    const float wheel = input->GetMouseDelta().z;
    // Movement from events takes precedence; SDL's own counter is used when there was none, with
    // the same scale and direction.
    if (s_EventMouseMovement != Vector2f(0.0f, 0.0f))
    {
        input->SetMouseDelta(Vector3f(s_EventMouseMovement.x, s_EventMouseMovement.y, wheel));
        s_EventMouseMovement = Vector2f(0.0f, 0.0f);
    }
    else if (VideoAvailable())
    {
        int dx = 0, dy = 0;
        SDL_GetRelativeMouseState(&dx, &dy);
        input->SetMouseDelta(Vector3f(dx * 0.25f, -dy * 0.25f, wheel));
    }
    else
        input->SetMouseDelta(Vector3f(0.0f, 0.0f, wheel));
    // Later polls see only later movement.
    if (VideoAvailable())
        SDL_GetRelativeMouseState(nullptr, nullptr);
}

Vector2f PlayerMousePosition(const Vector2f& windowPoint, const Vector2f& scale, float outputHeight)
{
    // Scales to output pixels, then moves the origin from the top left to the bottom left. With
    // scale 1 and height 600, the window point (100, 50) becomes (100, 550).
    return Vector2f(windowPoint.x * scale.x, outputHeight - windowPoint.y * scale.y);
}

void PollMousePosition()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !VideoAvailable())
        return;
    SDL_Window* window = GetInputWindow();
    if (window == nullptr)
        window = SDL_GetMouseFocus();
    // With no input window and no window under the pointer, the input manager keeps its last
    // position.
    if (window == nullptr)
        return;
    // The global pointer, so that a pointer outside the window still gives a position.
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    Vector2f scale(1.0f, 1.0f);
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0)
    {
        // Full screen may render at another size than the display mode: pixels of the output.
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GL_GetDrawableSize(window, &pw, &ph);
        // A size of zero leaves the scale at 1 and avoids a division by zero. A 1920 x 1080 window
        // with a 3840 x 2160 drawable gives a scale of 2.
        if (w > 0 && h > 0 && pw > 0 && ph > 0)
            scale = Vector2f(static_cast<float>(pw) / w, static_cast<float>(ph) / h);
    }
    const Vector2f windowPoint(static_cast<float>(globalX - windowX), static_cast<float>(globalY - windowY));
    input->SetMousePosition(PlayerMousePosition(windowPoint, scale, static_cast<float>(GetScreenManager().GetHeight())));
}

void PollJoysticks()
{
    // Done before the lock below, because ResetPlatformInput takes the same mutex. It clears what
    // the old devices left held.
    if (s_DevicesChanged.exchange(false))
        ResetPlatformInput();
    InputManager* input = GetInputManagerPtr();
    MutexAutoLock lock(s_DeviceListMutex);
    if (input == nullptr)
    {
        // With no one to receive them, the events are discarded so they are not replayed when an
        // input manager appears.
        for (InputDevice& device : s_Devices)
            device.queue.clear();
        return;
    }
    // Releases that arrived with their press in one frame reach the key state a poll later.
    for (InputDevice& device : s_Devices)
        for (InputElement& element : device.elements)
            if (element.latched && element.lastValue == 0)
            {
                element.latched = false;
                if (element.button >= 0)
                    SetJoystickButtonKeys(*input, device.joystickNumber, element.button, false);
            }
    for (InputDevice& device : s_Devices)
    {
        for (const QueuedEvent& event : device.queue)
        {
            auto found = std::find_if(device.elements.begin(), device.elements.end(), [&](const InputElement& e) {
                return e.kind == event.kind && e.index == event.index;
            });
            if (found == device.elements.end())
                continue;
            InputElement& element = *found;
            // Stored even for a latched button; the release loop above decides by this value in
            // the next poll.
            element.lastValue = event.value;
            if (element.axis < 0)
            {
                // If press and release are in one queue, the press sets the key and latches, and
                // the release just stores 0. The next poll lifts the key, so the press is visible
                // for one poll. If another press follows in the same queue, lastValue ends at 1
                // and the key stays down.
                if (element.button >= 0 && !element.latched)
                {
                    SetJoystickButtonKeys(*input, device.joystickNumber, element.button, event.value != 0);
                    element.latched = true;
                }
            }
            else if (element.kind == kElementHat)
            {
                // Indexed by HatDirection, as x and y with up being -1: right and up is step 1 and
                // gives (1, -1). The last row is the centred hat.
                static const float kHatAxes[9][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1},
                                                     {-1, 1}, {-1, 0}, {-1, -1}, {0, 0}};
                const int32_t direction = HatDirection(event.value);
                input->SetJoystickAxis(device.joystickNumber, element.axis, kHatAxes[direction][0]);
                input->SetJoystickAxis(device.joystickNumber, element.axis + 1, kHatAxes[direction][1]);
            }
            else
            {
                // Maps the full range to -1 through 1: -32768 gives -1 and 32767 gives 1. The
                // range has no exact middle, so a raw 0 gives about 0.000015 rather than 0.
                const float value = 2.0f * static_cast<float>(event.value - kAxisMinimum) /
                                        static_cast<float>(kAxisMaximum - kAxisMinimum) - 1.0f;
                input->SetJoystickAxis(device.joystickNumber, element.axis, value);
            }
        }
        device.queue.clear();
    }
}

void UpdateIMEIsSelected()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMEIsSelected(IsInputMethodComposing());
    UpdateTextInputRect();
}

void PollPlatformInput(bool applicationActive)
{
    PollMouseDelta();
    PollMousePosition();
    // An inactive application still follows the mouse, but joystick events stay in their queues,
    // where the size limit bounds them.
    if (!applicationActive)
        return;
    PollJoysticks();
    UpdateIMEIsSelected();
}

// Sets all eight modifier keys, down or up, so a key missing from the flags is released. With just
// KMOD_LSHIFT set, left shift goes down and the other seven go up.
void UpdateModifierKeysFromFlags(uint32_t modifierState)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    input->SetKeyState(kKeyLeftControl, (modifierState & KMOD_LCTRL) != 0);
    input->SetKeyState(kKeyRightControl, (modifierState & KMOD_RCTRL) != 0);
    input->SetKeyState(kKeyLeftAlt, (modifierState & KMOD_LALT) != 0);
    input->SetKeyState(kKeyRightAlt, (modifierState & KMOD_RALT) != 0);
    input->SetKeyState(kKeyLeftCommand, (modifierState & KMOD_LGUI) != 0);
    input->SetKeyState(kKeyRightCommand, (modifierState & KMOD_RGUI) != 0);
    input->SetKeyState(kKeyLeftShift, (modifierState & KMOD_LSHIFT) != 0);
    input->SetKeyState(kKeyRightShift, (modifierState & KMOD_RSHIFT) != 0);
}

void SetInputWindow(SDL_Window* window)
{
    s_InputWindowID = window != nullptr ? SDL_GetWindowID(window) : 0;
}

SDL_Window* GetInputWindow()
{
    if (s_InputWindowID == 0 || !VideoAvailable())
        return nullptr;
    return SDL_GetWindowFromID(s_InputWindowID);
}

// Returns true for joystick events, which are queued or start a rescan, and false for others. A
// device that comes or goes has the whole list rebuilt by the watcher.
bool HandleJoystickEvent(const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_JOYAXISMOTION:
            QueueDeviceEvent(event.jaxis.which, kElementAxis, event.jaxis.axis, event.jaxis.value);
            return true;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            QueueDeviceEvent(event.jbutton.which, kElementButton, event.jbutton.button,
                             event.jbutton.state == SDL_PRESSED ? 1 : 0);
            return true;
        case SDL_JOYHATMOTION:
            QueueDeviceEvent(event.jhat.which, kElementHat, event.jhat.hat, event.jhat.value);
            return true;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
            RequestInputDeviceScan();
            return true;
        default:
            return false;
    }
}

void RequestInputDeviceScan()
{
    {
        std::lock_guard<std::mutex> lock(s_WatcherMutex);
        s_WatcherScanRequested = true;
    }
    s_WatcherWake.notify_all();
}

uint32_t GetInputDeviceScanCount()
{
    return s_ScanCount.load();
}

// Reads both flags under one lock; the watcher moves from requested to scanning under that lock as
// well.
bool IsInputDeviceScanPending()
{
    std::lock_guard<std::mutex> lock(s_WatcherMutex);
    return s_WatcherScanRequested || s_WatcherScanning;
}

// Replaces the contents of names. As scans number joysticks from 1 in list order, the entry at
// index 0 belongs to joystick 1.
void CollectJoystickNames(std::vector<std::string>& names)
{
    names.clear();
    MutexAutoLock lock(s_DeviceListMutex);
    for (const InputDevice& device : s_Devices)
    {
        if (device.joystickNumber < 0)
            continue;
        names.push_back(device.manufacturer.empty() ? device.product : device.manufacturer + " " + device.product);
    }
}

namespace
{
// Uses SDL's own number, not the engine's button or axis number. The product name is appended
// outside the buffer, so its length does not matter.
std::string ElementDisplayName(const InputElement& element, const InputDevice& device)
{
    char buffer[64];
    const char* kind = element.kind == kElementAxis ? "Axis" : element.kind == kElementButton ? "Button" : "Hat";
    std::snprintf(buffer, sizeof(buffer), "%s %d", kind, element.index);
    return std::string(buffer) + " " + device.product;
}
} // namespace

std::string GetKeyDisplayName(int32_t code)
{
    if (code == kKeyMouse0)
        return "Left Mouse";
    if (code == kKeyMouse0 + 1)
        return "Right Mouse";
    if (code == kKeyMouse0 + 2)
        return "Middle Mouse";
    if (code >= kKeyJoystickButton0 && code < kKeyCodeCount)
    {
        // Key codes run joystick by joystick. With 20 buttons each, an offset of 45 is joystick 2,
        // button 5. Offsets below 20 give joystick 0, which matches no device and falls through to
        // KeyToString.
        const int32_t joystick = (code - kKeyJoystickButton0) / kJoystickButtonsPerJoystick;
        const int32_t button = (code - kKeyJoystickButton0) % kJoystickButtonsPerJoystick;
        MutexAutoLock lock(s_DeviceListMutex);
        for (const InputDevice& device : s_Devices)
        {
            if (device.joystickNumber != joystick)
                continue;
            for (const InputElement& element : device.elements)
                if (element.button == button)
                    return ElementDisplayName(element, device);
        }
    }
    return KeyToString(code);
}

std::string GetJoystickAxisDisplayName(int32_t joystickNumber, int32_t axis)
{
    {
        MutexAutoLock lock(s_DeviceListMutex);
        for (const InputDevice& device : s_Devices)
        {
            if (device.joystickNumber != joystickNumber)
                continue;
            for (const InputElement& element : device.elements)
                if (element.axis == axis)
                    return ElementDisplayName(element, device);
        }
    }
    // No connected element has this axis, so a general name is built; joystick 0, meaning any
    // joystick, leaves out the number.
    char buffer[64];
    if (joystickNumber != 0)
        std::snprintf(buffer, sizeof(buffer), "joystick %d axis %d", joystickNumber, axis);
    else
        std::snprintf(buffer, sizeof(buffer), "joystick axis %d", axis);
    return buffer;
}
