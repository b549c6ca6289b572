/* clang's shared ThreadSanitizer runtime starts from its own constructor, which can run after
   those of libraries that already allocate (libX11's XInitThreads): the allocation then finds no
   shadow memory. Each program starts the runtime before every constructor, as GCC's driver does
   with its own preinit object. */
void __tsan_init(void);
__attribute__((section(".preinit_array"), used)) static void (*kavra_tsan_preinit)(void) = __tsan_init;

/* A thread's first use of a loaded library's thread-local allocates its block of it, with malloc
   (glibc 2.25 on), which the runtime already sees. Its __tls_get_addr hook still guesses each new
   block's extent, and takes a block that begins 16 bytes into a page for one of glibc 2.19 to 2.24,
   with its extent in a header just before it: those 16 bytes are then the end of a neighbouring
   block. A player died so while SDL's audio stopped (ALSA's 8-byte slot, first used by SDL's
   hot-plug thread): the neighbour read as a range from low memory into the heap, and the runtime
   exited mapping shadow for 246 TB. The hook adds nothing over malloc's own tracking;
   TSAN_OPTIONS can still set it. */
const char* __tsan_default_options(void)
{
    return "intercept_tls_get_addr=0";
}
