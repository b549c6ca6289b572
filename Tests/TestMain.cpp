// Test programs start the engine the way the player does: record the main thread,
// then set up memory on it before any test runs.
#include <gtest/gtest.h>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

int main(int argc, char** argv)
{
    InitializeMainThreadID();
    InitializeMemory();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
