#pragma once
// Fonts on the OpenGL device (llvmpipe): the Font and texture classes registered, the font engine
// started, dynamic fonts made from the installed font files, and the dynamic texture read back.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

extern const char kDejaVuSansPath[];
extern const char kDejaVuSansObliquePath[];
extern const char kDejaVuSansBoldPath[];
extern const char kLiberationSansPath[];

std::vector<char> ReadFileBytes(const std::string& path);

// A live dynamic font over the file's bytes with its own Texture2D, after its post-load.
Font* NewDynamicFont(const std::string& path, int fontSize, int renderingMode = 0);
// A live static font (no data, no texture).
Font* NewStaticFont();
// The font and its texture destroyed.
void DestroyFont(Font* font);

// Level 0 of the font's dynamic texture, width x height bytes, rows from y 0 upwards in memory.
std::vector<uint8_t> ReadBackFontTexture(Font& font);

// UTF-16 of an ASCII or UTF-16 text.
std::vector<uint16_t> ToUTF16(const std::u16string& text);
