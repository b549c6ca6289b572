#pragma once
// Named animation values: a shared constant lists each value once (name hash, kind, slot), a value
// array holds the numbers in six typed arrays, a mask picks slots. Constants come from files and are
// checked once by ValidateValueArrayConstant; every operation below trusts a checked constant and the
// records built from it.
#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/Float4.h"
#include "Runtime/Animation/Core/OffsetPtr.h"

#include <cstdint>

// Value type codes; any other code has no storage and is skipped everywhere.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9, // stored with the bools, in the same slot numbering
};

struct ValueConstant
{
    uint32_t m_ID;     // name hash
    uint32_t m_TypeID; // hash of the kind of attribute animated (transform components: "PositionX" .. "ScaleZ")
    uint32_t m_Type;   // ValueType
    uint32_t m_Index;  // slot in the array of its type
};
static_assert(sizeof(ValueConstant) == 16, "the stored form of an entry is four 32-bit words");

struct ValueArrayConstant
{
    uint32_t m_Count;
    OffsetPtr<ValueConstant> m_ValueArray;
};

struct ValueArray
{
    uint32_t m_BoolCount;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<float4> m_ScaleValues;
};

// One flag per slot; masks have no bool flags (m_BoolCount 0).
struct ValueArrayMask
{
    uint32_t m_BoolCount;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount;
    OffsetPtr<bool> m_IntValues;
    uint32_t m_FloatCount;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_PositionCount;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<bool> m_ScaleValues;
};

// True for the codes that have a slot.
bool IsStoredValueType(uint32_t type);

// Index of the first entry with the id; -1 when none or when the constant is null.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// count entries of the given types, slots numbered densely per storage kind from 0.
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, AnimationAllocator& allocator);
// count entries of one type, each entry's slot its own position.
ValueArrayConstant* CreateUniformValueArrayConstant(uint32_t type, uint32_t count, AnimationAllocator& allocator);
// The first n entries of source (n is cut to the source's count).
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t n, AnimationAllocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, AnimationAllocator& allocator);

// Checks a constant read from a file before anything uses it: its entries are present and every
// stored entry's slot lies inside the array its kind gets. A failing constant is reported as an
// error naming the object that carries it and must not be used.
bool ValidateValueArrayConstant(const ValueArrayConstant& constant, const char* objectName, int32_t instanceID);

// One slot per stored entry: quaternions (0, 0, 0, 1), scales (1, 1, 1, 1), everything else zero.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, AnimationAllocator& allocator);
void DestroyValueArray(ValueArray* values, AnimationAllocator& allocator);

// One flag per integer, float, position, quaternion and scale entry, all false.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, AnimationAllocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, AnimationAllocator& allocator);

void ValueArrayMaskSet(ValueArrayMask& mask, bool flag);
void ValueArrayMaskCopy(ValueArrayMask& destination, const ValueArrayMask& source);
void ValueArrayMaskInvert(ValueArrayMask& mask);
void ValueArrayMaskAnd(ValueArrayMask& destination, const ValueArrayMask& source);
void ValueArrayMaskOr(ValueArrayMask& destination, const ValueArrayMask& source);

// The leading min(source, destination) slots of each of the six arrays.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
// Every slot whose mask flag is set (bools have no flags and are not copied).
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// For each source entry i with map[i] != -1 naming a destination entry of the same type code:
// that destination slot := source slot of i. map has one entry per source entry.
void ValueArrayScatter(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                       const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
// For each destination entry j with map[j] != -1 naming a source entry of the same type code:
// destination slot of j := that source slot. map has one entry per destination entry.
void ValueArrayGather(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                      const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
