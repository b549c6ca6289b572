#ifndef KAVRA_TLSF_H
#define KAVRA_TLSF_H
/* Two-level segregated-fit allocator over one caller-owned memory block (a "pool").
   O(1) malloc and free; the block stays the caller's, so destroying an instance releases nothing. */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* tlsf_t;

/* Smallest and largest block tlsf_create accepts. */
#define TLSF_MIN_POOL_BYTES 3208u
#define TLSF_MAX_POOL_BYTES 1073745020u

/* Creates an instance inside mem (bytes long). Returns null and prints
   "tlsf_create: Pool size must be between %u and %u bytes.\n" when bytes is out of range. */
tlsf_t tlsf_create(void* mem, size_t bytes);
void tlsf_destroy(tlsf_t tlsf);

/* Null when no free range fits. Returned pointers are 8-byte aligned. */
void* tlsf_malloc(tlsf_t tlsf, size_t bytes);
/* Grows or shrinks in place when possible, else moves; null when it cannot, old block still valid.
   A null ptr is a malloc; a size of 0 frees and returns null. */
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t bytes);
void tlsf_free(tlsf_t tlsf, void* ptr);

/* Usable size of a block handed out by tlsf_malloc/tlsf_realloc. */
size_t tlsf_block_size(void* ptr);

/* Visits every block of the pool in address order. */
typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);
/* The bytes at the start of a free block's payload that the instance itself keeps (its free-list
   links); the rest of a free payload holds nothing. */
#define TLSF_FREE_LINK_BYTES (2 * sizeof(void*))
void tlsf_walk_pool(tlsf_t tlsf, tlsf_walker walker, void* user);
/* Visits, with used 0, every free block of at least min_size bytes (and some a little smaller, of
   the same size class), from the free lists by size class: the used blocks are not read. */
void tlsf_walk_free(tlsf_t tlsf, size_t min_size, tlsf_walker walker, void* user);

/* Consistency check of the instance's lists and blocks: 0 when sound, else the number of faults. */
int tlsf_check(tlsf_t tlsf);

#ifdef __cplusplus
}
#endif
#endif
