/*
 * Checks a key-value store that is saved to a text file, and the application preference functions
 * that keep yes/no flags and texts in such a file. An entry is a type letter followed by the key
 * and the value, both with their length in front, as in "s 4:kept 3:yes". The store tests take
 * values through Save, Load and Deserialize, then turn to failed saves, missing files and damaged
 * data. The preference tests find their file through environment variables, so they redirect
 * XDG_CONFIG_HOME to a temporary folder or work in a child process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <limits>

#include "ChildProcess.h"
#include "Runtime/Foundation/ApplicationPreferences.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PreferenceStore.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
// Leaves out the "." and ".." entries. A folder that can't be opened gives an empty list, which
// still fails the callers here because they expect one name. readdir promises no order, so
// comparing with several names would need a sort first.
std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

} // namespace

TEST(PreferenceStore, TypedValuesRoundTripThroughTheFile)
{
    TempFolder folder;
    std::string path = folder.Path("a/b/store.prefs"); // missing folders are created
    // The length must be given: built from the bare literal, the string would end at the embedded
    // NUL and the test would lose its point.
    const std::string awkwardKey("key with blanks\nand a line break and \0 a NUL", 45);
    // Looks like length prefixes and ends in a line break, so a reader that searched for ':' or
    // '\n' instead of counting characters would split it wrongly.
    const std::string awkwardValue("12:34 5:x\n", 10);
    const float floats[] = {0.0f, -0.0f, 1.5f, -3.25e-41f /* denormal */, 3.4028235e38f,
                            std::numeric_limits<float>::infinity(), 0.1f};
    {
        // The writing store is gone before the file is loaded, so the values below can only come
        // from the file.
        PreferenceStore store(path);
        store.SetString("name", "Kavra");
        store.SetString("", "empty key");
        store.SetString(awkwardKey, awkwardValue);
        store.SetInt("min", INT32_MIN);
        store.SetInt("max", INT32_MAX);
        for (size_t i = 0; i < sizeof(floats) / sizeof(floats[0]); ++i)
            store.SetFloat("f" + std::to_string(i), floats[i]);
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore loaded(path);
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetString("name"), "Kavra");
    EXPECT_EQ(loaded.GetString(""), "empty key");
    EXPECT_EQ(loaded.GetString(awkwardKey), awkwardValue);
    EXPECT_EQ(loaded.GetInt("min"), INT32_MIN);
    EXPECT_EQ(loaded.GetInt("max"), INT32_MAX);
    for (size_t i = 0; i < sizeof(floats) / sizeof(floats[0]); ++i)
    {
        float value = loaded.GetFloat("f" + std::to_string(i), 99.0f);
        // Compares bits, since -0.0f == 0.0f would hide a lost sign. 0.1f and the denormal show
        // whether the text form keeps enough digits.
        EXPECT_EQ(memcmp(&value, &floats[i], sizeof(float)), 0) << i;
    }
    // Reading a key as another type gives the default.
    EXPECT_EQ(loaded.GetInt("name", -1), -1);
    EXPECT_EQ(loaded.GetString("min", "d"), "d");
    EXPECT_EQ(loaded.GetFloat("missing", 2.0f), 2.0f);
    PreferenceStore::Type type;
    ASSERT_TRUE(loaded.GetType("max", type));
    EXPECT_EQ(type, PreferenceStore::Type::Int);
    EXPECT_FALSE(loaded.GetType("missing", type));
}

TEST(PreferenceStore, SaveReplacesTheFileAndLeavesNoTemporaryFiles)
{
    TempFolder folder;
    std::string path = folder.Path("store.prefs");
    PreferenceStore store(path);
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Save());
    store.DeleteKey("a");
    // The second save has a different key from the first, so an "a" found after loading would mean
    // the old contents survived.
    store.SetInt("b", 2);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"store.prefs"});
    PreferenceStore loaded(path);
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.HasKey("a"));
    EXPECT_EQ(loaded.GetInt("b"), 2);
}

TEST(PreferenceStore, FailedSaveReportsAndCleansUp)
{
    TempFolder folder;
    std::string path = folder.Path("store.prefs");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0); // a folder in the way: the rename must fail
    LogCapture log(LogCapture::kQuietConsole); // the expected error stays off the console
    PreferenceStore store(path);
    store.SetString("k", "v");
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(log.Count(LogType::Error), 1);
    // The one name is the folder created above. A temporary file left by the failed save would
    // show up as a second name.
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"store.prefs"});
}

TEST(PreferenceStore, MissingFileIsAnEmptyStore)
{
    TempFolder folder;
    PreferenceStore store(folder.Path("none.prefs"));
    // Load must drop what the store held before, even when there is no file to read; otherwise
    // this key would still be counted.
    store.SetInt("stale", 1);
    EXPECT_TRUE(store.Load());
    EXPECT_EQ(store.GetCount(), 0u);
}

TEST(PreferenceStore, DamagedDataIsRejectedWithoutReadingPastTheEnd)
{
    // Deserialize expects this line first. It is 19 bytes long with its line break, which matters
    // for the byte positions checked further down.
    const std::string header = "KavraPreferences 1\n";
    // Each text breaks one rule of the format. 18446744073709551615 is the largest 64-bit unsigned
    // value: added to a read position it would wrap round to a small number, so a bounds check
    // written as position + length would let it through.
    const std::string damaged[] = {
        "",
        "KavraPreferences 2\n",
        header + "s 1:a 1:b",                       // missing line end
        header + "s 5:a 1:b\n",                     // key longer than the data
        header + "s 1:a 99999999999999999999:b\n",  // absurd length
        header + "s 18446744073709551615:a 1:b\n",
        header + "x 1:a 1:b\n",                     // unknown type
        header + "i 1:a 3:1.5\n",                   // not an integer
        header + "i 1:a 11:99999999999\n",          // outside 32 bits
        header + "f 1:a 3:abc\n",
        header + "c 1:a 1:2\n",                     // a flag is 0 or 1
        header + "c 1:a 0:\n",
        header + "s1:a 1:b\n",
        header + "s :a 1:b\n",
    };
    for (const std::string& data : damaged)
    {
        PreferenceStore store("unused");
        EXPECT_FALSE(store.Deserialize(data)) << data;
        EXPECT_EQ(store.GetCount(), 0u);
    }
    PreferenceStore store("unused");
    // A header without entries is valid and gives an empty store, unlike the empty text above.
    EXPECT_TRUE(store.Deserialize(header));
    EXPECT_TRUE(store.Deserialize(header + "s 1:a 0:\ni 1:b 2:-7\nc 1:c 1:1\n"));
    EXPECT_EQ(store.GetInt("b"), -7);
    // A flag can be read as an integer, 0 or 1, but not as a float, so the next line gets its
    // default back.
    EXPECT_EQ(store.GetInt("c", 5), 1);
    EXPECT_EQ(store.GetFloat("c", 5.0f), 5.0f);

    // Around damaged stretches the sound entries are kept; each stretch is described once.
    std::vector<std::string> parts;
    EXPECT_FALSE(store.Deserialize(header + "s 1:a 1:b\nx junk\nmore junk\ni 1:c 1:5\ni 1:d 3:1.5\n", &parts));
    // The same store held a, b and c before. Two entries now means that Deserialize replaced the
    // old contents instead of adding to them.
    EXPECT_EQ(store.GetCount(), 2u);
    EXPECT_EQ(store.GetString("a"), "b");
    EXPECT_EQ(store.GetInt("c"), 5);
    EXPECT_FALSE(store.HasKey("d"));
    // The header takes 19 bytes and the entry for "a" 10, so the junk starts at byte 29. Its two
    // lines (7 and 10 bytes) count as one stretch, and the 10 bytes of "c" put the entry for "d"
    // at 29 + 17 + 10 = 56.
    EXPECT_EQ(parts, (std::vector<std::string>{"the entry at byte 29 (its type is unknown)",
                                               "the entry \"d\" at byte 56 (its value is not a number of its type)"}));
}

// A damaged file is reported once, kept beside the store as "<name>.damaged", and nothing of it
// that reads is lost.
TEST(PreferenceStore, DamagedFileIsReportedAndCopiedAndItsSoundEntriesKept)
{
    TempFolder folder;
    std::string path = folder.Path("bad.prefs");
    FILE* file = fopen(path.c_str(), "w");
    fputs("garbage", file);
    fclose(file);
    LogCapture log(LogCapture::kQuietConsole); // the expected warning stays off the console
    PreferenceStore store(path);
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(log.Count(LogType::Warning), 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    EXPECT_EQ(store.GetCount(), 0u);
    std::string copy;
    EXPECT_TRUE(ReadStringFromFile(copy, path + ".damaged"));
    EXPECT_EQ(copy, "garbage");

    file = fopen(path.c_str(), "w");
    // The length 2 of "lost" covers the '?' and the line break, so the entry has no line end of
    // its own and its value is no integer.
    fputs("KavraPreferences 1\ns 4:kept 3:yes\ni 4:lost 2:?\n", file);
    fclose(file);
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(log.Count(LogType::Warning), 2);
    EXPECT_EQ(store.GetString("kept"), "yes");
    EXPECT_FALSE(store.HasKey("lost"));
    // Saving writes the entries that were kept, so the file is sound again and the next Load
    // succeeds.
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(store.Load());
    EXPECT_EQ(store.GetString("kept"), "yes");
}

namespace
{
// Points the configuration folder at a fresh folder for the duration of a test.
class ApplicationPreferencesTest : public testing::Test
{
protected:
    // Must stay declared before m_Environment, whose initialiser reads its path. Members are
    // destroyed in reverse order, so the override also ends before the folder does.
    TempFolder m_Folder;
    EnvironmentOverride m_Environment{"XDG_CONFIG_HOME", m_Folder.Path().c_str()};
};
} // namespace

TEST_F(ApplicationPreferencesTest, FlagsAreWrittenAtOnceAsYesOrNo)
{
    std::string path = GetApplicationPreferencesPath();
    EXPECT_EQ(path, m_Folder.Path() + "/kavra/_/_/com.kavra.player.prefs"); // no settings loaded here
    // A key that isn't stored gives back whichever default was passed, hence the check with both
    // values.
    EXPECT_FALSE(GetPreferenceBool("StandaloneStatsDone", false));
    EXPECT_TRUE(GetPreferenceBool("StandaloneStatsDone", true));
    SetPreferenceBool("StandaloneStatsDone", true);
    SetPreferenceBool("Other", false);
    // Written through to the file before the call returned.
    PreferenceStore onDisk(path);
    ASSERT_TRUE(onDisk.Load());
    EXPECT_EQ(onDisk.GetString("StandaloneStatsDone"), "yes");
    EXPECT_EQ(onDisk.GetString("Other"), "no");
    // The defaults are the opposite of the stored flags, so a failed lookup can't pass for a right
    // answer.
    EXPECT_TRUE(GetPreferenceBool("StandaloneStatsDone", false));
    EXPECT_FALSE(GetPreferenceBool("Other", true));
}

TEST_F(ApplicationPreferencesTest, OnlyExactLowercaseTextsAreFlags)
{
    const char* texts[] = {"YES", "Yes", "no ", "", "1", "true"};
    for (const char* text : texts)
    {
        // The text is stored and read back unchanged, but as a flag it counts as absent: the
        // result follows the default both ways.
        SetPreferenceString("Flag", text);
        EXPECT_EQ(GetPreferenceString("Flag"), text);
        EXPECT_TRUE(GetPreferenceBool("Flag", true)) << text;
        EXPECT_FALSE(GetPreferenceBool("Flag", false)) << text;
    }
    EXPECT_EQ(GetPreferenceString("Missing"), "");
}

TEST(ApplicationPreferences, NoConfigFolderMeansNothingIsStored)
{
    // Clearing the variables would affect the whole test process, so it happens in a child. The
    // exit code tells which step went wrong: 2 for a path that isn't empty, 3 for a flag that was
    // stored after all.
    ChildResult child = RunInChild([] {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
        if (!GetApplicationPreferencesPath().empty())
            return 2;
        SetPreferenceBool("StandaloneStatsDone", true); // reported, not stored
        return GetPreferenceBool("StandaloneStatsDone", false) ? 3 : 0;
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_NE(child.out.find("Preferences can't be saved"), std::string::npos);
}
