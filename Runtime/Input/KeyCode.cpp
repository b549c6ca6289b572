#include "Runtime/Input/KeyCode.h"

#include <cstdio>
#include <map>

namespace
{
std::map<int32_t, std::string>* g_KeyToName = nullptr;
std::map<std::string, int32_t>* g_NameToKey = nullptr;
bool g_KeyNameTablesBuilt = false;

void Name(int32_t code, const char* name)
{
    (*g_KeyToName)[code] = name;
}

void NameRange(int32_t first, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        Name(first + i, names[i]);
}
} // namespace

void BuildKeyNameTables()
{
    if (g_KeyNameTablesBuilt)
        return;
    g_KeyNameTablesBuilt = true;
    if (g_KeyToName == nullptr)
        g_KeyToName = new std::map<int32_t, std::string>();
    if (g_NameToKey == nullptr)
        g_NameToKey = new std::map<std::string, int32_t>();
    g_KeyToName->clear();

    Name(kKeyBackspace, "backspace");
    Name(kKeyTab, "tab");
    Name(kKeyClear, "clear");
    Name(kKeyReturn, "return");
    Name(kKeyPause, "pause");
    Name(kKeyEscape, "escape");
    Name(kKeySpace, "space");
    // The printable characters name themselves; '%' (37) has no key.
    for (int32_t code = 33; code <= 64; ++code)
        if (code != 37)
            Name(code, std::string(1, static_cast<char>(code)).c_str());
    for (int32_t code = 91; code <= 96; ++code)
        Name(code, std::string(1, static_cast<char>(code)).c_str());
    for (int32_t code = 'a'; code <= 'z'; ++code)
        Name(code, std::string(1, static_cast<char>(code)).c_str());
    Name(kKeyDelete, "delete");

    char buffer[64];
    for (int n = 0; n <= kKeyWorld95 - kKeyWorld0; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "world %d", n);
        Name(kKeyWorld0 + n, buffer);
    }
    for (int n = 0; n <= 9; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "[%d]", n);
        Name(kKeypad0 + n, buffer);
    }
    static const char* const kKeypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
    NameRange(kKeypadPeriod, kKeypad, 7);
    static const char* const kArrows[] = {"up", "down", "right", "left"};
    NameRange(kKeyUpArrow, kArrows, 4);
    static const char* const kNavigation[] = {"insert", "home", "end", "page up", "page down"};
    NameRange(kKeyInsert, kNavigation, 5);
    for (int n = 1; n <= 15; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "f%d", n);
        Name(kKeyF1 + n - 1, buffer);
    }
    static const char* const kLocksAndModifiers[] = {
        "numlock", "caps lock", "scroll lock", "right shift", "left shift",
        "right ctrl", "left ctrl", "right alt", "left alt", "right cmd", "left cmd",
        "left super", "right super", "alt gr", "compose",
        "help", "print screen", "sys req", "break", "menu", "power", "euro", "undo",
    };
    NameRange(kKeyNumlock, kLocksAndModifiers, 23);
    for (int n = 0; n <= 6; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "mouse %d", n);
        Name(kKeyMouse0 + n, buffer);
    }
    for (int joystick = 0; joystick <= kMaxJoysticks; ++joystick)
        for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
        {
            if (joystick == 0)
                std::snprintf(buffer, sizeof(buffer), "joystick button %d", button);
            else
                std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
            Name(JoystickButtonKeyCode(joystick, button), buffer);
        }

    g_NameToKey->clear();
    for (const auto& entry : *g_KeyToName)
        (*g_NameToKey)[entry.second] = entry.first;
}

void CleanupKeyNameTables()
{
    delete g_KeyToName;
    delete g_NameToKey;
    g_KeyToName = nullptr;
    g_NameToKey = nullptr;
    g_KeyNameTablesBuilt = false;
}

std::string KeyToString(int32_t code)
{
    if (g_KeyToName == nullptr)
        return std::string();
    auto found = g_KeyToName->find(code);
    return found != g_KeyToName->end() ? found->second : std::string();
}

int32_t StringToKey(const std::string& name)
{
    if (g_NameToKey == nullptr)
        return kKeyNone;
    auto found = g_NameToKey->find(name);
    return found != g_NameToKey->end() ? found->second : kKeyNone;
}
