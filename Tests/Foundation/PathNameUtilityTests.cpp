/*
 * Pins down the path helpers with tables of inputs and expected texts, most of which stream the
 * input into the failure message. The helpers work on text alone, so no file or folder has to
 * exist. URLToFileName and UnescapeFileName are first checked case by case and then chained over
 * seeded random text, where general rules replace exact results: a cache name keeps to a small
 * character set, and decoding adds no separator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Runtime/Foundation/PathNameUtility.h"

namespace
{
struct TwoIn
{
    const char* a;
    const char* b;
    const char* expected;
};
struct OneIn
{
    const char* in;
    const char* expected;
};
}

TEST(PathNameUtility, AppendPathName)
{
    // One slash is dropped where both sides bring one, not a whole run: "a/" and "//b" have three
    // between them and two remain. An empty side adds no separator.
    const TwoIn cases[] = {
        {"a", "b", "a/b"},
        {"a/", "/b", "a/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"a/", "//b", "a//b"},
        {"/", "/", "/"},
        {"/root", "x/y", "/root/x/y"},
    };
    for (const TwoIn& c : cases)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

TEST(PathNameUtility, AppendPathNameExtension)
{
    EXPECT_EQ(AppendPathNameExtension("dir/file", "txt"), "dir/file.txt");
    EXPECT_EQ(AppendPathNameExtension("dir/file", ""), "dir/file");
    EXPECT_EQ(AppendPathNameExtension("", "txt"), ".txt");
}

TEST(PathNameUtility, LastAndFirstComponents)
{
    const OneIn last[] = {{"a/b/c", "c"}, {"abc", "abc"}, {"a/b/", ""}, {"/x", "x"}, {"", ""}};
    for (const OneIn& c : last)
    {
        EXPECT_EQ(GetLastPathNameComponent(c.in), c.expected) << c.in;
        // The character form returns a tail of its input, so the result runs on to the input's own
        // terminator even when the length stops earlier.
        EXPECT_STREQ(GetLastPathNameComponent(c.in, strlen(c.in)), c.expected) << c.in;
    }
    // The character form honours the length, not the terminator.
    EXPECT_EQ(std::string(GetLastPathNameComponent("a/b/c", 3)), "b/c");

    // The slash goes together with the component, so "/x" leaves "" and not "/". A trailing slash
    // ends in an empty component, and removing that turns "a/b/" into "a/b".
    const OneIn deleteLast[] = {{"a/b/c", "a/b"}, {"abc", ""}, {"/x", ""}, {"a/b/", "a/b"}, {"", ""}};
    for (const OneIn& c : deleteLast)
        EXPECT_EQ(DeleteLastPathNameComponent(c.in), c.expected) << c.in;

    // A leading slash means the first component is empty, so "/x" leaves "x"; without a slash
    // nothing is left.
    const OneIn deleteFirst[] = {{"a/b/c", "b/c"}, {"abc", ""}, {"/x", "x"}, {"a/", ""}};
    for (const OneIn& c : deleteFirst)
        EXPECT_EQ(DeleteFirstPathNameComponent(c.in), c.expected) << c.in;
}

TEST(PathNameUtility, Extensions)
{
    // Only a dot after the last slash counts, and the last such dot wins. A leading dot is no
    // exception: ".hidden" has the extension "hidden".
    const OneIn ext[] = {
        {"dir.old/file", ""}, {"dir/file.tar.gz", "gz"}, {"file.", ""}, {"file", ""}, {".hidden", "hidden"}, {"a/b.c", "c"},
    };
    for (const OneIn& c : ext)
    {
        EXPECT_EQ(GetPathNameExtension(c.in), c.expected) << c.in;
        EXPECT_STREQ(GetPathNameExtension(c.in, strlen(c.in)), c.expected) << c.in;
    }
    // "file." loses its dot although its extension is empty.
    const OneIn del[] = {
        {"dir.old/file", "dir.old/file"}, {"dir/file.tar.gz", "dir/file.tar"}, {"file.", "file"}, {"file", "file"}, {"", ""},
    };
    for (const OneIn& c : del)
        EXPECT_EQ(DeletePathNameExtension(c.in), c.expected) << c.in;
}

TEST(PathNameUtility, StartsWithPath)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool expected;
    };
    // The match must end at a component boundary, so "Assets/ab" is not in "Assets/a". A folder
    // written with a trailing slash brings that boundary along, which is why "Assets/" does
    // contain it. Letter case is ignored.
    const Case cases[] = {
        {"Assets/ab", "Assets/a", false},
        {"Assets/a/b", "Assets/a", true},
        {"assets/A/b", "Assets/a", true},
        {"Assets/a", "Assets/a", true},
        {"Assets/a", "", true},
        {"Assets/ab", "Assets/", true},
        {"Assets", "Assets/a", false},
        {"Other/a", "Assets", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsWithPath(c.path, c.folder), c.expected) << c.path << " in " << c.folder;
}

TEST(PathNameUtility, StripLeadingSlashAndHiddenComponents)
{
    // A single leading slash is removed only if something other than another slash follows: "/"
    // and "//a" stay whole.
    const OneIn strip[] = {{"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a", "a"}, {"", ""}, {"/a/b", "a/b"}};
    for (const OneIn& c : strip)
        EXPECT_EQ(StripLeadingSlash(c.in), c.expected) << c.in;

    // An empty path also gives false, despite the name. A dot hides a component only as its first
    // character, so "b.c" passes.
    EXPECT_FALSE(PathHasNoHiddenComponent(""));
    EXPECT_FALSE(PathHasNoHiddenComponent(".git"));
    EXPECT_FALSE(PathHasNoHiddenComponent("a/.b/c"));
    EXPECT_TRUE(PathHasNoHiddenComponent("a/b.c/d"));
    EXPECT_TRUE(PathHasNoHiddenComponent("a/b/"));
}

TEST(PathNameUtility, ConvertBackslashes)
{
    // Each backslash is converted by itself, so the doubled one becomes two slashes.
    std::string s = "a\\b\\\\c";
    ConvertBackslashesToSlashes(s);
    EXPECT_EQ(s, "a/b//c");
    std::string p = "x/y";
    ConvertSeparatorsToPlatform(p);
    EXPECT_EQ(p, "x/y");
}

TEST(PathNameUtility, URLToFileName)
{
    // In the first case letters are lowercased, ":" becomes "_" plus its hex code 3a, the run "//"
    // becomes one "-", and everything from "?" on is dropped. In "a%4" the percent sign is taken
    // literally and escaped as "_25", with the 4 following it.
    const OneIn cases[] = {
        {"http://Host.com/Some/Path?x=1", "http_3a-host_2ecom-some-path"},
        {"ABC def", "abc def"},
        {"a%41b", "aab"},       // decoded letter lowercased
        {"a%2Fb", "a-b"},       // decoded slash
        {"a%2eb", "a_2eb"},     // decoded other byte escaped
        {"a%zzb", "a_00b"},     // non-hex digits count as 0
        {"a%4", "a_254"},       // "%" too close to the end
        {"a///b", "a-b"},
        {"\xff", "_ff"},
        {"?query", ""},
    };
    for (const OneIn& c : cases)
        EXPECT_EQ(URLToFileName(c.in), c.expected) << c.in;
}

TEST(PathNameUtility, UnescapeFileName)
{
    // An underscore takes up to two characters after it as hex, so "_41" gives "A" and a final
    // "_4" gives the byte 4. This is no full inverse of URLToFileName: "-" stays "-", and the
    // slash it came from is lost.
    const OneIn cases[] = {
        {"http_3a-host_2ecom", "http:-host.com"},
        {"a_zzb", "a b"},       // no hex digit: a blank, the window is skipped
        {"a_4", "a\x04"},
        {"_41_42", "AB"},
        {"plain", "plain"},
    };
    for (const OneIn& c : cases)
        EXPECT_EQ(UnescapeFileName(c.in), c.expected) << c.in;
}

TEST(PathNameUtility, UnescapeFileNameNeverYieldsSeparatorsNulOrDotDot)
{
    // The mixed entries matter because ".." could also form from one literal and one decoded dot;
    // "_2F" covers uppercase hex digits.
    const char* hostile[] = {"_2f_2e_2e_2fetc", "_2e_2e", "a_00b", "._2e", "_2e.", "_2F", "x_2e_2e_2e"};
    for (const char* in : hostile)
    {
        std::string out = UnescapeFileName(in);
        EXPECT_EQ(out.find('/'), std::string::npos) << in;
        EXPECT_EQ(out.find('\0'), std::string::npos) << in;
        EXPECT_EQ(out.find(".."), std::string::npos) << in;
    }
    EXPECT_EQ(UnescapeFileName("a_2eb"), "a.b"); // a lone decoded dot is fine
}

TEST(PathNameUtility, Sanitize)
{
    // The shifted form replaces the character after a disallowed one: the dot at index 1 of "A.B"
    // costs the B at index 2. A disallowed last character, as in "A.B!", has nothing after it and
    // stays.
    std::string a = "A.B";
    SanitizePathPartShifted(a);
    EXPECT_EQ(a, "A._");
    std::string b = "A.B!";
    SanitizePathPartShifted(b);
    EXPECT_EQ(b, "A._!");
    std::string c = "A.B";
    SanitizePathPart(c);
    EXPECT_EQ(c, "A_B");
    std::string d = ".!x";
    SanitizePathPartShifted(d); // first character never replaced; tests read the originals
    EXPECT_EQ(d, ".__");
    std::string e = "My Company 2";
    SanitizePathPart(e);
    EXPECT_EQ(e, "My Company 2");
}

TEST(PathNameUtility, CacheNamesOfRandomTextsAreSafe)
{
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 rng(42);
    const char alphabet[] = "_0123456789abcdefABCDEF.%/?x \xff";
    for (int i = 0; i < 20000; ++i)
    {
        std::string s(rng() % 24, '\0');
        // About one character in eight is an arbitrary byte; the rest come from an alphabet rich
        // in escapes, hex digits and separators. The -1 leaves out the array's terminating NUL.
        for (char& c : s)
            c = (rng() % 8 == 0) ? (char)(rng() & 0xFF) : alphabet[rng() % (sizeof(alphabet) - 1)];

        std::string name = URLToFileName(s);
        for (char c : name)
            ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-') << s;

        // Decoding never makes a separator, a NUL or a ".." that the text did not hold literally.
        std::string decoded = UnescapeFileName(name);
        EXPECT_EQ(decoded.find('/'), std::string::npos) << name;
        EXPECT_EQ(decoded.find('\0'), std::string::npos) << name;
        std::string direct = UnescapeFileName(s);
        // Raw text may hold a slash of its own, so a slash in the result points to decoding only
        // when the input has none.
        if (s.find('/') == std::string::npos)
        {
            EXPECT_EQ(direct.find('/'), std::string::npos) << s;
        }
        if (s.find("..") == std::string::npos)
        {
            EXPECT_EQ(direct.find(".."), std::string::npos) << s;
        }
    }
}
