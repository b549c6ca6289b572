/*
 * Builds the out-of-memory report and keeps a locked, address-keyed record of memory obtained
 * outside the engine's allocators. ReportOutOfMemory first tests whether temporary memory can hold
 * the text, then either prints three bare lines or has AppendOutOfMemoryReport and
 * PrintMemoryOverview fill one string for the console and the log. A per-thread flag stops a
 * failure inside that work from starting another report. The external record is separate: its map
 * and running total are shared by all threads and touched only under one mutex.
 */
#include "Runtime/Foundation/MemoryReports.h"

#include <cstdio>
#include <map>
#include <new>

#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"

namespace
{
constexpr size_t kReportCapacity = 30720;

// A failure while the report itself is being built must not report again.
thread_local bool t_ReportingOutOfMemory = false;

void AppendFormat(TempString& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a fixed stack buffer, so one call adds at most 1023 characters. vsnprintf returns
// the untruncated length, so a 1500-character result is cut to the 1023 that were written; a
// negative result adds nothing.
void AppendFormat(TempString& text, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n > 0)
        text.append(line, (size_t)n < sizeof(line) ? (size_t)n : sizeof(line) - 1);
}

struct ExternalAllocation
{
    size_t size;
    const void* owner;
    const char* file;
    int line;
};
using ExternalAllocationMap = std::map<const void*, ExternalAllocation, std::less<const void*>,
    LabelledStlAllocator<std::pair<const void* const, ExternalAllocation>, kMemMemoryProfiler>>;

ExternalAllocationMap* s_ExternalAllocations = nullptr;
size_t s_ExternalAllocationTotal = 0;

// Never destroyed: allocations may be registered or released until the process ends.
Mutex& ExternalAllocationMutex()
{
    // The mutex is built in static storage and reached through a pointer, so no destructor is
    // registered to run at exit.
    alignas(Mutex) static char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

// Call with the external allocation mutex held: the null test and the assignment are not atomic.
// The map can still be null afterwards, so callers check it.
void CreateExternalAllocationMap()
{
    if (s_ExternalAllocations)
        return;
    void* storage = MallocWithLabel(sizeof(ExternalAllocationMap), 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__);
    if (storage)
        s_ExternalAllocations = new (storage) ExternalAllocationMap();
}
}

void AppendOutOfMemoryReport(TempString& text, size_t size, size_t align, MemoryLabel label, int line, const char* file)
{
    text.append("Could not allocate memory: System out of memory!\n");
    AppendFormat(text, "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, (int)align, MemoryManager::GetMemoryLabelName(label));
    AppendFormat(text, "Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    PrintMemoryOverview(text);
}

void ReportOutOfMemory(size_t size, size_t align, MemoryLabel label, int line, const char* file)
{
    // The flag is per thread, so other threads can still report their own failures meanwhile.
    if (t_ReportingOutOfMemory)
        return;
    t_ReportingOutOfMemory = true;

    // The report's text lives on temporary memory; when even that is gone, print what we can.
    void* probe = MallocWithLabel(kReportCapacity + 1, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (probe == nullptr)
    {
        ConsolePrintf("Could not allocate memory: System out of memory!\n");
        ConsolePrintf("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, (int)align, MemoryManager::GetMemoryLabelName(label));
        ConsolePrintf("Allocation happend at: Line:%d in %s\n", line, file ? file : "");
        t_ReportingOutOfMemory = false;
        return;
    }
    // Only a test of space: it is released so that the string's reserve below can ask for the same
    // amount.
    FreeWithLabel(probe, kMemTempAlloc);

    {
        // The inner scope destroys the string before the flag is cleared, so its release is still
        // covered by the guard.
        TempString text;
        text.reserve(kReportCapacity);
        AppendOutOfMemoryReport(text, size, align, label, line, file);
        // Passed as an argument, not as the format, so a percent sign in a file path is printed as
        // it is.
        ConsolePrintf("%s", text.c_str());
        LogMessage(text.c_str(), 0, "", 793, LogMode::Error | LogMode::Fatal | LogMode::Critical, 0, 0);
    }
    t_ReportingOutOfMemory = false;
}

void PrintMemoryOverview(TempString& text)
{
    MemoryManager& manager = GetMemoryManager();
    text.append("Memory overview\n\n");
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        Allocator* a = manager.GetAllocatorAt(i);
        if (a == nullptr)
            continue;
        AppendFormat(text, "\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(), a->GetAllocatedMemorySize(),
            a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
    }
}

void RegisterExternalAllocation(const void* address, size_t size, const void* owner, const char* file, int line)
{
    MutexAutoLock lock(ExternalAllocationMutex());
    CreateExternalAllocationMap();
    if (s_ExternalAllocations == nullptr)
        return;
    ExternalAllocationMap::iterator it = s_ExternalAllocations->find(address);
    if (it != s_ExternalAllocations->end())
    {
        char message[1024];
        snprintf(message, sizeof(message), "allocation 0x%p already registered @ %s:l%d size %zu; now calling from %s:l%d size %zu?",
            address, it->second.file ? it->second.file : "", it->second.line, it->second.size, file ? file : "", line, size);
        LogMessage(message, 0, "", 1018, LogMode::Error, 0, 0);
    }
    else
    {
        // Only the file pointer is stored, so the text must outlive the entry, as a __FILE__
        // literal does.
        s_ExternalAllocations->emplace(address, ExternalAllocation{size, owner ? owner : address, file, line});
    }
    s_ExternalAllocationTotal += size;
}

// Null and unregistered addresses are ignored and leave the total unchanged.
void UnregisterExternalAllocation(const void* address, const char*, int)
{
    if (address == nullptr)
        return;
    MutexAutoLock lock(ExternalAllocationMutex());
    CreateExternalAllocationMap();
    if (s_ExternalAllocations == nullptr)
        return;
    ExternalAllocationMap::iterator it = s_ExternalAllocations->find(address);
    if (it == s_ExternalAllocations->end())
        return;
    // The size is read before erase, which invalidates the iterator.
    s_ExternalAllocationTotal -= it->second.size;
    s_ExternalAllocations->erase(it);
}

size_t GetExternalAllocationTotal()
{
    MutexAutoLock lock(ExternalAllocationMutex());
    return s_ExternalAllocationTotal;
}
