/* clang's shared ThreadSanitizer runtime starts from its own constructor, which can run after
   those of libraries that already allocate (libX11's XInitThreads): the allocation then finds no
   shadow memory. Each program starts the runtime before every constructor, as GCC's driver does
   with its own preinit object. */
void __tsan_init(void);
__attribute__((section(".preinit_array"), used)) static void (*kavra_tsan_preinit)(void) = __tsan_init;
