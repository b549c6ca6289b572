/*
 * Spreads CPU skinning over the job scheduler and runs on the calling thread whatever cannot be
 * queued. A pass is Begin, then Add for each job, then End. Add maps the destination and submits
 * the job whole or as vertex ranges; End waits for the group before it frees palettes and unmaps
 * buffers, because running jobs still use both. The deforming function is one process-wide
 * pointer, and while it is null jobs are accepted but write no vertices.
 */
#include "Runtime/Gfx/GfxSkinning.h"

#include <algorithm>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/VBO.h"

namespace
{
JobFunction s_SkinningJobFunction = nullptr;

// The fallback when a job cannot be queued; it returns once the job is done, so the record may be
// released right after.
void RunJobNow(SkinningJob& job)
{
    if (s_SkinningJobFunction != nullptr)
        s_SkinningJobFunction(&job);
}
} // namespace

void SkinningJob::Allocate()
{
    // Sixteen floats per matrix and one per weight: 30 bones and 5 blend shapes give (480 + 5) * 4
    // = 1940 bytes, with the weights starting at byte 1920.
    const size_t size = ((size_t)boneCount * 16 + (size_t)blendShapeCount) * 4;
    if (size == 0 || boneCount < 0 || blendShapeCount < 0)
        return;
    uint8_t* block = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemSkinning, size, 64));
    ownedBlock = block;
    if (boneCount > 0)
        palette = reinterpret_cast<Matrix4x4f*>(block);
    if (blendShapeCount > 0)
        weights = reinterpret_cast<float*>(block + (size_t)boneCount * 64);
}

// ownedBlock is not cleared, so a block must be released through one record only, and once.
void SkinningJob::Release()
{
    if (ownedBlock != nullptr)
        KAVRA_FREE(kMemSkinning, ownedBlock);
}

void SetSkinningJobFunction(JobFunction function)
{
    s_SkinningJobFunction = function;
}

JobFunction GetSkinningJobFunction()
{
    return s_SkinningJobFunction;
}

int32_t SkinningJobTable::RangeVertices(const SkinningJob& job, int32_t threads)
{
    // Blend shapes are applied to a whole copy first: such jobs stay whole, as do the ones with
    // nothing to skin.
    if (job.boneCount <= 0 || job.palette == nullptr || job.influences == nullptr || job.source == nullptr ||
        job.destination == nullptr || job.deviceSkinning || (job.blendShapeCount > 0 && job.blendShapes != nullptr))
        return 0;
    int32_t influenceSize = 0;
    switch (job.bonesPerVertex)
    {
    // Bytes of influence data per vertex; Add repeats these sizes to find where a range's
    // influences start.
    case 1: influenceSize = 4; break;
    case 2: influenceSize = 16; break;
    case 4: influenceSize = 32; break;
    default: return 0;
    }
    if (job.sourceStride <= 0 || job.destinationStride <= 0)
        return 0;
    const int64_t perVertex = (int64_t)job.sourceStride + job.destinationStride + influenceSize;
    // With strides of 48 and 48 and four bones, a vertex costs 128 bytes, so the smallest range is
    // 262144 / 128 = 2048 vertices. Up to 3072 vertices such a job stays whole.
    const int32_t smallest = std::max<int32_t>(256, (int32_t)(kRangeBytes / perVertex) & ~15);
    if (threads < 2 || job.vertexCount <= smallest + smallest / 2)
        return 0;
    // Continuing with 10000 vertices and 4 threads: the share is 2500, rounded up to 2512, which
    // gives three ranges of 2512 and a last one of 2464.
    const int64_t share = ((int64_t)job.vertexCount + threads - 1) / threads;
    const int64_t vertices = std::max<int64_t>(smallest, (share + 15) & ~(int64_t)15);
    return vertices < job.vertexCount ? (int32_t)vertices : 0;
}

void SkinningJobTable::Begin(int32_t maxCount)
{
    if (maxCount < 0)
        maxCount = 0;
    if (m_Jobs.capacity() < (size_t)maxCount)
        m_Jobs.reserve((size_t)maxCount);
    if (m_Mapped.capacity() < (size_t)maxCount)
        m_Mapped.reserve((size_t)maxCount);
    if (m_Ranges.capacity() < (size_t)kRangeRoom)
        m_Ranges.reserve((size_t)kRangeRoom);
    JobScheduler* scheduler = GetJobScheduler();
    // Room for every job plus every range. Without a scheduler, or with a count of 0, the group
    // stays -1 and Add runs its jobs at once.
    m_Group = scheduler != nullptr && maxCount > 0 ? scheduler->BeginGroup(maxCount + kRangeRoom) : -1;
    m_Open = true;
}

bool SkinningJobTable::Add(const SkinningJob& job, VBO* vbo)
{
    // The copy takes over ownedBlock: it is freed here or in End on every path, so the caller must
    // not release it.
    SkinningJob copy = job;
    if (vbo != nullptr)
    {
        VertexStreamMapping mapping;
        if (!vbo->MapVertexStream(mapping, 0))
        {
            copy.Release();
            return false;
        }
        copy.destination = mapping.buffer;
        // Noted before the job runs, so that End also unmaps the buffers of jobs that never reach
        // the queue.
        m_Mapped.push_back(vbo);
    }
    // A full table would move the records the workers are reading: such a job runs here.
    JobScheduler* scheduler = GetJobScheduler();
    if (!m_Open || m_Group < 0 || scheduler == nullptr || m_Jobs.size() >= m_Jobs.capacity())
    {
        RunJobNow(copy);
        copy.Release();
        return true;
    }
    SkinningJob& slot = m_Jobs.push_back(copy);
    // The calling thread counts as one more thread besides the workers.
    const int32_t rangeVertices =
        s_SkinningJobFunction != nullptr ? RangeVertices(slot, scheduler->GetWorkerCount() + 1) : 0;
    const int32_t ranges = rangeVertices > 0 ? (slot.vertexCount + rangeVertices - 1) / rangeVertices : 0;
    // The scheduler gets pointers into m_Ranges, so the array must not grow while jobs run. When
    // the ranges do not all fit, the job is submitted whole.
    if (ranges > 1 && m_Ranges.size() + (size_t)ranges <= m_Ranges.capacity())
    {
        const int32_t influenceSize = slot.bonesPerVertex == 1 ? 4 : (slot.bonesPerVertex == 2 ? 16 : 32);
        for (int32_t r = 0; r < ranges; ++r)
        {
            const int32_t first = r * rangeVertices;
            SkinningJob& range = m_Ranges.push_back(slot);
            // The ranges share the palette of the slot in m_Jobs, which alone frees it.
            range.ownedBlock = nullptr;
            range.vertexCount = std::min(rangeVertices, slot.vertexCount - first);
            range.source = slot.source + (size_t)first * (size_t)slot.sourceStride;
            range.destination = slot.destination + (size_t)first * (size_t)slot.destinationStride;
            range.influences = static_cast<const uint8_t*>(slot.influences) + (size_t)first * (size_t)influenceSize;
            if (!scheduler->SubmitJob(m_Group, s_SkinningJobFunction, &range, nullptr))
                RunJobNow(range);
        }
        return true;
    }
    if (s_SkinningJobFunction == nullptr || !scheduler->SubmitJob(m_Group, s_SkinningJobFunction, &slot, nullptr))
        RunJobNow(slot);
    return true;
}

void SkinningJobTable::End()
{
    if (m_Group >= 0)
    {
        // Must come first: until the group is done, workers read the records and palettes and
        // write to the mapped buffers.
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->WaitForGroup(m_Group);
    }
    m_Group = -1;
    m_Open = false;
    // Its room is kept for the next pass.
    m_Ranges.resize_uninitialized(0);
    for (SkinningJob& job : m_Jobs)
        job.Release();
    m_Jobs.clear();
    for (VBO* vbo : m_Mapped)
        vbo->UnmapVertexStream(0);
    m_Mapped.clear();
}
