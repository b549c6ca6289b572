#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/ProxySettings.h"
#include "Support/EnvironmentOverride.h"

namespace
{
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
                                       "FTP_PROXY",  "all_proxy",  "ALL_PROXY",   "no_proxy",    "NO_PROXY"};

struct Setting
{
    const char* name;
    const char* value;
};
} // namespace

TEST(ProxySettings, EnvironmentTable)
{
    struct Case
    {
        const char* url;
        std::vector<Setting> environment;
        bool expected;
        const char* hostAndPort;
        const char* userAndPassword;
    };
    const std::string longHost(256, 'h');
    const std::string longUser = "http://" + std::string(256, 'u') + ":pw@proxy:1";
    const Case cases[] = {
        // Nothing set: a direct connection.
        {"http://example.com/", {}, false, "", ""},
        {"http://example.com/", {{"http_proxy", "http://proxy.local:3128"}}, true, "proxy.local:3128", ""},
        {"http://example.com/", {{"HTTP_PROXY", "proxy.local:8080"}}, true, "proxy.local:8080", ""},
        // Lower case before upper case; the scheme's own before all_proxy.
        {"http://example.com/", {{"http_proxy", "lower:1"}, {"HTTP_PROXY", "upper:2"}}, true, "lower:1", ""},
        {"http://example.com/", {{"all_proxy", "all:1"}, {"HTTP_PROXY", "upper:2"}}, true, "upper:2", ""},
        {"http://example.com/", {{"ALL_PROXY", "all:3"}}, true, "all:3", ""},
        {"http://example.com/", {{"all_proxy", "all:1"}, {"ALL_PROXY", "all:3"}}, true, "all:1", ""},
        // An empty variable counts as unset.
        {"http://example.com/", {{"http_proxy", ""}, {"all_proxy", "all:1"}}, true, "all:1", ""},
        // The URL's scheme picks the variable.
        {"https://example.com/x", {{"http_proxy", "plain:1"}, {"https_proxy", "secure:2"}}, true, "secure:2", ""},
        {"HTTPS://Example.COM", {{"HTTPS_PROXY", "secure:2"}}, true, "secure:2", ""},
        {"https://example.com/x", {{"http_proxy", "plain:1"}}, false, "", ""},
        // Users and passwords, percent-decoded.
        {"http://example.com", {{"http_proxy", "http://ada@proxy:3128"}}, true, "proxy:3128", "ada:"},
        {"http://example.com", {{"http_proxy", "http://ada:secret@proxy:3128/"}}, true, "proxy:3128", "ada:secret"},
        {"http://example.com", {{"http_proxy", "http://a%40b:p%3Aw%25@proxy:1"}}, true, "proxy:1", "a@b:p:w%"},
        {"http://example.com", {{"http_proxy", "http://ada:@proxy:1"}}, true, "proxy:1", "ada:"},
        {"http://example.com", {{"http_proxy", "http://:pw@proxy:1"}}, true, "proxy:1", ""},
        // Default ports.
        {"http://example.com", {{"http_proxy", "http://proxy"}}, true, "proxy:1080", ""},
        {"http://example.com", {{"http_proxy", "https://proxy"}}, true, "proxy:443", ""},
        {"http://example.com", {{"http_proxy", "socks5://proxy"}}, true, "proxy:1080", ""},
        {"http://example.com", {{"http_proxy", "[::1]:8080"}}, true, "[::1]:8080", ""},
        // Unusable proxies: no host, a bad port, a host too long, a user too long.
        {"http://example.com", {{"http_proxy", "http://:3128"}}, false, "", ""},
        {"http://example.com", {{"http_proxy", "proxy:0"}}, false, "", ""},
        {"http://example.com", {{"http_proxy", "proxy:65536"}}, false, "", ""},
        {"http://example.com", {{"http_proxy", "proxy:12ab"}}, false, "", ""},
        {"http://example.com", {{"http_proxy", longHost.c_str()}}, false, "", ""},
        {"http://example.com", {{"http_proxy", longUser.c_str()}}, true, "proxy:1", ""},
        // Excluded hosts go direct.
        {"http://example.com", {{"http_proxy", "p:1"}, {"no_proxy", "*"}}, false, "", ""},
        {"http://example.com", {{"http_proxy", "p:1"}, {"no_proxy", "other.org, example.com"}}, false, "", ""},
        {"http://www.example.com", {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, false, "", ""},
        {"http://www.example.com", {{"http_proxy", "p:1"}, {"no_proxy", ".example.com"}}, false, "", ""},
        {"http://www.example.com", {{"http_proxy", "p:1"}, {"no_proxy", "*.example.com"}}, false, "", ""},
        {"http://WWW.Example.com:81/a", {{"http_proxy", "p:1"}, {"NO_PROXY", "EXAMPLE.com:81"}}, false, "", ""},
        {"http://ada:pw@localhost:8000/", {{"http_proxy", "p:1"}, {"no_proxy", "localhost"}}, false, "", ""},
        {"http://[::1]:80/", {{"http_proxy", "p:1"}, {"no_proxy", "::1"}}, false, "", ""},
        {"http://[::1]:80/", {{"http_proxy", "p:1"}, {"no_proxy", "[::1]:80"}}, false, "", ""},
        // Suffixes match whole labels only.
        {"http://badexample.com", {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, true, "p:1", ""},
        {"http://example.com.evil", {{"http_proxy", "p:1"}, {"no_proxy", "example.com"}}, true, "p:1", ""},
        {"http://example.com", {{"http_proxy", "p:1"}, {"no_proxy", "www.example.com"}}, true, "p:1", ""},
        {"http://example.com", {{"http_proxy", "p:1"}, {"no_proxy", ", ,"}}, true, "p:1", ""},
        // no_proxy wins over NO_PROXY when both are set.
        {"http://a.org", {{"http_proxy", "p:1"}, {"no_proxy", "b.org"}, {"NO_PROXY", "a.org"}}, true, "p:1", ""},
        // A URL without a host has no proxy.
        {"file:///tmp/x", {{"all_proxy", "p:1"}}, false, "", ""},
        {"", {{"all_proxy", "p:1"}}, false, "", ""},
    };
    for (const Case& c : cases)
    {
        EnvironmentOverride environment;
        for (const char* name : kProxyVariables)
            environment.Unset(name);
        std::string described = c.url;
        for (const Setting& s : c.environment)
        {
            environment.Set(s.name, s.value);
            described += std::string(" ") + s.name + "=" + s.value;
        }
        std::string hostAndPort = "stale", userAndPassword = "stale";
        EXPECT_EQ(GetSystemProxyForURL(c.url, hostAndPort, userAndPassword), c.expected) << described;
        EXPECT_EQ(hostAndPort, c.hostAndPort) << described;
        EXPECT_EQ(userAndPassword, c.userAndPassword) << described;
    }
}

TEST(ProxySettings, URLParts)
{
    struct Case
    {
        const char* url;
        bool ok;
        const char* scheme;
        const char* host;
    };
    const Case cases[] = {
        {"http://Example.com/path?q#f", true, "http", "example.com"},
        {"https://user:pw@host:99", true, "https", "host"},
        {"http://[FE80::1]:8080/", true, "http", "fe80::1"},
        {"example.com/x", true, "", "example.com"},
        {"http:///x", false, "http", ""},
        {"http://[::1/", false, "http", ""},
    };
    for (const Case& c : cases)
    {
        std::string scheme, host;
        EXPECT_EQ(SplitURLSchemeAndHost(c.url, scheme, host), c.ok) << c.url;
        EXPECT_EQ(scheme, c.scheme) << c.url;
        if (c.ok)
        {
            EXPECT_EQ(host, c.host) << c.url;
        }
    }
}
