#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "Platform/Linux/OpenWithDefaultApplication.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
// Puts a stand-in "xdg-open" first on PATH that writes how many arguments it got and each one on
// its own line.
class FakeOpener
{
public:
    FakeOpener()
    {
        m_Record = m_Folder.Path("record");
        const std::string script = m_Folder.Path("xdg-open");
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                                     m_Record + ".tmp\"\nmv \"" + m_Record + ".tmp\" \"" + m_Record + "\"\n";
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        m_Path.Set("PATH", (m_Folder.Path() + ":" + (path != nullptr ? path : "")).c_str());
    }
    // The record, once the opener has written it (bounded wait).
    std::string WaitForRecord() const
    {
        for (int i = 0; i < 500; ++i)
        {
            std::ifstream in(m_Record);
            if (in)
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(no record)";
    }

private:
    TempFolder m_Folder;
    EnvironmentOverride m_Path;
    std::string m_Record;
};
}

TEST(OpenWithDefaultApplication, PathIsOneArgumentThatNoShellParses)
{
    FakeOpener opener;
    const std::string path = "/tmp/a folder/Player; touch /tmp/kavra-never-$(id -u) `x` 'q'.log";
    ASSERT_TRUE(OpenWithDefaultApplication(path));
    EXPECT_EQ("1\n" + path + "\n", opener.WaitForRecord());
}

TEST(OpenWithDefaultApplication, MissingOpenerIsReported)
{
    EnvironmentOverride path("PATH", "/nonexistent-kavra-folder");
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_FALSE(OpenWithDefaultApplication("/tmp/x.log"));
    EXPECT_EQ(1, log.Count("xdg-open did not start"));
}

TEST(OpenURL, AWholeURLIsHandedOverAsOneArgumentAndAnythingElseOpensNothing)
{
    struct Case
    {
        const char* text;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c&d=%41#top", true},
        {"mailto:someone@example.com", true},
        {"file:///tmp/a%20b.txt", true},
        {"kavra+test.1-2:x", true},
        {"", false},
        {"example.com", false},
        {"-x:y", false},
        {"1http://a", false},
        {":nothing", false},
        {"http://a b", false},
        {"http://a/%zz", false},
        {"http://a/%4", false},
        {"http://a/\"quoted\"", false},
        {"http://a/$(id)`x`", false},
        {"http://a/\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsOpenableURL(c.text), c.opens);
    }
    // Nothing is reported for a text that is no URL, and no opener starts.
    {
        EnvironmentOverride path("PATH", "/nonexistent-kavra-folder");
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(OpenURL(""));
        EXPECT_FALSE(OpenURL("not a url"));
        EXPECT_EQ(0, log.Count("xdg-open"));
    }
    FakeOpener opener;
    const std::string url = "https://example.com/p?q=1;x=$HOME&y='z'";
    ASSERT_TRUE(OpenURL(url));
    EXPECT_EQ("1\n" + url + "\n", opener.WaitForRecord());
}
