#pragma once
// The cooking-stream fuzz target's seeds, as operation sequences: typed values stored and read
// back, reads past the end and wrapping sizes, a caller's buffer written to, and growth past a page
// and by twice a large block.
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "Physics/Fuzz/PhysicsStreamFuzzBody.h"

namespace PhysicsStreamSeeds
{
struct Seed
{
    const char* name;
    std::vector<uint8_t> bytes;
};

// The size code of a block of n bytes: n itself below 128, else a special size.
inline uint8_t SizeCode(uint32_t n)
{
    if (n < 0x80)
        return (uint8_t)n;
    for (uint8_t i = 0; i < 16; ++i)
        if (PhysicsStreamFuzz::kSpecialSizes[i] == n)
            return (uint8_t)(0xf0 + i);
    return (uint8_t)(0x80 + n / 150u);
}

inline std::vector<uint8_t> Ops(std::initializer_list<uint8_t> bytes)
{
    return std::vector<uint8_t>(bytes);
}

inline std::vector<Seed> AllSeeds()
{
    using namespace PhysicsStreamFuzz;
    const std::vector<uint8_t> typed = Ops({0, 0, // owned, capacity 0
                                            kStoreByte, 7, kStoreWord, 1, 2, kStoreDword, 1, 2, 3, 4, kStoreFloat, 0, 0,
                                            0x20, 0x40, kStoreDouble, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, kReadByte,
                                            kReadWord, kReadDword, kReadFloat, kReadDouble, kReadByte, kReadDouble});
    const std::vector<uint8_t> pastEnd =
        Ops({0, 2, // owned, capacity 66
             kStoreDword, 5, 0, 0, 0, kReadWord, kReadDword, kReadWord, kReadBlock, SizeCode(0xfffffffeu), kReadBlock,
             SizeCode(0xffffffffu), kStoreBlock, SizeCode(9), kReadBlock, SizeCode(9), kReadBlock, 0, kNothing});
    const std::vector<uint8_t> caller = Ops({1, 6, 1, 2, 3, 4, 5, 6, // over six bytes of the caller's
                                             kReadDword, kReadDword, kReadWord, kStoreByte, 9, kReadByte, kReadByte});
    const std::vector<uint8_t> growth = Ops({0, 0, kStoreBlock, SizeCode(5000), kStoreBlock, 10, kStoreBlock,
                                             SizeCode(4096), kStoreBlock, SizeCode(5000), kReadBlock, SizeCode(5000), kReadBlock, SizeCode(4097)});
    const std::vector<uint8_t> exactFit = Ops({0, 1, // capacity 33
                                               kStoreBlock, 32, kStoreByte, 1, kStoreBlock, SizeCode(4095), kReadBlock,
                                               SizeCode(65536), kReadBlock, 33});
    return {{"typed-values", typed}, {"past-the-end", pastEnd}, {"caller-buffer", caller}, {"growth", growth},
            {"exact-fit", exactFit}};
}

inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()), (std::streamsize)seed.bytes.size());
    return (bool)out;
}
} // namespace PhysicsStreamSeeds
