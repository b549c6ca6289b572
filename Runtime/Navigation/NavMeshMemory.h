#pragma once
// Every block of the navigation mesh comes through these five hooks: mesh memory under
// "Navigation", scratch memory under "TempAlloc", both aligned to 16.
#include <cstddef>

void* NavMeshAllocate(size_t size);
void* NavMeshReallocate(void* block, size_t size);
void NavMeshFree(void* block);
void* NavMeshAllocateTemp(size_t size);
void NavMeshFreeTemp(void* block);
