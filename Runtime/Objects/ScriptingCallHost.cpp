/*
 * Turns managed strings into engine text and raises formatted errors into scripts, both through
 * one process-wide host pointer. A string is first tried as a short ASCII copy on the stack;
 * anything else goes through a pair of converter callbacks that borrow a UTF-8 copy from the
 * runtime. Exception messages are formatted into a fixed buffer and, when too long, trimmed back
 * to a whole character before the host raises them.
 */
#include "Runtime/Objects/ScriptingCallHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"

namespace
{
ScriptingCallHost* s_ScriptingCallHost = nullptr;
}

ScriptingCallHost* SetScriptingCallHost(ScriptingCallHost* host)
{
    ScriptingCallHost* previous = s_ScriptingCallHost;
    s_ScriptingCallHost = host;
    return previous;
}

ScriptingCallHost* GetScriptingCallHost()
{
    return s_ScriptingCallHost;
}

namespace
{
// Plain functions bridging to the host's virtual methods; context is the host pointer stored in
// the converter.
char* HostToUTF8(ScriptingStringPtr string, void* context)
{
    return static_cast<ScriptingCallHost*>(context)->StringToUTF8(string);
}
void HostFreeUTF8(char* text, void* context)
{
    static_cast<ScriptingCallHost*>(context)->FreeUTF8(text);
}
} // namespace

std::string ScriptingStringRefToStdString(ScriptingStringPtr string)
{
    if (string == nullptr || s_ScriptingCallHost == nullptr)
        return std::string();
    const ScriptingUTF8Converter converter = {&HostToUTF8, &HostFreeUTF8, s_ScriptingCallHost};
    // Passing true for cutAtNul makes both routes agree: "ab", NUL, "cd" reads as "ab" whether
    // copied directly or converted.
    return ScriptingStringUnitsToStdString(string, s_ScriptingCallHost->GetStringChars(string), s_ScriptingCallHost->GetStringLength(string),
                                           true, converter);
}

void RaiseKavraException(const char* format, ...)
{
    // The raise unwinds past this frame without running destructors: the message lives in a plain
    // buffer, and nothing with a destructor is alive when the host raises.
    char message[kScriptingExceptionMessageSize];
    va_list args;
    va_start(args, format);
    FormatScriptingExceptionMessage(message, format, args);
    va_end(args);
    // RaiseException does not return, so the logging and abort below run only without a host.
    if (s_ScriptingCallHost != nullptr)
        s_ScriptingCallHost->RaiseException(message);
    ErrorString(message);
    abort();
}

bool IsAsciiUTF16(const uint16_t* units, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (units[i] >= 128)
            return false;
    return true;
}

bool CopyAsciiUTF16ToChars(char* destination, const uint16_t* units, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = (char)units[i];
    }
    return true;
}

std::string ScriptingStringUnitsToStdString(ScriptingStringPtr string, const uint16_t* units, int32_t length,
                                            bool cutAtNul, const ScriptingUTF8Converter& converter)
{
    if (string == nullptr)
        return std::string();
    // The length limit also bounds the stack buffer. 256 units fill it exactly, which is fine
    // because no terminator is written.
    if (length >= 0 && length <= kScriptingStringDirectCopyLength && units != nullptr)
    {
        char buffer[kScriptingStringDirectCopyLength];
        // On a non-ASCII unit the partly filled buffer is dropped and the whole string is
        // converted instead.
        if (CopyAsciiUTF16ToChars(buffer, units, length))
        {
            size_t size = (size_t)length;
            if (cutAtNul)
                size = strnlen(buffer, size);
            return std::string(buffer, size);
        }
    }
    char* utf8 = converter.toUTF8(string, converter.context);
    if (utf8 == nullptr)
        return std::string(); // text the runtime cannot convert (a lone surrogate) reads as empty
    std::string result(utf8);
    // The runtime owns this copy, so it is released only after the text is in result.
    converter.freeUTF8(utf8, converter.context);
    return result;
}

int CutUTF8AtCharacterBoundary(char* text, int length)
{
    if (length <= 0)
    {
        text[0] = '\0';
        return 0;
    }
    // Step back over the continuation bytes of the last sequence to its lead byte.
    int lead = length - 1;
    int continuation = 0;
    // A UTF-8 sequence has at most three continuation bytes, so three steps back are enough.
    while (lead > 0 && continuation < 3 && ((unsigned char)text[lead] & 0xC0) == 0x80)
    {
        --lead;
        ++continuation;
    }
    const unsigned char first = (unsigned char)text[lead];
    int expected;
    if (first < 0x80)
        expected = 1;
    else if ((first & 0xE0) == 0xC0)
        expected = 2;
    else if ((first & 0xF0) == 0xE0)
        expected = 3;
    else if ((first & 0xF8) == 0xF0)
        expected = 4;
    else
        expected = continuation + 1; // not a lead byte: not UTF-8 we could repair, leave it
    // Example: length 10 ending in E2 82 gives lead 8, continuation 1 and expected 3; 2 < 3, so
    // the length becomes 8.
    if (continuation + 1 < expected)
        length = lead; // the last sequence is incomplete: drop it whole
    text[length] = '\0';
    return length;
}

int FormatScriptingExceptionMessage(char* buffer, const char* format, va_list args)
{
    const int needed = vsnprintf(buffer, kScriptingExceptionMessageSize, format, args);
    if (needed < 0)
    {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the untruncated length without the terminator: 5119 still fits whole, 5120
    // is already cut.
    if (needed < kScriptingExceptionMessageSize)
        return needed;
    return CutUTF8AtCharacterBoundary(buffer, kScriptingExceptionMessageSize - 1);
}
