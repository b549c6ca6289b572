#pragma once
#include <string>

// Paths use "/" only: a path is absolute when it starts with one.
inline bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}
