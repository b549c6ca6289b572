#pragma once
// The font engine over FreeType: one library per process, the faces of each dynamic font (its own
// data, its fallback fonts' faces, the installed font files), the choice of a face for a character
// and its rasterisation into 8-bit coverage.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Rectf.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/FontFaceKey.h"

class Font;

namespace FontEngine
{
// The Font class's initialise and cleanup callbacks.
void Initialize();
void Cleanup();
bool IsInitialized();

// The font's own faces from its m_FontData (read in place: the bytes must not change while they live).
void LoadFontFromMemory(Font& font);
// FT_Done_Face on every face of the map; the map is emptied.
void DestroyFaces(FontFaceMap& faces);

FontFaceHandle GetFace(FontFaceMap& faces, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbackFonts);
FontFaceHandle GetFaceForCharacter(FontFaceMap& faces, const FontFaceKey& key,
                                   const std::vector<PPtr<Font>>& fallbackFonts, uint32_t code);
FontFaceHandle FindFace(FontFaceMap& faces, const std::vector<std::string>& names,
                        const std::vector<PPtr<Font>>& fallbackFonts, int32_t style, uint32_t code);
// The coverage rows of the character (valid until the next rendering), null without a bitmap; the
// outputs are set whenever a face rendered it. A size of 0 is the font's size; sizes of 0 or less
// after that, or above the dynamic texture limit, render nothing.
const uint8_t* RenderGlyph(Font& font, int& width, int& height, int& pitch, Rectf& vert, float& advance,
                           uint32_t code, int size, int style);

// The load flags of a rendering mode at a pixel size (mode 3 by the antialiasing threshold).
int32_t GetLoadFlags(int32_t renderingMode, int size);
// The threshold of rendering mode 3: the "AppleAntiAliasingThreshold" application preference, 4
// without a valid one; read once.
int32_t GetAntiAliasingThreshold();
// Engine style bits of FreeType face style flags.
inline int32_t EngineStyleFromFaceFlags(long flags)
{
    return (int32_t)(((flags << 1) & 2) | ((flags >> 1) & 1));
}

// ---- Installed font files.
// Folders scanned: "KAVRA_FONT_FOLDERS" (':'-separated) when set; else the "fonts" folder of
// $XDG_DATA_HOME and of each of $XDG_DATA_DIRS (or their defaults), then ~/.fonts.
std::vector<std::string> GetOSFontFolders();
void CollectOSFontFiles(std::vector<std::string>& paths);
// Opens face faceIndex of the file; faceCount becomes the file's number of faces. False when the
// file does not open or the face has no family name.
bool ReadFaceInfo(const std::string& path, int32_t faceIndex, int32_t& faceCount, std::string& family,
                  std::string& styleName, long& styleFlags, long& faceFlags);
// Builds the (family, style) -> (file, face) map once.
void BuildOSFontMap();
// The file and face of a family and style in the map (built first when needed).
bool FindOSFont(const FontFaceKey& key, std::string& path, int32_t& faceIndex);
size_t GetOSFontMapSize();
// Forgets the map and the folder list (tests scanning other folders).
void ResetOSFontMap();
const std::vector<std::string>& GetFallbackFontNames();
// The installed family standing in for a fallback family the machine lacks.
const char* GetFallbackFamilyAlias(const std::string& family);
void CreateLists();
} // namespace FontEngine
