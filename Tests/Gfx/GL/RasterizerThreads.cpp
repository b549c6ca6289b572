// llvmpipe rasterizes on threads of its own that synchronise inside the driver, which the thread
// sanitizer does not see (the driver is not instrumented): it reports their fences' mutexes as
// races when a read-back frees a temporary framebuffer. Under that sanitizer the driver rasterizes
// on the calling thread; the engine's own threads (the screenshot writer) are still checked.
#include <cstdlib>

#include "Runtime/Foundation/Sanitizers.h"

#if defined(KAVRA_THREAD_SANITIZER)
namespace
{
const int s_SingleThreadedRasterizer = setenv("LP_NUM_THREADS", "0", 0);
}
#endif
