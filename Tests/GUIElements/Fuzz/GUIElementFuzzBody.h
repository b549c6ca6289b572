#pragma once
// The SerializedGUIElement fuzz body: GUI texts and GUI textures read from a serialized file and
// measured, hit-tested and (the textures) post-loaded and drawn, stored values unchecked.
#include <cstddef>
#include <cstdint>

#include "Runtime/GUIElements/GUIText.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Support/FuzzSerializedObjects.h"

namespace GUIElementFuzz
{
struct Outcome
{
    int texts = 0;
    int textures = 0;
    uint32_t sum = 0;
};

inline uint32_t Bits(float value)
{
    uint32_t bits;
    __builtin_memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline int RunSerializedGUIElement(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    const Rectf cameraRect(0, 0, 640, 480);
    file.ReadEach<GUIText>(ClassID_GUIText, "GUIText", [&](GUIText& text) {
        ++outcome.texts;
        const Rectf r = text.GetScreenRect(cameraRect);
        outcome.sum += Bits(r.width) + (uint32_t)text.m_Text.size() + (uint32_t)text.m_Anchor;
        outcome.sum += text.HitTest(Vector2f(320, 240), cameraRect) ? 1u : 0u;
    });
    file.ReadEach<GUITexture>(ClassID_GUITexture, "GUITexture", [&](GUITexture& texture) {
        ++outcome.textures;
        texture.PostLoad(kPostLoadReadFromFileBit);
        const Rectf r = texture.GetScreenRect(cameraRect);
        outcome.sum += Bits(r.x) + Bits(r.height);
        outcome.sum += texture.HitTest(Vector2f(r.x, r.y), cameraRect) ? 1u : 0u;
        // Without a texture nothing is drawn.
        texture.RenderGUIElement(cameraRect);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace GUIElementFuzz
