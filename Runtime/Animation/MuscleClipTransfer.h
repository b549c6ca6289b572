/*
 * Moves a ClipMuscleConstant between its in-memory blob and its stored form, with one set of
 * templates for reading and writing. ClipMuscleConstantField leads the walk and hands nested
 * records to small field wrappers that refer to the live record, while math values and array
 * elements pass through plain mirror structs. On reading, arrays and pointed-to records get their
 * storage from the transfer's user data, which must be an AnimationAllocator and, for the direct
 * readers, a BlobTransferContext. The order of the transfer calls is part of the format, and the
 * clip has to be read before the value deltas that are checked against its curves.
 */
#pragma once
// The stored form of a muscle clip, for every transfer kind. The blob's records have no stored form
// of their own: small stored mirrors carry them through the transfers, and arrays pass through a
// scratch array that the reader's count checks bound before anything is taken from the clip's block
// allocator (the transfer's user data).
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/Clip.h"
#include "Runtime/Animation/Core/ClipMuscleConstant.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Serialization/CachedReader.h"

// Declared only to be named in the is_same_v tests below. Their definitions are needed just where
// a template is instantiated with them.
class ConvertingReader;
class DirectReader;
class DirectReaderSwapped;

// The user data of a blob's transfer: allocation through the asset's allocator, remembering the
// first fault the read found.
struct BlobTransferContext : AnimationAllocator
{
    // Only a reference to the target is kept, so the target must outlive this context.
    explicit BlobTransferContext(AnimationAllocator& target) : allocator(target) {}
    void* Allocate(size_t size, size_t align) override
    {
        void* memory = allocator.Allocate(size, align);
        // A null result for zero bytes is not a failure; only a refused request with a real size
        // is recorded.
        if (memory == nullptr && size != 0)
            Fail("no memory for its records");
        return memory;
    }
    void Deallocate(void* pointer) override { allocator.Deallocate(pointer); }
    void Fail(const char* why)
    {
        // Later faults are often consequences of the first, so the first reason is kept. The
        // pointer is stored without copying the text, so callers must pass strings that stay
        // alive, such as literals.
        if (failure == nullptr)
            failure = why;
    }

    AnimationAllocator& allocator;
    // Null means that no fault was found. Recording one does not stop the transfer, so this has to
    // be looked at once the read is over.
    const char* failure = nullptr;
};

namespace muscleclip
{
template<class TransferFunction>
AnimationAllocator& BlobAllocator(TransferFunction& transfer)
{
    // The void pointer carries no type, so nothing checks this cast: the user data must have been
    // set from an AnimationAllocator pointer.
    return *static_cast<AnimationAllocator*>(transfer.GetUserData());
}

// A reader that found nothing under the field's name leaves the field as it was.
template<class TransferFunction>
bool FieldWasRead(TransferFunction& transfer)
{
    // Only the converting reader can miss a field, since it looks fields up by name. For every
    // other transfer the answer is fixed at compile time.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
        return transfer.DidReadLastProperty();
    else
        return true;
}

// Gives float4, whose components are reached through accessors, four plain floats that a transfer
// can refer to.
struct StoredFloat4
{
    float x = 0, y = 0, z = 0, w = 0;
    StoredFloat4() = default;
    explicit StoredFloat4(const float4& v) : x(v.x()), y(v.y()), z(v.z()), w(v.w()) {}
    float4 Get() const { return float4(x, y, z, w); }

    // The stored type name is that of the live record and not of the mirror. The other mirrors and
    // field wrappers follow the same rule.
    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

struct StoredXform
{
    StoredFloat4 t, q, s;
    StoredXform() = default;
    explicit StoredXform(const xform& x) : t(x.t), q(x.q), s(x.s) {}
    // Rebuilds the transform in the constructor's order of t, q, s, which is also the stored
    // order.
    xform Get() const { return xform(t.Get(), q.Get(), s.Get()); }

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

struct StoredHumanGoal
{
    StoredXform m_X;
    float m_WeightT = 0, m_WeightR = 0;
    StoredHumanGoal() = default;
    explicit StoredHumanGoal(const HumanGoal& g) : m_X(g.m_X), m_WeightT(g.m_WeightT), m_WeightR(g.m_WeightR) {}
    // Fills an existing goal instead of returning a new one, so any member of HumanGoal not listed
    // here keeps its value.
    void Get(HumanGoal& g) const
    {
        g.m_X = m_X.Get();
        g.m_WeightT = m_WeightT;
        g.m_WeightR = m_WeightR;
    }

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
    }
};

// TransferValueDeltas uses the size of this struct as the stored size of one delta, so it must
// stay exactly two floats, 8 bytes, with nothing added for memory's sake.
struct StoredValueDelta
{
    float m_Start = 0, m_Stop = 0;
    static const char* GetTypeString() { return "ValueDelta"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct StoredValueConstant
{
    // m_Type starts at 10 and not at zero, so a default-made element differs from a zeroed one.
    uint32_t m_ID = 0, m_TypeID = 0, m_Type = 10, m_Index = 0;
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

// Overload resolution picks the conversion from the element type and its stored type. A new
// element type for the array helpers below needs both directions, ToStored for writing and
// FromStored for reading.
inline void ToStored(const float& from, float& to) { to = from; }
inline void FromStored(const float& from, float& to) { to = from; }
inline void ToStored(const uint32_t& from, uint32_t& to) { to = from; }
inline void FromStored(const uint32_t& from, uint32_t& to) { to = from; }
inline void ToStored(const int32_t& from, int32_t& to) { to = from; }
inline void ToStored(const bool& from, bool& to) { to = from; }
inline void FromStored(const bool& from, bool& to) { to = from; }
inline void FromStored(const int32_t& from, int32_t& to) { to = from; }
inline void ToStored(const HumanGoal& from, StoredHumanGoal& to) { to = StoredHumanGoal(from); }
inline void FromStored(const StoredHumanGoal& from, HumanGoal& to) { from.Get(to); }
inline void ToStored(const ValueDelta& from, StoredValueDelta& to) { to.m_Start = from.m_Start, to.m_Stop = from.m_Stop; }
inline void FromStored(const StoredValueDelta& from, ValueDelta& to) { to.m_Start = from.m_Start, to.m_Stop = from.m_Stop; }
inline void ToStored(const ValueConstant& from, StoredValueConstant& to)
{
    to.m_ID = from.m_ID, to.m_TypeID = from.m_TypeID, to.m_Type = from.m_Type, to.m_Index = from.m_Index;
}
inline void FromStored(const StoredValueConstant& from, ValueConstant& to)
{
    to.m_ID = from.m_ID, to.m_TypeID = from.m_TypeID, to.m_Type = from.m_Type, to.m_Index = from.m_Index;
}

template<class TransferFunction>
void TransferFloat4(TransferFunction& transfer, float4& value, const char* name)
{
    // The mirror starts from the live value, so a reader that does not find the field copies the
    // old value back unchanged.
    StoredFloat4 stored(value);
    transfer.Transfer(stored, name);
    // Copied back only on reading, so writing leaves the live value untouched.
    if (transfer.IsReading())
        value = stored.Get();
}

template<class TransferFunction>
void TransferXform(TransferFunction& transfer, xform& value, const char* name)
{
    StoredXform stored(value);
    transfer.Transfer(stored, name);
    if (transfer.IsReading())
        value = stored.Get();
}

// A fixed array stored as count + elements: the writer stores the capacity, readers fill at most the
// capacity and pass over any further stored elements, so the next field is read from its place.
template<class Stored, class TransferFunction, class T>
void TransferStaticVector(TransferFunction& transfer, T* values, int32_t capacity, const char* name)
{
    dynamic_array<Stored> scratch(kMemTempAlloc);
    // Only a writer fills the scratch array. A reader starts with it empty, so a field that is not
    // found yields zero elements and leaves the fixed array as it was.
    if (!transfer.IsReading())
    {
        scratch.resize_initialized((size_t)capacity, Stored());
        for (int32_t i = 0; i < capacity; ++i)
            ToStored(values[i], scratch[i]);
    }
    // The type string marks the field as a fixed array, in contrast to the plain Transfer used for
    // counted arrays.
    transfer.TransferWithTypeString(scratch, name, "staticvector");
    if (transfer.IsReading())
    {
        // With a capacity of 4, six stored elements fill the four slots and drop two, while three
        // stored elements leave the fourth slot as it was.
        const size_t count = std::min((size_t)scratch.size(), (size_t)capacity);
        for (size_t i = 0; i < count; ++i)
            FromStored(scratch[i], values[i]);
    }
}

// A count and an OffsetPtr stored as a vector. Readers take fresh storage from the blob allocator;
// earlier storage stays with the allocator.
template<class Stored, class TransferFunction, class T>
void TransferCountedArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& pointer, const char* name)
{
    dynamic_array<Stored> scratch(kMemTempAlloc);
    // A null pointer is written as an empty array whatever the count says, so writing does not
    // read through it.
    if (!transfer.IsReading() && count != 0 && !pointer.IsNull())
    {
        scratch.resize_initialized(count, Stored());
        for (uint32_t i = 0; i < count; ++i)
            ToStored(pointer[i], scratch[i]);
    }
    transfer.Transfer(scratch, name);
    // Writers are done here. For a field that was not found, count and pointer must stay as they
    // are, so this test has to come before the reset below.
    if (!transfer.IsReading() || !FieldWasRead(transfer))
        return;
    // Reset before anything can fail: an empty stored array or a refused allocation then ends as
    // count 0 with a null pointer, and not as a new count over old storage.
    count = 0;
    pointer = nullptr;
    if (scratch.empty())
        return;
    // The size is multiplied in 64 bits, and the alignment takes the element type into account as
    // well as the stored alignment of 4.
    T* storage = static_cast<T*>(BlobAllocator(transfer).Allocate((uint64_t)scratch.size() * sizeof(T), AnimationAlignment(4, alignof(T))));
    if (storage == nullptr)
        return;
    for (size_t i = 0; i < scratch.size(); ++i)
        FromStored(scratch[i], storage[i]);
    // The count is set only once the storage is filled, and it comes from the elements actually
    // read, so count and pointer describe the same array.
    count = (uint32_t)scratch.size();
    pointer = storage;
}

// One delta per curve of the clip read just before: a sound writer stores the curve count, or none.
// The direct readers take any other stored count for damage: the muscle clip is refused, and that
// many deltas are passed over so that the fields after them, and the clip's events, are read from
// their places. The user data is a BlobTransferContext.
template<class TransferFunction>
void TransferValueDeltas(TransferFunction& transfer, ClipMuscleConstant& value)
{
    // Only the direct readers check the count by hand; writers and the converting reader use the
    // general array path at the end.
    if constexpr (std::is_same_v<TransferFunction, DirectReader> || std::is_same_v<TransferFunction, DirectReaderSwapped>)
    {
        // This downcast is unchecked: a direct reader whose user data is some other allocator must
        // not get here.
        BlobTransferContext& context = static_cast<BlobTransferContext&>(BlobAllocator(transfer));
        uint32_t stored = 0;
        // The count is read on its own, and not as part of an array, so that it can be compared
        // with the curves before anything is allocated.
        transfer.TransferBasicData(stored);
        // Relies on m_Clip having been transferred already. The first count is widened to 64 bits
        // so that the sum cannot wrap: 10 streamed, 5 dense and 3 constant curves make 18, and
        // only 18 or 0 is then accepted as the stored count.
        const Clip* clip = value.m_Clip.Get();
        const uint64_t curves = clip == nullptr ? 0
                                                : uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount +
                                                      clip->m_ConstantClip.dataSize;
        value.m_ValueArrayDeltaCount = 0;
        value.m_ValueArrayDelta = nullptr;
        uint64_t count = stored;
        // If 500 is stored for 18 curves, the fault is recorded and count becomes 18, the number
        // of deltas to pass over. A stored 0 is valid and leaves nothing to read.
        if (stored != 0 && stored != curves)
        {
            context.Fail("its value-delta count does not number its curves");
            count = curves;
        }
        CachedReader& reader = transfer.GetCachedReader();
        // Checked against the reader before the count is used for an allocation or a skip; a count
        // that fails the check leaves the deltas empty.
        if (count == 0 || !reader.CheckElementCount(int64_t(count), sizeof(StoredValueDelta)))
            return;
        ValueDelta* storage = nullptr;
        // After a mismatch count no longer equals stored, so nothing is allocated for deltas that
        // will not be kept.
        if (stored == count)
            storage = static_cast<ValueDelta*>(
                context.Allocate(count * sizeof(ValueDelta), AnimationAlignment(4, alignof(ValueDelta))));
        // Null covers both a mismatched count and a refused allocation. Either way the stored
        // bytes must be consumed: 18 deltas of 8 bytes skip 144.
        if (storage == nullptr)
        {
            reader.Skip(size_t(count * sizeof(StoredValueDelta)));
            return;
        }
        // Each float goes through the transfer separately instead of as one block copy, so the
        // same loop serves both the plain and the swapped reader.
        for (uint64_t i = 0; i < count; ++i)
        {
            transfer.TransferBasicData(storage[i].m_Start);
            transfer.TransferBasicData(storage[i].m_Stop);
        }
        // Set only after every delta is in place; on all the earlier exits the count stays 0 and
        // the pointer null.
        value.m_ValueArrayDeltaCount = uint32_t(count);
        value.m_ValueArrayDelta = storage;
    }
    else
        TransferCountedArray<StoredValueDelta>(transfer, value.m_ValueArrayDeltaCount, value.m_ValueArrayDelta,
                                               "m_ValueArrayDelta");
}

// Declared without a body, so using OffsetPtrField on a record type that has no specialization
// fails to compile.
template<class Record>
struct RecordField;

// A record made behind a null OffsetPtr starts zeroed; records with other defaults overload this
// beside their stored form (found by argument lookup).
template<class Record>
void ResetRecord(Record&)
{
}

// One record behind an OffsetPtr: made (zeroed) when the pointer is null, then transferred in place.
// A converting reader that finds no such field never gets here, so the pointer stays as it was.
template<class Record>
struct OffsetPtrField
{
    OffsetPtr<Record>& pointer;

    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // An existing record is reused and read in place; only a null pointer leads to an
        // allocation.
        if (pointer.IsNull())
        {
            // The stored alignment is 4; the record's own (its 64-bit pointers) may need more.
            void* memory = BlobAllocator(transfer).Allocate(sizeof(Record), AnimationAlignment(4, alignof(Record)));
            if (memory == nullptr)
                return;
            // Zeroing also has to leave nested OffsetPtrs null, since the fields inside test them:
            // a new Clip relies on it for m_Binding, which is made by the same code one level
            // down.
            memset(memory, 0, sizeof(Record));
            pointer = static_cast<Record*>(memory);
            // Runs after the memset, so that an overload's defaults are not wiped by the zeroing,
            // and before the transfer, so that stored values replace them.
            ResetRecord(*pointer);
        }
        RecordField<Record> field{*pointer};
        transfer.Transfer(field, "data");
    }
};

template<>
struct RecordField<ValueArrayConstant>
{
    ValueArrayConstant& value;
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferCountedArray<StoredValueConstant>(transfer, value.m_Count, value.m_ValueArray, "m_ValueArray");
    }
};

struct StreamedClipField
{
    StreamedClip& value;
    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // dataSize ends up as the number of 32-bit words, not bytes, because it is taken from the
        // length of a uint32_t array.
        TransferCountedArray<uint32_t>(transfer, value.dataSize, value.data, "data");
        transfer.Transfer(value.curveCount, "curveCount");
    }
};

struct DenseClipField
{
    DenseClip& value;
    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.m_FrameCount, "m_FrameCount");
        transfer.Transfer(value.m_CurveCount, "m_CurveCount");
        transfer.Transfer(value.m_SampleRate, "m_SampleRate");
        transfer.Transfer(value.m_BeginTime, "m_BeginTime");
        // m_SampleArraySize has no stored field of its own; on reading it is the number of
        // elements found in the array.
        TransferCountedArray<float>(transfer, value.m_SampleArraySize, value.m_SampleArray, "m_SampleArray");
    }
};

struct ConstantClipField
{
    ConstantClip& value;
    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // dataSize doubles as the number of constant curves when TransferValueDeltas adds up the
        // curves.
        TransferCountedArray<float>(transfer, value.dataSize, value.data, "data");
    }
};

template<>
struct RecordField<Clip>
{
    Clip& value;
    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The wrapper only refers to the live record, so whatever is read through it lands in the
        // clip directly and needs no copying back.
        StreamedClipField streamed{value.m_StreamedClip};
        transfer.Transfer(streamed, "m_StreamedClip");
        DenseClipField dense{value.m_DenseClip};
        transfer.Transfer(dense, "m_DenseClip");
        ConstantClipField constant{value.m_ConstantClip};
        transfer.Transfer(constant, "m_ConstantClip");
        // The binding sits behind a pointer, unlike the three curve sections embedded in the clip,
        // so it may have to be allocated first.
        OffsetPtrField<ValueArrayConstant> binding{value.m_Binding};
        transfer.Transfer(binding, "m_Binding");
    }
};

struct HandPoseField
{
    HandPose& value;
    static const char* GetTypeString() { return "HandPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferXform(transfer, value.m_GrabX, "m_GrabX");
        // A hand stores its own muscles here, while the body's muscles are stored by
        // HumanPoseField, so the two arrays have different capacities.
        TransferStaticVector<float>(transfer, value.m_DoFArray, kHandMuscleCount, "m_DoFArray");
        transfer.Transfer(value.m_Override, "m_Override");
        transfer.Transfer(value.m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(value.m_InOut, "m_InOut");
        transfer.Transfer(value.m_Grab, "m_Grab");
    }
};

struct HumanPoseField
{
    HumanPose& value;
    static const char* GetTypeString() { return "HumanPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferXform(transfer, value.m_RootX, "m_RootX");
        TransferFloat4(transfer, value.m_LookAtPosition, "m_LookAtPosition");
        TransferFloat4(transfer, value.m_LookAtWeight, "m_LookAtWeight");
        TransferStaticVector<StoredHumanGoal>(transfer, value.m_GoalArray, kHumanGoalCount, "m_GoalArray");
        // Both hands share one stored layout; only the field name tells them apart, and the left
        // hand comes first.
        HandPoseField left{value.m_LeftHandPose};
        transfer.Transfer(left, "m_LeftHandPose");
        HandPoseField right{value.m_RightHandPose};
        transfer.Transfer(right, "m_RightHandPose");
        TransferStaticVector<float>(transfer, value.m_DoFArray, kHumanMuscleCount, "m_DoFArray");
    }
};

struct ClipMuscleConstantField
{
    ClipMuscleConstant& value;
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set before any field is transferred. A layout change that raises this number also needs
        // a conversion for older data, like the one for loop time below.
        transfer.SetVersion(2);
        HumanPoseField delta{value.m_DeltaPose};
        transfer.Transfer(delta, "m_DeltaPose");
        TransferXform(transfer, value.m_StartX, "m_StartX");
        TransferXform(transfer, value.m_LeftFootStartX, "m_LeftFootStartX");
        TransferXform(transfer, value.m_RightFootStartX, "m_RightFootStartX");
        TransferXform(transfer, value.m_MotionStartX, "m_MotionStartX");
        TransferXform(transfer, value.m_MotionStopX, "m_MotionStopX");
        TransferFloat4(transfer, value.m_AverageSpeed, "m_AverageSpeed");
        // Must stay ahead of the value deltas, whose stored count is checked against the curves of
        // this clip.
        OffsetPtrField<Clip> clip{value.m_Clip};
        transfer.Transfer(clip, "m_Clip");
        transfer.Transfer(value.m_StartTime, "m_StartTime");
        transfer.Transfer(value.m_StopTime, "m_StopTime");
        transfer.Transfer(value.m_OrientationOffsetY, "m_OrientationOffsetY");
        transfer.Transfer(value.m_Level, "m_Level");
        transfer.Transfer(value.m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(value.m_AverageAngularSpeed, "m_AverageAngularSpeed");
        // When fewer indices are stored than the array holds, the remaining entries keep the
        // values they had before the read.
        TransferStaticVector<int32_t>(transfer, value.m_IndexArray, kHumanoidCurveCount, "m_IndexArray");
        TransferValueDeltas(transfer, value);
        transfer.Transfer(value.m_Mirror, "m_Mirror");
        transfer.Transfer(value.m_LoopTime, "m_LoopTime");
        transfer.Transfer(value.m_LoopBlend, "m_LoopBlend");
        // Version 1 had no loop-time flag: looping blended clips looped.
        if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
        {
            // Has to come after both flags have been transferred, since it copies one over the
            // other: version 1 data with m_LoopBlend true ends with m_LoopTime true.
            if (transfer.IsVersionSmallerOrEqual(1))
                value.m_LoopTime = value.m_LoopBlend;
        }
        transfer.Transfer(value.m_LoopBlendOrientation, "m_LoopBlendOrientation");
        transfer.Transfer(value.m_LoopBlendPositionY, "m_LoopBlendPositionY");
        transfer.Transfer(value.m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
        transfer.Transfer(value.m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
        transfer.Transfer(value.m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
        transfer.Transfer(value.m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
        transfer.Transfer(value.m_HeightFromFeet, "m_HeightFromFeet");
        // The flags above may end between alignment boundaries; aligning here makes whatever is
        // transferred next start on one, for readers and writers alike.
        transfer.Align();
    }
};
} // namespace muscleclip
