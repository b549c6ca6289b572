/*
 * Keeps the text and identifier of each log entry in a global list, which tests search by
 * substring. The constructor empties the list and installs the callback, and the destructor
 * removes it; the callback and the readers share one mutex. Only one capture may be alive at a
 * time, since a second would clear the list and its end would stop the recording for both.
 */
#pragma once
// Collects log entries from any thread through the log callback while alive.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"

namespace
{
std::mutex gLogMutex;
std::vector<std::pair<std::string, int32_t>> gLogged;

void CaptureLog(const char* text, int32_t, const char*, int32_t, int32_t, int32_t, int32_t identifier)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogged.push_back({text, identifier});
}

struct LogCapture
{
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLogged.clear();
        SetLogCallback(CaptureLog);
    }
    ~LogCapture() { SetLogCallback(nullptr); }
    int Count(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        int n = 0;
        for (auto& entry : gLogged)
            n += entry.first.find(part) != std::string::npos;
        return n;
    }
    // Gives the identifier of the first entry containing the text. No match gives 0, which an
    // entry may also have, so check Count first where that matters.
    int32_t IdentifierOf(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        for (auto& entry : gLogged)
            if (entry.first.find(part) != std::string::npos)
                return entry.second;
        return 0;
    }
    size_t Total() const
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        return gLogged.size();
    }
};
}
