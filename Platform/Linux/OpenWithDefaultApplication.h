#pragma once
// Opens a file in the desktop's default application for it ("xdg-open"), started directly with the
// path as its one argument, never through a shell.
#include <string>

// False (logged) when the opener could not be started; its own outcome is not waited for.
bool OpenWithDefaultApplication(const std::string& path);
