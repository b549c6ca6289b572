#include <gtest/gtest.h>

#include <string>

#include "Platform/Linux/PlatformFiles.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

TEST(PlatformFiles, CreateFileAtPathAndFileExists)
{
    TempFolder folder;
    // 254 UTF-16 units is the longest name; "é" is one unit (two bytes), U+1F600 two units (four bytes).
    const std::string longest(254, 'a');
    const std::string tooLong(255, 'a');
    const std::string wideTooLong = std::string(253, 'b') + "\xF0\x9F\x98\x80"; // 255 units, 257 bytes
    struct Case
    {
        std::string path;
        bool created;
        int errors;
    };
    const Case cases[] = {
        {folder.Path("plain.txt"), true, 0},
        {folder.Path("\xC3\xA9t\xC3\xA9"), true, 0},
        {folder.Path(longest), true, 0},
        {folder.Path(tooLong), false, 1},
        {folder.Path(wideTooLong), false, 1},
        {folder.Path("plain.txt"), false, 0},        // exists already
        {folder.Path("missing/file"), false, 0},     // no such folder
        {folder.Path("bad\xFF"), false, 0},          // not UTF-8
    };
    for (const Case& c : cases)
    {
        const bool existed = FileExists(c.path);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(CreateFileAtPath(c.path), c.created) << c.path;
        EXPECT_EQ(log.Count("str.length >= 255"), c.errors) << c.path;
        EXPECT_EQ(log.Count(), c.errors) << c.path;
        EXPECT_EQ(FileExists(c.path), existed || c.created) << c.path;
    }
    EXPECT_TRUE(FileExists(folder.Path()));
    EXPECT_EQ(GetFileLength(folder.Path("plain.txt")), 0);

    // Relative paths are taken against the engine's current directory.
    const std::string saved = GetCurrentDirectory();
    SetCurrentDirectory(folder.Path());
    EXPECT_TRUE(FileExists("plain.txt"));
    EXPECT_TRUE(CreateFileAtPath("relative.txt"));
    EXPECT_FALSE(FileExists("nothing.txt"));
    if (saved.empty())
        ClearCurrentDirectory();
    else
        SetCurrentDirectory(saved);
    EXPECT_TRUE(FileExists(folder.Path("relative.txt")));
}
