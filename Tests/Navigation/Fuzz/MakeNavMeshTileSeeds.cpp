// Writes the tile fuzz target's seeds into the folder given: each base tile unchanged, and with a
// few changes of every kind (counts, vertex indices, neighbour codes, vertex counts, kinds, detail
// indices, bounds-tree indices, off-mesh records), with query points across both tiles.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 2;
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t base = 0; base < 8; ++base)
        seeds.push_back({base, 20, 40, 230, 200});
    for (uint8_t what = 0; what < 9; ++what)
        for (uint8_t base : {0, 1, 3})
            seeds.push_back({base, 30, 60, 200, 120, what, (uint8_t)(what * 7), 0, (uint8_t)(what * 13 + 1), (uint8_t)(what * 16)});
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(argv[1]) + "/tile-" + std::to_string(i);
        FILE* f = fopen(path.c_str(), "wb");
        if (!f || fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size() || fclose(f) != 0)
        {
            fprintf(stderr, "could not write seed %zu\n", i);
            return 1;
        }
    }
    return 0;
}
