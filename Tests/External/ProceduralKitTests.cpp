// The procedural-texture kit stand-in on its own: the package reader's checks, linking with UID
// renaming, fixed values and channel shuffles, and each generator's texels against its formula,
// computed through the callbacks an engine registers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "ProceduralKit/ProceduralKit.h"
#include "ProceduralKit/ProceduralKitPackage.h"

using namespace proceduralkit;

namespace
{
// One rename reported by the linker. As the push test shows, kind is 1 for an input and 0 for an
// output.
struct Collision
{
    uint32_t kind, oldUID, newUID;
};
std::vector<Collision> s_Collisions;
// The context pointer is ignored, so the records go into the file-level list. SetUp clears that
// list, and a test sees only its own renames.
void OnCollision(void*, uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    s_Collisions.push_back({kind, oldUID, newUID});
}

// What the callbacks saw during one test. Buffers in grabbed belong to the test, which frees them
// in TearDown, and allocations must equal frees once everything is released.
struct Engine
{
    std::vector<uint32_t> completed;
    std::map<uint32_t, SubstanceTexture> grabbed;
    int allocations = 0;
    int frees = 0;
    int raises = 0;
    std::vector<uint8_t> imagePixels;
    SubstanceTextureInput image{};
    SubstanceTextureInputRequest lastRequest{};
};
// The callbacks carry no pointer that they use to find the fixture, so they reach the running
// test's Engine through this. It must be set before the kit can call back and stay set until the
// last release.
Engine* s_Engine = nullptr;

void* OnMalloc(size_t size, size_t alignment)
{
    ++s_Engine->allocations;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 20 bytes at alignment 16 become 35 / 16 * 16 = 32.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void OnFree(void* p)
{
    ++s_Engine->frees;
    std::free(p);
}
// The kit reports an output by its index in the handle, so the description is read first to get
// the UID the tests use as key. The texture is then taken over and freed in TearDown. A second
// result for the same UID would replace the entry and lose its buffer, so a test computes each UID
// once.
void OnOutput(SubstanceHandle* handle, uint32_t index)
{
    s_Engine->completed.push_back(index);
    SubstanceOutputDesc desc;
    ASSERT_EQ(0, substanceHandleGetOutputDesc(handle, index, &desc));
    SubstanceTexture t{};
    ASSERT_EQ(0, substanceHandleGetOutputs(handle, 2, desc.uid, 1, &t));
    s_Engine->grabbed[desc.uid] = t;
}
void OnRaise(SubstanceHandle*)
{
    ++s_Engine->raises;
}
// Hands over the test's pixels in the asked layout.
void OnImage(SubstanceHandle*, void*, uint32_t, void*, const SubstanceTextureInputRequest* request)
{
    s_Engine->lastRequest = *request;
    // The pointer goes straight to the test's vector, so imagePixels must be filled before the
    // compute and left alone until it ends.
    s_Engine->image.buffer = s_Engine->imagePixels.data();
    s_Engine->image.level0Width = (uint16_t)request->level0Width;
    s_Engine->image.level0Height = (uint16_t)request->level0Height;
    s_Engine->image.pixelFormat = request->pixelFormat;
}

// An 8 x 4 checker, with sizes given as powers of two. Its UIDs are base + 1 and base + 2 for the
// inputs and base + 10 for the output, so graphs with bases 100 apart never clash and two with the
// same base always do.
Graph CheckerGraph(const char* name, uint32_t base)
{
    Graph g;
    g.name = name;
    g.log2Width = 3;
    g.log2Height = 2;
    g.inputs.push_back({base + 1, kSubstanceInputFloat4, "colour", {1, 0, 0, 1}});
    g.inputs.push_back({base + 2, kSubstanceInputInteger2, "$outputsize", {3, 2, 0, 0}});
    Output o;
    o.uid = base + 10;
    o.generator = kGeneratorChecker;
    // Ties the generator to the colour input by UID. A rename must therefore change this reference
    // together with the input itself.
    o.inputA = base + 1;
    o.b[0] = 0; o.b[1] = 0; o.b[2] = 1; o.b[3] = 1;
    // Two cells along each axis, which makes a cell 4 x 2 texels on this 8 x 4 output.
    o.param = 2;
    g.outputs.push_back(o);
    return g;
}

class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Engine = &m_Engine;
        s_Collisions.clear();
        ASSERT_EQ(0, substanceContextInit(&m_Context, this, kSubstanceEngineAPIVersion, 0));
        // The cast to void* drops the function's type, so the compiler cannot notice a number
        // paired with the wrong callback.
        substanceContextSetCallback(m_Context, 5, (void*)&OnMalloc);
        substanceContextSetCallback(m_Context, 6, (void*)&OnFree);
        substanceContextSetCallback(m_Context, 9, (void*)&OnImage);
        substanceContextSetCallback(m_Context, 3, (void*)&OnRaise);
        substanceContextSetCallback(m_Context, 2, (void*)&OnOutput);
        ASSERT_EQ(0, substanceLinkerContextInit(&m_LinkerContext, kSubstanceLinkerAPIVersion, 19));
        substanceLinkerContextSetCallback(m_LinkerContext, 4, (void*)&OnCollision);
        ASSERT_EQ(0, substanceLinkerHandleInit(&m_Linker, m_LinkerContext));
    }
    // The order matters. Grabbed buffers go through OnFree so that they are counted, and the
    // counts are compared only after the contexts are gone. s_Engine is cleared last because
    // OnFree dereferences it.
    void TearDown() override
    {
        for (auto& g : m_Engine.grabbed)
            OnFree(g.second.buffer);
        // Still null when an assertion stopped the test before Link had made the handle.
        if (m_Handle != nullptr)
            substanceHandleRelease(m_Handle);
        substanceLinkerHandleRelease(m_Linker);
        substanceLinkerContextRelease(m_LinkerContext);
        substanceContextRelease(m_Context);
        EXPECT_EQ(m_Engine.allocations, m_Engine.frees);
        s_Engine = nullptr;
    }
    // The package bytes live only for the duration of this call. A failed assertion here leaves
    // Push alone and does not end the calling test.
    void Push(const std::vector<Graph>& graphs)
    {
        const std::vector<uint8_t> bytes = WritePackage(graphs);
        ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(m_Linker, bytes.data(), bytes.size()));
    }
    // Outputs must be selected, copied and given fixed values before this call, since the handle
    // is built from the linked result.
    void Link()
    {
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_EQ(0, substanceLinkerHandleLink(m_Linker, &data, &size));
        ASSERT_EQ(0, substanceHandleInit(&m_Handle, m_Context, data, size, nullptr));
    }
    // Runs one output and returns its level 0 pixels, which OnOutput has put into grabbed by the
    // time the flush returns. The result is null if no callback came for the UID. The checks are
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    const uint8_t* Compute(uint32_t uid)
    {
        EXPECT_EQ(0, substanceHandlePushOutputs(m_Handle, 2, &uid, 1, nullptr));
        EXPECT_EQ(0, substanceHandleCompute(m_Handle, 0));
        EXPECT_EQ(0, substanceHandleFlush(m_Handle));
        auto it = m_Engine.grabbed.find(uid);
        return it != m_Engine.grabbed.end() ? it->second.buffer : nullptr;
    }

    // GoogleTest builds a new fixture for each test, so the counters and the grabbed map start
    // empty.
    Engine m_Engine;
    SubstanceContext* m_Context = nullptr;
    SubstanceLinkerContext* m_LinkerContext = nullptr;
    SubstanceLinkerHandle* m_Linker = nullptr;
    SubstanceHandle* m_Handle = nullptr;
};
} // namespace

TEST(ProceduralKitPackage, RoundTripsAndRejectsDamagedBytes)
{
    const std::vector<uint8_t> bytes = WritePackage({CheckerGraph("a", 100), CheckerGraph("b", 200)});
    Assembly read;
    ASSERT_TRUE(ReadAssembly(bytes.data(), bytes.size(), false, read));
    EXPECT_EQ(bytes, WriteAssembly(read));
    // Every truncation fails; so does a linked reader, a repeated UID, a forward blend source.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ReadAssembly(bytes.data(), n, false, read)) << n;
    EXPECT_FALSE(ReadAssembly(bytes.data(), bytes.size(), true, read));
    // Both graphs use UIDs 101, 102 and 110. The first package's length serves for this one too,
    // which relies on the two differing in nothing but one name letter and the UID values.
    EXPECT_FALSE(ReadAssembly(WritePackage({CheckerGraph("a", 100), CheckerGraph("b", 100)}).data(), bytes.size(), false, read));
    Graph g = CheckerGraph("c", 300);
    g.outputs[0].generator = kGeneratorBlend;
    // 310 is this output's own UID, so the source is not an output that comes before it.
    g.outputs[0].sourceA = g.outputs[0].sourceB = 310;
    const std::vector<uint8_t> blend = WritePackage({g});
    EXPECT_FALSE(ReadAssembly(blend.data(), blend.size(), false, read));
    const char foreign[] = "not a package at all";
    EXPECT_FALSE(ReadAssembly((const uint8_t*)foreign, sizeof(foreign), false, read));
}

TEST_F(KitTest, CheckerFollowsItsFormulaAndInputs)
{
    Push({CheckerGraph("a", 100)});
    ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(m_Linker, 1, 110));
    Link();
    SubstanceInputDesc desc;
    ASSERT_EQ(0, substanceHandleGetInputDesc(m_Handle, 0, &desc));
    EXPECT_EQ(101u, desc.uid);
    // The graph has two inputs, so index 2 is the first one out of range.
    EXPECT_NE(0, substanceHandleGetInputDesc(m_Handle, 2, &desc));
    const float green[4] = {0, 1, 0, 1};
    ASSERT_EQ(0, substanceHandlePushSetInput(m_Handle, 0, 0, kSubstanceInputFloat4, green, nullptr));
    // The type must match the declared one. The refused call must also leave the green value in
    // place, as the texels below expect it.
    EXPECT_NE(0, substanceHandlePushSetInput(m_Handle, 0, 0, kSubstanceInputFloat, green, nullptr));
    const uint8_t* p = Compute(110);
    ASSERT_NE(nullptr, p);
    const SubstanceTexture& t = m_Engine.grabbed[110];
    EXPECT_EQ(8, t.level0Width);
    EXPECT_EQ(4, t.level0Height);
    EXPECT_EQ(0, t.mipmapCount);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Integer division gives the cell numbers: x 0 to 3 is column 0 and 4 to 7 column 1, y
            // 0 to 1 is row 0 and 2 to 3 row 1. Texel (5, 1) has 1 + 0 = 1, which is odd and
            // therefore blue.
            const bool even = (x * 2 / 8 + y * 2 / 4) % 2 == 0;
            const uint8_t expect[4] = {0, (uint8_t)(even ? 255 : 0), (uint8_t)(even ? 0 : 255), 255};
            EXPECT_EQ(0, std::memcmp(expect, p + (y * 8 + x) * 4, 4)) << x << "," << y;
        }
    // Levels 0 to 4 of an 8 x 4 chain: 4 full levels plus one more.
    const uint8_t* last = p + (32 + 8 + 2 + 1) * 4;
    EXPECT_EQ(255, last[3]);
}

TEST_F(KitTest, GradientNoiseAndBlendFormulas)
{
    Graph g;
    g.name = "g";
    g.log2Width = 4;
    g.log2Height = 0;
    Output grad;
    grad.uid = 1;
    grad.generator = kGeneratorGradient;
    grad.a[0] = 0; grad.a[3] = 1;
    grad.b[0] = 1; grad.b[1] = 0.5f; grad.b[2] = 0; grad.b[3] = 1;
    Output noise;
    noise.uid = 2;
    noise.generator = kGeneratorNoise;
    noise.param = 7;
    Output blend;
    blend.uid = 3;
    blend.generator = kGeneratorBlend;
    blend.a[0] = 0.25f;
    blend.sourceA = 1;
    blend.sourceB = 2;
    // The blend stands last because its sources must be outputs listed before it.
    g.outputs = {grad, noise, blend};
    Push({g});
    substanceLinkerHandleSelectOutputs(m_Linker, 1, 3);
    substanceLinkerHandleSelectOutputs(m_Linker, 1, 1);
    substanceLinkerHandleSelectOutputs(m_Linker, 1, 2);
    Link();
    const uint32_t all[3] = {1, 2, 3};
    ASSERT_EQ(0, substanceHandlePushOutputs(m_Handle, 2, all, 3, nullptr));
    ASSERT_EQ(0, substanceHandleCompute(m_Handle, 0));
    // Handle indices follow the order of selection, which was 3, 1, 2, while the work follows the
    // order of the push, 1, 2, 3. UIDs 1, 2 and 3 are thus reported as indices 1, 2 and 0.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 0}), m_Engine.completed);
    for (int x = 0; x < 16; ++x)
    {
        const float t = x / 15.0f;
        // The end value 0.5 is first turned into a byte, 127.5 rounded to 128, and the ramp runs
        // between bytes. At x = 3, t is 0.2, red is 51 and green is 25.6 rounded to 26.
        const int gr = (int)std::lround(255 * t), gg = (int)std::lround(128 * t);
        EXPECT_EQ(gr, m_Engine.grabbed[1].buffer[x * 4]);
        EXPECT_EQ(gg, m_Engine.grabbed[1].buffer[x * 4 + 1]);
        const int n = substanceNoiseByte(7, x, 0);
        EXPECT_EQ(n, m_Engine.grabbed[2].buffer[x * 4 + 2]);
        // Uses the bytes already rounded above, not the exact values: red 51 and noise 91 give 51
        // + 40 * 0.25 = 61.
        EXPECT_EQ((int)std::lround(gr + (n - gr) * 0.25f), m_Engine.grabbed[3].buffer[x * 4]);
    }
}

TEST_F(KitTest, PushRenamesCollidingUIDsThroughTheCallback)
{
    Push({CheckerGraph("a", 100)});
    Push({CheckerGraph("a", 100)});
    // The second copy's two inputs and its output got fresh UIDs, told in push order.
    ASSERT_EQ(3u, s_Collisions.size());
    EXPECT_EQ(1u, s_Collisions[0].kind);
    EXPECT_EQ(101u, s_Collisions[0].oldUID);
    EXPECT_EQ(0u, s_Collisions[2].kind);
    EXPECT_EQ(110u, s_Collisions[2].oldUID);
    const uint32_t renamed = s_Collisions[2].newUID;
    // The new UID is a full replacement for selecting, while a UID that no output has is refused.
    EXPECT_EQ(0, substanceLinkerHandleSelectOutputs(m_Linker, 1, renamed));
    EXPECT_NE(0, substanceLinkerHandleSelectOutputs(m_Linker, 1, 999));
    // The renamed colour input still drives the renamed output.
    const int32_t size[4] = {1, 1, 0, 0};
    // The values are powers of two, so the second copy becomes 2 x 2 while the first keeps its own
    // size input.
    EXPECT_EQ(0, substanceLinkerHandleSetFixedInputValue(m_Linker, s_Collisions[1].newUID, size));
    Link();
    uint32_t index = 0;
    SubstanceInputDesc desc;
    // Counts the inputs by asking until the index is refused. The two copies had four between
    // them.
    for (; substanceHandleGetInputDesc(m_Handle, index, &desc) == 0; ++index)
        EXPECT_NE(s_Collisions[1].newUID, desc.uid);
    EXPECT_EQ(3u, index); // the fixed size input is gone
    const uint8_t* p = Compute(renamed);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(2, m_Engine.grabbed[renamed].level0Width);
    // Red comes from the default (1, 0, 0, 1) of the renamed colour input, so the output's
    // reference was renamed with it.
    EXPECT_EQ(255, p[0]);
}

TEST_F(KitTest, ShuffledOutputMovesChannelsWithLevelsAndEncodesDXT5)
{
    Push({CheckerGraph("a", 100)});
    SubstanceChannelShuffle shuffle{};
    // R <- G inverted by levels (1, 0), G <- R, B <- A, A <- B.
    shuffle.channels[0] = {110, 1, 1, 0};
    // Each entry holds the source output, its channel number, and the results for source values 0
    // and 1. The pair (0, 1) passes the channel on unchanged, and (1, 0) inverts it.
    shuffle.channels[1] = {110, 0, 0, 1};
    shuffle.channels[2] = {110, 3, 0, 1};
    shuffle.channels[3] = {110, 2, 0, 1};
    shuffle.useLevels = 1;
    uint32_t rgba = 0, dxt = 0;
    ASSERT_EQ(0, substanceLinkerHandleCreateOutputCopy(m_Linker, &rgba, 0, 0, 2, &shuffle));
    SubstanceChannelShuffle constant{};
    // Alpha is 1 in both checker colours, so copying it to all four channels gives white
    // everywhere.
    for (auto& c : constant.channels)
        c = {110, 3, 0, 1};
    ASSERT_EQ(0, substanceLinkerHandleCreateOutputCopy(m_Linker, &dxt, 17, 0, 2, &constant));
    // The refused format writes to the same variable, which must keep the UID of the copy made
    // just before, since that is selected next.
    EXPECT_NE(0, substanceLinkerHandleCreateOutputCopy(m_Linker, &dxt, 3, 0, 2, &constant));
    substanceLinkerHandleSelectOutputs(m_Linker, 1, rgba);
    substanceLinkerHandleSelectOutputs(m_Linker, 1, dxt);
    Link();
    const uint8_t* p = Compute(rgba);
    ASSERT_NE(nullptr, p);
    // Texel (0, 0) is the colour input (1, 0, 0, 1): R = 255 - 0, G = 255, B = 255, A = 0.
    EXPECT_EQ(255, p[0]);
    EXPECT_EQ(255, p[1]);
    EXPECT_EQ(255, p[2]);
    EXPECT_EQ(0, p[3]);
    // An all-white texture: every DXT5 block has both endpoints white and alpha 255.
    const uint8_t* d = Compute(dxt);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(255, d[0]);
    // A DXT5 block keeps its alpha part in bytes 0 to 7. Bytes 8 and 9 are the first colour
    // endpoint in 5:6:5 bits, where white is 0xFFFF.
    EXPECT_EQ(0xFF, d[8]);
    EXPECT_EQ(0xFF, d[9]);
}

TEST_F(KitTest, ImageInputIsReadInEveryLayoutTheKitAsks)
{
    struct Case
    {
        uint32_t format;
        std::vector<uint8_t> texel; // one texel's bytes
        uint8_t expect[4];
    };
    // The 16-bit layouts are little-endian, so the bytes 0, 10 mean 2560, which comes back as 10
    // in 8 bits. Layouts without alpha read as opaque, and the single L8 channel lands in alpha
    // with black colour.
    const Case cases[] = {
        {kSubstancePixelRGBA8, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {kSubstancePixelRGB8, {10, 20, 30}, {10, 20, 30, 255}},
        {kSubstancePixelRGBA16, {0, 10, 0, 20, 0, 30, 0, 40}, {10, 20, 30, 40}},
        {kSubstancePixelRGB16, {0, 10, 0, 20, 0, 30}, {10, 20, 30, 255}},
        {kSubstancePixelL8, {77}, {0, 0, 0, 77}},
    };
    uint32_t base = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        Graph g;
        g.name = "img";
        g.log2Width = 1;
        g.log2Height = 1;
        g.inputs.push_back({base, kSubstanceInputImage, "img", {}});
        Output o;
        o.uid = base + 1;
        o.generator = kGeneratorImage;
        o.sourceA = base;
        o.imageFormat = c.format;
        g.outputs.push_back(o);
        Push({g});
        // Keeps the UIDs of the five graphs apart (1 and 2, 11 and 12, up to 41 and 42), so no
        // push renames them and output 2 + i * 10 belongs to case i.
        base += 10;
    }
    for (uint32_t i = 0; i < 5; ++i)
        substanceLinkerHandleSelectOutputs(m_Linker, 1, 2 + i * 10);
    Link();
    for (uint32_t i = 0; i < 5; ++i)
    {
        const Case& c = cases[i];
        m_Engine.imagePixels.clear();
        for (int t = 0; t < 4; ++t)
            m_Engine.imagePixels.insert(m_Engine.imagePixels.end(), c.texel.begin(), c.texel.end());
        // Only the address of the image is pushed here. Its buffer and layout are filled in by
        // OnImage when the kit asks during the compute.
        ASSERT_EQ(0, substanceHandlePushSetInput(m_Handle, 0, i, kSubstanceInputImage, &m_Engine.image, nullptr));
        const uint8_t* p = Compute(2 + i * 10);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(2, m_Engine.lastRequest.level0Width);
        EXPECT_EQ(c.format, m_Engine.lastRequest.pixelFormat);
        // Looks at the last texel of the 2 x 2 image. Texel 0 would come out right even with a
        // wrong source stride.
        EXPECT_EQ(0, std::memcmp(c.expect, p + 12, 4)) << i;
    }
}

TEST_F(KitTest, ResourcesAreRecordedAndASmallBudgetIsRaised)
{
    Push({CheckerGraph("a", 100)});
    substanceLinkerHandleSelectOutputs(m_Linker, 1, 110);
    Link();
    SubstanceHardResources r{};
    // Only the first three entries differ from the rest, and the statistics below count exactly
    // those three.
    for (int i = 0; i < 32; ++i)
        r.processors[i] = i < 3 ? 9 : 1;
    r.memoryBudget = 1;
    ASSERT_EQ(0, substanceHandleSetHardResources(m_Handle, 0, &r, nullptr, nullptr));
    EXPECT_EQ(0, substanceHandleCompute(m_Handle, 0)); // nothing selected: nothing computed
    SubstanceHandleStats stats;
    substanceHandleGetStats(m_Handle, &stats);
    EXPECT_EQ(3u, stats.processorsUsed);
    EXPECT_EQ(0u, stats.computes);
    Compute(110);
    // One raise in total for the empty compute and the real one. The tiny budget is reported but
    // does not make the compute fail.
    EXPECT_EQ(1, m_Engine.raises);
}
