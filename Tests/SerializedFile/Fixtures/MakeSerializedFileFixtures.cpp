// Writes the serialized-file fixtures of the tests with the project's writer, at build time:
//   MakeSerializedFileFixtures <folder>
// Each file holds the test scene in one layout; together they also seed the fuzz target.
#include <cstdio>
#include <string>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Tests/SerializedFile/SerializedFileFixtureList.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: MakeSerializedFileFixtures <folder>\n");
        return 2;
    }
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    const std::string folder = argv[1];
    int failures = 0;
    for (const SerializedFileTest::FixtureSpec& spec : SerializedFileTest::kFixtures)
    {
        SerializedFileWriter writer(SerializedFileTest::FixtureOptions(spec));
        SerializedFileTest::AddScene(writer, spec.objectCount);
        if (!writer.WriteToFile(folder + "/" + spec.name))
        {
            fprintf(stderr, "could not write %s\n", spec.name);
            ++failures;
        }
    }
    ExecuteCleanup();
    return failures == 0 ? 0 : 1;
}
