#pragma once
// Key codes: every key, mouse button and joystick button (0 to 569), and their lower-case names,
// which input settings store and scripts may pass instead of a code.
#include <cstdint>
#include <string>

enum KeyCode : int32_t
{
    kKeyNone = 0, // never set
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyClear = 12,
    kKeyReturn = 13,
    kKeyPause = 19,
    kKeyEscape = 27,
    kKeySpace = 32,
    // 33 to 126: the key's ASCII character; letters only in lower case ('a' 97 to 'z' 122).
    kKeyDelete = 127,
    kKeyWorld0 = 160, // international keys "world 0" to "world 95"
    kKeyWorld95 = 255,
    kKeypad0 = 256, // keypad digits 256 to 265
    kKeypad9 = 265,
    kKeypadPeriod = 266,
    kKeypadDivide = 267,
    kKeypadMultiply = 268,
    kKeypadMinus = 269,
    kKeypadPlus = 270,
    kKeypadEnter = 271,
    kKeypadEquals = 272,
    kKeyUpArrow = 273,
    kKeyDownArrow = 274,
    kKeyRightArrow = 275,
    kKeyLeftArrow = 276,
    kKeyInsert = 277,
    kKeyHome = 278,
    kKeyEnd = 279,
    kKeyPageUp = 280,
    kKeyPageDown = 281,
    kKeyF1 = 282, // "f1" to "f15" are 282 to 296
    kKeyF15 = 296,
    kKeyNumlock = 300,
    kKeyCapsLock = 301,
    kKeyScrollLock = 302,
    kKeyRightShift = 303,
    kKeyLeftShift = 304,
    kKeyRightControl = 305,
    kKeyLeftControl = 306,
    kKeyRightAlt = 307,
    kKeyLeftAlt = 308,
    kKeyRightCommand = 309,
    kKeyLeftCommand = 310,
    kKeyLeftSuper = 311,
    kKeyRightSuper = 312,
    kKeyAltGr = 313,
    kKeyCompose = 314,
    kKeyHelp = 315,
    kKeyPrint = 316,
    kKeySysReq = 317,
    kKeyBreak = 318,
    kKeyMenu = 319,
    kKeyPower = 320,
    kKeyEuro = 321,
    kKeyUndo = 322,
    kKeyMouse0 = 323, // mouse button n is 323 + n, n 0 to 6
    kKeyMouse6 = 329,
    kKeyJoystickButton0 = 330, // button b of any joystick: 330 + b, b 0 to 19
    kKeyCodeCount = 570,
};

constexpr int kJoystickButtonsPerJoystick = 20;
// Joysticks 1 to 11 have codes of their own; row 0 stands for any joystick.
constexpr int kMaxJoysticks = 11;

// Button b (0 to 19) of joystick j (1 to 11), or of any joystick for j 0; kKeyNone out of range.
inline int32_t JoystickButtonKeyCode(int joystick, int button)
{
    if (joystick < 0 || joystick > kMaxJoysticks || button < 0 || button >= kJoystickButtonsPerJoystick)
        return kKeyNone;
    return kKeyJoystickButton0 + kJoystickButtonsPerJoystick * joystick + button;
}

// Fills both name tables; later calls change nothing. Run by the input manager's class initialise.
void BuildKeyNameTables();
// Empties both tables (the class cleanup); a later BuildKeyNameTables fills them again.
void CleanupKeyNameTables();
// The name of a code, or an empty string when it has none (or the tables are not built).
std::string KeyToString(int32_t code);
// The code of a name (exact, case-sensitive), or 0 when no key has that name.
int32_t StringToKey(const std::string& name);
