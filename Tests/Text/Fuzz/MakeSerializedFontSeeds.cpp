// Writes the SerializedFont fuzz target's seeds into the folder given: static fonts, a dynamic font
// with a small font file of its own (the cut Liberation Sans header is enough to fail cleanly; the
// full DejaVu file would slow every run), version-1 and grid fonts, each in both byte orders, with
// and without type trees.
#include <string>

#include "Support/FuzzSeedProgram.h"
#include "Text/Fuzz/FontSeeds.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const std::string folder = argv[1];
    return WriteEverySeed(FontSeeds::AllSeeds(), [&](const FontSeeds::Seed& seed) {
               FontSeeds::StoredFont font = FontSeeds::StaticFont();
               FontSeeds::StoredFont dynamic = FontSeeds::StaticFont();
               dynamic.convertCase = -2;
               dynamic.fontData.assign(64, 'x');
               FontSeeds::StoredFont old = FontSeeds::StaticFont();
               old.version = 1;
               FontSeeds::StoredFont grid = FontSeeds::GridFont(4, 2);
               const std::string base = folder + "/" + seed.name;
               return FontSeeds::WriteFont(base + "-static", seed, font) &&
                      FontSeeds::WriteFont(base + "-dynamic", seed, dynamic, 64) &&
                      FontSeeds::WriteFont(base + "-v1", seed, old) && FontSeeds::WriteFont(base + "-grid", seed, grid, 64);
           })
               ? 0
               : 1;
}
