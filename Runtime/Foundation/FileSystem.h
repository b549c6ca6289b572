#pragma once
// Whole-file reads and writes, folder listings, tree deletion, existence and size queries,
// unique temporary names and the engine current directory. Relative paths are taken against the
// engine current directory (not the process working directory) unless said otherwise.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

// The engine's own current directory: set to the data folder at engine start, emptied at cleanup.
std::string GetCurrentDirectory();
void SetCurrentDirectory(const std::string& path);
void ClearCurrentDirectory();
// path unchanged when it starts with "/", else joined to the engine current directory.
std::string PathToAbsolutePath(const std::string& path);

// Size in bytes, 0 when it cannot be queried. These two take the path as given.
int64_t GetFileLength(const std::string& path);
bool SetFileLength(const std::string& path, int64_t length);

bool IsFileCreated(const std::string& path);
bool IsDirectoryCreated(const std::string& path);
// False when a regular file is in the way; true when the folder exists or was made (0755).
bool CreateDirectory(const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateDirectoryRecursive(const std::string& path);
// Removes a regular file only.
bool DeleteFile(const std::string& path);
// Removes a file, link or whole folder tree; links are removed, never followed.
bool DeleteFileOrDirectory(const std::string& path);

// Dot files, "cvs" folders, backups ending in "~" and ".tmp" files are not listed.
bool IsHiddenOrIgnoredName(const char* name, size_t length);
// Adds path + "/" + name for every visible entry; false when the folder cannot be opened.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& paths);
// True when some file (in the folder tree) is locked by someone else.
bool IsFileOrDirectoryInUse(const std::string& path);

// The first length bytes of the file; false when it is shorter or reading fails.
bool ReadFromFile(const std::string& path, void* buffer, int64_t length);
// The whole file into text; on failure text is empty and the result false.
bool ReadStringFromFile(std::string& text, const std::string& path);
bool WriteBytesToFile(const void* data, int64_t size, const std::string& path);

// prefix + a fresh GUID text naming no existing file.
std::string GetUniqueTempPath(const std::string& prefix);
// "Temp/KavraTempFile-" + GUID, relative to the engine current directory.
std::string GetUniqueDataTempPath();

// Raises the open-file limit to 10240 (never lowering either limit); called once at start.
void SetFileDescriptorLimit();
