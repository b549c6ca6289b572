#pragma once
// Converts a whole tile set in place to the other byte order; its own inverse. The whole set is
// checked before a byte changes: a set that fails changes nothing.
#include <cstddef>

bool dtNavMeshSetSwapEndian(unsigned char* data, size_t size);
