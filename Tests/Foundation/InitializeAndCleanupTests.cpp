/*
 * Registers small functions that append to gTrace, then compares that string with the expected run
 * order. The trace is shared by the tests, so each clears it before executing a table.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Support/LogCapture.h"

namespace
{
std::string gTrace;
void InitA() { gTrace += "+A"; }
void InitB() { gTrace += "+B"; }
void InitC() { gTrace += "+C"; }
void CleanupA() { gTrace += "-A"; }
void CleanupB() { gTrace += "-B"; }
void CleanupC() { gTrace += "-C"; }
void CleanupOnly() { gTrace += "-X"; }
} // namespace

TEST(InitializeAndCleanup, InitializationsRunByOrderAndCleanupInReverse)
{
    InitializeAndCleanupTable table;
    gTrace.clear();
    EXPECT_EQ(table.Register(InitB, CleanupB, 1), 1);
    EXPECT_EQ(table.Register(InitC, CleanupC, 2), 2);
    // Either function may be null: X has no initialization, so it shows up just in the cleanup
    // trace, between A at -1 and B at 1.
    EXPECT_EQ(table.Register(nullptr, CleanupOnly, 0), 3);
    EXPECT_EQ(table.Register(InitA, CleanupA, -1), 4);
    EXPECT_EQ(table.Register(nullptr, nullptr, 0), 5);
    table.ExecuteInitializations();
    EXPECT_EQ(gTrace, "+A+B+C");
    gTrace.clear();
    table.ExecuteCleanup();
    EXPECT_EQ(gTrace, "-C-B-X-A");
}

TEST(InitializeAndCleanup, TableRefusesEntriesPastItsBound)
{
    InitializeAndCleanupTable table;
    for (int i = 0; i < InitializeAndCleanupTable::kMaxEntries; ++i)
        ASSERT_EQ(table.Register(InitA, CleanupA, 0), i + 1);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // A refused entry returns the unchanged count and logs one error; a stored one returns the
        // new count.
        EXPECT_EQ(table.Register(InitB, CleanupB, 0), InitializeAndCleanupTable::kMaxEntries);
        EXPECT_EQ(log.Count(LogType::Error), 1);
    }
    gTrace.clear();
    table.ExecuteInitializations();
    EXPECT_EQ(gTrace.find("+B"), std::string::npos);
}
