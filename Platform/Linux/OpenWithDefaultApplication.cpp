/*
 * Starts xdg-open as a child process for a path or URL and reports only whether it started.
 * OpenURL first puts the text through IsOpenableURL, then takes the same route as a file path.
 * Each started child gets a detached thread that waits for it, so it does not remain as a zombie.
 */
#include "Platform/Linux/OpenWithDefaultApplication.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "Runtime/Foundation/LogAssert.h"

extern char** environ;

bool OpenWithDefaultApplication(const std::string& path)
{
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so strerror gets that value and not errno.
    const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (error != 0)
    {
        ErrorStringFormat("Could not open %s: xdg-open did not start (%s)", path.c_str(), strerror(error));
        return false;
    }
    // The opener may keep running; reap it when it ends without holding up the caller.
    std::thread([pid]() {
        int status = 0;
        // A signal can interrupt the wait before the child has ended; only that case is retried.
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}

bool IsOpenableURL(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !isalpha((unsigned char)text[0]))
        return false;
    for (size_t i = 1; i < colon; ++i)
    {
        const unsigned char c = (unsigned char)text[i];
        if (!isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    // The characters a URL may hold unescaped (RFC 3986 unreserved and reserved), and escapes.
    static const char kAllowed[] = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = colon + 1; i < text.size(); ++i)
    {
        const unsigned char c = (unsigned char)text[i];
        if (c == '%')
        {
            // Both digits must lie inside the text: "a:%4" has size 4 and i is 2, so i + 2 reaches
            // the end and the text is refused.
            if (i + 2 >= text.size() || !isxdigit((unsigned char)text[i + 1]) || !isxdigit((unsigned char)text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (c >= 0x80 || (!isalnum(c) && strchr(kAllowed, c) == nullptr))
            return false;
    }
    return true;
}

bool OpenURL(const std::string& url)
{
    if (!IsOpenableURL(url))
        return false;
    return OpenWithDefaultApplication(url);
}
