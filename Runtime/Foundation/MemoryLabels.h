#pragma once
// Every allocation names what it is for: a memory label. 0..92 are built in, 93 means none,
// 4096 and above are custom labels handed out for registered allocators.
#include <cstdint>

using MemoryLabel = int32_t;

enum MemoryLabelIdentifier : int32_t
{
#define KAVRA_MEMORY_LABEL(name) kMem##name##Id,
#include "Runtime/Foundation/MemoryLabelList.h"
#undef KAVRA_MEMORY_LABEL
    kMemLabelCount // 93: no label
};

// The label constants. They are compile-time values, so they hold even for allocations made by
// static initialisers that run before the memory manager exists. They keep the enumeration's type
// (converting to MemoryLabel freely) so that containers can tell a label from an element value.
#define KAVRA_MEMORY_LABEL(name) constexpr MemoryLabelIdentifier kMem##name = kMem##name##Id;
#include "Runtime/Foundation/MemoryLabelList.h"
#undef KAVRA_MEMORY_LABEL

constexpr MemoryLabelIdentifier kMemLabelNone = kMemLabelCount;
constexpr MemoryLabel kFirstCustomMemoryLabel = 4096;
