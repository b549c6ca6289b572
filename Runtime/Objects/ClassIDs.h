#pragma once
// Class IDs of the engine classes, as stored in data files, and the fixed table that gives each its
// name, base and abstractness.
#include <cstdint>

enum ClassIDType : int32_t
{
#define KAVRA_CLASS(id, name, baseID, abstract) ClassID_##name = id,
#include "Runtime/Objects/ClassIDList.h"
#undef KAVRA_CLASS
};

// Every class ID lies in [0, kClassIDCount).
constexpr int32_t kClassIDCount = 235;

// The fixed base of an engine class ID (-1 for the root and for IDs that name no engine class).
constexpr int32_t GetEngineBaseClassID(int32_t classID)
{
    switch (classID)
    {
#define KAVRA_CLASS(id, name, baseID, abstract) \
    case id: \
        return baseID;
#include "Runtime/Objects/ClassIDList.h"
#undef KAVRA_CLASS
    default:
        return -1;
    }
}

constexpr bool IsAbstractEngineClass(int32_t classID)
{
    switch (classID)
    {
#define KAVRA_CLASS(id, name, baseID, abstract) \
    case id: \
        return abstract;
#include "Runtime/Objects/ClassIDList.h"
#undef KAVRA_CLASS
    default:
        return false;
    }
}

struct EngineClassInfo
{
    int32_t classID;
    const char* name;
    int32_t baseClassID; // -1 for the root class
    bool isAbstract;
};

// The table entry of an engine class ID, or null for an ID that names no engine class.
const EngineClassInfo* GetEngineClassInfo(int32_t classID);
// All engine classes in ascending ID order.
const EngineClassInfo* GetEngineClassTable(int32_t& count);
