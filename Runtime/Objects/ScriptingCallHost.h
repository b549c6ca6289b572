#pragma once
// What engine code reached from script calls needs of the script runtime: reading managed strings
// and raising an exception into the calling script. The script runtime host implements this and
// installs itself; no script call can arrive before it has.
#include <cstdarg>
#include <cstdint>
#include <string>

// A managed string: UTF-16 units owned by the script runtime.
typedef struct ScriptingStringOpaque* ScriptingStringPtr;

class ScriptingCallHost
{
public:
    virtual ~ScriptingCallHost() {}
    // Length in UTF-16 units and the units themselves.
    virtual int32_t GetStringLength(ScriptingStringPtr string) = 0;
    virtual const uint16_t* GetStringChars(ScriptingStringPtr string) = 0;
    // A UTF-8 copy made by the runtime, released with FreeUTF8.
    virtual char* StringToUTF8(ScriptingStringPtr string) = 0;
    virtual void FreeUTF8(char* text) = 0;
    // Raises the engine's exception class with the message into the calling script; unwinds past
    // the native frames and never returns.
    [[noreturn]] virtual void RaiseException(const char* message) = 0;
};

// Installs the host (null uninstalls); returns the previous one.
ScriptingCallHost* SetScriptingCallHost(ScriptingCallHost* host);
ScriptingCallHost* GetScriptingCallHost();

// Engine text of a managed string, cut at its first NUL character; empty for null.
std::string ScriptingStringRefToStdString(ScriptingStringPtr string);
// Formats the text and raises it into the calling script; does not return. Without a host there is
// no script to unwind into: the text is logged and the process stops.
[[noreturn]] void RaiseKavraException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- The one conversion of managed strings to engine text (the script runtime host uses it too) ---

// Every unit below 128.
bool IsAsciiUTF16(const uint16_t* units, int32_t count);
// Copies units as bytes while each is below 128; false at the first other unit (the bytes before
// it are written).
bool CopyAsciiUTF16ToChars(char* destination, const uint16_t* units, int32_t count);

// How the conversion reaches the runtime for strings that are long or not ASCII: a UTF-8 copy of
// the string (null when the runtime cannot convert it) and the release of that copy.
struct ScriptingUTF8Converter
{
    char* (*toUTF8)(ScriptingStringPtr string, void* context);
    void (*freeUTF8)(char* text, void* context);
    void* context;
};
// Strings of at most this many ASCII units are copied directly, without the runtime.
enum { kScriptingStringDirectCopyLength = 256 };
// Engine text of a string given its units. Short ASCII strings are copied directly (NUL units
// kept); others go through the converter, whose text ends at its first NUL; a failed conversion
// gives empty text. cutAtNul also cuts a directly copied string at its first NUL.
std::string ScriptingStringUnitsToStdString(ScriptingStringPtr string, const uint16_t* units, int32_t length,
                                            bool cutAtNul, const ScriptingUTF8Converter& converter);

// --- Messages of exceptions raised into scripts ---

// The buffer every raiser formats its message into, terminator included.
enum { kScriptingExceptionMessageSize = 5120 };
// printf-style formatting into buffer (kScriptingExceptionMessageSize bytes): longer text is cut at
// the last whole UTF-8 character that fits in kScriptingExceptionMessageSize - 1 bytes. Returns the
// length written. Uses no heap memory, so a raiser can unwind right after it.
int FormatScriptingExceptionMessage(char* buffer, const char* format, va_list args);
// Cuts text of the given length so that it does not end inside a UTF-8 sequence; returns the new
// length (the text is terminated there).
int CutUTF8AtCharacterBoundary(char* text, int length);
