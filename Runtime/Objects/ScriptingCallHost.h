#pragma once
// What engine code reached from script calls needs of the script runtime: reading managed strings
// and raising an exception into the calling script. The script runtime host implements this and
// installs itself; no script call can arrive before it has.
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

// Engine text of a managed string; empty for null.
std::string ScriptingStringRefToStdString(ScriptingStringPtr string);
// Formats the text and raises it into the calling script; does not return. Without a host there is
// no script to unwind into: the text is logged and the process stops.
[[noreturn]] void RaiseKavraException(const char* format, ...) __attribute__((format(printf, 1, 2)));
