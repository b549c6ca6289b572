// Writes the SerializedGUIElement fuzz target's seeds into the folder given: a GUI text and a GUI
// texture in each file, plain and with markup, odd anchors, negative borders and a disabled
// element, each in both byte orders, with and without type trees.
#include <string>

#include "GUIElements/Fuzz/GUIElementSeeds.h"
#include "Support/FuzzSeedProgram.h"

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const std::string folder = argv[1];
    return WriteEverySeed(FontSeeds::AllSeeds(), [&](const FontSeeds::Seed& seed) {
               GUIElementSeeds::StoredGUIText plainText;
               GUIElementSeeds::StoredGUITexture plainTexture;
               GUIElementSeeds::StoredGUIText rich;
               rich.text = "<size=40>a</size>\t<b><i>b</i></b>\n<color=red>c";
               rich.richText = true;
               rich.pixelCorrect = true;
               rich.anchor = 8;
               GUIElementSeeds::StoredGUITexture odd;
               odd.behaviour.enabled = 0;
               odd.leftBorder = -5;
               odd.topBorder = 1000;
               odd.pixelInset = Rectf(0, 0, -64, -32);
               const std::string base = folder + "/" + seed.name;
               return GUIElementSeeds::WriteGUIElements(base + "-plain", seed, plainText, plainTexture) &&
                      GUIElementSeeds::WriteGUIElements(base + "-odd", seed, rich, odd);
           })
               ? 0
               : 1;
}
