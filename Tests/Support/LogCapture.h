#pragma once
// Log entries written while a capture lives, taken from the log callback on any thread, so a test
// can check what was reported (or that nothing was) without reading standard output.
// Captures nest: the newest one records, and the one it replaced records again when it ends.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"

struct LogEntry
{
    std::string text;    // the message, without the line break the log appends for handlers
    std::string rawText; // exactly as the log callback received it
    int32_t errorNum;
    std::string file;
    int32_t line;
    int32_t mode;
    int32_t instanceID;
    int32_t identifier;

    LogType Type() const { return LogModeToLogType(mode); }
};

struct ConsoleLine
{
    int type; // as the console hook receives it: a LogType value
    std::string text;
};

class LogCapture
{
public:
    enum ConsoleOutput
    {
        kPrintConsole, // console text is still printed (and recorded)
        kQuietConsole, // console text is recorded and swallowed: expected reports stay out of test output
    };

    explicit LogCapture(ConsoleOutput console = kPrintConsole) : m_Quiet(console == kQuietConsole)
    {
        std::lock_guard<std::mutex> lock(Lock());
        m_Previous = Active();
        Active() = this;
        SetLogCallback(&OnEntry);
        SetConsoleHook(&OnConsole);
    }
    ~LogCapture()
    {
        std::lock_guard<std::mutex> lock(Lock());
        if (Active() == this)
            Active() = m_Previous;
        else
        {
            // Ended before a capture made after it: unlink it from the chain.
            for (LogCapture* c = Active(); c != nullptr; c = c->m_Previous)
                if (c->m_Previous == this)
                {
                    c->m_Previous = m_Previous;
                    break;
                }
        }
        if (Active() == nullptr)
        {
            SetConsoleHook(nullptr);
            SetLogCallback(nullptr);
        }
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Copies, so that entries written meanwhile on other threads do not disturb the caller.
    std::vector<LogEntry> Entries() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return m_Entries;
    }
    std::vector<ConsoleLine> ConsoleLines() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return m_Console;
    }
    std::vector<std::string> Texts() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::vector<std::string> texts;
        for (const LogEntry& e : m_Entries)
            texts.push_back(e.text);
        return texts;
    }
    std::vector<std::string> Texts(LogType type) const
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::vector<std::string> texts;
        for (const LogEntry& e : m_Entries)
            if (e.Type() == type)
                texts.push_back(e.text);
        return texts;
    }
    // Every entry's text on a line of its own; empty when nothing was logged.
    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::string all;
        for (const LogEntry& e : m_Entries)
            all += e.text + "\n";
        return all;
    }

    int Count() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return (int)m_Entries.size();
    }
    // Entries whose text contains part.
    int Count(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(Lock());
        int count = 0;
        for (const LogEntry& e : m_Entries)
            count += e.text.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    int Count(LogType type) const
    {
        std::lock_guard<std::mutex> lock(Lock());
        int count = 0;
        for (const LogEntry& e : m_Entries)
            count += e.Type() == type ? 1 : 0;
        return count;
    }
    // In an entry's text or in a console line (plain console output is not a log entry).
    bool Contains(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(Lock());
        for (const LogEntry& e : m_Entries)
            if (e.text.find(part) != std::string::npos)
                return true;
        for (const ConsoleLine& c : m_Console)
            if (c.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    // The object of the first entry containing part, 0 when there is none.
    int32_t InstanceIDOf(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(Lock());
        for (const LogEntry& e : m_Entries)
            if (e.text.find(part) != std::string::npos)
                return e.instanceID;
        return 0;
    }
    // The identifier of the first entry containing part, 0 when there is none.
    int32_t IdentifierOf(const std::string& part) const
    {
        std::lock_guard<std::mutex> lock(Lock());
        for (const LogEntry& e : m_Entries)
            if (e.text.find(part) != std::string::npos)
                return e.identifier;
        return 0;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(Lock());
        m_Entries.clear();
        m_Console.clear();
    }

private:
    // One lock for the chain and every capture's records: the callbacks may run on any thread
    // while the test's thread ends a capture.
    static std::mutex& Lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static LogCapture*& Active()
    {
        static LogCapture* active = nullptr;
        return active;
    }

    static void OnEntry(const char* text, int32_t errorNum, const char* file, int32_t line, int32_t mode,
                        int32_t instanceID, int32_t identifier)
    {
        std::lock_guard<std::mutex> lock(Lock());
        LogCapture* capture = Active();
        if (capture == nullptr)
            return;
        LogEntry entry{text != nullptr ? text : "", text != nullptr ? text : "", errorNum, file != nullptr ? file : "",
                       line, mode, instanceID, identifier};
        if (!entry.text.empty() && entry.text.back() == '\n')
            entry.text.pop_back();
        capture->m_Entries.push_back(std::move(entry));
    }

    static bool OnConsole(int type, const char* format, va_list args)
    {
        va_list measure;
        va_copy(measure, args);
        const int length = vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        std::string text(length > 0 ? (size_t)length : 0, '\0');
        if (length > 0)
            vsnprintf(text.data(), text.size() + 1, format, args);

        std::lock_guard<std::mutex> lock(Lock());
        LogCapture* capture = Active();
        if (capture == nullptr)
            return true;
        capture->m_Console.push_back({type, std::move(text)});
        return !capture->m_Quiet;
    }

    bool m_Quiet;
    LogCapture* m_Previous = nullptr;
    std::vector<LogEntry> m_Entries;
    std::vector<ConsoleLine> m_Console;
};
