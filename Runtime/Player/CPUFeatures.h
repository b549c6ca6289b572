#pragma once
// Instruction-set features of the processor, probed once at start-up.

struct CPUFeatures
{
    bool sse;
    bool sse2;
    bool sse3;
    bool ssse3;
    bool sse41;
    bool sse42;
    bool avx; // processor support and operating-system support for the wide registers
    bool avx2;
    bool avx512f;
    bool f16c;
    bool fma;
};

// Reads the processor's identification instruction into the stored flags.
void DetectCPUFeatures();
// The stored flags; probes on first use when DetectCPUFeatures has not run yet.
const CPUFeatures& GetCPUFeatures();
