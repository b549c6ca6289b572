#pragma once
// The object model of the lighting benchmark program, started once for all of its benchmarks,
// with the culling benchmarks' renderer class registered before it starts.
#include <cstdint>

constexpr int32_t kBenchRendererClassID = 40;
// Defined by the culling benchmarks.
void RegisterCullingBenchClasses();
void StartLightingBenchEngine();
