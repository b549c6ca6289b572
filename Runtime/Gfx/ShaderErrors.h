#pragma once
// The one list of shader messages: scanner, parser and conversion messages and the device's
// program compile messages. An ordered set by (line, message): adding an entry that is already
// there changes nothing, so a message repeated by several passes or variants is reported once.
#include <cstdint>
#include <set>
#include <string>

namespace ShaderLang
{
struct ShaderError
{
    std::string message;
    std::string text;    // printed after an empty line: program source, compiler output
    int32_t line = -1;   // -1: the message has no line
    bool warning = false;
    bool persistent = false; // survives ClearNonPersistent
    int32_t column = -1;     // the device's column, -1 when the driver gave none; not printed

    // Line first (as signed numbers), then the message bytes; text and flags take no part.
    bool operator<(const ShaderError& o) const;
};

class ShaderErrors
{
public:
    typedef std::set<ShaderError> ErrorSet;

    void AddError(const std::string& message, int32_t line, bool warning, bool persistent = false);
    void AddErrorWithText(const std::string& message, const std::string& text, int32_t line, bool warning,
                          bool persistent = false, int32_t column = -1);
    // Adds every entry of another list with all its fields (the device worker's messages).
    void AddErrors(const ShaderErrors& other);

    const ErrorSet& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }
    size_t GetCount() const { return m_Errors.size(); }
    // True when an entry is not a warning.
    bool HasErrors() const;
    void Clear() { m_Errors.clear(); }
    void ClearNonPersistent();

    // Logs each entry in order as "Shader error in '<shader>': <message> at line <n>" (plus the
    // text after an empty line) for the file and object given; the list stays as it is.
    void LogErrors(const char* shaderName, const char* fileName, int32_t instanceID) const;

private:
    ErrorSet m_Errors;
};
} // namespace ShaderLang
