/*
 * Probes the x86 processor once for its vector instruction sets and hands out the stored result.
 * Callers go through GetCPUFeatures, which runs the probe first if needed; on other processors
 * every flag stays false.
 */
#include "Runtime/Player/CPUFeatures.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{
CPUFeatures gCPUFeatures;
std::once_flag gCPUFeaturesOnce;

#if defined(__x86_64__) || defined(__i386__)
// Reads the register in which the operating system declares which register states it saves on a
// context switch.
uint64_t ReadXCR0()
{
    uint32_t eax, edx;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return ((uint64_t)edx << 32) | eax;
}
#endif

void Probe()
{
    CPUFeatures f = {};
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    unsigned int maxLeaf = __get_cpuid_max(0, nullptr);
    if (maxLeaf >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx))
    {
        f.sse = (edx & bit_SSE) != 0;
        f.sse2 = (edx & bit_SSE2) != 0;
        f.sse3 = (ecx & bit_SSE3) != 0;
        f.ssse3 = (ecx & bit_SSSE3) != 0;
        f.sse41 = (ecx & bit_SSE4_1) != 0;
        f.sse42 = (ecx & bit_SSE4_2) != 0;
        f.f16c = (ecx & bit_F16C) != 0;
        f.fma = (ecx & bit_FMA) != 0;
        bool osSavesYmm = false, osSavesZmm = false;
        // xgetbv is an invalid instruction unless this bit is set, so the read must stay behind
        // the test.
        if ((ecx & bit_OSXSAVE) != 0)
        {
            uint64_t xcr0 = ReadXCR0();
            osSavesYmm = (xcr0 & 0x6) == 0x6;
            // This mask contains the 0x6 bits, so osSavesZmm implies osSavesYmm.
            osSavesZmm = (xcr0 & 0xE6) == 0xE6;
        }
        f.avx = (ecx & bit_AVX) != 0 && osSavesYmm;
        if (maxLeaf >= 7)
        {
            unsigned int eax7 = 0, ebx7 = 0, ecx7 = 0, edx7 = 0;
            __cpuid_count(7, 0, eax7, ebx7, ecx7, edx7);
            // Building on f.avx carries the operating-system check over.
            f.avx2 = f.avx && (ebx7 & bit_AVX2) != 0;
            f.avx512f = osSavesZmm && (ebx7 & bit_AVX512F) != 0;
        }
        // FMA and F16C use the wide registers as well.
        f.fma = f.fma && f.avx;
        f.f16c = f.f16c && f.avx;
    }
#endif
    gCPUFeatures = f;
}
}

void DetectCPUFeatures()
{
    // Threads arriving during the first probe wait for it, so none sees a half-filled result.
    std::call_once(gCPUFeaturesOnce, Probe);
}

const CPUFeatures& GetCPUFeatures()
{
    DetectCPUFeatures();
    return gCPUFeatures;
}
