// Writes the seed corpus of the asset-bundle fuzz target: uncompressed bundle files made the way
// a build makes them (files by the data writer, packed by the web-stream writer), in the layouts a
// loader meets: type trees or not, either byte order, a package without its bundle object.
#include <cstdio>
#include <string>
#include <vector>

#include "Player/AssetBundle/AssetBundleTestSupport.h"
#include "Player/Fuzz/SeedProgram.h"
#include "Runtime/Foundation/FileSystem.h"

using namespace AssetBundleTestData;

namespace
{
bool WriteSeed(const std::string& folder, const char* name, const std::vector<FixtureFile>& files,
               const SerializedFileWriterOptions& options)
{
    std::vector<uint8_t> bytes;
    if (!Pack(files, RawBundleOptions(), true, bytes, options))
    {
        fprintf(stderr, "MakeAssetBundleSeeds: %s could not be packed\n", name);
        return false;
    }
    return WriteBytesToFile(bytes.data(), int64_t(bytes.size()), folder + "/" + name);
}
} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    if (!StartSeedProgram(argc, argv, folder))
        return 2;
    const SeedLayouts layouts;
    FixtureFile plain;
    plain.name = "CustomAssetBundle-plain";
    plain.write = [](SerializedFileWriter& writer) { return AddAsset(writer, 1, "x", {}) && AddPrefab(writer, 2, 3, "p"); };
    bool ok = true;
    ok &= WriteSeed(folder, "standard-typetrees", StandardFiles(), layouts.typeTrees);
    ok &= WriteSeed(folder, "standard-no-typetrees", StandardFiles(), layouts.noTypeTrees);
    ok &= WriteSeed(folder, "standard-big-endian", StandardFiles(), layouts.bigEndian);
    ok &= WriteSeed(folder, "level-bundle", StandardFiles("BuildPlayer-Bonus", "BuildPlayer-Bonus.sharedAssets"),
                    layouts.typeTrees);
    ok &= WriteSeed(folder, "no-bundle-object", {plain}, layouts.typeTrees);
    return ok ? 0 : 1;
}
