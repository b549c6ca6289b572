// Clips through the data writer, a file and the asset file manager: every reader (native, swapped
// big-endian, converting on a changed tree), compressed rotations, the layout of a new clip, the
// muscle clip with its bindings, the conversions of older trees and the refusal of damaged muscle
// clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Animation/AnimationTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Serialization/SerializedCopy.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TypeTreeUtility.h"
#include "Animation/Fuzz/AnimationClipFuzzBody.h"
#include "Support/FuzzCorpus.h"
#include "Support/LogCapture.h"
#include "Support/RecordingRemapFunctor.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using animtest::Curve;
using animtest::Key;
using animtest::NewClip;
using animtest::FillClip;
using animtest::FindNode;
using animtest::QuatKey;

// The checks on b mix two sources: names, rotations, muscle data and settings are compared with a,
// while the single position, scale, float and PPtr curves and the event are compared with
// literals. Both clips must therefore come from FillClip, and a change to what it fills needs a
// matching change here. A failed ASSERT leaves this helper only; the calling test goes on.
void ExpectClipsEqual(AnimationClip& a, AnimationClip& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(a.GetWrapMode(), b.GetWrapMode());
    EXPECT_TRUE(a.GetBounds() == b.GetBounds());
    EXPECT_EQ(a.GetAnimationType(), b.GetAnimationType());
    ASSERT_EQ(a.GetRotationCurves().size(), b.GetRotationCurves().size());
    for (size_t i = 0; i < a.GetRotationCurves().size(); ++i)
    {
        const AnimationCurveQuat& ca = a.GetRotationCurves()[i].curve;
        const AnimationCurveQuat& cb = b.GetRotationCurves()[i].curve;
        EXPECT_EQ(a.GetRotationCurves()[i].path, b.GetRotationCurves()[i].path);
        ASSERT_EQ(ca.GetKeyCount(), cb.GetKeyCount());
        // The keys are compared as raw bytes from the first key on, so a reader has to give back
        // every bit: a 0 that came back as -0 would pass an ordinary float comparison but fails
        // here. The count was asserted equal first, because it sets how many bytes are read from
        // both sides.
        EXPECT_EQ(0, memcmp(&ca.GetKey(0), &cb.GetKey(0), sizeof(KeyframeQuat) * ca.GetKeyCount()));
    }
    ASSERT_EQ(1u, b.GetPositionCurves().size());
    EXPECT_EQ(0, memcmp(&a.GetPositionCurves()[0].curve.GetKey(0), &b.GetPositionCurves()[0].curve.GetKey(0), 2 * sizeof(KeyframeVec3)));
    ASSERT_EQ(1u, b.GetScaleCurves().size());
    ASSERT_EQ(1u, b.GetFloatCurves().size());
    EXPECT_EQ("field of view", b.GetFloatCurves()[0].attribute);
    EXPECT_EQ("cam", b.GetFloatCurves()[0].path);
    EXPECT_EQ(ClassID_Camera, b.GetFloatCurves()[0].classID);
    EXPECT_EQ(3.0f, b.GetFloatCurves()[0].curve.GetKey(1).value);
    ASSERT_EQ(1u, b.GetPPtrCurves().size());
    EXPECT_EQ(212, b.GetPPtrCurves()[0].classID);
    ASSERT_EQ(1u, b.GetPPtrCurves()[0].curve.size());
    EXPECT_EQ(0.75f, b.GetPPtrCurves()[0].curve[0].time);
    ASSERT_EQ(1u, b.GetEvents().size());
    const AnimationEvent& e = b.GetEvents()[0];
    EXPECT_EQ("Footstep", e.functionName);
    EXPECT_EQ("left", e.data);
    EXPECT_EQ(1.5f, e.floatParameter);
    EXPECT_EQ(-3, e.intParameter);
    EXPECT_EQ(1, e.messageOptions);

    const ClipMuscleConstant* ma = a.GetMuscleClip();
    const ClipMuscleConstant* mb = b.GetMuscleClip();
    ASSERT_NE(nullptr, mb);
    EXPECT_EQ(a.GetMuscleClipSize(), b.GetMuscleClipSize());
    const Clip& ka = *ma->m_Clip;
    const Clip& kb = *mb->m_Clip;
    // Sizes are asserted before the samples are compared, since the comparison below reads a fixed
    // six floats from both arrays.
    ASSERT_EQ(ka.m_DenseClip.m_SampleArraySize, kb.m_DenseClip.m_SampleArraySize);
    EXPECT_EQ(0, memcmp(ka.m_DenseClip.m_SampleArray.Get(), kb.m_DenseClip.m_SampleArray.Get(), 6 * sizeof(float)));
    EXPECT_EQ(ka.m_DenseClip.m_FrameCount, kb.m_DenseClip.m_FrameCount);
    EXPECT_EQ(30.0f, kb.m_DenseClip.m_SampleRate);
    ASSERT_EQ(1u, kb.m_ConstantClip.dataSize);
    EXPECT_EQ(7.0f, kb.m_ConstantClip.data[0]);
    ASSERT_EQ(3u, kb.m_Binding->m_Count);
    EXPECT_EQ(102u, kb.m_Binding->m_ValueArray[2].m_ID);
    EXPECT_EQ(12u, kb.m_Binding->m_ValueArray[2].m_TypeID);
    EXPECT_EQ(2u, kb.m_Binding->m_ValueArray[2].m_Index);
    ASSERT_EQ(3u, mb->m_ValueArrayDeltaCount);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ma->m_ValueArrayDelta[i].m_Start, mb->m_ValueArrayDelta[i].m_Start);
        EXPECT_EQ(ma->m_ValueArrayDelta[i].m_Stop, mb->m_ValueArrayDelta[i].m_Stop);
    }
    EXPECT_EQ(0, memcmp(ma->m_IndexArray, mb->m_IndexArray, sizeof(ma->m_IndexArray)));
    EXPECT_EQ(ma->m_StopTime, mb->m_StopTime);
    EXPECT_EQ(ma->m_LoopBlend, mb->m_LoopBlend);
    EXPECT_EQ(ma->m_KeepOriginalPositionY, mb->m_KeepOriginalPositionY);
    EXPECT_EQ(ma->m_MotionStopX.t.x(), mb->m_MotionStopX.t.x());
    // Entry 51 is the last of the 52 that ANewClipStoresItsDefaults finds in the stored layout, so
    // an array that was cut short or shifted shows up here.
    EXPECT_EQ(ma->m_DeltaPose.m_DoFArray[51], mb->m_DeltaPose.m_DoFArray[51]);
    // Accepts one binding or more and looks at the first alone, the one FillClip stored. A caller
    // that needs an exact number checks it itself, as EveryReaderGivesBackTheClip does.
    ASSERT_LE(1u, b.GetBindingConstant().genericBindings.size());
    const GenericBinding& g = b.GetBindingConstant().genericBindings[0];
    EXPECT_EQ(5u, g.path);
    EXPECT_EQ(6u, g.attribute);
    EXPECT_EQ(95, g.classID);
    EXPECT_EQ(8, g.customType);
}

// Owns what the tests create: Make records clips built in memory and RoundTrip records the files
// it writes. A test that writes its own file has to add the path to m_Paths, or the objects loaded
// from it are not deleted at the end.
class AnimationClipFileTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too, so the test bodies delete nothing themselves. m_Data is
    // still alive here, as members are destroyed after TearDown, and DeleteLoadedObjects needs it
    // to find the objects of a path.
    void TearDown() override
    {
        for (const std::string& path : m_Paths)
            DeleteLoadedObjects(m_Data, path);
        for (AnimationClip* clip : m_Made)
            DeleteObjectInternal(clip);
    }
    AnimationClip* Make(const char* name = "walk")
    {
        m_Made.push_back(NewClip(name));
        return m_Made.back();
    }
    // Writes the clip (with a changed stored tree when edit is given) and reads it back.
    AnimationClip* RoundTrip(AnimationClip& clip, bool typeTrees, bool bigEndian, void (*edit)(TypeTree&) = nullptr)
    {
        SerializedFileWriterOptions options;
        // An edit forces the trees on, because a changed tree has an effect only if it is stored
        // in the file.
        options.typeTrees = typeTrees || edit != nullptr;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        EXPECT_TRUE(writer.AddObject(1, ClassID_AnimationClip, clip));
        if (edit != nullptr)
        {
            // The edit works on a tree generated from the clip as it is now and changes just the
            // description, not the clip. The reader then finds a tree that differs from its own
            // and has to convert.
            TypeTree tree;
            GenerateTypeTree(clip, tree, 0);
            edit(tree);
            writer.SetTypeTree(ClassID_AnimationClip, tree);
        }
        // The number is the count of paths before this one is added, so the first file is
        // clips0.assets and the next clips1.assets. Names must differ within a test, since objects
        // loaded from earlier files live until TearDown.
        m_Paths.push_back(m_Data.Path("clips" + std::to_string(m_Paths.size()) + ".assets"));
        EXPECT_TRUE(writer.WriteToFile(m_Paths.back()));
        return ReadBack<AnimationClip>(m_Data, m_Paths.back());
    }

    ScopedDataFiles m_Data;
    std::vector<std::string> m_Paths;
    std::vector<AnimationClip*> m_Made;
};

TEST_F(AnimationClipFileTest, EveryReaderGivesBackTheClip)
{
    AnimationClip* clip = Make();
    ASSERT_TRUE(FillClip(*clip));
    // Four files: with and without stored trees, in both byte orders. A stored tree that equals
    // the running one still leads to a direct reader, which is why the binding count stays at 1 in
    // all four passes.
    for (bool typeTrees : {false, true})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type trees " << typeTrees << ", big-endian " << bigEndian);
            AnimationClip* loaded = RoundTrip(*clip, typeTrees, bigEndian);
            ASSERT_NE(nullptr, loaded);
            ExpectClipsEqual(*clip, *loaded);
            EXPECT_EQ(1u, loaded->GetBindingConstant().genericBindings.size()); // direct readers derive nothing
        }

    // The copy starts under another name on purpose: ExpectClipsEqual compares names, so it passes
    // only if CopySerialized carried the name over with the rest.
    AnimationClip* copy = Make("copy");
    CopySerialized(*clip, *copy);
    ExpectClipsEqual(*clip, *copy);
}

TEST_F(AnimationClipFileTest, TheConvertingReaderTakesOldNamesVersionOneLoopTimeAndDerivesBindings)
{
    AnimationClip* clip = Make();
    ASSERT_TRUE(FillClip(*clip));
    // With the flag set, the rotations are stored in compressed form and the flag itself has to be
    // found under its old name. The checks on GetCompressed and on the curve's path below cover
    // both.
    clip->SetCompressed(true);
    for (bool versionOne : {true, false})
    {
        SCOPED_TRACE(versionOne ? "version 1" : "version 2");
        // The unary plus turns each lambda into a plain function pointer, so both branches have
        // one type, the one RoundTrip takes. Both edits rename the flag; the first also lowers the
        // muscle clip's version.
        auto edit = versionOne ? +[](TypeTree& tree) {
            FindNode(tree, "m_Compressed")->m_Name = "m_UseCompression";
            FindNode(tree, "m_MuscleClip")->m_Version = 1;
        }
                               : +[](TypeTree& tree) { FindNode(tree, "m_Compressed")->m_Name = "m_UseCompression"; };
        AnimationClip* loaded = RoundTrip(*clip, true, false, edit);
        ASSERT_NE(nullptr, loaded);
        EXPECT_TRUE(loaded->GetCompressed());
        ASSERT_EQ(1u, loaded->GetRotationCurves().size());
        EXPECT_EQ("root/arm", loaded->GetRotationCurves()[0].path);
        ASSERT_NE(nullptr, loaded->GetMuscleClip());
        // The same clip is written in both passes and reads back false under version 2, so the
        // true seen under version 1 comes from the conversion and not from the stored value.
        EXPECT_EQ(versionOne, loaded->GetMuscleClip()->m_LoopTime);
        // The stored binding, then one per run of the value description: a position (3 values) and nothing more.
        const auto& bindings = loaded->GetBindingConstant().genericBindings;
        // One binding for each value would make 1 + 3 = 4. A size of 2 shows that the three values
        // were joined into one, appended after the stored binding rather than replacing it.
        ASSERT_EQ(2u, bindings.size());
        EXPECT_EQ(5u, bindings[0].path);
        EXPECT_EQ(100u, bindings[1].path);
        EXPECT_EQ(1u, bindings[1].attribute);
        EXPECT_EQ(ClassID_Transform, bindings[1].classID);
    }
}

TEST_F(AnimationClipFileTest, CompressedRotationsDecodeWithinTheirSteps)
{
    AnimationClip* clip = Make();
    clip->SetCompressed(true);
    clip->GetRotationCurves().emplace_back();
    QuaternionCurve& curve = clip->GetRotationCurves()[0];
    curve.path = "spine";
    // The samples cover different cases: in the first, w is sqrt(0.86), about 0.93, and clearly
    // the largest; the second is the identity; in the third all four components have the same
    // magnitude, so the choice of the largest is a tie, and w is negative.
    const Quaternionf values[3] = {Quaternionf(0.1f, -0.2f, 0.3f, std::sqrt(1.0f - 0.14f)), Quaternionf(0, 0, 0, 1),
                                   Quaternionf(-0.5f, 0.5f, -0.5f, -0.5f)};
    const float times[3] = {-0.5f, 0.0f, 1.0f};
    for (int k = 0; k < 3; ++k)
        curve.curve.AddKey(QuatKey(times[k], values[k]));
    // Growing the list may move its elements, so the reference taken above must not be used from
    // here on; the second curve is reached by index instead.
    clip->GetRotationCurves().emplace_back();
    clip->GetRotationCurves()[1].path = "single";
    clip->GetRotationCurves()[1].curve.AddKey(QuatKey(0.0f, values[1]));

    std::vector<CompressedAnimationCurve> compressed;
    {
        LogCapture log(LogCapture::kQuietConsole);
        clip->CompressRotationCurves(compressed);
        // Counted once although there are two curves: only the first has a key before 0.
        EXPECT_EQ(1, log.Count("contains negative time keys"));
    }
    ASSERT_EQ(2u, compressed.size());
    // One key at time 0 leaves nothing to pack: the count stays 1 with zero bits per item and no
    // data. The round trip below must still rebuild that key from the count alone.
    EXPECT_EQ(1u, compressed[1].m_Times.m_NumItems);
    EXPECT_EQ(0, compressed[1].m_Times.m_BitSize);
    EXPECT_TRUE(compressed[1].m_Times.m_Data.empty());

    AnimationClip* loaded = RoundTrip(*clip, false, false);
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(2u, loaded->GetRotationCurves().size());
    const AnimationCurveQuat& back = loaded->GetRotationCurves()[0].curve;
    ASSERT_EQ(3, back.GetKeyCount());
    // Times are shifted so that the first key lands on 0: -0.5, 0 and 1 each gain 0.5. The spacing
    // between keys is kept, the absolute start is not.
    const float expectedTimes[3] = {0.0f, 0.5f, 1.5f};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(expectedTimes[k], back.GetKey(k).time, 1e-6f);
        // The largest component is rebuilt; the others hold 9 or 10 bits over [-1, 1].
        const float* want = &values[k].x;
        const float* got = &back.GetKey(k).value.x;
        // Nine bits give 511 steps over a width of 2, about 0.0039 each; with 0.001 added, the
        // tolerance is about 0.0049. Components are compared with their signs, so the negated
        // quaternion, though it is the same rotation, would fail.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(want[c], got[c], 2.0f / 511.0f + 1e-3f) << k << " " << c;
    }
    ASSERT_EQ(1, loaded->GetRotationCurves()[1].curve.GetKeyCount());
    EXPECT_EQ(0.0f, loaded->GetRotationCurves()[1].curve.GetKey(0).time);

    // The tree does not depend on the flag.
    TypeTree compressedTree, plainTree;
    GenerateTypeTree(*clip, compressedTree, 0);
    clip->SetCompressed(false);
    GenerateTypeTree(*clip, plainTree, 0);
    // The writer takes one tree per class ID, so compressed and plain clips in the same file have
    // to share it.
    EXPECT_TRUE(TypeTreeIsEqual(compressedTree, plainTree));
}

TEST_F(AnimationClipFileTest, ANewClipStoresItsDefaults)
{
    AnimationClip* clip = Make("n");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*clip, bytes, 0);
    const uint8_t* p = bytes.data();
    // These two helpers copy the bytes out, so an offset needs no particular alignment. Every
    // offset below builds on the one before: a field added to the layout moves everything that
    // follows it.
    auto word = [&](size_t offset) {
        uint32_t w;
        memcpy(&w, p + offset, 4);
        return w;
    };
    auto real = [&](size_t offset) {
        float f;
        memcpy(&f, p + offset, 4);
        return f;
    };
    // "n" padded to 4, then the type, the two flags and two bytes of alignment.
    ASSERT_EQ(1u, word(0));
    EXPECT_EQ(1u, word(8));
    EXPECT_EQ(0, p[12]);
    EXPECT_EQ(1, p[13]);
    EXPECT_EQ(0, p[14] | p[15]);
    // The six empty lists are stored as bare counts of 0 at offsets 16 to 36, which puts the
    // sample rate at 40.
    for (int list = 0; list < 6; ++list)
        EXPECT_EQ(0u, word(16 + 4 * list));
    EXPECT_EQ(60.0f, real(40));
    EXPECT_EQ(0u, word(44));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0.0f, real(48 + 4 * i));
    // The word at 72 is the stored size of the muscle clip, and the muscle clip itself starts at
    // 76. It is written even when that size is 0, as the counts below show.
    EXPECT_EQ(0u, word(72));
    // The default muscle clip: fixed arrays at their capacities.
    EXPECT_EQ(4u, word(76 + 48 + 32));
    // The goals' count is at 156 and four goals of 56 bytes follow, so the first hand starts at
    // 156 + 4 + 224 = 384. Two hands of 148 bytes then bring the body's count to 384 + 296 = 680.
    const size_t hand = 76 + 48 + 32 + 4 + 4 * 56;
    EXPECT_EQ(20u, word(hand + 48));
    const size_t body = hand + 2 * 148;
    EXPECT_EQ(52u, word(body));
    // 680 + 4 + 208 + 240 + 16 = 1148. The nine zero words checked here end at 1184, and another
    // 24 bytes lead to the index array's count at 1208.
    const size_t clipPart = body + 4 + 52 * 4 + 5 * 48 + 16;
    const uint32_t emptyClip[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(emptyClip, p + clipPart, sizeof(emptyClip)));
    const size_t index = clipPart + 36 + 6 * 4;
    EXPECT_EQ(134u, word(index));
    // Unused entries hold -1, not 0, because 0 is a valid curve index.
    for (int i = 0; i < 134; ++i)
        EXPECT_EQ(0xFFFFFFFFu, word(index + 4 + 4 * i));
    const size_t after = index + 4 + 134 * 4;
    EXPECT_EQ(0u, word(after));                         // value deltas
    EXPECT_EQ(0x0100, p[after + 4 + 7] << 8 | p[after + 4 + 6]); // keep original position Y only
    // The index array ends at 1208 + 4 + 536 = 1748, so the whole object is 1748 + 28 = 1776
    // bytes. Checking the total catches a field added at the end, which no offset above would
    // notice.
    EXPECT_EQ(after + 4 + 12 + 12, bytes.size());       // two binding lists and the events, all empty
    EXPECT_NE(nullptr, clip->GetMuscleClipAllocator().GetFirstBlock());
}

TEST_F(AnimationClipFileTest, DamagedOrOversizedMuscleClipsAreRefusedOrBounded)
{
    AnimationClip* clip = Make("hostile");
    ASSERT_TRUE(FillClip(*clip));
    clip->GetMuscleClip()->m_IndexArray[10] = 3; // the clip has three curves: 0..2
    {
        LogCapture log(LogCapture::kQuietConsole);
        AnimationClip* loaded = RoundTrip(*clip, false, false);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(nullptr, loaded->GetMuscleClip());
        // The file does hold a binding, but it describes the refused muscle clip's curves, so it
        // has to go as well.
        EXPECT_TRUE(loaded->GetBindingConstant().genericBindings.empty());
        EXPECT_TRUE(log.Contains("Animation clip 'hostile'")) << log.Text();
        // The legacy curves and events are kept.
        EXPECT_EQ(1u, loaded->GetRotationCurves().size());
        EXPECT_EQ(1u, loaded->GetEvents().size());
    }

    // A stored size near 2^32 reserves no more than the object could need.
    AnimationClip* big = Make("big");
    ASSERT_TRUE(FillClip(*big));
    // Passes the clip's own muscle clip back in, so just the reported size changes. The size must
    // survive the round trip unchanged, while the memory reserved on loading stays below 64 KiB.
    big->SetMuscleClip(big->GetMuscleClip(), 0xFFFFFFF0u);
    AnimationClip* loaded = RoundTrip(*big, false, false);
    ASSERT_NE(nullptr, loaded);
    ASSERT_NE(nullptr, loaded->GetMuscleClip());
    EXPECT_EQ(0xFFFFFFF0u, loaded->GetMuscleClipSize());
    EXPECT_LT(loaded->GetMuscleClipAllocator().GetFirstBlock()->capacity, 64u * 1024u);
}

// The value-delta count (one delta per curve: 3 here) damaged in the file: the muscle clip is
// refused like any other damaged count, and the direct readers read on from the deltas' place, so
// the clip's events and legacy curves are kept; a read through the stored tree (the converting
// reader) cannot know where the events lie, but refuses the muscle clip all the same.
TEST_F(AnimationClipFileTest, ADamagedValueDeltaCountRefusesTheMuscleClipAndKeepsTheEvents)
{
    AnimationClip* clip = Make("deltas");
    ASSERT_TRUE(FillClip(*clip));
    const ClipMuscleConstant& muscle = *clip->GetMuscleClip();
    ASSERT_EQ(3u, muscle.m_ValueArrayDeltaCount);
    struct Case
    {
        bool typeTrees, bigEndian, converting;
        uint32_t count;
    };
    // The counts fail in different ways. A delta is two floats, 8 bytes, so 0x40000000 of them
    // take 2^33 bytes, which is 0 in 32 bits; 0xFFFFFFFF is the largest count there is; 1 fits the
    // data easily but disagrees with the three curves.
    const Case cases[] = {{false, false, false, 0x40000000u},
                          {false, false, false, 1u},
                          {true, false, false, 0xFFFFFFFFu},
                          {false, true, false, 0x40000000u},
                          {true, false, true, 0x40000000u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << (c.bigEndian ? " big-endian" : "") << (c.converting ? " converting" : ""));
        SerializedFileWriterOptions options;
        options.typeTrees = c.typeTrees;
        options.bigEndian = c.bigEndian;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(1, ClassID_AnimationClip, *clip));
        if (c.converting)
        {
            // A version the running class does not have sends the read through the stored tree.
            TypeTree tree;
            GenerateTypeTree(*clip, tree, 0);
            animtest::FindType(tree, "ClipMuscleConstant")->m_Version = 1;
            writer.SetTypeTree(ClassID_AnimationClip, tree);
        }
        m_Paths.push_back(m_Data.Path("deltas" + std::to_string(m_Paths.size()) + ".assets"));
        ASSERT_TRUE(writer.WriteToFile(m_Paths.back()));
        std::vector<uint8_t> bytes = animtest::ReadFileBytes(m_Paths.back());
        // The count and the deltas, in the file's byte order.
        std::vector<uint32_t> words = {3};
        // The search pattern is seven words, the count and the six floats after it, because a lone
        // 3 could match many other places in the file.
        for (uint32_t i = 0; i < 3; ++i)
            for (float value : {muscle.m_ValueArrayDelta[i].m_Start, muscle.m_ValueArrayDelta[i].m_Stop})
            {
                uint32_t bits;
                memcpy(&bits, &value, 4);
                words.push_back(bits);
            }
        uint32_t hostile = c.count;
        if (c.bigEndian)
        {
            // In a big-endian file the pattern must be swapped to be found, and the damaged count
            // must be swapped to be read as the value meant.
            for (uint32_t& word : words)
                word = SwapEndianBytes32(word);
            hostile = SwapEndianBytes32(hostile);
        }
        const size_t at = animtest::FindWords(bytes, words);
        ASSERT_NE(std::string::npos, at);
        // Overwrites the count alone. The 24 bytes of deltas stay in place and the file keeps its
        // length, so the count is the single thing wrong with it.
        memcpy(bytes.data() + at, &hostile, 4);
        animtest::WriteFileBytes(m_Paths.back(), bytes);

        LogCapture log(LogCapture::kQuietConsole);
        AnimationClip* loaded = ReadBack<AnimationClip>(m_Data, m_Paths.back());
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(nullptr, loaded->GetMuscleClip());
        EXPECT_EQ(1, log.Count("Animation clip 'deltas': muscle clip dropped")) << log.Text();
        // Holds for the converting reader too, since the rotation curves are stored ahead of the
        // muscle clip. The events come after it, so they are checked for direct readers only.
        EXPECT_EQ(1u, loaded->GetRotationCurves().size());
        if (c.converting)
            continue;
        ASSERT_EQ(1u, loaded->GetEvents().size());
        EXPECT_EQ("Footstep", loaded->GetEvents()[0].functionName);
        EXPECT_EQ(-3, loaded->GetEvents()[0].intParameter);
        EXPECT_EQ(1u, loaded->GetPPtrCurves().size());
    }
}

TEST_F(AnimationClipFileTest, ADamagedClipLeavesTheRestOfItsFileAndDamagedRotationsDecodeToNoKeys)
{
    AnimationClip* damaged = Make("damaged");
    ASSERT_TRUE(FillClip(*damaged));
    // -1 marks an unused entry, so -2 is the first value below the valid range. The test above
    // covers the other end with 3.
    damaged->GetMuscleClip()->m_IndexArray[0] = -2;
    AnimationClip* good = Make("good");
    ASSERT_TRUE(FillClip(*good));
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_AnimationClip, *damaged) && writer.AddObject(2, ClassID_AnimationClip, *good));
    m_Paths.push_back(m_Data.Path("two.assets"));
    ASSERT_TRUE(writer.WriteToFile(m_Paths.back()));
    LogCapture log(LogCapture::kQuietConsole);
    AnimationClip* first = ReadBack<AnimationClip>(m_Data, m_Paths.back(), 1);
    AnimationClip* second = ReadBack<AnimationClip>(m_Data, m_Paths.back(), 2);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(nullptr, first->GetMuscleClip());
    EXPECT_EQ(1, log.Count("Animation clip 'damaged'"));
    // The second clip must match in full, muscle clip included: refusing the first one may not
    // disturb the object stored after it.
    ExpectClipsEqual(*good, *second);

    // A compressed curve whose value count disagrees with its keys decodes to an empty curve of its path.
    std::vector<CompressedAnimationCurve> compressed;
    good->CompressRotationCurves(compressed);
    compressed.push_back(compressed[0]);
    compressed[1].m_Path = "broken";
    // One value more than there are keys, so values and times can no longer be paired.
    compressed[1].m_Values.m_NumItems += 1;
    second->DecompressRotationCurves(compressed);
    // The loaded clip already had one rotation curve. Two and not three shows that decompressing
    // replaces the list instead of adding to it. The sound curve keeps its two keys beside the
    // broken one.
    ASSERT_EQ(2u, second->GetRotationCurves().size());
    EXPECT_EQ(2, second->GetRotationCurves()[0].curve.GetKeyCount());
    EXPECT_EQ("broken", second->GetRotationCurves()[1].path);
    EXPECT_EQ(0, second->GetRotationCurves()[1].curve.GetKeyCount());
    EXPECT_EQ(1, log.Count("Compressed rotation curve 'broken'"));
}

TEST_F(AnimationClipFileTest, AStaticVectorStoredLongerThanItsCapacityIsPassedOver)
{
    AnimationClip* clip = Make("n");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*clip, bytes, 0);
    // Two more goals after the four (at 156), their weights set; then a marker in the left hand's grab.
    const size_t goals = 156;
    uint32_t six = 6, size = 4096;
    memcpy(bytes.data() + goals, &six, 4);
    memcpy(bytes.data() + 72, &size, 4); // a clip of size 0 reports no muscle clip
    std::vector<uint8_t> patched(bytes.begin(), bytes.end());
    std::vector<uint8_t> extra(2 * 56, 0);
    const float weight = 9.0f;
    memcpy(extra.data() + 48, &weight, 4);
    // The extra goals go in right after the four stored ones, at 156 + 4 + 224 = 384, which moves
    // the rest of the object 112 bytes on.
    patched.insert(patched.begin() + goals + 4 + 4 * 56, extra.begin(), extra.end());
    const float marker = 0.25f;
    // With six goals the left hand starts at 156 + 4 + 336 = 496, so the marker is its first
    // float.
    memcpy(patched.data() + goals + 4 + 6 * 56, &marker, 4);

    AnimationClip* loaded = Make("read");
    dynamic_array<uint8_t> image(kMemTempAlloc);
    image.assign(patched.data(), patched.data() + patched.size());
    ReadObjectFromVector(*loaded, image, 0);
    ASSERT_NE(nullptr, loaded->GetMuscleClip());
    const HumanPose& pose = loaded->GetMuscleClip()->m_DeltaPose;
    // The weight of 9 belongs to the fifth stored goal, which has no slot to go to; it must not
    // turn up in one of the four.
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(0.0f, pose.m_GoalArray[g].m_WeightT);
    // The marker comes back only if the reader stepped over exactly the 112 surplus bytes. The
    // last index entry, much further on, shows that it stayed in step to the end of that array.
    EXPECT_EQ(0.25f, pose.m_LeftHandPose.m_GrabX.t.x());
    EXPECT_EQ(-1, loaded->GetMuscleClip()->m_IndexArray[133]);
}
TEST_F(AnimationClipFileTest, TheReferenceWalkVisitsCurveScriptsKeysBindingsAndEvents)
{
    AnimationClip* clip = Make();
    ASSERT_TRUE(FillClip(*clip));
    clip->GetFloatCurves()[0].script.SetInstanceID(11);
    PPtrCurve& pptr = clip->GetPPtrCurves()[0];
    pptr.curve[0].value.SetInstanceID(21);
    PPtrKeyframe second;
    second.time = 1.0f;
    second.value.SetInstanceID(22);
    // A second key with its own ID shows that the walk goes through all of a curve's keys and not
    // just the first.
    pptr.curve.push_back(second);
    pptr.script.SetInstanceID(23);
    clip->GetBindingConstant().genericBindings[0].script = 31;
    PPtr<Object> mapped;
    mapped.SetInstanceID(32);
    clip->GetBindingConstant().pptrCurveMapping.push_back(mapped);
    clip->GetEventsForEditing()[0].objectReferenceParameter.SetInstanceID(41);

    RecordingRemapFunctor functor;
    ReferenceRemapTransfer transfer(0, true, &functor);
    clip->TransferEntry(transfer);
    // The IDs were given in ascending order along the expected walk, so this one comparison finds
    // a missed reference, a double visit and a changed order.
    EXPECT_EQ((std::vector<int32_t>{11, 21, 22, 23, 31, 32, 41}), functor.seen);
    // The functor answers with the ID plus 1000, as 11 becoming 1011 shows. These checks prove
    // that the answer is written back into the clip and not merely reported.
    EXPECT_EQ(1011, clip->GetFloatCurves()[0].script.GetInstanceID());
    EXPECT_EQ(1022, pptr.curve[1].value.GetInstanceID());
    EXPECT_EQ(1031, clip->GetBindingConstant().genericBindings[0].script);
    EXPECT_EQ(1032, clip->GetBindingConstant().pptrCurveMapping[0].GetInstanceID());
    EXPECT_EQ(1041, clip->GetEvents()[0].objectReferenceParameter.GetInstanceID());
}

// The fuzz targets' seeds (written at build time) through their bodies: each reads back whole, and
// cut or damaged copies never crash.
TEST(AnimationClipFuzzSeeds, SeedsReadWholeAndDamagedCopiesDoNotCrash)
{
    AnimationClip::InitializeClass();
    const CorpusReplay files = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        AnimationClipFuzz::Outcome outcome;
        AnimationClipFuzz::RunFileInput(bytes.data(), bytes.size(), &outcome);
        EXPECT_EQ(1, outcome.clips) << name;
        EXPECT_EQ(1, outcome.muscleClips) << name << log.Text();
        EXPECT_EQ(4, outcome.curves) << name;
        EXPECT_EQ(0, log.Count(LogType::Error)) << name << log.Text();
        // The cut and flipped inputs are run without an outcome, as their results may be anything;
        // the test is that the call returns. The log capture is still in scope and takes their
        // messages.
        ForEachCut(bytes, {0, 29, 96}, [](const uint8_t* data, size_t size) { AnimationClipFuzz::RunFileInput(data, size); });
        ForEachFlippedByte(bytes, {0, 7, 0}, [](const uint8_t* data, size_t size) { AnimationClipFuzz::RunFileInput(data, size); });
    };
    // The lower bound on replayed seeds keeps the test from passing when the corpus folder is
    // empty or was not built.
    EXPECT_GE(ReplayCorpus(KAVRA_ANIMATION_CLIP_SEED_CORPUS, files), 4u);

    const CorpusReplay objects = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        LogCapture log(LogCapture::kQuietConsole);
        AnimationClipFuzz::Outcome outcome;
        AnimationClipFuzz::RunObjectInput(bytes.data(), bytes.size(), &outcome);
        // Only the seed named "clip" may yield a muscle clip. Any other seed must give none, so a
        // new seed that reads whole needs this condition changed.
        EXPECT_EQ(name == "clip" ? 1 : 0, outcome.muscleClips) << name << log.Text();
        ForEachCut(bytes, {0, 13, 0}, [](const uint8_t* data, size_t size) { AnimationClipFuzz::RunObjectInput(data, size); });
        ForEachFlippedByte(bytes, {0, 3, 0}, [](const uint8_t* data, size_t size) { AnimationClipFuzz::RunObjectInput(data, size); });
    };
    EXPECT_GE(ReplayCorpus(KAVRA_MUSCLE_CLIP_SEED_CORPUS, objects), 2u);

    const CorpusReplay curves = [](const std::string& name, const std::vector<uint8_t>& bytes) {
        int keys = 0;
        AnimationClipFuzz::RunCompressedCurveInput(bytes.data(), bytes.size(), &keys);
        // The expected key count is part of the seed's name, after its first four characters: a
        // name with 12 from the fifth character on must decode to 12 keys. A seed without a number
        // there makes stoi throw.
        EXPECT_EQ(std::stoi(name.substr(4)), keys) << name;
        LogCapture log(LogCapture::kQuietConsole);
        ForEachCut(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) { AnimationClipFuzz::RunCompressedCurveInput(data, size); });
        ForEachFlippedByte(bytes, {0, 1, 0}, [](const uint8_t* data, size_t size) { AnimationClipFuzz::RunCompressedCurveInput(data, size); });
    };
    EXPECT_GE(ReplayCorpus(KAVRA_COMPRESSED_CURVE_SEED_CORPUS, curves), 3u);
}
} // namespace
