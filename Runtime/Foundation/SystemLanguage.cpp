#include "Runtime/Foundation/SystemLanguage.h"

#include <cstdlib>
#include <cstring>

namespace
{
struct LanguagePrefix
{
    char prefix[3];
    int32_t language;
};

// Tested in this order; the first match decides. Only these prefixes count: "nb" and "nn" (the
// Norwegian written forms) are not among them.
const LanguagePrefix kLanguages[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31},
    {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
    {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
    {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28},
    {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
    {"tr", 37}, {"uk", 38}, {"vi", 39},
};

// The first non-empty variable; LANGUAGE is a colon-separated list of which the first entry counts.
const char* UserLocaleName()
{
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names)
    {
        const char* value = getenv(name);
        if (value != nullptr && value[0] != '\0' && value[0] != ':')
            return value;
    }
    return nullptr;
}
}

int32_t SystemLanguageFromLocaleName(const char* locale)
{
    if (locale == nullptr || strlen(locale) < 2)
        return kSystemLanguageUnknown;
    // A third letter would make a three-letter code ("fil"), which is none of these.
    const char third = locale[2];
    if (third != '\0' && third != '_' && third != '-' && third != '.' && third != '@' && third != ':')
        return kSystemLanguageUnknown;
    for (const LanguagePrefix& entry : kLanguages)
        if (locale[0] == entry.prefix[0] && locale[1] == entry.prefix[1])
            return entry.language;
    return kSystemLanguageUnknown;
}

int32_t GetSystemLanguage()
{
    static const int32_t s_Language = SystemLanguageFromLocaleName(UserLocaleName());
    return s_Language;
}
