/*
 * Drives File and the path-based helpers against real files, with a new temporary folder for each
 * test. A test typically prepares a file, works through File's open, read, write, seek or lock
 * calls, and often confirms the outcome by a second route such as ReadStringFromFile or
 * GetFileLength. Many checks pin the position that File remembers: where it stands after a call,
 * and that it turns to -1 after a failed seek or write. Tests that check log text create a
 * LogCapture before the failing call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/File.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"

namespace
{
// Repeats a run of 26 characters that starts at first, so Bytes(28) is a to z followed by "ab". A
// different first letter lets a test tell appended data from the original.
std::string Bytes(size_t n, char first = 'a')
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(first + (i % 26));
    return s;
}
}

TEST(File, OpenMissingSilentWithRetryWaitsAndLogsNothing)
{
    TempFolder folder;
    File file;
    LogCapture output(LogCapture::kQuietConsole);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(folder.Path("missing"), File::kReadPermission, File::kSilentReturnOnOpenFail | File::kRetryOnOpenFail));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(output.Text(), "");
    // The lower bound shows that the silent flag does not switch off the waiting between retries;
    // the upper bound shows that the retries end.
    EXPECT_GE(seconds, 0.75);
    EXPECT_LT(seconds, 5.0);
    EXPECT_FALSE(file.IsOpen());
    // A failed open still keeps the path, whereas Close empties it, as ReadWriteAndPositions
    // checks.
    EXPECT_EQ(file.GetPath(), folder.Path("missing"));
}

TEST(File, FailedOpenLogsAndLaterCallsReportNotOpened)
{
    TempFolder folder;
    File file;
    LogCapture output(LogCapture::kQuietConsole);
    EXPECT_FALSE(file.Open(folder.Path("missing"), File::kReadPermission));
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Open(folder.Path("bad"), 7)); // not a permission
    std::string log = output.Text();
    EXPECT_NE(log.find("Failed to open file at path: " + folder.Path("missing")), std::string::npos);
    EXPECT_NE(log.find("Reading failed because the file was not opened"), std::string::npos);
    EXPECT_NE(log.find("Writing failed because the file was not opened"), std::string::npos);
    // An invalid permission has to be refused before anything is created on disk.
    EXPECT_FALSE(IsFileCreated(folder.Path("bad")));
}

TEST(File, AppendStartsAtTheEnd)
{
    TempFolder folder;
    const std::string path = folder.Path("append.bin");
    ASSERT_TRUE(WriteBytesToFile(Bytes(100).data(), 100, path));
    File file;
    ASSERT_TRUE(file.Open(path, File::kAppendPermission));
    // The end position must be known right after opening, before the first write: 100 here, then
    // 110 once ten bytes are added.
    EXPECT_EQ(file.GetPosition(), 100);
    EXPECT_TRUE(file.Write(Bytes(10, 'A').data(), 10));
    EXPECT_EQ(file.GetPosition(), 110);
    EXPECT_EQ(file.GetFileLength(), 110);
    file.Close();
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, path));
    EXPECT_EQ(text, Bytes(100) + Bytes(10, 'A'));
}

TEST(File, ReadWriteAndPositions)
{
    TempFolder folder;
    const std::string path = folder.Path("rw.bin");
    File file;
    ASSERT_TRUE(file.Open(path, File::kWritePermission));
    EXPECT_TRUE(file.Write("hello world", 11));
    EXPECT_EQ(file.GetPosition(), 11);
    EXPECT_TRUE(file.WriteAt(6, "WORLD", 5));
    // The write covers offsets 6 to 10 and so ends at 11, where the position already stood: the
    // old word is replaced and the file does not grow.
    EXPECT_EQ(file.GetPosition(), 11);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetPath(), "");

    ASSERT_TRUE(file.Open(path, File::kReadWritePermission));
    char buffer[32] = {};
    EXPECT_EQ(file.ReadAt(6, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "WORLD");
    EXPECT_EQ(file.GetPosition(), 11);
    // Short read at the end is no error.
    EXPECT_EQ(file.ReadAt(8, buffer, 10), 3);
    // Only 3 bytes exist from offset 8, so the position moves to 8 + 3 and not to 8 + 10.
    EXPECT_EQ(file.GetPosition(), 11);
    EXPECT_EQ(file.Read(buffer, 10), 0);
    // Reading then writing on the same stream, with and without seeking.
    EXPECT_TRUE(file.WriteAt(0, "J", 1));
    EXPECT_EQ(file.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "ello");
    // The one-byte write at 0 left the position at 1 and the read of four moved it to 5, so this
    // replaces the space between the words.
    EXPECT_TRUE(file.Write("!", 1));
    EXPECT_EQ(file.GetPosition(), 6);
    EXPECT_EQ(file.ReadAt(0, buffer, 11), 11);
    EXPECT_EQ(std::string(buffer, 11), "Jello!WORLD");
    file.Close();
}

TEST(File, UnbufferedReadsSeeBufferedWritesAndKeepThePosition)
{
    TempFolder folder;
    const std::string path = folder.Path("unbuffered.bin");
    ASSERT_TRUE(WriteBytesToFile("", 0, path));
    File file;
    ASSERT_TRUE(file.Open(path, File::kReadWritePermission));
    EXPECT_TRUE(file.Write("hello world", 11));
    char buffer[32] = {};
    // Data still in the stream's buffer is read back.
    EXPECT_EQ(file.ReadAtUnbuffered(6, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(file.GetPosition(), 11);
    // Short at the end of the file, nothing past it, nothing for a bad position.
    EXPECT_EQ(file.ReadAtUnbuffered(8, buffer, 10), 3);
    EXPECT_EQ(file.ReadAtUnbuffered(11, buffer, 4), 0);
    EXPECT_EQ(file.ReadAtUnbuffered(-1, buffer, 4), 0);
    // Buffered writes go on where they were.
    EXPECT_TRUE(file.Write("!", 1));
    // Getting all 12 bytes in order proves that the "!" landed at offset 11, so none of the
    // unbuffered reads before it moved the place where buffered writes continue.
    EXPECT_EQ(file.ReadAtUnbuffered(0, buffer, 12), 12);
    EXPECT_EQ(std::string(buffer, 12), "hello world!");
    file.Close();
    LogCapture output(LogCapture::kQuietConsole);
    EXPECT_EQ(file.ReadAtUnbuffered(0, buffer, 4), 0);
    EXPECT_TRUE(output.Contains("Reading failed because the file was not opened"));
}

TEST(File, ReadAtTheRememberedPositionDoesNotSeek)
{
    // A pipe cannot seek: reads at the remembered position work, any other position fails once.
    TempFolder folder;
    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO only for reading blocks until a writer has it open. This descriptor is that
    // writer, so it must exist before file.Open and stay open until the reads are done.
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "0123456789", 10), 10);

    File file;
    ASSERT_TRUE(file.Open(fifo, File::kReadPermission));
    char buffer[8];
    // A newly opened file is at position 0, so this read needs no seek. The next one asks for 4,
    // exactly where this one ends.
    EXPECT_EQ(file.ReadAt(0, buffer, 4), 4);
    EXPECT_EQ(file.GetPosition(), 4);
    EXPECT_EQ(file.ReadAt(4, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "456");

    LogCapture output(LogCapture::kQuietConsole);
    EXPECT_EQ(file.ReadAt(2, buffer, 2), 0);
    // After the failed seek the real position is unknown, which File reports as -1.
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_NE(output.Text().find("Seeking in file " + fifo), std::string::npos);
    file.Close();
    close(writer);
}

TEST(File, FailedWritesForgetThePosition)
{
    TempFolder folder;
    const std::string path = folder.Path("ro.bin");
    ASSERT_TRUE(WriteBytesToFile("abcdefgh", 8, path));
    File file;
    ASSERT_TRUE(file.Open(path, File::kReadPermission));
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, 2), 2);

    LogCapture output(LogCapture::kQuietConsole);
    // The file is open for reading only, so this fails even though offset 2 is where the previous
    // read stopped.
    EXPECT_FALSE(file.WriteAt(2, "xy", 2));
    EXPECT_EQ(file.GetPosition(), -1);
    // The next positioned read seeks, whatever position it asks for.
    EXPECT_EQ(file.ReadAt(5, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "fgh");
    EXPECT_EQ(file.GetPosition(), 8);

    EXPECT_FALSE(file.Write("z", 1));
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_EQ(file.ReadAt(0, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    // A negative offset fails in the seek, not in the read, and this call accounts for the seek
    // message looked up below.
    EXPECT_EQ(file.ReadAt(-4, buffer, 2), 0);
    EXPECT_EQ(file.GetPosition(), -1);
    std::string log = output.Text();
    EXPECT_NE(log.find("Writing to file " + path), std::string::npos);
    EXPECT_NE(log.find("Seeking in file " + path), std::string::npos);
    file.Close();
}

TEST(File, OffsetsBeyondFourGigabytes)
{
    TempFolder folder;
    const std::string path = folder.Path("sparse.bin");
    // The cast must come before the shift, because 5 << 30 is 5368709120 and does not fit a 32-bit
    // int. The value also lies above 2^32, so an offset cut to 32 bits would end up elsewhere.
    const int64_t far = (int64_t)5 << 30;
    File file;
    ASSERT_TRUE(file.Open(path, File::kWritePermission));
    // Writing far past the end leaves a hole, which file systems with sparse files store without
    // using 5 GB of disk.
    ASSERT_TRUE(file.WriteAt(far, "end", 3));
    EXPECT_EQ(file.GetPosition(), far + 3);
    EXPECT_EQ(file.GetFileLength(), far + 3);
    file.Close();
    EXPECT_EQ(GetFileLength(path), far + 3);

    ASSERT_TRUE(file.Open(path, File::kReadPermission));
    char buffer[3];
    EXPECT_EQ(file.ReadAt(far, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "end");
    file.Close();
    EXPECT_TRUE(SetFileLength(path, 10));
    EXPECT_EQ(GetFileLength(path), 10);
}

TEST(File, SetFileLengthOnOpenFile)
{
    TempFolder folder;
    const std::string path = folder.Path("len.bin");
    File file;
    ASSERT_TRUE(file.Open(path, File::kWritePermission));
    ASSERT_TRUE(file.Write("0123456789", 10));
    // The ten bytes may still be buffered at this point. If they were flushed only after the cut,
    // the file would grow back to 10.
    EXPECT_TRUE(file.SetFileLength(4));
    EXPECT_EQ(file.GetFileLength(), 4);
    EXPECT_TRUE(file.SetFileLength(20));
    EXPECT_EQ(file.GetFileLength(), 20);
    EXPECT_FALSE(file.SetFileLength(-1));
    file.Close();
    // Checks after closing that neither the refused length of -1 nor a late flush changed the
    // size.
    EXPECT_EQ(GetFileLength(path), 20);
}

// Two File objects in one process must be able to block each other. Locks owned by the process,
// like classic fcntl record locks, would not conflict here and b's refused requests would succeed.
TEST(File, LocksConflictAcrossDescriptors)
{
    TempFolder folder;
    const std::string path = folder.Path("lock.bin");
    ASSERT_TRUE(WriteBytesToFile("x", 1, path));
    File a, b;
    ASSERT_TRUE(a.Open(path, File::kReadPermission));
    ASSERT_TRUE(b.Open(path, File::kReadPermission));
    EXPECT_TRUE(a.Lock(File::kSharedLock, false));
    EXPECT_TRUE(b.Lock(File::kSharedLock, false));
    // a still holds its shared lock, so b cannot become exclusive. Once b unlocks, a is the sole
    // holder and its own upgrade goes through.
    EXPECT_FALSE(b.Lock(File::kExclusiveLock, false));
    EXPECT_TRUE(b.Lock(File::kUnlock, false));
    EXPECT_TRUE(a.Lock(File::kExclusiveLock, false));
    EXPECT_FALSE(b.Lock(File::kSharedLock, false));
    EXPECT_TRUE(a.Lock(File::kUnlock, false));
    EXPECT_TRUE(b.Lock(File::kSharedLock, true));
    EXPECT_FALSE(a.Lock(3, false));
    a.Close();
    b.Close();
    EXPECT_FALSE(a.Lock(File::kSharedLock, false));
}

TEST(File, PathsWithEmbeddedNulAreRefused)
{
    TempFolder folder;
    std::string path = folder.Path("a");
    // The NUL is pushed as a single character because appending it as a string literal would add
    // nothing.
    path.push_back('\0');
    path += "b";
    File file;
    EXPECT_FALSE(file.Open(path, File::kWritePermission, File::kSilentReturnOnOpenFail));
    // A C call given this path would stop at the NUL and see only the part ending in "a", so a
    // missing check would create or delete that neighbour instead.
    EXPECT_FALSE(IsFileCreated(folder.Path("a")));
    EXPECT_FALSE(WriteBytesToFile("x", 1, path));
    EXPECT_FALSE(IsFileCreated(path));
    EXPECT_FALSE(DeleteFileOrDirectory(path));
}

TEST(File, DestroyingAnOpenFileKeepsItsData)
{
    TempFolder folder;
    const std::string path = folder.Path("forgotten.bin");
    {
        // The block ends without Close, so the destructor alone has to get the four written bytes
        // to disk before the file is read back.
        File file;
        ASSERT_TRUE(file.Open(path, File::kWritePermission));
        ASSERT_TRUE(file.Write("kept", 4));
    }
    std::string text;
    EXPECT_TRUE(ReadStringFromFile(text, path));
    EXPECT_EQ(text, "kept");
}
