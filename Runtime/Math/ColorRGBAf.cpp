/*
 * Expands a byte colour to floats, mapping 255 to exactly 1.
 */
#include "Runtime/Math/ColorRGBAf.h"

#include "Runtime/Math/ColorRGBA32.h"

ColorRGBAf::ColorRGBAf(const ColorRGBA32& c)
    : r(ByteToFloatChannel(c.r)), g(ByteToFloatChannel(c.g)), b(ByteToFloatChannel(c.b)), a(ByteToFloatChannel(c.a))
{
}
