/* A library with one thread-local of 8 bytes (as ALSA's error handler slot is): glibc allocates a
   thread's block of it with malloc on that thread's first use. */
static __thread long slot;

long* KavraThreadLocalModuleSlot(void)
{
    return &slot;
}
