// Writes the tile-set fuzz target's seeds into the folder given: hand-made grids with and without
// stored references, detail meshes and bounds trees, baked off-mesh links, layers, in both byte orders.
#include <cstdio>
#include <string>

#include "Support/FuzzSeedProgram.h"
#include "Support/NavMeshTestTiles.h"

using namespace NavMeshTestTiles;

namespace
{
struct Seed
{
    // Doubles as the file name in the output folder, so two seeds with the same name would
    // overwrite each other.
    const char* name;
    std::vector<uint8_t> bytes;
};

// Builds three tiles: a with a link inside itself and a one-way link towards b, b without detail
// meshes or a bounds tree, and upper in b's grid cell at height 4 on layer 1. The flag goes to
// every tile and to the set around them, so that both share one byte order.
std::vector<uint8_t> LinkedSet(bool swapped)
{
    NavMeshTileBuilder a = GridTile(0, 0, 2, 1), b = GridTile(1, 0, 2, 1);
    a.offMeshLinks.push_back({{1, 0, 1}, {4, 0, 9}});
    NavMeshTileBuilder::OffMeshLink across = {{9, 0, 5}, {12, 0, 5}};
    across.side = 0;
    across.bidirectional = false;
    a.offMeshLinks.push_back(across);
    b.detailMeshes = false;
    b.boundsTree = false;
    NavMeshTileBuilder upper = GridTile(1, 0, 2, 1, 4.0f);
    upper.layer = 1;
    return BuildNavMeshTileSet(GridParameters(4), {{0, a.Build(swapped)}, {0, b.Build(swapped)}, {0, upper.Build(swapped)}},
        swapped);
}
}

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 2;
    const std::vector<Seed> seeds = {
        {"grid-2x2", GridTileSet(2, 2)},
        {"grid-2x2-big-endian", GridTileSet(2, 2, true)},
        {"grid-3x1-refs", GridTileSetWithRefs(3, 1, 4, 2)},
        {"grid-3x1-refs-big-endian", GridTileSetWithRefs(3, 1, 4, 2, true)},
        {"links-layers", LinkedSet(false)},
        {"links-layers-big-endian", LinkedSet(true)},
        {"empty", BuildNavMeshTileSet(GridParameters(1), {})},
    };
    for (const Seed& seed : seeds)
    {
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        FILE* f = fopen(path.c_str(), "wb");
        // The file is closed inside the condition because buffered bytes may fail to reach the
        // disk only at that point. The close comes last, once the full byte count has been
        // accepted.
        if (!f || fwrite(seed.bytes.data(), 1, seed.bytes.size(), f) != seed.bytes.size() || fclose(f) != 0)
        {
            fprintf(stderr, "could not write seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}
