// Writes the carved-tile fuzz target's seeds into the folder given: the tile's own polygons cut by
// one, two and three boxes on every kind of tile, and small input polygon sets cut by a box.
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
    for (uint8_t base = 4; base < 8; ++base)
        for (uint8_t boxes = 1; boxes < 4; ++boxes)
        {
            std::vector<uint8_t> seed = {base, boxes};
            for (uint8_t i = 0; i < boxes; ++i)
                seed.insert(seed.end(), {(uint8_t)(100 + 20 * i), 128, (uint8_t)(110 + 15 * i), 20, 20, 20, (uint8_t)(i * 40)});
            seeds.push_back(seed);
        }
    for (uint8_t base = 0; base < 4; ++base)
        seeds.push_back({base, 1, 28, 0, 28, 28, 0, 28, 228, 0, 228, 228, 0, 228, 228, 0, 28, 1, 1, 0, 1, 2, 3, 0, 1,
            128, 128, 128, 10, 10, 10, 30});
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(argv[1]) + "/carved-" + std::to_string(i);
        FILE* f = fopen(path.c_str(), "wb");
        if (!f || fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size() || fclose(f) != 0)
        {
            fprintf(stderr, "could not write seed %zu\n", i);
            return 1;
        }
    }
    return 0;
}
