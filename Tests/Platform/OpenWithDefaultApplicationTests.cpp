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

namespace
{
// Puts a stand-in "xdg-open" first on PATH that writes how many arguments it got and each one on
// its own line.
class FakeOpener
{
public:
    FakeOpener()
    {
        char pattern[] = "/tmp/kavra-open-XXXXXX";
        m_Folder = mkdtemp(pattern);
        m_Record = m_Folder + "/record";
        const std::string script = m_Folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                                     m_Record + ".tmp\"\nmv \"" + m_Record + ".tmp\" \"" + m_Record + "\"\n";
        chmod(script.c_str(), 0755);
        const char* path = getenv("PATH");
        m_OldPath = path != nullptr ? path : "";
        setenv("PATH", (m_Folder + ":" + m_OldPath).c_str(), 1);
    }
    ~FakeOpener()
    {
        setenv("PATH", m_OldPath.c_str(), 1);
        unlink((m_Folder + "/xdg-open").c_str());
        unlink(m_Record.c_str());
        rmdir(m_Folder.c_str());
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
    std::string m_Folder;
    std::string m_Record;
    std::string m_OldPath;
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
    static int s_Reports;
    s_Reports = 0;
    const char* old = getenv("PATH");
    const std::string saved = old != nullptr ? old : "";
    setenv("PATH", "/nonexistent-kavra-folder", 1);
    SetLogCallback([](const char* text, int32_t, const char*, int32_t, int32_t, int32_t, int32_t) {
        if (strstr(text, "xdg-open did not start") != nullptr)
            ++s_Reports;
    });
    EXPECT_FALSE(OpenWithDefaultApplication("/tmp/x.log"));
    SetLogCallback(nullptr);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(1, s_Reports);
}
