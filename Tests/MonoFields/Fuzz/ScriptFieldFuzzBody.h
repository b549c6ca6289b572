#pragma once
// Reads arbitrary bytes as the stored fields of a script instance, through every reading kind.
// Byte 0 picks the script class, byte 1 how the rest is read: as the instance's fields by the
// direct reader, the byte-swapping reader or the converting reader (with the class's own tree), or
// as a serialized file whose script components are read into instances of the class (stored trees
// and all). Nothing may crash, hang or allocate without bound. Needs the script runtime started
// with a script runtime manager that has the tests' assembly (FieldScripts.dll) loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/FuzzSerializedObjects.h"
#include "Tools/SerializedFileWriter/StoredScriptBehaviour.h"

namespace ScriptFieldFuzz
{
// New classes go at the end, so that the seeds' first bytes keep naming their classes.
constexpr const char* kClasses[] = {"AllTypes", "Counts",  "Deep",     "Styled", "ChangedAfter",
                                    "Selection", "Empties", "Referrer", "Skinned"};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

enum ReadKind : uint8_t
{
    kDirect = 0,
    kSwapped = 1,
    kConverting = 2,
    kSerializedFile = 3,
    kReadKindCount = 4,
};

// A script component as a serialized file holds it, read into a given instance.
struct ScriptComponentTarget
{
    StoredBehaviourPart behaviour;
    MonoObject* instance;
    MonoClass* klass;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        behaviour.Transfer(transfer);
        TransferScriptInstance(instance, klass, transfer);
    }
    void TransferEntry(DirectReader& transfer) { Fields(transfer); }
    void TransferEntry(DirectReaderSwapped& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
    void TransferEntry(ConvertingReader& transfer)
    {
        if (transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0) == kNotFound)
            return;
        Fields(transfer);
        transfer.EndTransfer();
    }
    bool IsTypeTreePerInstance() const { return true; }
    void Reset() {}
};

inline MonoObject* NewInstance(MonoClass* klass)
{
    MonoObject* instance = CreateScriptingObjectOfClass(klass);
    CallDefaultConstructor(instance);
    return instance;
}

inline void ReadFile(MonoClass* klass, const uint8_t* data, size_t size)
{
    SerializedFileBlocks blocks(data, size);
    SerializedFile file;
    if (!file.InitializeRead("fuzz", blocks.blocks.data(), blocks.blocks.size(), (uint32_t)blocks.bytes.size(), 0, 0))
        return;
    for (const ObjectInfo& info : file.GetObjects())
    {
        if (info.classID != kMonoBehaviourClassID)
            continue;
        ScriptComponentTarget target{StoredBehaviourPart(), NewInstance(klass), klass};
        file.ReadObjectData(info, target, info.classID, "MonoBehaviour", (int32_t)sizeof(target), false);
    }
}

inline int FuzzScriptFieldInput(const uint8_t* data, size_t size)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (size < 2 || manager == nullptr)
        return 0;
    MonoClass* klass = manager->FindClass("FieldTests", kClasses[data[0] % kClassCount]);
    if (klass == nullptr)
        return 0;
    const uint8_t kind = data[1] % kReadKindCount;
    data += 2;
    size -= 2;
    if (kind == kSerializedFile)
    {
        ReadFile(klass, data, size);
        return 0;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader source(bytes);
    MonoObject* instance = NewInstance(klass);
    if (kind == kDirect)
    {
        DirectReader reader(0);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        TransferScriptInstance(instance, klass, reader);
        reader.GetCachedReader().End();
    }
    else if (kind == kSwapped)
    {
        DirectReaderSwapped reader(TransferInstructionFlags::kSwapEndianess);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        TransferScriptInstance(instance, klass, reader);
        reader.GetCachedReader().End();
    }
    else
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptInstance(nullptr, klass, builder);
        builder.EndTransfer();
        ConvertingReader reader;
        reader.Init(&tree, 0, (int64_t)bytes.size(), 0).InitRead(source, 0, bytes.size());
        if (reader.BeginTransfer("Base", "MonoBehaviour", nullptr, 0) != kNotFound)
        {
            TransferScriptInstance(instance, klass, reader);
            reader.EndTransfer();
        }
        reader.GetCachedReader().End();
    }
    return 0;
}
} // namespace ScriptFieldFuzz
