#pragma once
// What the GUI drawing tests on the OpenGL device share: the modules and object model GUI elements
// need (a test environment each program adds once), a texture fill whose texels encode their own
// column and row, files read whole, and FreeType's own bitmap of a glyph to compare drawn text with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/GUIElements/GUIElementsModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"

inline constexpr char kLiberationSansPath[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// The object model with the modules GUI elements draw through; fonts only from the tests' files.
class GUIElementGLEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        setenv("KAVRA_FONT_FOLDERS", "", 1);
        RegisterModule_Shaders();
        RegisterModule_Textures();
        RegisterModule_Rendering();
        RegisterModule_Lighting();
        RegisterModule_Text();
        RegisterModule_GUIElements();
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    void TearDown() override { ShutDownObjectModel(); }
};

// Column and row in red and green (8 levels a texel, centred: 8 x + 4), blue 100, opaque.
inline void FillTexelCoordinates(Texture2D&, uint8_t* texel, int x, int y, int, int)
{
    texel[0] = (uint8_t)(8 * x + 4);
    texel[1] = (uint8_t)(8 * y + 4);
    texel[2] = 100;
    texel[3] = 255;
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct FreeTypeGlyph
{
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

// FreeType's unhinted bitmap of one character of the font at 16 pixels (the engine's rendering mode
// for GUI text); empty when the font or the glyph cannot be read.
inline FreeTypeGlyph RenderGlyphWithFreeType(const std::string& fontBytes, uint32_t code)
{
    FreeTypeGlyph g;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (fontBytes.empty() || FT_Init_FreeType(&library) != 0)
        return g;
    if (FT_New_Memory_Face(library, (const FT_Byte*)fontBytes.data(), (FT_Long)fontBytes.size(), 0, &face) == 0)
    {
        FT_Set_Transform(face, nullptr, nullptr);
        FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)
        {
            const FT_Bitmap& b = face->glyph->bitmap;
            g.left = face->glyph->bitmap_left;
            g.top = face->glyph->bitmap_top;
            g.width = (int)b.width;
            g.rows = (int)b.rows;
            for (int r = 0; r < g.rows; ++r)
                for (int c = 0; c < g.width; ++c)
                    g.coverage.push_back(b.buffer[r * b.pitch + c]);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return g;
}
