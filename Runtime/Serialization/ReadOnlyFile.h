#pragma once
// The few file operations the block sources need: open for reading, read at an absolute position,
// a shared advisory lock. Plain POSIX until the engine's File service takes its place here.
#include <cstddef>
#include <cstdint>
#include <string>

class ReadOnlyFile
{
public:
    ReadOnlyFile() {}
    ~ReadOnlyFile() { Close(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Silent: the caller reports a failure in its own words.
    bool Open(const std::string& path);
    // Reads up to size bytes at position; returns the number read (short at the end of the file or on error).
    size_t ReadAt(uint64_t position, void* buffer, size_t size);
    // Shared, non-blocking lock, or unlock.
    bool Lock(bool shared);
    void Close();
    bool IsOpen() const { return m_Handle >= 0; }

    // Size in bytes of the file at path; 0 when missing. Sizes past 4 GiB are cut to 0xFFFFFFFF.
    static uint32_t GetFileLength(const std::string& path);
    // Reads exactly size bytes from start; false when the file is shorter or cannot be read.
    static bool ReadFromFile(const std::string& path, void* buffer, uint64_t start, size_t size);
    // The path itself when it begins with "/", else the current directory joined with it.
    static std::string MakeAbsolutePath(const std::string& path);

private:
    int m_Handle = -1;
};
