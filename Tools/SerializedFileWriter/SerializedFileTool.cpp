// Command-line front of the serialized file writer library: prints any serialized file as text.
//   kavra-serialized-file dump <file> [--offset N] [--no-trees] [--no-objects] [--elements N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileDump.h"

namespace
{
int Usage()
{
    fprintf(stderr,
            "usage: kavra-serialized-file dump <file> [--offset N] [--no-trees] [--no-objects] [--elements N]\n"
            "Prints the header, metadata, type trees, external references and each object's fields.\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || strcmp(argv[1], "dump") != 0)
        return Usage();
    SerializedFileDumpOptions options;
    for (int i = 3; i < argc; ++i)
    {
        if (strcmp(argv[i], "--offset") == 0 && i + 1 < argc)
            options.baseOffset = (uint32_t)strtoul(argv[++i], nullptr, 0);
        else if (strcmp(argv[i], "--elements") == 0 && i + 1 < argc)
            options.maxArrayElements = (int32_t)strtol(argv[++i], nullptr, 0);
        else if (strcmp(argv[i], "--no-trees") == 0)
            options.printTypeTrees = false;
        else if (strcmp(argv[i], "--no-objects") == 0)
            options.printObjects = false;
        else
            return Usage();
    }
    InitializeMainThreadID();
    InitializeMemory();
    ExecuteInitializations();
    Object::InitializeAllClasses();
    // Objects of files without type trees are shown through the registered class's own layout.
    options.classLayout = [](int32_t classID, TypeTree& tree) {
        const Object::ClassRecord* record = Object::ClassIDToClassRecord(classID);
        if (record == nullptr || record->factory == nullptr || record->isAbstract)
            return false;
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return false;
        GenerateTypeTree(*object, tree, 0);
        DeleteObjectInternal(object);
        return true;
    };
    std::string text;
    const bool opened = DumpSerializedFile(argv[2], text, options);
    fwrite(text.data(), 1, text.size(), stdout);
    Object::CleanupAllClasses();
    ExecuteCleanup();
    return opened ? 0 : 1;
}
