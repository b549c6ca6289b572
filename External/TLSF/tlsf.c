/* Two-level segregated-fit allocator over one caller-owned block.

   Layout of a pool: the control structure, then the blocks back to back, then a used sentinel
   block of size 0 that stops every walk and merge. Each block starts with a 16-byte header
   (previous physical block, payload size with the free flag in bit 0); a free block keeps its
   list links in its payload. Free blocks are filed by size class: the first level is the power
   of two, the second level splits it into 32 equal ranges, and two bitmaps find the smallest
   non-empty class in constant time. List heads are 32-bit offsets from the control structure,
   which keeps the control small enough for the smallest pool with 64-bit pointers. */
#include "tlsf.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

enum {
    ALIGN_LOG2 = 4,
    ALIGN = 1 << ALIGN_LOG2,
    SL_LOG2 = 5,
    SL_COUNT = 1 << SL_LOG2,
    /* Below 512 bytes the classes are linear in steps of ALIGN. */
    FL_SHIFT = SL_LOG2 + ALIGN_LOG2,
    SMALL_BLOCK = 1 << FL_SHIFT,
    /* Payloads stay below 2^31: the largest pool is just over 1 GB. */
    FL_MAX = 31,
    FL_COUNT = FL_MAX - FL_SHIFT + 1
};

typedef struct block {
    struct block* prev_phys;  /* null for the first block */
    size_t size;              /* payload bytes, a multiple of ALIGN; bit 0 set while free */
    struct block* next_free;  /* the two links live in the payload of a free block */
    struct block* prev_free;
} block;

#define HEADER_BYTES ((size_t)offsetof(block, next_free))
_Static_assert(sizeof(block) - HEADER_BYTES == TLSF_FREE_LINK_BYTES, "a free payload keeps only its two links");
#define MIN_PAYLOAD ((size_t)(sizeof(block) - HEADER_BYTES))
#define FREE_BIT ((size_t)1)
#define MAX_REQUEST (((size_t)1 << FL_MAX) - ALIGN)

typedef struct control {
    uint32_t fl_bitmap;
    uint32_t sl_bitmap[FL_COUNT];
    uint32_t heads[FL_COUNT][SL_COUNT]; /* offsets of the first free block of each class; 0: none */
    uint32_t first;                     /* offset of the first block */
    uint32_t sentinel;                  /* offset of the closing block */
} control;

#define CONTROL_BYTES ((sizeof(control) + ALIGN - 1) & ~(size_t)(ALIGN - 1))

_Static_assert(HEADER_BYTES == 16 && MIN_PAYLOAD == 16, "block header layout");
/* The smallest pool must hold the control, one minimal block and the sentinel at any alignment. */
_Static_assert(CONTROL_BYTES + (ALIGN - 1) + HEADER_BYTES + MIN_PAYLOAD + HEADER_BYTES <= TLSF_MIN_POOL_BYTES,
               "control structure too large for the smallest pool");
_Static_assert((uint64_t)TLSF_MAX_POOL_BYTES < ((uint64_t)1 << FL_MAX), "largest pool exceeds the size classes");

static int fls_size(size_t v) { return 63 - __builtin_clzll((unsigned long long)v); }
static int ffs_u32(uint32_t v) { return __builtin_ctz(v); }

static size_t block_size(const block* b) { return b->size & ~FREE_BIT; }
static int block_is_free(const block* b) { return (int)(b->size & FREE_BIT); }
static void block_set_size(block* b, size_t size) { b->size = size | (b->size & FREE_BIT); }
static void block_set_free(block* b, int is_free) { b->size = is_free ? (b->size | FREE_BIT) : (b->size & ~FREE_BIT); }
static void* block_payload(block* b) { return (char*)b + HEADER_BYTES; }
static block* block_from_payload(void* ptr) { return (block*)((char*)ptr - HEADER_BYTES); }
static block* block_next(block* b) { return (block*)((char*)b + HEADER_BYTES + block_size(b)); }

static block* block_at(control* c, uint32_t offset) { return offset ? (block*)((char*)c + offset) : NULL; }
static uint32_t offset_of(control* c, block* b) { return b ? (uint32_t)((char*)b - (char*)c) : 0; }

static void mapping_insert(size_t size, int* fl, int* sl)
{
    if (size < SMALL_BLOCK) {
        *fl = 0;
        *sl = (int)(size / (SMALL_BLOCK / SL_COUNT));
    } else {
        int top = fls_size(size);
        *sl = (int)((size >> (top - SL_LOG2)) ^ SL_COUNT);
        *fl = top - FL_SHIFT + 1;
    }
}

/* Rounds up to the next class start so any block of the class found fits the request. */
static void mapping_search(size_t size, int* fl, int* sl)
{
    if (size >= SMALL_BLOCK)
        size += ((size_t)1 << (fls_size(size) - SL_LOG2)) - 1;
    mapping_insert(size, fl, sl);
}

static void insert_free(control* c, block* b)
{
    int fl, sl;
    mapping_insert(block_size(b), &fl, &sl);
    block* head = block_at(c, c->heads[fl][sl]);
    b->next_free = head;
    b->prev_free = NULL;
    if (head)
        head->prev_free = b;
    c->heads[fl][sl] = offset_of(c, b);
    c->fl_bitmap |= 1u << fl;
    c->sl_bitmap[fl] |= 1u << sl;
}

static void remove_free(control* c, block* b)
{
    int fl, sl;
    mapping_insert(block_size(b), &fl, &sl);
    if (b->prev_free)
        b->prev_free->next_free = b->next_free;
    else
        c->heads[fl][sl] = offset_of(c, b->next_free);
    if (b->next_free)
        b->next_free->prev_free = b->prev_free;
    if (!c->heads[fl][sl]) {
        c->sl_bitmap[fl] &= ~(1u << sl);
        if (!c->sl_bitmap[fl])
            c->fl_bitmap &= ~(1u << fl);
    }
}

/* Appends the physical successor of b (already off the free lists) to b. */
static void absorb_next(block* b)
{
    block* next = block_next(b);
    block_set_size(b, block_size(b) + HEADER_BYTES + block_size(next));
    block_next(b)->prev_phys = b;
}

/* Cuts b (off the free lists) down to size and files the rest as a free block, merged with a free
   successor. Does nothing when the rest could not hold a block. */
static void release_tail(control* c, block* b, size_t size)
{
    size_t have = block_size(b);
    if (have < size + HEADER_BYTES + MIN_PAYLOAD)
        return;
    block* rest = (block*)((char*)b + HEADER_BYTES + size);
    rest->prev_phys = b;
    rest->size = (have - size - HEADER_BYTES) | FREE_BIT;
    block_set_size(b, size);
    block_next(rest)->prev_phys = rest;
    block* after = block_next(rest);
    if (block_is_free(after)) {
        remove_free(c, after);
        absorb_next(rest);
    }
    insert_free(c, rest);
}

/* Payload size for a request; 0 when no pool could ever hold it. */
static size_t adjust_request(size_t bytes)
{
    if (bytes > MAX_REQUEST)
        return 0;
    size_t size = (bytes + ALIGN - 1) & ~(size_t)(ALIGN - 1);
    return size < MIN_PAYLOAD ? MIN_PAYLOAD : size;
}

static block* locate_free(control* c, size_t size)
{
    int fl, sl;
    mapping_search(size, &fl, &sl);
    if (fl < FL_COUNT) {
        uint32_t sl_map = c->sl_bitmap[fl] & (~0u << sl);
        if (!sl_map) {
            uint32_t fl_map = fl + 1 < 32 ? c->fl_bitmap & (~0u << (fl + 1)) : 0;
            if (fl_map) {
                fl = ffs_u32(fl_map);
                sl_map = c->sl_bitmap[fl];
            }
        }
        if (sl_map)
            return block_at(c, c->heads[fl][ffs_u32(sl_map)]);
    }
    /* The rounded-up search skips the request's own class; its first block may still fit. */
    mapping_insert(size, &fl, &sl);
    block* head = fl < FL_COUNT ? block_at(c, c->heads[fl][sl]) : NULL;
    return head && block_size(head) >= size ? head : NULL;
}

tlsf_t tlsf_create(void* mem, size_t bytes)
{
    if (bytes < TLSF_MIN_POOL_BYTES || bytes > TLSF_MAX_POOL_BYTES) {
        printf("tlsf_create: Pool size must be between %u and %u bytes.\n", TLSF_MIN_POOL_BYTES, TLSF_MAX_POOL_BYTES);
        return NULL;
    }
    if (!mem)
        return NULL;

    uintptr_t start = ((uintptr_t)mem + ALIGN - 1) & ~(uintptr_t)(ALIGN - 1);
    uintptr_t end = ((uintptr_t)mem + bytes) & ~(uintptr_t)(ALIGN - 1);
    control* c = (control*)start;
    memset(c, 0, sizeof(*c));

    block* first = (block*)(start + CONTROL_BYTES);
    block* sentinel = (block*)(end - HEADER_BYTES);
    first->prev_phys = NULL;
    first->size = ((size_t)((char*)sentinel - (char*)first) - HEADER_BYTES) | FREE_BIT;
    sentinel->prev_phys = first;
    sentinel->size = 0;
    c->first = offset_of(c, first);
    c->sentinel = offset_of(c, sentinel);
    insert_free(c, first);
    return c;
}

void tlsf_destroy(tlsf_t tlsf)
{
    /* The memory belongs to the caller. */
    (void)tlsf;
}

void* tlsf_malloc(tlsf_t tlsf, size_t bytes)
{
    control* c = (control*)tlsf;
    size_t size = adjust_request(bytes);
    if (!c || !size)
        return NULL;
    block* b = locate_free(c, size);
    if (!b)
        return NULL;
    remove_free(c, b);
    block_set_free(b, 0);
    release_tail(c, b, size);
    return block_payload(b);
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    control* c = (control*)tlsf;
    if (!c || !ptr)
        return;
    block* b = block_from_payload(ptr);
    /* A second free of the same block would file it twice and corrupt the lists. */
    if (block_is_free(b))
        return;
    block_set_free(b, 1);
    block* prev = b->prev_phys;
    if (prev && block_is_free(prev)) {
        remove_free(c, prev);
        absorb_next(prev);
        b = prev;
    }
    block* next = block_next(b);
    if (block_is_free(next)) {
        remove_free(c, next);
        absorb_next(b);
    }
    insert_free(c, b);
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t bytes)
{
    control* c = (control*)tlsf;
    if (!c)
        return NULL;
    if (!ptr)
        return tlsf_malloc(tlsf, bytes);
    if (bytes == 0) {
        tlsf_free(tlsf, ptr);
        return NULL;
    }
    size_t size = adjust_request(bytes);
    if (!size)
        return NULL;

    block* b = block_from_payload(ptr);
    size_t have = block_size(b);
    block* next = block_next(b);
    size_t reachable = have + (block_is_free(next) ? HEADER_BYTES + block_size(next) : 0);
    if (size > reachable) {
        void* moved = tlsf_malloc(tlsf, bytes);
        if (moved) {
            memcpy(moved, ptr, have < bytes ? have : bytes);
            tlsf_free(tlsf, ptr);
        }
        return moved;
    }
    if (size > have) {
        remove_free(c, next);
        absorb_next(b);
    }
    release_tail(c, b, size);
    return ptr;
}

size_t tlsf_block_size(void* ptr)
{
    return ptr ? block_size(block_from_payload(ptr)) : 0;
}

void tlsf_walk_pool(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    control* c = (control*)tlsf;
    if (!c || !walker)
        return;
    block* sentinel = block_at(c, c->sentinel);
    for (block* b = block_at(c, c->first); b < sentinel; b = block_next(b))
        walker(block_payload(b), block_size(b), !block_is_free(b), user);
}

void tlsf_walk_free(tlsf_t tlsf, size_t min_size, tlsf_walker walker, void* user)
{
    control* c = (control*)tlsf;
    if (!c || !walker)
        return;
    /* Classes grow with size: the blocks of at least min_size are filed in its class or above. */
    int fl0, sl0;
    mapping_insert(min_size < MAX_REQUEST ? min_size : MAX_REQUEST, &fl0, &sl0);
    uint32_t fl_map = c->fl_bitmap & (~0u << fl0);
    while (fl_map) {
        int fl = ffs_u32(fl_map);
        fl_map &= fl_map - 1;
        uint32_t sl_map = c->sl_bitmap[fl];
        if (fl == fl0)
            sl_map &= ~0u << sl0;
        while (sl_map) {
            int sl = ffs_u32(sl_map);
            sl_map &= sl_map - 1;
            for (block* b = block_at(c, c->heads[fl][sl]); b;) {
                block* next = b->next_free;
                walker(block_payload(b), block_size(b), 0, user);
                b = next;
            }
        }
    }
}

static int block_in_pool(control* c, const block* b)
{
    uintptr_t at = (uintptr_t)b;
    uintptr_t lo = (uintptr_t)block_at(c, c->first);
    uintptr_t hi = (uintptr_t)block_at(c, c->sentinel);
    return at >= lo && at < hi && (at & (ALIGN - 1)) == 0;
}

int tlsf_check(tlsf_t tlsf)
{
    control* c = (control*)tlsf;
    if (!c)
        return 1;
    int faults = 0;
    block* first = block_at(c, c->first);
    block* sentinel = block_at(c, c->sentinel);
    if (c->first != CONTROL_BYTES || !sentinel || sentinel <= first)
        return 1;
    size_t max_blocks = ((size_t)((char*)sentinel - (char*)first)) / (HEADER_BYTES + MIN_PAYLOAD) + 1;

    /* Free lists and bitmaps. */
    size_t listed = 0;
    if (c->fl_bitmap >> FL_COUNT)
        ++faults;
    for (int fl = 0; fl < FL_COUNT; ++fl) {
        int fl_bit = (int)((c->fl_bitmap >> fl) & 1u);
        if (fl_bit != (c->sl_bitmap[fl] != 0))
            ++faults;
        for (int sl = 0; sl < SL_COUNT; ++sl) {
            int sl_bit = (int)((c->sl_bitmap[fl] >> sl) & 1u);
            if (sl_bit != (c->heads[fl][sl] != 0))
                ++faults;
            block* prev = NULL;
            size_t steps = 0;
            for (block* b = block_at(c, c->heads[fl][sl]); b; b = b->next_free) {
                if (!block_in_pool(c, b) || ++steps > max_blocks) {
                    ++faults;
                    break;
                }
                int bfl, bsl;
                mapping_insert(block_size(b), &bfl, &bsl);
                if (!block_is_free(b) || bfl != fl || bsl != sl || b->prev_free != prev)
                    ++faults;
                prev = b;
                ++listed;
            }
        }
    }

    /* Physical chain. */
    size_t free_blocks = 0;
    block* prev = NULL;
    block* b = first;
    while (b < sentinel) {
        size_t size = block_size(b);
        if (b->prev_phys != prev)
            ++faults;
        if ((size & (ALIGN - 1)) || size < MIN_PAYLOAD || size > (size_t)((char*)sentinel - (char*)b) - HEADER_BYTES) {
            ++faults;
            break;
        }
        if (block_is_free(b)) {
            ++free_blocks;
            if (prev && block_is_free(prev))
                ++faults;
        }
        prev = b;
        b = block_next(b);
    }
    if (b == sentinel) {
        if (sentinel->prev_phys != prev || sentinel->size != 0)
            ++faults;
        if (free_blocks != listed)
            ++faults;
    }
    return faults;
}
