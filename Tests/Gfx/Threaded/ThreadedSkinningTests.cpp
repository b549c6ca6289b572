// The device's skinning operations directly, through the client without a worker thread and through
// the threaded client: CPU jobs reach the job function with their destination buffer's stream 0
// mapped (on the device worker when threaded), jobs with memory of their own are run where they are
// queued, and the GPU-skinning object's calls (source, bones, run with its destination) arrive at
// the real device. A device without GPU skinning refuses them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Gfx/Threaded/ThreadedScene.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDeviceClient.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GfxDeviceWorker.h"
#include "Support/LogCapture.h"

namespace
{
// MarkDestination writes the vertex count as a fill byte, so this value must fit in one byte for
// the byte comparisons to hold. It must also be at least 4, the largest job of the second pass.
constexpr uint32_t kVertices = 16;

// Mapping works while the buffer's stream 0 holds a copy; refuses when told.
class MappableVBO : public BufferedVBO
{
public:
    void UpdateIndexData(const IndexUploadData&) override {}
    void DrawVBO(const VertexChannelBindings&, uint32_t, uint32_t, int32_t, uint32_t, uint32_t) override {}
    void DrawWithClientIndices(const VertexChannelBindings&, const uint16_t*, uint32_t, int32_t, uint32_t, uint32_t,
                               uint32_t) override {}
    // The refusal is tested first, so a refused call never reaches the base mapping and leaves
    // nothing to unmap.
    bool MapVertexStream(VertexStreamMapping& out, int32_t stream) override
    {
        return !refuse && BufferedVBO::MapVertexStream(out, stream);
    }
    bool VertexDataLost() const override { return false; }
    void FlagDynamicBuffersLost() override {}
    void FlagBuffersLost() override {}
    // Read wherever the mapping happens, which is the device worker when threaded. It is a plain
    // bool, so change it only after Sync(), with no skinning pending.
    bool refuse = false;
};

// What the real device saw of one skinning object. Vertex count, stride, bones per vertex and
// destination live in the base class; the fields here are filled by SkinningRealDevice's three
// GPU-skinning calls.
struct RecordedGpuSkin : GpuSkinningData
{
    std::atomic<int> sourceUpdates{0}, boneUpdates{0}, runs{0};
    // The source and influence addresses are kept as passed, without copying, so the test can
    // compare them with its own arrays.
    const void* vertices = nullptr;
    const void* influences = nullptr;
    bool dirty = false, last = false;
    // Taken during the run itself, so it shows which buffer was set at that moment.
    VBO* destinationAtRun = nullptr;
    std::vector<float> bones;
};

class SkinningRealDevice : public GfxNullDevice
{
public:
    explicit SkinningRealDevice(bool gpu) : m_Gpu(gpu) {}
    VBO* CreateVBO() override
    {
        MappableVBO* vbo = new MappableVBO();
        m_VBOList.Add(vbo);
        return vbo;
    }
    void DeleteVBO(VBO* vbo) override { delete vbo; }
    GpuSkinningData* CreateGpuSkinningData() override
    {
        // Null is how a device reports that it has no GPU skinning.
        if (!m_Gpu)
            return nullptr;
        // Only the latest object is remembered, which is enough for a test that creates one. The
        // caller ends its life through DeleteGpuSkinningData.
        skin = new RecordedGpuSkin();
        return skin;
    }
    void DeleteGpuSkinningData(GpuSkinningData* data) override
    {
        // Compared before the delete: 1 means the remembered object came back, -1 some other
        // pointer, and 0 that no deletion has arrived. The skin pointer is not reset, so read only
        // this value afterwards.
        deleted.store(data == skin ? 1 : -1);
        delete data;
    }
    bool RunGpuSkinning(GpuSkinningData* data, bool last) override
    {
        RecordedGpuSkin* s = static_cast<RecordedGpuSkin*>(data);
        s->last = last;
        s->destinationAtRun = s->GetDestinationBuffer();
        ++s->runs;
        return true;
    }
    bool UpdateGpuSkinSource(GpuSkinningData* data, const void* vertices, const void* influences, bool dirty) override
    {
        RecordedGpuSkin* s = static_cast<RecordedGpuSkin*>(data);
        s->vertices = vertices;
        s->influences = influences;
        s->dirty = dirty;
        ++s->sourceUpdates;
        return true;
    }
    bool UpdateGpuSkinBones(GpuSkinningData* data, int32_t count, const Matrix4x4f* poses) override
    {
        RecordedGpuSkin* s = static_cast<RecordedGpuSkin*>(data);
        // Copies the matrices end to end as 16 floats each: two bones give 32 floats, with the
        // second starting at index 16.
        s->bones.assign(&poses[0][0], &poses[0][0] + 16 * count);
        ++s->boneUpdates;
        return true;
    }

    RecordedGpuSkin* skin = nullptr;
    std::atomic<int> deleted{0};

private:
    bool m_Gpu;
};

// The job function: fills the destination with the job's vertex count as a byte.
int32_t MarkDestination(void* data)
{
    SkinningJob& job = *static_cast<SkinningJob*>(data);
    // With 15 vertices and a stride of 12, bytes 0 to 179 become 15 and the rest of the buffer
    // keeps its old content.
    memset(job.destination, job.vertexCount, (size_t)job.vertexCount * job.destinationStride);
    return 0;
}

struct SkinningSetup
{
    SkinningRealDevice* real = nullptr;
    GfxDeviceClient* client = nullptr;

    // In the direct arrangement the client stays null, and the destructor, Device() and Real() all
    // choose their path by that.
    SkinningSetup(Arrangement arrangement, bool gpu)
    {
        real = KAVRA_NEW(SkinningRealDevice, kMemGfxDevice)(gpu);
        if (arrangement == kDirect)
            return;
        client = KAVRA_NEW(GfxDeviceClient, kMemGfxDevice)(arrangement == kClientThreaded, 1 << 20);
        EXPECT_TRUE(client->AttachRealDevice(real));
    }
    // Just one object is deleted here: an attached real device is left to the client, so deleting
    // both would free it twice.
    ~SkinningSetup()
    {
        if (client != nullptr)
            KAVRA_DELETE(client, kMemGfxDevice);
        else
            KAVRA_DELETE(real, kMemGfxDevice);
    }
    // The cast gives both branches the common base type, which the conditional operator needs.
    GfxDevice& Device() { return client != nullptr ? static_cast<GfxDevice&>(*client) : *real; }
    // Call this before reading or changing the real device's state, since a threaded client may
    // still have calls queued.
    void Sync() { Device().FinishRendering(); }
    // The real device's buffer behind a buffer the caller holds.
    MappableVBO* Real(VBO* vbo)
    {
        // With a client, the caller holds a forwarding buffer whose cell contains the real
        // pointer. Sync() must have followed the creation, or the cell may not be filled yet.
        return static_cast<MappableVBO*>(client != nullptr ? *static_cast<ForwardingVBO*>(vbo)->GetCell() : vbo);
    }
};

// The upload data points into the positions vector, so the caller owns it and keeps it alive
// beyond this call. All positions are zero, so any byte that skinning leaves alone still reads 0.
VBO* MakeBuffer(GfxDevice& device, std::vector<float>& positions)
{
    VBO* vbo = device.CreateVBO();
    vbo->SetStreamUsage(0, kStreamModeDynamic);
    positions.assign(kVertices * 3, 0.0f);
    VertexUploadData data;
    data.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.buffer = reinterpret_cast<const uint8_t*>(positions.data());
    data.bufferSize = kVertices * 12;
    data.vertexCount = kVertices;
    vbo->UpdateVertexData(data);
    return vbo;
}

// A null destination means the job writes into the mapped stream of the buffer given to SkinMesh;
// otherwise it writes to the caller's memory, which must hold vertices * 12 bytes.
SkinningJob MakeJob(int32_t vertices, uint8_t* destination)
{
    SkinningJob job;
    job.vertexCount = vertices;
    job.sourceStride = job.destinationStride = 12;
    job.destination = destination;
    job.boneCount = 3;
    job.Allocate();
    return job;
}

class ThreadedSkinning : public testing::TestWithParam<Arrangement>
{
protected:
    static void SetUpTestSuite()
    {
        // The function is shared by the whole suite. It is set before the scheduler exists and
        // cleared only after the scheduler is destroyed, so no scheduled job can find it null.
        SetSkinningJobFunction(&MarkDestination);
        CreateJobScheduler();
    }
    static void TearDownTestSuite()
    {
        DestroyJobScheduler();
        SetSkinningJobFunction(nullptr);
    }
};
} // namespace

TEST_P(ThreadedSkinning, CpuJobsFillTheirMappedBuffersAndOwnMemory)
{
    LogCapture log(LogCapture::kQuietConsole);
    SkinningSetup setup(GetParam(), false);
    GfxDevice& device = setup.Device();
    std::vector<float> a, b, c;
    VBO* first = MakeBuffer(device, a);
    VBO* second = MakeBuffer(device, b);
    VBO* refusing = MakeBuffer(device, c);
    // The real buffers must exist before Real() can reach one to set its refusal.
    setup.Sync();
    setup.Real(refusing)->refuse = true;
    std::vector<uint8_t> own(kVertices * 12, 0);

    device.BeginSkinning(4);
    EXPECT_TRUE(device.SkinMesh(MakeJob(kVertices, nullptr), first));
    // One vertex short on purpose: bytes 180 to 191 must stay 0, which shows that the job's own
    // count sets the extent, not the buffer's size.
    EXPECT_TRUE(device.SkinMesh(MakeJob(kVertices - 1, nullptr), second));
    EXPECT_TRUE(device.SkinMesh(MakeJob(kVertices, own.data()), nullptr));
    // A buffer that cannot be mapped: refused at once on the calling thread, dropped by the worker.
    EXPECT_EQ(device.SkinMesh(MakeJob(kVertices, nullptr), refusing), GetParam() == kClientThreaded);
    device.EndSkinning();
    // When threaded, a true result from SkinMesh only means that the job was accepted. What became
    // of it can be read only after this wait.
    setup.Sync();

    const MappableVBO* realFirst = setup.Real(first);
    const MappableVBO* realSecond = setup.Real(second);
    // Fatal on failure, because the next lines dereference the copy.
    ASSERT_NE(realFirst->GetCopy(), nullptr);
    EXPECT_EQ(realFirst->GetCopy()[0], kVertices);
    EXPECT_EQ(realFirst->GetCopy()[kVertices * 12 - 1], kVertices);
    EXPECT_EQ(realSecond->GetCopy()[0], kVertices - 1);
    EXPECT_EQ(realSecond->GetCopy()[(kVertices - 1) * 12], 0); // one vertex fewer written
    EXPECT_EQ(own[0], kVertices);
    EXPECT_EQ(setup.Real(refusing)->GetCopy()[0], 0);
    // The mapping opened for the job must be closed again by the end of the pass.
    EXPECT_FALSE(realFirst->IsVertexStreamMapped(0));

    // More jobs than the pass was opened for still run (where they are queued) without moving the
    // records the others read.
    setup.Real(refusing)->refuse = false;
    VBO* buffers[3] = {first, second, refusing};
    device.BeginSkinning(1);
    // The counts 2, 3 and 4 differ from each other and from the first bytes left by the previous
    // pass (16, 15 and 0), so a skipped job or a mixed-up buffer shows.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(device.SkinMesh(MakeJob(2 + i, nullptr), buffers[i]));
    device.EndSkinning();
    setup.Sync();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(setup.Real(buffers[i])->GetCopy()[0], 2 + i) << i;
    device.DeleteVBO(first);
    device.DeleteVBO(second);
    device.DeleteVBO(refusing);
    setup.Sync();
    // Checked after the last Sync() so that the worker's messages are included. The refused
    // mapping must not log an error either.
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
}

TEST_P(ThreadedSkinning, GpuSkinningCallsReachTheRealDevice)
{
    SkinningSetup setup(GetParam(), true);
    GfxDevice& device = setup.Device();
    std::vector<float> positions;
    VBO* vbo = MakeBuffer(device, positions);
    GpuSkinningData* skin = device.CreateGpuSkinningData();
    ASSERT_NE(skin, nullptr);
    skin->SetVertexCount((int32_t)kVertices);
    skin->SetStride(12);
    skin->SetBonesPerVertex(2);
    skin->SetDestinationBuffer(vbo);
    EXPECT_TRUE(skin->IsValid());
    // Both arrays outlive the Sync() below, which matters because their addresses are passed on
    // and may be used after the call returns.
    const uint8_t source[4] = {1, 2, 3, 4}, influences[4] = {5, 6, 7, 8};
    EXPECT_TRUE(device.UpdateGpuSkinSource(skin, source, influences, true));
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(1, 2, 3));
    bones[1].SetTranslate(Vector3f(4, 5, 6));
    EXPECT_TRUE(device.UpdateGpuSkinBones(skin, 2, bones));
    EXPECT_TRUE(device.RunGpuSkinning(skin, true));
    // The record's pointers, flags and bones are not atomic, so they are read only once the worker
    // has finished with them.
    setup.Sync();

    RecordedGpuSkin* recorded = setup.real->skin;
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetVertexCount(), (int32_t)kVertices);
    EXPECT_EQ(recorded->GetStride(), 12);
    EXPECT_EQ(recorded->GetBonesPerVertex(), 2);
    EXPECT_EQ(recorded->sourceUpdates.load(), 1);
    EXPECT_EQ(recorded->vertices, source);
    EXPECT_EQ(recorded->influences, influences);
    EXPECT_TRUE(recorded->dirty);
    ASSERT_EQ(recorded->bones.size(), 32u);
    // The translation sits in elements 12 to 14 of each matrix: index 12 is the first bone's x, 1,
    // and index 30 is the second bone's z, 6.
    EXPECT_EQ(recorded->bones[12], 1.0f);
    EXPECT_EQ(recorded->bones[16 + 14], 6.0f);
    EXPECT_EQ(recorded->runs.load(), 1);
    EXPECT_TRUE(recorded->last);
    // The device object runs into the real device's buffer.
    EXPECT_EQ(recorded->destinationAtRun, setup.Real(vbo));
    device.DeleteGpuSkinningData(skin);
    device.DeleteVBO(vbo);
    setup.Sync();
    // A value of 1 shows that the real device was handed back its own object, not the one the
    // client gave the caller.
    EXPECT_EQ(setup.real->deleted.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Arrangements, ThreadedSkinning, testing::Values(kDirect, kClientNoThread, kClientThreaded));

// The base device (and the OpenGL device, which keeps the base's answers) has no GPU skinning: no
// object, and every call on one is refused.
TEST(DeviceSkinning, WithoutGpuSkinningEverythingIsRefused)
{
    GfxNullDevice device;
    EXPECT_EQ(device.CreateGpuSkinningData(), nullptr);
    // Built directly because the device hands out none, so the refusals below are not merely
    // reactions to a null object.
    GpuSkinningData data;
    Matrix4x4f bone;
    bone.SetIdentity();
    EXPECT_FALSE(device.RunGpuSkinning(&data, true));
    EXPECT_FALSE(device.UpdateGpuSkinSource(&data, nullptr, nullptr, false));
    EXPECT_FALSE(device.UpdateGpuSkinBones(&data, 1, &bone));
    GfxDeviceClient* client = KAVRA_NEW(GfxDeviceClient, kMemGfxDevice)(true, 1 << 16);
    ASSERT_TRUE(client->AttachRealDevice(KAVRA_NEW(GfxNullDevice, kMemGfxDevice)()));
    // The threaded client must give this answer at once, so the caller learns of the missing
    // support without a Sync().
    EXPECT_EQ(client->CreateGpuSkinningData(), nullptr);
    KAVRA_DELETE(client, kMemGfxDevice);
}
