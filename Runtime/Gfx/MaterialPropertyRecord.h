#pragma once
// One per-draw property override as the device receives it: a 16-byte record over a shared array of
// 32-bit values. The same bytes travel in the threaded device's command stream, so the layout is
// fixed.
#include <cstdint>

struct MaterialPropertyRecord
{
    int32_t nameIndex;  // property name ID
    uint8_t rows;       // 1, or 4 for matrices
    uint8_t cols;       // 1 to 4
    uint8_t texDim;     // 0 for values, else the texture's dimension code (its value is the texture ID)
    uint8_t padding;
    int32_t arraySize;  // element count
    int32_t offset;     // index of the first value
};
static_assert(sizeof(MaterialPropertyRecord) == 16, "records are copied byte for byte into the command stream");

// Values a record owns: rows x cols x arraySize from its offset on.
inline uint64_t MaterialPropertyValueCount(const MaterialPropertyRecord& r)
{
    return (uint64_t)r.rows * r.cols * (uint64_t)(r.arraySize > 0 ? r.arraySize : 0);
}
