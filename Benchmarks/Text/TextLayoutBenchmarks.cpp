// A 2,000-character wrapped text laid out on a cache miss (static font with a full printable table,
// wrap width 300) against a plain loop that writes the same 24-byte quads and indices from an advance
// table with the same glyph boxes. Goal: at most 3 times. Both run in turns inside one benchmark
// (time_ratio = layout / loop):
//   build/Benchmarks/BenchText --benchmark_filter=Layout
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

namespace
{
constexpr int kCharacters = 2000;
constexpr float kWrap = 300.0f;

struct LayoutSetup
{
    Font* font = nullptr;
    std::vector<uint16_t> text;
    // Indexed by character code. Only 32 to 126 are filled; the other entries stay 0.
    float advances[128] = {};
};

LayoutSetup& GetLayoutSetup()
{
    static LayoutSetup s;
    // The benchmark function can be entered several times in one process, so a font that is
    // already set means the font, table and text are complete and are reused.
    if (s.font != nullptr)
        return s;
    if (!Object::IsClassRegistered(ClassID_Font))
    {
        ExecuteInitializations();
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    s.font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
    s.font->Reset();
    s.font->PostLoad(1);
    s.font->SetFontSize(16);
    // The same 20 is the line step in PlainLoop and the divisor for the line count; change all
    // three together.
    s.font->SetLineSpacing(20);
    s.font->SetAscent(12);
    dynamic_array<CharacterInfo> infos(kMemFont);
    for (uint32_t code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        info.index = code;
        // Widths run from 6 to 10, with 4 for the space: 'T' is code 84, so 6 + 84 % 5 = 10.
        info.width = code == ' ' ? 4.0f : (float)(6 + code % 5);
        // The box is inset by 1 on both sides: a width of 10 spans x 1 to 9, the same edges
        // PlainLoop writes as x + 1 and x + adv - 1.
        info.vert = Rectf(1, 0, info.width - 2, -12);
        info.uv = Rectf((float)(code - 32) / 128.0f, 0.5f, 1.0f / 128.0f, 0.25f);
        infos.push_back(info);
        s.advances[code] = info.width;
    }
    s.font->SetCharacterInfos(infos);
    const std::string words = "The quick brown fox jumps over the lazy dog while seven wizards quietly box. ";
    // The sentence has 77 characters, so 2,000 takes 25 full copies and 75 characters of the next.
    while ((int)s.text.size() < kCharacters)
        s.text.push_back((uint16_t)words[s.text.size() % words.size()]);
    return s;
}

// The same quads straight from the advance table, breaking lines at the wrap width.
size_t PlainLoop(const LayoutSetup& s, std::vector<TextVertex>& vertices, std::vector<uint16_t>& indices)
{
    // Both vectors belong to the caller and keep their size between calls, so only the first call
    // allocates. The loop leaves the one extra quad at the end unwritten.
    vertices.resize((s.text.size() + 1) * 4);
    indices.resize(s.text.size() * 6);
    float x = 0, y = 0;
    const ColorRGBA32 white(255, 255, 255, 255);
    for (size_t i = 0; i < s.text.size(); ++i)
    {
        const uint16_t c = s.text[i];
        const float adv = s.advances[c & 127];
        // Breaks before any character that would pass the limit, without looking for word
        // boundaries: at x = 295 an advance of 10 gives 305 and starts a new line, while a sum of
        // exactly 300 stays.
        if (x + adv > kWrap)
        {
            x = 0;
            y += 20;
        }
        const float u = (float)(c - 32) / 128.0f;
        TextVertex* v = &vertices[i * 4];
        v[0] = TextVertex{x + 1, y, 0, white, u, 0.75f};
        v[1] = TextVertex{x + adv - 1, y, 0, white, u + 1.0f / 128.0f, 0.75f};
        v[2] = TextVertex{x + adv - 1, y + 12, 0, white, u + 1.0f / 128.0f, 0.5f};
        v[3] = TextVertex{x + 1, y + 12, 0, white, u, 0.5f};
        // 16-bit indices hold for up to 16,384 quads; with 2,000 characters the last quad starts
        // at 7996.
        const uint16_t q = (uint16_t)(i * 4);
        uint16_t* o = &indices[i * 6];
        // Two triangles, 1-2-0 and 2-3-0, share the diagonal between corners 0 and 2.
        o[0] = (uint16_t)(q + 1), o[1] = (uint16_t)(q + 2), o[2] = q, o[3] = (uint16_t)(q + 2), o[4] = (uint16_t)(q + 3),
        o[5] = q;
        x += adv;
    }
    return indices.size();
}

double LayoutSeconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_Layout_WrappedMissOverPlainLoop(benchmark::State& state)
{
    LayoutSetup& s = GetLayoutSetup();
    const UTF16String text = UTF16String::Borrow(s.text.data(), (int32_t)s.text.size());
    std::vector<TextVertex> vertices;
    std::vector<uint16_t> indices;
    double layoutSeconds = 0, loopSeconds = 0;
    size_t lines = 0;
    for (auto _ : state)
    {
        // Without this, Get could return the mesh of the previous iteration and no layout would be
        // measured. It runs before the first clock reading, so its cost stays out of layout_us.
        GeneratedTextMeshCache::Flush();
        const auto a = std::chrono::steady_clock::now();
        GeneratedTextMesh* mesh = GeneratedTextMeshCache::Get(text, s.font, kUpperLeft, kLeft, kWrap, 16.0f, 1.0f,
                                                              false, false, ColorRGBA32(255, 255, 255, 255), 0, 0);
        benchmark::DoNotOptimize(mesh->vertices.data());
        const auto b = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlainLoop(s, vertices, indices));
        benchmark::DoNotOptimize(vertices.data());
        const auto c = std::chrono::steady_clock::now();
        layoutSeconds += LayoutSeconds(a, b);
        loopSeconds += LayoutSeconds(b, c);
        // Read here because the next Flush comes before the mesh is requested again.
        lines = (size_t)(mesh->textRect.height / 20.0f);
    }
    GeneratedTextMeshCache::Flush();
    state.counters["layout_us"] = benchmark::Counter(layoutSeconds * 1e6 / (double)state.iterations());
    state.counters["loop_us"] = benchmark::Counter(loopSeconds * 1e6 / (double)state.iterations());
    // A ratio of summed times, so long iterations weigh more than in a mean of per-iteration
    // ratios.
    state.counters["time_ratio"] = benchmark::Counter(loopSeconds > 0 ? layoutSeconds / loopSeconds : 0);
    state.counters["lines"] = benchmark::Counter((double)lines);
}
// The time the library reports covers Flush, layout and loop together; the counters hold the
// separate figures.
BENCHMARK(BM_Layout_WrappedMissOverPlainLoop)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
} // namespace
