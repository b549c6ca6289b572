#pragma once
// Transfer instruction flags and field meta flags. Their values are part of the stored format and
// of the contract with every class's Transfer function: never renumber them.
#include <cstdint>

namespace TransferInstructionFlags
{
enum : uint32_t
{
    kNone = 0,
    // References are file-relative: (file ID, path ID) in the stream, instance IDs in memory.
    kReadWriteFromSerializedFile = 0x1,
    // The data was written by 3.5.0f5; meshes read their older layout.
    kLoadOldMeshLayout = 0x80,
    // Set on every read from a serialized file; carried only.
    kSerializedFileRead = 0x100,
    // Stored multi-byte values are in the other byte order.
    kSwapEndianess = 0x200,
    // Building the current tree of an object that is being read; carried only.
    kBuildingCurrentTypeTree = 0x2000,
    // Copying run-time state into another object: ownership and hierarchy links are skipped.
    kIsCloningObject = 0x4000,
    // The object is read on the loading thread.
    kThreadedSerialization = 0x800000,
    // A file option; carried only.
    kSerializedFileOption = 0x1000000,
    // The reference walk of unloading unused assets; carried only.
    kUnloadDependencyTracking = 0x2000000,
};
}

namespace MetaFlag
{
enum : uint32_t
{
    None = 0,
    // A reference with this bit is followed when dependencies are collected.
    CollectDependency = 0x40,
    // A "UInt8" that holds a boolean.
    ByteIsBool = 0x100,
    // The stream position is rounded up to a multiple of 4 after this field.
    AlignAfter = 0x4000,
    // Something inside this node aligns: its byte size cannot be used to skip or seek.
    ChildAligns = 0x8000,
    // Marks the node of a small vector-like record; it stays on that node only.
    VectorRecord = 0x200000,
    // Animation binding of script fields leaves this node alone.
    NotAnimatable = 0x800000,
};
}
