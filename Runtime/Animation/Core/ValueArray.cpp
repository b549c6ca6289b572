/*
 * Builds, checks, copies and frees flat value arrays, which keep one storage array per kind of
 * value, together with the constants that describe them and the masks that select slots in them. A
 * constant lists entries, each with a type code and a slot number inside that type's storage.
 * Counting the entries per type gives the array sizes, so a value array and a mask made from the
 * same constant agree on their slots. Whole-array copies and mask operations work slot by slot and
 * stop at the shorter side. Scatter and gather go through the entries of two constants, so they
 * can join arrays with different layouts.
 */
#include "Runtime/Animation/Core/ValueArray.h"

#include "Runtime/Foundation/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
// Slot counts of a constant per storage kind.
struct ValueSlotCounts
{
    uint32_t boolCount = 0;
    uint32_t intCount = 0;
    uint32_t floatCount = 0;
    uint32_t positionCount = 0;
    uint32_t quaternionCount = 0;
    uint32_t scaleCount = 0;

    // The counter of a type code; null for codes without storage.
    uint32_t* Counter(uint32_t type)
    {
        // Triggers are stored as bools, so both codes share one counter and one run of slot
        // numbers: the types bool, trigger, bool get slots 0, 1 and 2.
        switch (type)
        {
            case kFloatType: return &floatCount;
            case kIntType: return &intCount;
            case kBoolType:
            case kTriggerType: return &boolCount;
            case kPositionType: return &positionCount;
            case kQuaternionType: return &quaternionCount;
            case kScaleType: return &scaleCount;
            default: return nullptr;
        }
    }
};

// Sizes come from the number of entries of each type, not from the slot numbers they hold. The
// types float, float, trigger, bool give floatCount 2 and boolCount 2. The entries are read
// without a null check, so a constant with a nonzero count must have its array.
ValueSlotCounts CountValueSlots(const ValueArrayConstant& constant)
{
    ValueSlotCounts counts;
    const ValueConstant* entries = constant.m_ValueArray.Get();
    // An entry whose code has no storage adds to no counter and so takes up no slot.
    for (uint32_t i = 0; i < constant.m_Count; ++i)
        if (uint32_t* counter = counts.Counter(entries[i].m_Type))
            ++*counter;
    return counts;
}

// Sets up one storage array of a new record. Both slots and count refer to fields of that record,
// and the same initial value goes into each slot.
template<typename T>
void FillValueSlots(OffsetPtr<T>& slots, uint32_t& count, uint32_t wanted, size_t align, const T& initial,
                    AnimationAllocator& allocator)
{
    count = wanted;
    T* data = AllocateAnimationArray<T>(allocator, wanted, align);
    slots = data;
    // The allocator can give back null, and std::fill would then write through it.
    if (data != nullptr)
        std::fill(data, data + wanted, initial);
}

// Copies slots by position, up to the shorter of the two arrays. With 5 source and 3 destination
// slots, slots 0 to 2 are copied; the other way round, destination slots 3 and 4 keep their
// values.
template<typename T>
void CopyLeadingSlots(const OffsetPtr<T>& source, uint32_t sourceCount, const OffsetPtr<T>& destination,
                      uint32_t destinationCount)
{
    const uint32_t n = std::min(sourceCount, destinationCount);
    // An array without slots may have a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n != 0)
        std::memcpy(static_cast<void*>(destination.Get()), source.Get(), n * sizeof(T));
}

// Like CopyLeadingSlots, but a slot is copied only where its flag is set; the others keep the
// destination's value. The flag count limits the range too, so slots past the end of the mask are
// left alone.
template<typename T>
void CopyMaskedSlots(const OffsetPtr<T>& source, uint32_t sourceCount, const OffsetPtr<T>& destination,
                     uint32_t destinationCount, const OffsetPtr<bool>& flags, uint32_t flagCount)
{
    const uint32_t n = std::min(std::min(sourceCount, destinationCount), flagCount);
    const T* from = source.Get();
    T* to = destination.Get();
    const bool* set = flags.Get();
    for (uint32_t i = 0; i < n; ++i)
        if (set[i])
            to[i] = from[i];
}

// Copies between two independent slot numbers. If either lies outside its array, nothing is
// written and the result is false.
template<typename T>
bool CopyOneSlot(const OffsetPtr<T>& source, uint32_t sourceCount, uint32_t sourceIndex, const OffsetPtr<T>& destination,
                 uint32_t destinationCount, uint32_t destinationIndex)
{
    if (sourceIndex >= sourceCount || destinationIndex >= destinationCount)
        return false;
    destination[destinationIndex] = source[sourceIndex];
    return true;
}

// Destination slot := source slot, for two entries of the same type code.
void CopyValueSlot(uint32_t type, const ValueArray& source, uint32_t sourceIndex, ValueArray& destination,
                   uint32_t destinationIndex)
{
    // The result of CopyOneSlot is not used here, so a slot number out of range skips that value
    // without a message. One type code picks the arrays on both sides, which is why callers
    // compare the types of the two entries first.
    switch (type)
    {
        case kFloatType:
            CopyOneSlot(source.m_FloatValues, source.m_FloatCount, sourceIndex, destination.m_FloatValues,
                        destination.m_FloatCount, destinationIndex);
            break;
        case kIntType:
            CopyOneSlot(source.m_IntValues, source.m_IntCount, sourceIndex, destination.m_IntValues,
                        destination.m_IntCount, destinationIndex);
            break;
        case kBoolType:
        case kTriggerType:
            CopyOneSlot(source.m_BoolValues, source.m_BoolCount, sourceIndex, destination.m_BoolValues,
                        destination.m_BoolCount, destinationIndex);
            break;
        case kPositionType:
            CopyOneSlot(source.m_PositionValues, source.m_PositionCount, sourceIndex, destination.m_PositionValues,
                        destination.m_PositionCount, destinationIndex);
            break;
        case kQuaternionType:
            CopyOneSlot(source.m_QuaternionValues, source.m_QuaternionCount, sourceIndex,
                        destination.m_QuaternionValues, destination.m_QuaternionCount, destinationIndex);
            break;
        case kScaleType:
            CopyOneSlot(source.m_ScaleValues, source.m_ScaleCount, sourceIndex, destination.m_ScaleValues,
                        destination.m_ScaleCount, destinationIndex);
            break;
        default: break;
    }
}

// A template, not a function pointer: the masks' arrays are a few flags each, and the calls cost more
// than the fills.
template<typename Apply>
void ForEachMaskArray(ValueArrayMask& mask, Apply apply)
{
    // The bool array is not visited: CreateValueArrayMask gives masks no flags for bools and
    // triggers.
    apply(mask.m_IntValues.Get(), mask.m_IntCount);
    apply(mask.m_FloatValues.Get(), mask.m_FloatCount);
    apply(mask.m_PositionValues.Get(), mask.m_PositionCount);
    apply(mask.m_QuaternionValues.Get(), mask.m_QuaternionCount);
    apply(mask.m_ScaleValues.Get(), mask.m_ScaleCount);
}

// Gives each destination flag the result of combine(destination flag, source flag), kind by kind
// and without the bools. Flags past the shorter mask stay as they were, whatever the operation:
// And with a 3-flag source leaves flags 3 and 4 of a 5-flag destination unchanged.
template<typename Combine>
void CombineMasks(ValueArrayMask& destination, const ValueArrayMask& source, Combine combine)
{
    auto one = [&](const OffsetPtr<bool>& to, uint32_t toCount, const OffsetPtr<bool>& from, uint32_t fromCount) {
        const uint32_t n = std::min(toCount, fromCount);
        bool* d = to.Get();
        const bool* s = from.Get();
        for (uint32_t i = 0; i < n; ++i)
            d[i] = combine(d[i], s[i]);
    };
    one(destination.m_IntValues, destination.m_IntCount, source.m_IntValues, source.m_IntCount);
    one(destination.m_FloatValues, destination.m_FloatCount, source.m_FloatValues, source.m_FloatCount);
    one(destination.m_PositionValues, destination.m_PositionCount, source.m_PositionValues, source.m_PositionCount);
    one(destination.m_QuaternionValues, destination.m_QuaternionCount, source.m_QuaternionValues,
        source.m_QuaternionCount);
    one(destination.m_ScaleValues, destination.m_ScaleCount, source.m_ScaleValues, source.m_ScaleCount);
}

// Used for the text of error messages. Here bool and trigger have separate names, although they
// share storage.
const char* ValueTypeName(uint32_t type)
{
    switch (type)
    {
        case kFloatType: return "float";
        case kIntType: return "integer";
        case kBoolType: return "bool";
        case kPositionType: return "position";
        case kQuaternionType: return "quaternion";
        case kScaleType: return "scale";
        case kTriggerType: return "trigger";
        default: return "unknown";
    }
}
}

bool IsStoredValueType(uint32_t type)
{
    // A type counts as stored exactly when it has a slot counter, so the switch in Counter is the
    // one place that decides this. The temporary's address is only compared with null.
    return ValueSlotCounts().Counter(type) != nullptr;
}

// Linear search by id. The result is the position of the entry in the constant, not its storage
// slot; the slot is that entry's m_Index. If an id occurs twice, the first entry wins. A null
// constant gives -1, the same as an id that is not found.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (entries[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

namespace
{
// Makes a constant whose entries are still to be filled in by the caller.
ValueArrayConstant* NewValueArrayConstant(uint32_t count, AnimationAllocator& allocator)
{
    ValueArrayConstant* constant = AllocateAnimationRecord<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_Count = count;
    ValueConstant* entries = AllocateAnimationArray<ValueConstant>(allocator, count);
    constant->m_ValueArray = entries;
    // Without an entry array the count drops to 0. Callers therefore loop up to m_Count and not up
    // to the count they asked for, or they would write through null.
    if (entries == nullptr)
        constant->m_Count = 0;
    return constant;
}
}

// Numbers the slots per storage kind in entry order: the types float, int, float get slots 0, 0
// and 1. The first two fields of each entry are set to zero.
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, AnimationAllocator& allocator)
{
    ValueArrayConstant* constant = NewValueArrayConstant(count, allocator);
    if (constant == nullptr)
        return nullptr;
    ValueSlotCounts next;
    ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        uint32_t* counter = next.Counter(types[i]);
        // The post-increment hands out the current counter value as the slot and leaves the next
        // free one behind. Codes without storage get slot 0, which the copy functions do not use
        // because they skip such types.
        entries[i] = ValueConstant{0, 0, types[i], counter != nullptr ? (*counter)++ : 0};
    }
    return constant;
}

// With a single type the slot number is simply the entry's index, so no counters are needed.
ValueArrayConstant* CreateUniformValueArrayConstant(uint32_t type, uint32_t count, AnimationAllocator& allocator)
{
    ValueArrayConstant* constant = NewValueArrayConstant(count, allocator);
    if (constant == nullptr)
        return nullptr;
    ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        entries[i] = ValueConstant{0, 0, type, i};
    return constant;
}

// Copies the first n entries, or the whole list if n is larger. Slot numbers are taken over
// unchanged. For a source from CreateValueArrayConstant they still fit the shorter list, because
// slots were given out in entry order: the first two of float, int, float keep slots 0 and 0.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t n, AnimationAllocator& allocator)
{
    n = std::min(n, source.m_Count);
    ValueArrayConstant* constant = NewValueArrayConstant(n, allocator);
    if (constant == nullptr)
        return nullptr;
    if (constant->m_Count != 0)
        std::memcpy(constant->m_ValueArray.Get(), source.m_ValueArray.Get(), constant->m_Count * sizeof(ValueConstant));
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, AnimationAllocator& allocator)
{
    if (constant == nullptr)
        return;
    // The entry array is reached through the record, so it has to be freed before the record.
    AnimationAllocator::DeallocateIfNotNull(constant->m_ValueArray.Get(), allocator);
    allocator.Deallocate(constant);
}

// Checks that each stored entry's slot lies below the number of entries of its type, which is the
// size CreateValueArray gives that storage. Two float entries with slots 0 and 2 fail, since 2 is
// not below the limit of 2. The first bad entry is reported and ends the check.
bool ValidateValueArrayConstant(const ValueArrayConstant& constant, const char* objectName, int32_t instanceID)
{
    const char* name = objectName != nullptr ? objectName : "";
    // This test must come before CountValueSlots, which reads the entries.
    if (constant.m_Count != 0 && constant.m_ValueArray.IsNull())
    {
        ErrorStringObjectFormat(instanceID, "The value array constant of '%s' lists %u values but holds none.", name,
                                constant.m_Count);
        return false;
    }
    ValueSlotCounts limits = CountValueSlots(constant);
    const ValueConstant* entries = constant.m_ValueArray.Get();
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        const ValueConstant& entry = entries[i];
        const uint32_t* limit = limits.Counter(entry.m_Type);
        // Entries with a code without storage have no limit, and their slot number is not checked.
        if (limit != nullptr && entry.m_Index >= *limit)
        {
            ErrorStringObjectFormat(instanceID,
                                    "The value array constant of '%s' is damaged: value %u (%s) has slot %u, but "
                                    "there are only %u %s slots.",
                                    name, i, ValueTypeName(entry.m_Type), entry.m_Index, *limit,
                                    ValueTypeName(entry.m_Type));
            return false;
        }
    }
    return true;
}

// Allocates one slot per stored entry and fills in neutral values, so that a value nobody writes
// has no effect as a transform: zero position, identity quaternion (0, 0, 0, 1) and scale 1.
// Bools, integers and floats start at false and zero.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, AnimationAllocator& allocator)
{
    ValueArray* values = AllocateAnimationRecord<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    const ValueSlotCounts counts = CountValueSlots(constant);
    FillValueSlots(values->m_BoolValues, values->m_BoolCount, counts.boolCount, 1, false, allocator);
    FillValueSlots(values->m_IntValues, values->m_IntCount, counts.intCount, 4, int32_t(0), allocator);
    FillValueSlots(values->m_FloatValues, values->m_FloatCount, counts.floatCount, 4, 0.0f, allocator);
    FillValueSlots(values->m_PositionValues, values->m_PositionCount, counts.positionCount, 16,
                   float4(0.0f, 0.0f, 0.0f, 0.0f), allocator);
    FillValueSlots(values->m_QuaternionValues, values->m_QuaternionCount, counts.quaternionCount, 16,
                   float4(0.0f, 0.0f, 0.0f, 1.0f), allocator);
    FillValueSlots(values->m_ScaleValues, values->m_ScaleCount, counts.scaleCount, 16, float4(1.0f, 1.0f, 1.0f, 1.0f),
                   allocator);
    return values;
}

void DestroyValueArray(ValueArray* values, AnimationAllocator& allocator)
{
    if (values == nullptr)
        return;
    AnimationAllocator::DeallocateIfNotNull(values->m_BoolValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(values->m_IntValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(values->m_FloatValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(values->m_PositionValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(values->m_QuaternionValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(values->m_ScaleValues.Get(), allocator);
    allocator.Deallocate(values);
}

// Makes one flag per storage slot, not per entry, so flags are found through an entry's m_Index. A
// new mask selects nothing.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, AnimationAllocator& allocator)
{
    ValueArrayMask* mask = AllocateAnimationRecord<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    const ValueSlotCounts counts = CountValueSlots(constant);
    // Bool and trigger entries of the constant get no flags, so masked copies never carry those
    // values over.
    mask->m_BoolCount = 0;
    FillValueSlots(mask->m_IntValues, mask->m_IntCount, counts.intCount, 1, false, allocator);
    FillValueSlots(mask->m_FloatValues, mask->m_FloatCount, counts.floatCount, 1, false, allocator);
    FillValueSlots(mask->m_PositionValues, mask->m_PositionCount, counts.positionCount, 1, false, allocator);
    FillValueSlots(mask->m_QuaternionValues, mask->m_QuaternionCount, counts.quaternionCount, 1, false, allocator);
    FillValueSlots(mask->m_ScaleValues, mask->m_ScaleCount, counts.scaleCount, 1, false, allocator);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, AnimationAllocator& allocator)
{
    if (mask == nullptr)
        return;
    // CreateValueArrayMask does not assign this pointer, so the call depends on it being null in a
    // new record.
    AnimationAllocator::DeallocateIfNotNull(mask->m_BoolValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(mask->m_IntValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(mask->m_FloatValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(mask->m_PositionValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(mask->m_QuaternionValues.Get(), allocator);
    AnimationAllocator::DeallocateIfNotNull(mask->m_ScaleValues.Get(), allocator);
    allocator.Deallocate(mask);
}

void ValueArrayMaskSet(ValueArrayMask& mask, bool flag)
{
    if (flag)
        ForEachMaskArray(mask, [](bool* flags, uint32_t count) { std::fill(flags, flags + count, true); });
    else
        ForEachMaskArray(mask, [](bool* flags, uint32_t count) { std::fill(flags, flags + count, false); });
}

// Takes over the source's flags by ignoring the old destination flag. Where the source is shorter,
// the remaining destination flags are kept, not cleared.
void ValueArrayMaskCopy(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool, bool s) { return s; });
}

void ValueArrayMaskInvert(ValueArrayMask& mask)
{
    ForEachMaskArray(mask, [](bool* flags, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = !flags[i];
    });
}

void ValueArrayMaskAnd(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool d, bool s) { return d && s; });
}

void ValueArrayMaskOr(ValueArrayMask& destination, const ValueArrayMask& source)
{
    CombineMasks(destination, source, [](bool d, bool s) { return d || s; });
}

// Matches slots by number within each kind and looks at neither ids nor entries. The result makes
// sense when the leading slots of both arrays stand for the same values; for different layouts use
// ValueArrayScatter or ValueArrayGather.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyLeadingSlots(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
    CopyLeadingSlots(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    CopyLeadingSlots(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyLeadingSlots(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                     destination.m_PositionCount);
    CopyLeadingSlots(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                     destination.m_QuaternionCount);
    CopyLeadingSlots(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
}

// Bools and triggers are left out, because masks hold no flags for them; the destination keeps its
// own.
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMaskedSlots(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount,
                    mask.m_IntValues, mask.m_IntCount);
    CopyMaskedSlots(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount,
                    mask.m_FloatValues, mask.m_FloatCount);
    CopyMaskedSlots(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues,
                    destination.m_PositionCount, mask.m_PositionValues, mask.m_PositionCount);
    CopyMaskedSlots(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
                    destination.m_QuaternionCount, mask.m_QuaternionValues, mask.m_QuaternionCount);
    CopyMaskedSlots(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount,
                    mask.m_ScaleValues, mask.m_ScaleCount);
}

// The map has one element per source entry and names the destination entry to write, with a
// negative number for none. If map[0] is 2, source entry 0 has slot 0 and destination entry 2 has
// slot 1, then slot 0 is copied to slot 1 of that type. When two source entries name the same
// destination, the later one wins.
void ValueArrayScatter(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                       const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant.m_ValueArray.Get();
    const ValueConstant* to = destinationConstant.m_ValueArray.Get();
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        // The range tests must come before to[j] is read. Types have to match exactly, so a bool
        // is not copied to a trigger even though both lie in the bool storage.
        if (j < 0 || static_cast<uint32_t>(j) >= destinationConstant.m_Count || to[j].m_Type != from[i].m_Type)
            continue;
        CopyValueSlot(from[i].m_Type, source, from[i].m_Index, destination, to[j].m_Index);
    }
}

// The reverse of scatter: the map has one element per destination entry and names the source entry
// to read. One source value can therefore feed several destinations. Entries with a negative or
// out-of-range index, or with a different type, keep their old value.
void ValueArrayGather(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                      const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant.m_ValueArray.Get();
    const ValueConstant* to = destinationConstant.m_ValueArray.Get();
    for (uint32_t j = 0; j < destinationConstant.m_Count; ++j)
    {
        const int32_t i = map[j];
        if (i < 0 || static_cast<uint32_t>(i) >= sourceConstant.m_Count || from[i].m_Type != to[j].m_Type)
            continue;
        CopyValueSlot(to[j].m_Type, source, from[i].m_Index, destination, to[j].m_Index);
    }
}
