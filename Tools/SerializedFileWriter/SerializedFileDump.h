#pragma once
// A readable text form of a serialized file: header, metadata, type trees, external references and
// every object's fields, read through the stored type tree of the object's type. A file that cannot
// be opened is explained: the header as far as it can be read and the reason for the refusal.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "Runtime/Serialization/TypeTree.h"

struct SerializedFileDumpOptions
{
    uint32_t baseOffset = 0;
    // Array elements printed per array; the rest are counted only.
    int32_t maxArrayElements = 32;
    bool printTypeTrees = true;
    bool printObjects = true;
    // The layout of a class as the running engine stores it, for objects of files without type
    // trees; false when the class is unknown. The tool asks the class registry.
    std::function<bool(int32_t classID, TypeTree& tree)> classLayout;
};

// False when the file could not be opened (out then says why).
bool DumpSerializedFile(const std::string& path, std::string& out,
                        const SerializedFileDumpOptions& options = SerializedFileDumpOptions());

// The fields of one object's bytes through a tree; false when the bytes do not match it.
// sourcePosition is where the bytes lie in their data source: fields align to 4 counted from there.
bool DumpObjectFields(const TypeTree& tree, const uint8_t* bytes, size_t size, size_t sourcePosition, bool swapEndian,
                      std::string& out, int32_t maxArrayElements = 32, int depth = 1);

// The command line of kavra-serialized-file, after the process's memory and initialisers are set up:
//   dump <file> [--offset N] [--no-trees] [--no-objects] [--elements N]
//   --help
// Starts the engine's classes, so that objects of files without type trees show through their
// class's layout, and writes the text to out. Returns the exit code: 0 (--help writes the usage to
// out), 1 when the file cannot be opened, 2 for a bad command line (the usage goes to stderr).
int RunSerializedFileTool(int argc, char** argv, FILE* out);
