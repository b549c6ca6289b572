#pragma once
// Reading pixels back from the current OpenGL context, resolving the window's offscreen
// framebuffer (which may be multisampled) through a temporary one first.
#include <cstddef>
#include <cstdint>

// Reads (x, y, width, height) of the bound read framebuffer into destination with the GL pixel
// format and type, honouring the current pack row length and alignment. When offscreenFramebuffer
// (0: the player draws straight into the window) is the bound one, the rectangle is blitted into a
// temporary single-sampled framebuffer and read from there, which needs framebuffer blit.
// destinationSize is the bytes the caller owns at destination: a rectangle that would not fit, an
// empty or negative one, an unknown format or a GL error give false, and false always means that
// nothing was read.
bool ReadPixelsResolved(uint32_t offscreenFramebuffer, bool hasFramebufferBlit, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t format, uint32_t type, void* destination, size_t destinationSize);

// Bytes the rectangle occupies in client memory under the current pack row length and alignment;
// 0 for an unknown format or type pair or an empty rectangle.
uint64_t GetReadPixelsByteSize(int32_t width, int32_t height, uint32_t format, uint32_t type);
