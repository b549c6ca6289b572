/*
 * Collects shader messages in an ordered set and logs them. Every way in ends in a set insert, so
 * ShaderError::operator< alone decides both the order of the log and which messages count as
 * duplicates.
 */
#include "Runtime/Gfx/ShaderErrors.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"

namespace ShaderLang
{
// Messages without a line (-1) sort before the others. Two entries with the same line and message
// are equal even if one is a warning and the other an error, so the first one added decides the
// severity.
bool ShaderError::operator<(const ShaderError& o) const
{
    if (line != o.line)
        return line < o.line;
    // Byte-wise over the shorter length, the shorter string first on a common prefix.
    const size_t n = message.size() < o.message.size() ? message.size() : o.message.size();
    // memcmp compares bytes as unsigned values, independent of locale, and goes past embedded zero
    // bytes.
    const int c = n != 0 ? memcmp(message.data(), o.message.data(), n) : 0;
    if (c != 0)
        return c < 0;
    return message.size() < o.message.size();
}

void ShaderErrors::AddError(const std::string& message, int32_t line, bool warning, bool persistent)
{
    AddErrorWithText(message, std::string(), line, warning, persistent);
}

void ShaderErrors::AddErrorWithText(const std::string& message, const std::string& text, int32_t line, bool warning,
                                    bool persistent, int32_t column)
{
    ShaderError error;
    error.message = message;
    error.text = text;
    error.line = line;
    error.warning = warning;
    error.persistent = persistent;
    error.column = column;
    // An equal entry already there wins, with its text and flags.
    m_Errors.insert(std::move(error));
}

void ShaderErrors::AddErrors(const ShaderErrors& other)
{
    for (const ShaderError& e : other.m_Errors)
        m_Errors.insert(e);
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& e : m_Errors)
        if (!e.warning)
            return true;
    return false;
}

void ShaderErrors::ClearNonPersistent()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        // erase invalidates the iterator it is given, so the loop goes on from the one it returns.
        if (!it->persistent)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}

void ShaderErrors::LogErrors(const char* shaderName, const char* fileName, int32_t instanceID) const
{
    for (const ShaderError& e : m_Errors)
    {
        std::string text = FormatString("Shader %s in '%s': %s", e.warning ? "warning" : "error",
                                        shaderName != nullptr ? shaderName : "", e.message.c_str());
        if (e.line >= 0)
            text += FormatString(" at line %i", e.line);
        if (!e.text.empty())
        {
            text += "\n\n";
            // The text is appended rather than formatted, so percent signs in program source come
            // out unchanged.
            text += e.text;
        }
        const int32_t mode = LogMode::Log | LogMode::NoScriptContext |
                             (e.warning ? LogMode::ContentWarning : LogMode::ContentError);
        LogMessage(text.c_str(), 0, fileName != nullptr ? fileName : "", e.line, mode, instanceID, instanceID);
    }
}
} // namespace ShaderLang
