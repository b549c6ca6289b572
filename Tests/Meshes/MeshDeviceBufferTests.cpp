// The lazy device buffer of a mesh against a device that records every call.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Gfx/Threaded/RecordingDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Support/TestGameObjects.h"

namespace
{
// Also records fence waits.
class FenceRecordingDevice : public RecordingDevice
{
public:
    // The base class and this one write to the same log, so a fence wait appears in its true place
    // among the other device calls. The log is held by reference and must outlive the device.
    explicit FenceRecordingDevice(CallLog& log) : RecordingDevice(log), m_FenceLog(log) {}
    void WaitOnCpuFence(uint32_t fence) override { m_FenceLog.Add("WaitOnCpuFence(%u)", fence); }

private:
    CallLog& m_FenceLog;
};

const Vector3f kQuadCorners[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
const Vector3f kNormals[] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
const uint32_t kTriangles[] = {0, 1, 2, 0, 2, 3};
// Channel sets are masks with one bit per channel; GetDeviceBuffer takes the channels a draw wants
// in this form.
constexpr uint32_t kPositionBit = 1u << kVertexChannelVertex;
constexpr uint32_t kNormalBit = 1u << kVertexChannelNormal;

// Gives each test a recording device and a readable quad with positions, normals and one triangle
// submesh, but no uvs or colours.
class MeshDeviceBuffer : public testing::Test
{
protected:
    void SetUp() override
    {
        device.reset(new FenceRecordingDevice(log));
        // The device is installed before the mesh exists, so no call made on the mesh's behalf
        // escapes the log.
        SetGfxDevice(device.get());
        mesh = NewObject<Mesh>();
        ASSERT_TRUE(mesh->SetVertices(kQuadCorners, 4));
        ASSERT_TRUE(mesh->SetNormals(kNormals, 4));
        ASSERT_TRUE(mesh->SetIndices(kTriangles, 6, 0, kMeshTopologyTriangles));
    }
    void TearDown() override
    {
        // The mesh goes first, while its device is still installed, because its buffer is deleted
        // through that device. The device is then unset before it is destroyed, so the global
        // never points to a dead one.
        if (mesh != nullptr)
            DeleteObjectInternal(mesh);
        SetGfxDevice(nullptr);
        device.reset();
    }
    // The calls since the last look, by name only.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> names;
        // Cuts a line such as WaitOnCpuFence(7) down to WaitOnCpuFence. A line without a
        // parenthesis is kept whole.
        for (const std::string& line : log.lines)
            names.push_back(line.substr(0, line.find('(')));
        // Reading empties the log. Tests therefore call Calls() and ignore the result to discard
        // the set-up's calls before the step they look at.
        log.lines.clear();
        return names;
    }
    typedef std::vector<std::string> Lines;

    // Declared before the device, so it is destroyed after it and the device's reference stays
    // valid.
    CallLog log;
    std::unique_ptr<FenceRecordingDevice> device;
    Mesh* mesh = nullptr;
};
} // namespace

TEST_F(MeshDeviceBuffer, UploadsLazilyAndOnlyWhatChanged)
{
    EXPECT_TRUE(Calls().empty()); // setters only mark dirty
    VBO* vbo = mesh->GetDeviceBuffer(kPositionBit);
    ASSERT_NE(nullptr, vbo);
    EXPECT_EQ((Lines{"CreateVBO", "UpdateVertexData", "UpdateIndexData"}), Calls());
    // Nothing is dirty and the channel is already there, so the same buffer comes back without a
    // device call.
    EXPECT_EQ(vbo, mesh->GetDeviceBuffer(kPositionBit));
    EXPECT_TRUE(Calls().empty());
    // A newly wanted channel uploads the vertices again, not the indices; it then stays.
    EXPECT_EQ(vbo, mesh->GetDeviceBuffer(kNormalBit));
    EXPECT_EQ((Lines{"UpdateVertexData"}), Calls());
    EXPECT_EQ(kPositionBit | kNormalBit, mesh->GetChannelsInDeviceBuffer());
    // The buffer holds more channels than asked for here, which needs no upload.
    mesh->GetDeviceBuffer(kPositionBit);
    EXPECT_TRUE(Calls().empty());
    // New positions: vertices only.
    ASSERT_TRUE(mesh->SetVertices(kQuadCorners, 4));
    mesh->GetDeviceBuffer(kPositionBit);
    EXPECT_EQ((Lines{"UpdateVertexData"}), Calls());
    // A dynamic mesh asks for dynamic streams and indices.
    mesh->MarkDynamic();
    ASSERT_TRUE(mesh->SetIndices(kTriangles, 3, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetVertices(kQuadCorners, 4));
    mesh->GetDeviceBuffer(kPositionBit);
    // No CreateVBO: the existing buffer is switched to the new usage, and that happens before the
    // vertices are uploaded.
    EXPECT_EQ((Lines{"SetStreamUsage", "UpdateVertexData", "UpdateIndexData"}), Calls());
}

TEST_F(MeshDeviceBuffer, ClearDropsTheBufferAndNewIndicesMakeANewOne)
{
    ASSERT_NE(nullptr, mesh->GetDeviceBuffer(kPositionBit));
    Calls();
    mesh->Clear(false);
    EXPECT_EQ(nullptr, mesh->GetDeviceBuffer(kPositionBit));
    EXPECT_EQ((Lines{"DeleteVBO", "~VBO"}), Calls());
    // A cleared mesh still has one submesh, so indices can be set for submesh 0 again straight
    // away.
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(0u, mesh->GetVertexCount());

    ASSERT_TRUE(mesh->SetVertices(kQuadCorners, 4));
    ASSERT_TRUE(mesh->SetIndices(kTriangles, 6, 0, kMeshTopologyTriangles));
    ASSERT_NE(nullptr, mesh->GetDeviceBuffer(kPositionBit));
    EXPECT_EQ((Lines{"CreateVBO", "UpdateVertexData", "UpdateIndexData"}), Calls());

    // Removing every index loses the buffer at the next request.
    ASSERT_TRUE(mesh->SetIndices(nullptr, 0, 0, kMeshTopologyTriangles));
    EXPECT_EQ(nullptr, mesh->GetDeviceBuffer(kPositionBit));
    EXPECT_EQ((Lines{"DeleteVBO", "~VBO"}), Calls());
}

TEST_F(MeshDeviceBuffer, ANonReadableMeshUploadsWhiteColoursAndDropsItsCPUCopies)
{
    // Taken beforehand, because the positions are gone from the CPU after PostLoad and the bounds
    // must survive that.
    const AABB bounds = mesh->GetBounds();
    mesh->SetReadable(false);
    // Uploads at once, without waiting for a draw, since the CPU copies are dropped here and a
    // later upload would have no source.
    mesh->PostLoad(kPostLoadReadOnMainThread);
    EXPECT_EQ((Lines{"CreateVBO", "UpdateVertexData", "UpdateIndexData"}), Calls());
    VBO* vbo = mesh->GetDeviceBuffer(kPositionBit);
    ASSERT_NE(nullptr, vbo);
    EXPECT_TRUE(Calls().empty()); // used as it is: the CPU data is gone
    // The fixture sets no colours, so this channel was added for the upload.
    ASSERT_TRUE(vbo->GetChannel(kVertexChannelColor).IsValid());
    VertexStreamMapping mapped;
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    for (uint32_t i = 0; i < 4; ++i)
    {
        uint32_t color;
        // A vertex's colour lies at its stride times its number plus the channel's offset within
        // the vertex. White is the same four bytes in either red and blue order, so the check does
        // not depend on the device's colour layout.
        memcpy(&color, mapped.buffer + (size_t)mapped.stride * i + vbo->GetChannel(kVertexChannelColor).offset, 4);
        EXPECT_EQ(0xFFFFFFFFu, color) << i;
    }
    EXPECT_EQ(nullptr, mesh->GetVertexData().GetDataPtr());
    EXPECT_EQ(0u, mesh->GetTotalIndexCount());
    // The counts, the submesh's index range and the bounds still describe the mesh although the
    // data behind them is no longer on the CPU.
    EXPECT_EQ(4u, mesh->GetVertexCount());
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(6u, mesh->GetSubMeshFast(0).indexCount);
    EXPECT_EQ(bounds.GetCenter(), mesh->GetBounds().GetCenter());
    EXPECT_EQ(bounds.GetExtent(), mesh->GetBounds().GetExtent());
    EXPECT_FALSE(mesh->CanAccess());
}

TEST_F(MeshDeviceBuffer, KeptVerticesStayWithANonReadableMesh)
{
    mesh->SetReadable(false);
    // Must be set before PostLoad, which decides there what to drop.
    mesh->SetKeepVertices(true);
    mesh->PostLoad(kPostLoadReadOnMainThread);
    ASSERT_NE(nullptr, mesh->GetVertexData().GetDataPtr());
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelColor)); // no white colours needed
    // Keeping the vertices does not keep the indices.
    EXPECT_EQ(0u, mesh->GetTotalIndexCount());
}

TEST_F(MeshDeviceBuffer, DeviceResetReleasesAndTheNextDrawUploadsAgain)
{
    ASSERT_NE(nullptr, mesh->GetDeviceBuffer(kPositionBit | kNormalBit));
    Calls();
    mesh->SetCurrentCPUFence(7);
    mesh->ReleaseDeviceBuffer();
    // The wait has to come before the deletion, as the device may still be reading the buffer
    // until the fence has passed.
    EXPECT_EQ((Lines{"WaitOnCpuFence", "DeleteVBO", "~VBO"}), Calls());
    EXPECT_FALSE(mesh->HasDeviceBuffer());
    // Makes no device call itself; the upload is left to the next request.
    mesh->RestoreAfterDeviceReset();
    EXPECT_TRUE(Calls().empty());
    ASSERT_NE(nullptr, mesh->GetDeviceBuffer(kPositionBit));
    EXPECT_EQ((Lines{"CreateVBO", "UpdateVertexData", "UpdateIndexData"}), Calls());
    // The channel set starts over with the new buffer: normals were in the released one but are
    // not uploaded until asked for again.
    EXPECT_EQ(kPositionBit, mesh->GetChannelsInDeviceBuffer());
}

TEST_F(MeshDeviceBuffer, TheDeviceWidePassesReachEveryMesh)
{
    Mesh* other = NewObject<Mesh>();
    ASSERT_TRUE(other->SetVertices(kQuadCorners, 4));
    ASSERT_TRUE(other->SetIndices(kTriangles, 6, 0, kMeshTopologyTriangles));
    ASSERT_NE(nullptr, mesh->GetDeviceBuffer(kPositionBit));
    ASSERT_NE(nullptr, other->GetDeviceBuffer(kPositionBit));
    Mesh::ReleaseAllDeviceBuffers();
    EXPECT_FALSE(mesh->HasDeviceBuffer());
    EXPECT_FALSE(other->HasDeviceBuffer());
    Mesh::RestoreAllAfterDeviceReset();
    // One kind of dirtiness is checked on each mesh, which also shows that the pass reached both.
    EXPECT_TRUE(mesh->AreVerticesDirty());
    EXPECT_TRUE(other->AreIndicesDirty());
    DeleteObjectInternal(other);
}

TEST_F(MeshDeviceBuffer, ChangesWaitForPendingDeviceReadsOnce)
{
    mesh->GetDeviceBuffer(kPositionBit);
    Calls();
    mesh->SetCurrentCPUFence(3);
    ASSERT_TRUE(mesh->SetVertices(kQuadCorners, 4));
    ASSERT_TRUE(mesh->SetVertices(kQuadCorners, 4));
    mesh->Clear(true);
    // The first change waits and settles the fence, so the second SetVertices and the Clear find
    // nothing pending. Clear(true) deletes no buffer here either, or DeleteVBO would be listed.
    EXPECT_EQ((Lines{"WaitOnCpuFence"}), Calls());
}

TEST_F(MeshDeviceBuffer, TheSecondUvSetFallsBackToTheFirst)
{
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    ASSERT_TRUE(mesh->SetUv(0, uv, 4));
    VertexUploadData data;
    mesh->FillVertexBufferData(data, kPositionBit);
    // Equal offsets mean both sets read the same bytes, so nothing is stored twice. The second set
    // is described even though only positions were asked for.
    EXPECT_EQ(data.channels[kVertexChannelTexCoord0].offset, data.channels[kVertexChannelTexCoord1].offset);
    EXPECT_EQ(2, data.channels[kVertexChannelTexCoord1].dimension);
    EXPECT_NE(0u, data.streams[0].channelMask & (1u << kVertexChannelTexCoord1));
    IndexUploadData indices;
    mesh->FillIndexBufferData(indices);
    EXPECT_EQ(6u, indices.indexCount);
    // One bit per topology in use; the mesh has a single triangle submesh, so only that bit is
    // set.
    EXPECT_EQ(1u << kMeshTopologyTriangles, indices.primitiveKindMask);
}

// What the meshes module registers for a device reset: every mesh uploads again at its next draw.
TEST_F(MeshDeviceBuffer, ADeviceResetMakesEveryMeshUploadAgain)
{
    RegisterModule_Meshes();
    ASSERT_NE(nullptr, mesh->GetDeviceBuffer(kPositionBit));
    Calls();
    RestoreAfterGfxDeviceReset(kGfxRestoreTextures); // nothing of the meshes'
    mesh->GetDeviceBuffer(kPositionBit);
    EXPECT_TRUE(Calls().empty());
    RestoreAfterGfxDeviceReset(kGfxRestoreVertexBuffers);
    mesh->GetDeviceBuffer(kPositionBit);
    // Unlike after a release there is no CreateVBO: the buffer object is kept and both its
    // vertices and indices are filled again.
    EXPECT_EQ((Lines{"UpdateVertexData", "UpdateIndexData"}), Calls());
}
