/*
 * BuildLineStripVertices moves each point into camera space, offsets it to both sides at right
 * angles to the segment as seen from the eye, and writes the two vertices with colour and uv. The
 * colour comes from EvaluateTrailGradient or from Lerp, and ForDevice then puts it in the channel
 * order the device wants. Nothing is kept between calls.
 */
#include "Runtime/Meshes/LineBuilder.h"

#include <cmath>

#include "Runtime/Gfx/GraphicsCaps.h"

namespace
{
uint8_t ClampToByte(float value)
{
    // The negated test also sends NaN to 0, so the cast below only sees values from 0 to 1.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    return (uint8_t)(value * 255.0f + 0.5f);
}

ColorRGBA32 Lerp(const ColorRGBA32& a, const ColorRGBA32& b, float t)
{
    const float s = 1.0f - t;
    return ColorRGBA32(ClampToByte(a.r / 255.0f * s + b.r / 255.0f * t), ClampToByte(a.g / 255.0f * s + b.g / 255.0f * t),
                       ClampToByte(a.b / 255.0f * s + b.b / 255.0f * t), ClampToByte(a.a / 255.0f * s + b.a / 255.0f * t));
}

uint32_t Pack(const ColorRGBA32& c)
{
    return c.GetUInt32();
}

ColorRGBA32 Unpack(uint32_t word)
{
    return ColorRGBA32((uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16), (uint8_t)(word >> 24));
}

ColorRGBA32 ForDevice(ColorRGBA32 c)
{
    if (GetGraphicsCaps().swapVertexColorRedBlue)
        return ColorRGBA32(c.b, c.g, c.r, c.a);
    return c;
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
} // namespace

ColorRGBA32 EvaluateTrailGradient(const TrailGradient& gradient, float t)
{
    // 18 bits of t: the top two pick the pair of table colours, the next eight the fraction.
    float scaled = t * 262143.0f;
    if (!(scaled > 0.0f))
        scaled = 0.0f;
    if (scaled > 262143.0f)
        scaled = 262143.0f;
    // The largest u is 0x3FFFF, so k is at most 3 and k + 1 stays inside the table. For t = 0.5,
    // scaled is 131071.5 and u is 0x1FFFF, giving k = 1 and f = 255: almost all of colour 2.
    const uint32_t u = (uint32_t)scaled;
    const uint32_t k = u >> 16;
    const uint32_t f = (u >> 8) & 0xFF;
    const uint32_t a = Pack(gradient.colors[k]);
    const uint32_t b = Pack(gradient.colors[k + 1]);
    // Two channels are blended in one word with 8 free bits above each, and the mask removes the
    // fraction and borrow bits that spill there.
    const uint32_t redBlue = ((a & 0x00FF00FFu) + ((((b & 0x00FF00FFu) - (a & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t greenAlpha =
        ((a & 0xFF00FF00u) + (((b >> 8) & 0x00FF00FFu) - ((a >> 8) & 0x00FF00FFu)) * f) & 0xFF00FF00u;
    return Unpack(redBlue + greenAlpha);
}

void BuildLineStripVertices(const LineParameters& params, const Vector3f* points, int32_t count)
{
    if (count < 2 || params.outVertices == nullptr)
        return;
    const Matrix4x4f& m = params.cameraMatrix;
    const float startWidth = FiniteOrZero(params.startWidth), endWidth = FiniteOrZero(params.endWidth);
    LineVertex* out = params.outVertices;
    Vector3f difference(0, 0, 0);
    Vector3f current = m.MultiplyPoint3(points[0]);
    for (int32_t i = 0; i < count; ++i)
    {
        // At the last point next stays equal to current and difference keeps the previous
        // segment's value, so the ribbon ends with that segment's direction.
        Vector3f next = current;
        if (i < count - 1)
        {
            next = m.MultiplyPoint3(points[i + 1]);
            difference = current - next;
        }
        // The eye is the origin, so this is the normal of the plane through the eye and the
        // segment. A segment pointing straight at the eye has no x or y part here; k is then 0 and
        // both vertices fall on the point.
        const Vector3f s = Cross(current, difference);
        const float l = s.x * s.x + s.y * s.y;
        const float k = l != 0.0f ? 1.0f / std::sqrt(l) : 0.0f;
        const float t = (float)i / (float)(count - 1);
        const float h = (startWidth * (1.0f - t) + endWidth * t) * 0.5f;
        const float ox = s.x * k * h, oy = s.y * k * h;
        const ColorRGBA32 color = ForDevice(params.gradient != nullptr ? EvaluateTrailGradient(*params.gradient, t)
                                                                       : Lerp(params.startColor, params.endColor, t));
        out[2 * i] = LineVertex{Vector3f(current.x - ox, current.y - oy, current.z), color, t, 1.0f};
        out[2 * i + 1] = LineVertex{Vector3f(current.x + ox, current.y + oy, current.z), color, t, 0.0f};
        if (params.outBounds != nullptr)
            params.outBounds->Encapsulate(points[i]);
        current = next;
    }
    if (params.outBounds != nullptr)
        params.outBounds->Encapsulate(points[count - 1]);
}
