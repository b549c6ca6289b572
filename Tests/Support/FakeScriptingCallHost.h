/*
 * Installs itself as the scripting call host for its lifetime, so engine code can read strings
 * that a test owns and raise exceptions the test can catch. Wrap makes the handle, Text turns it
 * back, and two counters show how conversions and frees balance.
 */
#pragma once
// A script runtime stand-in for engine code reached from script calls: managed strings are
// std::u16string objects, and an exception raised into the script is a C++ throw.
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Objects/ScriptingCallHost.h"

// Managed strings are std::u16string objects; an exception raised into the script is a C++ throw.
struct ScriptException
{
    std::string message;
};

class FakeScriptingCallHost : public ScriptingCallHost
{
public:
    // The earlier host is put back on destruction, so nested fakes must end in reverse order.
    FakeScriptingCallHost() { m_Previous = SetScriptingCallHost(this); }
    ~FakeScriptingCallHost() override { SetScriptingCallHost(m_Previous); }

    // Nothing is copied: the string must outlive the handle.
    static ScriptingStringPtr Wrap(std::u16string& text) { return reinterpret_cast<ScriptingStringPtr>(&text); }

    // Counts UTF-16 units, so a surrogate pair counts as 2.
    int32_t GetStringLength(ScriptingStringPtr string) override { return (int32_t)Text(string).size(); }
    const uint16_t* GetStringChars(ScriptingStringPtr string) override
    {
        return reinterpret_cast<const uint16_t*>(Text(string).data());
    }
    char* StringToUTF8(ScriptingStringPtr string) override
    {
        ++utf8Conversions;
        std::string out;
        const std::u16string& s = Text(string);
        for (size_t i = 0; i < s.size(); ++i)
        {
            uint32_t c = s[i];
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            // The extra ++i consumes the second unit.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size())
                c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
            if (c < 0x80)
                out += (char)c;
            else if (c < 0x800)
                out += {(char)(0xC0 | (c >> 6)), (char)(0x80 | (c & 0x3F))};
            else if (c < 0x10000)
                out += {(char)(0xE0 | (c >> 12)), (char)(0x80 | ((c >> 6) & 0x3F)), (char)(0x80 | (c & 0x3F))};
            else
                out += {(char)(0xF0 | (c >> 18)), (char)(0x80 | ((c >> 12) & 0x3F)),
                        (char)(0x80 | ((c >> 6) & 0x3F)), (char)(0x80 | (c & 0x3F))};
        }
        char* copy = new char[out.size() + 1];
        // The added byte carries the terminating zero.
        memcpy(copy, out.c_str(), out.size() + 1);
        ++liveCopies;
        return copy;
    }
    void FreeUTF8(char* text) override
    {
        --liveCopies;
        delete[] text;
    }
    [[noreturn]] void RaiseException(const char* message) override { throw ScriptException{message}; }

    int utf8Conversions = 0;
    // Zero once each converted string has gone through FreeUTF8.
    int liveCopies = 0;

private:
    static const std::u16string& Text(ScriptingStringPtr string) { return *reinterpret_cast<std::u16string*>(string); }
    ScriptingCallHost* m_Previous;
};
