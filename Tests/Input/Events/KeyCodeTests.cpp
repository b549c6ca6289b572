// Key names both ways: every named code, the codes without a name, and names no key has.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Input/KeyCode.h"

namespace
{
class KeyNameTest : public ::testing::Test
{
protected:
    // The tables are shared by the whole process, and one test empties them, so each test fills
    // them for itself.
    void SetUp() override { BuildKeyNameTables(); }
};

// The name at position i belongs to code `first` + i, so order matters: {12, {"clear", "return"}}
// gives 12 and 13. A code without a name ends a range.
struct NamedRange
{
    int32_t first;
    std::vector<std::string> names;
};

std::string Formatted(const char* format, int a, int b = 0)
{
    // The longest name, "joystick 11 button 19", has 21 characters and fits easily. A format with
    // one placeholder ignores `b`.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, a, b);
    return buffer;
}

// The whole table, written out independently of how the engine builds it.
std::vector<std::pair<int32_t, std::string>> ExpectedTable()
{
    std::vector<std::pair<int32_t, std::string>> table;
    // The gaps are part of the expectation: 37 lies between two ranges, and 65 to 90 follow "@"
    // with no names.
    const std::vector<NamedRange> ranges = {
        {8, {"backspace", "tab"}},
        {12, {"clear", "return"}},
        {19, {"pause"}},
        {27, {"escape"}},
        {32, {"space", "!", "\"", "#", "$"}},
        {38, {"&", "'", "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
              ":", ";", "<", "=", ">", "?", "@"}},
        {91, {"[", "\\", "]", "^", "_", "`"}},
        {97, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
              "u", "v", "w", "x", "y", "z"}},
        {127, {"delete"}},
        {256, {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[.]", "[/]", "[*]", "[-]",
               "[+]", "enter", "equals", "up", "down", "right", "left", "insert", "home", "end", "page up",
               "page down", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13",
               "f14", "f15"}},
        {300, {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl",
               "right alt", "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr", "compose",
               "help", "print screen", "sys req", "break", "menu", "power", "euro", "undo", "mouse 0", "mouse 1",
               "mouse 2", "mouse 3", "mouse 4", "mouse 5", "mouse 6"}},
    };
    for (const NamedRange& range : ranges)
        for (size_t i = 0; i < range.names.size(); ++i)
            table.emplace_back(range.first + static_cast<int32_t>(i), range.names[i]);
    // 96 codes from 160 run up to 255, just below the keypad range at 256.
    for (int n = 0; n < 96; ++n)
        table.emplace_back(160 + n, Formatted("world %d", n));
    for (int b = 0; b < 20; ++b)
        table.emplace_back(330 + b, Formatted("joystick button %d", b));
    // Twenty codes for each joystick, following the any-joystick block: joystick 3 button 4 is 330
    // + 60 + 4 = 394.
    for (int j = 1; j <= 11; ++j)
        for (int b = 0; b < 20; ++b)
            table.emplace_back(330 + 20 * j + b, Formatted("joystick %d button %d", j, b));
    return table;
}
} // namespace

TEST_F(KeyNameTest, EveryNamedCodeMapsBothWays)
{
    const auto table = ExpectedTable();
    // 142 listed names + 96 world keys + 20 + 11 * 20 joystick buttons = 478. This guards the list
    // itself against a dropped or doubled entry.
    EXPECT_EQ(table.size(), 478u);
    std::set<int32_t> named;
    for (const auto& [code, name] : table)
    {
        EXPECT_EQ(KeyToString(code), name) << "code " << code;
        EXPECT_EQ(StringToKey(name), code) << "name '" << name << "'";
        named.insert(code);
    }
    // Every other code up to the end of the key space has no name.
    for (int32_t code = -2; code <= 572; ++code)
    {
        // The sweep starts below 0 and runs past the last code, 569, so lookups outside the key
        // space have to give an empty name as well.
        if (named.count(code) == 0)
        {
            EXPECT_EQ(KeyToString(code), "") << "code " << code;
        }
    }
}

TEST_F(KeyNameTest, Examples)
{
    const struct
    {
        const char* name;
        int32_t code;
    } cases[] = {
        {"space", 32}, {"left cmd", 310}, {"joystick 3 button 4", 394}, {"joystick button 19", 349},
        {"joystick 11 button 19", 569}, {"joystick 1 button 0", 350}, {"enter", 271}, {"mouse 0", 323},
        {"world 95", 255}, {"down", 274},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
        EXPECT_EQ(KeyToString(c.code), c.name) << c.code;
    }
    // 37 and 65 are "%" and "A" in ASCII: a printable character is not a key name by that alone.
    EXPECT_EQ(KeyToString(37), "");
    EXPECT_EQ(KeyToString(65), "");
    EXPECT_EQ(KeyToString(0), "");
}

TEST_F(KeyNameTest, UnknownNamesGiveNoKey)
{
    // Matching is exact in case and spacing. The numbered names here lie one past the end of their
    // run, such as "mouse 7" after "mouse 6", and must not spill into the codes that follow.
    for (const char* name : {"%", "A", "Space", "space ", " space", "", "joystick 12 button 0", "joystick button 20",
                             "mouse 7", "world 96", "f16", "LEFT CMD", "escape\n"})
        EXPECT_EQ(StringToKey(name), 0) << "'" << name << "'";
    // A name with an embedded terminator is not the name before it.
    EXPECT_EQ(StringToKey(std::string("a\0b", 3)), 0);
}

TEST_F(KeyNameTest, BuildingTwiceChangesNothingAndCleanupEmptiesTheTables)
{
    // SetUp has already built the tables, so this is the second build.
    BuildKeyNameTables();
    EXPECT_EQ(StringToKey("space"), 32);
    EXPECT_EQ(KeyToString(569), "joystick 11 button 19");

    CleanupKeyNameTables();
    // With empty tables the lookups answer as they do for unknown names and codes: 0 and an empty
    // string.
    EXPECT_EQ(StringToKey("space"), 0);
    EXPECT_EQ(KeyToString(32), "");

    BuildKeyNameTables();
    EXPECT_EQ(StringToKey("space"), 32);
    EXPECT_EQ(KeyToString(310), "left cmd");
}

TEST(JoystickButtonKeyCode, CodesAndRange)
{
    EXPECT_EQ(JoystickButtonKeyCode(0, 0), 330);
    EXPECT_EQ(JoystickButtonKeyCode(2, 3), 373);
    EXPECT_EQ(JoystickButtonKeyCode(11, 19), 569);
    // Unchecked, the formula would give codes that belong to other keys or to none: (12, 0) is
    // 570, past the end; (1, 20) is 370, joystick 2 button 0; (-1, 0) is 310, "left cmd"; (1, -1)
    // is 349, "joystick button 19".
    EXPECT_EQ(JoystickButtonKeyCode(12, 0), kKeyNone);
    EXPECT_EQ(JoystickButtonKeyCode(1, 20), kKeyNone);
    EXPECT_EQ(JoystickButtonKeyCode(-1, 0), kKeyNone);
    EXPECT_EQ(JoystickButtonKeyCode(1, -1), kKeyNone);
}
