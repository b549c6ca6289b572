/*
 * Runs the path, file, folder, deletion, lock and temporary-name functions against the real file
 * system, then checks the descriptor limit and the ordering of OrderedStamp. Tests that create
 * files do so in a TempFolder of their own, so they do not depend on each other's files. Relative
 * paths are resolved against an engine current directory that outlives a single call;
 * CurrentDirectoryScope sets it for one test and clears it afterwards. MakeUndeletable pins a file
 * so that a deletion can be made to fail halfway.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/File.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/GUID.h"
#include "Runtime/Foundation/OrderedStamp.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Support/TempFiles.h"

namespace
{
// ASSERT_TRUE leaves only the function it stands in, which must return void. After a failed write
// the calling test therefore goes on, with the failure recorded.
void Touch(const std::string& path, const std::string& content = "x")
{
    ASSERT_TRUE(WriteBytesToFile(content.data(), (int64_t)content.size(), path)) << path;
}

// Engine current directory for one test.
struct CurrentDirectoryScope
{
    explicit CurrentDirectoryScope(const std::string& path) { SetCurrentDirectory(path); }
    // Clears the directory and does not bring back an earlier one, so these scopes must not be
    // nested.
    ~CurrentDirectoryScope() { ClearCurrentDirectory(); }
};

// Makes a file impossible to delete: immutable when we are root, else its folder read-only.
// Returns false when the system lets us do neither.
bool MakeUndeletable(const std::string& file, bool undeletable)
{
    // Root is not held back by permission bits, so only other users can rely on a read-only
    // folder.
    if (geteuid() != 0)
    {
        std::string folder = file.substr(0, file.rfind('/'));
        // Removing a file needs write permission on its folder, not on the file. 0500 still lets
        // the tree be listed and entered, so a deletion gets as far as the file and fails there.
        return chmod(folder.c_str(), undeletable ? 0500 : 0755) == 0;
    }
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok)
    {
        // Changes one bit of the flags just read, so the file's other attributes survive.
        flags = undeletable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Fails where the file system or the user's rights do not allow the flag; the caller then
        // gets false and can skip its test.
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}
}

TEST(FileSystem, AbsolutePathRule)
{
    // With no current directory set, a relative path comes back as it is.
    EXPECT_EQ(PathToAbsolutePath("rel/x"), "rel/x");
    EXPECT_EQ(PathToAbsolutePath("/abs/x"), "/abs/x");
    CurrentDirectoryScope scope("/data/folder");
    EXPECT_EQ(GetCurrentDirectory(), "/data/folder");
    EXPECT_EQ(PathToAbsolutePath("rel/x"), "/data/folder/rel/x");
    EXPECT_EQ(PathToAbsolutePath("/abs/x"), "/abs/x");
    EXPECT_EQ(PathToAbsolutePath(""), "/data/folder");
    ClearCurrentDirectory();
    EXPECT_EQ(GetCurrentDirectory(), "");
}

TEST(FileSystem, RelativePathsUseTheEngineCurrentDirectory)
{
    TempFolder folder;
    CurrentDirectoryScope scope(folder.Path());
    // Written through a relative path and then looked up both ways, to show that both names reach
    // the same file.
    Touch("relative.txt", "data");
    EXPECT_TRUE(IsFileCreated("relative.txt"));
    EXPECT_TRUE(IsFileCreated(folder.Path("relative.txt")));
    EXPECT_TRUE(CreateDirectory("sub"));
    EXPECT_TRUE(IsDirectoryCreated(folder.Path("sub")));
    File file;
    ASSERT_TRUE(file.Open("relative.txt", File::kReadPermission));
    // GetPath answers the path as it was given to Open, not the absolute one that was used.
    EXPECT_EQ(file.GetPath(), "relative.txt");
    EXPECT_EQ(file.GetFileLength(), 4);
    file.Close();
    EXPECT_TRUE(DeleteFile("relative.txt"));
    EXPECT_FALSE(IsFileCreated("relative.txt"));
}

TEST(FileSystem, ExistenceAndDirectories)
{
    TempFolder folder;
    Touch(folder.Path("f"));
    EXPECT_TRUE(IsFileCreated(folder.Path("f")));
    EXPECT_FALSE(IsDirectoryCreated(folder.Path("f")));
    EXPECT_TRUE(IsDirectoryCreated(folder.Path()));
    EXPECT_FALSE(IsFileCreated(folder.Path()));
    EXPECT_FALSE(IsFileCreated(""));

    EXPECT_FALSE(CreateDirectory(folder.Path("f")));        // a file is in the way
    EXPECT_TRUE(CreateDirectory(folder.Path("d")));
    EXPECT_TRUE(CreateDirectory(folder.Path("d")));         // already there
    EXPECT_FALSE(CreateDirectory(folder.Path("x/y")));      // parents are not made
    struct stat st;
    ASSERT_EQ(stat(folder.Path("d").c_str(), &st), 0);
    // Leaves out the write bits of group and others, which depend on the umask, and requires the
    // rest to be 0755.
    EXPECT_EQ(st.st_mode & 0777 & ~0022u, 0755u & ~0022u);

    // The plain call just failed on x/y; this one makes each missing parent, and it also succeeds
    // when everything is there already.
    EXPECT_TRUE(CreateDirectoryRecursive(folder.Path("x/y/z")));
    EXPECT_TRUE(IsDirectoryCreated(folder.Path("x/y/z")));
    EXPECT_TRUE(CreateDirectoryRecursive(folder.Path("x/y/z")));
    // f is a regular file, so no folder can be made below it.
    EXPECT_FALSE(CreateDirectoryRecursive(folder.Path("f/sub")));
    EXPECT_TRUE(CreateDirectoryRecursive(folder.Path("p/q/")));

    EXPECT_FALSE(DeleteFile(folder.Path("d")));              // not a regular file
    EXPECT_FALSE(DeleteFile(folder.Path("missing")));
    EXPECT_TRUE(DeleteFile(folder.Path("f")));
}

TEST(FileSystem, WholeFileReadsAndWrites)
{
    TempFolder folder;
    const std::string path = folder.Path("whole.bin");
    Touch(path, "0123456789");
    char buffer[16] = {};
    // Reads the given number of bytes from the start. Asking for less than the file holds is fine,
    // but 11 bytes from a file of 10 fail as a whole, and a negative count is refused.
    EXPECT_TRUE(ReadFromFile(path, buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_TRUE(ReadFromFile(path, buffer, 10));
    EXPECT_FALSE(ReadFromFile(path, buffer, 11));
    EXPECT_FALSE(ReadFromFile(folder.Path("missing"), buffer, 1));
    EXPECT_FALSE(ReadFromFile(path, buffer, -1));

    // The old text shows that a read replaces the string and does not append to it.
    std::string text = "stale";
    EXPECT_TRUE(ReadStringFromFile(text, path));
    EXPECT_EQ(text, "0123456789");
    text = "stale";
    EXPECT_FALSE(ReadStringFromFile(text, folder.Path("missing")));
    EXPECT_EQ(text, "");
    // A folder cannot be read as text.
    EXPECT_FALSE(ReadStringFromFile(text, folder.Path()));
    EXPECT_EQ(text, "");

    Touch(folder.Path("empty"), "");
    EXPECT_TRUE(ReadStringFromFile(text, folder.Path("empty")));
    EXPECT_EQ(text, "");
    EXPECT_EQ(GetFileLength(path), 10);
    // A missing file has length 0 and no error value of its own, so the length cannot tell whether
    // a file exists.
    EXPECT_EQ(GetFileLength(folder.Path("missing")), 0);
    // Writing does not create missing folders.
    EXPECT_FALSE(WriteBytesToFile("x", 1, folder.Path("no/such/folder/file")));
}

TEST(FileSystem, HiddenOrIgnoredNames)
{
    struct Case
    {
        const char* name;
        bool ignored;
    };
    const Case cases[] = {
        {"", true},      {".hidden", true}, {"CVS", true},  {"cvs", true},    {"cvsx", false}, {"b~", true},
        {"c.TMP", true}, {".tmp", true},    {"tmp", false}, {"a.tmpx", false}, {"a.txt", false}, {"d", false},
    };
    // A leading dot hides a name; CVS as the whole name, or an ending of ~ or .tmp, makes it
    // ignored, in any letter case. So cvsx and a.tmpx are kept, and so is tmp, which has no dot.
    for (const Case& c : cases)
        EXPECT_EQ(IsHiddenOrIgnoredName(c.name, strlen(c.name)), c.ignored) << c.name;
}

TEST(FileSystem, FolderListingSkipsHiddenAndIgnoredEntries)
{
    TempFolder folder;
    for (const char* name : {"a.txt", ".hidden", "b~", "c.TMP", "d"})
        Touch(folder.Path(name));
    ASSERT_TRUE(CreateDirectory(folder.Path("CVS")));

    std::set<std::string> entries;
    EXPECT_TRUE(GetFolderContentsAtPath(folder.Path(), entries));
    // Each entry carries the folder's path in front. Of the five files and the CVS folder only two
    // entries remain.
    EXPECT_EQ(entries, (std::set<std::string>{folder.Path("a.txt"), folder.Path("d")}));

    // A relative folder gives relative entries.
    CurrentDirectoryScope scope(DeleteLastPathNameComponent(folder.Path()));
    // The current directory is now the parent, so the folder's last component alone is enough to
    // reach it.
    std::string relative = GetLastPathNameComponent(folder.Path());
    std::set<std::string> relativeEntries;
    EXPECT_TRUE(GetFolderContentsAtPath(relative, relativeEntries));
    EXPECT_EQ(relativeEntries, (std::set<std::string>{relative + "/a.txt", relative + "/d"}));

    EXPECT_FALSE(GetFolderContentsAtPath(folder.Path("missing"), entries));
}

TEST(FileSystem, DeleteTreeRemovesLinksButNeverFollowsThem)
{
    TempFolder folder;
    // Lies beside the tree and is reachable from it only through a link, so the precious file is
    // lost only if the deletion follows that link.
    ASSERT_TRUE(CreateDirectoryRecursive(folder.Path("outside/keep")));
    Touch(folder.Path("outside/keep/precious"));
    ASSERT_TRUE(CreateDirectoryRecursive(folder.Path("tree/a/b/c")));
    Touch(folder.Path("tree/a/file1"));
    Touch(folder.Path("tree/a/b/c/file2"));
    Touch(folder.Path("tree/.hidden"));
    ASSERT_EQ(symlink(folder.Path("outside").c_str(), folder.Path("tree/a/link-to-outside").c_str()), 0);
    // Points back to the top of the tree, so a walk that followed links would go round in circles.
    // The next link has no target at all and must still be removed, or its folder would not be
    // empty.
    ASSERT_EQ(symlink(folder.Path("tree").c_str(), folder.Path("tree/a/b/loop").c_str()), 0);
    ASSERT_EQ(symlink("dangling-target", folder.Path("tree/dangling").c_str()), 0);

    EXPECT_TRUE(DeleteFileOrDirectory(folder.Path("tree")));
    EXPECT_FALSE(IsDirectoryCreated(folder.Path("tree")));
    EXPECT_TRUE(IsFileCreated(folder.Path("outside/keep/precious")));

    // A link given as the path itself is removed as a link.
    ASSERT_EQ(symlink(folder.Path("outside").c_str(), folder.Path("top-link").c_str()), 0);
    EXPECT_TRUE(DeleteFileOrDirectory(folder.Path("top-link")));
    EXPECT_FALSE(DeleteFileOrDirectory(folder.Path("top-link/")));
    EXPECT_TRUE(IsFileCreated(folder.Path("outside/keep/precious")));

    Touch(folder.Path("single"));
    EXPECT_TRUE(DeleteFileOrDirectory(folder.Path("single")));
    // Nothing is left at this path, and deleting a missing entry counts as a failure.
    EXPECT_FALSE(DeleteFileOrDirectory(folder.Path("single")));

    // Names that would reach out of the given place are refused.
    ASSERT_TRUE(CreateDirectory(folder.Path("kept")));
    EXPECT_FALSE(DeleteFileOrDirectory(folder.Path("kept/.")));
    EXPECT_FALSE(DeleteFileOrDirectory(folder.Path("kept/..")));
    EXPECT_FALSE(DeleteFileOrDirectory(""));
    EXPECT_TRUE(IsDirectoryCreated(folder.Path("kept")));
    EXPECT_TRUE(IsFileCreated(folder.Path("outside/keep/precious")));
}

TEST(FileSystem, DeleteTreeStopsAtTheFirstFailure)
{
    TempFolder folder;
    ASSERT_TRUE(CreateDirectoryRecursive(folder.Path("tree/stuck")));
    Touch(folder.Path("tree/stuck/pinned"));
    // The order in which a folder lists its entries is not fixed, so the siblings may go before or
    // after the failure, and the test makes no claim about them.
    for (int i = 0; i < 5; ++i)
        Touch(folder.Path("tree/sibling" + std::to_string(i)));
    if (!MakeUndeletable(folder.Path("tree/stuck/pinned"), true))
        GTEST_SKIP() << "cannot make a file undeletable here";

    EXPECT_FALSE(DeleteFileOrDirectory(folder.Path("tree")));
    EXPECT_TRUE(IsDirectoryCreated(folder.Path("tree/stuck")));
    EXPECT_TRUE(IsFileCreated(folder.Path("tree/stuck/pinned")));

    // The pin must come off again, or the tree could not be removed at all. The checks above use
    // EXPECT, so even when they fail the test still gets here.
    ASSERT_TRUE(MakeUndeletable(folder.Path("tree/stuck/pinned"), false));
    EXPECT_TRUE(DeleteFileOrDirectory(folder.Path("tree")));
}

TEST(FileSystem, InUseThroughALockOfAnotherDescriptor)
{
    TempFolder folder;
    ASSERT_TRUE(CreateDirectoryRecursive(folder.Path("cache/entry")));
    Touch(folder.Path("cache/entry/data"));
    Touch(folder.Path("cache/other"));
    // Leads back to the folder being searched, so the search must not follow it if it is to end.
    ASSERT_EQ(symlink(folder.Path("cache").c_str(), folder.Path("cache/entry/loop").c_str()), 0);

    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Path("cache")));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Path("missing")));

    File holder;
    ASSERT_TRUE(holder.Open(folder.Path("cache/entry/data"), File::kReadPermission));
    ASSERT_TRUE(holder.Lock(File::kSharedLock, false));
    // A shared lock is enough to count as in use, and a folder counts as soon as a file somewhere
    // below it is locked. An unlocked file beside it does not.
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.Path("cache/entry/data")));
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.Path("cache")));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Path("cache/other")));
    // The test itself must not disturb the holder's lock.
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.Path("cache/entry/data")));
    // The file stays open, so what counts is the lock and not the open descriptor.
    ASSERT_TRUE(holder.Lock(File::kUnlock, false));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.Path("cache")));
    holder.Close();
}

TEST(FileSystem, UniqueTempPaths)
{
    TempFolder folder;
    const std::string prefix = folder.Path("tmp-");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
    {
        std::string path = GetUniqueTempPath(prefix);
        ASSERT_TRUE(BeginsWith(path, prefix));
        std::string guidText = path.substr(prefix.size());
        EXPECT_TRUE(StringToGUID(guidText).IsValid()) << guidText;
        // The call only proposes a name and creates nothing. Touch then takes the name, so later
        // rounds run with the earlier files in place.
        EXPECT_FALSE(IsFileCreated(path));
        // insert reports false for a path that is already in the set, which would mean a repeated
        // name.
        EXPECT_TRUE(seen.insert(path).second);
        Touch(path);
    }
    std::string dataTemp = GetUniqueDataTempPath();
    EXPECT_TRUE(BeginsWith(dataTemp, "Temp/KavraTempFile-"));
    // The prefix is followed by the 32 characters of a GUID's text.
    EXPECT_EQ(dataTemp.size(), strlen("Temp/KavraTempFile-") + 32);
}

TEST(FileSystem, DescriptorLimitIsRaisedNeverLowered)
{
    struct rlimit before;
    // Limits differ between systems, so the results are compared with the values found at the
    // start.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    SetFileDescriptorLimit();
    struct rlimit after;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_GE(after.rlim_max, before.rlim_max);
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    // The current limit cannot go above the maximum, so 10240 is expected only where the maximum
    // allows it. With a maximum of 4096, reaching 4096 is enough.
    rlim_t reachable = before.rlim_max == RLIM_INFINITY || before.rlim_max > 10240 ? 10240 : before.rlim_max;
    EXPECT_GE(after.rlim_cur, reachable);
}

TEST(OrderedStamp, OrderingEqualityAndByteSwap)
{
    OrderedStamp zero;
    EXPECT_EQ(zero, OrderedStamp(0, 0, 0));
    EXPECT_TRUE(OrderedStamp(0, 9, 1) < OrderedStamp(1, 0, 0));       // high first
    EXPECT_TRUE(OrderedStamp(1, 9, 1) < OrderedStamp(1, 0, 2));       // then low
    EXPECT_TRUE(OrderedStamp(1, 1, 2) < OrderedStamp(1, 2, 2));       // then tie-break
    // As a signed number 0x80000000 would be negative and come first; the tie-break has to compare
    // as unsigned.
    EXPECT_TRUE(OrderedStamp(0, 0, 1) < OrderedStamp(0, 0, 0x80000000u));
    EXPECT_FALSE(OrderedStamp(0xffff, 0, 0) < OrderedStamp(1, 0, 0)); // unsigned
    OrderedStamp s(0x1234, 0xabcd, 0x01020304);
    // Reverses the bytes inside each part and leaves the parts in their places, so 0x1234 becomes
    // 0x3412 without mixing with its neighbour.
    s.ByteSwap();
    EXPECT_EQ(s, OrderedStamp(0x3412, 0xcdab, 0x04030201));
    unsigned char bytes[8];
    memcpy(bytes, &s, 8);
    // On a little-endian machine 0x3412 is stored low byte first, so after the swap memory begins
    // with 0x12, the high byte of the original value.
    EXPECT_EQ(bytes[0], 0x12); // high part first in memory
}
