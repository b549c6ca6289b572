/*
 * Keeps the statistics endpoint and integrity text in one mutex-guarded global and parses them
 * from "key=value" text. The built-in text is parsed at first need, unless
 * SetHardwareStatsSettings has already stored values. A settings file is laid over the current
 * values, so it may give just one of the keys.
 */
#include "Runtime/Player/HardwareStatsSettings.h"

#include <cstdio>
#include <mutex>

#include "Runtime/Foundation/LogAssert.h"

namespace
{
constexpr size_t kIntegrityTextLength = 28;
// A file of exactly 65536 bytes is still accepted.
constexpr long kMaxSettingsFileSize = 64 * 1024;

// Guards gSettings and gSettingsLoaded.
std::mutex gSettingsMutex;
HardwareStatsSettings gSettings;
bool gSettingsLoaded = false;

// Removing "\r" lets files with CRLF line ends parse like those with LF.
std::string TrimBlanks(const std::string& s)
{
    size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// The caller must hold gSettingsMutex; locking it here as well would deadlock, since std::mutex is
// not recursive.
void EnsureDefaults()
{
    if (gSettingsLoaded)
        return;
    HardwareStatsSettings defaults;
    ParseHardwareStatsSettings(GetDefaultHardwareStatsSettingsText(), defaults);
    gSettings = defaults;
    gSettingsLoaded = true;
}
}

// Works on a copy and stores it only at the end, so a bad line leaves settings untouched. Keys not
// in the text keep their incoming values, and a repeated key takes its last value.
bool ParseHardwareStatsSettings(const std::string& text, HardwareStatsSettings& settings)
{
    HardwareStatsSettings result = settings;
    size_t lineStart = 0;
    int lineNumber = 0;
    // The position passes text.size() only after the last line. For "#x\n" (size 3) the lines
    // start at 0 and 3, the second is empty, and the next start, 4, ends the loop.
    while (lineStart <= text.size())
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = TrimBlanks(text.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first '=', so an endpoint may hold more of them in its query.
        size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            ErrorStringFormat("Hardware statistics settings: line %d has no '='", lineNumber);
            return false;
        }
        std::string key = TrimBlanks(line.substr(0, equals));
        std::string value = TrimBlanks(line.substr(equals + 1));
        if (key == "endpoint")
        {
            // rfind with position 0 tests only the start of the value. The comparison is
            // case-sensitive.
            if (value.rfind("https://", 0) != 0 && value.rfind("http://", 0) != 0)
            {
                ErrorString("Hardware statistics settings: the endpoint must be an http or https URL");
                return false;
            }
            result.endpoint = value;
        }
        else if (key == "integrity")
        {
            // Not echoed: the value is shared with the endpoint.
            if (value.size() != kIntegrityTextLength)
            {
                ErrorStringFormat("Hardware statistics settings: the integrity text must have %d characters",
                                  (int)kIntegrityTextLength);
                return false;
            }
            for (unsigned char c : value)
            {
                // Inner spaces pass and count towards the length; an inner tab is refused.
                if (c < 0x20 || c > 0x7e)
                {
                    ErrorString("Hardware statistics settings: the integrity text must be printable ASCII");
                    return false;
                }
            }
            result.integrityText = value;
        }
        else
        {
            ErrorStringFormat("Hardware statistics settings: unknown key '%s'", key.c_str());
            return false;
        }
    }
    settings = result;
    return true;
}

// Returns a copy, so the caller reads it without the lock.
HardwareStatsSettings GetHardwareStatsSettings()
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    EnsureDefaults();
    return gSettings;
}

// Stores the values without the parser's checks. Setting the flag keeps the defaults from
// overwriting them later.
void SetHardwareStatsSettings(const HardwareStatsSettings& settings)
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gSettings = settings;
    gSettingsLoaded = true;
}

bool LoadHardwareStatsSettingsFile(const char* path)
{
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (f == nullptr)
    {
        ErrorStringFormat("Hardware statistics settings: unable to open '%s'", path ? path : "");
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
    {
        text.append(chunk, n);
        // Checked after each chunk, so an oversized file is given up at most 4096 bytes past the
        // limit.
        if ((long)text.size() > kMaxSettingsFileSize)
        {
            fclose(f);
            ErrorString("Hardware statistics settings: the settings file is too large");
            return false;
        }
    }
    fclose(f);
    // Taken after the file is read, so slow disk access does not block other callers. It is held
    // from the copy to the store, so a concurrent SetHardwareStatsSettings is not lost in between.
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    EnsureDefaults();
    HardwareStatsSettings settings = gSettings;
    if (!ParseHardwareStatsSettings(text, settings))
        return false;
    gSettings = settings;
    return true;
}
