#pragma once
// Text layout: a UTF-16 string, a font and its settings become four vertices per character, up to
// eight index lists (one per rich-text material), a text rectangle and a caret position per index.
// Results live in one global cache keyed by every setting, so text drawn each frame is laid out once.
#include <cstdint>
#include <vector>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/UTF16String.h"

class Font;
struct VertexChannelBindings;

enum TextAnchor
{
    kUpperLeft = 0, kUpperCenter, kUpperRight, kMiddleLeft, kMiddleCenter, kMiddleRight,
    kLowerLeft, kLowerCenter, kLowerRight,
    kAnyAnchor = 9, // lookups: any anchor and any alignment
};

enum TextAlignment
{
    kLeft = 0, kCenter = 1, kRight = 2,
    kAlignmentFromAnchor = 3, // lookups: anchor mod 3
};

// The interleaved 24-byte vertex of text: position, colour, texture coordinate 0.
struct TextVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(TextVertex) == 24, "text vertices are 24 bytes");

enum
{
    kMaxTextMaterials = 8,
    kMaxTextCharacters = 16382, // 4 x 16383 vertices fit 16-bit indices
};

class GeneratedTextMesh
{
public:
    float wrapWidth = 0.0f;
    int32_t anchor = 0;
    int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 16.0f;
    bool richText = false;
    int32_t font = 0; // instance ID
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    bool pixelCorrect = false;
    Rectf textRect = Rectf(0, 0, 0, 0);
    UTF16String text;
    std::vector<Vector2f> cursorPositions;
    int32_t lastUsedFrame = 0;

    // The generated geometry: 4 x (count + 1) vertices and one index list per sub-mesh.
    std::vector<TextVertex> vertices;
    std::vector<uint16_t> indices[kMaxTextMaterials];
    int32_t subMeshCount = 1;
    int32_t count = 0;           // characters laid out
    bool colorsSwizzled = false; // B, G, R, A order

    void Generate();

    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndex(const Rectf& rect, const Vector2f& point) const;
    // Draws with the pass already set on the device; nothing when the device refuses the chunk.
    void Render(const VertexChannelBindings& bindings);
    uint32_t GetIndexCount() const;
};

namespace GeneratedTextMeshCache
{
// Never null; font null means the built-in "Arial.ttf".
GeneratedTextMesh* Get(const UTF16String& text, Font* font, int32_t anchor, int32_t alignment, float wrapWidth,
                       float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                       int32_t fontSize, int32_t fontStyle);
void Flush();
// Destroys entries unused for more than five frames (the player loop runs it once a frame).
void EvictUnused();
void EvictUnused(int32_t frameCount);
size_t GetEntryCount();
// The frame the cache counts with: the time manager's frame count, 0 without one.
int32_t GetCurrentFrame();
} // namespace GeneratedTextMeshCache

// The built-in font "Arial.ttf", looked up once.
Font* GetDefaultTextFont();
