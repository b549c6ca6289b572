/*
 * Splits, joins and compares path strings and turns URLs or free text into file names. The path
 * functions work on the text alone and never look at the disk. The extension functions share
 * FindExtensionDot, so they agree on what counts as an extension. URLToFileName and
 * UnescapeFileName share the "_xx" escape, but the round trip loses letter case, the query and the
 * difference between "/" and a run of slashes.
 */
#include "Runtime/Foundation/PathNameUtility.h"

#include <cctype>
#include <cstring>

#include "Runtime/Foundation/StringUtilities.h"

std::string AppendPathName(std::string_view a, std::string_view b)
{
    // The empty cases come first because back() and front() need at least one character.
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);

    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    // "a/" and "/b" give "a/b", and "a" and "b" give the same; further slashes in either part are
    // kept.
    if (aSlash && bSlash)
        result.append(b.substr(1));
    else if (aSlash || bSlash)
        result.append(b);
    else
    {
        result.push_back('/');
        result.append(b);
    }
    return result;
}

std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (extension.empty())
        return result;
    result.push_back('.');
    result.append(extension);
    return result;
}

std::string GetLastPathNameComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

const char* GetLastPathNameComponent(const char* path, size_t length)
{
    for (size_t i = length; i > 0; --i)
    {
        if (path[i - 1] == '/')
            return path + i;
    }
    return path;
}

std::string DeleteLastPathNameComponent(std::string_view path)
{
    // "a/b/" becomes "a/b", since a trailing slash counts as the last one, and "/a" becomes empty.
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(0, slash));
}

std::string DeleteFirstPathNameComponent(std::string_view path)
{
    size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(slash + 1));
}

// Offset of the extension's "." in the last component, or npos.
static size_t FindExtensionDot(std::string_view path)
{
    // The scan runs backwards and stops at the first slash, so "a.b/c" has no extension. In
    // ".profile" the dot at offset 0 counts, which makes "profile" the extension.
    for (size_t i = path.size(); i > 0; --i)
    {
        char c = path[i - 1];
        if (c == '/')
            return std::string_view::npos;
        if (c == '.')
            return i - 1;
    }
    return std::string_view::npos;
}

std::string GetPathNameExtension(std::string_view path)
{
    size_t dot = FindExtensionDot(path);
    if (dot == std::string_view::npos)
        return std::string();
    return std::string(path.substr(dot + 1));
}

const char* GetPathNameExtension(const char* path, size_t length)
{
    size_t dot = FindExtensionDot(std::string_view(path, length));
    if (dot == std::string_view::npos)
        return "";
    // The result points into the caller's text and isn't terminated at length; for "a." it points
    // just past the last counted character.
    return path + dot + 1;
}

std::string DeletePathNameExtension(std::string_view path)
{
    size_t dot = FindExtensionDot(path);
    if (dot == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

bool StartsWithPath(std::string_view path, std::string_view folder)
{
    if (folder.size() > path.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
    {
        if (ToLower(path[i]) != ToLower(folder[i]))
            return false;
    }
    if (path.size() == folder.size() || folder.empty())
        return true;
    // With folder "assets", "Assets/x" passes because path[6] is a slash, while "AssetsOld" fails.
    // A folder that ends in a slash has already matched its boundary.
    return path[folder.size()] == '/' || folder.back() == '/';
}

std::string StripLeadingSlash(std::string_view path)
{
    // A lone "/" and a path beginning with "//" are left as they are.
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return std::string(path.substr(1));
    return std::string(path);
}

bool PathHasNoHiddenComponent(std::string_view path)
{
    if (path.empty() || path[0] == '.')
        return false;
    for (size_t i = 0; i + 1 < path.size(); ++i)
    {
        // This also rejects "." and ".." components, as in "a/../b".
        if (path[i] == '/' && path[i + 1] == '.')
            return false;
    }
    return true;
}

void ConvertBackslashesToSlashes(std::string& text)
{
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
}

static void AppendEscapedByte(std::string& out, unsigned char byte)
{
    char digits[2];
    // The byte always becomes exactly two digits, so an escape is three characters long and text
    // that follows it can't be read as part of it.
    BytesToHexBuffer(&byte, 1, digits);
    out.push_back('_');
    out.append(digits, 2);
}

// Hex digit value; anything else counts as 0.
static int LenientHexValue(char c)
{
    int value = HexDigitValue(c);
    return value < 0 ? 0 : value;
}

static bool IsAsciiAlnumOrBlank(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ';
}

// "A%2Fb//c?q" becomes "a-b-c": the encoded slash and the slash run each give one "-", and the "?"
// ends the name. A literal "-" or "_" is escaped, so it can't be confused with a converted slash
// or the start of an escape.
std::string URLToFileName(std::string_view url)
{
    std::string out;
    out.reserve(url.size());
    size_t i = 0;
    while (i < url.size())
    {
        unsigned char c = (unsigned char)url[i];
        if (IsAsciiAlnumOrBlank(c))
        {
            out.push_back(ToLower((char)c));
            ++i;
        }
        else if (c == '%' && i + 2 < url.size())
        {
            // Decoding comes before the choice, so "%41" is 65, "A", and is stored as "a" like a
            // plain letter. A "%" without two characters after it doesn't get here and is escaped
            // itself as "_25".
            unsigned char byte = (unsigned char)(LenientHexValue(url[i + 1]) * 16 + LenientHexValue(url[i + 2]));
            byte = (unsigned char)ToLower((char)byte);
            if (byte == ' ' || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z'))
                out.push_back((char)byte);
            else if (byte == '/')
                out.push_back('-');
            else
                AppendEscapedByte(out, byte);
            i += 3;
        }
        else if (c == '?')
            break;
        else if (c == '/')
        {
            while (i < url.size() && url[i] == '/')
                ++i;
            out.push_back('-');
        }
        else
        {
            AppendEscapedByte(out, c);
            ++i;
        }
    }
    return out;
}

std::string UnescapeFileName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size())
    {
        if (name[i] != '_')
        {
            out.push_back(name[i]);
            ++i;
            continue;
        }
        // "_" and up to two hex digits; a blank when no digit follows.
        size_t end = i + 3 < name.size() ? i + 3 : name.size();
        // -1 means that no digit was seen, which keeps a bare "_" (a blank) apart from "_00" (a
        // zero byte, replaced below).
        int value = -1;
        for (size_t k = i + 1; k < end; ++k)
        {
            int digit = HexDigitValue(name[k]);
            if (digit < 0)
                break;
            // For "_41" the value goes from 4 to 4 * 16 + 1 = 65, "A".
            value = (value < 0 ? 0 : value * 16) + digit;
        }
        char byte = value < 0 ? ' ' : (char)value;
        // A decoded name must stay one harmless component: no separator, no NUL, no "..".
        if (byte == '/' || byte == '\0')
            byte = '_';
        else if (byte == '.' && ((!out.empty() && out.back() == '.') || (end < name.size() && name[end] == '.')))
            byte = '_';
        out.push_back(byte);
        i = end;
    }
    return out;
}

static bool PassesSanitize(char c)
{
    // The ctype functions need a value in unsigned char range; a negative char would be undefined
    // behaviour. Their answer for bytes above 127 depends on the C locale.
    unsigned char u = (unsigned char)c;
    return isalnum(u) || isspace(u);
}

void SanitizePathPart(std::string& text)
{
    for (char& c : text)
    {
        if (!PassesSanitize(c))
            c = '_';
    }
}

// "a/b?c" becomes "a/_?_": the offending characters stay and their successors are replaced. The
// first character never changes, so a caller that must exclude "/" has to replace it separately.
void SanitizePathPartShifted(std::string& text)
{
    if (text.empty())
        return;
    // Test against the original characters: a replacement must not trigger the next one.
    bool previousFails = !PassesSanitize(text[0]);
    for (size_t i = 1; i < text.size(); ++i)
    {
        // The test has to run before the write below, since "_" itself fails it and would spread
        // to the rest of the text.
        bool fails = !PassesSanitize(text[i]);
        if (previousFails)
            text[i] = '_';
        previousFails = fails;
    }
}
