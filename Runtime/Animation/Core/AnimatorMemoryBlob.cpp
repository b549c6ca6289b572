/*
 * Flattens an animator's memory into one byte buffer by walking its records depth first: a Write
 * function copies a record as it is, appends what the record points at, and rewrites the pointer
 * fields as distances. The public functions run the same walk and differ in what they do with the
 * finished buffer: report its size, copy it into allocator memory, or copy it into the caller's
 * bytes.
 */
#include "Runtime/Animation/Core/AnimatorMemoryBlob.h"

#include <cstring>

#include "Runtime/Foundation/DynamicArray.h"

namespace
{
// Null pointees need a value that no position can take, and 0 is the position of the root record.
constexpr size_t kNoTarget = ~size_t(0);

// Lays records out at the end of a byte buffer; positions, not addresses, since the buffer grows.
class MemoryBlobBuilder
{
public:
    explicit MemoryBlobBuilder(dynamic_array<uint8_t>& bytes) : m_Bytes(bytes) {}

    // Pads the end up to align, which must be a power of two, and fills the gap with zeros. With
    // 20 bytes used, an alignment of 16 gives position 32.
    size_t Reserve(size_t size, size_t align)
    {
        const size_t at = (m_Bytes.size() + align - 1) & ~(align - 1);
        m_Bytes.resize_initialized(at + size, 0, true);
        return at;
    }

    // The record's bytes as they are; its OffsetPtr fields are rewritten by Link afterwards.
    template<class T>
    size_t Record(const T& source, size_t align = 4)
    {
        const size_t at = Reserve(sizeof(T), align > alignof(T) ? align : alignof(T));
        memcpy(m_Bytes.data() + at, (const void*)&source, sizeof(T));
        return at;
    }
    template<class T>
    size_t Array(const T* source, uint32_t count, size_t align = 4)
    {
        const size_t at = Reserve(size_t(count) * sizeof(T), align > alignof(T) ? align : alignof(T));
        memcpy(m_Bytes.data() + at, (const void*)source, size_t(count) * sizeof(T));
        return at;
    }

    // The distance counts from the pointer field itself: a field at 40 with its target at 200
    // stores 160. A stored 0 means null.
    void Link(size_t pointerAt, size_t targetAt)
    {
        const int64_t distance = targetAt == kNoTarget ? 0 : int64_t(targetAt) - int64_t(pointerAt);
        memcpy(m_Bytes.data() + pointerAt, &distance, sizeof(distance));
    }

    // A plain array behind an OffsetPtr (no pointers inside).
    template<class T>
    void LinkArray(size_t pointerAt, const OffsetPtr<T>& source, uint32_t count, size_t align = 4)
    {
        Link(pointerAt, count != 0 && !source.IsNull() ? Array(source.Get(), count, align) : kNoTarget);
    }

private:
    dynamic_array<uint8_t>& m_Bytes;
};

#define KAVRA_FIELD_AT(at, Type, field) ((at) + offsetof(Type, field))

template<class Values>
size_t WriteValues(MemoryBlobBuilder& b, const Values* values)
{
    if (values == nullptr)
        return kNoTarget;
    // Record also copies the source's own distances, which mean nothing at the new position. Each
    // pointer field must therefore be linked below, the null ones included.
    const size_t at = b.Record(*values);
    b.LinkArray(KAVRA_FIELD_AT(at, Values, m_BoolValues), values->m_BoolValues, values->m_BoolCount);
    b.LinkArray(KAVRA_FIELD_AT(at, Values, m_IntValues), values->m_IntValues, values->m_IntCount);
    b.LinkArray(KAVRA_FIELD_AT(at, Values, m_FloatValues), values->m_FloatValues, values->m_FloatCount);
    b.LinkArray(KAVRA_FIELD_AT(at, Values, m_PositionValues), values->m_PositionValues, values->m_PositionCount, 16);
    b.LinkArray(KAVRA_FIELD_AT(at, Values, m_QuaternionValues), values->m_QuaternionValues, values->m_QuaternionCount, 16);
    b.LinkArray(KAVRA_FIELD_AT(at, Values, m_ScaleValues), values->m_ScaleValues, values->m_ScaleCount, 16);
    return at;
}

template<class T>
size_t WritePlain(MemoryBlobBuilder& b, const T* record, size_t align)
{
    return record != nullptr ? b.Record(*record, align) : kNoTarget;
}

// An array of pointers to records: the slots, then each record written by write.
template<class T, class Write>
void LinkPointerArray(MemoryBlobBuilder& b, size_t pointerAt, const OffsetPtr<OffsetPtr<T>>& array, uint32_t count, Write write)
{
    if (count == 0 || array.IsNull())
    {
        b.Link(pointerAt, kNoTarget);
        return;
    }
    // The slots are copied with their old distances, and the loop overwrites every one. The slot
    // position stays valid while write appends records, where an address might not.
    const size_t slots = b.Array(array.Get(), count);
    b.Link(pointerAt, slots);
    for (uint32_t i = 0; i < count; ++i)
        b.Link(slots + i * sizeof(OffsetPtr<T>), write(b, array[i].Get()));
}

size_t WriteBlendTreeMemory(MemoryBlobBuilder& b, const BlendTreeMemory* tree)
{
    if (tree == nullptr)
        return kNoTarget;
    const size_t at = b.Record(*tree);
    b.LinkArray(at + offsetof(BlendTreeMemory, m_NodeDurationArray), tree->m_NodeDurationArray, tree->m_NodeCount);
    return at;
}

size_t WriteStateMemory(MemoryBlobBuilder& b, const StateMemory* state)
{
    if (state == nullptr)
        return kNoTarget;
    const size_t at = b.Record(*state);
    LinkPointerArray(b, KAVRA_FIELD_AT(at, StateMemory, m_BlendTreeMemoryArray), state->m_BlendTreeMemoryArray, state->m_BlendTreeCount,
                     WriteBlendTreeMemory);
    return at;
}

size_t WriteStateMachineMemory(MemoryBlobBuilder& b, const StateMachineMemory* machine)
{
    if (machine == nullptr)
        return kNoTarget;
    const size_t at = b.Record(*machine);
    b.LinkArray(KAVRA_FIELD_AT(at, StateMachineMemory, m_MotionSetAutoWeightArray), machine->m_MotionSetAutoWeightArray,
                machine->m_MotionSetCount);
    LinkPointerArray(b, KAVRA_FIELD_AT(at, StateMachineMemory, m_StateMemoryArray), machine->m_StateMemoryArray,
                     machine->m_StateMemoryCount, WriteStateMemory);
    return at;
}

size_t WriteControllerMemory(MemoryBlobBuilder& b, const ControllerMemory* memory)
{
    if (memory == nullptr)
        return kNoTarget;
    const size_t at = b.Record(*memory);
    LinkPointerArray(b, KAVRA_FIELD_AT(at, ControllerMemory, m_StateMachineMemory), memory->m_StateMachineMemory,
                     memory->m_StateMachineCount, WriteStateMachineMemory);
    // A missing array counts as 0 layers here, while m_LayerCount in the copied record keeps its
    // value for the layer weights.
    const uint32_t layers = memory->m_InteruptedTransitionsBlendingStateArray.IsNull() ? 0 : memory->m_LayerCount;
    if (layers == 0)
        b.Link(KAVRA_FIELD_AT(at, ControllerMemory, m_InteruptedTransitionsBlendingStateArray), kNoTarget);
    else
    {
        const BlendingState* states = memory->m_InteruptedTransitionsBlendingStateArray.Get();
        const size_t array = b.Array(states, layers);
        b.Link(KAVRA_FIELD_AT(at, ControllerMemory, m_InteruptedTransitionsBlendingStateArray), array);
        // The blending states lie in the array by value, so their pointers are patched inside each
        // element, and the pointees follow the whole array.
        for (uint32_t i = 0; i < layers; ++i)
        {
            const size_t element = array + i * sizeof(BlendingState);
            const BlendingState& state = states[i];
            b.Link(KAVRA_FIELD_AT(element, BlendingState, m_DynamicValuesBlending), WriteValues(b, state.m_DynamicValuesBlending.Get()));
            b.Link(KAVRA_FIELD_AT(element, BlendingState, m_DynamicValuesBlendingMask),
                   WriteValues(b, state.m_DynamicValuesBlendingMask.Get()));
            // These two records are copied whole and get no links, so an OffsetPtr added to either
            // type would need a Write function of its own.
            b.Link(KAVRA_FIELD_AT(element, BlendingState, m_MotionBlending), WritePlain(b, state.m_MotionBlending.Get(), 16));
            b.Link(KAVRA_FIELD_AT(element, BlendingState, m_HumanPoseBlending), WritePlain(b, state.m_HumanPoseBlending.Get(), 16));
        }
    }
    b.LinkArray(KAVRA_FIELD_AT(at, ControllerMemory, m_LayerWeights), memory->m_LayerWeights, memory->m_LayerCount);
    b.Link(KAVRA_FIELD_AT(at, ControllerMemory, m_Values), WriteValues(b, memory->m_Values.Get()));
    return at;
}

void WriteAnimatorMemory(dynamic_array<uint8_t>& bytes, const AvatarRuntimeMemory& memory)
{
    MemoryBlobBuilder b(bytes);
    // The root goes in first, at position 0, so the address of the blob is also the address of the
    // root record.
    const size_t at = b.Record(memory, 16);
    b.Link(KAVRA_FIELD_AT(at, AvatarRuntimeMemory, m_ControllerMemory), WriteControllerMemory(b, memory.m_ControllerMemory.Get()));
}
#undef KAVRA_FIELD_AT
} // namespace

size_t AnimatorMemoryBlobSize(const AvatarRuntimeMemory& memory)
{
    // Runs the full walk and drops the bytes, so asking for the size costs about as much as a
    // copy.
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    WriteAnimatorMemory(bytes, memory);
    return bytes.size();
}

AvatarRuntimeMemory* CopyAnimatorMemoryBlob(const AvatarRuntimeMemory& memory, AnimationAllocator& allocator, size_t& size)
{
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    WriteAnimatorMemory(bytes, memory);
    // Positions were aligned from the start of the buffer. They are aligned in memory only when
    // the blob itself starts on a 16-byte boundary.
    void* blob = allocator.Allocate(bytes.size(), 16);
    if (blob == nullptr)
        return nullptr;
    memcpy(blob, bytes.data(), bytes.size());
    size = bytes.size();
    return static_cast<AvatarRuntimeMemory*>(blob);
}

bool CopyAnimatorMemoryBlobInto(const AvatarRuntimeMemory& memory, void* destination, size_t capacity, size_t& size)
{
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    WriteAnimatorMemory(bytes, memory);
    if (bytes.size() > capacity || destination == nullptr)
        return false;
    // The walk has finished before the first byte is written here, so destination may even overlap
    // the memory being copied.
    memmove(destination, bytes.data(), bytes.size());
    size = bytes.size();
    return true;
}
