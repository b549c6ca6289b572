// Writes the FontData fuzz target's seeds into the folder given: the installed Liberation Sans and
// DejaVu Sans Bold files, and a cut copy of the first.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Support/FuzzSeedProgram.h"

namespace
{
bool CopyFont(const char* from, const std::string& to, size_t limit)
{
    std::ifstream in(from, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    if (bytes.size() > limit)
        bytes.resize(limit);
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const std::string folder = argv[1];
    const bool written =
        CopyFont("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", folder + "/liberation-sans", SIZE_MAX) &&
        CopyFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", folder + "/dejavu-sans-bold", SIZE_MAX) &&
        CopyFont("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", folder + "/liberation-cut", 4096);
    return written ? 0 : 1;
}
