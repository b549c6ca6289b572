#pragma once
// The system's proxy for a URL. On this system the proxy settings are the environment variables
// every network tool reads:
//   "<scheme>_proxy" (lower case first, then upper case, e.g. https_proxy / HTTPS_PROXY), then
//   all_proxy / ALL_PROXY; the first that is set and not empty is the proxy;
//   no_proxy / NO_PROXY: a comma-separated list of host names, domain suffixes (".example.com"
//   and "example.com" both cover "www.example.com"; a leading "*." is allowed), an optional
//   ":port" that is ignored, or "*" for every host: those hosts are reached directly.
// A proxy is "[scheme://][user[:password]@]host[:port][/]"; without a port the port is 443 for an
// "https" proxy and 1080 otherwise (as libcurl does). Percent escapes in the user name and password
// are decoded.
#include <string>

// Both outputs are emptied first. hostAndPort = "host:port" of the proxy for the URL; when the proxy
// names a user, userAndPassword = "user:" or "user:password". Host, user and password longer than
// 255 characters or not ASCII count as absent. True when hostAndPort is not empty, false for a
// direct connection (no proxy, an excluded host, or a proxy without a usable host and port).
bool GetSystemProxyForURL(const std::string& url, std::string& hostAndPort, std::string& userAndPassword);

// The pieces above, for tests and for callers that have the settings in hand.
// Parses one proxy setting value; false when it has no usable host and port.
bool ParseProxySetting(const std::string& value, std::string& hostAndPort, std::string& userAndPassword);
// Whether the host (lower case, IPv6 without brackets) is reached directly by the no-proxy list.
bool IsHostExcludedFromProxy(const std::string& host, const std::string& noProxyList);
// The lower-case scheme and host of a URL (IPv6 brackets removed); false when it has no host.
bool SplitURLSchemeAndHost(const std::string& url, std::string& scheme, std::string& host);
