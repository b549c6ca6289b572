/*
 * Checks how the configuration folders are built from environment variables and from the installed
 * product names. Each case sets its inputs through scoped objects, so the names of one case are
 * gone before the next begins.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Foundation/PlayerFolders.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Support/EnvironmentOverride.h"

namespace
{
// Installs settings only while the test runs: nothing may log meanwhile.
class ScopedSettings
{
public:
    ScopedSettings(const char* company, const char* product)
    {
        m_Settings.companyName = company;
        m_Settings.productName = product;
        // The global pointer refers to a member of this object, so the destructor has to clear it
        // before that member is destroyed.
        SetProductInfoPtr(&m_Settings);
    }
    ~ScopedSettings() { SetProductInfoPtr(nullptr); }

private:
    ProductInfo m_Settings;
};
} // namespace

TEST(PlayerFolders, ConfigFolderFollowsTheBaseDirectoryRules)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // With neither variable usable the result is empty, not a relative path. The trailing slash of
    // "/home/u/" is not doubled.
    const Case cases[] = {
        {"/x/config", "/home/u", "/x/config"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u/", "/home/u/.config"},
        {"relative/config", "/home/u", "/home/u/.config"}, // relative values are ignored
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases)
    {
        EnvironmentOverride xdg("XDG_CONFIG_HOME", c.xdg);
        EnvironmentOverride home("HOME", c.home);
        EXPECT_EQ(GetUserConfigFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(PlayerFolders, ProductFolderStaysBelowTheKavraFolder)
{
    EnvironmentOverride xdg("XDG_CONFIG_HOME", "/cfg");
    struct Case
    {
        const char* company;
        const char* product;
        const char* expected;
    };
    // In "../evil" both dots and the slash each cost the character after them, giving ".___vil".
    // The slash in "a/b" costs the b and is itself replaced, so it adds no folder level. An empty
    // name or a lone "." becomes "_".
    const Case cases[] = {
        {"Acme", "Space Game", "/cfg/kavra/Acme/Space Game"},
        {"A.B", "Game!", "/cfg/kavra/A._/Game!"}, // sanitized like the other per-product folders
        {"..", ".", "/cfg/kavra/._/_"},
        {"", "", "/cfg/kavra/_/_"},
        {"../evil", "a/b", "/cfg/kavra/.___vil/a__"},
        {"/abs", "x", "/cfg/kavra/__bs/x"},
    };
    for (const Case& c : cases)
    {
        ScopedSettings settings(c.company, c.product);
        EXPECT_EQ(GetPlayerConfigFolder(), c.expected) << c.company << " " << c.product;
    }
    // Before the settings are loaded both names are empty.
    EXPECT_EQ(GetPlayerConfigFolder(), "/cfg/kavra/_/_");
}
