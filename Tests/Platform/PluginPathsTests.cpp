#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/Linux/BundlePaths.h"
#include "Platform/Linux/PluginPaths.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
// A data folder with a "Plugins" folder, and a folder beside it that plug-ins must never reach.
class PluginFolder
{
public:
    PluginFolder()
    {
        plugins = m_Root.Path("Data/Plugins");
        outside = m_Root.Path("Outside");
        EXPECT_TRUE(CreateDirectoryRecursive(plugins));
        EXPECT_TRUE(CreateDirectoryRecursive(outside));
    }

    std::string File(const std::string& relative) const
    {
        const std::string path = AppendPathName(plugins, relative);
        EXPECT_TRUE(CreateDirectoryRecursive(DeleteLastPathNameComponent(path)));
        EXPECT_TRUE(WriteBytesToFile("ELF", 3, path));
        return path;
    }
    std::string OutsideFile(const std::string& relative) const
    {
        const std::string path = AppendPathName(outside, relative);
        EXPECT_TRUE(CreateDirectoryRecursive(DeleteLastPathNameComponent(path)));
        EXPECT_TRUE(WriteBytesToFile("ELF", 3, path));
        return path;
    }
    void Link(const std::string& target, const std::string& relative) const
    {
        EXPECT_EQ(symlink(target.c_str(), AppendPathName(plugins, relative).c_str()), 0) << relative;
    }
    std::string Root(const std::string& relative) const { return m_Root.Path(relative); }

    std::string plugins;
    std::string outside;

private:
    TempFolder m_Root;
};
} // namespace

TEST(PluginPaths, LookUpOrderInThePluginsFolder)
{
    PluginFolder folder;
    const std::string alphaBundleFile = folder.File("alpha.bundle");
    const std::string betaLibrary = folder.File("beta.bundle/Contents/Linux/libbeta.so");
    const std::string betaPlain = folder.File("betaplain.bundle/Contents/Linux/betaplain");
    const std::string gamma = folder.File("gamma.so");
    const std::string delta = folder.File("libdelta.so");
    const std::string nested = folder.File("x86_64/libeps.so");
    const std::string zetaBundle = folder.File("zeta.bundle");
    folder.File("zeta.so");
    const std::string theta = folder.File("theta.bundle/Contents/Linux/theta.so");
    folder.File("theta.bundle/Contents/Linux/libtheta.so");
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(folder.plugins, "hollow.bundle/Contents/Linux")));
    folder.Link("gamma.so", "inner.so"); // a link that stays inside is fine

    struct Case
    {
        std::string name;
        std::string expected; // empty: not found
    };
    const Case cases[] = {
        {"alpha", alphaBundleFile},         // a plain file named "<name>.bundle"
        {"beta", betaLibrary},              // a bundle folder: its library
        {"betaplain", betaPlain},           // ... under the bare stem
        {"theta", theta},                   // "<stem>.so" before "lib<stem>.so"
        {"gamma", gamma},                   // "<name>.so"
        {"delta", delta},                   // "lib<name>.so"
        {"libdelta.so", delta},             // the name as it is
        {"gamma.so", gamma},
        {"x86_64/eps", nested},             // sub-folders inside the folder
        {"zeta", zetaBundle},               // the bundle rule comes first
        {"beta.bundle", betaLibrary},       // a bundle named with its extension
        {"inner", AppendPathName(folder.plugins, "inner.so")},
        {"hollow", ""},                     // a bundle without a library
        {"missing", ""},
        {"", ""},
    };
    LogCapture log(LogCapture::kQuietConsole);
    for (const Case& c : cases)
    {
        std::string path = "untouched";
        EXPECT_EQ(FindPluginInFolder(folder.plugins, c.name, path), !c.expected.empty()) << c.name;
        EXPECT_EQ(path, c.expected.empty() ? "untouched" : c.expected) << c.name;
    }
    EXPECT_EQ(log.Count(), 0);
    std::string path;
    EXPECT_FALSE(FindPluginInFolder("", "gamma", path));
}

TEST(PluginPaths, NamesThatLeaveThePluginsFolderAreRefused)
{
    PluginFolder folder;
    const std::string outsideLibrary = folder.OutsideFile("libevil.so");
    folder.OutsideFile("evil.so");
    folder.OutsideFile("far.bundle/Contents/Linux/far.so");
    folder.File("sub/placeholder");
    folder.Link(outsideLibrary, "link.so");                         // a file linking out
    folder.Link(AppendPathName(folder.outside, "far.bundle"), "far.bundle"); // a bundle linking out
    folder.Link(folder.outside, "door");                            // a folder linking out

    struct Case
    {
        std::string name;
        int warnings; // absolute names are not a plug-in look-up at all: no word
    };
    const Case cases[] = {
        {"../Outside/evil", 1},
        {"../Outside/libevil.so", 1},
        {"sub/../../Outside/evil", 1},
        {"..", 1},
        {outsideLibrary, 0},
        {"/etc/passwd", 0},
        {"link", 1},
        {"far", 1},
        {"door/evil", 1},
        {"door/libevil.so", 1},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        std::string path = "untouched";
        EXPECT_FALSE(FindPluginInFolder(folder.plugins, c.name, path)) << c.name;
        EXPECT_EQ(path, "untouched") << c.name;
        EXPECT_EQ(log.Count(LogType::Warning), c.warnings) << c.name;
    }
}

TEST(PluginPaths, APluginsFolderThatIsItselfALinkStillWorks)
{
    PluginFolder folder;
    const std::string real = folder.Root("Elsewhere");
    ASSERT_TRUE(CreateDirectoryRecursive(real));
    ASSERT_TRUE(WriteBytesToFile("ELF", 3, AppendPathName(real, "libshared.so")));
    const std::string linked = folder.Root("Data/LinkedPlugins");
    ASSERT_EQ(symlink(real.c_str(), linked.c_str()), 0);
    std::string path;
    EXPECT_TRUE(FindPluginInFolder(linked, "shared", path));
    EXPECT_EQ(path, AppendPathName(linked, "libshared.so"));
}

TEST(PluginPaths, BundleExecutablePath)
{
    PluginFolder folder;
    const std::string file = folder.File("plain.bundle");
    const std::string library = folder.File("full.bundle/Contents/Linux/full.so");
    ASSERT_TRUE(CreateDirectoryRecursive(AppendPathName(folder.plugins, "hollow.bundle")));
    EXPECT_EQ(GetBundleExecutablePath(file), file);
    EXPECT_EQ(GetBundleExecutablePath(AppendPathName(folder.plugins, "full.bundle")), library);
    EXPECT_EQ(GetBundleExecutablePath(AppendPathName(folder.plugins, "hollow.bundle")), "");
    EXPECT_EQ(GetBundleExecutablePath(AppendPathName(folder.plugins, "none.bundle")), "");
}

TEST(PluginPaths, GetPluginPathGivesTheNameBackWhenNothingIsFound)
{
    // This program has no data folder, so no plug-ins folder either.
    const std::string data = FindDataFolder();
    EXPECT_EQ(GetPluginsFolder(), data.empty() ? std::string() : AppendPathName(data, "Plugins"));
    EXPECT_EQ(GetPluginPath("libkavra-no-such-plugin.so"), "libkavra-no-such-plugin.so");
    EXPECT_EQ(GetPluginPath("/usr/lib/libz.so"), "/usr/lib/libz.so");
}

TEST(PluginPaths, ResultsAreOwnedByEachCallerAcrossThreads)
{
    PluginFolder folder;
    const int kThreads = 4;
    std::vector<std::string> libraries;
    for (int i = 0; i < kThreads; ++i)
        libraries.push_back(folder.File("libp" + std::to_string(i) + ".so"));
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                std::string path;
                if (!FindPluginInFolder(folder.plugins, "p" + std::to_string(t), path) || path != libraries[t])
                    ++mismatches[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << t;
}
