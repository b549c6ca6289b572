#include "Runtime/Objects/ScriptingCallHost.h"

#include <cstdarg>
#include <cstdlib>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"

namespace
{
ScriptingCallHost* s_Host = nullptr;
}

ScriptingCallHost* SetScriptingCallHost(ScriptingCallHost* host)
{
    ScriptingCallHost* previous = s_Host;
    s_Host = host;
    return previous;
}

ScriptingCallHost* GetScriptingCallHost()
{
    return s_Host;
}

std::string ScriptingStringRefToStdString(ScriptingStringPtr string)
{
    if (string == nullptr || s_Host == nullptr)
        return std::string();
    char* utf8 = s_Host->StringToUTF8(string);
    if (utf8 == nullptr)
        return std::string();
    std::string result(utf8);
    s_Host->FreeUTF8(utf8);
    return result;
}

void RaiseKavraException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = VFormatString(format, args);
    va_end(args);
    if (s_Host != nullptr)
        s_Host->RaiseException(message.c_str());
    ErrorString(message);
    abort();
}
