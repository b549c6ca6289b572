#pragma once
// An animator's persistent evaluation state (its runtime memory with the controller memory and
// everything they reach) copied into one relocatable blob: each record in its own memory layout,
// each pointee after the record that points at it, every OffsetPtr rewritten to its distance inside
// the blob. The blob can then be copied byte for byte and read at any address, which is what the
// recorder's snapshots and their playback rely on.
#include <cstddef>

#include "Runtime/Animation/Core/ControllerRecords.h"

// Record sizes of the blob on this platform (64-bit OffsetPtr, records in their memory layout).
constexpr size_t kAnimatorMemoryBlobRootSize = sizeof(AvatarRuntimeMemory);
static_assert(sizeof(AvatarRuntimeMemory) == 192, "root: one pointer padded to 16, three xforms, a float4, a float, two flags");
static_assert(sizeof(ControllerMemory) == 48, "two counts, four pointers, each count padded to the pointers");
static_assert(sizeof(StateMachineMemory) == 64, "three counts around two arrays, then the transition record");
static_assert(sizeof(StateMemory) == 24 && sizeof(BlendTreeMemory) == 16 && sizeof(BlendingState) == 40, "small records");
static_assert(sizeof(ValueArray) == 96 && sizeof(ValueArrayMask) == 96, "six counts, six arrays");
static_assert(sizeof(MotionOutput) == 400, "eight xforms and the gravity weight, padded to 16");

// The blob's size for this memory (the same for every copy of the same memory).
size_t AnimatorMemoryBlobSize(const AvatarRuntimeMemory& memory);
// Writes the memory into a growable buffer, then allocates exactly the blob's size (16-byte aligned)
// through the allocator and copies it there; null when the allocation fails. size receives the size.
AvatarRuntimeMemory* CopyAnimatorMemoryBlob(const AvatarRuntimeMemory& memory, AnimationAllocator& allocator, size_t& size);
// The same into bytes the caller owns (capacity bytes at a 16-byte aligned address); false, with
// nothing written, when the blob does not fit.
bool CopyAnimatorMemoryBlobInto(const AvatarRuntimeMemory& memory, void* destination, size_t capacity, size_t& size);
