#pragma once
// Operations on path names. Paths are plain strings with "/" as the only separator.
#include <cstddef>
#include <string>
#include <string_view>

// Joins two parts with exactly one "/" at the seam (only one slash is dropped when both have one).
std::string AppendPathName(std::string_view a, std::string_view b);
// path + "." + extension; the path unchanged when the extension is empty.
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);

// The text after the last "/", or the whole path.
std::string GetLastPathNameComponent(std::string_view path);
// Pointer into path (of length length) just after its last "/".
const char* GetLastPathNameComponent(const char* path, size_t length);
// The text before the last "/"; empty when there is none.
std::string DeleteLastPathNameComponent(std::string_view path);
// The text after the first "/"; empty when there is none.
std::string DeleteFirstPathNameComponent(std::string_view path);

// The text after the last "." of the last component; empty when that component has none.
std::string GetPathNameExtension(std::string_view path);
// Pointer to the extension inside path, or to an empty text when there is none.
const char* GetPathNameExtension(const char* path, size_t length);
// Removes the last "." and what follows when that "." lies in the last component.
std::string DeletePathNameExtension(std::string_view path);

// True when folder is an ASCII-case-insensitive prefix of path that ends at a component boundary.
bool StartsWithPath(std::string_view path, std::string_view folder);
// Drops a single leading "/" that is followed by something other than "/".
std::string StripLeadingSlash(std::string_view path);
// False for an empty path or when any component begins with ".".
bool PathHasNoHiddenComponent(std::string_view path);

void ConvertBackslashesToSlashes(std::string& text);
// Paths already use this platform's separator.
inline void ConvertSeparatorsToPlatform(std::string& path) {}

// Flat, lowercase cache file name for a URL; the query is dropped.
std::string URLToFileName(std::string_view url);
// Reverses the "_xx" escapes of cache names. Never produces "/", NUL or ".." from an escape.
std::string UnescapeFileName(std::string_view name);

// Every character that is not a letter, digit or white space becomes "_".
void SanitizePathPart(std::string& text);
// The character after each offending character becomes "_" (tests use the original characters).
void SanitizePathPartShifted(std::string& text);
