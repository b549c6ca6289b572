/*
 * Runs log entries through the logging functions and checks what reaches the console, the
 * cleaned-log writers, the log callback and the script handler. An entry passes the pre-log hook,
 * which may rewrite its traces, file and line, then the script handler, and only then is its
 * console text written. The fixture captures console lines and callback entries in a LogCapture
 * and cleaned text in a global vector. Hooks, handlers and writers are process-wide, so a test
 * that installs one relies on TearDown, or on its own cleanup, to remove it before the next test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"

namespace
{
// Type and formatted text of each cleaned entry, in the order written. The vector has no lock, so
// a test that logs from several threads at once has to take CaptureCleaned out first.
std::vector<std::pair<LogType, std::string>> gCleaned;

bool CaptureCleaned(LogType type, const char* format, va_list args)
{
    // vsnprintf stores at most 8191 characters plus the terminator, so a longer message is cut in
    // gCleaned rather than overrunning the buffer.
    char buffer[8192];
    vsnprintf(buffer, sizeof(buffer), format, args);
    gCleaned.push_back({type, buffer});
    return true;
}

// The console lines and callback calls of each test, kept off the real console.
class LogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before the writer is registered, because the vector is global and still holds
        // the entries of the previous test.
        gCleaned.clear();
        m_Log = std::make_unique<LogCapture>(LogCapture::kQuietConsole);
        AddCleanedLogWriter(CaptureCleaned);
    }
    void TearDown() override
    {
        // The capture goes first, then each hook a test may have set is put back to null. A
        // handler left installed would run for the entries of later tests and change their counts.
        m_Log.reset();
        SetPreLogHook(nullptr);
        SetScriptLogHandler(nullptr, false);
        SetLogEntryRemovalHook(nullptr);
        SetAuxiliaryLogHook(nullptr);
        FreeCleanedLogWriters();
    }
    // Returns a new vector on each call, so a reference into the result is valid only within the
    // same expression. Tests that need several fields of many entries keep one copy in a local.
    std::vector<ConsoleLine> Console() const { return m_Log->ConsoleLines(); }
    std::vector<LogEntry> Callbacks() const { return m_Log->Entries(); }

    std::unique_ptr<LogCapture> m_Log;
};
} // namespace

// An error number other than 0 shows up in both texts: 7 gives "(Error: 7 Filename: ..." on the
// console and "Bad (Error: 7)" in the cleaned text, while 0 leaves the error part out of both.
// Negative numbers count as errors too, and a line of -1 is printed as it is. The cleaned text
// never has the file or line.
TEST_F(LogTest, LogMessageWritesExactConsoleAndCleanedText)
{
    struct Case
    {
        const char* message;
        int errorNum;
        const char* file;
        int line;
        int mode;
        const char* console;
        const char* cleaned;
    };
    const Case cases[] = {
        {"Foo", 0, "", 117, LogMode::Error, "Foo\n \n(Filename:  Line: 117)\n\n", "Foo\n\n"},
        {"Bad", 7, "", 3, LogMode::Error, "Bad\n \n(Error: 7 Filename:  Line: 3)\n\n", "Bad (Error: 7)\n\n"},
        {"Hello", 0, "Runtime/A.cpp", 42, LogMode::Log, "Hello\n \n(Filename: Runtime/A.cpp Line: 42)\n\n", "Hello\n\n"},
        {"Neg", -5, "f", -1, LogMode::Warning, "Neg\n \n(Error: -5 Filename: f Line: -1)\n\n", "Neg (Error: -5)\n\n"},
        {"two\nlines", 0, "f", 1, LogMode::Error, "two\nlines\n \n(Filename: f Line: 1)\n\n", "two\nlines\n\n"},
    };
    for (const Case& c : cases)
    {
        // Both captures are emptied for each case, so the size checks below count the entries of
        // this case alone.
        m_Log->Clear();
        gCleaned.clear();
        LogMessage(c.message, c.errorNum, c.file, c.line, c.mode, 0, 0);
        // ASSERT rather than EXPECT, since the next line indexes element 0 and an empty vector
        // would make that undefined.
        ASSERT_EQ(Console().size(), 1u) << c.message;
        EXPECT_EQ(Console()[0].text, c.console);
        ASSERT_EQ(gCleaned.size(), 1u);
        EXPECT_EQ(gCleaned[0].second, c.cleaned);
    }
}

// With a null console trace the location follows the message on the same line after a space.
// LogMessage, in the test above, gives the longer layout with a " " line between message and
// location.
TEST_F(LogTest, WriteLogEntryWithoutConsoleTraceIsOneLine)
{
    WriteLogEntry("Bad", nullptr, nullptr, 0, "f", 3, LogMode::Error, 0, 0);
    WriteLogEntry("Bad", nullptr, nullptr, 2, "f", 3, LogMode::Error, 0, 0);
    ASSERT_EQ(Console().size(), 2u);
    EXPECT_EQ(Console()[0].text, "Bad (Filename: f Line: 3)\n");
    EXPECT_EQ(Console()[1].text, "Bad (Error: 2 Filename: f Line: 3)\n");
    ASSERT_EQ(Callbacks().size(), 2u);
    // A null handler trace adds nothing, not even a newline, to the raw text.
    EXPECT_EQ(Callbacks()[0].rawText, "Bad");
}

// Each reader gets its own version of one entry: the console has the message and the console
// trace, the callback has the message and the handler trace, and the cleaned log has the message
// with neither. The mode, instance and identifier reach the callback unchanged.
TEST_F(LogTest, StackTracesGoToTheirOwnReaders)
{
    WriteLogEntry("Boom", "handler trace", "console trace", 0, "Script.cs", 10, 0x20104, 77, 5);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0].text, "Boom\nconsole trace \n(Filename: Script.cs Line: 10)\n\n");
    // The same mode is an exception for the cleaned-log writers but type 3 for the console,
    // because the two types are worked out by separate functions. The table in
    // ModeSelectsLogTypeAndConsoleType has the same pair for 0x20104.
    EXPECT_EQ(Console()[0].type, 3);
    ASSERT_EQ(gCleaned.size(), 1u);
    EXPECT_EQ(gCleaned[0].first, LogType::Exception);
    EXPECT_EQ(gCleaned[0].second, "Boom\n\n");
    ASSERT_EQ(Callbacks().size(), 1u);
    EXPECT_EQ(Callbacks()[0].rawText, "Boom\nhandler trace");
    EXPECT_EQ(Callbacks()[0].file, "Script.cs");
    EXPECT_EQ(Callbacks()[0].line, 10);
    EXPECT_EQ(Callbacks()[0].mode, 0x20104);
    EXPECT_EQ(Callbacks()[0].instanceID, 77);
    EXPECT_EQ(Callbacks()[0].identifier, 5);
}

// The two mappings don't follow from each other, so each row states both results. With 0x3 the
// handler type is Error while the console type is 1, the one for asserts, so the two functions
// rank the same bits differently. With 0x804 handlers see an error, yet the console type is 3, as
// for a plain log. A mode of 0 falls back to LogType::Log and console type 0.
TEST(LogType, ModeSelectsLogTypeAndConsoleType)
{
    struct Case
    {
        int mode;
        LogType type;
        int console;
    };
    const Case cases[] = {
        {LogMode::Error, LogType::Error, 0},
        {LogMode::Assert, LogType::Assert, 1},
        {LogMode::Log, LogType::Log, 3},
        {LogMode::Warning, LogType::Warning, 2},
        {0x804, LogType::Error, 3},        // script signature error with Log
        {0x20104, LogType::Exception, 3},  // managed exception
        {0x4100, LogType::Error, 0},       // script error line
        {0x4200, LogType::Warning, 2},     // script warning
        {0x4400, LogType::Log, 3},         // script log
        {0x44, LogType::Error, 3},         // content error with Log
        {0x84, LogType::Warning, 3},       // content warning with Log
        {0x80, LogType::Warning, 2},
        {LogMode::ReservedWarning, LogType::Warning, 0},
        {LogMode::ReservedError, LogType::Error, 0},
        {LogMode::ReservedError2, LogType::Error, 0},
        {0x8011, LogType::Error, 0},       // fatal, critical
        {0x40001, LogType::Error, 0},      // no script context
        {LogMode::ScriptOrigin, LogType::Log, 0},
        {0x3, LogType::Error, 1},          // error wins over assert for handlers
        {0, LogType::Log, 0},
    };
    for (const Case& c : cases)
    {
        // A failure prints the mode in hex, to match the way the rows are written.
        EXPECT_EQ(LogModeToLogType(c.mode), c.type) << std::hex << c.mode;
        EXPECT_EQ(LogModeToConsoleType(c.mode), c.console) << std::hex << c.mode;
    }
}

namespace
{
int gHandlerCalls = 0;
// Starts as a type the test doesn't expect, so the check for Warning fails if the handler never
// ran.
LogType gHandlerType = LogType::Console;
std::string gHandlerTrace;
// Logs again while the entry that called it is still being processed. If the inner entry were not
// dropped, it would call this handler again and the recursion would not end.
void ReenteringHandler(const std::string& message, const std::string& trace, LogType type)
{
    ++gHandlerCalls;
    gHandlerType = type;
    gHandlerTrace = trace;
    LogMessage("inner", 0, "", 0, LogMode::Error, 0, 0);
}
} // namespace

// One handler call, one console line and one cleaned entry after "outer" show that "inner" reached
// no reader at all. It is not kept for later either: after "after" is logged the console has two
// lines, not three.
TEST_F(LogTest, EntryRaisedInsideHandlerIsDropped)
{
    gHandlerCalls = 0;
    SetScriptLogHandler(ReenteringHandler, false);
    LogMessage("outer", 0, "", 1, LogMode::Warning, 0, 0);
    EXPECT_EQ(gHandlerCalls, 1);
    EXPECT_EQ(gHandlerType, LogType::Warning);
    ASSERT_EQ(Console().size(), 1u);
    // Only the first six characters are compared, because the rest is the location layout that
    // other tests check.
    EXPECT_EQ(Console()[0].text.substr(0, 6), "outer\n");
    EXPECT_EQ(gCleaned.size(), 1u);
    // The guard is cleared afterwards: the next entry is written.
    SetScriptLogHandler(nullptr, false);
    LogMessage("after", 0, "", 1, LogMode::Error, 0, 0);
    EXPECT_EQ(Console().size(), 2u);
}

namespace
{
// Atomic because the handler may run on the worker thread as well as on the main thread.
std::atomic<int> gThreadedHandlerCalls{0};
void CountingHandler(const std::string&, const std::string&, LogType)
{
    ++gThreadedHandlerCalls;
}
} // namespace

// The second argument of SetScriptLogHandler decides whether entries from other threads reach the
// handler. With false the count goes from 0 after the worker's entry to 1 after the main thread's;
// with true it goes from 1 to 2.
TEST_F(LogTest, ScriptLogHandlerRunsOnOtherThreadsOnlyWhenAsked)
{
    for (bool anyThread : {false, true})
    {
        gThreadedHandlerCalls = 0;
        // Setting the handler again replaces the earlier choice, so the second round needs no
        // removal in between.
        SetScriptLogHandler(CountingHandler, anyThread);
        // Joined before the count is read, so the worker's entry has been fully handled by then.
        std::thread([] { LogMessage("from worker", 0, "", 0, LogMode::Log, 0, 0); }).join();
        EXPECT_EQ(gThreadedHandlerCalls.load(), anyThread ? 1 : 0);
        LogMessage("from main", 0, "", 0, LogMode::Log, 0, 0);
        EXPECT_EQ(gThreadedHandlerCalls.load(), anyThread ? 2 : 1);
    }
    EXPECT_EQ(Console().size(), 4u); // the worker's entries are printed either way
}

namespace
{
// Shared by BlockingHandler and the thread it starts. These are globals because that thread is
// detached and, if the wait times out, may still use them after the handler has returned.
std::mutex gBlockMutex;
std::condition_variable gBlockCondition;
bool gWorkerDone = false;
void BlockingHandler(const std::string& message, const std::string&, LogType)
{
    // The handler is installed for all threads, so it also runs for "second" on the new thread.
    // Returning here keeps that call from starting yet another thread and waiting on it.
    if (message != "first")
        return;
    // While this thread is inside its entry, another thread's entry must still be written.
    std::thread([] {
        // Logged before the flag is set, so once the wait below ends normally the "second" entry
        // has already been written.
        LogMessage("second", 0, "", 0, LogMode::Log, 0, 0);
        std::lock_guard<std::mutex> lock(gBlockMutex);
        gWorkerDone = true;
        gBlockCondition.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(gBlockMutex);
    // The predicate covers a worker that finishes before the wait begins, as well as spurious
    // wakeups. The ten-second limit turns a logger that blocks the other thread into a failed test
    // instead of a hang.
    gBlockCondition.wait_for(lock, std::chrono::seconds(10), [] { return gWorkerDone; });
}
} // namespace

// With one guard for the whole process "second" would be dropped as a re-entry, because "first" is
// still inside its handler. The console order, "second" ahead of "first", also shows that an entry
// is printed only after its handler has returned.
TEST_F(LogTest, ReentryGuardIsPerThread)
{
    // Reset here because the flag is global and stays true after a run, which would let the wait
    // end at once when the test is repeated.
    gWorkerDone = false;
    SetScriptLogHandler(BlockingHandler, true);
    LogMessage("first", 0, "", 0, LogMode::Log, 0, 0);
    const std::vector<ConsoleLine> console = Console();
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[0].text.substr(0, 7), "second\n");
    EXPECT_EQ(console[1].text.substr(0, 6), "first\n");
}

namespace
{
// The message is read-only for the hook, while both traces, the file and the line are passed by
// reference, so whatever is assigned here replaces the caller's values.
void EnrichingHook(const std::string& message, std::string& handlerTrace, std::string& consoleTrace, int32_t,
                   std::string& file, int32_t& line, int32_t, int32_t)
{
    handlerTrace = "handler of " + message;
    consoleTrace = "console of " + message;
    file = "Assets/Moved.cs";
    line = 99;
}
} // namespace

// The file and line set by the hook replace "orig.cpp" and 1 for the console and the callback
// alike. The two traces stay apart: "console of msg" is only on the console and "handler of msg"
// only in the raw text. Instance 3 and identifier 4 pass through untouched.
TEST_F(LogTest, PreLogHookEnrichesTheEntry)
{
    SetPreLogHook(EnrichingHook);
    LogMessage("msg", 0, "orig.cpp", 1, LogMode::Error, 3, 4);
    ASSERT_EQ(Console().size(), 1u);
    EXPECT_EQ(Console()[0].text, "msg\nconsole of msg \n(Filename: Assets/Moved.cs Line: 99)\n\n");
    ASSERT_EQ(Callbacks().size(), 1u);
    EXPECT_EQ(Callbacks()[0].rawText, "msg\nhandler of msg");
    EXPECT_EQ(Callbacks()[0].file, "Assets/Moved.cs");
    EXPECT_EQ(Callbacks()[0].line, 99);
    EXPECT_EQ(Callbacks()[0].instanceID, 3);
    EXPECT_EQ(Callbacks()[0].identifier, 4);
}

namespace
{
// Holds the last identifier handed to RemovalHook. The test expects 12, so the starting 0 can't be
// mistaken for a call.
int gRemoved = 0;
int gAuxiliaryCalls = 0;
void RemovalHook(int32_t identifier) { gRemoved = identifier; }
void AuxiliaryHook() { ++gAuxiliaryCalls; }
} // namespace

// Both functions are called once without a hook and once with one. A count of 1 at the end shows
// that the earlier call was neither counted nor held back until the hook was installed.
TEST_F(LogTest, RemovalAndAuxiliaryHooksRunOnlyWhenInstalled)
{
    gRemoved = 0;
    gAuxiliaryCalls = 0;
    RemoveLogEntriesWithIdentifier(12); // nothing installed: nothing happens
    CallAuxiliaryLogHook();
    SetLogEntryRemovalHook(RemovalHook);
    SetAuxiliaryLogHook(AuxiliaryHook);
    RemoveLogEntriesWithIdentifier(12);
    CallAuxiliaryLogHook();
    EXPECT_EQ(gRemoved, 12);
    EXPECT_EQ(gAuxiliaryCalls, 1);
}

// A failed KAVRA_ASSERT logs the source text of its condition and lets execution go on; one that
// holds logs nothing. Three statements therefore give two entries.
TEST_F(LogTest, AssertionsAreLoggedWithTheAssertMode)
{
    AssertMessage("x > 0", "a.cpp", 5);
    KAVRA_ASSERT(1 + 1 == 3);
    KAVRA_ASSERT(1 + 1 == 2);
    ASSERT_EQ(Callbacks().size(), 2u);
    EXPECT_EQ(Callbacks()[0].mode, LogMode::Assert);
    // The raw text ends with a newline and nothing after it, unlike the entry with a null handler
    // trace in WriteLogEntryWithoutConsoleTraceIsOneLine.
    EXPECT_EQ(Callbacks()[0].rawText, "x > 0\n");
    EXPECT_EQ(Callbacks()[1].rawText, "1 + 1 == 3\n");
    EXPECT_EQ(Console()[0].type, 1);
    EXPECT_EQ(gCleaned[1].first, LogType::Assert);
}

// The statements on each macro line belong together: __LINE__ must expand on the same source line
// as the macro, so splitting one of these lines would break the comparison. The vectors run in
// parallel, with index i standing for the same call in lines, expected and entries.
TEST_F(LogTest, LogMacrosReportTheCallersFileAndLine)
{
    struct Case
    {
        int mode;
        int instanceID;
    };
    std::vector<Case> expected;
    std::vector<int> lines;
    // Each macro is on its own line: the entry must carry that line, not one inside a helper.
    ErrorString("e"); lines.push_back(__LINE__); expected.push_back({LogMode::Error, 0});
    WarningString(std::string("w")); lines.push_back(__LINE__); expected.push_back({LogMode::Warning, 0});
    LogString("l"); lines.push_back(__LINE__); expected.push_back({LogMode::Log, 0});
    ErrorStringObject("eo", 11); lines.push_back(__LINE__); expected.push_back({LogMode::Error, 11});
    WarningStringObject("wo", 12); lines.push_back(__LINE__); expected.push_back({LogMode::Warning, 12});
    LogStringObject(std::string("lo"), 13); lines.push_back(__LINE__); expected.push_back({LogMode::Log, 13});
    ErrorStringFormat("ef"); lines.push_back(__LINE__); expected.push_back({LogMode::Error, 0});
    LogStringObjectFormat(14, "lof"); lines.push_back(__LINE__); expected.push_back({LogMode::Log, 14});
    const std::vector<LogEntry> entries = Callbacks();
    // Has to stop the test on a mismatch, because the loop indexes entries by the size of
    // expected.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(entries[i].line, lines[i]) << i;
        EXPECT_EQ(entries[i].file, __FILE__) << i;
        EXPECT_EQ(entries[i].mode, expected[i].mode) << i;
        EXPECT_EQ(entries[i].instanceID, expected[i].instanceID) << i;
        EXPECT_EQ(entries[i].errorNum, 0) << i;
        EXPECT_EQ(entries[i].identifier, 0) << i;
    }
}

// Arguments are formatted as printf does, so "%%" becomes one percent sign and 2.5 with "%.1f"
// stays 2.5. The object variants take the instance first and also work without any arguments after
// the text.
TEST_F(LogTest, FormatMacrosFormatLikeFormatString)
{
    ErrorStringFormat("Component %s could not be loaded (%d of %u, %.1f%%)", "Light", -3, 7u, 2.5);
    WarningStringObjectFormat(21, "plain text without arguments");
    // 20000 characters go in and 10239 are expected back, so an overlong text is shortened and the
    // entry is still logged.
    ErrorStringObjectFormat(22, "%s", std::string(20000, 'x').c_str());
    const std::vector<LogEntry> entries = Callbacks();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Component Light could not be loaded (-3 of 7, 2.5%)");
    EXPECT_EQ(entries[0].mode, LogMode::Error);
    EXPECT_EQ(entries[1].text, "plain text without arguments");
    EXPECT_EQ(entries[1].mode, LogMode::Warning);
    EXPECT_EQ(entries[1].instanceID, 21);
    // Long texts are cut where FormatString cuts them.
    EXPECT_EQ(entries[2].text, std::string(10239, 'x'));
    EXPECT_EQ(entries[2].instanceID, 22);
    ASSERT_FALSE(Console().empty());
    // The line number is taken from the captured entry, so this check survives edits that move the
    // macro call.
    EXPECT_EQ(Console()[0].text, "Component Light could not be loaded (-3 of 7, 2.5%)\n \n(Filename: " __FILE__ " Line: " +
                                     std::to_string(entries[0].line) + ")\n\n");
}

// Splits at both carriage returns and newlines, drops empty lines and then cuts each line into
// pieces of at most maxLength. With 3, "abcdefg" becomes "abc", "def" and "g"; each piece is
// printed as a line of its own. With -1 the limit is 1023, so 2500 characters give 1023 + 1023 +
// 454. Text made only of line breaks prints nothing.
TEST_F(LogTest, ConsolePrintLongTextSplitsLinesAndPieces)
{
    struct Case
    {
        std::string text;
        int maxLength;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"\r\n\r\nab\n\ncd", 1, {"a", "b", "c", "d"}},
        {"abc\r\n\r\nde", -1, {"abc", "de"}},
        {"abcdefg", 3, {"abc", "def", "g"}},
        {"\n\n\r", -1, {}},
        {"", -1, {}},
        {std::string(2500, 'x'), -1, {std::string(1023, 'x'), std::string(1023, 'x'), std::string(454, 'x')}},
    };
    for (const Case& c : cases)
    {
        m_Log->Clear();
        ConsolePrintLongText(c.text.c_str(), c.maxLength);
        ASSERT_EQ(Console().size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
        {
            EXPECT_EQ(Console()[i].text, c.lines[i] + "\n");
            EXPECT_EQ(Console()[i].type, 5);
        }
    }
}

namespace
{
// Each writer appends its own number, so the vector records which writer ran and when.
std::vector<int> gWriterOrder;
bool FirstWriter(LogType, const char*, va_list) { gWriterOrder.push_back(1); return true; }
bool SecondWriter(LogType, const char*, va_list) { gWriterOrder.push_back(2); return true; }
} // namespace

// Each message goes to every writer in the order they were added, so two messages give 1, 2, 1, 2.
// Setting the file between the two registrations doesn't disturb that order.
TEST(CleanedLog, WritersRunInOrderAndTheFileGetsTheBareMessage)
{
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    gWriterOrder.clear();
    LogCapture quiet(LogCapture::kQuietConsole);
    AddCleanedLogWriter(FirstWriter);
    SetCleanedLogFile(file);
    AddCleanedLogWriter(SecondWriter);
    LogMessage("Bad", 7, "", 3, LogMode::Error, 0, 0);
    LogMessage("Fine", 0, "x.cpp", 3, LogMode::Log, 0, 0);
    // Detaches the file together with the writers: "Unseen" appears neither in the order nor in
    // the file. The stream itself stays open and belongs to the test, which rewinds, reads and
    // closes it below.
    FreeCleanedLogWriters();
    LogMessage("Unseen", 0, "", 0, LogMode::Log, 0, 0); // no writers left

    EXPECT_EQ(gWriterOrder, (std::vector<int>{1, 2, 1, 2}));
    rewind(file);
    char buffer[256] = {};
    // Reads one byte less than the buffer holds and builds the string from the returned count, so
    // the comparison covers exactly what was written.
    size_t n = fread(buffer, 1, sizeof(buffer) - 1, file);
    fclose(file);
    EXPECT_EQ(std::string(buffer, n), "Bad (Error: 7)\n\nFine\n\n");
}

// A caller can't tell an unset variable from one set to an empty value, since both give an empty
// string and never a null pointer.
TEST(LogEnvironment, EmptyAndUnsetVariablesGiveEmptyStrings)
{
    EnvironmentOverride environment;
    environment.Unset("KAVRA_TEST_VARIABLE");
    EXPECT_EQ(GetEnvironmentString("KAVRA_TEST_VARIABLE"), "");
    environment.Set("KAVRA_TEST_VARIABLE", "");
    EXPECT_EQ(GetEnvironmentString("KAVRA_TEST_VARIABLE"), "");
    environment.Set("KAVRA_TEST_VARIABLE", "value");
    EXPECT_EQ(GetEnvironmentString("KAVRA_TEST_VARIABLE"), "value");
}

// On Linux, TracerPid is the process id of the tracer, or 0 when there is none. The expected
// answer is read from the kernel, so the test holds both in a normal run and under a debugger.
TEST(LogDebugger, AnswerMatchesTheKernelsTracerRecord)
{
    FILE* status = fopen("/proc/self/status", "r");
    ASSERT_NE(status, nullptr);
    char line[256];
    // Stays -1 if the record isn't found, which the comparison below treats as not being traced.
    long tracer = -1;
    while (fgets(line, sizeof(line), status))
        if (sscanf(line, "TracerPid: %ld", &tracer) == 1)
            break;
    fclose(status);
    EXPECT_EQ(IsDebuggerAttached(), tracer > 0);
    EXPECT_EQ(IsDebuggerAttached(), IsDebuggerAttached()); // cached
}

// Four threads write 200 entries each, so exactly 800 console lines must arrive, with none lost or
// merged. The threads are joined before the count is taken.
TEST_F(LogTest, EntriesFromManyThreadsAreAllWritten)
{
    FreeCleanedLogWriters(); // the capturing writer is not thread-safe
    std::vector<std::thread> threads;
    // The thread number is captured by value because t changes while the threads are already
    // running. It is passed as the error number, so thread 0 logs entries without an error part
    // and the others with one.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                LogMessage("entry", t, "thread.cpp", i, LogMode::Log, 0, 0);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Console().size(), 800u);
}
