/*
 * Checks the graphics device layer without a real GPU: threading choice, anti-aliasing budget,
 * shared device state, light constants, capability parsing and the start-up support check. Much of
 * it runs on a GfxNullDevice or on a plain GraphicsCaps that a test fills by hand. Several
 * functions under test read or write process-wide state, such as the capability record, the
 * command line, the threading mode, the real device and its thread, the context backend and the
 * plugin dispatcher. Tests that change such state put it back at the end, through a scoped helper
 * or a closing call, so that they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/CommandLine.h"
#include "Runtime/Gfx/GL/GLCaps.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GPUSupportCheck.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"

namespace
{
// Keeps the process-wide capability record as a test found it.
class SavedCaps
{
public:
    // Takes a full copy, so a test may then write through the reference from GetGraphicsCaps() as
    // it likes.
    SavedCaps() : m_Saved(GetGraphicsCaps()) {}
    // Assigns into the same global object, so references to it stay valid. Being a destructor, it
    // also runs when a test returns early.
    ~SavedCaps() { GetGraphicsCaps() = m_Saved; }

private:
    GraphicsCaps m_Saved;
};

// Arguments for the parsing tests; the stored list must outlive its use.
class ScopedArguments
{
public:
    explicit ScopedArguments(std::vector<const char*> args) : m_Args(std::move(args))
    {
        // Argument zero is the program name by convention, so the flags under test start at index
        // 1.
        m_Args.insert(m_Args.begin(), "player");
        // The pointer is taken after the insert, because inserting may move the vector's storage.
        SetupArguments((int)m_Args.size(), m_Args.data());
    }
    // The destructor body runs before m_Args is destroyed, so the argument list is replaced by an
    // empty one while the old storage still exists.
    ~ScopedArguments() { SetupArguments(0, (const char**)nullptr); }

private:
    std::vector<const char*> m_Args;
};
} // namespace

// Precedence does not follow position on the command line: -force-gfx-st wins although it comes
// first, and -force-gfx-direct wins although it comes last. The upper-case row shows that matching
// ignores case.
TEST(GfxThreadingMode, CommandLineFlagsInOrderOfPrecedence)
{
    struct Case
    {
        std::vector<const char*> args;
        GfxThreadingMode mode;
    };
    const Case cases[] = {
        {{}, kGfxThreadingModeAutoDetect},
        {{"-force-gfx-mt"}, kGfxThreadingModeThreaded},
        {{"-force-gfx-st"}, kGfxThreadingModeNonThreadedClient},
        {{"-force-gfx-st", "-force-gfx-mt"}, kGfxThreadingModeNonThreadedClient},
        {{"-force-gfx-mt", "-force-gfx-direct"}, kGfxThreadingModeDirect},
        {{"-FORCE-GFX-DIRECT"}, kGfxThreadingModeDirect},
    };
    for (const Case& c : cases)
    {
        // Parsing also stores the mode it finds, so it is reset here. Otherwise the result of one
        // row could leak into the next.
        SetGfxThreadingMode(kGfxThreadingModeAutoDetect);
        ScopedArguments args(c.args);
        // The result is checked twice, as the return value and as the stored mode, since other
        // code may read either one.
        EXPECT_EQ(ParseGfxThreadingMode(), c.mode) << c.args.size();
        EXPECT_EQ(GetGfxThreadingMode(), c.mode);
    }
    // Leaves the process-wide mode at auto-detect for the tests that follow.
    SetGfxThreadingMode(kGfxThreadingModeAutoDetect);
}

// Auto-detect asks for a worker thread when the run is interactive and has more than one
// processor: two processors give the threaded flag, one gives none. The forced modes are paired
// with inputs that would lead auto-detect to the opposite answer. In direct mode the direct flag
// is set in both rows, while the threaded flag comes and goes with the other inputs.
TEST(GfxThreadingMode, CreationFlagsFromModeRunKindAndProcessors)
{
    struct Case
    {
        GfxThreadingMode mode;
        bool interactive;
        int processors;
        uint32_t flags;
    };
    const Case cases[] = {
        {kGfxThreadingModeAutoDetect, true, 2, kGfxCreateThreaded},  // interactive on two processors
        {kGfxThreadingModeAutoDetect, false, 8, 0},                  // batch mode: client, no worker
        {kGfxThreadingModeAutoDetect, true, 1, 0},                   // one processor
        {kGfxThreadingModeThreaded, false, 1, kGfxCreateThreaded},   // forced threaded wins over both
        {kGfxThreadingModeNonThreadedClient, true, 16, 0},           // forced single-threaded client
        {kGfxThreadingModeDirect, true, 16, kGfxCreateThreaded | kGfxCreateDirect}, // direct: bit 2 decides
        {kGfxThreadingModeDirect, false, 1, kGfxCreateDirect},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseGfxDeviceCreationFlags(c.mode, c.interactive, c.processors), c.flags)
            << c.mode << " " << c.interactive << " " << c.processors;
}

// The cost model can be followed from the first row: 8 samples of 4-byte colour and 4-byte depth
// plus one 4-byte resolve make 68 bytes a pixel, and 2073600 pixels then need 137700 KB. The
// budget is half the video memory. While the need exceeds it the count is halved: 4 samples need
// 72900 KB and fit. A count that ends at 1 is reported as 0.
TEST(GfxAntiAliasing, FitsSamplesToTheVideoMemoryBudget)
{
    SavedCaps saved;
    GraphicsCaps& caps = GetGraphicsCaps();
    // Has to be on for the table, because without support the answer is 0 whatever the memory
    // size, as the last check shows.
    caps.supportsAntiAliasing = true;
    struct Case
    {
        float vramMB;
        int width, height, colorBytes, resolveBytes, depthBytes, samples;
        int expected;
    };
    const Case cases[] = {
        // 1920 x 1080 x 8 samples needs 137700 KB of a 131072 KB budget: halved once to 4.
        {256.0f, 1920, 1080, 4, 4, 4, 8, 4},
        {256.0f, 640, 480, 4, 4, 4, 8, 8},
        {256.0f, 640, 480, 4, 4, 4, 1, 0}, // one sample is none
        {256.0f, 640, 480, 4, 4, 4, 0, 0},
        {256.0f, 1920, 1080, 4, 4, 4, 2, 2},
        {32.0f, 1920, 1080, 4, 4, 4, 2, 0}, // 2 does not fit: halved to 1, which is none
        {32.0f, 1920, 1080, 4, 4, 4, 3, 0},
        // Sizes whose 32-bit product wraps around (here to a small positive number of KB) must not
        // pass as small: the budget is never met and the request ends at none.
        {4096.0f, 65536, 32768, 4, 4, 4, 8, 0},
        {4096.0f, 2147483647, 2, 4, 4, 4, 4, 0},
    };
    for (const Case& c : cases)
    {
        caps.graphicsMemorySize = c.vramMB;
        EXPECT_EQ(FitAntiAliasingToVideoMemory(c.width, c.height, c.colorBytes, c.resolveBytes, c.depthBytes, c.samples),
                  c.expected)
            << c.vramMB << " MB, " << c.width << " x " << c.height << ", " << c.samples << " samples";
    }
    // A memory size that is no number or no memory leaves no budget.
    caps.graphicsMemorySize = NAN;
    // A comparison with NaN is false whichever way it is written, so this size needs its own
    // check: a test that merely asks whether the need exceeds the budget would let all 8 samples
    // through.
    EXPECT_EQ(FitAntiAliasingToVideoMemory(640, 480, 4, 4, 4, 8), 0);
    caps.graphicsMemorySize = -5.0f;
    EXPECT_EQ(FitAntiAliasingToVideoMemory(640, 480, 4, 4, 4, 8), 0);
    caps.graphicsMemorySize = 1e30f;
    // A huge size has to survive the conversion to a budget: 1e30 MB lies far beyond any integer
    // type, yet the full request must still be granted.
    EXPECT_EQ(FitAntiAliasingToVideoMemory(640, 480, 4, 4, 4, 8), 8);
    caps.supportsAntiAliasing = false;
    caps.graphicsMemorySize = 256.0f;
    // Repeats a size and memory amount that gave 8 samples in the table, so the 0 can come from
    // nothing but the support flag.
    EXPECT_EQ(FitAntiAliasingToVideoMemory(640, 480, 4, 4, 4, 8), 0);
}

// One device is shared by four threads that ask for IDs at the same time. The first ID, 11, is
// taken beforehand on the test's own thread, where the order is certain.
TEST(GfxDeviceShared, TextureIDsStartAtElevenAndNeverRepeatAcrossThreads)
{
    GfxNullDevice device;
    EXPECT_EQ(device.CreateTextureID(), 11u);
    // Sized before the threads start and not resized afterwards, so the captured references stay
    // valid. Each thread appends to its own list, which leaves the ID counter as the one thing
    // they share.
    std::vector<std::vector<TextureID>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list, &device] {
            for (int i = 0; i < 1000; ++i)
                list.push_back(device.CreateTextureID());
        });
    // The lists may be read only after all threads have been joined.
    for (std::thread& t : threads)
        t.join();
    std::set<TextureID> all;
    for (const auto& list : made)
        all.insert(list.begin(), list.end());
    // A set drops duplicates, so 4 x 1000 IDs leave 4000 entries only if none was handed out
    // twice.
    EXPECT_EQ(all.size(), 4000u);
    // Compute buffer IDs come from a count of their own: the first is 1 even though 4001 texture
    // IDs have been taken from the same device.
    const int32_t first = device.CreateComputeBufferID();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(device.CreateComputeBufferID(), first + 1);
}

// An ID that was not registered answers 0, and registering an ID again replaces its value, here 5
// by 7.
TEST(GfxDeviceShared, NativeTextureMapKeepsTheLastValueAndGrows)
{
    GfxNullDevice device;
    EXPECT_EQ(device.GetNativeTextureID(900001), 0);
    device.RegisterNativeTexture(900001, 5);
    device.RegisterNativeTexture(900001, 7);
    EXPECT_EQ(device.GetNativeTextureID(900001), 7);
    // All forty entries are written before the first is read back, so an entry lost or misplaced
    // while the map grows would show up in the second loop.
    for (TextureID id = 900100; id < 900140; ++id)
        device.RegisterNativeTexture(id, (intptr_t)id * 2);
    for (TextureID id = 900100; id < 900140; ++id)
        EXPECT_EQ(device.GetNativeTextureID(id), (intptr_t)id * 2);
    // The map's reserved keys are answered, never stored.
    EXPECT_EQ(device.GetNativeTextureID((TextureID)-1), 0);
    EXPECT_EQ(device.GetNativeTextureID((TextureID)-2), 0);
}

// The second argument carries two answers at once: 6 reads back as normalization mode 2 with
// mirrored winding, and 1 as mode 1 without it. The second call also shows that the mirrored state
// is replaced and does not stick.
TEST(GfxDeviceShared, WorldMatrixAndTypeSetsNormalsAndWinding)
{
    GfxNullDevice device;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = 3.0f;
    device.SetWorldMatrixAndType(m, 6);
    EXPECT_EQ(device.GetWorldMatrix().Get(0, 3), 3.0f);
    EXPECT_EQ(device.GetNormalizationMode(), 2);
    EXPECT_TRUE(device.GetMirroredWinding());
    device.SetWorldMatrixAndType(m, 1);
    EXPECT_EQ(device.GetNormalizationMode(), 1);
    EXPECT_FALSE(device.GetMirroredWinding());
}

// The expected sizes follow from width x height x (samples x 8 + 4) bytes. The initial 64 x 64
// screen with one sample gives 4096 x 12 = 49152, and 1920 x 64 with four samples uses 36 bytes a
// pixel.
TEST(GfxDeviceShared, FrameStatsResetKeepsTheScreenAndSaveRestores)
{
    GfxNullDevice device;
    // A reference to the device's live record, so the effect of the later device calls is read
    // through it without fetching it again.
    DeviceFrameStats& stats = device.GetFrameStats();
    EXPECT_EQ(stats.screen.GetMemorySize(), 49152);
    device.AddBatchingStats(10, 20, 3); // not collecting: nothing
    EXPECT_EQ(stats.counters.batches, 0);
    device.BeginFrameStats();
    device.AddBatchingStats(10, 20, 3);
    // The draw is added separately from the batch above it, and the checks expect one of each: the
    // batch does not count as a draw call, nor the draw as a batch.
    stats.AddDraw(2, 6);
    device.EndFrameStats();
    EXPECT_EQ(stats.counters.batches, 1);
    EXPECT_EQ(stats.counters.batchedTriangles, 10);
    EXPECT_EQ(stats.counters.drawCalls, 1);
    // Saved before the reset, so that RestoreStats below has the draw call to bring back.
    device.SaveStats();
    device.ResetFrameStats();
    EXPECT_EQ(stats.counters.drawCalls, 0);
    EXPECT_EQ(stats.screen.width, 64);
    EXPECT_EQ(stats.screen.GetMemorySize(), 49152);
    device.RestoreStats();
    EXPECT_EQ(stats.counters.drawCalls, 1);
    // A negative argument keeps the current value, so the height stays 64 while the width and the
    // sample count change.
    stats.SetScreenParams(1920, -1, -1, -1, -1, 4);
    EXPECT_EQ(stats.screen.height, 64);
    EXPECT_EQ(stats.screen.GetMemorySize(), (int64_t)1920 * 64 * (4 * 8 + 4));
}

TEST(GfxDeviceShared, RecordingIsReportedAsUnsupported)
{
    GfxNullDevice device;
    // Has to exist before the call, since it collects the messages that are logged during its
    // lifetime.
    LogCapture log;
    device.RecordSetMaterial();
    EXPECT_TRUE(log.Contains("GfxDevice does not support recording"));
    EXPECT_FALSE(device.BeginRecording());
}

// Registering a device also claims it for the calling thread, and a later SetRealGfxDeviceThread
// moves that claim to another thread. Each worker is joined in the statement that starts it, so
// onWorker can be read afterwards without a lock.
TEST(GfxDeviceShared, RealDeviceThreadIsEveryThreadUntilOneIsRegistered)
{
    EXPECT_TRUE(IsRealGfxDeviceThread());
    bool onWorker = false;
    std::thread([&] { onWorker = IsRealGfxDeviceThread(); }).join();
    EXPECT_TRUE(onWorker);

    GfxNullDevice real;
    SetRealGfxDevice(&real);
    EXPECT_EQ(&GetRealGfxDevice(), &real);
    EXPECT_TRUE(IsRealGfxDeviceThread());
    std::thread([&] { onWorker = IsRealGfxDeviceThread(); }).join();
    EXPECT_FALSE(onWorker);
    // The worker takes the device over.
    std::thread([&] {
        SetRealGfxDeviceThread();
        onWorker = IsRealGfxDeviceThread();
    }).join();
    EXPECT_TRUE(onWorker);
    // Ownership moves and is not shared: once the worker has claimed the device, the thread that
    // registered it no longer counts as the device thread.
    EXPECT_FALSE(IsRealGfxDeviceThread());
    // Clears the pointer before the local device goes out of scope. It also drops the thread
    // claim, which would otherwise still belong to a worker that has ended.
    SetRealGfxDevice(nullptr);
    EXPECT_TRUE(IsRealGfxDeviceThread());
}

// Three lights go into different slots of one value block, and each vector is looked up as its
// base index plus the slot number. The view matrix is a pure translation, which makes it easy to
// see which vectors are moved as points and which are turned as directions.
TEST(GfxLights, SpotAnglesAndLightKindsGiveTheBuiltinVectors)
{
    BuiltinShaderValues values;
    EXPECT_EQ(values.vectors[kBuiltinVectorLightPosition0 + 3].x, 1.0f);
    values.matrices[kBuiltinMatrixView].SetIdentity();
    values.matrices[kBuiltinMatrixView].Get(0, 3) = 10.0f; // the view moves points by +10 in x

    VertexLightDesc point;
    point.position[0] = 1.0f;
    point.color[0] = 0.5f;
    point.range = 3.0f;
    point.attenuationFactor = 0.25f;
    point.spotAngle = 0.0f; // 0 is not a spot
    ComputeVertexLightParams(values, 1, point);
    // The position goes through the view as a point: 1 + 10 = 11 in x, with w = 1.
    EXPECT_EQ(values.vectors[kBuiltinVectorLightPosition0 + 1], Vector4f(11, 0, 0, 1));
    EXPECT_EQ(values.vectors[kBuiltinVectorSpotDirection0 + 1], Vector4f(0, 0, 1, 0));
    // Without a spot, x and y hold the neutral pair -1 and 1. The z component passes the
    // attenuation factor on, and w is the squared range, 3 x 3 = 9.
    EXPECT_EQ(values.vectors[kBuiltinVectorLightAttenuation0 + 1], Vector4f(-1, 1, 0.25f, 9));
    EXPECT_EQ(values.vectors[kBuiltinVectorLightColor0 + 1].x, 0.5f);

    VertexLightDesc directional;
    directional.type = 1;
    directional.position[0] = 0.0f;
    directional.position[1] = 1.0f;
    ComputeVertexLightParams(values, 0, directional);
    EXPECT_EQ(values.vectors[kBuiltinVectorLightPosition0], Vector4f(0, -1, 0, 0)); // no translation, negated

    struct SpotCase
    {
        float angle;
        float usedAngle; // after clamping; -1 for no spot
    };
    // Angles above 180 are clamped to 180. Negative and NaN angles give -1, which stands for no
    // spot.
    const SpotCase spots[] = {{60.0f, 60.0f}, {180.0f, 180.0f}, {250.0f, 180.0f}, {-5.0f, -1.0f}, {NAN, -1.0f}};
    for (const SpotCase& s : spots)
    {
        VertexLightDesc spot;
        spot.spotAngle = s.angle;
        spot.spotDirection[2] = 1.0f;
        ComputeVertexLightParams(values, 2, spot);
        const Vector4f& att = values.vectors[kBuiltinVectorLightAttenuation0 + 2];
        EXPECT_EQ(SanitizeSpotAngle(s.angle), s.usedAngle) << s.angle;
        if (s.usedAngle < 0.0f)
        {
            EXPECT_EQ(att.x, -1.0f) << s.angle;
            continue;
        }
        // Worked for 60 degrees: a is 1.0472 radians, c = cos(30 degrees) = 0.8660 and d = cos(15
        // degrees) - c = 0.0999, so y is about 10.01. At 180 degrees c is practically 0 and y
        // about 1.414. The difference d is above zero for angles over 0 and up to 180, which keeps
        // 1 / d finite.
        const float a = s.usedAngle / 360.0f * 2.0f * 3.1415927f;
        const float c = std::cos(0.5f * a);
        const float d = std::cos(0.25f * a) - c;
        EXPECT_FLOAT_EQ(att.x, c) << s.angle;
        EXPECT_FLOAT_EQ(att.y, 1.0f / d) << s.angle;
        EXPECT_TRUE(std::isfinite(att.y)) << s.angle;
        // The direction is negated like that of the directional light: +1 in z goes in and -1
        // comes out, with w = 0.
        EXPECT_EQ(values.vectors[kBuiltinVectorSpotDirection0 + 2], Vector4f(0, 0, -1, 0)) << s.angle;
    }
}

// The null device draws nothing but still has to answer state queries with what was set, since
// callers do not know which kind of device they hold.
TEST(GfxNullDevice, KeepsStateAndReadsBlackWithinTheTarget)
{
    GfxNullDevice device;
    device.SetCurrentTargetSize(8, 4);
    device.SetViewport(RectInt(1, 2, 3, 4));
    EXPECT_EQ(device.GetViewport(), RectInt(1, 2, 3, 4));
    device.SetScissorRect(0, 0, 2, 2);
    EXPECT_TRUE(device.IsScissorEnabled());
    device.DisableScissor();
    EXPECT_FALSE(device.IsScissorEnabled());
    VertexLightDesc light;
    light.color[1] = 1.0f;
    device.SetLight(3, light);
    EXPECT_TRUE(device.IsLightEnabled(3));
    // Switches off the lights from index 2 upward, which includes light 3 set above. Its colour
    // vector is cleared as well, so a shader that still reads the slot gets black.
    device.DisableLights(2);
    EXPECT_FALSE(device.IsLightEnabled(3));
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorLightColor0 + 3], Vector4f(0, 0, 0, 0));

    // Filled with a value other than 0, so that the zero checked below must have been written by
    // the capture.
    std::vector<uint8_t> pixels(8 * 4 * 4, 0xAB);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 8, 4, pixels.data()));
    EXPECT_EQ(pixels[0], 0);
    // Starting at x = 1, a width of 8 would end at column 9 of a target that is 8 wide. Such a
    // rectangle is refused as a whole and not cut to fit.
    EXPECT_FALSE(device.CaptureScreenshot(1, 0, 8, 4, pixels.data()));
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, -1, 4, pixels.data()));
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 8, 4, nullptr));
}

namespace
{
// A context backend whose display works but whose contexts cannot be made.
class FailingContextBackend : public GLContextBackend
{
public:
    // Picks the step that fails: true stops at the format, false lets the format pass so that
    // creating the context fails next.
    bool formatFails = false;
    bool ChooseFormat(const GLContextParams&, std::string& error) override
    {
        // The text is filled in even when the call succeeds, so the return value alone tells
        // success from failure.
        error = "no display for this test";
        return !formatFails;
    }
    void* CreateNativeContext(void*, const GLContextParams&, std::string& error) override
    {
        error = "contexts refused for this test";
        // A null handle is how this backend reports that it made no context.
        return nullptr;
    }
    bool MakeNativeCurrent(void*, std::string&) override { return false; }
    bool DestroyNativeContext(void*, std::string&) override { return false; }
    void* GetProcAddress(const char*) override { return nullptr; }
    void PresentNative(GLContextRecord&) override {}
};
} // namespace

// Runs both failing steps through the same path. The log message tells which step failed, while
// the outcome is the same for both: no device, no master context and the null renderer.
TEST(GfxDeviceCreation, AMasterContextThatCannotBeCreatedFailsTheDevice)
{
    for (const bool formatFails : {false, true})
    {
        FailingContextBackend backend;
        backend.formatFails = formatFails;
        // The backend is a local of the loop body and is installed by pointer, so it has to be
        // uninstalled before the iteration ends.
        SetGLContextBackend(&backend);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(CreateOpenGLDevice(), nullptr);
        EXPECT_FALSE(HasMasterGraphicsContext());
        EXPECT_TRUE(log.Contains(formatFails ? "Unable to create OpenGL context format." : "Unable to create OpenGL context."));

        // The engine's start-up sees no device.
        EXPECT_FALSE(InitializeGfxDevice(true));
        EXPECT_FALSE(IsGfxDeviceCreated());
        EXPECT_FALSE(IsGfxDevice());
        EXPECT_EQ(GetGfxDeviceRenderer(), kGfxRendererNull);
        SetGLContextBackend(nullptr);
    }
}

// The list holds one name that is the beginning of another, which a plain substring search would
// confuse. The other traps are a name cut short, an empty name, and a text that spans the space
// between two entries.
TEST(GfxCaps, ExtensionMatchesWholeNamesOnly)
{
    const char* list = "GL_ARB_multisample GL_EXT_abgr GL_ARB_multisample_extra";
    struct Case
    {
        const char* name;
        bool found;
    };
    const Case cases[] = {{"GL_ARB_multisample", true}, {"GL_EXT_abgr", true}, {"GL_ARB_multi", false},
                          {"GL_EXT_abg", false},        {"", false},           {"GL_EXT_abgr GL_ARB", false},
                          {"GL_ARB_multisample_extra", true}};
    for (const Case& c : cases)
        EXPECT_EQ(FindGLExtension(list, c.name), c.found) << c.name;
    EXPECT_FALSE(FindGLExtension(nullptr, "GL_EXT_abgr"));
}

// The minor number is a single digit: "2.10" gives 2 and 1, hence 21, and not 30. A missing minor
// part counts as 0, and text that does not start with a number gives 0 for both parts.
TEST(GfxCaps, VersionTextParsing)
{
    struct Case
    {
        const char* text;
        int number;
    };
    const Case cases[] = {{"2.1 ATI-1.6.36", 21}, {"1.5.8", 15}, {"2.10", 21}, {"4.5 (Compatibility Profile) Mesa", 45},
                          {"x.1", 0},             {"3", 30},     {"", 0}};
    for (const Case& c : cases)
    {
        // Starts at -1 so that an output left unwritten shows up, since the sum would then be -11
        // and not 0.
        int major = -1, minor = -1;
        ParseGLVersion(c.text, major, minor);
        EXPECT_EQ(major * 10 + minor, c.number) << c.text;
    }
}

// The same two drivers are tried under each setting of the environment variable. Only "yes" in
// either case counts as the switch; "1" and "true" leave the workarounds on.
TEST(GfxCaps, WorkaroundsFollowTheDriverAndTheSwitchTurnsThemOff)
{
    SavedCaps saved;
    struct Case
    {
        const char* env; // null: unset
        bool disabled;
    };
    const Case cases[] = {{nullptr, false}, {"yes", true}, {"YES", true}, {"1", false}, {"true", false}};
    for (const Case& c : cases)
    {
        EnvironmentOverride env("KAVRA_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS", c.env);
        LogCapture log(LogCapture::kQuietConsole);
        GraphicsCaps& caps = GetGraphicsCaps();
        // Back to the defaults, so that nothing from the previous iteration decides the result.
        caps = GraphicsCaps();
        caps.graphicsDeviceVendor = "SiS";
        caps.graphicsDeviceName = "SiS 630/730";
        caps.glVersionNumber = 21;
        int major = 2, minor = 1;
        // Here the caller passes the switch in, whereas ApplyGLDriverWorkarounds below has no such
        // parameter and yet follows the variable too.
        FixReportedGLVersion(caps, major, minor, AreGraphicsDriverWorkaroundsDisabled());
        EXPECT_EQ(caps.glVersionNumber, c.disabled ? 21 : 11) << (c.env ? c.env : "unset");

        caps = GraphicsCaps();
        caps.graphicsDeviceName = "Intel GMA 950 OpenGL Engine";
        caps.graphicsDeviceVendor = "Intel Inc.";
        // Preset to true, because the workaround clears it. From the default, an untouched field
        // might look the same as a cleared one.
        caps.supportsMipGenerationOnRenderTextures = true;
        caps.graphicsMemorySize = 16.0f;
        ApplyGLDriverWorkarounds(caps, "");
        EXPECT_EQ(caps.supportsMipGenerationOnRenderTextures, c.disabled);
        EXPECT_EQ(caps.disableSoftShadows, !c.disabled);
        EXPECT_EQ(caps.depthRTNeedsColourBuffer, !c.disabled);
        EXPECT_EQ(caps.graphicsMemorySize, c.disabled ? 16.0f : 32.0f);
        EXPECT_EQ(log.Contains("GL: disabling graphics workarounds"), c.disabled);
    }
    // Exact renderer texts only.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps = GraphicsCaps();
    // The trailing space makes this text differ from a renderer name that would otherwise match,
    // so the flag set below must survive.
    caps.graphicsDeviceName = "NVIDIA GeForce 8600M GT OpenGL Engine ";
    caps.supportsMipGenerationOnRenderTextures = true;
    LogCapture quiet(LogCapture::kQuietConsole);
    ApplyGLDriverWorkarounds(caps, "");
    EXPECT_TRUE(caps.supportsMipGenerationOnRenderTextures);
}

namespace
{
// Starts at -1, a value the test does not send, so an event that was dropped can be told from one
// that arrived.
int32_t s_LastPluginEvent = -1;
// A free function that records into a global, because it is installed through a plain address and
// cannot carry captured state.
void RecordPluginEvent(int32_t eventID)
{
    s_LastPluginEvent = eventID;
}
} // namespace

TEST(GfxDeviceShared, PluginEventsGoToTheInstalledDispatcher)
{
    GfxNullDevice device;
    device.IssuePluginEvent(3); // nowhere to go: nothing happens
    EXPECT_EQ(s_LastPluginEvent, -1);
    SetGfxPluginEventDispatcher(&RecordPluginEvent);
    device.IssuePluginEvent(7);
    EXPECT_EQ(s_LastPluginEvent, 7);
    // Uninstalled again so that events from later tests do not end up in this recorder.
    SetGfxPluginEventDispatcher(nullptr);
    // The interface's resources that this player does not offer answer with nothing.
    EXPECT_EQ(device.CreateGpuSkinningData(), nullptr);
    EXPECT_EQ(device.CreateComputeProgram(nullptr, 0), nullptr);
    EXPECT_FALSE(device.GetActiveRenderColorSurface(0).IsValid());
}

// Each row starts from a record that meets all requirements and breaks at most one of them, so a
// refusal points to a single cause. The limit is inclusive: 450 MB is enough and 449 is not, while
// 0 means unknown and does not count against the device.
TEST(GfxDeviceCreation, DeferredLightingNeedsEveryFeatureAndEnoughMemory)
{
    SavedCaps saved;
    GraphicsCaps& caps = GetGraphicsCaps();
    // Runs before each row and sets every field that a row may spoil, so the damage done by one
    // row does not reach the next.
    auto prepare = [&caps] {
        caps.graphicsShaderLevel = 30;
        caps.glVersionNumber = 20;
        caps.supportsRenderTextures = caps.supportsPackedDepthStencil = caps.renderTextureFormatSupported[1] = true;
        // Not asked for.
        caps.supportsShadows = caps.supportsTwoSidedStencil = false;
    };
    struct Case
    {
        const char* what;
        int memoryMB;
        // A function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(GraphicsCaps&);
        bool supported;
    };
    const Case cases[] = {
        {"all there", 4096, [](GraphicsCaps&) {}, true},
        {"unknown memory", 0, [](GraphicsCaps&) {}, true},
        {"450 MB", 450, [](GraphicsCaps&) {}, true},
        {"449 MB", 449, [](GraphicsCaps&) {}, false},
        {"shader level 20", 4096, [](GraphicsCaps& c) { c.graphicsShaderLevel = 20; }, false},
        {"no render textures", 4096, [](GraphicsCaps& c) { c.supportsRenderTextures = false; }, false},
        {"no depth render textures", 4096, [](GraphicsCaps& c) { c.renderTextureFormatSupported[1] = false; }, false},
        {"no packed depth-stencil", 4096, [](GraphicsCaps& c) { c.supportsPackedDepthStencil = false; }, false},
        {"OpenGL 1.5", 4096, [](GraphicsCaps& c) { c.glVersionNumber = 15; }, false},
    };
    for (const Case& c : cases)
    {
        prepare();
        c.spoil(caps);
        // Preset to the opposite of the expected answer, so the check fails if the function leaves
        // the field alone.
        caps.supportsDeferredLighting = !c.supported;
        ComputeDeferredLightingSupport(caps, c.memoryMB);
        EXPECT_EQ(caps.supportsDeferredLighting, c.supported) << c.what;
    }
}

// Pins the values a record holds before any device has been probed.
TEST(GfxDeviceCreation, CapabilitiesStartAtTheirDefaults)
{
    const GraphicsCaps caps;
    EXPECT_TRUE(caps.graphicsDeviceName.empty() && caps.graphicsDeviceVendor.empty() && caps.driverVersionText.empty() &&
                caps.graphicsDeviceVersion.empty() && caps.driverText.empty());
    EXPECT_EQ(0, caps.graphicsDeviceVendorID);
    EXPECT_EQ(0, caps.graphicsDeviceID);
    EXPECT_EQ(20, caps.graphicsShaderLevel);
    EXPECT_EQ(16.0f, caps.graphicsMemorySize);
    const int limits[] = {caps.lightCountLimit, caps.maxAnisotropy, caps.maxTextureImageUnits, caps.maxTexCoordSets,
                          caps.maxTextureUnits, caps.maxTextureSize, caps.cubemapSizeLimit,
                          caps.renderTextureSizeLimit, caps.supportedRenderTargetCount};
    // Matched with the array above by position, so a field added to one needs its value at the
    // same place in the other. The index printed on failure identifies the field.
    const int expected[] = {8, 1, 8, 1, 1, 256, 64, 128, 1};
    for (size_t i = 0; i < sizeof(limits) / sizeof(limits[0]); ++i)
        EXPECT_EQ(expected[i], limits[i]) << i;
    // Formats 0 to 13 are on and all later ones off. The loop runs up to the count constant, so a
    // newly added format is covered too.
    for (int format = 0; format < kGraphicsCapsTextureFormatCount; ++format)
        EXPECT_EQ(format <= 13, caps.textureFormatSupported[format]) << format;
    for (int format = 0; format < kGraphicsCapsRenderTextureFormatCount; ++format)
        EXPECT_EQ(format == 7 || format == 9, caps.renderTextureFormatSupported[format]) << format;
    EXPECT_EQ(0, caps.npotSupport);
    EXPECT_EQ(0, caps.npotRenderTextureSupport);
    EXPECT_FALSE(caps.supportsComputeShaders || caps.supportsInstancing || caps.supportsDeferredLighting);
}

namespace
{
std::set<std::string> s_MissingExtensions;
// Answers yes to any name that is not in the missing set, so a row lists just what its imaginary
// GPU lacks.
bool HasTestExtension(const char* name)
{
    return s_MissingExtensions.count(name) == 0;
}
} // namespace

TEST(GPUSupportCheck, TheFirstFailingRequirementGivesItsMessage)
{
    struct Case
    {
        int version;
        bool glsl;
        std::set<std::string> missing;
        const char* message; // "" for supported
    };
    const Case cases[] = {
        {11, true, {}, "OpenGL 1.2 is required. Your GPU (TestGPU 9000) only supports OpenGL 1.1"},
        {10, false, {"GL_ARB_vertex_program"}, "OpenGL 1.2 is required. Your GPU (TestGPU 9000) only supports OpenGL 1.0"},
        {12, true, {}, ""},
        {21, false, {}, "OpenGL GLSL support is required. Your GPU (TestGPU 9000) does not support it"},
        {21, true, {"GL_ARB_vertex_program"},
         "OpenGL vertex/fragment program support is required. Your GPU (TestGPU 9000) does not support it"},
        {21, true, {"GL_ARB_fragment_program"},
         "OpenGL vertex/fragment program support is required. Your GPU (TestGPU 9000) does not support it"},
        {14, true, {"GL_ARB_vertex_buffer_object"},
         "OpenGL vertex buffer support is required. Your GPU (TestGPU 9000) does not support it"},
        {15, true, {"GL_ARB_vertex_buffer_object"}, ""},
        {12, true, {"GL_ARB_multitexture"},
         "OpenGL multitexture support is required. Your GPU (TestGPU 9000) does not support it"},
        {12, true, {"GL_ARB_texture_cube_map"},
         "OpenGL cubemap support is required. Your GPU (TestGPU 9000) does not support it"},
        {12, true, {"GL_ARB_texture_env_dot3"},
         "OpenGL dot3 combiner support is required. Your GPU (TestGPU 9000) does not support it"},
        {13, true, {"GL_ARB_multitexture", "GL_ARB_texture_cube_map", "GL_ARB_texture_env_dot3"}, ""},
    };
    GraphicsCaps caps;
    caps.graphicsDeviceName = "TestGPU 9000";
    for (const Case& c : cases)
    {
        caps.glVersionNumber = c.version;
        caps.supportsGLSL = c.glsl;
        // Has to be set before the call below, which looks the extensions up through
        // HasTestExtension.
        s_MissingExtensions = c.missing;
        EXPECT_EQ(c.message, CheckGPUSupported(caps, kGfxRendererOpenGL, &HasTestExtension)) << c.version;
        // Only the OpenGL device is checked.
        EXPECT_EQ("", CheckGPUSupported(caps, kGfxRendererNull, &HasTestExtension));
    }
    // The set outlives the test, so it is emptied and no extension stays missing.
    s_MissingExtensions.clear();
}

// Both fields follow shadowCompareProbed in either direction on OpenGL. The first call uses the
// null renderer while the probe says true, so the fields staying false proves that this renderer
// is skipped.
TEST(GPUSupportCheck, NativeShadowMapsReturnToTheProbedValueOnOpenGLOnly)
{
    GraphicsCaps caps;
    caps.shadowCompareProbed = true;
    caps.supportsShadowCompare = caps.renderTextureFormatSupported[3] = false;
    RestoreNativeShadowMapCaps(caps, kGfxRendererNull);
    EXPECT_FALSE(caps.supportsShadowCompare || caps.renderTextureFormatSupported[3]);
    RestoreNativeShadowMapCaps(caps, kGfxRendererOpenGL);
    EXPECT_TRUE(caps.supportsShadowCompare && caps.renderTextureFormatSupported[3]);
    caps.shadowCompareProbed = false;
    RestoreNativeShadowMapCaps(caps, kGfxRendererOpenGL);
    EXPECT_FALSE(caps.supportsShadowCompare || caps.renderTextureFormatSupported[3]);
}
