// The device client against a recording device: the same scene directly, through the client without
// a worker thread and through the threaded client leaves the same calls; the command ring wraps;
// synchronous commands, fences and frame pacing; broken streams stop the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Gfx/Threaded/RecordingDevice.h"
#include "Gfx/Threaded/ThreadedScene.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceWorker.h"
#include "Support/LogCapture.h"

namespace
{
// Sets up one of the arrangements behind a single GfxDevice interface, so that a test can run the
// same calls through each of them.
struct DeviceUnderTest
{
    // Declared first and so destroyed last: the devices write to it for as long as they live.
    CallLog log;
    RecordingDevice* real = nullptr; // owned by the client's worker, or by direct
    std::unique_ptr<RecordingDevice> direct;
    // Stays null in the direct arrangement, and Device() and Close() choose by that.
    GfxDeviceClient* client = nullptr;

    // ringSize has no effect in the direct arrangement, where there is no client and no command
    // ring. The default is 1 << 20, which is 1048576 bytes.
    DeviceUnderTest(Arrangement arrangement, int32_t ringSize = 1 << 20)
    {
        if (arrangement == kDirect)
        {
            direct.reset(new RecordingDevice(log));
            real = direct.get();
            return;
        }
        client = KAVRA_NEW(GfxDeviceClient, kMemGfxDevice)(arrangement == kClientThreaded, ringSize);
        // Allocated with KAVRA_NEW and not with new as in the direct case, because the client side
        // takes over the object and frees it.
        real = KAVRA_NEW(RecordingDevice, kMemGfxDevice)(log);
        EXPECT_TRUE(client->AttachRealDevice(real));
    }
    ~DeviceUnderTest() { Close(); }
    // In the client arrangements this must not be called after Close(), when both pointers are
    // null.
    GfxDevice& Device() { return client != nullptr ? static_cast<GfxDevice&>(*client) : *direct; }
    // Waits until the worker has replayed everything written so far.
    void Sync() { Device().FinishRendering(); }
    // May be called twice: the pointer is cleared, so the destructor finds nothing to delete after
    // an explicit Close(). real belongs to the client side and must not be used afterwards. In the
    // direct arrangement nothing happens here, and the device goes with the struct.
    void Close()
    {
        if (client != nullptr)
            KAVRA_DELETE(client, kMemGfxDevice);
        client = nullptr;
    }
};

// Ends each line with a newline, so a test can search for several calls in a row, and a failed
// comparison prints readable text.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// Runs the scene in a fresh setup and returns its log. The lines are copied after the client has
// been deleted, when no worker is left that could still add to them.
std::vector<std::string> RunSceneOn(Arrangement arrangement, int32_t ringSize)
{
    DeviceUnderTest setup(arrangement, ringSize);
    RunThreadedTestScene(setup.Device());
    setup.Sync();
    setup.Close();
    return setup.log.lines;
}
} // namespace

TEST(ThreadedDevice, TheSameSceneLeavesTheSameCallsInEveryArrangement)
{
    const std::vector<std::string> direct = RunSceneOn(kDirect, 0);
    // Guards the comparisons below: logs that were empty or cut short could match without proving
    // anything.
    ASSERT_GT(direct.size(), 60u);
    // The scene uses every kind of command, so a miss on either side shows here.
    EXPECT_NE(Join(direct).find("UnmapVertexStream"), std::string::npos);
    EXPECT_NE(Join(direct).find("CommitChunk"), std::string::npos);
    // In the SetRenderTargets lines the second and third numbers are creation indices, so "1, 0,
    // 1" binds the first two surfaces, and "1, -1, -1" binds handles that the device did not
    // create.
    for (const char* call : {"UploadComputeParamData", "SetRenderTargets(1, 0, 1, 0, -1)", "SetRenderTargets(1, -1, -1, 0, -1)",
                             "ReadPixelsToImage", "DestroyRenderSurface(1)", "UploadTexture2D(501", "SetTextureByID",
                             "SetShadersThreadable"})
        EXPECT_NE(Join(direct).find(call), std::string::npos) << call;
    size_t chunks = 0;
    // rfind with position 0 tests whether the line begins with the text, without searching the
    // rest. The bool adds 0 or 1. The same form is used in the tests below.
    for (const std::string& line : direct)
        chunks += line.rfind("CommitChunk", 0) == 0;
    EXPECT_EQ(chunks, 2u); // the dynamic buffer's chunk and the dynamic batch
    // The larger ring is the default size. The ring of 4096 bytes makes it likely that commands
    // meet the end of the buffer, which must not change the calls.
    for (int32_t ring : {1 << 20, 4096})
    {
        EXPECT_EQ(Join(RunSceneOn(kClientNoThread, ring)), Join(direct)) << ring;
        EXPECT_EQ(Join(RunSceneOn(kClientThreaded, ring)), Join(direct)) << ring;
    }
}

// The getters are called without a Sync() before them, so the answers have to come from state that
// the client updates when the setter is called.
TEST(ThreadedDevice, ClientAnswersGettersFromItsOwnMirrors)
{
    DeviceUnderTest setup(kClientThreaded);
    GfxDevice& d = setup.Device();
    d.SetViewport(1, 2, 3, 4);
    d.SetScissorRect(5, 6, 7, 8);
    d.SetWireframe(true);
    Matrix4x4f view;
    view.SetIdentity();
    view.GetPtr()[12] = 3.0f;
    d.SetWorldMatrix(view);
    // The order matters. With the world matrix reset, the world-view matrix equals the view matrix
    // and its element 12 is 3. If the world matrix from the line above were still in force, the
    // two translations would add up to 6.
    d.SetViewMatrix(view); // resets the world matrix
    Matrix4x4f worldView;
    d.GetWorldViewMatrix(worldView);
    int32_t v[4], s[4];
    d.GetViewport(v);
    d.GetScissorRect(s);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(s[0], 5);
    // No separate enable call was made: setting the rectangle turns the scissor on, and
    // DisableScissor turns it off.
    EXPECT_TRUE(d.IsScissorEnabled());
    EXPECT_TRUE(d.GetWireframe());
    EXPECT_EQ(worldView.GetPtr()[12], 3.0f);
    d.DisableScissor();
    EXPECT_FALSE(d.IsScissorEnabled());
    // Light 8 does not exist: nothing is written.
    VertexLightDesc light;
    d.SetLight(8, light);
    // The absence of a SetLight line means something only once the worker has run whatever was
    // written.
    setup.Sync();
    EXPECT_EQ(Join(setup.log.lines).find("SetLight"), std::string::npos);
}

TEST(ThreadedDevice, SmallRingWrapsManyTimes)
{
    DeviceUnderTest setup(kClientThreaded, 4096);
    GfxDevice& d = setup.Device();
    const int kCount = 20000; // about 1.4 MB of commands through a 4 KB ring
    for (int i = 0; i < kCount; ++i)
    {
        // The loop number goes into the colour, so the last line can be recognised exactly.
        const float c[4] = {(float)i, 0, 0, 1};
        d.SetColor(c);
        // Mixes in a command of another kind at i = 1, 8, 15 and so on, so the stream is not one
        // command repeated. The last number, 19999, is 7 * 2857 with remainder 0, so no viewport
        // call follows the last colour.
        if (i % 7 == 1)
            d.SetViewport(i, 0, 1, 1);
    }
    // A block larger than the ring passes in chunks.
    std::vector<uint8_t> big(100000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (uint8_t)(i * 31);
    // 100000 bytes are more than 24 times the ring, so the worker has to take out the first pieces
    // while the client is still writing the later ones.
    d.SetComputeBufferData(3, big.data(), big.size());
    setup.Sync();
    ASSERT_GE(setup.log.lines.size(), (size_t)kCount);
    int colors = 0;
    for (const std::string& line : setup.log.lines)
        colors += line.rfind("SetColor(", 0) == 0;
    // An exact count: a command lost or read twice at the end of the ring would change it.
    EXPECT_EQ(colors, kCount);
    // Counted from the end: the last line is FinishRendering from Sync(), before it comes
    // SetComputeBufferData, and before that the last colour.
    EXPECT_EQ(setup.log.lines[setup.log.lines.size() - 3], "SetColor(19999 0 0 1)");
    char expected[96];
    // The hash is computed here from the source bytes, so it matches only if the pieces were put
    // together again without loss and in order.
    snprintf(expected, sizeof(expected), "SetComputeBufferData(3, 100000, %08x)", HashBytes(big.data(), big.size()));
    EXPECT_EQ(setup.log.lines[setup.log.lines.size() - 2], expected);
    // The read lap counts from 0, so a value above 0 shows that the reader has gone past the end
    // of the ring at least once.
    EXPECT_GT(setup.client->GetCurrentBuffer().GetReadLap() + 0, 0u);
}

// These calls fill memory of the caller or return a value, so the client must not return before
// the device has answered. The results are checked without a Sync().
TEST(ThreadedDevice, SynchronousCommandsReturnTheWorkersAnswers)
{
    for (Arrangement arrangement : {kClientNoThread, kClientThreaded})
    {
        DeviceUnderTest setup(arrangement);
        GfxDevice& d = setup.Device();
        uint8_t pixels[2 * 2 * 4] = {};
        EXPECT_TRUE(d.CaptureScreenshot(3, 1, 2, 2, pixels));
        // The recording device writes i * 7 + left with left 3, so the last byte, i = 15, is 108.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(pixels[i], (uint8_t)(i * 7 + 3));
        // An empty rectangle makes the recording device answer false, which shows that the result
        // is passed back and not assumed.
        EXPECT_FALSE(d.CaptureScreenshot(0, 0, 0, 0, pixels));
        uint8_t data[40] = {};
        d.GetComputeBufferData(9, data, sizeof(data));
        // Buffer 9 answers 9 + i, so the last of the 40 bytes is 48.
        EXPECT_EQ(data[39], (uint8_t)(9 + 39));
        // Nested ownership moves the device once each way.
        const int acquiredBefore = setup.real->acquired.load();
        // Ownership may already have moved while the device was attached, so the test looks at the
        // difference and not at the totals.
        const int releasedBefore = setup.real->released.load();
        d.AcquireThreadOwnership();
        d.AcquireThreadOwnership();
        const float c[4] = {1, 2, 3, 4};
        // While this thread owns the device the call runs at once on it, so the log can be read on
        // the next line without a Sync().
        d.SetColor(c); // straight to the device while owned
        EXPECT_EQ(setup.log.lines.back(), "SetColor(1 2 3 4)");
        d.ReleaseThreadOwnership();
        d.ReleaseThreadOwnership();
        // With a worker thread the device goes over to this thread at the outer acquire and back
        // at the outer release, which makes two acquires and two releases; the inner pair adds
        // none. Without a worker thread it has nowhere to move, so both differences are 0.
        const int expected = arrangement == kClientThreaded ? 2 : 0;
        EXPECT_EQ(setup.real->acquired.load() - acquiredBefore, expected);
        EXPECT_EQ(setup.real->released.load() - releasedBefore, expected);
    }
}

TEST(ThreadedDevice, CpuFencesCountAndWait)
{
    DeviceUnderTest setup(kClientThreaded);
    GfxDevice& d = setup.Device();
    // Holds the worker for 20 ms in SetColor, so a fence wait that returned too early would find
    // the colour line missing.
    setup.real->colorDelaySeconds = 0.02;
    const float c[4] = {0.5f, 0, 0, 1};
    d.SetColor(c);
    // Fence numbers start at 1, and asking for the next one does not use it up: the first insert
    // below still gets 1.
    EXPECT_EQ(d.GetNextCpuFence(), 1u);
    const uint32_t f1 = d.InsertCpuFence();
    const uint32_t f2 = d.InsertCpuFence();
    EXPECT_EQ(f1, 1u);
    EXPECT_EQ(f2, 2u);
    EXPECT_EQ(d.GetNextCpuFence(), 3u);
    // The log may be read after this without a Sync(), because nothing but the second fence
    // follows in the stream.
    d.WaitOnCpuFence(f1);
    // The worker passed the fence, so what came before it has run.
    EXPECT_EQ(setup.log.lines.back(), "SetColor(0.5 0 0 1)");
    d.WaitOnCpuFence(f2);
    EXPECT_GE(setup.client->GetWorker().GetCompletedFenceCount(), 2u);
    {
        LogCapture capture(LogCapture::kQuietConsole);
        // The next number has not been inserted, so a real wait would never end. The client has to
        // notice this, log the message and return.
        d.WaitOnCpuFence(d.GetNextCpuFence());
        EXPECT_TRUE(capture.Contains("CPU fence is invalid or very old!"));
    }
    DeviceUnderTest unthreaded(kClientNoThread);
    // Without a worker thread there is nothing to wait for: fences are 0, and a wait returns at
    // once, even for the number 5, which was never handed out.
    EXPECT_EQ(unthreaded.Device().InsertCpuFence(), 0u);
    EXPECT_EQ(unthreaded.Device().GetNextCpuFence(), 0u);
    unthreaded.Device().WaitOnCpuFence(5);
}

TEST(ThreadedDevice, BeginFrameWaitsForThePreviousPresent)
{
    DeviceUnderTest setup(kClientThreaded);
    GfxDevice& d = setup.Device();
    // Makes each present take at least 50 ms, so a BeginFrame that did not wait would return while
    // the count is still 0.
    setup.real->presentDelaySeconds = 0.05;
    d.BeginFrame();
    d.BeginFrame(); // nothing pending: no wait
    d.EndFrame();
    d.PresentFrame();
    d.PresentFrame(); // a second present before the next frame signals nothing
    // Counted by the client as the calls are made, whether or not the worker has reached them.
    EXPECT_EQ(setup.client->GetPresentCount(), 2u);
    d.BeginFrame();
    // At least 1 and not exactly 2: the wait covers one signalled present, and the second may
    // still be sleeping or may already be done.
    EXPECT_GE(setup.real->presented.load(), 1);
    setup.Sync();
    // Certain only after the Sync(), when the second present has run as well.
    EXPECT_TRUE(setup.client->GetWorker().IsPresentedFrame(2));
    EXPECT_EQ(d.GetPresentMode(), 1);
}

TEST(ThreadedDevice, DisplayListsReplayWithPatchedValues)
{
    for (Arrangement arrangement : {kClientNoThread, kClientThreaded})
    {
        DeviceUnderTest setup(arrangement);
        GfxDeviceClient& client = *setup.client;
        // The list keeps pointers into this array and reads it again when it is called, so the
        // array has to live for as long as the list is used.
        float source[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        ASSERT_TRUE(client.BeginRecording());
        // Takes the values for now and, as the last argument, the place to read them from at a
        // later call.
        client.RecordSetColor(source, -1, source);
        GfxFogParams fog;
        fog.mode = kFogLinear;
        fog.density = 2.0f;
        // Only the density is tied to the array. The 2.0 set above is replaced by source[0], and
        // so the recorded fog comes out as 0.25.
        client.RecordEnableFog(fog, -1, &source[0]);
        void* handle = nullptr;
        // Ends the recording and also plays the list once, which is where the first SetColor and
        // EnableFog pair in the expected text comes from.
        ASSERT_TRUE(client.EndRecording(&handle));
        ASSERT_NE(handle, nullptr);
        ThreadedDisplayList* list = static_cast<ThreadedDisplayList*>(handle);
        EXPECT_EQ(client.GetFogParams().density, 0.25f); // the recorded fog is the client's fog now
        source[0] = 0.125f;
        list->Call();
        // Changed with no Sync() after the first Call(), while that call is still expected to show
        // 0.5. The values must therefore be taken when Call() is made, not when the worker plays
        // the list.
        source[1] = 0.0f;
        list->Call();
        setup.Sync();
        const std::string text = Join(setup.log.lines);
        // Three plays: 0.25 from EndRecording, 0.125 after the first change, and 0.125 with 0
        // after the second. Searching for one joined text also checks that no other call comes in
        // between.
        EXPECT_NE(text.find("SetColor(0.25 0.5 0.75 1)\nEnableFog(1, 0, 0, 0, 0.25)\n"
                            "SetColor(0.125 0.5 0.75 1)\nEnableFog(1, 0, 0, 0, 0.125)\n"
                            "SetColor(0.125 0 0.75 1)\n"),
                  std::string::npos)
            << text << arrangement;
        // Calling a list updates the client's own copy of the fog as well, so its getter agrees
        // with what the device was told.
        EXPECT_EQ(client.GetFogParams().density, 0.125f);
        list->Release();
    }
}

TEST(ThreadedDevice, RecordingWithAnUploadIsNotReplayableButTakesEffect)
{
    DeviceUnderTest setup(kClientNoThread);
    GfxDeviceClient& client = *setup.client;
    ASSERT_TRUE(client.BeginRecording());
    const float c[4] = {1, 0, 0, 1};
    client.SetColor(c);
    // There is no worker here to be late, so an empty log shows that the colour was really held
    // back.
    EXPECT_TRUE(setup.log.lines.empty()); // nothing reaches the device while recording
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    client.SetComputeBufferData(4, data, sizeof(data));
    // Starts with a pointer that is not null, so the check below proves that EndRecording cleared
    // it.
    void* handle = &setup;
    EXPECT_FALSE(client.EndRecording(&handle));
    EXPECT_EQ(handle, nullptr);
    // Both calls reach the device once when the recording ends, the colour first, although no list
    // is handed out.
    ASSERT_EQ(setup.log.lines.size(), 2u);
    EXPECT_EQ(setup.log.lines[0], "SetColor(1 0 0 1)");
}

TEST(ThreadedDevice, NestedDisplayListsDeeperThanTheStackAreRefused)
{
    for (Arrangement arrangement : {kClientNoThread, kClientThreaded})
    {
        DeviceUnderTest setup(arrangement);
        GfxDeviceClient& client = *setup.client;
        std::vector<ThreadedDisplayList*> lists;
        // Builds a chain: list n sets colour n and then calls list n - 1, so playing list n goes n
        // + 1 levels deep.
        for (int level = 0; level < 5; ++level)
        {
            ASSERT_TRUE(client.BeginRecording());
            const float c[4] = {(float)level, 0, 0, 1};
            client.SetColor(c);
            // Called while recording is on, so the inner list becomes a part of the one being
            // recorded.
            if (!lists.empty())
                lists.back()->Call();
            void* handle = nullptr;
            LogCapture capture(LogCapture::kQuietConsole);
            ASSERT_TRUE(client.EndRecording(&handle));
            // EndRecording plays the new list, and on the threaded client the message comes from
            // the worker. Without this wait the check below could run before it.
            setup.Sync();
            // The fifth list plays five levels: the innermost is refused, the rest play.
            EXPECT_EQ(capture.Contains("Display list nested deeper than 4 levels is not played"), level == 4) << level;
            lists.push_back(static_cast<ThreadedDisplayList*>(handle));
        }
        // Drops the lines left from building the chain, so that only the play of the outermost
        // list is looked at. The Sync() in the loop has left the worker idle.
        setup.log.lines.clear();
        LogCapture capture(LogCapture::kQuietConsole);
        lists.back()->Call();
        setup.Sync();
        EXPECT_TRUE(capture.Contains("Display list nested deeper than 4 levels is not played"));
        // List 4 plays colours 4, 3, 2 and 1. Colour 0 would be on the fifth level and is missing.
        const std::vector<std::string> expected = {"SetColor(4 0 0 1)", "SetColor(3 0 0 1)", "SetColor(2 0 0 1)",
                                                   "SetColor(1 0 0 1)"};
        std::vector<std::string> colors;
        for (const std::string& l : setup.log.lines)
            if (l.rfind("SetColor", 0) == 0)
                colors.push_back(l);
        EXPECT_EQ(colors, expected) << arrangement;
        // The device keeps working after a refusal.
        EXPECT_FALSE(client.GetWorker().HasStopped());
        // The lists refer to one another, so none is released before the last play has finished.
        for (ThreadedDisplayList* list : lists)
            list->Release();
    }
}

TEST(ThreadedDevice, UnknownOrTruncatedCommandsStopTheWorker)
{
    struct Case
    {
        const char* name;
        bool threaded;
        bool truncated;
        const char* message;
    };
    const Case cases[] = {
        {"unknown, threaded", true, false, "Gfx command not handled: 10002 (Last command: 10024)"},
        {"unknown, in a list", false, false, "Gfx command not handled: 10002 (Last command: 10024)"},
        {"truncated, in a list", false, true, "Gfx command truncated: 10023"},
        {"truncated, threaded list", true, true, "Gfx command truncated: 10023"},
    };
    for (const Case& c : cases)
    {
        // Created before the setup and so destroyed after it, which lets it also catch what the
        // worker logs until it is closed.
        LogCapture capture(LogCapture::kQuietConsole);
        DeviceUnderTest setup(c.threaded ? kClientThreaded : kClientNoThread);
        GfxDeviceClient& client = *setup.client;
        const float red[4] = {1, 0, 0, 1};
        const float green[4] = {0, 1, 0, 1};
        // False only for the first case, which writes straight into the ring. Truncated commands
        // are put into a list because a list has a fixed end that the reader can run into.
        const bool inList = !c.threaded || c.truncated;
        if (inList)
            client.BeginRecording();
        client.SetColor(red);
        if (c.truncated)
        {
            // A material command with 4 of its 68 bytes: the reader would run past the list.
            client.WriteCommand(kGfxCmd_SetMaterial);
            // The full payload is four colours of four floats and the shininess: 17 floats, or 68
            // bytes.
            client.WriteItem<uint32_t>(7);
        }
        else
        {
            client.WriteCommand((GfxCommand)10002);
            client.SetColor(green); // would be read as part of the stream after the bad code
        }
        if (inList)
        {
            void* handle = nullptr;
            // Playing the list at the end of the recording is what makes the reader meet the bad
            // command. The handle may come back null, so it is checked before the release.
            client.EndRecording(&handle);
            if (handle != nullptr)
                static_cast<ThreadedDisplayList*>(handle)->Release();
        }
        client.Submit();
        client.FinishRendering(); // returns although the worker stopped
        EXPECT_TRUE(capture.Contains(c.message)) << c.name;
        EXPECT_TRUE(client.GetWorker().HasStopped()) << c.name;
        // Neither the colour after the unknown code nor the incomplete material may reach the
        // device: once a command cannot be read, the place where the next one starts is not known.
        EXPECT_EQ(Join(setup.log.lines).find("SetColor(0 1 0 1)"), std::string::npos) << c.name;
        EXPECT_EQ(Join(setup.log.lines).find("SetMaterial"), std::string::npos) << c.name;
        // Checked for the threaded cases only, where FinishRendering goes through the ring and a
        // stopped worker no longer runs it.
        if (c.threaded)
        {
            EXPECT_EQ(Join(setup.log.lines).find("FinishRendering"), std::string::npos) << c.name;
        }
        // The main thread is never blocked by a stopped worker: a full ring is still emptied.
        for (int i = 0; i < 5000; ++i)
            client.SetColor(green);
        client.InsertCpuFence();
        // On the threaded client the next number less one is the fence just inserted. The stopped
        // worker will not get to it in the normal way, and the wait has to end all the same.
        client.WaitOnCpuFence(client.GetNextCpuFence() - 1);
        setup.Close();
    }
}

TEST(ThreadedDevice, ComputeResourcesReachTheDeviceInEveryArrangement)
{
    for (Arrangement arrangement : {kClientNoThread, kClientThreaded})
    {
        DeviceUnderTest setup(arrangement);
        GfxDevice& d = setup.Device();
        const TextureID textures[2] = {11, 12};
        const int32_t textureBindPoints[2] = {0, 3};
        // A sampler is one packed number: 2 * 65536 + 5 = 131077, the value expected in the line
        // below.
        const uint32_t samplers[1] = {(2u << 16) | 5u};
        const int32_t inBuffers[1] = {7};
        const int32_t inBindPoints[1] = {2};
        // The two output slots use one kind each: slot 0 has buffer 8 and no texture, slot 1 has
        // texture 13 and no buffer.
        const int32_t outBuffers[2] = {8, 0};
        const TextureID outTextures[2] = {0, 13};
        // The second bind point has its top bit set. It has to arrive as 2147483652, so it must
        // not turn negative on the way.
        const uint32_t outBindPoints[2] = {1, 0x80000004u};
        d.BindComputeResources(2, textures, textureBindPoints, 1, samplers, 1, inBuffers, inBindPoints, 2, outBuffers,
                               outTextures, outBindPoints);
        {
            LogCapture capture(LogCapture::kQuietConsole);
            // The arrays have two entries while the count says 17, so the client has to refuse the
            // call by the count alone, before it reads them.
            d.BindComputeResources(17, textures, textureBindPoints, 0, samplers, 0, inBuffers, inBindPoints, 0,
                                   outBuffers, outTextures, outBindPoints);
            EXPECT_TRUE(capture.Contains("BindComputeResources: 17 buffers given"));
        }
        setup.Sync();
        std::vector<std::string> binds;
        for (const std::string& l : setup.log.lines)
            if (l.rfind("BindComputeResources(", 0) == 0)
                binds.push_back(l);
        // Exactly one line: the refused call left nothing in the log.
        EXPECT_EQ(binds, (std::vector<std::string>{
                             "BindComputeResources(t11@0 t12@3 s131077 i7@2 o8/0@1 o0/13@2147483652 )"}));
        setup.Close();
    }
}

TEST(ThreadedDevice, MoreThanSixteenComputeBuffersAreRefused)
{
    for (Arrangement arrangement : {kClientNoThread, kClientThreaded})
    {
        DeviceUnderTest setup(arrangement);
        GfxDevice& d = setup.Device();
        uint32_t sizes[17];
        intptr_t handles[17] = {};
        for (uint32_t i = 0; i < 17; ++i)
            sizes[i] = 16 * (i + 1);
        {
            LogCapture capture(LogCapture::kQuietConsole);
            d.CreateComputeParamBuffers(17, sizes, handles);
            d.DestroyComputeParamBuffers(17, handles);
            // Data and bind points are null here, which works only because the count is checked
            // before the arrays are used.
            d.UploadComputeParamBuffers(17, handles, 1, 0, nullptr, sizes, sizes, nullptr);
            EXPECT_TRUE(capture.Contains("CreateComputeParamBuffers: 17 buffers given, at most 16 are allowed"));
            EXPECT_TRUE(capture.Contains("DestroyComputeParamBuffers: 17 buffers given"));
            EXPECT_TRUE(capture.Contains("UploadComputeParamBuffers: 17 buffers given"));
        }
        // 16 is the largest count that is allowed, so this pair must go through where 17 did not.
        d.CreateComputeParamBuffers(16, sizes, handles);
        d.DestroyComputeParamBuffers(16, handles);
        setup.Sync();
        int created = 0, destroyed = 0;
        for (const std::string& l : setup.log.lines)
        {
            created += l.rfind("CreateComputeParamBuffer(", 0) == 0;
            destroyed += l.rfind("DestroyComputeParamBuffer(", 0) == 0;
        }
        // Had the refused call gone through as well, there would be 33 lines.
        EXPECT_EQ(created, 16);
        EXPECT_EQ(destroyed, 16);
        // The recording device answers 115 for slot 15 and does not reset it on destroy, so the 0
        // is the client's doing.
        EXPECT_EQ(handles[15], 0);
    }
    // A stream that claims 17 stops the worker instead of filling arrays of 16.
    LogCapture capture(LogCapture::kQuietConsole);
    DeviceUnderTest setup(kClientThreaded);
    // Writes the command by hand, past the check in the client, so that the worker has to check
    // the count itself. No sizes follow, and the worker must stop at the count instead of reading
    // on.
    setup.client->WriteCommand(kGfxCmd_CreateComputeParamBuffers);
    setup.client->WriteItem<uint32_t>(17);
    setup.client->Submit();
    // Has to return although the worker has stopped.
    setup.Sync();
    EXPECT_TRUE(capture.Contains("Gfx command malformed: 10144"));
    EXPECT_TRUE(setup.client->GetWorker().HasStopped());
}

TEST(ThreadedDevice, LargeUploadsStreamAndSmallOnesGoInline)
{
    DeviceUnderTest setup(kClientThreaded, 8192);
    GfxDevice& d = setup.Device();
    VBO* vbo = d.CreateVBO();
    // The sizes lie at 4096, just above it, and far above the ring of 8192 bytes. All are
    // multiples of the stride of 4, giving 1024, 1025 and 12500 vertices.
    for (uint32_t size : {4096u, 4100u, 50000u})
    {
        std::vector<uint8_t> bytes(size);
        // Mixing in i >> 8 makes neighbouring blocks of 256 bytes differ, so a piece that lands in
        // the wrong place changes the hash.
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = (uint8_t)(i ^ (i >> 8));
        VertexUploadData data;
        data.channels[kVertexChannelVertex].dimension = 1;
        data.streams[0].channelMask = 1;
        data.streams[0].stride = 4;
        data.buffer = bytes.data();
        data.bufferSize = size;
        data.vertexCount = size / 4;
        vbo->UpdateVertexData(data);
        setup.Sync();
        char expected[96];
        snprintf(expected, sizeof(expected), "UpdateVertexData(%u, %u, %08x)", size, size / 4, HashBytes(bytes.data(), size));
        // The last line is FinishRendering from the Sync(), so the upload is the one before it.
        EXPECT_EQ(setup.log.lines[setup.log.lines.size() - 2], expected);
    }
    d.DeleteVBO(vbo);
}

namespace
{
// A real device that is lost until it is asked to recover.
class LostRecordingDevice : public RecordingDevice
{
public:
    // The log reference of the base class is private, so a second one to the same log is kept
    // here. The order of the lines across both classes is preserved.
    explicit LostRecordingDevice(CallLog& log) : RecordingDevice(log), m_LostLog(log) {}
    bool IsValidState() override { return m_Valid; }
    bool TryRecoverDevice() override
    {
        m_LostLog.Add("TryRecoverDevice");
        // From here on IsValidState() answers true, which is what lets the test try a second
        // recovery on a valid device.
        m_Valid = true;
        return true;
    }

private:
    CallLog& m_LostLog;
    bool m_Valid = false;
};
// The hooks below are lambdas that capture nothing, so they reach the current log through this
// pointer. It must point to a living log whenever a reload can happen.
CallLog* s_ReloadLog = nullptr;
} // namespace

// The client's recovery from a lost device releases the render textures' surfaces (the reload
// with bit 0 only) before it asks the real device; a valid device reloads nothing.
TEST(ThreadedDevice, RecoveringALostDeviceReleasesRenderTexturesFirst)
{
    // A copy of the hooks, while the next line takes a reference to the global ones. The copy is
    // put back at the end, so later tests in the same process do not call these lambdas.
    const GfxDeviceReloadHooks saved = GetGfxDeviceReloadHooks();
    GfxDeviceReloadHooks& hooks = GetGfxDeviceReloadHooks();
    hooks.reloadAllTextures = [](bool, bool) { s_ReloadLog->Add("ReloadAllTextures"); };
    hooks.reloadAllShaders = [] { s_ReloadLog->Add("ReloadAllShaders"); };
    hooks.releaseAllRenderTextures = [] { s_ReloadLog->Add("ReleaseAllRenderTextures"); };
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        CallLog log;
        s_ReloadLog = &log;
        GfxDeviceClient* client = KAVRA_NEW(GfxDeviceClient, kMemGfxDevice)(threaded, 1 << 20);
        ASSERT_TRUE(client->AttachRealDevice(KAVRA_NEW(LostRecordingDevice, kMemGfxDevice)(log)));
        client->FinishRendering();
        // Drops what attaching and FinishRendering have logged, so the comparison below sees the
        // recovery alone.
        log.lines.clear();
        EXPECT_FALSE(client->IsValidState());
        EXPECT_TRUE(client->TryRecoverDevice());
        // The order is the point of the test: the surfaces are released before the real device is
        // asked to recover. Neither textures nor shaders are reloaded.
        EXPECT_EQ(log.lines, (std::vector<std::string>{"ReleaseAllRenderTextures", "TryRecoverDevice"}));
        log.lines.clear();
        // The device is valid now, so the client answers true without releasing anything and
        // without asking the real device again; either would leave a line.
        EXPECT_TRUE(client->TryRecoverDevice());
        EXPECT_TRUE(log.lines.empty());
        // Deleted inside the loop body, while the log that the device refers to still exists.
        KAVRA_DELETE(client, kMemGfxDevice);
    }
    // Every flag: textures, then shader programs, then render textures.
    CallLog log;
    // The log from the loop is gone, so the pointer has to be moved to this one before the next
    // reload.
    s_ReloadLog = &log;
    // The flags are given in the reverse of the expected order, since a combination of bits
    // carries no order: ReloadDeviceResources alone decides the sequence.
    ReloadDeviceResources(kReloadDeviceRenderTextures | kReloadDeviceShaderPrograms | kReloadDeviceTextures);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ReloadAllTextures", "ReloadAllShaders", "ReleaseAllRenderTextures"}));
    log.lines.clear();
    ReloadDeviceResources(kReloadDeviceShaderPrograms);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ReloadAllShaders"}));
    s_ReloadLog = nullptr;
    hooks = saved;
}
