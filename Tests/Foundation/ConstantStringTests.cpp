/*
 * Checks a string that points into a shared table when its text is a common one, and otherwise
 * owns a reference-counted block. The tests compare c_str pointers to see when text is shared, and
 * follow the count and the memory label as strings are copied, assigned and released. Table text
 * reports a count of 0. The last test copies one string on several threads and expects the count
 * to come back to where it began.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/CommonStringTable.h"
#include "Runtime/Foundation/ConstantString.h"

namespace
{
// Reads the four bytes in front of the text: label in the upper half, reference count in the
// lower. Use it only on an owned string, whose block begins with this header.
uint32_t HeaderOf(const ConstantString& s)
{
    uint32_t header;
    memcpy(&header, s.c_str() - 4, sizeof(header));
    return header;
}
} // namespace

TEST(CommonStringTable, HoldsTheEmptyStringAndTextMeshFirst)
{
    CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->GetCount(), 2u);
    EXPECT_STREQ(table->GetString(0), "");
    EXPECT_STREQ(table->GetString(1), "TextMesh");
    // A match answers the table's own pointer, so equal text can be recognised by address. Letter
    // case counts, and no match gives null.
    EXPECT_EQ(table->Find("TextMesh"), table->GetString(1));
    EXPECT_EQ(table->Find("textmesh"), nullptr);
}

TEST(CommonStringTable, AddManyKeepsOwnCopies)
{
    CommonStringTable table;
    char a[] = "Alpha";
    const char* texts[] = {a, "Beta", "Gamma"};
    table.Add("First");
    table.AddMany(texts, 3);
    // Changing the source afterwards shows that the table copied it: Alpha is still found and
    // Xlpha is not.
    a[0] = 'X';
    ASSERT_EQ(table.GetCount(), 4u);
    EXPECT_STREQ(table.Find("Alpha"), "Alpha");
    EXPECT_NE(table.Find("Alpha"), a);
    EXPECT_STREQ(table.GetString(3), "Gamma");
    EXPECT_EQ(table.Find("Xlpha"), nullptr);
}

TEST(ConstantString, CommonStringsAreSharedWithoutACopy)
{
    ConstantString name("TextMesh", kMemBaseObject);
    EXPECT_FALSE(name.IsOwned());
    EXPECT_EQ(name.c_str(), GetCommonStringTable()->Find("TextMesh"));
    EXPECT_EQ((uintptr_t)name.c_str() & 1, 0u);
    ConstantString copy(name);
    EXPECT_EQ(copy.c_str(), name.c_str());
    EXPECT_EQ(name.GetRefCount(), 0);
}

TEST(ConstantString, OwnedCopyCarriesLabelAndCount)
{
    ConstantString name("Cube", kMemBaseObject);
    ASSERT_TRUE(name.IsOwned());
    EXPECT_STREQ(name.c_str(), "Cube");
    EXPECT_EQ(name.GetLabel(), 35);
    EXPECT_EQ(name.GetRefCount(), 1);
    // 35 is 0x23, so label and count together read 0x00230001. The header, not the text, sits on
    // the 16-byte boundary; the text starts 4 bytes after it.
    EXPECT_EQ(HeaderOf(name), (35u << 16) | 1u);
    EXPECT_EQ((uintptr_t)(name.c_str() - 4) % 16, 0u);
}

TEST(ConstantString, CopiesShareOneBlockThatIsFreedOnce)
{
    ConstantString a("Player", kMemBaseObject);
    {
        ConstantString b, c;
        b = a;
        c = a;
        // a, b and c hold one reference each. Releasing b leaves 2, and c gives up its own at the
        // end of the scope.
        EXPECT_EQ(a.GetRefCount(), 3);
        EXPECT_EQ(b.c_str(), a.c_str());
        b.Release();
        EXPECT_EQ(a.GetRefCount(), 2);
        EXPECT_STREQ(b.c_str(), "");
    }
    EXPECT_EQ(a.GetRefCount(), 1);
    a.Release(); // the last reference frees the block (the sanitizer builds check it is freed once)
    EXPECT_STREQ(a.c_str(), "");
}

TEST(ConstantString, SelfAssignmentAndAssigningOwnTextAreSafe)
{
    ConstantString a("Enemy", kMemBaseObject);
    ConstantString& alias = a;
    a = alias;
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_STREQ(a.c_str(), "Enemy");
    // The source text lies in the very block this assignment gives up, and a holds its last
    // reference. The text must be copied before the old block is released.
    a.Assign(a.c_str(), kMemString);
    EXPECT_STREQ(a.c_str(), "Enemy");
    EXPECT_EQ(a.GetLabel(), kMemString);
}

TEST(ConstantString, SetLabelKeepsTheCountAndSetEmptySharesTheTable)
{
    ConstantString a("Light", kMemBaseObject);
    ConstantString b(a);
    // The label lives in the shared block, so setting it through a changes what b reports. It
    // shares a header word with the count, which has to stay 2.
    a.SetLabel(kFirstCustomMemoryLabel + 5);
    EXPECT_EQ(b.GetLabel(), kFirstCustomMemoryLabel + 5);
    EXPECT_EQ(b.GetRefCount(), 2);
    a.SetEmpty();
    EXPECT_FALSE(a.IsOwned());
    EXPECT_EQ(a.c_str(), GetCommonStringTable()->GetString(0));
    EXPECT_EQ(b.GetRefCount(), 1);
}

TEST(ConstantString, CopiesMayBeTakenAndDroppedOnAnyThread)
{
    ConstantString shared("Shared name", kMemBaseObject);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 2000; ++i)
            {
                ConstantString copy(shared);
                ConstantString second;
                second = copy;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Each round takes two references and drops both, 16000 of each over 4 threads with 2000
    // rounds. Any lost update would leave a count other than 1.
    EXPECT_EQ(shared.GetRefCount(), 1);
}
