// Writes the seeds of the three animation fuzz targets: into the folder given, serialized files of
// clips (native, big-endian, without type trees, and with an older tree that the converting reader
// must follow); beside it, into "<folder>-objects", the stored form of one clip, and into
// "<folder>-curves", compressed rotation curves in the decoder target's layout.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Animation/AnimationTestSupport.h"
#include "Runtime/Serialization/SerializedCopy.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// A stream that failed to open ignores the write and stays failed, so the one test of its state at
// the end reports that case too.
bool WriteBytes(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), (std::streamsize)size);
    return (bool)out;
}

// One variant of the same clip. olderTree forces type trees into the file whatever typeTrees says,
// since the altered tree has to be stored to be followed.
struct FileSeed
{
    const char* name;
    bool bigEndian, typeTrees, olderTree, compressed;
};

bool WriteFileSeed(const std::string& folder, AnimationClip& clip, const FileSeed& seed)
{
    // The clip is shared by every seed, so the flag is set afresh for each and stays as the last
    // seed left it.
    clip.SetCompressed(seed.compressed);
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees || seed.olderTree));
    if (!writer.AddObject(1, ClassID_AnimationClip, clip))
        return false;
    if (seed.olderTree)
    {
        // The tree is generated from the clip as it is and then altered in two places, a field
        // name and a version number. The stored tree therefore disagrees with the current class
        // while the stored values keep their order.
        TypeTree tree;
        GenerateTypeTree(clip, tree, 0);
        animtest::FindNode(tree, "m_Compressed")->m_Name = "m_UseCompression";
        animtest::FindNode(tree, "m_MuscleClip")->m_Version = 1;
        writer.SetTypeTree(ClassID_AnimationClip, tree);
    }
    return writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    AnimationClip::InitializeClass();
    const std::string root = argv[1];
    for (const char* sibling : {"-objects", "-curves"})
        std::filesystem::create_directories(root + sibling);

    AnimationClip clip(kMemBaseObject, kCreateObjectDefault);
    clip.SetName("seed");
    if (!animtest::FillClip(clip))
        return 1;
    const FileSeed seeds[] = {
        {"clip", false, true, false, false},
        {"clip-big-compressed", true, true, false, true},
        {"clip-notrees", false, false, false, false},
        {"clip-older-tree", false, true, true, true},
    };
    if (!WriteEverySeed(seeds, [&](const FileSeed& seed) { return WriteFileSeed(root, clip, seed); }))
        return 1;

    // The file seeds have switched compression on and off on this same clip, so it is put back to
    // a known state before the object form is taken.
    clip.SetCompressed(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(clip, bytes, 0);
    if (!WriteBytes(root + "-objects/clip", bytes.data(), bytes.size()))
        return 1;
    // A clip that never went through FillClip gives the object target a minimal input beside the
    // filled one.
    AnimationClip empty(kMemBaseObject, kCreateObjectDefault);
    bytes.clear();
    WriteObjectToVector(empty, bytes, 0);
    if (!WriteBytes(root + "-objects/new-clip", bytes.data(), bytes.size()))
        return 1;

    for (int keys : {1, 3, 20})
    {
        QuaternionCurve curve;
        // Keys lie 0.25 apart from -0.5, so three keys end at 0 and twenty at 4.25: negative times
        // are covered. The rotation is the same unit quaternion in each key (0.36 + 0.64 = 1).
        for (int k = 0; k < keys; ++k)
            curve.curve.AddKey(animtest::QuatKey((float)k * 0.25f - 0.5f, Quaternionf(0.6f, 0, 0, 0.8f)));
        CompressedAnimationCurve compressed;
        compressed.CompressQuatCurve(curve);
        // The layout RunCompressedCurveInput reads; the three arrays padded to one length.
        const size_t third = std::max({compressed.m_Times.m_Data.size(), compressed.m_Values.m_Data.size(),
                                       compressed.m_Slopes.m_Data.size()});
        // The header takes 22 bytes: three 4-byte counts, two single bytes and two 4-byte values.
        // With arrays of 5, 18 and 4 bytes, third is 18, the arrays start at 22, 40 and 58, and
        // the total is 76. The zero fill supplies the padding.
        std::vector<uint8_t> out(22 + 3 * third, 0);
        memcpy(out.data(), &compressed.m_Times.m_NumItems, 4);
        memcpy(out.data() + 4, &compressed.m_Values.m_NumItems, 4);
        memcpy(out.data() + 8, &compressed.m_Slopes.m_NumItems, 4);
        out[12] = compressed.m_Times.m_BitSize;
        out[13] = compressed.m_Slopes.m_BitSize;
        // Offsets 14 and 18 are not multiples of four, so the values are copied bytewise instead
        // of stored through a typed pointer.
        memcpy(out.data() + 14, &compressed.m_Slopes.m_Start, 4);
        memcpy(out.data() + 18, &compressed.m_Slopes.m_Range, 4);
        if (!compressed.m_Times.m_Data.empty())
            memcpy(out.data() + 22, compressed.m_Times.m_Data.data(), compressed.m_Times.m_Data.size());
        memcpy(out.data() + 22 + third, compressed.m_Values.m_Data.data(), compressed.m_Values.m_Data.size());
        memcpy(out.data() + 22 + 2 * third, compressed.m_Slopes.m_Data.data(), compressed.m_Slopes.m_Data.size());
        if (!WriteBytes(root + "-curves/keys" + std::to_string(keys), out.data(), out.size()))
            return 1;
    }
    return 0;
}
