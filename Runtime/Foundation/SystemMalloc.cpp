#include "Runtime/Foundation/SystemMalloc.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Foundation/Thread.h"

namespace
{
constexpr size_t kPrefix = 16;
std::atomic<size_t> s_FailureThreshold{0};

bool RefusedForTest(size_t size)
{
    size_t limit = s_FailureThreshold.load(std::memory_order_relaxed);
    return limit != 0 && size > limit;
}
}

void SetSystemMallocFailureThreshold(size_t bytes)
{
    s_FailureThreshold.store(bytes, std::memory_order_relaxed);
}

void* SystemMalloc(size_t size)
{
    if (size > SIZE_MAX - kPrefix || RefusedForTest(size))
        return nullptr;
    char* raw = static_cast<char*>(malloc(size + kPrefix));
    if (raw == nullptr)
        return nullptr;
    *reinterpret_cast<size_t*>(raw) = size;
    return raw + kPrefix;
}

void* SystemCalloc(size_t count, size_t size)
{
    if (size != 0 && count > (SIZE_MAX - kPrefix) / size)
        return nullptr;
    size_t total = count * size;
    if (RefusedForTest(total))
        return nullptr;
    char* raw = static_cast<char*>(calloc(1, total + kPrefix));
    if (raw == nullptr)
        return nullptr;
    *reinterpret_cast<size_t*>(raw) = total;
    return raw + kPrefix;
}

void* SystemRealloc(void* ptr, size_t size)
{
    if (ptr == nullptr)
        return SystemMalloc(size);
    if (size > SIZE_MAX - kPrefix || RefusedForTest(size))
        return nullptr;
    char* raw = static_cast<char*>(realloc(static_cast<char*>(ptr) - kPrefix, size + kPrefix));
    if (raw == nullptr)
        return nullptr;
    *reinterpret_cast<size_t*>(raw) = size;
    return raw + kPrefix;
}

void SystemFree(void* ptr)
{
    if (ptr == nullptr)
        return;
    free(static_cast<char*>(ptr) - kPrefix);
}

size_t SystemMallocSize(const void* ptr)
{
    return ptr ? *reinterpret_cast<const size_t*>(static_cast<const char*>(ptr) - kPrefix) : 0;
}

namespace
{
void* MapPopulated(size_t size)
{
    void* raw = mmap(nullptr, size + kPrefix, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    return static_cast<char*>(raw) + kPrefix;
}

// Populated blocks of one size mapped ahead on a thread of its own. Making pages resident is the
// kernel's work (zeroing, and here the host's first touch of each page), about a millisecond a
// megabyte: a heap being filled by a level's read would wait for it pool after pool.
class PopulatingAhead
{
public:
    static constexpr size_t kAhead = 1;

    void Begin(size_t size, size_t count)
    {
        std::lock_guard<std::mutex> guard(m_Session);
        if (m_Depth++ > 0 || size == 0 || count == 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Size = size;
            m_Left = count;
            m_Stop = false;
        }
        // Without the thread every block is mapped by its taker, as without a run.
        m_Thread.SetName("KavraPopulate");
        m_Started = m_Thread.Run(&PopulatingAhead::ThreadEntry, this);
        m_Active.store(m_Started, std::memory_order_release);
    }

    void End()
    {
        std::lock_guard<std::mutex> guard(m_Session);
        if (m_Depth == 0 || --m_Depth > 0 || !m_Started)
            return;
        m_Started = false;
        m_Active.store(false, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        m_Thread.WaitForExit();
        // A taker that looked before the run ended may still come: the blocks leave under the lock.
        void* left[kAhead];
        size_t leftCount = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (; leftCount < m_ReadyCount; ++leftCount)
                left[leftCount] = m_Ready[leftCount];
            m_ReadyCount = 0;
        }
        for (size_t i = 0; i < leftCount; ++i)
            SystemFreePopulated(left[i]);
    }

    // A block mapped ahead of the size asked for, or null. While the thread's loop is mapping the
    // next one, its taker waits for it: the rest of a map in flight is never longer than a whole map
    // of its own, which would also leave the one in flight unused. Before the loop the thread may
    // still be allocating its own start-up memory from the heap whose lock the taker holds, so
    // then the taker maps its own.
    void* Take(size_t size)
    {
        if (!m_Active.load(std::memory_order_acquire))
            return nullptr;
        void* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            if (m_Size != size)
                return nullptr;
            m_Filled.wait(lock, [this] { return m_ReadyCount > 0 || !m_Producing; });
            if (m_ReadyCount == 0)
                return nullptr;
            block = m_Ready[0];
            for (size_t i = 1; i < m_ReadyCount; ++i)
                m_Ready[i - 1] = m_Ready[i];
            --m_ReadyCount;
        }
        m_Wake.notify_one();
        m_Taken.fetch_add(1, std::memory_order_relaxed);
        return block;
    }

    size_t GetTaken() const { return m_Taken.load(std::memory_order_relaxed); }

private:
    static void* ThreadEntry(void* self)
    {
        static_cast<PopulatingAhead*>(self)->Run();
        return nullptr;
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // From here on the thread takes no heap's lock until it has left the loop.
        m_Producing = !m_Stop && m_Left > 0;
        while (!m_Stop && m_Left > 0)
        {
            if (m_ReadyCount >= kAhead)
            {
                m_Wake.wait(lock);
                continue;
            }
            const size_t size = m_Size;
            lock.unlock();
            void* block = MapPopulated(size);
            lock.lock();
            if (block == nullptr)
                break;
            m_Ready[m_ReadyCount++] = block;
            --m_Left;
            m_Filled.notify_one();
        }
        // Nothing more comes: a waiting taker maps its own.
        m_Producing = false;
        m_Filled.notify_all();
    }

    std::mutex m_Session;
    // Begins not yet ended: an inner run (a bulk read inside a level's) belongs to the outer one.
    int m_Depth = 0;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    // Signalled for takers: a block is ready, or the thread maps no more.
    std::condition_variable m_Filled;
    Thread m_Thread;
    bool m_Started = false;
    std::atomic<bool> m_Active{false};
    std::atomic<size_t> m_Taken{0};
    size_t m_Size = 0;
    size_t m_Left = 0;
    bool m_Stop = false;
    // While the thread's loop runs: it maps blocks and allocates nothing.
    bool m_Producing = false;
    void* m_Ready[kAhead] = {};
    size_t m_ReadyCount = 0;
};

// Made in place and never destroyed: the heaps ask for it while they hold their locks, and at exit.
alignas(PopulatingAhead) unsigned char s_PopulatingAheadStorage[sizeof(PopulatingAhead)];

PopulatingAhead& GetPopulatingAhead()
{
    static PopulatingAhead* ahead = new (s_PopulatingAheadStorage) PopulatingAhead();
    return *ahead;
}
} // namespace

void* SystemMallocPopulated(size_t size)
{
    if (size > SIZE_MAX - kPrefix || RefusedForTest(size))
        return nullptr;
    if (void* block = GetPopulatingAhead().Take(size))
        return block;
    return MapPopulated(size);
}

void SystemBeginPopulatingAhead(size_t size, size_t count)
{
    // Counted even when nothing is mapped ahead, to pair with its end.
    const bool mappable = size <= SIZE_MAX - kPrefix && !RefusedForTest(size);
    GetPopulatingAhead().Begin(mappable ? size : 0, count);
}

void SystemEndPopulatingAhead()
{
    GetPopulatingAhead().End();
}

size_t SystemPopulatedAheadTaken()
{
    return GetPopulatingAhead().GetTaken();
}

void SystemFreePopulated(void* ptr)
{
    if (ptr == nullptr)
        return;
    char* raw = static_cast<char*>(ptr) - kPrefix;
    munmap(raw, *reinterpret_cast<size_t*>(raw) + kPrefix);
}

void SystemPopulatePages(void* data, size_t bytes)
{
    const uintptr_t pageMask = (uintptr_t)sysconf(_SC_PAGESIZE) - 1;
    const uintptr_t begin = ((uintptr_t)data + pageMask) & ~pageMask;
    const uintptr_t end = ((uintptr_t)data + bytes) & ~pageMask;
    if (data != nullptr && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}
