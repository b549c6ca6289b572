#include "Runtime/Foundation/JobScheduler.h"

#include <algorithm>
#include <new>
#include <sched.h>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

namespace
{
constexpr int kJobArrayStep = 256;
// Enough chunks for a thread that finishes early to take another while the rest run.
constexpr int kRangeJobsPerThread = 4;

// The caller's look for the workers' batches before it sleeps: about ten microseconds, what its
// own sleep and the last worker's wake of it would cost. 100 and 2,000 rounds measured the same.
constexpr int kBatchWaitSpin = 500;

JobScheduler* gJobScheduler = nullptr;
thread_local int t_JobWorkerIndex = -1;
}

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_Groups(nullptr)
    , m_GroupCount(std::max(groupCount, 0))
    , m_WorkerCount(std::clamp(workerCount, 0, kMaxWorkers))
    , m_FirstProcessor(firstProcessor)
    , m_Threads(nullptr)
    , m_Slots(nullptr)
    , m_BatchesBusy(false)
    , m_BatchesPending(0)
    , m_BatchHandOffs(0)
    , m_Quit(false)
    , m_TableLockCount(0)
    , m_SleepingWorkers(0)
    , m_CurrentGroup(0)
    , m_SpinBeforeSleep(kJobSpinBeforeSleep)
    , m_SpinAfterBatches(kJobSpinAfterBatches)
{
    m_TableLockSemaphore.Create();
    m_BatchesDone.Create();
    if (m_WorkerCount > 0)
    {
        m_Slots = (JobWorkerSlot*)KAVRA_MALLOC_ALIGNED(kMemThread, sizeof(JobWorkerSlot) * (size_t)m_WorkerCount, alignof(JobWorkerSlot));
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            JobWorkerSlot* slot = new (&m_Slots[i]) JobWorkerSlot;
            slot->scheduler = this;
            slot->index = i;
            slot->posted.store(0);
            slot->function = nullptr;
            slot->userData = nullptr;
            slot->firstBatch = 0;
            slot->batchStride = 1;
            slot->batchCount = 0;
            slot->taken = 0;
            slot->asleep.store(false);
            slot->wake.Create();
        }
    }

    if (m_GroupCount > 0)
    {
        m_Groups = (JobGroup*)KAVRA_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup) * (size_t)m_GroupCount, alignof(JobGroup));
        for (int i = 0; i < m_GroupCount; ++i)
        {
            JobGroup* g = new (&m_Groups[i]) JobGroup;
            g->refCount.store(-1);
            g->attachedWorkers = 0;
            g->nextJob.store(0);
            g->jobCount.store(0);
            g->doneSemaphore.Create();
        }
    }

}

void JobScheduler::StartWorkers()
{
    std::call_once(m_StartWorkers, [this] {
        Thread** threads = (Thread**)KAVRA_MALLOC(kMemThread, sizeof(Thread*) * (size_t)m_WorkerCount);
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            threads[i] = KAVRA_NEW(Thread, kMemThread)();
            threads[i]->SetName("KavraWorker");
            threads[i]->Run(&JobScheduler::WorkerLoop, &m_Slots[i], 0, m_FirstProcessor < 0 ? -1 : m_FirstProcessor + i);
        }
        m_Threads = threads;
    });
}

JobScheduler::~JobScheduler()
{
    if (m_Threads != nullptr)
    {
        m_Quit.store(true, std::memory_order_seq_cst);
        // Workers awake see the flag in their loop or in their look before sleeping.
        for (int i = 0; i < m_WorkerCount; ++i)
            WakeIfAsleep(m_Slots[i]);
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            m_Threads[i]->WaitForExit(true);
            KAVRA_DELETE(m_Threads[i], kMemThread);
        }
        KAVRA_FREE(kMemThread, m_Threads);
        m_Threads = nullptr;
    }
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& g = m_Groups[i];
        g.doneSemaphore.Destroy();
        g.~JobGroup();
    }
    if (m_Groups != nullptr)
        KAVRA_FREE(kMemThread, m_Groups);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Slots[i].wake.Destroy();
        m_Slots[i].~JobWorkerSlot();
    }
    if (m_Slots != nullptr)
        KAVRA_FREE(kMemThread, m_Slots);
    m_BatchesDone.Destroy();
    m_TableLockSemaphore.Destroy();
}

void JobScheduler::LockTable()
{
    if (m_TableLockCount.fetch_add(1, std::memory_order_acq_rel) != 0)
        m_TableLockSemaphore.Wait();
}

void JobScheduler::UnlockTable()
{
    if (m_TableLockCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        m_TableLockSemaphore.Signal();
}

JobGroupID JobScheduler::BeginGroup(int maxJobs)
{
    JobGroupID id = TryBeginGroup(maxJobs, false);
    if (id == -1)
        id = TryBeginGroup(maxJobs, true);
    if (id == -1)
        LogMessage("JobScheduler: too many job groups", 0, "", 301, LogMode::Error, 0, 0);
    return id;
}

JobGroupID JobScheduler::TryBeginGroup(int maxJobs, bool relaxed)
{
    if (maxJobs < 0)
        maxJobs = 0;
    LockTable();
    int found = -1;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        if (m_Groups[i].refCount.load(std::memory_order_acquire) == -1 && (relaxed || m_Groups[i].attachedWorkers == 0))
        {
            found = i;
            break;
        }
    }
    if (found == -1)
    {
        UnlockTable();
        return -1;
    }
    JobGroup& g = m_Groups[found];
    g.refCount.store(1, std::memory_order_release);
    // Workers that still point at the group detach from it in their next slow path.
    while (g.attachedWorkers != 0)
    {
        UnlockTable();
        sched_yield();
        LockTable();
    }
    g.jobCount.store(0, std::memory_order_relaxed);
    g.nextJob.store(0, std::memory_order_relaxed);

    int64_t wanted = ((int64_t)maxJobs + kJobArrayStep - 1) / kJobArrayStep * kJobArrayStep;
    g.jobs.reserve((size_t)wanted);
    g.jobs.resize_uninitialized((size_t)maxJobs);
    UnlockTable();
    return found;
}

// The open group that has room for jobs more submissions, or null after saying why. Only the owner
// submits, so the count cannot move under us; refusing keeps the workers away from memory past the
// array that BeginGroup reserved.
JobGroup* JobScheduler::GroupWithRoomFor(JobGroupID group, int jobs)
{
    if (!IsValidGroup(group))
    {
        LogMessage("Invalid job group ID", 0, "", 272, LogMode::Error, 0, 0);
        return nullptr;
    }
    JobGroup& g = m_Groups[group];
    if (g.refCount.load(std::memory_order_relaxed) < 1)
    {
        LogMessage("JobScheduler: job submitted to a group that is not open", 0, __FILE__, __LINE__, LogMode::Error, 0, 0);
        return nullptr;
    }
    if ((int64_t)g.jobCount.load(std::memory_order_relaxed) + jobs > (int64_t)g.jobs.size())
    {
        LogMessage("JobScheduler: more jobs submitted than the group was opened for", 0, __FILE__, __LINE__, LogMode::Error, 0, 0);
        return nullptr;
    }
    return &g;
}

bool JobScheduler::SubmitJob(JobGroupID group, JobFunction function, void* userData, int32_t* result)
{
    if (m_WorkerCount == 0)
    {
        int32_t value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }
    JobGroup* open = GroupWithRoomFor(group, 1);
    if (open == nullptr)
        return false;
    JobGroup& g = *open;
    const int32_t slot = g.jobCount.load(std::memory_order_relaxed);
    StartWorkers();
    g.refCount.fetch_add(1, std::memory_order_acq_rel);
    g.jobs[slot] = Job{function, userData, result, nullptr, 0, 0};
    // Sequentially consistent against the worker's count of itself asleep and its second look:
    // either it sees this job or this sees it asleep.
    int32_t count = g.jobCount.fetch_add(1, std::memory_order_seq_cst) + 1;
    WakeWorkers(count - g.nextJob.load(std::memory_order_seq_cst));
    return true;
}

int JobScheduler::GetRangeJobCount(int itemCount, int minItemsPerChunk) const
{
    if (itemCount <= 0)
        return 0;
    if (m_WorkerCount == 0)
        return 1;
    const int64_t perChunk = std::max(minItemsPerChunk, 1);
    const int64_t wanted = ((int64_t)itemCount + perChunk - 1) / perChunk;
    return (int)std::clamp<int64_t>(wanted, 1, (int64_t)(m_WorkerCount + 1) * kRangeJobsPerThread);
}

bool JobScheduler::SubmitJobRange(JobGroupID group, JobRangeFunction function, void* userData, int itemCount,
                                  int minItemsPerChunk)
{
    if (function == nullptr)
    {
        LogMessage("JobScheduler: a job range without a function", 0, __FILE__, __LINE__, LogMode::Error, 0, 0);
        return false;
    }
    const int chunks = GetRangeJobCount(itemCount, minItemsPerChunk);
    if (chunks == 0)
        return true;
    if (m_WorkerCount == 0)
    {
        function(userData, 0, itemCount);
        return true;
    }
    JobGroup* open = GroupWithRoomFor(group, chunks);
    if (open == nullptr)
        return false;
    JobGroup& g = *open;
    const int32_t slot = g.jobCount.load(std::memory_order_relaxed);
    StartWorkers();
    g.refCount.fetch_add(chunks, std::memory_order_acq_rel);
    // Chunk i holds items [i * n / chunks, (i + 1) * n / chunks): sizes differ by one at most.
    for (int i = 0; i < chunks; ++i)
    {
        const int32_t begin = (int32_t)((int64_t)itemCount * i / chunks);
        const int32_t end = (int32_t)((int64_t)itemCount * (i + 1) / chunks);
        g.jobs[slot + i] = Job{nullptr, userData, nullptr, function, begin, end};
    }
    const int32_t count = g.jobCount.fetch_add(chunks, std::memory_order_seq_cst) + chunks;
    WakeWorkers(std::min<int32_t>(chunks, count - g.nextJob.load(std::memory_order_seq_cst)));
    return true;
}

// A sleeping worker is taken off its sleep by whoever clears its flag first: a waker, which then
// signals it, or the worker itself when its last look before sleeping found work.
bool JobScheduler::WakeIfAsleep(JobWorkerSlot& slot)
{
    bool asleep = true;
    if (!slot.asleep.load(std::memory_order_seq_cst) ||
        !slot.asleep.compare_exchange_strong(asleep, false, std::memory_order_seq_cst))
        return false;
    m_SleepingWorkers.fetch_sub(1, std::memory_order_seq_cst);
    slot.wake.Signal();
    return true;
}

void JobScheduler::WakeWorkers(int count)
{
    for (int i = 0; i < m_WorkerCount && count > 0; ++i)
    {
        // Sequentially consistent against the sleeper's count of itself and its look after it.
        if (m_SleepingWorkers.load(std::memory_order_seq_cst) <= 0)
            return;
        if (WakeIfAsleep(m_Slots[i]))
            --count;
    }
}

int JobScheduler::GetBatchCount(int itemCount, int minItemsPerBatch) const
{
    if (itemCount <= 0)
        return 0;
    const int64_t wanted = (int64_t)itemCount / std::max(minItemsPerBatch, 1);
    return (int)std::clamp<int64_t>(wanted, 1, (int64_t)m_WorkerCount + 1);
}

int JobScheduler::CurrentWorkerIndex()
{
    return t_JobWorkerIndex;
}

void JobScheduler::RunBatchesOnWorkers(JobBatchFunction function, void* userData, int batchCount)
{
    if (function == nullptr || batchCount <= 0)
        return;
    const int workers = std::min(m_WorkerCount, batchCount - 1);
    if (workers <= 0 || t_JobWorkerIndex >= 0 || m_BatchesBusy.exchange(true, std::memory_order_acquire))
    {
        for (int32_t b = 0; b < batchCount; ++b)
            function(userData, b);
        return;
    }
    StartWorkers();
    m_BatchHandOffs.fetch_add(1, std::memory_order_relaxed);
    m_BatchesPending.store(workers, std::memory_order_relaxed);
    for (int w = 0; w < workers; ++w)
    {
        JobWorkerSlot& slot = m_Slots[w];
        slot.function = function;
        slot.userData = userData;
        slot.firstBatch = w + 1;
        slot.batchStride = m_WorkerCount;
        slot.batchCount = batchCount;
        slot.posted.fetch_add(1, std::memory_order_seq_cst);
        WakeIfAsleep(slot);
    }
    function(userData, 0);
    for (int spin = 0; spin < kBatchWaitSpin && m_BatchesPending.load(std::memory_order_acquire) != 0; ++spin)
        CpuRelax();
    // The last worker signals once; a wait after the count reached 0 returns at once.
    m_BatchesDone.Wait();
    m_BatchesBusy.store(false, std::memory_order_release);
}

// Runs the hand-off posted to this worker, if any; true when one ran.
bool JobScheduler::RunPostedBatches(JobWorkerSlot& slot)
{
    if (slot.posted.load(std::memory_order_acquire) == slot.taken)
        return false;
    ++slot.taken;
    for (int32_t b = slot.firstBatch; b < slot.batchCount; b += slot.batchStride)
        slot.function(slot.userData, b);
    if (m_BatchesPending.fetch_sub(1, std::memory_order_acq_rel) == 1)
        m_BatchesDone.Signal();
    return true;
}

void JobScheduler::SleepUntilWoken(JobWorkerSlot& slot)
{
    slot.asleep.store(true, std::memory_order_seq_cst);
    m_SleepingWorkers.fetch_add(1, std::memory_order_seq_cst);
    // Work submitted just before the flag went up found nobody asleep and woke nobody: look once
    // more, and take the flag back when there is work after all (unless a waker took it already;
    // its signal is then on the way and the wait returns).
    if (AnyUnclaimedJob() || m_Quit.load(std::memory_order_seq_cst) ||
        slot.posted.load(std::memory_order_seq_cst) != slot.taken)
    {
        bool asleep = true;
        if (slot.asleep.compare_exchange_strong(asleep, false, std::memory_order_seq_cst))
        {
            m_SleepingWorkers.fetch_sub(1, std::memory_order_seq_cst);
            return;
        }
    }
    slot.wake.Wait();
}

bool JobScheduler::ClaimJob(JobGroup& group, Job& job)
{
    int32_t next = group.nextJob.load(std::memory_order_acquire);
    while (next < group.jobCount.load(std::memory_order_acquire))
    {
        if (group.nextJob.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            job = group.jobs[next];
            return true;
        }
    }
    return false;
}

void JobScheduler::ExecuteJob(JobGroup& group, const Job& job)
{
    if (job.rangeFunction != nullptr)
    {
        job.rangeFunction(job.userData, job.begin, job.end);
        if (group.refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
            group.doneSemaphore.Signal();
        return;
    }
    int32_t value = job.function(job.userData);
    if (job.result != nullptr)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *job.result = value;
    }
    if (group.refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
        group.doneSemaphore.Signal();
}

void JobScheduler::WaitForGroup(JobGroupID group)
{
    if (!IsValidGroup(group))
    {
        LogMessage("Invalid job group ID", 0, "", 351, LogMode::Error, 0, 0);
        return;
    }
    JobGroup& g = m_Groups[group];
    if (g.refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
    {
        m_CurrentGroup.store(group, std::memory_order_release);
        Job job;
        while (ClaimJob(g, job))
            ExecuteJob(g, job);
        g.doneSemaphore.Wait();
    }
    g.refCount.fetch_sub(1, std::memory_order_acq_rel);
}

bool JobScheduler::IsGroupDone(JobGroupID group) const
{
    if (!IsValidGroup(group))
        return false;
    return m_Groups[group].refCount.load(std::memory_order_acquire) == 1;
}

Job* JobScheduler::FetchNextJob(int& index, Job& job)
{
    int current = m_CurrentGroup.load(std::memory_order_acquire);
    if (index != -1 && index == current && ClaimJob(m_Groups[index], job))
        return &job;

    LockTable();
    if (index != -1)
        m_Groups[index].attachedWorkers--;
    current = m_CurrentGroup.load(std::memory_order_acquire);
    for (int n = 0; n < m_GroupCount; ++n)
    {
        int i = (current + n) % m_GroupCount;
        if (ClaimJob(m_Groups[i], job))
        {
            m_Groups[i].attachedWorkers++;
            m_CurrentGroup.store(i, std::memory_order_release);
            index = i;
            UnlockTable();
            return &job;
        }
    }
    index = -1;
    UnlockTable();
    return nullptr;
}

bool JobScheduler::AnyUnclaimedJob() const
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const JobGroup& g = m_Groups[i];
        if (g.nextJob.load(std::memory_order_seq_cst) < g.jobCount.load(std::memory_order_seq_cst))
            return true;
    }
    return false;
}

// Spins up to `rounds` rounds of the pause hint for a hand-off, a job or the quit; true when found.
bool JobScheduler::LookForWork(const JobWorkerSlot& slot, int rounds) const
{
    for (int spin = 0; spin < rounds; ++spin)
    {
        if (AnyUnclaimedJob() || m_Quit.load(std::memory_order_relaxed) ||
            slot.posted.load(std::memory_order_relaxed) != slot.taken)
            return true;
        CpuRelax();
    }
    return false;
}

void* JobScheduler::WorkerLoop(void* userData)
{
    JobWorkerSlot& slot = *(JobWorkerSlot*)userData;
    JobScheduler* self = slot.scheduler;
    t_JobWorkerIndex = slot.index;
    int index = -1;
    Job job;
    while (!self->m_Quit.load(std::memory_order_acquire))
    {
        // A batch of a hand-off is the whole of its work until the next one: no look for more.
        if (self->RunPostedBatches(slot))
        {
            if (self->AnyUnclaimedJob() && self->FetchNextJob(index, job) != nullptr)
                self->ExecuteJob(self->m_Groups[index], job);
            else if (slot.posted.load(std::memory_order_acquire) == slot.taken &&
                     !self->LookForWork(slot, self->m_SpinAfterBatches.load(std::memory_order_relaxed)))
                self->SleepUntilWoken(slot);
        }
        else if (self->FetchNextJob(index, job) != nullptr)
        {
            self->ExecuteJob(self->m_Groups[index], job);
        }
        // A short look before sleeping catches the next job of a client that submits one at a
        // time; it is kept to a few microseconds, since between a frame's batches it only burns
        // a processor the main thread or another process could use.
        else if (!self->LookForWork(slot, self->m_SpinBeforeSleep.load(std::memory_order_relaxed)))
        {
            self->SleepUntilWoken(slot);
        }
    }
    return nullptr;
}

void CreateJobScheduler()
{
    if (gJobScheduler != nullptr)
        return;
    // Bounded by the affinity mask and CPU quota: more workers than that only take turns spinning.
    int cores = GetPhysicalProcessorCount();
    SetCurrentThreadAffinity(0);
    int workers = std::min(cores - 1, (int)JobScheduler::kMaxWorkers);
    gJobScheduler = KAVRA_NEW(JobScheduler, kMemThread)(workers, JobScheduler::kGroupCount, 1);
}

void DestroyJobScheduler()
{
    KAVRA_DELETE(gJobScheduler, kMemThread);
}

JobScheduler* GetJobScheduler()
{
    return gJobScheduler;
}
