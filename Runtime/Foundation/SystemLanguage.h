#pragma once
// The user's language as the script API numbers it (SystemLanguage: Afrikaans 0 ... Unknown 40),
// from the locale variables (LANGUAGE's first entry, then LC_ALL, LC_MESSAGES, LANG).
#include <cstdint>

enum { kSystemLanguageUnknown = 40 };

// The number for a locale name by its two-letter prefix ("de_AT.UTF-8" -> German 15); null, empty
// or unknown names give kSystemLanguageUnknown.
int32_t SystemLanguageFromLocaleName(const char* locale);
// Computed once and cached.
int32_t GetSystemLanguage();
