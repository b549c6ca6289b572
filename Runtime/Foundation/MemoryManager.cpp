/*
 * Serves the process's labelled memory requests by mapping each built-in label to an allocator in
 * a table and each custom label to one in a map. The manager builds itself in a static area on
 * first use, with all labels on a fallback heap; set-up on the main thread then moves them to dual
 * heaps and a per-thread temp allocator. Requests try a short main-thread path first, then a full
 * path that deals with temp overflow, odd labels and failure reports. Frees trust the label only
 * as a hint and search for the owner when it does not fit. Main-thread cleanup destroys the heaps
 * and sends the labels back to the fallback heap, so memory still works during shutdown.
 */
#include "Runtime/Foundation/MemoryManager.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <new>
#include <sched.h>

#include "Runtime/Foundation/DualHeapAllocator.h"
#include "Runtime/Foundation/DynamicHeapAllocator.h"
#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryReports.h"
#include "Runtime/Foundation/SystemMalloc.h"
#include "Runtime/Foundation/StackTempAllocator.h"
#include "Runtime/Foundation/TLSAllocator.h"
#include "Runtime/Foundation/Thread.h"

namespace
{
constexpr size_t kMB = 1024 * 1024;
constexpr int kDefaultDualHeapCount = 5;
// Temp block sizes used when ThreadInitialize is given 0: 512 KB for the main thread on its set-up
// call, 64 KB otherwise.
constexpr size_t kMainThreadTempBlockSize = 524288;
constexpr size_t kOtherThreadTempBlockSize = 65536;

// Built from the same list as the label enumeration, so a label's value is also its index here.
const char* const kMemoryLabelNames[kMemLabelCount] = {
#define KAVRA_MEMORY_LABEL(name) #name,
#include "Runtime/Foundation/MemoryLabelList.h"
#undef KAVRA_MEMORY_LABEL
};

// The bootstrap area holds the manager and every allocator object of the default set-up, so the
// heaps exist before any heap does. It is sized from the objects themselves.
constexpr size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }
// Counts 1 + 2 * 5 = 11 dynamic heaps: the fallback, plus a main and a thread heap for each of the
// five dual heaps. An allocator added to the default set-up must be added here too, or
// BootstrapAllocate runs out and returns null.
constexpr size_t kBootstrapSize = RoundUp16(sizeof(MemoryManager))
    + RoundUp16(sizeof(DynamicHeapAllocator)) * (1 + 2 * kDefaultDualHeapCount)
    + RoundUp16(sizeof(TLSAllocator))
    + RoundUp16(sizeof(DualHeapAllocator)) * kDefaultDualHeapCount;
static_assert(kDefaultDualHeapCount <= MemoryManager::kMaxDualHeaps, "too many default heaps");
static_assert(alignof(MemoryManager) <= 16 && alignof(DynamicHeapAllocator) <= 16 && alignof(TLSAllocator) <= 16
    && alignof(DualHeapAllocator) <= 16, "bootstrap pieces are 16-byte aligned");
static_assert(kBootstrapSize >= sizeof(MemoryManager) + sizeof(TLSAllocator)
    + (1 + 2 * kDefaultDualHeapCount) * sizeof(DynamicHeapAllocator) + kDefaultDualHeapCount * sizeof(DualHeapAllocator),
    "the bootstrap area must hold the manager and the default set-up");

// Static storage needs no constructor to run, so the area is usable by allocations made during
// static initialisation. Pieces start at multiples of 16 from its beginning.
alignas(64) char s_BootstrapArea[kBootstrapSize];
size_t s_BootstrapUsed = 0;

// Written only while the manager is created (once, under the creation flag) and during set-up
// on the main thread.
void* BootstrapAllocate(size_t size)
{
    // Rounding first keeps the next piece aligned: a 40-byte request advances the offset by 48.
    // The used count never passes the area's size, so the subtraction below cannot wrap, whereas
    // adding size to it could. Pieces are never given back.
    size = RoundUp16(size);
    if (size > kBootstrapSize - s_BootstrapUsed)
        return nullptr;
    void* p = s_BootstrapArea + s_BootstrapUsed;
    s_BootstrapUsed += size;
    return p;
}

// Goes from 0 to 1 once and never back, which is what limits creation to a single thread.
std::atomic<int> s_ManagerCreation{0};

using CustomAllocatorMap = std::map<MemoryLabel, Allocator*, std::less<MemoryLabel>,
    LabelledStlAllocator<std::pair<const MemoryLabel, Allocator*>, kMemDefault>>;
// Null while no custom allocator is registered; the map is made by the first registration and
// destroyed with the last removal. It holds pointers only and does not own the allocators.
CustomAllocatorMap* s_CustomAllocators = nullptr;
MemoryLabel s_NextCustomLabel = kFirstCustomMemoryLabel;

// Raises an alignment to a multiple of 16, with 16 as the minimum: 0 and 8 give 16, 17 gives 32,
// 40 gives 48.
inline size_t RoundAlign(size_t align)
{
    return align <= 16 ? 16 : (align + 15) & ~size_t(15);
}

inline bool IsTooLarge(size_t size, size_t align)
{
    return size >= kMaxAllocationSize || align >= kMaxAllocationSize;
}

}

// Initialised at compile time, so it already reads as null when another file's static initialiser
// makes the first allocation.
std::atomic<MemoryManager*> MemoryManagerDetail::g_Instance{nullptr};

// The first allocation of the process may come from any thread: exactly one creates the
// manager, the others wait for it. Nothing here allocates.
MemoryManager& MemoryManagerDetail::Create()
{
    // The winner of the exchange builds the manager and the losers spin until the pointer appears.
    // The release store pairs with the acquire load, so a waiting thread sees a fully built
    // routing table. The constructor must not come back here: its own thread would wait for a
    // pointer it has yet to store.
    int expected = 0;
    if (s_ManagerCreation.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
    {
        void* storage = BootstrapAllocate(sizeof(MemoryManager));
        g_Instance.store(new (storage) MemoryManager(), std::memory_order_release);
    }
    MemoryManager* manager;
    while ((manager = g_Instance.load(std::memory_order_acquire)) == nullptr)
        sched_yield();
    return *manager;
}

MemoryManager::MemoryManager()
{
    void* storage = BootstrapAllocate(sizeof(DynamicHeapAllocator));
    m_FallbackAllocator = new (storage) DynamicHeapAllocator(1 * kMB, 0, true, "ALLOC_FALLBACK");
    // The fallback heap stands alone, so it is its own owner. FindOwner relies on this when its
    // pool look-up lands on this heap.
    m_FallbackAllocator->SetOwner(m_FallbackAllocator);
    for (MemoryLabel label = 0; label < kMemLabelCount; ++label)
        Route(label, m_FallbackAllocator);
}

// Builds the default heaps and moves the labels onto them. Until the active flag is set at the
// end, AllocateFull keeps serving from the fallback heap. Blocks handed out before that stay
// there, and FindOwner still finds them when they are freed later.
void MemoryManager::InitializeDefaultAllocators()
{
    if (m_AllocatorsSetUp)
        return;

    struct HeapSetup
    {
        const char* dualName;
        const char* mainName;
        size_t mainPool;
        const char* threadName;
        size_t threadPool;
        size_t split;
    };
    // Row order matters: the row number becomes the heap index, and the routing further down names
    // the heaps by that number (1 graphics, 2 cached objects, 3 type trees, 4 profiler).
    static const HeapSetup kHeaps[kDefaultDualHeapCount] = {
        {"ALLOC_DEFAULT", "ALLOC_DEFAULT_MAIN", 4 * kMB, "ALLOC_DEFAULT_THREAD", 1 * kMB, 1024},
        {"ALLOC_GFX", "ALLOC_GFX_MAIN", 4 * kMB, "ALLOC_GFX_THREAD", 1 * kMB, 0},
        {"ALLOC_CACHEOBJECTS", "ALLOC_CACHEOBJECTS_MAIN", 8 * kMB, "ALLOC_CACHEOBJECTS_THREAD", 2 * kMB, 0},
        {"ALLOC_TYPETREE", "ALLOC_TYPETREE_MAIN", 4 * kMB, "ALLOC_TYPETREE_THREAD", 1 * kMB, 0},
        {"ALLOC_PROFILER", "ALLOC_PROFILER_MAIN", 4 * kMB, "ALLOC_PROFILER_THREAD", 4 * kMB, 0},
    };

    void* storage = BootstrapAllocate(sizeof(TLSAllocator));
    if (storage == nullptr)
        return;
    m_TempAllocator = new (storage) TLSAllocator("ALLOC_TEMP_THREAD");

    for (int i = 0; i < kDefaultDualHeapCount; ++i)
    {
        const HeapSetup& h = kHeaps[i];
        void* mainStorage = BootstrapAllocate(sizeof(DynamicHeapAllocator));
        void* threadStorage = BootstrapAllocate(sizeof(DynamicHeapAllocator));
        void* dualStorage = BootstrapAllocate(sizeof(DualHeapAllocator));
        if (mainStorage == nullptr || threadStorage == nullptr || dualStorage == nullptr)
            return;
        m_MainHeaps[i] = new (mainStorage) DynamicHeapAllocator(h.mainPool, h.split, false, h.mainName);
        m_ThreadHeaps[i] = new (threadStorage) DynamicHeapAllocator(h.threadPool, h.split, true, h.threadName);
        m_DualHeaps[i] = new (dualStorage) DualHeapAllocator(h.dualName, m_MainHeaps[i], m_ThreadHeaps[i]);
        // The first heap takes all labels as a default, and the exceptions must follow that loop
        // or it would overwrite them. Static strings stay on the fallback heap, which TearDown
        // does not destroy, so they remain valid after the other heaps are gone.
        if (i == 0)
        {
            for (MemoryLabel label = 0; label < kMemLabelCount; ++label)
                Route(label, m_DualHeaps[0]);
            Route(kMemTempAlloc, m_TempAllocator);
            Route(kMemStaticString, m_FallbackAllocator);
        }
    }

    for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry, kMemTexture})
        Route(label, m_DualHeaps[1]);
    for (MemoryLabel label : {kMemTextureCache, kMemSerialization, kMemFile})
        Route(label, m_DualHeaps[2]);
    for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        Route(label, m_DualHeaps[4]);
    Route(kMemTypeTree, m_DualHeaps[3]);
    // Goes straight to the default pair's thread heap, without the dual heap in front; the next
    // line does the same with the graphics pair.
    Route(kMemThread, m_ThreadHeaps[0]);
    Route(kMemGfxThread, m_ThreadHeaps[1]);

    // Raised only once all the heaps exist, because FindOwner, the totals and the cleanup loops
    // use this count as their bound. The release store of the active flag comes last, so a thread
    // that reads it as true also sees the finished heaps and routes.
    m_NumAllocators = kDefaultDualHeapCount;
    m_AllocatorsSetUp = true;
    __atomic_store_n(&m_IsActive, true, __ATOMIC_RELEASE);
}

// The dual heap is stored twice: as the general allocator for virtual calls and under its own type
// for AllocateFast. Its main heap is kept beside them for the main-thread path.
void MemoryManager::Route(MemoryLabel label, DualHeapAllocator* dual)
{
    m_AllocatorMap[label] = {dual, dual, dual->GetMainHeap()};
}

// Gives null for the none label, for a negative one and for a custom label that is not registered,
// so callers must test the result.
Allocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    if (label >= 0 && label < kMemLabelCount)
        return m_AllocatorMap[label].allocator;
    if (label == kMemLabelNone || s_CustomAllocators == nullptr)
        return nullptr;
    CustomAllocatorMap::iterator it = s_CustomAllocators->find(label);
    return it != s_CustomAllocators->end() ? it->second : nullptr;
}

// The common case first, in a function small enough to keep its registers to itself: a built-in
// label served by a dual heap, on the main thread, with a block of the right class at hand.
// The routes of an inactive manager carry no main heap, so no separate check is needed.
void* MemoryManager::Allocate(size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    // The quick path is not told the alignment, so only requests for 16 or less may take it.
    if (align <= 16)
        if (void* p = TryAllocateOnMainThread(size, label))
            return p;
    return AllocateFull(size, align, label, options, file, line);
}

// Handles what the quick path did not serve. Failures are reported unless the caller asked for a
// plain null, and before set-up or after teardown they are not reported at all.
void* MemoryManager::AllocateFull(size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    align = RoundAlign(align);
    bool active = __atomic_load_n(&m_IsActive, __ATOMIC_ACQUIRE);
    if (__builtin_expect(IsTooLarge(size, align), 0))
    {
        if (active && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, align, label, line, file);
        return nullptr;
    }
    if (!active)
        return m_FallbackAllocator->Allocate(size, align);

    // A temp request that does not fit the thread's temp memory, or comes from a thread without
    // any, is served as a default one. The caller still frees it under the temp label, which
    // DeallocateFull copes with by searching for the owner.
    if (label == kMemTempAlloc)
    {
        if (void* p = m_TempAllocator->Allocate(size, align))
            return p;
        label = kMemDefault;
    }
    void* p;
    if (label >= 0 && label < kMemLabelCount)
    {
        const LabelRoute& route = m_AllocatorMap[label];
        p = route.dual ? route.dual->AllocateFast(size, align) : route.allocator->Allocate(size, align);
    }
    else
    {
        // A label without an allocator gives null and then follows the same reporting path as a
        // failed allocation.
        Allocator* allocator = GetAllocator(label);
        p = allocator ? allocator->Allocate(size, align) : nullptr;
    }
    if (__builtin_expect(p == nullptr, 0) && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, align, label, line, file);
    return p;
}

void MemoryManager::Deallocate(void* ptr, MemoryLabel label)
{
    if (TryDeallocateOnMainThread(ptr, label))
        return;
    DeallocateFull(ptr, label);
}

void MemoryManager::DeallocateFull(void* ptr, MemoryLabel label)
{
    if (ptr == nullptr)
        return;
    // While inactive, a block nobody owns is left alone instead of going to free. After TearDown
    // this covers blocks from the destroyed heaps, which FindOwner can no longer find.
    if (!__atomic_load_n(&m_IsActive, __ATOMIC_ACQUIRE))
    {
        if (Allocator* owner = FindOwner(ptr))
            owner->Deallocate(ptr);
        return;
    }
    // Each branch lets the label's own allocator try first. A refusal means the block lives
    // elsewhere, such as a temp request that overflowed to the default heap or a block made before
    // set-up, and it falls through to the search.
    if (label == kMemTempAlloc)
    {
        if (m_TempAllocator->TryDeallocate(ptr))
            return;
    }
    else if (label >= 0 && label < kMemLabelCount)
    {
        // The main heap's cached path was tried on the way here (TryDeallocateOnMainThread).
        const LabelRoute& route = m_AllocatorMap[label];
        if (route.allocator->TryDeallocate(ptr))
            return;
    }
    else if (Allocator* allocator = GetAllocator(label))
    {
        if (allocator->TryDeallocate(ptr))
            return;
    }
    // A wrong label costs only a search: the block returns to the allocator that holds it.
    if (Allocator* owner = FindOwner(ptr))
        owner->Deallocate(ptr);
    else
        free(ptr);
}

void MemoryManager::Deallocate(void* ptr)
{
    DeallocateByOwner(ptr);
}

// For callers that do not know the label: always pays for the owner search, and leaves unowned
// blocks alone while inactive, as DeallocateFull does.
void MemoryManager::DeallocateByOwner(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (Allocator* owner = FindOwner(ptr))
        owner->Deallocate(ptr);
    else if (__atomic_load_n(&m_IsActive, __ATOMIC_ACQUIRE))
        free(ptr);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, align, label, options, file, line);
    align = RoundAlign(align);
    bool active = __atomic_load_n(&m_IsActive, __ATOMIC_ACQUIRE);
    if (IsTooLarge(size, align))
    {
        if (active && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, align, label, line, file);
        return nullptr;
    }
    if (!active)
        return m_FallbackAllocator->Reallocate(ptr, size, align);

    // When the temp allocator cannot do it, the request continues as a default one. A block that
    // had already overflowed to the default heap is resized there; one still in temp memory is
    // found by FindOwner and moved out.
    if (label == kMemTempAlloc)
    {
        if (void* p = m_TempAllocator->Reallocate(ptr, size, align))
            return p;
        label = kMemDefault;
    }
    Allocator* allocator = GetAllocator(label);
    if (allocator && allocator->Contains(ptr))
    {
        void* p = allocator->Reallocate(ptr, size, align);
        if (p == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            ReportOutOfMemory(size, align, label, line, file);
        return p;
    }

    // The block moves to the label's allocator.
    Allocator* owner = FindOwner(ptr);
    // Without an owner the old size is unknown, so nothing can be copied; the block is left
    // untouched.
    if (owner == nullptr)
    {
        LogMessage("Reallocating a block no allocator owns", 0, file ? file : "", line, LogMode::Error, 0, 0);
        return nullptr;
    }
    // If the new block cannot be had, the old one is still intact and still belongs to the caller.
    void* block = Allocate(size, align, label, options, file, line);
    if (block == nullptr)
        return nullptr;
    // The size must be read before the block is released. The smaller size is copied: 100 bytes
    // resized to 40 copy 40, and resized to 200 copy 100, leaving the rest uninitialised.
    size_t oldSize = owner->GetPtrSize(ptr);
    memcpy(block, ptr, oldSize < size ? oldSize : size);
    owner->Deallocate(ptr);
    return block;
}

// Searches from the cheapest and likeliest place to the slowest: temp memory, the pool look-up,
// the dual heaps, the fallback heap, then the custom allocators one by one. Null means that none
// of them claims the address.
Allocator* MemoryManager::FindOwner(const void* ptr)
{
    if (m_TempAllocator && m_TempAllocator->Contains(ptr))
        return m_TempAllocator;
    // A pooled block's heap in one look-up; large blocks and other allocators' below.
    if (DynamicHeapAllocator* heap = DynamicHeapAllocator::FindPoolOwner(ptr))
        if (Allocator* owner = heap->GetOwner())
            return owner;
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_DualHeaps[i]->IsAssigned() && m_DualHeaps[i]->Contains(ptr))
            return m_DualHeaps[i];
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    if (s_CustomAllocators)
        for (const auto& entry : *s_CustomAllocators)
            if (entry.second->Contains(ptr))
                return entry.second;
    return nullptr;
}

void MemoryManager::ThreadInitialize(uint32_t tempSize)
{
    size_t blockSize = kOtherThreadTempBlockSize;
    // Only the main thread's first call performs set-up. A thread that arrives earlier finds no
    // temp allocator and returns without a block, so it has to call again after set-up to get one.
    if (Thread::CurrentThreadIsMainThread() && !m_AllocatorsSetUp)
    {
        InitializeDefaultAllocators();
        blockSize = kMainThreadTempBlockSize;
    }
    if (tempSize != 0)
        blockSize = tempSize;
    // Not set up yet, or torn down: the thread is served from the heaps without a temp block.
    if (m_TempAllocator == nullptr || TLSAllocator::GetCurrentAllocator() != nullptr)
        return;

    // The thread has no temp memory yet, so the object that will manage it comes from an ordinary
    // heap.
    void* storage = Allocate(sizeof(StackTempAllocator), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    if (storage == nullptr)
        return;
    m_TempAllocator->ThreadInitialize(new (storage) StackTempAllocator(blockSize, "ALLOC_TEMP_THREAD"));
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_DualHeaps[i]->ThreadCleanup();
    if (m_TempAllocator)
        m_TempAllocator->ThreadCleanup();
    // The main thread's cleanup ends the heaps for the whole process, so other threads must be
    // done with their blocks by then.
    if (Thread::CurrentThreadIsMainThread())
        TearDown();
}

// One way only: the labels go back to the fallback heap and set-up is never repeated. The heap
// objects stay in the bootstrap area.
void MemoryManager::TearDown()
{
    if (!__atomic_load_n(&m_IsActive, __ATOMIC_ACQUIRE))
        return;
    // Only the pointer is dropped, and the null tests elsewhere then skip temp memory. The active
    // flag is cleared before any heap is destroyed, so that AllocateFull already uses the fallback
    // heap. The set-up flag stays true, which is what keeps ThreadInitialize from building the
    // heaps again.
    m_TempAllocator = nullptr;
    __atomic_store_n(&m_IsActive, false, __ATOMIC_RELEASE);
    for (MemoryLabel label = 0; label < kMemLabelCount; ++label)
        Route(label, m_FallbackAllocator);

    // The count goes to zero first, so an owner search made during destruction does not ask a heap
    // that is being destroyed.
    int count = m_NumAllocators;
    m_NumAllocators = 0;
    for (int i = 0; i < count; ++i)
    {
        // The dual heap goes before the two heaps it was built on. Destructors are called by hand
        // because the objects were placed in the bootstrap area and have no storage to free.
        m_DualHeaps[i]->~DualHeapAllocator();
        m_MainHeaps[i]->~DynamicHeapAllocator();
        m_ThreadHeaps[i]->~DynamicHeapAllocator();
        m_DualHeaps[i] = nullptr;
        m_MainHeaps[i] = nullptr;
        m_ThreadHeaps[i] = nullptr;
    }
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    if (m_TempAllocator)
        m_TempAllocator->FrameMaintenance(cleanup);
    for (int i = 0; i < m_NumAllocators; ++i)
        m_DualHeaps[i]->FrameMaintenance(cleanup);
}

MemoryLabel MemoryManager::AddCustomAllocator(Allocator* allocator)
{
    // Labels run 4096, 4097 and so on and are never reused, so an old label cannot come to mean a
    // newer allocator. Registering the same allocator twice gives it two labels.
    MemoryLabel label = s_NextCustomLabel++;
    if (s_CustomAllocators == nullptr)
    {
        void* storage = Allocate(sizeof(CustomAllocatorMap), 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        if (storage == nullptr)
            return kMemLabelNone;
        s_CustomAllocators = new (storage) CustomAllocatorMap();
    }
    (*s_CustomAllocators)[label] = allocator;
    return label;
}

// Drops the first entry for this allocator. Its blocks should be released beforehand: afterwards
// FindOwner no longer sees it, and DeallocateFull would pass them to free.
void MemoryManager::RemoveCustomAllocator(Allocator* allocator)
{
    if (s_CustomAllocators == nullptr)
        return;
    for (CustomAllocatorMap::iterator it = s_CustomAllocators->begin(); it != s_CustomAllocators->end(); ++it)
    {
        if (it->second == allocator)
        {
            s_CustomAllocators->erase(it);
            break;
        }
    }
    if (s_CustomAllocators->empty())
    {
        // The shared pointer is cleared before the map is destroyed, because freeing the map's
        // memory may call FindOwner, which walks this very map.
        CustomAllocatorMap* map = s_CustomAllocators;
        s_CustomAllocators = nullptr;
        map->~CustomAllocatorMap();
        Deallocate(map, kMemDefault);
    }
}

Allocator* MemoryManager::GetAllocatorAt(int index)
{
    return index >= 0 && index < m_NumAllocators ? m_DualHeaps[index] : nullptr;
}

// An unknown allocator gives the heap count, one past the last valid index. GetAllocatorName turns
// that into "Custom" and GetAllocatorAt into null.
int MemoryManager::GetAllocatorIndex(Allocator* allocator) const
{
    for (int i = 0; i < m_NumAllocators; ++i)
        if (m_DualHeaps[i] == allocator)
            return i;
    return m_NumAllocators;
}

const char* MemoryManager::GetAllocatorName(int index) const
{
    return index >= 0 && index < m_NumAllocators ? m_DualHeaps[index]->GetName() : "Custom";
}

const char* MemoryManager::GetMemoryLabelName(MemoryLabel label)
{
    return label >= 0 && label < kMemLabelCount ? kMemoryLabelNames[label] : "Custom";
}

// A label without an allocator has nothing to check and counts as intact.
bool MemoryManager::CheckIntegrity(MemoryLabel label)
{
    Allocator* allocator = GetAllocator(label);
    return allocator ? allocator->CheckIntegrity() : true;
}

// Covers temp memory and the dual heaps only; the fallback heap and custom allocators are not
// included, nor in the reserved total below.
size_t MemoryManager::GetTotalAllocatedMemory()
{
    size_t total = m_TempAllocator ? m_TempAllocator->GetAllocatedMemorySize() : 0;
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_DualHeaps[i]->GetAllocatedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalReservedMemory()
{
    size_t total = m_TempAllocator ? m_TempAllocator->GetReservedMemorySize() : 0;
    for (int i = 0; i < m_NumAllocators; ++i)
        total += m_DualHeaps[i]->GetReservedMemorySize();
    return total;
}

size_t MemoryManager::GetTotalUnusedReservedMemory()
{
    size_t reserved = GetTotalReservedMemory();
    size_t used = GetTotalAllocatedMemory();
    // The totals are taken one after the other while other threads may allocate, so used can come
    // out larger; the test keeps the unsigned difference from wrapping to a huge number.
    return reserved > used ? reserved - used : 0;
}

size_t MemoryManager::ReleaseFreePages()
{
    if (!IsActive() || !AllocatorOnMainThread())
        return 0;
    size_t released = 0;
    for (int i = 0; i < m_NumAllocators; ++i)
        released += m_DualHeaps[i]->ReleaseFreePages();
    // Also asks the C library to return its own free memory to the system; that amount is not part
    // of the result.
    malloc_trim(0);
    return released;
}

void MemoryManager::BeginBulkThreadAllocation(size_t bytes)
{
    // Every begin is matched by an end: one that maps nothing ahead still counts.
    size_t poolSize = 0;
#if !KAVRA_SYSTEM_HEAPS
    // The default heap's thread side takes the objects; its pools are the size asked ahead.
    if (IsActive() && m_NumAllocators != 0 && !AllocatorOnMainThread())
        poolSize = m_ThreadHeaps[0]->GetPoolSize();
#endif
    // Rounds up to whole pools and may add a spare: with 1 MB pools, 2.5 MB gives 2 + 1 = 3 and
    // exactly 3 MB gives 4. Less than one pool gives 0, and the zero test comes first to avoid
    // dividing by zero.
    SystemBeginPopulatingAhead(poolSize, poolSize != 0 && bytes >= poolSize ? bytes / poolSize + 1 : 0);
}

void MemoryManager::EndBulkThreadAllocation()
{
    SystemEndPopulatingAhead();
}

// Measures the whole allocator behind the profiler label, so the memory profiler's labels count
// too; while the manager is inactive it is the fallback heap's figure.
size_t MemoryManager::GetProfilerAllocatedMemory()
{
    Allocator* allocator = GetAllocator(kMemProfiler);
    return allocator ? allocator->GetAllocatedMemorySize() : 0;
}

// The previous slot is saved before the range check, so after a rejected slot the destructor just
// writes back the value already in place. Nested scopes must end in reverse order for the outer
// slot to return.
ScopedThreadHeapSlot::ScopedThreadHeapSlot(int slot)
    : m_Previous(t_ThreadHeapSlot)
{
    if (slot < 0 || slot >= kMaxThreadHeapSlots)
    {
        LogMessage("Thread heap slot out of range", 0, __FILE__, __LINE__, LogMode::Error, 0, 0);
        return;
    }
    t_ThreadHeapSlot = slot;
}

ScopedThreadHeapSlot::~ScopedThreadHeapSlot()
{
    t_ThreadHeapSlot = m_Previous;
}

// Free functions: everything goes through the one manager.

void* CallocWithLabel(size_t count, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    // An overflowing product asks for an impossible size, which fails cleanly.
    size_t total = (size != 0 && count > SIZE_MAX / size) ? SIZE_MAX : count * size;
    // The block may be reused memory with old contents, so it is cleared here; a null result skips
    // that step.
    void* p = GetMemoryManager().Allocate(total, align, label, options, file, line);
    if (p)
        memset(p, 0, total);
    return p;
}

void* ReallocWithLabel(void* ptr, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, align, label, options, file, line);
}

// The unnamed flag is ignored. Failures are reported by the manager and come back as null, not as
// an exception.
void* NewWithLabel(size_t size, MemoryLabel label, bool, size_t align, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, kAllocateOptionNone, file, line);
}

void FreeByOwner(void* ptr)
{
    GetMemoryManager().DeallocateByOwner(ptr);
}

// Must run on the main thread to build the default heaps; elsewhere it only gives the calling
// thread its temp block, if set-up has been done.
void InitializeMemory()
{
    GetMemoryManager().ThreadInitialize(0);
}
