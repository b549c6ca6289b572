// The console file and standard-stream redirection are process-wide and decided once, so each
// case runs in a child process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ChildProcess.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

namespace
{
// The child's check failures come back as distinct exit codes.
#define CHILD_CHECK(condition, code) \
    do {                              \
        if (!(condition))             \
            return (code);            \
    } while (0)
} // namespace

// Follows one process through three states. "early" goes to standard output because no settings
// exist yet, later output goes to Player.log, and after RestoreConsole printf reaches standard
// output again while ConsolePrintf keeps writing to the log. The text printed before the switch is
// not copied into the file.
TEST(LogConsole, PlayerLogGoesToTheConfigFolderOnceSettingsExist)
{
    TempFolder folder;
    std::string config = folder.Path("config");
    // The path is built from the config folder, "kavra", the company and the product; the space in
    // the product name is kept.
    std::string logPath = config + "/kavra/Acme/Space Game/Player.log";
    ChildResult child = RunInChild([&] {
        EnvironmentOverride environment;
        environment.Set("XDG_CONFIG_HOME", config.c_str());
        // Cleared so that a value inherited from the surrounding environment can't choose a
        // different log file.
        environment.Set("KAVRA_LOG_FILE", nullptr);
        LogMessage("early", 0, "", 1, LogMode::Log, 0, 0); // no settings yet: standard output
        CHILD_CHECK(GetConsoleLogPath().empty(), 2);
        // Static so that the object still exists after the lambda has returned, since the logger
        // is given a pointer to it.
        static ProductInfo settings;
        settings.companyName = "Acme";
        settings.productName = "Space Game";
        SetProductInfoPtr(&settings);
        // The first console write after the settings are in place; it opens the log and takes
        // standard output and standard error along.
        LogMessage("Foo", 0, "", 117, LogMode::Error, 0, 0);
        printf("library line\n"); // output of linked code lands in the same file
        // printf text sits in the stdio buffer until it is flushed, while stderr is unbuffered.
        // Without this flush "library error" could land ahead of "library line" in the file.
        fflush(stdout);
        fprintf(stderr, "library error\n");
        ConsolePrintf("after %d\n", 2);
        CHILD_CHECK(GetConsoleLogPath() == logPath, 3);
        RestoreConsole();
        printf("back on stdout\n");
        ConsolePrintf("console stays the log\n");
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_EQ(child.out, "early\n \n(Filename:  Line: 1)\n\nback on stdout\n");
    EXPECT_EQ(ReadWholeFile(logPath),
              "Foo\n \n(Filename:  Line: 117)\n\nlibrary line\nlibrary error\nafter 2\nconsole stays the log\n");
}

// The settings are asked first: with usePlayerLog off no variable matters. Next a config folder is
// needed, from XDG_CONFIG_HOME or else HOME plus ".config"; with neither, even KAVRA_LOG_FILE is
// not used. Once there is a folder, KAVRA_LOG_FILE replaces the Player.log path.
TEST(LogConsole, ChoiceOfLogFileFollowsSettingsAndEnvironment)
{
    struct Case
    {
        const char* name;
        bool usePlayerLog;
        bool setHome;
        bool setXdg;
        bool setLogFileVariable;
        const char* expectedFile; // relative to the case folder; null: standard output only
    };
    const Case cases[] = {
        {"settings say no log", false, true, true, true, nullptr},
        {"HOME and XDG unset", true, false, false, true, nullptr},
        {"HOME only", true, true, false, false, "home/.config/kavra/Co/Prod/Player.log"},
        {"XDG wins over HOME", true, true, true, false, "xdg/kavra/Co/Prod/Player.log"},
        {"KAVRA_LOG_FILE", true, true, true, true, "custom.log"},
    };
    for (const Case& c : cases)
    {
        // A new folder and a new child for each case, because a process that has chosen its log
        // keeps that choice.
        TempFolder folder;
        ChildResult child = RunInChild([&] {
            EnvironmentOverride environment;
            environment.Set("HOME", c.setHome ? (folder.Path("home")).c_str() : nullptr);
            environment.Set("XDG_CONFIG_HOME", c.setXdg ? (folder.Path("xdg")).c_str() : nullptr);
            environment.Set("KAVRA_LOG_FILE", c.setLogFileVariable ? (folder.Path("custom.log")).c_str() : nullptr);
            static ProductInfo settings;
            settings.usePlayerLog = c.usePlayerLog;
            settings.companyName = "Co";
            settings.productName = "Prod";
            SetProductInfoPtr(&settings);
            ConsolePrintf("hello\n");
            // The second write shows that the file stays open between prints and is not truncated
            // by the next one.
            ConsolePrintf("again\n");
            // GetConsoleLogPath reports an empty string while the console is standard output, so
            // that is what a null expectedFile is turned into.
            std::string expected = c.expectedFile ? folder.Path(c.expectedFile) : std::string();
            CHILD_CHECK(GetConsoleLogPath() == expected, 2);
            return 0;
        });
        ASSERT_EQ(child.exitCode, 0) << c.name;
        if (c.expectedFile)
        {
            EXPECT_EQ(child.out, "") << c.name;
            EXPECT_EQ(ReadWholeFile(folder.Path(c.expectedFile)), "hello\nagain\n") << c.name;
        }
        else
        {
            EXPECT_EQ(child.out, "hello\nagain\n") << c.name;
            // When no log is wanted, not even its folders may be created.
            EXPECT_FALSE(PathExists(folder.Path("xdg/kavra"))) << c.name;
            EXPECT_FALSE(PathExists(folder.Path("home/.config"))) << c.name;
            EXPECT_FALSE(PathExists(folder.Path("custom.log"))) << c.name;
        }
    }
}

// A failed open is not final. "one" goes to standard output because the log can't be created, and
// "two" goes to the file once the obstacle is gone. The earlier text is not written again.
TEST(LogConsole, UnopenableLogFileKeepsStandardOutputAndIsRetried)
{
    TempFolder folder;
    ChildResult child = RunInChild([&] {
        // A regular file where the config folder should be: the log can't be created.
        FILE* blocker = fopen((folder.Path("xdg")).c_str(), "w");
        fclose(blocker);
        EnvironmentOverride environment;
        environment.Set("XDG_CONFIG_HOME", (folder.Path("xdg")).c_str());
        environment.Set("KAVRA_LOG_FILE", nullptr);
        // Company and product are left at their defaults, which is why both folder names in the
        // expected path are "_".
        static ProductInfo settings;
        SetProductInfoPtr(&settings);
        ConsolePrintf("one\n");
        unlink((folder.Path("xdg")).c_str()); // the next console write asks again and succeeds
        ConsolePrintf("two\n");
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, "one\n");
    EXPECT_EQ(ReadWholeFile(folder.Path("xdg/kavra/_/_/Player.log")), "two\n");
}

// A redirect call made before the settings exist also settles the matter for them: with settings
// present the entry still goes to standard output, the log path stays empty and no config folder
// appears.
TEST(LogConsole, LogfileWithoutValueKeepsStandardOutput)
{
    TempFolder folder;
    ChildResult child = RunInChild([&] {
        EnvironmentOverride environment;
        environment.Set("XDG_CONFIG_HOME", (folder.Path("xdg")).c_str());
        ConsoleRedirectToFile("");
        static ProductInfo settings;
        SetProductInfoPtr(&settings);
        LogMessage("Bad", 7, "", 3, LogMode::Error, 0, 0);
        CHILD_CHECK(GetConsoleLogPath().empty(), 2);
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, "Bad\n \n(Error: 7 Filename:  Line: 3)\n\n");
    EXPECT_FALSE(PathExists(folder.Path("xdg")));
}

// Console prints, printf and stderr all end up in one file, in the order of the calls. This works
// because console prints reach the file at once, stderr is unbuffered and printf is flushed by
// hand. RestoreConsole gives standard output back to printf, so "restored" is missing from the
// file.
TEST(LogConsole, LogfileValueTakesConsoleAndLibraryOutputInOrder)
{
    TempFolder folder;
    std::string path = folder.Path("run.log");
    ChildResult child = RunInChild([&] {
        EnvironmentOverride environment;
        environment.Set("XDG_CONFIG_HOME", (folder.Path("xdg")).c_str());
        ConsoleRedirectToFile(path);
        static ProductInfo settings;
        SetProductInfoPtr(&settings); // the "logfile" choice wins over the player log
        ConsolePrintf("one\n");
        printf("two\n");
        fflush(stdout);
        ConsolePrintf("three\n");
        fprintf(stderr, "four\n");
        ConsolePrintf("five\n");
        RestoreConsole();
        printf("restored\n");
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(ReadWholeFile(path), "one\ntwo\nthree\nfour\nfive\n");
    EXPECT_EQ(child.out, "restored\n");
    EXPECT_FALSE(PathExists(folder.Path("xdg")));
}

// The hook's result decides: true lets the text be printed, false drops it. ConsolePrintf comes in
// with type 5, so "swallowed" is dropped; the LogMode::Log entry has type 3 and is printed.
TEST(LogConsole, ConsoleHookDecidesWhetherTextIsPrinted)
{
    ChildResult child = RunInChild([] {
        SetConsoleHook([](int type, const char* format, va_list) { return type != 5; });
        ConsolePrintf("swallowed\n");
        LogMessage("Shown", 0, "f", 1, LogMode::Log, 0, 0);
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, "Shown\n \n(Filename: f Line: 1)\n\n");
}

// Both logs have to hold an entry by the time LogMessage returns. Text left in a stdio buffer
// would be lost when abort ends the process, so each write must be flushed as it is made.
TEST(LogConsole, EntriesWrittenBeforeACrashAreInBothLogs)
{
    TempFolder folder;
    std::string log = folder.Path("player.log");
    std::string cleaned = folder.Path("cleaned.log");
    ChildResult child = RunInChild([&] {
        ConsoleRedirectToFile(log);
        SetCleanedLogFile(fopen(cleaned.c_str(), "w"));
        LogMessage("first", 0, "a.cpp", 1, LogMode::Error, 0, 0);
        LogMessage("second", 3, "b.cpp", 2, LogMode::Warning, 0, 0);
        abort(); // no exit handlers, no stream flushing
        return 0;
    });
    // The child dies from the signal raised by abort and returns no code of its own; RunInChild
    // reports that as -1.
    EXPECT_EQ(child.exitCode, -1);
    EXPECT_EQ(ReadWholeFile(log),
              "first\n \n(Filename: a.cpp Line: 1)\n\nsecond\n \n(Error: 3 Filename: b.cpp Line: 2)\n\n");
    EXPECT_EQ(ReadWholeFile(cleaned), "first\n\nsecond (Error: 3)\n\n");
}
