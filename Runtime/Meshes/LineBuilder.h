#pragma once
// The camera-facing ribbon that line and trail renderers draw: two vertices per point in the
// camera's space, offset across the line by half the interpolated width, coloured from a start and
// an end colour or from a five-colour table, written as a triangle strip.
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Vector3f.h"

// The five colours a trail fades through, oldest point last; stored as "m_Color[0]" .. "m_Color[4]".
struct TrailGradient
{
    static constexpr int kColorCount = 5;
    static const char* GetTypeString() { return "Gradient"; }

    ColorRGBA32 colors[kColorCount];

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kColorCount] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]",
                                                        "m_Color[4]"};
        for (int i = 0; i < kColorCount; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

// One ribbon vertex: camera-space position, colour, uv (24 bytes, channels position, colour, uv0).
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LineVertex) == 24, "ribbon vertices are 24 bytes");

struct LineParameters
{
    static const char* GetTypeString() { return "LineParameters"; }
    LineParameters() { cameraMatrix.SetIdentity(); }

    // Working state, set before each build.
    LineVertex* outVertices = nullptr;
    MinMaxAABB* outBounds = nullptr;
    // When set, colours come from the table and the two colours below are ignored.
    const TrailGradient* gradient = nullptr;
    ColorRGBA32 startColor{0, 0, 0, 0};
    ColorRGBA32 endColor{0, 0, 0, 0};
    Matrix4x4f cameraMatrix;
    // Full widths at the first and the last point.
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", 0x800);
        transfer.Transfer(endWidth, "endWidth", 0x800);
        transfer.Transfer(startColor, "m_StartColor", 0x800);
        transfer.Transfer(endColor, "m_EndColor", 0x800);
    }
};

// Writes 2 x count vertices to params.outVertices and grows params.outBounds by every point;
// count must be at least 2. Non-finite widths count as 0.
void BuildLineStripVertices(const LineParameters& params, const Vector3f* points, int32_t count);

// The colour at t (0..1) of the five-colour table, as the strip builder computes it.
ColorRGBA32 EvaluateTrailGradient(const TrailGradient& gradient, float t);
