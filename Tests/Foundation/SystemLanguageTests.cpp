/*
 * Checks the table that turns a locale name into a language number, then the lookup that picks the
 * name from the environment. GetSystemLanguage keeps its first answer for the life of the process,
 * so the second test sets the variables and calls it inside a child process, and gets the number
 * back as the exit code.
 */
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Runtime/Foundation/SystemLanguage.h"
#include "Support/EnvironmentOverride.h"

TEST(SystemLanguage, TwoLetterPrefixTable)
{
    // Unlisted names give 40. Two prefixes may share a number: he and iw give 17, hr and sr give
    // 31.
    const struct
    {
        const char* locale;
        int32_t language;
    } cases[] = {
        {"af", 0},   {"ar", 1},   {"eu", 2},   {"be", 3},   {"bg", 4},   {"ca", 5},   {"zh_CN", 6}, {"hr", 31},
        {"cs", 7},   {"da", 8},   {"nl", 9},   {"en_US", 10}, {"et", 11}, {"fo", 12},  {"fi", 13},  {"fr", 14},
        {"de", 15},  {"el", 16},  {"he", 17},  {"iw", 17},  {"hu", 18},  {"is", 19},  {"id", 20},  {"in", 20},
        {"it", 21},  {"ja", 22},  {"ko", 23},  {"lv", 24},  {"lt", 25},  {"no", 26},  {"pl", 27},  {"pt", 28},
        {"ro", 29},  {"ru", 30},  {"sr", 31},  {"sk", 32},  {"sl", 33},  {"es", 34},  {"sv", 35},  {"th", 36},
        {"tr", 37},  {"uk", 38},  {"vi", 39},
        // Locale forms of this system.
        {"pt_BR.UTF-8", 28}, {"pt-BR", 28}, {"sr_RS@latin", 31}, {"de:en", 15},
        // Not in the table: the Norwegian written forms, three-letter codes, the C locale.
        {"nb", 40}, {"nb_NO.UTF-8", 40}, {"nn_NO", 40}, {"fil_PH", 40}, {"C", 40}, {"POSIX", 40}, {"x", 40},
        {"", 40}, {nullptr, 40},
    };
    for (const auto& row : cases)
        EXPECT_EQ(SystemLanguageFromLocaleName(row.locale), row.language) << (row.locale ? row.locale : "(null)");
}

TEST(SystemLanguage, FirstSetVariableDecidesAndIsKeptForTheRun)
{
    struct Case
    {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        int32_t expected;
    };
    // An empty variable counts as unset, so the second row falls through to LC_ALL. A variable
    // that is set decides even when its locale is unknown: nb_NO gives 40 rather than going on to
    // LANG.
    const Case cases[] = {
        {"de:en", "fr_FR.UTF-8", nullptr, "ja_JP", 15},
        {"", "fr_FR.UTF-8", nullptr, "ja_JP", 14},
        {nullptr, nullptr, "nb_NO.UTF-8", "ja_JP", 40},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", 28},
        {nullptr, nullptr, nullptr, nullptr, 40},
    };
    for (const Case& c : cases)
    {
        // The answer is cached: each case needs a process of its own.
        const ChildResult child = RunInChild([&] {
            EnvironmentOverride environment("LANGUAGE", c.language);
            environment.Set("LC_ALL", c.all);
            environment.Set("LC_MESSAGES", c.messages);
            environment.Set("LANG", c.lang);
            const int32_t first = GetSystemLanguage();
            environment.Set("LANGUAGE", "ru");
            // 100 lies outside the 0 to 40 range of answers, so a second call that followed the
            // change to ru can't pass for a result.
            return first == GetSystemLanguage() ? (int)first : 100;
        });
        EXPECT_EQ(child.exitCode, c.expected) << c.expected;
    }
}
