/*
 * Checks how switches and their values are read from the program's arguments, and how a failure is
 * handled in and out of batch mode. The arguments are state shared by the whole process: the
 * fixture sets them through UseArguments and resets them in TearDown. Tests that print, redirect
 * the console or exit run in a forked child, so that their output can be read back and their
 * changes end with the child.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Support/TempFiles.h"

namespace
{
using Strings = std::vector<std::string>;

// Arguments must outlive the run; each test keeps its own.
class CommandLineTest : public testing::Test
{
protected:
    // The list's own array dies with the calling statement, so the pointers are copied into
    // m_Arguments and that buffer is handed on. A second call in the same test replaces the
    // arguments.
    void UseArguments(std::initializer_list<const char*> arguments)
    {
        m_Arguments.assign(arguments.begin(), arguments.end());
        SetupArguments((int)m_Arguments.size(), m_Arguments.data());
    }
    // Runs before m_Arguments is destroyed, so that no later test looks at a dead array.
    void TearDown() override { SetupArguments(0, (const char**)nullptr); }
    std::vector<const char*> m_Arguments;
};
} // namespace

TEST_F(CommandLineTest, SwitchesAndTheirValues)
{
    UseArguments({"program", "-LogFile", "a.txt", "b.txt", "-batchmode"});
    EXPECT_TRUE(HasArgument("logfile"));
    EXPECT_TRUE(HasArgument("BATCHMODE"));
    // Without a dash a.txt is a value and no switch, and log is only the start of a switch name.
    EXPECT_FALSE(HasArgument("a.txt"));
    EXPECT_FALSE(HasArgument("log"));
    EXPECT_EQ(GetValuesForArgument("logfile"), (Strings{"a.txt", "b.txt"}));
    EXPECT_EQ(GetFirstValueForArgument("logfile"), "a.txt");
    EXPECT_EQ(GetFirstValueForArgument("batchmode"), "");
    // A missing switch gives an empty list, and so does a present one without values; HasArgument
    // tells them apart.
    EXPECT_EQ(GetValuesForArgument("missing"), Strings{});
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsInteractiveRun());
    // The program path is left out, and the switches keep their dash and their spelling.
    EXPECT_EQ(GetAllArguments(), (Strings{"-LogFile", "a.txt", "b.txt", "-batchmode"}));
}

TEST_F(CommandLineTest, ValuesStopAtTheNextSwitchAndOnlyTheFirstOccurrenceCounts)
{
    UseArguments({"program", "-logfile", "-logfile", "v"});
    // The first -logfile is followed directly by another switch, so it has no values, and the v
    // after the second one is not looked at.
    EXPECT_EQ(GetValuesForArgument("logfile"), Strings{});
    UseArguments({"program", "-x", "1", "-y", "2", "-x", "3"});
    EXPECT_EQ(GetValuesForArgument("x"), Strings{"1"});
    EXPECT_EQ(GetValuesForArgument("y"), Strings{"2"});
}

TEST_F(CommandLineTest, SwitchSyntaxIsOneDashAndTheWholeName)
{
    struct Case
    {
        const char* argument;
        bool isBatchmode;
    };
    const Case cases[] = {
        {"-batchmode", true}, {"-BatchMode", true}, {"--batchmode", false}, {"batchmode", false},
        {"-batchmode=1", false}, {"-batch", false},
    };
    for (const Case& c : cases)
    {
        // The whole text after a single dash has to match, whatever its letter case, so an added
        // "=1" or a shortened name is not recognised.
        UseArguments({"program", c.argument});
        EXPECT_EQ(IsBatchmode(), c.isBatchmode) << c.argument;
    }
    // The program path counts as an argument too.
    UseArguments({"-automated"});
    EXPECT_TRUE(HasArgument("automated"));
    EXPECT_FALSE(IsInteractiveRun());
    // The first entry is searched for switches but never listed, so the list is empty although the
    // switch was found.
    EXPECT_EQ(GetAllArguments(), Strings{});
}

TEST_F(CommandLineTest, InteractiveRunAndBatchmodeFlag)
{
    UseArguments({"program"});
    EXPECT_TRUE(IsInteractiveRun());
    EXPECT_FALSE(IsBatchmode());
    // The flag can be set without any switch. The next SetupArguments works it out again from the
    // new arguments, which is why it is false further down.
    SetIsBatchmode(true);
    EXPECT_TRUE(IsBatchmode());
    EXPECT_FALSE(IsInteractiveRun());
    UseArguments({"program", "-automated"});
    EXPECT_FALSE(IsBatchmode());
    EXPECT_FALSE(IsInteractiveRun());
}

TEST(CommandLine, ArgumentListIsKeptApart)
{
    // Relies on the list being empty at the start, so a test that sets it must empty it again, as
    // this one does at its end.
    EXPECT_EQ(GetArgumentList(), Strings{});
    SetArgumentList({"a", "b"});
    EXPECT_EQ(GetArgumentList(), (Strings{"a", "b"}));
    SetArgumentList({});
}

TEST(CommandLine, PrintArgumentsIncludesTheProgramPath)
{
    ChildResult child = RunInChild([] {
        static const char* arguments[] = {"prog", "-a", "x"};
        SetupArguments(3, arguments);
        PrintArguments();
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, "prog\n-a\nx\n");
}

TEST(CommandLine, BatchModeFailureOnlyLogsOutsideBatchMode)
{
    ChildResult child = RunInChild([] {
        // Static, so that the array stays valid for as long as the child can read its arguments.
        static const char* arguments[] = {"prog"};
        SetupArguments(1, arguments);
        BatchModeFailure("");
        BatchModeFailure("not fatal");
        return 0;
    });
    // Without -batchmode the call logs and returns, so the child reaches its own return of 0.
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.out, "not fatal\n \n(Filename:  Line: 0)\n\n");
}

TEST(CommandLine, BatchModeFailureReachesOriginalStandardOutputAndExits)
{
    TempFolder folder;
    std::string log = folder.Path("batch.log");
    ChildResult child = RunInChild([&] {
        static const char* arguments[] = {"prog", "-batchmode", "-logfile", "x"};
        SetupArguments(4, arguments);
        ConsoleRedirectToFile(log);
        ConsolePrintf("before\n");
        BatchModeFailure("boom");
        return 0; // not reached
    });
    EXPECT_EQ(child.exitCode, 1);
    // The child ends inside BatchModeFailure with code 1. Although the console has been
    // redirected, the abort notice still reaches the original standard output; the log gets the
    // earlier text, the failure message and the same notice.
    EXPECT_EQ(child.out, "\nAborting batchmode due to failure:\nboom\n\n");
    EXPECT_EQ(ReadWholeFile(log),
              "before\nboom\n \n(Filename:  Line: 0)\n\n\nAborting batchmode due to failure:\nboom\n\n");
}
