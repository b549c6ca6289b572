// Curve and gradient evaluation, sprite outline generation and tessellation, atlas packing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/SpriteOutline.h"
#include "Runtime/Math/SpriteOutlineSimplify.h"
#include "Runtime/Math/TextureAtlas.h"
#include "Runtime/Textures/PackTextureAtlas.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Keys sit at times 0, 1, 2 and so on, with sine values and the matching cosine slopes, so the
// curve follows a sine wave. With 32 keys the last time is 31, which is where the benchmarks wrap
// t.
AnimationCurve MakeCurve(int keys)
{
    AnimationCurve curve;
    for (int i = 0; i < keys; ++i)
    {
        Keyframe k((float)i, std::sin((float)i));
        k.inSlope = k.outSlope = std::cos((float)i);
        curve.AddKey(k);
    }
    return curve;
}

std::vector<uint8_t> Disc(int size)
{
    std::vector<uint8_t> pixels((size_t)size * size * 4, 0);
    const float c = size * 0.5f, r = size * 0.4f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= r * r && !((x / 8 + y / 8) % 5 == 0))
                pixels[((size_t)y * size + x) * 4 + 3] = 255;
    return pixels;
}
} // namespace

// Small steps stay inside one segment: the cached polynomial.
static void BM_CurveEvaluateCached(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve(32);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        // About 10,000 calls fall between two neighbouring keys before t moves on to the next
        // segment.
        t += 0.0001f;
        if (t > 31.0f)
            t = 0.0f;
    }
}
BENCHMARK(BM_CurveEvaluateCached);

// Jumps across the curve: a segment search and a cache rebuild every call.
static void BM_CurveEvaluateJumping(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve(32);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        // Each step skips about seven segments. Subtracting 31 instead of restarting at 0 keeps
        // the samples from repeating at once: 29.48 goes to 36.85 and wraps to 5.85.
        t += 7.37f;
        if (t > 31.0f)
            t -= 31.0f;
    }
}
BENCHMARK(BM_CurveEvaluateJumping);

// Same curve as above through the call that bypasses the cache. A step of 0.37 enters a new
// segment roughly every third call.
static void BM_CurveEvaluateWithoutCache(benchmark::State& state)
{
    AnimationCurve curve = MakeCurve(32);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.EvaluateWithoutCache(t));
        t += 0.37f;
        if (t > 31.0f)
            t -= 31.0f;
    }
}
BENCHMARK(BM_CurveEvaluateWithoutCache);

static void BM_GradientEvaluate(benchmark::State& state)
{
    Gradient gradient;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        // Dividing the time by 7 puts the eight keys evenly over the whole range, the first at 0
        // and the last at 1.
        colors[i] = {ColorRGBAf(i / 8.0f, 1 - i / 8.0f, 0.5f, 1), i / 7.0f};
        alphas[i] = {i / 7.0f, i / 7.0f};
    }
    gradient.SetKeys(colors, 8, alphas, 8);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gradient.Evaluate(t));
        // One sweep takes 77 samples, because 77 * 0.013 = 1.001 passes the end and restarts at 0.
        t += 0.013f;
        if (t > 1.0f)
            t = 0.0f;
    }
}
BENCHMARK(BM_GradientEvaluate);

static void BM_GenerateOutline(benchmark::State& state)
{
    const int size = (int)state.range(0);
    const std::vector<uint8_t> pixels = Disc(size);
    for (auto _ : state)
    {
        // Created anew in each iteration so that tracing starts without earlier paths; its
        // construction and destruction are timed as well.
        OutlineTracer tracer;
        GenerateOutline(tracer, pixels.data(), size, size, -1.0f, 0, true, 1, 1.0f, 1);
        benchmark::DoNotOptimize(tracer.paths.size());
    }
}
BENCHMARK(BM_GenerateOutline)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

static void BM_TessellateOutline(benchmark::State& state)
{
    const int size = (int)state.range(0);
    const std::vector<uint8_t> pixels = Disc(size);
    OutlineTracer tracer;
    // Traced once ahead of the loop, so only the tessellation is measured.
    GenerateOutline(tracer, pixels.data(), size, size, 0.0f, 0, true, 1, 1.0f, 1);
    dynamic_array<Vector2f> vertices;
    dynamic_array<int> indices;
    for (auto _ : state)
    {
        TessellateOutline(tracer.paths, vertices, indices);
        benchmark::DoNotOptimize(indices.size());
    }
}
BENCHMARK(BM_TessellateOutline)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

static void BM_PackTextureAtlas(benchmark::State& state)
{
    // The 2048 passed to the packer below stays under this value.
    GetGraphicsCaps().maxTextureSize = 4096;
    // Owns the textures; list holds plain pointers to them for the packer, so this vector has to
    // outlive the loop.
    std::vector<std::unique_ptr<Texture2D>> owned;
    std::vector<Texture2D*> list;
    for (int i = 0; i < 40; ++i)
    {
        owned.push_back(std::make_unique<Texture2D>());
        // Sides range from 16 to 127 and are the same on every run: texture 1 is 53 x 69, texture
        // 3 is 127 x 63.
        owned.back()->CreateImage(16 + (i * 37) % 112, 16 + (i * 53) % 112, kTexFormatARGB32);
        list.push_back(owned.back().get());
    }
    std::vector<Rectf> rects(list.size());
    for (auto _ : state)
    {
        // A fresh atlas per iteration, so its creation and release count towards the time.
        Texture2D atlas;
        PackTextureAtlas(&atlas, 2048, (int)list.size(), list.data(), rects.data(), 2, false, false);
        benchmark::DoNotOptimize(atlas.GetDataWidth());
    }
}
BENCHMARK(BM_PackTextureAtlas)->Unit(benchmark::kMicrosecond);
