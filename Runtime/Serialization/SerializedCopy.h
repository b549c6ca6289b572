#pragma once
// Copies the serialized state of one object into another of the same class through a byte buffer,
// offers the two halves on their own, and collects every object an object depends on.
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

class Object;

// The destination receives the source's serialized state and then PostLoad with mode 4; classes
// (or, for per-instance layouts, type trees) that differ are an error and nothing is copied.
void CopySerialized(Object& source, Object& destination);
// The object's bytes as the direct writer writes them, native order, no header.
void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& buffer, uint32_t flags);
void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags);

// Follows references that carry MetaFlag::CollectDependency and records every object reached.
class ReferenceCollector : public ReferenceRemapFunctor
{
public:
    explicit ReferenceCollector(std::set<int32_t>& result) : m_Result(&result) {}
    int32_t Remap(int32_t instanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>* m_Result;
};

// The object and everything it depends on; each object is walked once, so cycles end.
void CollectReferencedInstanceIDs(Object& object, std::set<int32_t>& result);
void CollectReferencedObjects(Object& object, std::vector<Object*>& result);
