#include "Runtime/Gfx/GfxSkinning.h"

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/VBO.h"

namespace
{
JobFunction s_SkinningJobFunction = nullptr;

void RunJobNow(SkinningJob& job)
{
    if (s_SkinningJobFunction != nullptr)
        s_SkinningJobFunction(&job);
}
} // namespace

void SkinningJob::Allocate()
{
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

void SkinningJobTable::Begin(int32_t maxCount)
{
    if (maxCount < 0)
        maxCount = 0;
    if (m_Jobs.capacity() < (size_t)maxCount)
        m_Jobs.reserve((size_t)maxCount);
    if (m_Mapped.capacity() < (size_t)maxCount)
        m_Mapped.reserve((size_t)maxCount);
    JobScheduler* scheduler = GetJobScheduler();
    m_Group = scheduler != nullptr && maxCount > 0 ? scheduler->BeginGroup(maxCount) : -1;
    m_Open = true;
}

bool SkinningJobTable::Add(const SkinningJob& job, VBO* vbo)
{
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
    if (s_SkinningJobFunction == nullptr || !scheduler->SubmitJob(m_Group, s_SkinningJobFunction, &slot, nullptr))
        RunJobNow(slot);
    return true;
}

void SkinningJobTable::End()
{
    if (m_Group >= 0)
    {
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->WaitForGroup(m_Group);
    }
    m_Group = -1;
    m_Open = false;
    for (SkinningJob& job : m_Jobs)
        job.Release();
    m_Jobs.clear();
    for (VBO* vbo : m_Mapped)
        vbo->UnmapVertexStream(0);
    m_Mapped.clear();
}
