/*
 * Moves an object's state through a byte buffer and gathers the objects it depends on, in both
 * cases by running the object's own TransferEntry with a different kind of transfer.
 * CopySerialized first checks that source and destination agree on their layout, then chains the
 * write half and the read half with equal flags, because the bytes carry no description of
 * themselves. The collecting functions share one set of instance IDs that is both the result and
 * the record of what has been visited.
 */
#include "Runtime/Serialization/SerializedCopy.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeUtility.h"

void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    // The check at the end compares the writer's position with the whole buffer size, so bytes
    // from an earlier use must not remain.
    buffer.clear();
    MemoryCacheWriter sink(buffer);
    DirectWriter writer(flags, DirectWriter::kNoTargetPlatform);
    writer.GetCachedWriter().InitWrite(sink);
    object.TransferEntry(writer);
    const size_t position = writer.GetCachedWriter().GetPosition();
    if (!writer.GetCachedWriter().CompleteWriting() || position != buffer.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags)
{
    // The reader never writes through the source; the memory reader takes a mutable array.
    MemoryCacheReader source(const_cast<dynamic_array<uint8_t>&>(buffer));
    DirectReader reader(flags);
    reader.GetCachedReader().InitRead(source, 0, buffer.size());
    object.TransferEntry(reader);
    const bool overrun = reader.GetCachedReader().IsOutOfBounds();
    const size_t end = reader.GetCachedReader().End();
    // Only running past the end is an error; stopping short of it is accepted. By now the object
    // is already filled, and nothing is rolled back.
    if (overrun || end > buffer.size())
        ErrorString("Error while reading serialized data.");
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    // With per-instance layouts an equal class ID does not prove an equal layout, so both trees
    // are built with the flags of the copy itself and compared.
    if (source.IsTypeTreePerInstance())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTree(source, sourceTree, TransferInstructionFlags::kIsCloningObject);
        GenerateTypeTree(destination, destinationTree, TransferInstructionFlags::kIsCloningObject);
        if (!TypeTreeIsEqual(sourceTree, destinationTree))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteObjectToVector(source, buffer, TransferInstructionFlags::kIsCloningObject);
    ReadObjectFromVector(destination, buffer, TransferInstructionFlags::kIsCloningObject);
    destination.PostLoad(kPostLoadCreated);
}

int32_t ReferenceCollector::Remap(int32_t instanceID, uint32_t metaFlags)
{
    // ID 0 refers to nothing. Every path returns the ID it was given, so the walk never changes a
    // reference.
    if ((metaFlags & MetaFlag::CollectDependency) == 0 || instanceID == 0)
        return instanceID;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return instanceID;
    // The ID is recorded before the object is walked. With A pointing to B and B back to A, the
    // second visit to A finds its ID in the set and returns; inserting after the walk would
    // recurse without end.
    if (!m_Result->insert(instanceID).second)
        return instanceID;
    ReferenceRemapTransfer transfer(0, false, this);
    object->TransferEntry(transfer);
    return instanceID;
}

void CollectReferencedInstanceIDs(Object& object, std::set<int32_t>& result)
{
    ReferenceCollector collector(result);
    // The starting object is passed in as if it were a reference, with the flag Remap asks for, so
    // its own ID lands in the result too.
    collector.Remap(object.GetInstanceID(), MetaFlag::CollectDependency);
}

void CollectReferencedObjects(Object& object, std::vector<Object*>& result)
{
    std::set<int32_t> ids;
    CollectReferencedInstanceIDs(object, ids);
    // The set iterates in ascending ID order, and found objects are appended to whatever result
    // already holds.
    for (int32_t id : ids)
    {
        Object* found = Object::IDToPointer(id);
        if (found != nullptr)
            result.push_back(found);
    }
}
