// Per-job overhead and parallel speed-up of the job scheduler, next to a plain std::thread pool and
// oneTBB doing the same work in the same run; and a game-shaped frame (a batch of short jobs, then
// the main thread's own work) by wall time and by the CPU of the main thread and of the whole process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "Benchmarks/ProcessCPU.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/JobScheduler.h"

#if KAVRA_BENCH_WITH_TBB
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#endif

namespace
{
// Large enough that the cost of submitting and waking dominates, since the jobs do nothing.
constexpr int kEmptyJobs = 100000;
// 16777216 floats, or 64 MiB; split into 256 chunks, each job sums 65536 floats, or 256 KiB.
constexpr size_t kFloatCount = 16u * 1024u * 1024u;
constexpr int kSumChunks = 256;

// Leaves one processor for the thread that submits and waits, because it runs jobs too: 8
// processors give 7 workers. A single processor gives 0, and then the standard pool's tasks all
// run inside Wait.
int WorkerCount()
{
    return std::clamp(GetPhysicalProcessorCount() - 1, 0, (int)JobScheduler::kMaxWorkers);
}

// Built on first use and shared by every benchmark that calls it, so a setting changed by one
// stays in force for the next unless it is put back. Callers fetch it before their timed loop,
// which keeps thread start-up out of the results.
JobScheduler& Scheduler()
{
    static JobScheduler scheduler(WorkerCount(), JobScheduler::kGroupCount, -1);
    return scheduler;
}

// A conventional pool: one locked queue, workers sleep on a condition variable.
class StdThreadPool
{
public:
    explicit StdThreadPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { Loop(); });
    }
    // The flag is set under the mutex so that a worker cannot test it, miss the change and then
    // sleep through the notification. Workers check it before the queue, so tasks still queued are
    // dropped; call Wait first if they must run.
    ~StdThreadPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        for (auto& t : m_Threads)
            t.join();
    }
    // The task and its count go in under one lock, so no thread can see one without the other.
    // Notifying after the unlock spares the woken worker from blocking on a mutex still held here.
    // The data pointer is kept as given and must stay valid until the task has run.
    void Submit(void (*fn)(void*), void* data)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Queue.push_back({fn, data});
            ++m_Pending;
        }
        m_Wake.notify_one();
    }
    // The caller helps like the scheduler's waiting thread does.
    void Wait()
    {
        // An empty queue does not mean the work is done, since workers may still be running tasks;
        // only m_Pending reaching zero does. With 3 tasks and one worker the caller may run two,
        // find the queue empty with one pending, and sleep on m_Done until the worker finishes.
        // Submit does not signal m_Done, so a thread asleep here does not help with tasks added
        // later.
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (m_Pending > 0)
        {
            if (!m_Queue.empty())
            {
                Task t = m_Queue.front();
                m_Queue.pop_front();
                // The lock is dropped while the task runs; otherwise the pool would run one task
                // at a time.
                lock.unlock();
                t.fn(t.data);
                lock.lock();
                if (--m_Pending == 0)
                    m_Done.notify_all();
            }
            else
            {
                m_Done.wait(lock);
            }
        }
    }

private:
    struct Task
    {
        void (*fn)(void*);
        void* data;
    };
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            // The predicate is tested before sleeping, so a notification sent while this worker
            // was busy is not lost: it finds the queued task and carries on.
            m_Wake.wait(lock, [this] { return m_Quit || !m_Queue.empty(); });
            if (m_Quit)
                return;
            Task t = m_Queue.front();
            m_Queue.pop_front();
            lock.unlock();
            t.fn(t.data);
            lock.lock();
            if (--m_Pending == 0)
                m_Done.notify_all();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Done;
    std::deque<Task> m_Queue;
    // Tasks submitted but not yet finished, queued or running; guarded by m_Mutex.
    int m_Pending = 0;
    bool m_Quit = false;
    std::vector<std::thread> m_Threads;
};

StdThreadPool& Pool()
{
    static StdThreadPool pool(WorkerCount());
    return pool;
}

#if KAVRA_BENCH_WITH_TBB
tbb::task_arena& Arena()
{
    // An arena's concurrency includes the thread that enters it, hence the extra slot: this
    // matches the other pools' workers plus their helping caller.
    static tbb::task_arena arena(WorkerCount() + 1);
    return arena;
}
#endif

int32_t EmptyJob(void*)
{
    return 0;
}
void EmptyTask(void*)
{
}

// One slice of the shared floats, not owned, and the place for its result. A single job writes
// sum, and the main thread reads it only after waiting, so it needs no atomic.
struct SumChunk
{
    const float* data;
    size_t count;
    double sum;
};

// Sums into eight independent lanes, which lets the compiler use vector instructions without
// reordering float additions. Leftovers are added singly: a count of 19 takes two rounds of 8 and
// then 3 more. The result is stored once, at the end, so neighbouring chunks on a shared cache
// line are seldom disturbed.
int32_t SumJob(void* userData)
{
    SumChunk* c = (SumChunk*)userData;
    float acc[8] = {};
    size_t i = 0;
    for (; i + 8 <= c->count; i += 8)
        for (int k = 0; k < 8; ++k)
            acc[k] += c->data[i + k];
    double s = 0;
    for (int k = 0; k < 8; ++k)
        s += acc[k];
    for (; i < c->count; ++i)
        s += c->data[i];
    c->sum = s;
    return 0;
}
void SumTask(void* userData)
{
    SumJob(userData);
}

// Filled once, on the first call, and kept until the program ends, so chunks may point into it
// freely. The values repeat from 0 to 0.999 every 1000 elements.
const std::vector<float>& Floats()
{
    static std::vector<float> data = [] {
        std::vector<float> v(kFloatCount);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (float)(i % 1000) * 0.001f;
        return v;
    }();
    return data;
}

std::vector<SumChunk> MakeChunks()
{
    const std::vector<float>& data = Floats();
    std::vector<SumChunk> chunks(kSumChunks);
    size_t per = data.size() / kSumChunks;
    // The last chunk takes whatever the division leaves over, so the slices cover the data for any
    // count; with the present constants the split is exact.
    for (int i = 0; i < kSumChunks; ++i)
        chunks[i] = {data.data() + i * per, i == kSumChunks - 1 ? data.size() - i * per : per, 0.0};
    return chunks;
}

void BM_EmptyJobs_JobScheduler(benchmark::State& state)
{
    JobScheduler& s = Scheduler();
    for (auto _ : state)
    {
        // The group is opened with exactly the number of jobs submitted to it below.
        JobGroupID g = s.BeginGroup(kEmptyJobs);
        for (int i = 0; i < kEmptyJobs; ++i)
            s.SubmitJob(g, &EmptyJob, nullptr, nullptr);
        s.WaitForGroup(g);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
    state.counters["workers"] = s.GetWorkerCount();
}
// Wall time is what counts here, as much of the work happens on threads other than the one being
// timed.
BENCHMARK(BM_EmptyJobs_JobScheduler)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmptyJobs_StdThreadPool(benchmark::State& state)
{
    StdThreadPool& pool = Pool();
    for (auto _ : state)
    {
        for (int i = 0; i < kEmptyJobs; ++i)
            pool.Submit(&EmptyTask, nullptr);
        pool.Wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_StdThreadPool)->Unit(benchmark::kMillisecond)->UseRealTime();

#if KAVRA_BENCH_WITH_TBB
void BM_EmptyJobs_TBB(benchmark::State& state)
{
    for (auto _ : state)
    {
        Arena().execute([] {
            tbb::task_group group;
            for (int i = 0; i < kEmptyJobs; ++i)
                group.run([] {});
            // A task group must be waited on before it is destroyed at the end of this lambda.
            group.wait();
        });
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_TBB)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The baseline for the parallel sums: same chunks, same SumJob, no dispatch. All versions add the
// partial sums in chunk order, so the total does not depend on which thread ran what.
void BM_Sum16M_SingleThread(benchmark::State& state)
{
    std::vector<SumChunk> chunks = MakeChunks();
    for (auto _ : state)
    {
        double total = 0;
        for (auto& c : chunks)
        {
            SumJob(&c);
            total += c.sum;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(kFloatCount * sizeof(float)));
}
BENCHMARK(BM_Sum16M_SingleThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sum16M_JobScheduler(benchmark::State& state)
{
    std::vector<SumChunk> chunks = MakeChunks();
    JobScheduler& s = Scheduler();
    for (auto _ : state)
    {
        JobGroupID g = s.BeginGroup(kSumChunks);
        for (auto& c : chunks)
            s.SubmitJob(g, &SumJob, &c, nullptr);
        s.WaitForGroup(g);
        // Only valid after the wait; until then jobs may still be writing their sums. The next
        // iteration overwrites them.
        double total = 0;
        for (auto& c : chunks)
            total += c.sum;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(kFloatCount * sizeof(float)));
    state.counters["workers"] = s.GetWorkerCount();
}
BENCHMARK(BM_Sum16M_JobScheduler)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sum16M_StdThreadPool(benchmark::State& state)
{
    std::vector<SumChunk> chunks = MakeChunks();
    StdThreadPool& pool = Pool();
    for (auto _ : state)
    {
        for (auto& c : chunks)
            pool.Submit(&SumTask, &c);
        pool.Wait();
        double total = 0;
        for (auto& c : chunks)
            total += c.sum;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(kFloatCount * sizeof(float)));
}
BENCHMARK(BM_Sum16M_StdThreadPool)->Unit(benchmark::kMillisecond)->UseRealTime();

#if KAVRA_BENCH_WITH_TBB
void BM_Sum16M_TBB(benchmark::State& state)
{
    std::vector<SumChunk> chunks = MakeChunks();
    for (auto _ : state)
    {
        Arena().execute([&] {
            tbb::task_group group;
            for (auto& c : chunks)
                group.run([&c] { SumJob(&c); });
            group.wait();
        });
        double total = 0;
        for (auto& c : chunks)
            total += c.sum;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)(kFloatCount * sizeof(float)));
}
BENCHMARK(BM_Sum16M_TBB)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// About `microseconds` of arithmetic on the calling thread.
uint32_t Busy(double microseconds)
{
    const double end = benchcpu::CallingThreadSeconds() + microseconds * 1e-6;
    uint32_t acc = 1;
    while (benchcpu::CallingThreadSeconds() < end)
        for (int i = 0; i < 64; ++i)
            acc = acc * 1103515245u + 12345u;
    return acc;
}

struct FrameJob
{
    double microseconds;
    // Keeps the result of the busy loop, so the work has a visible effect.
    uint32_t out;
};

int32_t FrameWork(void* userData)
{
    FrameJob* job = (FrameJob*)userData;
    job->out = Busy(job->microseconds);
    return 0;
}

// A frame as a game makes it: a batch of jobs (args: count, microseconds each) waited on, then
// 500 us of the main thread's own work in which the workers have nothing to do. The CPU columns
// are per frame; what the process spends beyond the main thread is what idle workers cost. The
// third argument is the workers' spin before they sleep (rounds of the pause hint; -1 the default).
void BM_Frame_JobScheduler(benchmark::State& state)
{
    JobScheduler& s = Scheduler();
    // A negative argument selects the default spin; 0 is passed on as a real setting.
    s.SetSpinBeforeSleep(state.range(2) >= 0 ? (int)state.range(2) : JobScheduler::kJobSpinBeforeSleep);
    const int jobCount = (int)state.range(0);
    std::vector<FrameJob> jobs(jobCount, FrameJob{(double)state.range(1), 0});
    const benchcpu::ProcessSample before = benchcpu::SampleProcess();
    const double mainBefore = benchcpu::CallingThreadSeconds();
    int64_t frames = 0;
    for (auto _ : state)
    {
        JobGroupID g = s.BeginGroup(jobCount);
        for (auto& job : jobs)
            s.SubmitJob(g, &FrameWork, &job, nullptr);
        s.WaitForGroup(g);
        benchmark::DoNotOptimize(Busy(500.0));
        ++frames;
    }
    const benchcpu::ProcessSample after = benchcpu::SampleProcess();
    const double mainSeconds = benchcpu::CallingThreadSeconds() - mainBefore;
    // Turns total seconds into milliseconds per frame: 0.5 s over 1000 frames gives 0.5. The test
    // avoids dividing by zero when no frame ran.
    const double perFrame = frames > 0 ? 1e3 / (double)frames : 0.0;
    // Includes the main thread, so subtract cpu_main_ms to get what the other threads used.
    state.counters["cpu_all_ms"] = (after.allThreadsSeconds - before.allThreadsSeconds) * perFrame;
    state.counters["cpu_main_ms"] = mainSeconds * perFrame;
    state.counters["workers"] = s.GetWorkerCount();
    // The count at the end of the run for the whole process, including threads of other pools
    // already started.
    state.counters["threads"] = after.threads;
    // The scheduler is shared, so the default is restored for whichever benchmark runs next.
    s.SetSpinBeforeSleep(JobScheduler::kJobSpinBeforeSleep);
}
// The first two rows carry the same 320 us of job work, as 16 jobs of 20 us and 64 of 5 us, so
// their difference shows the cost of finer splitting; the third has 400 us in only 4 jobs.
BENCHMARK(BM_Frame_JobScheduler)
    ->Args({16, 20, -1})
    ->Args({64, 5, -1})
    ->Args({4, 100, -1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
// The same frames at several spins, to choose the default.
BENCHMARK(BM_Frame_JobScheduler)
    ->ArgsProduct({{16, 64}, {5, 20}, {0, 30, 100, 300, 2000}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
}
