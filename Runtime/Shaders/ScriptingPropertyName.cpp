/*
 * Turns a script string into a shader property name: short ASCII text goes through a stack buffer,
 * other text through the runtime's UTF-8 conversion.
 */
#include "Runtime/Shaders/ScriptingPropertyName.h"

FastPropertyName ScriptingStringToPropertyName(ScriptingStringPtr name)
{
    FastPropertyName property;
    ScriptingCallHost* host = GetScriptingCallHost();
    if (name == nullptr || host == nullptr)
        return property;

    // Short ASCII names, the usual case, skip the runtime's UTF-8 conversion.
    enum { kBufferSize = 256 };
    const int32_t length = host->GetStringLength(name);
    // 255 characters still leave room for the terminator; 256 take the slower path.
    if (length >= 0 && length < kBufferSize)
    {
        const uint16_t* units = host->GetStringChars(name);
        char buffer[kBufferSize];
        int32_t i = 0;
        for (; i < length && units[i] < 128; ++i)
            buffer[i] = (char)units[i];
        // A unit of 128 or above ends the loop early, and the partial copy is then ignored.
        if (i == length)
        {
            buffer[length] = '\0';
            property.Init(buffer);
            return property;
        }
    }
    char* utf8 = host->StringToUTF8(name);
    if (utf8 == nullptr)
        return property;
    property.Init(utf8);
    host->FreeUTF8(utf8);
    return property;
}
