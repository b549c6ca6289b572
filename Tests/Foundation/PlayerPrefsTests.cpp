/*
 * Runs PlayerPrefs against a store file in a temporary configuration folder. Changes stay in
 * memory until Sync writes them, and ResetForTests drops that memory, so the next access reads the
 * file again as a new start would. Some tests open the same file through PreferenceStore, to plant
 * values or to see what was written. Its before-replace hook marks the moment when the new file is
 * about to take the old one's place, and is used to end the process there or to count writes. Both
 * classes hold static state that outlives a test, so the fixture clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/PlayerPrefs.h"
#include "Runtime/Foundation/PreferenceStore.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

namespace
{
// A fresh configuration folder and a store read anew from it.
class PlayerPrefsTest : public testing::Test
{
protected:
    // The members are constructed before SetUp runs, so the environment already points at the
    // temporary folder here.
    void SetUp() override { PlayerPrefs::ResetForTests(); }
    void TearDown() override
    {
        // A hook left installed would also fire on the saves of later tests.
        PreferenceStore::SetBeforeReplaceHookForTests(nullptr);
        PlayerPrefs::ResetForTests();
    }

    std::vector<std::string> StoreFolderEntries() const
    {
        std::vector<std::string> names;
        // A folder that cannot be opened, for instance because it does not exist yet, gives an
        // empty list and no failure.
        if (DIR* dir = opendir(DeleteLastPathNameComponent(PlayerPrefs::GetStorePath()).c_str()))
        {
            while (dirent* entry = readdir(dir))
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        // readdir promises no order. Sorted, "PlayerPrefs.prefs" comes before any temporary name
        // that extends it, so tests can index the entries.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_Folder;
    // Must stay below m_Folder: members are initialized in declaration order, and this initializer
    // uses the folder's path.
    EnvironmentOverride m_Environment{"XDG_CONFIG_HOME", m_Folder.Path().c_str()};
};
} // namespace

TEST_F(PlayerPrefsTest, ReadsAreTypeChecked)
{
    // No product info is installed by this test, so company and product are empty and each becomes
    // "_" in the path.
    ASSERT_EQ(PlayerPrefs::GetStorePath(), m_Folder.Path("kavra/_/_/PlayerPrefs.prefs"));
    // A flag can only come from the file: write one there before the store is read.
    {
        PreferenceStore file(PlayerPrefs::GetStorePath());
        file.SetBool("flag", true);
        file.SetBool("off", false);
        ASSERT_TRUE(file.Save());
    }
    ASSERT_TRUE(PlayerPrefs::SetFloat("float", 1.5f));
    ASSERT_TRUE(PlayerPrefs::SetInt("int", 3));
    ASSERT_TRUE(PlayerPrefs::SetString("digit", "5"));
    ASSERT_TRUE(PlayerPrefs::SetString("empty", ""));

    enum Kind { Int, Float, String };
    struct Case
    {
        const char* key;
        Kind kind;
        const char* defaultValue;
        const char* expected;
    };
    // A value is returned only when read as the type it was stored with, except that a flag also
    // reads as an int, 1 or 0. Nothing else is converted: the int 3 read as a float gives the
    // default 2, and the string "5" read as an int gives 0. Defaults differ from the stored
    // values, so the two outcomes cannot be confused.
    const Case cases[] = {
        {"float", Int, "7", "7"},       {"float", Float, "2", "1.5"},   {"float", String, "d", "d"},
        {"int", Int, "7", "3"},         {"int", Float, "2", "2"},       {"int", String, "d", "d"},
        {"digit", Int, "0", "0"},       {"digit", Float, "2", "2"},     {"digit", String, "d", "5"},
        {"empty", String, "d", ""},     {"flag", Int, "7", "1"},        {"off", Int, "7", "0"},
        {"flag", Float, "2", "2"},      {"flag", String, "d", "d"},     {"missing", Int, "-4", "-4"},
        {"missing", Float, "0.25", "0.25"}, {"missing", String, "d", "d"},
    };
    for (const Case& c : cases)
    {
        std::string got;
        switch (c.kind)
        {
        case Int: got = std::to_string(PlayerPrefs::GetInt(c.key, atoi(c.defaultValue))); break;
        case Float:
        {
            char text[32];
            // %g drops trailing zeros, so 1.5f prints as "1.5" and 2.0f as "2", matching the
            // table's text.
            snprintf(text, sizeof(text), "%g", PlayerPrefs::GetFloat(c.key, (float)atof(c.defaultValue)));
            got = text;
            break;
        }
        case String: got = PlayerPrefs::GetString(c.key, c.defaultValue); break;
        }
        EXPECT_EQ(got, c.expected) << c.key << " read as kind " << c.kind;
    }
}

TEST_F(PlayerPrefsTest, AnAtSignAndAnUnderscoreNameOneEntry)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("score@level1", 4));
    EXPECT_TRUE(PlayerPrefs::HasKey("score_level1"));
    EXPECT_EQ(PlayerPrefs::GetInt("score_level1", 0), 4);
    // Setting replaces the type along with the value, so the int read through the other spelling
    // falls back to -1 below.
    ASSERT_TRUE(PlayerPrefs::SetString("score_level1", "over"));
    EXPECT_EQ(PlayerPrefs::GetString("score@level1", ""), "over");
    EXPECT_EQ(PlayerPrefs::GetInt("score@level1", -1), -1);
    // Only the same position counts, and every "@" is replaced.
    EXPECT_FALSE(PlayerPrefs::HasKey("scorelevel1@"));
    ASSERT_TRUE(PlayerPrefs::SetInt("@a@", 1));
    EXPECT_TRUE(PlayerPrefs::HasKey("_a_"));
    PlayerPrefs::DeleteKey("score@level1");
    EXPECT_FALSE(PlayerPrefs::HasKey("score_level1"));
    ASSERT_TRUE(PlayerPrefs::Sync());
    // PreferenceStore looks keys up as they are written, so it shows which spelling is really
    // stored: the one with underscores.
    PreferenceStore onDisk(PlayerPrefs::GetStorePath());
    ASSERT_TRUE(onDisk.Load());
    EXPECT_TRUE(onDisk.HasKey("_a_"));
    EXPECT_FALSE(onDisk.HasKey("@a@"));
}

TEST_F(PlayerPrefsTest, ChangesReachTheFileOnSyncAndSurviveARestart)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("runs", 1));
    ASSERT_TRUE(PlayerPrefs::SetString("name", "Ada"));
    // Nothing is written before Sync.
    EXPECT_TRUE(StoreFolderEntries().empty());
    ASSERT_TRUE(PlayerPrefs::Sync());
    // A single entry also shows that a completed write leaves no temporary file behind.
    EXPECT_EQ(StoreFolderEntries(), std::vector<std::string>{"PlayerPrefs.prefs"});

    PlayerPrefs::ResetForTests(); // the next start
    EXPECT_EQ(PlayerPrefs::GetInt("runs", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "Ada");
    PlayerPrefs::DeleteKey("name");
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
    EXPECT_TRUE(PlayerPrefs::HasKey("runs"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("runs"));
    // Deleting is a change like any other: the file still has the values until Sync.
    PlayerPrefs::ResetForTests();
    EXPECT_TRUE(PlayerPrefs::HasKey("runs"));
    // The reset brought the values back from the file, so they are deleted once more, this time
    // followed by a Sync.
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::ResetForTests();
    EXPECT_FALSE(PlayerPrefs::HasKey("runs"));
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
}

TEST_F(PlayerPrefsTest, AWriteInterruptedBeforeTheRenameLeavesTheOldFile)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("runs", 1));
    ASSERT_TRUE(PlayerPrefs::Sync());
    const std::string path = PlayerPrefs::GetStorePath();
    std::string before;
    ASSERT_TRUE(ReadStringFromFile(before, path));

    // The process ends after the new contents are written in full, before they replace the file.
    const ChildResult child = RunInChild([] {
        // _exit ends the child at once, without destructors or exit handlers, so nothing gets the
        // chance to tidy up the temporary file. The hook is set in the child and does not affect
        // the parent's later Sync.
        PreferenceStore::SetBeforeReplaceHookForTests([](const std::string&) { _exit(42); });
        PlayerPrefs::SetInt("runs", 2);
        PlayerPrefs::SetString("new", "value");
        PlayerPrefs::Sync();
        // Reached only if Sync returns, which means the hook did not end the process; the parent
        // then sees 1 and not 42.
        return 1;
    });
    ASSERT_EQ(child.exitCode, 42);
    std::string after;
    ASSERT_TRUE(ReadStringFromFile(after, path));
    EXPECT_EQ(after, before);
    // The abandoned temporary file stays beside the store; it is never read.
    const std::vector<std::string> entries = StoreFolderEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "PlayerPrefs.prefs");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // name begins with this prefix.
    EXPECT_EQ(entries[1].rfind("PlayerPrefs.prefs.", 0), 0u) << entries[1];

    // A half-written temporary file (the process ended in the middle of writing) changes nothing either.
    const std::string torn = path + ".Xy12Ab";
    // The text breaks off right after "1:", so no value for runs follows.
    const std::string header = "KavraPreferences 1\ni 4:runs 1:";
    ASSERT_TRUE(WriteBytesToFile(header.data(), (int64_t)header.size(), torn));

    PlayerPrefs::ResetForTests(); // the next start
    EXPECT_EQ(PlayerPrefs::GetInt("runs", 0), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("new"));
    // And the store can be written again.
    ASSERT_TRUE(PlayerPrefs::SetInt("runs", 3));
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetInt("runs", 0), 3);
}

TEST_F(PlayerPrefsTest, WithoutAConfigurationFolderNothingIsStored)
{
    // This replaces the fixture's folder; with HOME unset too, there is no base folder left and
    // the store path is empty.
    EnvironmentOverride environment("XDG_CONFIG_HOME", nullptr);
    environment.Set("HOME", nullptr);
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetStorePath(), "");
    // The failed set keeps nothing in memory either: the key is absent afterwards and the read
    // gives the default 9.
    EXPECT_FALSE(PlayerPrefs::SetInt("a", 1));
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("a", 9), 9);
}

namespace
{
int s_Replacements = 0;
void CountReplacement(const std::string&)
{
    ++s_Replacements;
}
} // namespace

// A sync writes (and syncs) the file only when something is pending: a quit that changed nothing
// leaves the file alone, a change or a missing or damaged file is written.
TEST_F(PlayerPrefsTest, SyncWritesOnlyPendingChanges)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the path as an argument.
        void (*change)(const std::string& path);
        bool writes;
    };
    // What counts is the change made, not a comparison of values: setting 1 over 1 is written,
    // while deleting a key that is not there is not.
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, false},
        {"a read", [](const std::string&) { PlayerPrefs::GetInt("kept", 0); }, false},
        {"the same value set again", [](const std::string&) { PlayerPrefs::SetInt("kept", 1); }, true},
        {"a new key", [](const std::string&) { PlayerPrefs::SetFloat("new", 2.0f); }, true},
        {"a missing key deleted", [](const std::string&) { PlayerPrefs::DeleteKey("missing"); }, false},
        {"a key deleted", [](const std::string&) { PlayerPrefs::DeleteKey("kept"); }, true},
        {"everything deleted", [](const std::string&) { PlayerPrefs::DeleteAll(); }, true},
        {"the file removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); }, true},
        {"the file damaged before the start",
         [](const std::string& path) {
             const std::string junk = "not preferences";
             ASSERT_TRUE(WriteBytesToFile(junk.data(), (int64_t)junk.size(), path));
             // Without the reset the values loaded earlier would still be in memory; after it the
             // next access meets the junk in the file.
             PlayerPrefs::ResetForTests();
         },
         true},
    };
    PreferenceStore::SetBeforeReplaceHookForTests(&CountReplacement);
    const std::string path = PlayerPrefs::GetStorePath();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A file with one value, read back at a fresh start.
        PlayerPrefs::ResetForTests();
        // Clears what the previous case left in the file, so that each case starts from the one
        // key.
        PlayerPrefs::DeleteAll();
        ASSERT_TRUE(PlayerPrefs::SetInt("kept", 1));
        ASSERT_TRUE(PlayerPrefs::Sync());
        PlayerPrefs::ResetForTests();
        // Besides checking the value, this read loads the store, so the file removed in one of the
        // cases is one whose contents are already in memory.
        ASSERT_EQ(PlayerPrefs::GetInt("kept", 0), 1);

        c.change(path);
        // The Sync in the preparation above went through the hook as well, so the count starts
        // again here.
        s_Replacements = 0;
        ASSERT_TRUE(PlayerPrefs::Sync());
        EXPECT_EQ(s_Replacements, c.writes ? 1 : 0);
        // Holds in every case: deleting everything still leaves a file, and a removed one is
        // created again.
        EXPECT_TRUE(IsFileCreated(path));
        // A second sync has nothing left to write.
        s_Replacements = 0;
        ASSERT_TRUE(PlayerPrefs::Sync());
        EXPECT_EQ(s_Replacements, 0);
    }
    // What a sync skipped is still what the file holds.
    PlayerPrefs::ResetForTests();
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(PlayerPrefs::SetString("name", "Ada"));
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::ResetForTests();
    // No read comes between the reset and this Sync. It must not replace the file with an empty
    // store, which the last read confirms.
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::ResetForTests();
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "Ada");
}
