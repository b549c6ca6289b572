/*
 * Checks the list that collects shader messages: entries go in through AddError, AddErrorWithText
 * or AddErrors, are kept sorted and unique by line and message, and come out through GetErrors or
 * LogErrors. Most order checks go through ExpectEntries, which reduces an entry to message, line
 * and warning flag; text, column and the persistent flag are checked directly where they matter.
 * The logging tests read the result back through a LogCapture, which has to exist before LogErrors
 * is called. Each test builds its own lists, so the tests don't depend on each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Gfx/ShaderErrors.h"
#include "Support/LogCapture.h"

namespace
{
// Holds the two sort keys and the warning flag. A difference in text, column or persistence is not
// seen by comparisons made through this type.
struct Entry
{
    std::string message;
    int32_t line;
    bool warning;
};

// Copies the entries in the list's own iteration order, so comparing the result also checks the
// sorting.
std::vector<Entry> Entries(const ShaderLang::ShaderErrors& errors)
{
    std::vector<Entry> out;
    for (const ShaderLang::ShaderError& e : errors.GetErrors())
        out.push_back({e.message, e.line, e.warning});
    return out;
}

void ExpectEntries(const ShaderLang::ShaderErrors& errors, const std::vector<Entry>& expected)
{
    const std::vector<Entry> actual = Entries(errors);
    // Stops before the loop can index past the shorter list. A fatal assertion needs a function
    // returning void, and it leaves just this helper: the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ(actual[i].message, expected[i].message) << "entry " << i;
        EXPECT_EQ(actual[i].line, expected[i].line) << "entry " << i;
        EXPECT_EQ(actual[i].warning, expected[i].warning) << "entry " << i;
    }
}
} // namespace

// Entries sort by line as signed numbers, then by message bytes (a prefix first, bytes above 0x7F
// after ASCII), whatever order they were added in.
TEST(ShaderErrors, OrdersByLineThenMessageBytes)
{
    ShaderLang::ShaderErrors errors;
    errors.AddError("b", 3, false);
    errors.AddError("abc", 3, false);
    errors.AddError("ab", 3, true);
    // Starts with byte 0xC3, which is negative where char is signed; a plain char comparison would
    // put it before "Z" there.
    errors.AddError("\xC3\xA9t\xC3\xA9", 3, false);
    errors.AddError("Z", 3, false);
    errors.AddError("late", 10, false);
    errors.AddError("no line", -1, true);
    errors.AddError("zero", 0, false);
    errors.AddError("nine", 9, false);
    ExpectEntries(errors, {{"no line", -1, true},
                           {"zero", 0, false},
                           {"Z", 3, false},
                           {"ab", 3, true},
                           {"abc", 3, false},
                           {"b", 3, false},
                           {"\xC3\xA9t\xC3\xA9", 3, false},
                           {"nine", 9, false},
                           {"late", 10, false}});
}

// The same message at the same line is one entry: the first one's text and flags stay.
TEST(ShaderErrors, SameLineAndMessageKeepsTheFirstEntry)
{
    ShaderLang::ShaderErrors errors;
    // The first entry is a non-persistent warning, and both later ones differ from it in the
    // flags, so any merging or replacing would show below.
    errors.AddErrorWithText("twice", "first text", 4, true, false);
    errors.AddErrorWithText("twice", "second text", 4, false, true);
    errors.AddError("twice", 4, false, true);
    ASSERT_EQ(errors.GetCount(), 1u);
    const ShaderLang::ShaderError& e = *errors.GetErrors().begin();
    EXPECT_EQ(e.text, "first text");
    EXPECT_TRUE(e.warning);
    EXPECT_FALSE(e.persistent);
    EXPECT_FALSE(errors.HasErrors()); // only a warning

    // The line is part of the key, so the same message one line on is a new entry. It is not a
    // warning, which turns HasErrors to true.
    errors.AddError("twice", 5, false);
    ExpectEntries(errors, {{"twice", 4, true}, {"twice", 5, false}});
    EXPECT_TRUE(errors.HasErrors());
}

TEST(ShaderErrors, ClearNonPersistentKeepsPersistentEntriesInPlace)
{
    ShaderLang::ShaderErrors errors;
    // The last two arguments are the warning and persistent flags. The four combinations all
    // occur, which shows that clearing looks at persistence and not at severity.
    errors.AddError("a", 1, false, false);
    errors.AddError("b", 2, false, true);
    errors.AddError("c", 3, true, false);
    errors.AddError("d", 4, true, true);
    errors.AddError("e", 5, false, false);
    errors.ClearNonPersistent();
    ExpectEntries(errors, {{"b", 2, false}, {"d", 4, true}});
    EXPECT_TRUE(errors.HasErrors());
    errors.AddError("a", 1, true);
    ExpectEntries(errors, {{"a", 1, true}, {"b", 2, false}, {"d", 4, true}});

    // The one real error is removed by the clear, so HasErrors must be answered from what remains
    // and not from a flag set when an error was added.
    ShaderLang::ShaderErrors warningsOnly;
    warningsOnly.AddError("w", 1, true, true);
    warningsOnly.AddError("e", 2, false, false);
    warningsOnly.ClearNonPersistent();
    EXPECT_FALSE(warningsOnly.HasErrors());
    EXPECT_EQ(warningsOnly.GetCount(), 1u);
}

// What the device worker hands over keeps every field, and equal entries already there win.
TEST(ShaderErrors, AddErrorsCopiesAllFields)
{
    ShaderLang::ShaderErrors worker;
    // The arguments are message, text, line, warning, persistent and column; each differs from
    // what a plain AddError would leave, except the warning flag.
    worker.AddErrorWithText("compile", "0:4(2): error", 4, false, true, 2);
    worker.AddError("kept", 1, true);
    ShaderLang::ShaderErrors main;
    // Has the same line and message as the worker's second entry but another text and warning
    // flag, so the checks below can tell which one stayed.
    main.AddErrorWithText("kept", "mine", 1, false, false);
    main.AddErrors(worker);
    ASSERT_EQ(main.GetCount(), 2u);
    const ShaderLang::ShaderError& kept = *main.GetErrors().begin();
    EXPECT_EQ(kept.text, "mine");
    EXPECT_FALSE(kept.warning);
    const ShaderLang::ShaderError& compile = *++main.GetErrors().begin();
    EXPECT_EQ(compile.message, "compile");
    EXPECT_EQ(compile.text, "0:4(2): error");
    EXPECT_EQ(compile.line, 4);
    EXPECT_FALSE(compile.warning);
    EXPECT_TRUE(compile.persistent);
    EXPECT_EQ(compile.column, 2);
}

// One log entry per list entry, in list order, with the file, line, mode and object given; the
// line suffix only from line 0 on; the text after an empty line.
TEST(ShaderErrors, LogErrorsPrintsEachEntryWithItsMode)
{
    // The lines are added as 12, -1, 0, 3 and must be logged as -1, 0, 3, 12.
    ShaderLang::ShaderErrors errors;
    errors.AddErrorWithText("Shader program had errors", "int main() {}", 12, false, false);
    errors.AddError("No subshaders can run on this graphics card", -1, true);
    errors.AddError("can't fallback to the same shader name 'A'", 0, true);
    errors.AddError("Parse error: syntax error", 3, false);

    LogCapture capture(LogCapture::kQuietConsole);
    errors.LogErrors("Custom/Thing", "Assets/Thing.shader", 1234);
    const std::vector<LogEntry> entries = capture.Entries();
    struct Expected
    {
        const char* text;
        int32_t line;
        int32_t mode;
    };
    const Expected expected[] = {
        {"Shader warning in 'Custom/Thing': No subshaders can run on this graphics card", -1, 0x40084},
        {"Shader warning in 'Custom/Thing': can't fallback to the same shader name 'A' at line 0", 0, 0x40084},
        {"Shader error in 'Custom/Thing': Parse error: syntax error at line 3", 3, 0x40044},
        {"Shader error in 'Custom/Thing': Shader program had errors at line 12\n\nint main() {}", 12, 0x40044},
    };
    // Must be fatal, since the loop below indexes the expected array by the number of captured
    // entries.
    ASSERT_EQ(entries.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].text, expected[i].text) << i;
        EXPECT_EQ(entries[i].line, expected[i].line) << i;
        EXPECT_EQ(entries[i].mode, expected[i].mode) << i;
        EXPECT_EQ(entries[i].file, "Assets/Thing.shader") << i;
        EXPECT_EQ(entries[i].errorNum, 0) << i;
        // The one object number passed to LogErrors arrives in both fields.
        EXPECT_EQ(entries[i].instanceID, 1234) << i;
        EXPECT_EQ(entries[i].identifier, 1234) << i;
    }
    EXPECT_EQ(errors.GetCount(), 4u); // logging leaves the list as it was
}

// Each formatted piece is cut at 10239 bytes; the text after the empty line is not formatted.
TEST(ShaderErrors, LogErrorsCutsLongMessages)
{
    ShaderLang::ShaderErrors errors;
    // Both strings are longer than the limit, but just the message may be shortened.
    errors.AddErrorWithText(std::string(20000, 'm'), std::string(12000, 't'), 7, false, false);
    LogCapture capture(LogCapture::kQuietConsole);
    errors.LogErrors("S", "", 0);
    ASSERT_EQ(capture.Count(), 1);
    const std::string text = capture.Entries()[0].text;
    const std::string head = "Shader error in 'S': ";
    ASSERT_EQ(text.compare(0, head.size(), head), 0);
    // The cut applies before the line suffix is added, so the suffix survives: 10239 + 10 + 2 +
    // 12000 = 22251 bytes. The 21 bytes of the heading count towards the limit, which leaves 10218
    // of the 20000 message bytes.
    EXPECT_EQ(text.size(), 10239u + std::string(" at line 7").size() + 2 + 12000);
    EXPECT_EQ(text.substr(10239, 12), " at line 7\n\n");
}
