/*
 * Packs a float colour into bytes, clamping and rounding each channel independently.
 */
#include "Runtime/Math/ColorRGBA32.h"

#include "Runtime/Math/ColorRGBAf.h"

ColorRGBA32::ColorRGBA32(const ColorRGBAf& c)
    : r(FloatChannelToByte(c.r)), g(FloatChannelToByte(c.g)), b(FloatChannelToByte(c.b)), a(FloatChannelToByte(c.a))
{
}
