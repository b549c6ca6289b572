// The GUI's system settings and the input manager's text-field flag around the repaint.
#include <gtest/gtest.h>

#include "Runtime/Foundation/ApplicationPreferences.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIPassLinks.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

namespace
{
// Plays the input manager's flag. The accessors are installed as plain function pointers, which
// carry no state of their own, so the flag has to be a file-level variable.
bool s_TextFieldInput = false;
bool GetFlag()
{
    return s_TextFieldInput;
}
void SetFlag(bool input)
{
    s_TextFieldInput = input;
}
} // namespace

TEST(GUISettings, CaretBlinkTimeComesFromThePreferenceInTicks)
{
    // An empty folder as the configuration home keeps the preferences of whoever runs the test out
    // of it. It is declared before the override so that it is removed after the variable is
    // restored.
    TempFolder folder;
    EnvironmentOverride environment("XDG_CONFIG_HOME", folder.Path().c_str());
    EXPECT_EQ(GetCaretBlinkTime(), 30);
    struct Case
    {
        const char* text;
        int32_t want;
    };
    // A value out of range, such as 0 or 9999, falls back to the default of 30 and is not clamped,
    // and "12x" is refused whole instead of being read as 12. Each case overwrites the last one,
    // so the preference has to be read anew on each call.
    const Case cases[] = {{"20", 20}, {"1", 1}, {"3600", 3600}, {"0", 30}, {"-5", 30}, {"12x", 30}, {"", 30}, {"9999", 30}};
    for (const Case& c : cases)
    {
        SetPreferenceString("CaretBlinkTime", c.text);
        EXPECT_EQ(GetCaretBlinkTime(), c.want) << c.text;
    }
}

TEST(GUISettings, TheRepaintClearsTheTextFieldFlagThroughTheInstalledAccessors)
{
    GUIManager::Create();
    SetGUITextFieldInput(true); // nothing installed: no effect, reads false
    EXPECT_FALSE(GetGUITextFieldInput());
    SetGUITextFieldInputAccessors(&GetFlag, &SetFlag);
    SetGUITextFieldInput(true);
    EXPECT_TRUE(GetGUITextFieldInput());
    GetGUIManager().Repaint();
    EXPECT_FALSE(s_TextFieldInput);
    // The accessors don't belong to the manager, so they are taken out by hand; the checks at the
    // top of this test count on none being installed.
    SetGUITextFieldInputAccessors(nullptr, nullptr);
    GUIManager::Destroy();
}

TEST(GUISettings, ScrollBarsPageUnlessTheScrollerPagingPreferenceIsOn)
{
    TempFolder folder;
    EnvironmentOverride environment("XDG_CONFIG_HOME", folder.Path().c_str());
    // The preference works in reverse: on means no paging. Text that is not a boolean counts as
    // not set.
    EXPECT_TRUE(GetGUIUsePageScrollbars());
    SetPreferenceBool("AppleScrollerPagingBehavior", true);
    EXPECT_FALSE(GetGUIUsePageScrollbars());
    SetPreferenceBool("AppleScrollerPagingBehavior", false);
    EXPECT_TRUE(GetGUIUsePageScrollbars());
    SetPreferenceString("AppleScrollerPagingBehavior", "maybe");
    EXPECT_TRUE(GetGUIUsePageScrollbars());
}
