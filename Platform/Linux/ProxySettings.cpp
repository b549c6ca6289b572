#include "Platform/Linux/ProxySettings.h"

#include <cstdlib>
#include <vector>

#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"

namespace
{
const size_t kMaxPartLength = 255;

bool IsUsablePart(const std::string& text)
{
    if (text.empty() || text.size() > kMaxPartLength)
        return false;
    for (char c : text)
        if ((unsigned char)c < 0x20 || (unsigned char)c >= 0x7f)
            return false;
    return true;
}

// Malformed escapes stay as they are.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0)
        {
            out += (char)(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// "1".."65535" only.
bool ParsePort(const std::string& text, int& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    int value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

std::string EnvironmentValue(const std::string& name)
{
    const char* value = getenv(name.c_str());
    return value != nullptr ? std::string(value) : std::string();
}

// The authority part of a URL-like text ("user@host:port") and its scheme ("" when none).
std::string Authority(const std::string& text, std::string& scheme)
{
    size_t start = 0;
    const size_t separator = text.find("://");
    scheme.clear();
    if (separator != std::string::npos)
    {
        scheme = ToLower(std::string_view(text).substr(0, separator));
        start = separator + 3;
    }
    const size_t end = text.find_first_of("/?#", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Splits "host:port", "[v6]:port", "host" or "[v6]"; the brackets stay on the host.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port)
{
    port.clear();
    if (!text.empty() && text[0] == '[')
    {
        const size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        host = text.substr(0, close + 1);
        if (close + 1 == text.size())
            return true;
        if (text[close + 1] != ':')
            return false;
        port = text.substr(close + 2);
        return true;
    }
    const size_t colon = text.rfind(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos)
        port = text.substr(colon + 1);
    return colon == std::string::npos || !port.empty();
}
} // namespace

bool SplitURLSchemeAndHost(const std::string& url, std::string& scheme, std::string& host)
{
    std::string authority = Authority(url, scheme);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::string port;
    if (!SplitHostPort(authority, host, port))
        return false;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    host = ToLower(host);
    return !host.empty();
}

bool ParseProxySetting(const std::string& value, std::string& hostAndPort, std::string& userAndPassword)
{
    hostAndPort.clear();
    userAndPassword.clear();
    std::string scheme;
    std::string authority = Authority(Trim(value), scheme);
    std::string user, password;
    bool hasPassword = false;
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        const std::string credentials = authority.substr(0, at);
        authority.erase(0, at + 1);
        const size_t colon = credentials.find(':');
        user = PercentDecode(credentials.substr(0, colon));
        if (colon != std::string::npos)
        {
            password = PercentDecode(credentials.substr(colon + 1));
            hasPassword = true;
        }
    }
    std::string host, portText;
    if (!SplitHostPort(authority, host, portText) || !IsUsablePart(host))
        return false;
    int port = scheme == "https" ? 443 : 1080;
    if (!portText.empty() && !ParsePort(portText, port))
        return false;
    hostAndPort = FormatString("%s:%d", host.c_str(), port);
    if (IsUsablePart(user))
    {
        if (hasPassword && IsUsablePart(password))
            userAndPassword = FormatString("%s:%s", user.c_str(), password.c_str());
        else
            userAndPassword = FormatString("%s:", user.c_str());
    }
    return true;
}

bool IsHostExcludedFromProxy(const std::string& host, const std::string& noProxyList)
{
    if (host.empty())
        return false;
    std::vector<std::string> entries;
    SplitAtChar(noProxyList, ',', entries);
    for (const std::string& raw : entries)
    {
        std::string entry = ToLower(Trim(raw));
        if (entry == "*")
            return true;
        if (BeginsWith(entry, "*"))
            entry.erase(0, 1);
        if (BeginsWith(entry, "."))
            entry.erase(0, 1);
        // "[v6]:port", "host:port"; a bare IPv6 address has several colons and no port.
        if (!entry.empty() && entry[0] == '[')
        {
            const size_t close = entry.find(']');
            entry = close == std::string::npos ? std::string() : entry.substr(1, close - 1);
        }
        else if (entry.find(':') == entry.rfind(':') && entry.find(':') != std::string::npos)
            entry.erase(entry.find(':'));
        if (entry.empty())
            continue;
        if (host == entry)
            return true;
        if (host.size() > entry.size() && EndsWith(host, entry) && host[host.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

bool GetSystemProxyForURL(const std::string& url, std::string& hostAndPort, std::string& userAndPassword)
{
    hostAndPort.clear();
    userAndPassword.clear();
    std::string scheme, host;
    if (!SplitURLSchemeAndHost(url, scheme, host))
        return false;
    std::string noProxy = EnvironmentValue("no_proxy");
    if (noProxy.empty())
        noProxy = EnvironmentValue("NO_PROXY");
    if (IsHostExcludedFromProxy(host, noProxy))
        return false;
    std::vector<std::string> names;
    if (!scheme.empty())
    {
        names.push_back(scheme + "_proxy");
        names.push_back(ToUpper(scheme) + "_PROXY");
    }
    names.push_back("all_proxy");
    names.push_back("ALL_PROXY");
    for (const std::string& name : names)
    {
        const std::string value = EnvironmentValue(name);
        if (!value.empty())
            return ParseProxySetting(value, hostAndPort, userAndPassword);
    }
    return false;
}
