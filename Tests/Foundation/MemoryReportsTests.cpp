/*
 * Checks the text of out-of-memory reports and memory overviews, the running total of externally
 * registered allocations, and strings that live on the temp allocator. Reports are written
 * straight into a TempString or captured from stdout around a failing request, then searched for
 * exact fragments. The registry tests measure against the total read at their start, because that
 * total is shared by the whole process. None of the tests sets up the memory manager although they
 * use its heaps, so set-up has to come before they run.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/DualHeapAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/MemoryReports.h"
#include "Runtime/Foundation/TLSAllocator.h"
#include "Runtime/Foundation/TempString.h"

namespace
{
// Resumes one character after each match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
}

TEST(MemoryReports, OutOfMemoryReportText)
{
    TempString text;
    AppendOutOfMemoryReport(text, 100, 16, kMemTexture, 12, "x");
    std::string s(text.c_str());
    const std::string head =
        "Could not allocate memory: System out of memory!\n"
        "Trying to allocate: 100B with 16 alignment. MemoryLabel: Texture\n"
        "Allocation happend at: Line:12 in x\n"
        "Memory overview\n\n";
    EXPECT_EQ(s.substr(0, head.size()), head);
    // An allocator's overview line begins with this prefix, so the prefix must occur once for each
    // allocator.
    EXPECT_EQ(CountOf(s, "\n[ "), GetMemoryManager().GetAllocatorCount());
    EXPECT_NE(s.find("\n[ ALLOC_DEFAULT ] used: "), std::string::npos);
    EXPECT_NE(s.find("\n[ ALLOC_PROFILER ] used: "), std::string::npos);

    TempString custom;
    // 4100 lies in the custom label range, which starts at 4096. The report prints Custom for it
    // even though this test registers no allocator there.
    AppendOutOfMemoryReport(custom, 1, 32, 4100, 0, "y");
    EXPECT_NE(std::string(custom.c_str()).find("Trying to allocate: 1B with 32 alignment. MemoryLabel: Custom\n"), std::string::npos);
}

TEST(MemoryReports, OverviewLineFormat)
{
    DualHeapAllocator* typeTree = GetMemoryManager().GetDualHeap(3);
    // The block stays live until the comparison is done, so the heap's figures are not zero and do
    // not change between printing and reading them.
    void* p = MallocWithLabel(1234, 16, kMemTypeTree, kAllocateOptionNone, __FILE__, __LINE__);
    TempString text;
    PrintMemoryOverview(text);
    char expected[256];
    snprintf(expected, sizeof(expected), "\n[ ALLOC_TYPETREE ] used: %zuB | peak: %zuB | reserved: %zuB \n", typeTree->GetAllocatedMemorySize(),
        typeTree->GetPeakAllocatedMemorySize(), typeTree->GetReservedMemorySize());
    EXPECT_NE(std::string(text.c_str()).find(expected), std::string::npos) << text.c_str();
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(std::string(text.c_str()).rfind("Memory overview\n\n", 0), 0u);
    FreeWithLabel(p, kMemTypeTree);
}

TEST(MemoryReports, FailedRequestReportsOnceUnlessTheCallerAcceptsNull)
{
    // 4294967296 bytes. The cast comes first because shifting a 32-bit int by 32 is undefined.
    const size_t huge = size_t(1) << 32;
    testing::internal::CaptureStdout();
    EXPECT_EQ(MallocWithLabel(huge, 4, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "quiet.cpp", 1), nullptr);
    EXPECT_EQ(GetMemoryManager().Allocate(100, 16, kMemLabelNone, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    std::string quiet = testing::internal::GetCapturedStdout();
    EXPECT_EQ(quiet.find("Could not allocate memory"), std::string::npos);

    testing::internal::CaptureStdout();
    EXPECT_EQ(MallocWithLabel(huge, 4, kMemTexture, kAllocateOptionNone, "x", 12), nullptr);
    std::string once = testing::internal::GetCapturedStdout();
    // The request asked for an alignment of 4, but the report shows the raised value, 16.
    EXPECT_NE(once.find("Trying to allocate: 4294967296B with 16 alignment. MemoryLabel: Texture\nAllocation happend at: Line:12 in x\n"),
        std::string::npos) << once;
    // One failure may print the headline more than once, so the count is measured here and two
    // further failures must print exactly twice as many.
    int perFailure = CountOf(once, "Could not allocate memory: System out of memory!\n");
    EXPECT_GE(perFailure, 1);

    testing::internal::CaptureStdout();
    EXPECT_EQ(MallocWithLabel(huge, 4, kMemTexture, kAllocateOptionNone, "x", 12), nullptr);
    EXPECT_EQ(MallocWithLabel(huge, 4, kMemTexture, kAllocateOptionNone, "x", 12), nullptr);
    std::string twice = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOf(twice, "Could not allocate memory: System out of memory!\n"), 2 * perFailure);
}

TEST(MemoryReports, ExternalAllocationRegistry)
{
    int a = 0, b = 0;
    size_t total = GetExternalAllocationTotal();
    RegisterExternalAllocation(&a, 1000, nullptr, "first.cpp", 10);
    EXPECT_EQ(GetExternalAllocationTotal(), total + 1000);

    testing::internal::CaptureStdout();
    // Registering an address again warns and names the first record, yet the new size is still
    // added: 1000 + 500 = 1500.
    RegisterExternalAllocation(&a, 500, nullptr, "second.cpp", 20);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CountOf(out, "already registered @ first.cpp:l10 size 1000; now calling from second.cpp:l20 size 500?"), 1) << out;
    EXPECT_EQ(GetExternalAllocationTotal(), total + 1500);

    UnregisterExternalAllocation(&a, "x", 0); // subtracts the first record's size
    EXPECT_EQ(GetExternalAllocationTotal(), total + 500);
    UnregisterExternalAllocation(&a, "x", 0); // gone: nothing changes
    UnregisterExternalAllocation(&b, "x", 0);
    UnregisterExternalAllocation(nullptr, "x", 0);
    EXPECT_EQ(GetExternalAllocationTotal(), total + 500);

    RegisterExternalAllocation(&b, 64, &a, "third.cpp", 30);
    EXPECT_EQ(GetExternalAllocationTotal(), total + 564);
    UnregisterExternalAllocation(&b, "x", 0);
    EXPECT_EQ(GetExternalAllocationTotal(), total + 500);
}

TEST(MemoryReports, RegistryIsSafeFromManyThreads)
{
    size_t total = GetExternalAllocationTotal();
    // Only the addresses matter, as keys. Each thread has 100 of its own, so no registration meets
    // a duplicate.
    static char addresses[4][100];
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([t] {
            for (int i = 0; i < 100; ++i)
                RegisterExternalAllocation(&addresses[t][i], 10, nullptr, __FILE__, __LINE__);
            for (int i = 0; i < 100; ++i)
                UnregisterExternalAllocation(&addresses[t][i], __FILE__, __LINE__);
        });
    for (std::thread& t : threads)
        t.join();
    // 4 * 100 * 10 = 4000 bytes went in and out again; an update lost between threads would leave
    // a difference.
    EXPECT_EQ(GetExternalAllocationTotal(), total);
}

TEST(TempString, LivesOnTheCallersTempBlock)
{
    TempString s = FormatTempString("%s-%d-%05.1f", "abc", 42, 3.14159);
    // %05.1f rounds to 3.1 and pads with zeros to five characters.
    EXPECT_STREQ(s.c_str(), "abc-42-003.1");
    s.append(200, 'q'); // past the small-string buffer: the storage is labelled TempAlloc
    EXPECT_TRUE(GetMemoryManager().GetTempAllocator()->Contains(s.data()));

    std::string big(20000, 'w');
    TempString cut = FormatTempString("%s", big.c_str());
    // Longer results are cut, not grown: 10239 of the 20000 characters remain.
    EXPECT_EQ(cut.size(), 10239u);
}
