#pragma once
// The asset collector's view of loaded objects that the liveness marking step works on. The
// collector owns and fills it; the marking step only looks IDs up, marks and queues.
#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/SparseHashAllocator.h"
#include "Runtime/Objects/InstanceIDMap.h"

class Object;

// Instance ID -> index, with the instance-ID map's keys and hash.
typedef google::dense_hash_map<int32_t, int32_t, InstanceIDHash, std::equal_to<int32_t>,
                               SparseHashAllocator<std::pair<const int32_t, int32_t>, kMemSTL>>
    InstanceIDToIndexMap;

struct GarbageCollectorObjectEntry
{
    enum : uint32_t
    {
        kClassIDMask = (1u << 29) - 1,
        kReachableBit = 1u << 29,
        // Bits 30 and 31 are the collector's own.
    };

    Object* object;
    uint32_t bits; // class ID in the low 29 bits, the reachable mark in bit 29

    int32_t GetClassID() const { return (int32_t)(bits & kClassIDMask); }
    bool IsReachable() const { return (bits & kReachableBit) != 0; }
};

struct GarbageCollectorState
{
    GarbageCollectorState();

    // Instance ID -> object index. Index -1 means no object.
    InstanceIDToIndexMap idToIndex;
    // Optional: object indices addressed by positive instance IDs themselves; empty when unused.
    dynamic_array<int32_t> directTable;
    dynamic_array<GarbageCollectorObjectEntry> objects;
    // Indices whose references are still to be walked.
    dynamic_array<int32_t> pending;
};

// Marks the object with this ID reachable and queues it for walking, unless it is already marked
// or its class holds no references worth following. Unknown IDs and 0 are passed over.
void MarkReferencedObject(GarbageCollectorState& state, int32_t instanceID);
