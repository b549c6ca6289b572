/*
 * Runs the allocator on private buffers and judges it from outside, through the pointers it
 * returns, tlsf_check and the pool walk. PoolMemory owns a buffer and the pool built in it, Walk
 * turns the pool into a list of blocks in address order, and Fill and Holds show whether a block's
 * contents survived. Most tests allocate, disturb the pool with a free or realloc, then compare
 * the walk with what should be left. The last test does this at random against a map of every live
 * block.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TLSF/tlsf.h"

namespace
{

// Compared letter for letter with what tlsf_create prints to stdout. The two numbers are the ends
// of the accepted range in the case table below.
const std::string kRefusal = "tlsf_create: Pool size must be between 3208 and 1073745020 bytes.\n";

// The address is the one handed to the caller, not that of the bookkeeping before it, so it can be
// compared with the result of tlsf_malloc.
struct WalkedBlock
{
    uintptr_t address;
    size_t size;
    bool used;
};

// The walker is a plain function pointer, so the lambda captures nothing and the vector travels
// through the user argument. The result is a snapshot and does not follow later changes to the
// pool.
std::vector<WalkedBlock> Walk(tlsf_t tlsf)
{
    std::vector<WalkedBlock> blocks;
    tlsf_walk_pool(tlsf, [](void* ptr, size_t size, int used, void* user) {
        static_cast<std::vector<WalkedBlock>*>(user)->push_back({reinterpret_cast<uintptr_t>(ptr), size, used != 0});
    }, &blocks);
    return blocks;
}

// A pool buffer with 16 spare bytes so tests can place the pool at any offset.
struct PoolMemory
{
    // Rounds the buffer's address up to 16 before adding the offset, so the offset alone decides
    // the pool's alignment. The rounding and the offset together must fit in the 16 spare bytes.
    // tlsf stays null when the size is refused.
    explicit PoolMemory(size_t bytes, size_t offset = 0) : storage(new unsigned char[bytes + 16]), size(bytes)
    {
        uintptr_t aligned = (reinterpret_cast<uintptr_t>(storage.get()) + 15) & ~uintptr_t(15);
        base = reinterpret_cast<unsigned char*>(aligned) + offset;
        tlsf = tlsf_create(base, bytes);
    }
    // The body runs before the members are destroyed, so the pool is torn down while its memory
    // still exists.
    ~PoolMemory() { tlsf_destroy(tlsf); }
    bool Contains(const void* ptr, size_t n) const
    {
        auto p = static_cast<const unsigned char*>(ptr);
        return p >= base && p + n <= base + size;
    }
    std::unique_ptr<unsigned char[]> storage;
    unsigned char* base = nullptr;
    size_t size = 0;
    tlsf_t tlsf = nullptr;
};

// i * 7 alone repeats every 256 bytes, so the i >> 8 term shifts each further run by one. With
// seed 1, byte 0 is 1 and byte 256 is 2, and data moved by a multiple of 256 is therefore noticed.
void Fill(void* ptr, size_t n, uint8_t seed)
{
    auto p = static_cast<uint8_t*>(ptr);
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
}

// n may be smaller than the length that was filled, which is how the kept part is checked after a
// shrink.
bool Holds(const void* ptr, size_t n, uint8_t seed)
{
    auto p = static_cast<const uint8_t*>(ptr);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != static_cast<uint8_t>(seed + i * 7 + (i >> 8)))
            return false;
    return true;
}

bool Aligned16(const void* ptr) { return (reinterpret_cast<uintptr_t>(ptr) & 15) == 0; }

TEST(TLSF, CreateAcceptsOnlyPoolSizesInRange)
{
    struct Case { size_t bytes; bool accepted; };
    const Case cases[] = {
        {0, false},
        {1, false},
        {3207, false},
        {3208, true},
        {3209, true},
        {512 * 1024, true},
        {8 * 1024 * 1024, true},
        {1073745020, true},
        {1073745021, false},
        // Would pass if the size were cut to 32 bits.
        {(size_t(1) << 32) + 3208, false},
        {SIZE_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Reserve address space only: creation touches the first and last pages.
        size_t mapped = c.accepted ? c.bytes : 4096;
        // A refused size gets one small mapping, because it must be turned down on the number
        // alone, and SIZE_MAX could not be mapped anyway.
        void* mem = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(mem, MAP_FAILED);
        testing::internal::CaptureStdout();
        tlsf_t tlsf = tlsf_create(mem, c.bytes);
        std::string out = testing::internal::GetCapturedStdout();
        if (c.accepted) {
            ASSERT_NE(tlsf, nullptr);
            EXPECT_EQ(out, "");
            EXPECT_EQ(tlsf_check(tlsf), 0);
            std::vector<WalkedBlock> blocks = Walk(tlsf);
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_FALSE(blocks[0].used);
            // Bookkeeping takes a few kilobytes at most, whatever the pool size.
            EXPECT_GE(blocks[0].size + 4096, c.bytes);
            // The size the walk reports must be obtainable in a single request, after which not
            // even one byte is left.
            void* p = tlsf_malloc(tlsf, blocks[0].size);
            ASSERT_NE(p, nullptr);
            EXPECT_GE(tlsf_block_size(p), blocks[0].size);
            // Writes only to the two ends of the block, which proves the whole range is usable
            // without filling a gigabyte of pages.
            std::memset(p, 0xA5, 64);
            std::memset(static_cast<char*>(p) + blocks[0].size - 64, 0x5A, 64);
            EXPECT_EQ(tlsf_malloc(tlsf, 1), nullptr);
            tlsf_free(tlsf, p);
            EXPECT_EQ(tlsf_check(tlsf), 0);
            tlsf_destroy(tlsf);
        } else {
            EXPECT_EQ(tlsf, nullptr);
            EXPECT_EQ(out, kRefusal);
        }
        munmap(mem, mapped);
    }
}

TEST(TLSF, CreateOverNullMemoryFails)
{
    EXPECT_EQ(tlsf_create(nullptr, 65536), nullptr);
}

TEST(TLSF, AllocUntilExhaustionThenFreeAllLeavesOneFreeBlock)
{
    const size_t sizes[] = {0, 1, 8, 16, 24, 100, 500, 1000, 4095, 40000, 200000};
    std::mt19937 rng(7);
    for (size_t request : sizes) {
        SCOPED_TRACE(request);
        PoolMemory pool(512 * 1024);
        ASSERT_NE(pool.tlsf, nullptr);
        std::vector<WalkedBlock> initial = Walk(pool.tlsf);
        ASSERT_EQ(initial.size(), 1u);

        std::vector<void*> live;
        // Runs until the pool is exhausted. A request of 0 also gets a block of its own here, so
        // that round ends like the others.
        while (void* p = tlsf_malloc(pool.tlsf, request)) {
            ASSERT_TRUE(Aligned16(p));
            ASSERT_GE(tlsf_block_size(p), request);
            ASSERT_TRUE(pool.Contains(p, tlsf_block_size(p)));
            live.push_back(p);
            // Stops an allocator that never runs out. Distinct pointers aligned to 16 allow at
            // most 524288 / 16 = 32768 blocks in this pool.
            ASSERT_LT(live.size(), 100000u);
        }
        EXPECT_EQ(tlsf_check(pool.tlsf), 0);
        // Blocks of the same size fill the pool: whatever is left could not hold one more.
        size_t used = 0;
        for (const WalkedBlock& b : Walk(pool.tlsf)) {
            // For a request of 0 the bound becomes 1, so no free block with any room may be left.
            if (b.used)
                ++used;
            else
                EXPECT_LT(b.size, std::max<size_t>(request, 1));
        }
        EXPECT_EQ(used, live.size());

        // Freeing in random order makes blocks merge with the one before, the one after, both or
        // neither. The fixed seed repeats the same sequence on each run with the same library.
        std::shuffle(live.begin(), live.end(), rng);
        for (size_t i = 0; i < live.size(); ++i) {
            tlsf_free(pool.tlsf, live[i]);
            if (i % 97 == 0) {
                ASSERT_EQ(tlsf_check(pool.tlsf), 0);
            }
        }
        EXPECT_EQ(tlsf_check(pool.tlsf), 0);
        std::vector<WalkedBlock> after = Walk(pool.tlsf);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_FALSE(after[0].used);
        // All the pieces must have merged back into the very block the pool began with, with no
        // bytes lost between them.
        EXPECT_EQ(after[0].address, initial[0].address);
        EXPECT_EQ(after[0].size, initial[0].size);
    }
}

TEST(TLSF, WalkCoversThePoolInAddressOrder)
{
    PoolMemory pool(64 * 1024);
    std::vector<void*> blocks;
    for (size_t n : {10, 200, 3000, 48, 700})
        blocks.push_back(tlsf_malloc(pool.tlsf, n));
    // Blocks 1 and 3 have used neighbours on both sides, so they stay separate free blocks in the
    // walk.
    tlsf_free(pool.tlsf, blocks[1]);
    tlsf_free(pool.tlsf, blocks[3]);

    std::vector<WalkedBlock> walked = Walk(pool.tlsf);
    ASSERT_EQ(walked.size(), 6u);  // five blocks and the free rest
    const bool expectUsed[] = {true, false, true, false, true, false};
    for (size_t i = 0; i < walked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walked[i].used, expectUsed[i]);
        if (i < blocks.size()) {
            EXPECT_EQ(walked[i].address, reinterpret_cast<uintptr_t>(blocks[i]));
            EXPECT_EQ(walked[i].size, tlsf_block_size(blocks[i]));
        }
        if (i > 0) {
            // A gap is allowed, since bookkeeping may lie between two blocks, but an overlap is
            // not.
            EXPECT_GE(walked[i].address, walked[i - 1].address + walked[i - 1].size);
        }
        EXPECT_TRUE(pool.Contains(reinterpret_cast<void*>(walked[i].address), walked[i].size));
    }
    // A null walker is ignored.
    tlsf_walk_pool(pool.tlsf, nullptr, nullptr);
}

// The free-list walk gives every free block of the address-order walk at or above the size asked,
// and none below that size's class.
TEST(TLSF, FreeWalkGivesTheFreeBlocksFromTheAskedSize)
{
    PoolMemory pool(256 * 1024);
    std::vector<void*> blocks;
    for (size_t n : {10, 200, 3000, 48, 700, 5000, 16, 9000, 4096, 40, 20000, 100})
        blocks.push_back(tlsf_malloc(pool.tlsf, n));
    // Every other block freed: none merge, so the free sizes are the ones allocated.
    for (size_t i = 0; i < blocks.size(); i += 2)
        tlsf_free(pool.tlsf, blocks[i]);

    // The last block, index 11, stays in use and keeps the freed index 10 from merging with the
    // free rest of the pool.
    const std::vector<WalkedBlock> all = Walk(pool.tlsf);
    for (size_t minSize : {size_t(0), size_t(16), size_t(200), size_t(513), size_t(4112), size_t(9000),
                           size_t(1) << 20, size_t(1) << 40}) {
        SCOPED_TRACE(minSize);
        std::vector<WalkedBlock> walked;
        tlsf_walk_free(pool.tlsf, minSize, [](void* ptr, size_t size, int used, void* user) {
            static_cast<std::vector<WalkedBlock>*>(user)->push_back({reinterpret_cast<uintptr_t>(ptr), size, used != 0});
        }, &walked);
        std::sort(walked.begin(), walked.end(),
                  [](const WalkedBlock& a, const WalkedBlock& b) { return a.address < b.address; });
        // The walk by address serves as the reference: it tells how many free blocks are large
        // enough. For 1 << 20 and 1 << 40 that is none, as the pool has only 256 KB.
        size_t atLeast = 0;
        for (const WalkedBlock& b : all)
            atLeast += !b.used && b.size >= minSize ? 1 : 0;
        size_t given = 0;
        for (const WalkedBlock& b : walked) {
            EXPECT_FALSE(b.used);
            // Exactly a free block of the address-order walk; smaller ones only down to half the size.
            const auto found = std::find_if(all.begin(), all.end(), [&](const WalkedBlock& a) {
                return a.address == b.address && a.size == b.size && !a.used;
            });
            EXPECT_NE(found, all.end());
            // Free blocks are grouped by size class, so the walk may start a little below the
            // asked size. For 513, a block of 300 bytes would pass (600 >= 513) and one of 200
            // would not.
            EXPECT_GE(b.size * 2, minSize);
            given += b.size >= minSize ? 1 : 0;
        }
        // A large enough block that is left out, or given twice, makes the two counts differ.
        EXPECT_EQ(given, atLeast);
    }
    tlsf_walk_free(pool.tlsf, 0, nullptr, nullptr);
    // With no pool there is nothing to walk, so the callback must not run at all.
    tlsf_walk_free(nullptr, 0, [](void*, size_t, int, void*) { ADD_FAILURE(); }, nullptr);
}

TEST(TLSF, PointersAreAlignedWhateverThePoolStart)
{
    for (size_t offset = 0; offset < 16; ++offset) {
        SCOPED_TRACE(offset);
        // Takes the smallest accepted pool at all 16 offsets: even when aligning the start costs
        // up to 15 bytes, one block must still fit.
        PoolMemory pool(3208, offset);
        ASSERT_NE(pool.tlsf, nullptr);
        void* small = tlsf_malloc(pool.tlsf, 1);
        ASSERT_NE(small, nullptr);
        EXPECT_TRUE(Aligned16(small));
        EXPECT_TRUE(pool.Contains(small, tlsf_block_size(small)));
        for (const WalkedBlock& b : Walk(pool.tlsf))
            EXPECT_TRUE(pool.Contains(reinterpret_cast<void*>(b.address), b.size));
        EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    }
}

TEST(TLSF, ReallocGrowsInPlaceIntoAFreeNeighbour)
{
    PoolMemory pool(64 * 1024);
    void* a = tlsf_malloc(pool.tlsf, 1000);
    void* b = tlsf_malloc(pool.tlsf, 1000);
    void* c = tlsf_malloc(pool.tlsf, 1000);
    ASSERT_TRUE(a && b && c);
    Fill(a, 1000, 1);
    Fill(c, 1000, 3);

    tlsf_free(pool.tlsf, b);
    // 1800 is more than a has but less than a and b together, so a grows where it is and part of b
    // remains as a free block. The pattern in c shows that the growth stopped short of it.
    void* grown = tlsf_realloc(pool.tlsf, a, 1800);
    EXPECT_EQ(grown, a);
    EXPECT_GE(tlsf_block_size(a), 1800u);
    EXPECT_TRUE(Holds(a, 1000, 1));
    EXPECT_TRUE(Holds(c, 1000, 3));
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);

    // Growing to the end of the free neighbour takes it whole and leaves no sliver behind.
    std::vector<WalkedBlock> split = Walk(pool.tlsf);
    ASSERT_EQ(split.size(), 4u);  // a, the rest of b, c and the free rest of the pool
    ASSERT_FALSE(split[1].used);
    // Distance from the start of a to the end of the free block after it, which is the largest
    // size a can reach in place.
    size_t reach = split[1].address + split[1].size - reinterpret_cast<uintptr_t>(a);
    // Asks for 8 bytes less than that. The remainder is too small to be a block, so a must get all
    // of it and report the full reach.
    EXPECT_EQ(tlsf_realloc(pool.tlsf, a, reach - 8), a);
    EXPECT_EQ(tlsf_block_size(a), reach);
    EXPECT_TRUE(Holds(a, 1000, 1));
    EXPECT_EQ(Walk(pool.tlsf).size(), 3u);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);

    // The last block grows into the free rest of the pool.
    Fill(c, 1000, 4);
    // c is followed by the unused end of the pool, which has room for 30000 bytes, so it must not
    // move.
    EXPECT_EQ(tlsf_realloc(pool.tlsf, c, 30000), c);
    EXPECT_TRUE(Holds(c, 1000, 4));
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(TLSF, ReallocShrinksInPlaceAndReturnsTheTail)
{
    PoolMemory pool(64 * 1024);
    void* a = tlsf_malloc(pool.tlsf, 4000);
    void* b = tlsf_malloc(pool.tlsf, 100);
    Fill(a, 4000, 9);
    void* shrunk = tlsf_realloc(pool.tlsf, a, 1000);
    EXPECT_EQ(shrunk, a);
    EXPECT_GE(tlsf_block_size(a), 1000u);
    EXPECT_LT(tlsf_block_size(a), 4000u);
    EXPECT_TRUE(Holds(a, 1000, 9));
    std::vector<WalkedBlock> walked = Walk(pool.tlsf);
    ASSERT_GE(walked.size(), 3u);
    // The cut-off part must appear as a free block directly after a, before b.
    EXPECT_FALSE(walked[1].used);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);

    // The freed tail is usable again.
    void* fits = tlsf_malloc(pool.tlsf, 2500);
    // 2500 bytes fit in the roughly 3000 given back. A pointer between a and b shows that the
    // request was served from that tail and not from the end of the pool.
    EXPECT_GT(fits, a);
    EXPECT_LT(fits, b);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(TLSF, ReallocMovesWhenTheNeighbourIsUsed)
{
    PoolMemory pool(64 * 1024);
    void* a = tlsf_malloc(pool.tlsf, 500);
    void* b = tlsf_malloc(pool.tlsf, 500);
    Fill(a, 500, 5);
    Fill(b, 500, 6);
    // b lies directly behind a and is in use, so the only way to 5000 bytes is a new block, a copy
    // of the old contents and a free of the old block.
    void* moved = tlsf_realloc(pool.tlsf, a, 5000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_TRUE(Holds(moved, 500, 5));
    EXPECT_TRUE(Holds(b, 500, 6));
    EXPECT_FALSE(Walk(pool.tlsf)[0].used);  // the old block was freed
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(TLSF, FailedRequestsLeaveThePoolAndOldBlockIntact)
{
    PoolMemory pool(64 * 1024);
    void* a = tlsf_malloc(pool.tlsf, 1000);
    void* b = tlsf_malloc(pool.tlsf, 1000);
    ASSERT_TRUE(a && b);
    Fill(a, 1000, 11);
    size_t sizeBefore = tlsf_block_size(a);
    std::vector<WalkedBlock> before = Walk(pool.tlsf);

    // Sizes that would fit if they were cut to 32 bits, and plain too-large ones.
    const size_t tooLarge[] = {64 * 1024, 1 << 20, (size_t(1) << 32) + 16, size_t(1) << 31, SIZE_MAX, SIZE_MAX - 15};
    // (1 << 32) + 16 would become 16 if cut to 32 bits. SIZE_MAX wraps when rounded up to 16, and
    // SIZE_MAX - 15 wraps to 0 when 16 is added. 64 * 1024 is the whole pool, bookkeeping
    // included.
    for (size_t n : tooLarge) {
        SCOPED_TRACE(n);
        // A failed realloc must return null without freeing or changing a, which still has its old
        // size and contents below.
        EXPECT_EQ(tlsf_realloc(pool.tlsf, a, n), nullptr);
        EXPECT_EQ(tlsf_malloc(pool.tlsf, n), nullptr);
        EXPECT_EQ(tlsf_block_size(a), sizeBefore);
        EXPECT_TRUE(Holds(a, 1000, 11));
        EXPECT_EQ(tlsf_check(pool.tlsf), 0);
        std::vector<WalkedBlock> after = Walk(pool.tlsf);
        ASSERT_EQ(after.size(), before.size());
        // The walk must match the one taken before the loop block for block, so a failed request
        // may not split, merge or reserve anything.
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].address, before[i].address);
            EXPECT_EQ(after[i].size, before[i].size);
            EXPECT_EQ(after[i].used, before[i].used);
        }
    }
}

TEST(TLSF, ReallocNullMallocsAndZeroFrees)
{
    PoolMemory pool(16 * 1024);
    void* p = tlsf_realloc(pool.tlsf, nullptr, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(tlsf_block_size(p), 100u);
    // A new size of 0 frees the block and returns null, here not a sign of failure. The pool is a
    // single free block again.
    EXPECT_EQ(tlsf_realloc(pool.tlsf, p, 0), nullptr);
    EXPECT_EQ(Walk(pool.tlsf).size(), 1u);
    tlsf_free(pool.tlsf, nullptr);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    EXPECT_EQ(tlsf_block_size(nullptr), 0u);
}

TEST(TLSF, CheckReportsOverwrittenHeaders)
{
    PoolMemory pool(16 * 1024);
    void* a = tlsf_malloc(pool.tlsf, 64);
    void* b = tlsf_malloc(pool.tlsf, 64);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(tlsf_check(pool.tlsf), 0);
    // Writing past the end of a runs into the bookkeeping in front of b.
    std::memset(static_cast<char*>(a) + tlsf_block_size(a), 0xAB, static_cast<char*>(b) - static_cast<char*>(a) - tlsf_block_size(a));
    // The damage must show as a result above zero. After it, nothing but tlsf_destroy is called on
    // this pool.
    EXPECT_GT(tlsf_check(pool.tlsf), 0);
}

TEST(TLSF, DoubleFreeDoesNotCorruptTheLists)
{
    PoolMemory pool(16 * 1024);
    void* a = tlsf_malloc(pool.tlsf, 64);
    void* b = tlsf_malloc(pool.tlsf, 64);
    void* c = tlsf_malloc(pool.tlsf, 64);
    ASSERT_TRUE(a && b && c);
    // a and c stay in use, so b merges with nothing and its bookkeeping is still in place when the
    // second free looks at it.
    tlsf_free(pool.tlsf, b);
    tlsf_free(pool.tlsf, b);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    // b must still be in the free lists after the second free and be handed out for the same size
    // again.
    EXPECT_EQ(tlsf_malloc(pool.tlsf, 64), b);
}

// Random malloc/realloc/free against a shadow copy of what every live block must hold.
TEST(TLSF, RandomOperationsMatchAShadowModel)
{
    // The requested size and the pattern seed of a live block. Only the requested bytes are
    // tracked, as the block itself may be larger.
    struct Live { size_t size; uint8_t seed; };
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        PoolMemory pool(256 * 1024);
        ASSERT_NE(pool.tlsf, nullptr);
        std::mt19937 rng(seed);
        // Ordered by address, so the neighbours of a new block are found directly and can be
        // checked for overlap.
        std::map<uintptr_t, Live> live;
        uint8_t nextSeed = 0;

        // Five of eight requests are 1 to 512 bytes. The others are 0 to 15, 16 to 8207 and 8192
        // to 48191, so zero sizes and requests the pool cannot meet both occur.
        auto randomSize = [&]() -> size_t {
            switch (rng() % 8) {
            case 0: return rng() % 16;
            case 1: return 16 + rng() % 8192;
            case 2: return 8192 + rng() % 40000;
            default: return 1 + rng() % 512;
            }
        };
        // Picks the first live block at or after a random address, going back to the lowest one
        // when there is none. The map must not be empty, which the callers ensure by allocating in
        // that case.
        auto randomLive = [&]() {
            auto it = live.lower_bound(reinterpret_cast<uintptr_t>(pool.base) + rng() % pool.size);
            return it == live.end() ? live.begin() : it;
        };
        // Checks a returned block against its neighbours in the map, then fills and records it. A
        // failed assertion leaves only this lambda, which is why the loop looks at HasFatalFailure
        // afterwards.
        auto place = [&](void* p, size_t n) {
            ASSERT_TRUE(Aligned16(p));
            ASSERT_GE(tlsf_block_size(p), n);
            ASSERT_TRUE(pool.Contains(p, tlsf_block_size(p)));
            uintptr_t at = reinterpret_cast<uintptr_t>(p);
            auto next = live.lower_bound(at);
            // Also catches an address that is already live, since next would then start at the
            // same place.
            ASSERT_TRUE(next == live.end() || next->first >= at + tlsf_block_size(p));
            if (next != live.begin()) {
                auto prev = std::prev(next);
                ASSERT_LE(prev->first + tlsf_block_size(reinterpret_cast<void*>(prev->first)), at);
            }
            uint8_t s = nextSeed++;
            Fill(p, n, s);
            live[at] = {n, s};
        };

        for (int op = 0; op < 3000; ++op) {
            // Of ten values, 0 to 3 allocate, 4 to 6 free and 7 to 9 reallocate.
            unsigned kind = rng() % 10;
            if (live.empty() || kind < 4) {
                size_t n = randomSize();
                // Null is accepted here because the pool may be full. Nothing is recorded, and
                // tlsf_check below still has to pass.
                if (void* p = tlsf_malloc(pool.tlsf, n))
                    place(p, n);
            } else if (kind < 7) {
                auto it = randomLive();
                void* p = reinterpret_cast<void*>(it->first);
                ASSERT_TRUE(Holds(p, it->second.size, it->second.seed));
                live.erase(it);
                tlsf_free(pool.tlsf, p);
            } else {
                auto it = randomLive();
                // Copied because the map entry is erased before the last use of a block's record
                // would be possible.
                Live old = it->second;
                void* p = reinterpret_cast<void*>(it->first);
                size_t n = kind == 9 && rng() % 8 == 0 ? 0 : randomSize();
                void* q = tlsf_realloc(pool.tlsf, p, n);
                if (n == 0) {
                    ASSERT_EQ(q, nullptr);
                    live.erase(it);
                } else if (!q) {
                    ASSERT_TRUE(Holds(p, old.size, old.seed));  // still valid on failure
                } else {
                    // A shrink keeps only the first n bytes and a growth only the old ones, so the
                    // shorter length is what must survive.
                    ASSERT_TRUE(Holds(q, std::min(old.size, n), old.seed));
                    // The old entry goes first. If the block stayed in place, place would find it
                    // at the same address and report an overlap.
                    live.erase(it);
                    place(q, n);
                }
            }
            ASSERT_FALSE(HasFatalFailure()) << "after op " << op;
            ASSERT_EQ(tlsf_check(pool.tlsf), 0) << "after op " << op;

            // Compares both ways: each used block in the walk must be in the map with its contents
            // intact, and equal counts mean the map holds no block that the walk lacks.
            if (op % 100 == 99) {
                size_t used = 0;
                for (const WalkedBlock& b : Walk(pool.tlsf)) {
                    if (!b.used)
                        continue;
                    ++used;
                    auto it = live.find(b.address);
                    ASSERT_NE(it, live.end());
                    ASSERT_TRUE(Holds(reinterpret_cast<void*>(b.address), it->second.size, it->second.seed));
                }
                ASSERT_EQ(used, live.size());
            }
        }

        for (auto& [at, block] : live) {
            ASSERT_TRUE(Holds(reinterpret_cast<void*>(at), block.size, block.seed));
            tlsf_free(pool.tlsf, reinterpret_cast<void*>(at));
        }
        EXPECT_EQ(tlsf_check(pool.tlsf), 0);
        std::vector<WalkedBlock> after = Walk(pool.tlsf);
        // After the last frees no fragment may remain, whatever the 3000 operations did to the
        // pool.
        ASSERT_EQ(after.size(), 1u);
        EXPECT_FALSE(after[0].used);
    }
}

} // namespace
