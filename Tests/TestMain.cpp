// Test programs start the engine the way the player does: record the main thread,
// then set up memory on it and run the registered initializers before any test runs.
#include <gtest/gtest.h>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    ExecuteCleanup();
    return result;
}
