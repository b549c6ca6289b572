// 2,000 distinct DejaVu Sans glyphs at 16 pixels requested into an empty dynamic font texture on the
// OpenGL device (surfaceless llvmpipe; device limit 4096, the texture at the size the first fill grew
// it to), against the same FreeType calls alone (load, render, no packing or upload). Goal: at most
// 2 times, uploads included. Both run in turns inside one benchmark (time_ratio = font / FreeType):
//   build/Benchmarks/BenchText --benchmark_filter=Glyphs
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GL/GfxDeviceGL.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kGlyphs = 2000;
constexpr int kSize = 16;
const char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<char> FontBytes()
{
    std::ifstream in(kFontPath, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Setup
{
    GfxDeviceGL* device = nullptr;
    Font* font = nullptr;
    std::vector<uint16_t> codes;
    std::vector<char> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Setup& GetSetup()
{
    static Setup s;
    if (s.font != nullptr || s.device != nullptr)
        return s;
    // The engine's object model with every module: the Font class callbacks start FreeType.
    // The layout benchmark may have started the object model already.
    if (!Object::IsClassRegistered(ClassID_Font))
    {
        ExecuteInitializations();
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    s.device = CreateOpenGLDevice();
    if (s.device == nullptr)
        return s;
    SetGfxDevice(s.device);
    GetGraphicsCaps().maxTextureSize = 4096;
    setenv("KAVRA_FONT_FOLDERS", "", 1);
    s.bytes = FontBytes();
    FT_Init_FreeType(&s.library);
    FT_New_Memory_Face(s.library, (const FT_Byte*)s.bytes.data(), (FT_Long)s.bytes.size(), 0, &s.face);
    for (uint32_t code = 33; code < 0xFFFF && (int)s.codes.size() < kGlyphs; ++code)
        if (FT_Get_Char_Index(s.face, code) != 0)
            s.codes.push_back((uint16_t)code);

    s.font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
    s.font->Reset();
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    s.font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    s.font->SetConvertCase(Font::kDynamicFont);
    s.font->SetFontSize(kSize);
    s.font->SetFontNames({"DejaVu Sans"});
    s.font->SetFontData(s.bytes.data(), s.bytes.size());
    s.font->PostLoad(1);
    // The first fill grows the texture; later ones start empty at that size.
    s.font->RequestCharactersInTexture(s.codes.data(), (int)s.codes.size(), 0, 0);
    return s;
}

void FreeTypeAlone(Setup& s)
{
    FT_Matrix identity = {0x10000, 0, 0, 0x10000};
    for (uint16_t code : s.codes)
    {
        FT_Set_Transform(s.face, &identity, nullptr);
        FT_Set_Char_Size(s.face, 0, kSize * 64, 72, 72);
        const FT_UInt glyph = FT_Get_Char_Index(s.face, code);
        if (FT_Load_Glyph(s.face, glyph, FT_LOAD_NO_HINTING) == 0 && s.face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
            FT_Render_Glyph(s.face->glyph, FT_RENDER_MODE_NORMAL);
        benchmark::DoNotOptimize(s.face->glyph->bitmap.buffer);
    }
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_Glyphs_DynamicFontOverFreeType(benchmark::State& state)
{
    Setup& s = GetSetup();
    if (s.font == nullptr)
    {
        state.SkipWithError("no OpenGL device");
        return;
    }
    double fontSeconds = 0, freeTypeSeconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        s.font->ResetDynamicTexture();
        state.ResumeTiming();
        const auto a = std::chrono::steady_clock::now();
        s.font->RequestCharactersInTexture(s.codes.data(), (int)s.codes.size(), 0, 0);
        s.device->FinishRendering();
        const auto b = std::chrono::steady_clock::now();
        FreeTypeAlone(s);
        const auto c = std::chrono::steady_clock::now();
        fontSeconds += Seconds(a, b);
        freeTypeSeconds += Seconds(b, c);
    }
    state.counters["font_ms"] = benchmark::Counter(fontSeconds * 1000.0 / (double)state.iterations());
    state.counters["freetype_ms"] = benchmark::Counter(freeTypeSeconds * 1000.0 / (double)state.iterations());
    state.counters["time_ratio"] = benchmark::Counter(freeTypeSeconds > 0 ? fontSeconds / freeTypeSeconds : 0);
    state.counters["glyphs"] = benchmark::Counter((double)s.font->GetCharacterInfos().size());
    state.counters["texture_w"] = benchmark::Counter((double)s.font->GetTextureWidth());
    state.counters["texture_h"] = benchmark::Counter((double)s.font->GetTextureHeight());
}
BENCHMARK(BM_Glyphs_DynamicFontOverFreeType)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
