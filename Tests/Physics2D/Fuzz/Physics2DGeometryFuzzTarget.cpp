// libFuzzer entry: arbitrary polygon paths and edge points into Box2D pieces, edges and a world.
#include <cstdio>

#include "Physics2DGeometryFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Physics2DGeometryFuzz::Outcome outcome = Physics2DGeometryFuzz::RunInput(data, size);
    if (!outcome.ok)
    {
        std::fprintf(stderr, "Physics2DGeometry: %s\n", outcome.failure.c_str());
        __builtin_trap();
    }
    return 0;
}
