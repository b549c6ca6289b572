#pragma once
// Buffered file with a remembered position. Failures are logged (unless asked not to) and
// returned as false or 0. Positions and lengths are 64-bit.
#include <cstdint>
#include <cstdio>
#include <string>

class File
{
public:
    enum Permission
    {
        kReadPermission = 0,      // "rb"
        kWritePermission = 1,     // "wb": creates or truncates
        kReadWritePermission = 2, // "r+b": the file must exist
        kAppendPermission = 3,    // "ab"
    };
    enum Behavior
    {
        kSilentReturnOnOpenFail = 1, // log nothing when opening fails
        kRetryOnOpenFail = 2,        // up to 5 attempts, 0.2 s apart
    };
    enum LockMode
    {
        kSharedLock = 1,
        kExclusiveLock = 2,
        kUnlock = 8,
    };

    File();
    // Closes a stream its owner forgot: unflushed data would otherwise be lost.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens path (relative paths against the engine current directory). The path is kept as given.
    bool Open(const std::string& path, int permission, int behavior = 0);
    // Always true; the path is emptied and the stream dropped in every case.
    bool Close();
    bool IsOpen() const { return m_File != nullptr; }

    // Bytes read at the current position (a short read at the end is no error); 0 on failure.
    int64_t Read(void* buffer, int64_t size);
    // As Read, but from position; seeks only when position differs from the remembered one.
    int64_t ReadAt(int64_t position, void* buffer, int64_t size);
    // As ReadAt, but straight from the descriptor into buffer (one copy, no stream buffer) and without
    // moving the remembered position: for readers that keep a block cache of their own.
    int64_t ReadAtUnbuffered(int64_t position, void* buffer, int64_t size);
    bool Write(const void* data, int64_t size);
    bool WriteAt(int64_t position, const void* data, int64_t size);

    // Advisory whole-file lock (kSharedLock, kExclusiveLock, kUnlock); non-blocking unless wait.
    bool Lock(int mode, bool wait);

    // Length of the open file (its written data included), or of the file at the path when closed.
    int64_t GetFileLength();
    bool SetFileLength(int64_t length);

    // The position the stream is believed to be at; -1 after a failure (forces a seek next time).
    int64_t GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }

private:
    enum LastOperation
    {
        kNoOperation,
        kReadOperation,
        kWriteOperation
    };
    // The C library needs a positioning call between reading and writing on one stream.
    void PrepareFor(LastOperation operation);
    bool SeekTo(int64_t position);

    int64_t m_Position;
    std::string m_Path;
    FILE* m_File;
    LastOperation m_LastOperation;
};
