#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Sanitizers.h"

namespace
{
#if defined(KAVRA_THREAD_SANITIZER)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

using SlotFunction = long* (*)();

// What one run of the case below ends with.
enum ScenarioStatus
{
    kSlotUsed = 0,
    kSlotLost = 2,
    // The thread sanitizer's heap did not hand the prepared block to the library: the case no
    // longer builds the situation it is about.
    kBlockNotReused = 3,
};

// On a thread of its own: under the thread sanitizer, whose heap packs 16-byte blocks back to back,
// a block that begins 16 bytes into a page is given back after the 16 bytes before it (another
// block of ours) are set to what an old glibc's header of a thread-local block held, {size, start}:
// here a range from low memory far into the heap. The library's slot is then used for the first
// time, and its block is that one (the heap hands the block freed last out first). The runtime's
// hook for such first uses took those bytes for the block's extent and died mapping shadow memory
// for 246 TB. Exits with a ScenarioStatus.
[[noreturn]] void UseSlotBehindHeaderLikeBytes(SlotFunction slot)
{
    ScenarioStatus status = kSlotUsed;
    std::thread([&] {
        std::vector<void*> blocks;
        void* chosen = nullptr;
        if (kThreadSanitizer)
        {
            for (int i = 0; i < 2048; ++i)
                blocks.push_back(std::malloc(8));
            const std::set<uintptr_t> mine(reinterpret_cast<const uintptr_t*>(blocks.data()),
                                           reinterpret_cast<const uintptr_t*>(blocks.data() + blocks.size()));
            for (void* block : blocks)
            {
                const uintptr_t at = reinterpret_cast<uintptr_t>(block);
                if ((at & 4095) == 16 && mine.count(at - 16) != 0)
                {
                    chosen = block;
                    break;
                }
            }
            if (chosen == nullptr)
            {
                status = kBlockNotReused;
                return;
            }
            uint64_t* before = reinterpret_cast<uint64_t*>(static_cast<char*>(chosen) - 16);
            before[0] = 0x7b0065707800; // read as the size
            before[1] = 0x150000;       // read as the start
            std::free(chosen);
        }
        long* value = slot();
        *value = 7;
        if (*value != 7)
            status = kSlotLost;
        else if (kThreadSanitizer && static_cast<void*>(value) != chosen)
            status = kBlockNotReused;
        for (void* block : blocks)
            if (block != chosen)
                std::free(block);
    }).join();
    _exit(status);
}
} // namespace

// A thread's first use of a loaded library's thread-local allocates the thread's block of it with
// malloc, which the sanitizers already see; whatever lies before that block must not matter.
TEST(SanitizerRuntimeDeathTest, ALibrarysThreadLocalIsUsedWhateverLiesBeforeItsBlock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void* library = dlopen(KAVRA_TEST_THREAD_LOCAL_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto slot = reinterpret_cast<SlotFunction>(dlsym(library, "KavraThreadLocalModuleSlot"));
    ASSERT_NE(slot, nullptr) << dlerror();
    EXPECT_EXIT(UseSlotBehindHeaderLikeBytes(slot), testing::ExitedWithCode(kSlotUsed), "");
    dlclose(library);
}
