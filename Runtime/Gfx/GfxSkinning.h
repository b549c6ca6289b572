#pragma once
// What the device needs of skinning: the job record that describes one renderer's CPU skinning for
// one frame, the table of jobs queued between BeginSkinning and EndSkinning, and the interface of a
// device object that skins on the graphics hardware. The deforming itself belongs to the meshes
// module, which installs its job function at start-up.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Math/Matrix4x4f.h"

class VBO;
struct BlendShapeData;

// One renderer's skinning work; plain data, all zero after construction.
struct SkinningJob
{
    int32_t bonesPerVertex = 0;        // 1, 2 or 4
    const void* influences = nullptr;  // int32 / BoneInfluence2 / BoneInfluence per vertex
    int32_t boneCount = 0;             // matrices in the palette
    const uint8_t* source = nullptr;   // first byte of stream 0 (or of the blended copy)
    uint8_t* destination = nullptr;
    int32_t sourceStride = 0;
    int32_t destinationStride = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    int32_t vertexCount = 0;
    void* ownedBlock = nullptr;        // palette and weights, one allocation
    Matrix4x4f* palette = nullptr;
    float* weights = nullptr;
    int32_t blendShapeCount = 0;
    const BlendShapeData* blendShapes = nullptr;
    bool deviceSkinning = false;
    class GpuSkinningData* deviceSkin = nullptr;

    // One block for boneCount matrices (64-byte aligned, label "Skinning") and blendShapeCount
    // weights after them; nothing when both are 0.
    void Allocate();
    // Frees the block; the fields keep their values.
    void Release();
};

// The job-scheduler entry that deforms one job record (installed by the meshes module; returns 0).
void SetSkinningJobFunction(JobFunction function);
JobFunction GetSkinningJobFunction();

// The jobs of one skinning pass: each destination buffer's stream 0 is mapped, the job deforms into
// it on the job scheduler's workers, and End waits for all, unmaps and releases them. The records
// never move while jobs run: Begin reserves room for the count it is given, and a job beyond that
// runs at once on the calling thread. A large job of bones only is cut into vertex ranges, so that
// one large renderer keeps every worker busy: at most one range per worker and the calling thread
// (each range is a submission and a wake-up; finer ones cost more than they gave), none below
// kRangeBytes of reads and writes, whole multiples of 16 vertices but the last, so that the ranges'
// destinations meet on cache-line boundaries; as far as the pass's room for ranges goes.
class SkinningJobTable
{
public:
    // Ranges a pass can hold beyond its jobs.
    static constexpr int32_t kRangeRoom = 256;
    // The bytes a range reads and writes at least.
    static constexpr int32_t kRangeBytes = 256 * 1024;
    // The vertices of each range job would be cut into for threads threads (0 when it stays whole).
    static int32_t RangeVertices(const SkinningJob& job, int32_t threads);

    void Begin(int32_t maxCount);
    // False (job released) when the buffer cannot be mapped. A null buffer keeps the job's own
    // destination.
    bool Add(const SkinningJob& job, VBO* vbo);
    void End();
    int32_t GetQueuedCount() const { return (int32_t)m_Jobs.size(); }

private:
    dynamic_array<SkinningJob> m_Jobs{kMemDynamicArray};
    // Parts of jobs in m_Jobs, which own their palettes.
    dynamic_array<SkinningJob> m_Ranges{kMemDynamicArray};
    dynamic_array<VBO*> m_Mapped{kMemDynamicArray};
    JobGroupID m_Group = -1;
    bool m_Open = false;
};

// A device object that skins one renderer on the graphics hardware. Its five words: vertex count,
// channel mask, stride, destination vertex buffer, bones per vertex.
class GpuSkinningData
{
public:
    virtual ~GpuSkinningData() {}
    virtual int32_t GetVertexCount() const { return m_VertexCount; }
    virtual uint32_t GetChannelMask() const { return m_ChannelMask; }
    virtual int32_t GetStride() const { return m_Stride; }
    virtual VBO* GetDestinationBuffer() const { return m_Destination; }
    virtual int32_t GetBonesPerVertex() const { return m_BonesPerVertex; }
    virtual void SetVertexCount(int32_t count) { m_VertexCount = count; }
    virtual void SetChannelMask(uint32_t mask) { m_ChannelMask = mask; }
    virtual void SetStride(int32_t stride) { m_Stride = stride; }
    virtual void SetDestinationBuffer(VBO* vbo) { m_Destination = vbo; }
    virtual void SetBonesPerVertex(int32_t bones) { m_BonesPerVertex = bones; }
    // Set up for a destination.
    bool IsValid() const { return GetDestinationBuffer() != nullptr; }

protected:
    int32_t m_VertexCount = 0;
    uint32_t m_ChannelMask = 0;
    int32_t m_Stride = 0;
    VBO* m_Destination = nullptr;
    int32_t m_BonesPerVertex = 0;
};
