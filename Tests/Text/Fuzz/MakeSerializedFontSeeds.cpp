// Writes the SerializedFont fuzz target's seeds into the folder given: static fonts, a dynamic font
// with a small font file of its own (the cut Liberation Sans header is enough to fail cleanly; the
// full DejaVu file would slow every run), version-1 and grid fonts, each in both byte orders, with
// and without type trees; and text meshes, one with markup.
#include <string>

#include "Support/FuzzSeedProgram.h"
#include "Text/Fuzz/FontSeeds.h"
#include "Text/Fuzz/TextMeshSeeds.h"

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
               TextMeshSeeds::StoredTextMesh plain;
               TextMeshSeeds::StoredTextMesh rich;
               rich.text = "<size=40>a</size>\t<b><i>b</i></b>\n<color=red>c";
               rich.richText = true;
               const std::string base = folder + "/" + seed.name;
               return FontSeeds::WriteFont(base + "-static", seed, font) &&
                      FontSeeds::WriteFont(base + "-dynamic", seed, dynamic, 64) &&
                      FontSeeds::WriteFont(base + "-v1", seed, old) && FontSeeds::WriteFont(base + "-grid", seed, grid, 64) &&
                      TextMeshSeeds::WriteTextMesh(base + "-textmesh", seed, plain) &&
                      TextMeshSeeds::WriteTextMesh(base + "-textmesh-rich", seed, rich);
           })
               ? 0
               : 1;
}
