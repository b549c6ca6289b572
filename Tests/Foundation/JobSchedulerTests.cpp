/*
 * Drives JobScheduler through its three ways of running work: single jobs and ranges inside a
 * group, and batches handed to particular workers. Group work follows one order: BeginGroup with
 * the number of jobs to come, the submits, then WaitForGroup, which also gives the group ID back.
 * Callbacks receive a pointer to data owned by the test, so that data has to outlive the wait.
 * They record into atomics or result slots, which the test reads after the wait or after the batch
 * call returns. One test runs this program again as a child process, to see the worker count under
 * a chosen processor mask.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Support/LogCapture.h"


namespace
{
// The return value is what the scheduler stores through the result pointer given to SubmitJob.
int32_t Square(void* userData)
{
    int32_t v = *(int32_t*)userData;
    return v * v;
}

// Jobs of a group may share one counter, hence the atomic. The fixed 7 lets a test tell a stored
// result from an untouched 0.
int32_t CountCall(void* userData)
{
    ((std::atomic<int>*)userData)->fetch_add(1);
    return 7;
}

// The reported line numbers of the entries holding part, in logging order.
std::vector<int32_t> LinesOf(const LogCapture& log, const std::string& part)
{
    std::vector<int32_t> lines;
    for (const LogEntry& entry : log.Entries())
    {
        if (entry.text.find(part) != std::string::npos)
            lines.push_back(entry.line);
    }
    return lines;
}
}

TEST(JobScheduler, ThreeHundredJobsInOneGroupAllWriteTheirResults)
{
    for (int workers : {0, 1, 3})
    {
        JobScheduler scheduler(workers, JobScheduler::kGroupCount, -1);
        // Both vectors get their full size up front, since workers hold pointers to the elements
        // and a reallocation would leave those dangling. The -1 marks a job that stored nothing,
        // as no square is negative.
        std::vector<int32_t> inputs(300), results(300, -1);
        JobGroupID group = scheduler.BeginGroup(300);
        ASSERT_GE(group, 0);
        // The capacity may exceed the number asked for: 300 gives 512, the next power of two.
        EXPECT_EQ(scheduler.GetGroupCapacity(group), 512);
        for (int i = 0; i < 300; ++i)
        {
            inputs[i] = i;
            ASSERT_TRUE(scheduler.SubmitJob(group, &Square, &inputs[i], &results[i]));
        }
        scheduler.WaitForGroup(group);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(results[i], i * i) << "workers " << workers << " job " << i;
    }
}

namespace
{
struct RangeVisits
{
    // Atomics can be neither copied nor moved, so the vector is sized once in the constructor and
    // never grows. Its counters start at zero.
    std::vector<std::atomic<int>> visits;
    std::atomic<int> chunks{0};
    explicit RangeVisits(int count) : visits((size_t)count) {}
};

void VisitRange(void* userData, int32_t begin, int32_t end)
{
    // The range is half open: begin is visited and end is not, so neighbouring chunks share no
    // item.
    RangeVisits* range = (RangeVisits*)userData;
    range->chunks.fetch_add(1);
    for (int32_t i = begin; i < end; ++i)
        range->visits[(size_t)i].fetch_add(1);
}
} // namespace

// A range is cut into chunks of at least the asked size, at most four per running thread, and
// every item is visited once, beside single jobs in the same group; a group without room for the
// chunks refuses the range and runs none of it.
TEST(JobScheduler, RangesRunEveryItemOnceInChunks)
{
    struct Case
    {
        int items;
        int minPerChunk;
        int chunksWithThreeWorkers;
    };
    // With three workers the cap is (3 + 1) * 4 = 16 chunks. 100 items by 8 round up to 13, 1000
    // by 8 would be 125 and stop at 16, and a minimum of 0 or -3 counts as 1, giving one chunk per
    // item.
    const Case cases[] = {{0, 8, 0}, {1, 8, 1}, {100, 8, 13}, {1000, 8, 16}, {1000, 1000, 1}, {7, 0, 7}, {5, -3, 5}};
    for (int workers : {0, 1, 3})
    {
        JobScheduler scheduler(workers, JobScheduler::kGroupCount, -1);
        for (const Case& c : cases)
        {
            // Without workers a range stays one chunk, or none when empty. The -1 for a single
            // worker means no exact count is compared, just the upper bound below.
            const int expected = workers == 0 ? std::min(c.items, 1) : workers == 3 ? c.chunksWithThreeWorkers : -1;
            const int chunks = scheduler.GetRangeJobCount(c.items, c.minPerChunk);
            if (expected >= 0)
            {
                EXPECT_EQ(chunks, expected) << workers << " workers, " << c.items << " items";
            }
            EXPECT_LE(chunks, (workers + 1) * 4);
            RangeVisits range(c.items);
            std::atomic<int> calls{0};
            // One place more than the chunks, for the single job submitted beside the range. An
            // empty range has 0 chunks, is accepted and uses no place.
            const JobGroupID group = scheduler.BeginGroup(chunks + 1);
            ASSERT_GE(group, 0);
            ASSERT_TRUE(scheduler.SubmitJobRange(group, &VisitRange, &range, c.items, c.minPerChunk));
            ASSERT_TRUE(scheduler.SubmitJob(group, &CountCall, &calls, nullptr));
            scheduler.WaitForGroup(group);
            EXPECT_EQ(range.chunks.load(), chunks);
            EXPECT_EQ(calls.load(), 1);
            for (int i = 0; i < c.items; ++i)
                ASSERT_EQ(range.visits[(size_t)i].load(), 1) << workers << " workers, item " << i << " of " << c.items;
        }
    }
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    RangeVisits range(100);
    LogCapture log;
    // Two workers allow up to 12 chunks, so 100 items by 10 make 10, and the group is opened for
    // 9: one place short.
    const JobGroupID group = scheduler.BeginGroup(scheduler.GetRangeJobCount(100, 10) - 1);
    EXPECT_FALSE(scheduler.SubmitJobRange(group, &VisitRange, &range, 100, 10));
    EXPECT_FALSE(scheduler.SubmitJobRange(group, nullptr, &range, 100, 10));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(range.chunks.load(), 0);
    // Two calls were refused but one message is expected, as the null function is not turned down
    // for lack of room.
    EXPECT_EQ(LinesOf(log, "more jobs submitted than the group was opened for").size(), 1u);
}

namespace
{
// Threads of this process named as the scheduler names its workers.
int CountWorkerThreads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            // The . and .. entries are no threads. A thread that ends while the directory is being
            // read fails to open or read, and is simply not counted.
            if (entry->d_name[0] != '.' && std::getline(comm, name) && name == "KavraWorker")
                ++count;
        }
        closedir(tasks);
    }
    return count;
}
} // namespace

// A scheduler that is never handed a job starts no thread; the first job starts all its workers,
// and they all go with the scheduler.
TEST(JobScheduler, WorkersStartWithTheFirstJob)
{
    // The count is compared with this baseline, so worker threads that exist for other reasons do
    // not disturb the test.
    const int before = CountWorkerThreads();
    {
        JobScheduler unused(3, JobScheduler::kGroupCount, -1);
        EXPECT_EQ(CountWorkerThreads(), before);
        // Opening a group and waiting for it while empty is not enough to start threads; it takes
        // a submitted job.
        unused.WaitForGroup(unused.BeginGroup(4));
        EXPECT_EQ(CountWorkerThreads(), before);
    }
    JobScheduler scheduler(3, JobScheduler::kGroupCount, -1);
    EXPECT_EQ(CountWorkerThreads(), before);
    std::atomic<int> calls{0};
    // The second round shows that the workers are kept: the total is still three above the
    // baseline, not six.
    for (int round = 0; round < 2; ++round)
    {
        const JobGroupID group = scheduler.BeginGroup(8);
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, &CountCall, &calls, nullptr));
        scheduler.WaitForGroup(group);
        // Each worker names itself once it runs: a bounded wait for the names.
        for (int i = 0; i < 400 && CountWorkerThreads() != before + 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(CountWorkerThreads(), before + 3);
    }
    EXPECT_EQ(calls.load(), 16);
}

TEST(JobScheduler, WithoutWorkersJobsRunInsideSubmit)
{
    JobScheduler scheduler(0, JobScheduler::kGroupCount, -1);
    EXPECT_EQ(scheduler.GetWorkerCount(), 0);
    std::atomic<int> calls{0};
    int32_t result = 0;
    JobGroupID group = scheduler.BeginGroup(1);
    ASSERT_TRUE(scheduler.SubmitJob(group, &CountCall, &calls, &result));
    // Checked before WaitForGroup, so it holds only if the job has already finished when SubmitJob
    // returns.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(result, 7);
    scheduler.WaitForGroup(group);
}

TEST(JobScheduler, SeventeenthOpenGroupIsRefused)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    std::vector<JobGroupID> groups;
    for (int i = 0; i < 16; ++i)
    {
        JobGroupID g = scheduler.BeginGroup(4);
        // With none released in between, the IDs come out in order, 0 to 15.
        ASSERT_EQ(g, i);
        groups.push_back(g);
    }
    LogCapture log;
    EXPECT_EQ(scheduler.BeginGroup(4), -1);
    // The log entry has to carry this very line number, so whenever the line reported by the
    // scheduler moves, the number here has to move too.
    EXPECT_EQ(LinesOf(log, "JobScheduler: too many job groups"), std::vector<int32_t>{301});
    // Waiting is what releases an ID, even for a group that was never given a job.
    for (JobGroupID g : groups)
        scheduler.WaitForGroup(g);
    // All free again.
    JobGroupID again = scheduler.BeginGroup(4);
    EXPECT_GE(again, 0);
    scheduler.WaitForGroup(again);
}

TEST(JobScheduler, InvalidGroupIDsAreRefusedWithoutRunningTheJob)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    std::atomic<int> calls{0};
    LogCapture log;
    // IDs run from 0 to 15, so -1 and 16 are the nearest values outside on either side.
    for (JobGroupID bad : {-1, 16, 1000})
    {
        EXPECT_FALSE(scheduler.SubmitJob(bad, &CountCall, &calls, nullptr));
        scheduler.WaitForGroup(bad); // logs and returns
        // Answers false without logging this message: the list below holds two entries per bad ID,
        // one from the submit and one from the wait.
        EXPECT_FALSE(scheduler.IsGroupDone(bad));
    }
    EXPECT_EQ(calls.load(), 0);
    // Submitting reports line 272, waiting line 351.
    EXPECT_EQ(LinesOf(log, "Invalid job group ID"), (std::vector<int32_t>{272, 351, 272, 351, 272, 351}));
    // A group that was never opened refuses jobs too.
    EXPECT_FALSE(scheduler.SubmitJob(3, &CountCall, &calls, nullptr));
    EXPECT_EQ(calls.load(), 0);
}

TEST(JobScheduler, SubmittingPastTheOpenedCountIsRefused)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    std::atomic<int> calls{0};
    JobGroupID group = scheduler.BeginGroup(2);
    EXPECT_TRUE(scheduler.SubmitJob(group, &CountCall, &calls, nullptr));
    EXPECT_TRUE(scheduler.SubmitJob(group, &CountCall, &calls, nullptr));
    // Places count submissions, not unfinished jobs: the third is refused even if both earlier
    // jobs are already done.
    EXPECT_FALSE(scheduler.SubmitJob(group, &CountCall, &calls, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(calls.load(), 2);
}

TEST(JobScheduler, GroupFinishedBeforeWaitIsFreedAtOnce)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    std::atomic<int> calls{0};
    JobGroupID group = scheduler.BeginGroup(3);
    // A group with no submitted jobs counts as done, so IsGroupDone is meaningful just after the
    // submits.
    EXPECT_TRUE(scheduler.IsGroupDone(group));
    for (int i = 0; i < 3; ++i)
        scheduler.SubmitJob(group, &CountCall, &calls, nullptr);
    // Polling stops after ten seconds, so a job that never finishes fails the check below instead
    // of hanging there.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!scheduler.IsGroupDone(group) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(scheduler.IsGroupDone(group));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(calls.load(), 3);
    // Every group can be opened again.
    std::vector<JobGroupID> groups;
    // Sixteen is the full number of groups, so the last of these succeeds only if the finished
    // group was really released.
    for (int i = 0; i < 16; ++i)
        groups.push_back(scheduler.BeginGroup(1));
    for (JobGroupID g : groups)
    {
        EXPECT_GE(g, 0);
        scheduler.WaitForGroup(g);
    }
}

TEST(JobScheduler, ProcessWideSchedulerHasOneFewerWorkerThanCores)
{
    CreateJobScheduler();
    JobScheduler* scheduler = GetJobScheduler();
    ASSERT_NE(scheduler, nullptr);
    // The count depends on the machine, so only its limits are checked here; the pinned child
    // further down checks exact numbers.
    EXPECT_LE(scheduler->GetWorkerCount(), JobScheduler::kMaxWorkers);
    EXPECT_GE(scheduler->GetWorkerCount(), 0);
    std::vector<int32_t> inputs(64), results(64, -1);
    JobGroupID group = scheduler->BeginGroup(64);
    for (int i = 0; i < 64; ++i)
    {
        inputs[i] = i + 1;
        scheduler->SubmitJob(group, &Square, &inputs[i], &results[i]);
    }
    scheduler->WaitForGroup(group);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(results[i], (i + 1) * (i + 1));
    DestroyJobScheduler();
    EXPECT_EQ(GetJobScheduler(), nullptr);
}

namespace
{
// When this is set in the environment, the test below prints its counts and returns instead of
// starting a child.
constexpr char kReportCountsVariable[] = "KAVRA_TEST_REPORT_JOB_COUNTS";

// The first `count` processors of the calling thread's affinity mask.
std::vector<int> FirstAllowedProcessors(int count)
{
    std::vector<int> result;
    cpu_set_t set;
    CPU_ZERO(&set);
    // A failed query gives an empty list, which the caller's assertion catches. The list may also
    // be shorter than count when fewer processors are allowed.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return result;
    for (int cpu = 0; cpu < CPU_SETSIZE && (int)result.size() < count; ++cpu)
        if (CPU_ISSET(cpu, &set))
            result.push_back(cpu);
    return result;
}

// This test program run again as a child pinned to `processors` (set in the child before exec),
// running only the test below in its reporting form; its standard output.
std::string RunPinnedChild(const std::vector<int>& processors)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : processors)
            CPU_SET(cpu, &set);
        // Standard output becomes the pipe. Both original ends are then closed, so the child's
        // standard output is its one remaining hold on the write end.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // The affinity mask survives exec, so the new program starts with it already in force.
        // Exit codes 3 and 4 tell a refused mask from a failed exec.
        if (sched_setaffinity(0, sizeof(set), &set) != 0)
            _exit(3);
        // Set after the fork, so the parent's own environment stays unchanged.
        setenv(kReportCountsVariable, "1", 1);
        // Has to match the name of the test below exactly; after a rename the child would run no
        // test and print no counts.
        char filter[] = "--gtest_filter=JobScheduler.ProcessWideSchedulerFollowsTheProcessorsThisProcessMayRunOn";
        char* argv[] = {(char*)"TestFoundation", filter, nullptr};
        execv("/proc/self/exe", argv);
        // Reached only when exec fails. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which would otherwise be flushed twice.
        _exit(4);
    }
    // The parent must drop its write end, or the read loop would never see the end of the output.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    // Reads to the end before waiting for the child: waiting first could block for good once the
    // child had filled the pipe.
    while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, (size_t)n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An abnormal end is added to the text, so it appears in the failure message of the caller.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        output += "\nchild status " + std::to_string(status);
    return output;
}
} // namespace

// The workers are one fewer than the processors this process may run on (its affinity mask): a
// child pinned to two processors reports one worker and two processors, whatever the machine has.
TEST(JobScheduler, ProcessWideSchedulerFollowsTheProcessorsThisProcessMayRunOn)
{
    // The child's branch. Without this return it would go on to start a child of its own, and so
    // on without end.
    if (getenv(kReportCountsVariable) != nullptr)
    {
        CreateJobScheduler();
        printf("workers=%d processors=%d physical=%d\n", GetJobScheduler()->GetWorkerCount(), GetProcessorCount(),
               GetPhysicalProcessorCount());
        fflush(stdout);
        DestroyJobScheduler();
        return;
    }
    const std::vector<int> two = FirstAllowedProcessors(2);
    ASSERT_FALSE(two.empty());
    // A cgroup CPU quota below the mask lowers the count further, a machine of one core the cores.
    const int expected = std::min((int)two.size(), GetProcessorCount());
    // For example, two allowed processors on a machine reporting 8 processors and 4 cores give
    // workers=1 processors=2 physical=2.
    const int physical = std::min(expected, GetPhysicalProcessorCount());
    const std::string output = RunPinnedChild(two);
    // Searched for rather than compared whole, since the test framework prints to the same output.
    // The closing line break keeps physical=2 from matching physical=20.
    EXPECT_NE(output.find("workers=" + std::to_string(physical - 1) + " processors=" + std::to_string(expected) +
                          " physical=" + std::to_string(physical) + "\n"),
              std::string::npos)
        << output;
    // Pinned to one processor there are no workers: jobs run inside SubmitJob.
    const std::string one = RunPinnedChild({two[0]});
    EXPECT_NE(one.find("workers=0 processors=1 physical=1\n"), std::string::npos) << one;
}

namespace
{
struct StressJob
{
    int32_t input;
    std::atomic<int>* executed;
};

// Repeats a multiply-and-add step 0 to 63 times, by the low six bits of the input, so jobs differ
// in length: 64 takes no step and returns 64, while 63 takes 63. The arithmetic is unsigned
// because signed overflow would be undefined.
int32_t Expected(int32_t input)
{
    uint32_t acc = (uint32_t)input;
    for (int i = 0; i < (input & 63); ++i)
        acc = acc * 1103515245u + 12345u;
    return (int32_t)acc;
}

int32_t StressWork(void* userData)
{
    StressJob* job = (StressJob*)userData;
    // Relaxed order is enough for a plain tally that is read after the waits and the joins.
    job->executed->fetch_add(1, std::memory_order_relaxed);
    return Expected(job->input);
}

}

// Several clients open, fill and wait for groups of random sizes at once; bounded in time.
TEST(JobScheduler, RandomisedStressFromSeveralClients)
{
    JobScheduler scheduler(3, JobScheduler::kGroupCount, -1);
    std::atomic<int> executed{0};
    std::atomic<int> submitted{0};
    std::atomic<bool> failed{false};
    // Looked at between rounds only, so a round under way is still completed and its group
    // released.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);

    auto client = [&](unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<StressJob> jobs;
        std::vector<int32_t> results;
        for (int round = 0; round < 400 && std::chrono::steady_clock::now() < deadline; ++round)
        {
            // May be 0, so empty groups occur in the mix as well.
            int count = (int)(rng() % 300);
            // Every third round a range rides along in the same group.
            const bool withRange = round % 3 == 0;
            const int rangeItems = (int)(rng() % 500);
            const int rangeJobs = withRange ? scheduler.GetRangeJobCount(rangeItems, 16) : 0;
            RangeVisits range(rangeItems);
            JobGroupID group = scheduler.BeginGroup(count + rangeJobs);
            // Four clients hold at most one group each, far below the limit of 16, so a refusal
            // here is a failure.
            if (group < 0)
            {
                failed = true;
                return;
            }
            // Refilling may move the elements, which is allowed here because the previous round's
            // group has been waited for and no job still points into them.
            jobs.assign(count, StressJob{0, &executed});
            results.assign(count, 0);
            for (int i = 0; i < count; ++i)
            {
                jobs[i].input = (int32_t)rng();
                // About one job in eight passes no result pointer, which must be accepted like the
                // rest.
                if (!scheduler.SubmitJob(group, &StressWork, &jobs[i], (rng() & 7) ? &results[i] : nullptr))
                    failed = true;
                submitted.fetch_add(1);
            }
            if (withRange && !scheduler.SubmitJobRange(group, &VisitRange, &range, rangeItems, 16))
                failed = true;
            if (rng() & 1)
                std::this_thread::yield();
            scheduler.WaitForGroup(group);
            for (int i = 0; withRange && i < rangeItems; ++i)
            {
                if (range.visits[(size_t)i].load() != 1)
                    failed = true;
            }
            for (int i = 0; i < count; ++i)
            {
                // A 0 is passed over because it is what a job without a result pointer leaves
                // behind. Jobs that never ran show up in the comparison of executed with submitted
                // instead.
                if (results[i] != 0 && results[i] != Expected(jobs[i].input))
                    failed = true;
            }
        }
    };
    // The seeds are fixed, so each client draws the same numbers in every run; how the threads
    // interleave still varies.
    std::vector<std::thread> clients;
    for (unsigned c = 0; c < 4; ++c)
        clients.emplace_back(client, 1234u + c);
    for (auto& t : clients)
        t.join();
    EXPECT_FALSE(failed.load());
    EXPECT_EQ(executed.load(), submitted.load());
}

namespace
{
// Per batch: how often it ran and on which worker (-1 for a thread that is no worker).
struct BatchRecord
{
    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<int>> worker;
    explicit BatchRecord(int batches) : runs(size_t(batches)), worker(size_t(batches))
    {
        for (int i = 0; i < batches; ++i)
        {
            runs[size_t(i)].store(0);
            // Stands for a batch that never ran, distinct from the -1 recorded on a thread that is
            // no worker.
            worker[size_t(i)].store(-2);
        }
    }
};

void RecordBatch(void* userData, int32_t batch)
{
    BatchRecord& record = *(BatchRecord*)userData;
    record.runs[size_t(batch)].fetch_add(1);
    record.worker[size_t(batch)].store(JobScheduler::CurrentWorkerIndex());
    // Long enough that the caller really waits for the workers.
    std::this_thread::sleep_for(std::chrono::microseconds(batch == 1 ? 2000 : 50));
}
} // namespace

TEST(JobScheduler, BatchesRunOnceEachOnTheirNamedWorkers)
{
    struct Case
    {
        int workers;
        int batches;
    };
    // More workers than batches, as many, fewer (batches wrap round), none, one batch; the workers
    // straight back to sleep after their batches, looking for the next hand-off as by default, and
    // looking so long that every next hand-off finds them awake.
    for (const int spin : {0, JobScheduler::kJobSpinAfterBatches, 1000000})
    for (const Case c : {Case{3, 2}, Case{3, 4}, Case{2, 7}, Case{0, 5}, Case{3, 1}})
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.batches << " batches, look " << spin);
        JobScheduler scheduler(c.workers, JobScheduler::kGroupCount, -1);
        scheduler.SetSpinAfterBatches(spin);
        for (int round = 0; round < 20; ++round)
        {
            BatchRecord record(c.batches);
            scheduler.RunBatchesOnWorkers(&RecordBatch, &record, c.batches);
            for (int b = 0; b < c.batches; ++b)
            {
                // Read after the return: every batch has finished by then.
                EXPECT_EQ(record.runs[size_t(b)].load(), 1) << "batch " << b;
                // The caller runs batch 0 itself and the others go round the workers: with 2
                // workers and 7 batches, batches 1 to 6 land on workers 0, 1, 0, 1, 0, 1.
                const int expected = (b == 0 || c.workers == 0) ? -1 : (b - 1) % c.workers;
                EXPECT_EQ(record.worker[size_t(b)].load(), expected) << "batch " << b;
            }
        }
        // Counts calls that involved a worker: one for each of the 20 rounds, none when there are
        // no workers or just one batch.
        EXPECT_EQ(scheduler.GetBatchHandOffCount(), (c.workers > 0 && c.batches > 1) ? 20u : 0u);
    }
}

TEST(JobScheduler, BatchCountIsOnePerWorkerAndCallerAtMost)
{
    struct Case
    {
        int workers;
        int items;
        int minimum;
        int expected;
    };
    // Rounds down, unlike the chunks of a range: 1000 by 300 makes 3 batches. The cap is workers +
    // 1, so 10000 by 200 stops at 15 rather than 50 with 14 workers. Any items at all give at
    // least one batch, no items give 0, and a minimum of 0 still reaches the cap of 4.
    for (const Case c : {Case{3, 1000, 200, 4}, Case{3, 1000, 300, 3}, Case{3, 100, 200, 1}, Case{14, 1000, 200, 5},
                         Case{14, 10000, 200, 15}, Case{0, 1000, 1, 1}, Case{3, 0, 200, 0}, Case{3, 1000, 0, 4}})
    {
        JobScheduler scheduler(c.workers, JobScheduler::kGroupCount, -1);
        EXPECT_EQ(scheduler.GetBatchCount(c.items, c.minimum), c.expected)
            << c.workers << " workers, " << c.items << " items of at least " << c.minimum;
    }
}

TEST(JobScheduler, BatchesAndJobGroupsShareTheWorkers)
{
    JobScheduler scheduler(3, JobScheduler::kGroupCount, -1);
    std::atomic<int> calls{0};
    // Opens and waits for job groups while the main thread hands out batches, so the same three
    // workers serve both kinds of work at once.
    std::thread other([&] {
        for (int round = 0; round < 200; ++round)
        {
            JobGroupID group = scheduler.BeginGroup(8);
            ASSERT_GE(group, 0);
            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE(scheduler.SubmitJob(group, &CountCall, &calls, nullptr));
            scheduler.WaitForGroup(group);
        }
    });
    for (int round = 0; round < 200; ++round)
    {
        std::vector<std::atomic<int>> runs(4);
        for (auto& r : runs)
            r.store(0);
        // A lambda without captures converts to the plain function pointer wanted here, so the
        // counters travel through the data pointer. They may live in the loop body because the
        // call returns after the last batch.
        scheduler.RunBatchesOnWorkers([](void* data, int32_t batch) { (*(std::vector<std::atomic<int>>*)data)[size_t(batch)]++; },
                                      &runs, 4);
        for (int b = 0; b < 4; ++b)
            ASSERT_EQ(runs[size_t(b)].load(), 1) << "round " << round << " batch " << b;
    }
    other.join();
    EXPECT_EQ(calls.load(), 200 * 8);
}

TEST(JobScheduler, HandOffFromAWorkerRunsItsBatchesThere)
{
    JobScheduler scheduler(2, JobScheduler::kGroupCount, -1);
    struct Nested
    {
        JobScheduler* scheduler;
        std::atomic<int> runs{0};
        std::atomic<int> wrongThread{0};
        // Stays -2 until the job starts; the loop further down watches for that change.
        std::atomic<int> jobWorker{-2};
    } nested{&scheduler};
    JobGroupID group = scheduler.BeginGroup(1);
    ASSERT_GE(group, 0);
    int32_t result = -1;
    ASSERT_TRUE(scheduler.SubmitJob(
        group,
        [](void* data) -> int32_t {
            Nested& n = *(Nested*)data;
            const int self = JobScheduler::CurrentWorkerIndex();
            n.jobWorker.store(self);
            // Lives on the job's own stack, which is fine because the hand-off does not return
            // before its batches are done.
            struct Inner
            {
                Nested* n;
                int self;
            } inner{&n, self};
            n.scheduler->RunBatchesOnWorkers(
                [](void* d, int32_t) {
                    Inner& i = *(Inner*)d;
                    i.n->runs++;
                    // Each of the three inner batches is expected on the worker that made the
                    // hand-off, not spread over the others.
                    if (JobScheduler::CurrentWorkerIndex() != i.self)
                        i.n->wrongThread++;
                },
                &inner, 3);
            return 1;
        },
        &nested, &result));
    // Left to a worker: the waiting thread would take it itself.
    for (int i = 0; i < 2000 && nested.jobWorker.load() == -2; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // The loop above gives a worker about 0.2 seconds or more to pick up the job before this
    // thread begins to wait.
    scheduler.WaitForGroup(group);
    EXPECT_EQ(result, 1);
    // An index of 0 or more proves that a worker ran the job; on the waiting thread it would be
    // -1.
    EXPECT_GE(nested.jobWorker.load(), 0);
    EXPECT_EQ(nested.runs.load(), 3);
    EXPECT_EQ(nested.wrongThread.load(), 0);
}

TEST(JobScheduler, ShutdownWhileWorkersSleepOrLookAfterHandOffs)
{
    for (const bool looking : {false, true})
    for (int workers : {1, 3, 8})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers, " << (looking ? "looking" : "asleep"));
        auto* scheduler = new JobScheduler(workers, JobScheduler::kGroupCount, -1);
        scheduler->SetSpinAfterBatches(looking ? 100000000 : 0);
        // One batch for the caller and one for each worker, so with 3 workers batches 1 to 3 reach
        // workers 0 to 2 and none is left out before the shutdown.
        BatchRecord record(workers + 1);
        scheduler->RunBatchesOnWorkers([](void* d, int32_t b) { ((BatchRecord*)d)->runs[size_t(b)]++; }, &record,
                                       workers + 1);
        // Long enough for every worker to be back asleep, or (looking far longer) still looking.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The destructor has to wake sleeping workers and also stop those still looking for the
        // next hand-off; otherwise the test would hang at this line.
        delete scheduler;
        for (int b = 0; b <= workers; ++b)
            EXPECT_EQ(record.runs[size_t(b)].load(), 1);
    }
}
