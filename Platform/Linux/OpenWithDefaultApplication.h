#pragma once
// Opens a file in the desktop's default application for it ("xdg-open"), started directly with the
// path as its one argument, never through a shell.
#include <string>

// False (logged) when the opener could not be started; its own outcome is not waited for.
bool OpenWithDefaultApplication(const std::string& path);

// Opens a URL with the desktop's default handler for its scheme. Only a whole URL is handed over:
// a scheme (a letter, then letters, digits, "+", "-", "."), ":", then URL characters (percent
// escapes complete). Anything else, the empty text included, opens nothing and is not reported.
// True when the handler was started.
bool OpenURL(const std::string& url);
// Whether text is such a URL.
bool IsOpenableURL(const std::string& text);
