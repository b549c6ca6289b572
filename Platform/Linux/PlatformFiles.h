#pragma once
// The two file functions of the platform layer. Relative paths are taken against the engine's
// current directory.
#include <string>

// True when something (file, folder, ...) exists at the path.
bool FileExists(const std::string& path);

// Creates an empty file; its folder must exist. A name of 255 UTF-16 units or more is reported as
// the error "str.length >= 255"; an existing file, a name that is not UTF-8 or a failure of the
// system gives false.
bool CreateFileAtPath(const std::string& path);
