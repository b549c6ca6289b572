#pragma once
// Runs short jobs on a pool of "KavraWorker" threads. A client opens a group for a known number of
// jobs, submits them and waits for the group; while it waits it runs unclaimed jobs of its group
// itself, so a group always finishes even when no worker is free. One scheduler per process.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/Semaphore.h"

class Thread;

typedef int32_t (*JobFunction)(void* userData);
// One chunk of a range of items: the items begin to end - 1.
typedef void (*JobRangeFunction)(void* userData, int32_t begin, int32_t end);
typedef int32_t JobGroupID;
// One batch of a hand-off to named workers.
typedef void (*JobBatchFunction)(void* userData, int32_t batch);

struct Job
{
    JobFunction function;
    void* userData;
    int32_t* result; // receives the function's return value, or null
    // Set instead of function for a chunk of a range.
    JobRangeFunction rangeFunction;
    int32_t begin;
    int32_t end;
};

// The counters that different threads hammer sit on cache lines of their own.
struct alignas(64) JobGroup
{
    // -1 free; 1 owned with no unfinished job; 1 + n with n unfinished jobs.
    alignas(64) std::atomic<int32_t> refCount;
    // Workers whose last job came from this group; changed only under the table lock.
    int32_t attachedWorkers;
    alignas(64) std::atomic<int32_t> nextJob;
    alignas(64) std::atomic<int32_t> jobCount;
    // Sized to the jobs the group was opened for; reserved in steps of 256.
    dynamic_array<Job> jobs;
    Semaphore doneSemaphore; // signalled when refCount drops to 0
};

class JobScheduler;

// A worker's own hand-off slot: written by the submitter, read by that worker alone.
struct alignas(64) JobWorkerSlot
{
    JobScheduler* scheduler;
    int32_t index;
    // Hand-offs posted to this worker; the worker counts the ones it has run in `taken`.
    alignas(64) std::atomic<uint32_t> posted;
    JobBatchFunction function;
    void* userData;
    int32_t firstBatch;
    int32_t batchStride;
    int32_t batchCount;
    alignas(64) uint32_t taken;
    // Set by the worker going to sleep, cleared by whoever takes it off its sleep.
    std::atomic<bool> asleep;
    Semaphore wake;
};

class JobScheduler
{
public:
    static constexpr int kMaxWorkers = 128;
    static constexpr int kGroupCount = 16;
    // Rounds of the processor's spin-wait hint an idle worker looks for a job before it sleeps.
    static constexpr int kJobSpinBeforeSleep = 100;
    // A worker's look for the next hand-off after its batches, about twelve microseconds: a frame's
    // split hooks follow each other closer than that, and the submitter then wakes nobody.
    static constexpr int kJobSpinAfterBatches = 500;

    // firstProcessor < 0 gives every worker no processor preference. The workers start with the
    // first submitted job: a process that never hands out work never starts them.
    JobScheduler(int workerCount, int groupCount, int firstProcessor);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Opens a group for at most maxJobs submissions; -1 (logged) when every group is in use.
    JobGroupID BeginGroup(int maxJobs);
    // False (logged) for an invalid or unopened group or when the group is already full.
    bool SubmitJob(JobGroupID group, JobFunction function, void* userData, int32_t* result);
    // A range of itemCount items as the jobs of one hand-off: GetRangeJobCount chunks of consecutive
    // items, each run as function(userData, begin, end). All chunks are published at once and wake
    // at most one sleeping worker each; without workers the whole range runs here. The group must
    // have room for the chunks (open it for GetRangeJobCount more jobs); false (logged) otherwise.
    bool SubmitJobRange(JobGroupID group, JobRangeFunction function, void* userData, int itemCount, int minItemsPerChunk);
    // The chunks SubmitJobRange makes: at least minItemsPerChunk items each (so that a hand-off
    // costs less than the work it hands off), at most four for each thread that runs jobs (the
    // workers and the waiting thread); 1 without workers, 0 for no items.
    int GetRangeJobCount(int itemCount, int minItemsPerChunk) const;
    // Runs the group's unclaimed jobs on the calling thread, then waits for the rest. Afterwards
    // every result slot is written and the group ID must not be used again.
    void WaitForGroup(JobGroupID group);
    bool IsGroupDone(JobGroupID group) const;
    // Job slots reserved for an open group (a multiple of 256); 0 for an invalid ID.
    int GetGroupCapacity(JobGroupID group) const { return IsValidGroup(group) ? (int)m_Groups[group].jobs.capacity() : 0; }

    // Runs function(userData, b) for every b in [0, batchCount) exactly once and returns when all
    // have run: batch 0 on the calling thread, batch b >= 1 on worker (b - 1) % workers, each worker
    // its batches in order, then looking a short while for the next hand-off before it sleeps (so
    // that a frame's next hook need not wake it). The same batch goes
    // to the same worker every time, so its data stays in that worker's cache. Without workers,
    // from a worker, or while another hand-off runs, every batch runs here in order.
    void RunBatchesOnWorkers(JobBatchFunction function, void* userData, int batchCount);
    // Batches for itemCount items of at least minItemsPerBatch each, at most one per worker and one
    // for the caller; 1 without workers, 0 for no items.
    int GetBatchCount(int itemCount, int minItemsPerBatch) const;
    // Hand-offs that went to the workers since start.
    uint64_t GetBatchHandOffCount() const { return m_BatchHandOffs.load(std::memory_order_relaxed); }
    // The worker running the calling thread (0 to workers - 1), -1 on any other thread.
    static int CurrentWorkerIndex();

    int GetWorkerCount() const { return m_WorkerCount; }
    // For measuring what the look before sleeping is worth; 0 sends an idle worker straight to sleep.
    void SetSpinBeforeSleep(int rounds) { m_SpinBeforeSleep.store(std::max(rounds, 0), std::memory_order_relaxed); }
    // The same after a worker's batches of a hand-off (0: straight to sleep).
    void SetSpinAfterBatches(int rounds) { m_SpinAfterBatches.store(std::max(rounds, 0), std::memory_order_relaxed); }
    int GetGroupCount() const { return m_GroupCount; }

private:
    static void* WorkerLoop(void* userData);
    void StartWorkers();
    JobGroupID TryBeginGroup(int maxJobs, bool relaxed);
    bool ClaimJob(JobGroup& group, Job& job);
    void ExecuteJob(JobGroup& group, const Job& job);
    Job* FetchNextJob(int& index, Job& job);
    bool AnyUnclaimedJob() const;
    bool LookForWork(const JobWorkerSlot& slot, int rounds) const;
    bool RunPostedBatches(JobWorkerSlot& slot);
    void SleepUntilWoken(JobWorkerSlot& slot);
    void WakeWorkers(int count);
    bool WakeIfAsleep(JobWorkerSlot& slot);
    JobGroup* GroupWithRoomFor(JobGroupID group, int jobs);
    void LockTable();
    void UnlockTable();
    bool IsValidGroup(JobGroupID group) const { return group >= 0 && group < m_GroupCount; }

    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    int m_FirstProcessor;
    Thread** m_Threads;
    JobWorkerSlot* m_Slots;
    std::atomic<bool> m_BatchesBusy;
    alignas(64) std::atomic<int32_t> m_BatchesPending;
    Semaphore m_BatchesDone;
    std::atomic<uint64_t> m_BatchHandOffs;
    std::once_flag m_StartWorkers;
    std::atomic<bool> m_Quit;
    // The table lock: an atomic counter with a semaphore, taken without a system call when free.
    std::atomic<int32_t> m_TableLockCount;
    Semaphore m_TableLockSemaphore;
    std::atomic<int32_t> m_SleepingWorkers;
    std::atomic<int32_t> m_CurrentGroup;
    std::atomic<int32_t> m_SpinBeforeSleep;
    std::atomic<int32_t> m_SpinAfterBatches;
};

// The process-wide scheduler: one fewer worker than the physical cores this process may run on (at
// most 128); none on a single processor, where jobs run inside SubmitJob.
void CreateJobScheduler();
void DestroyJobScheduler();
JobScheduler* GetJobScheduler();
