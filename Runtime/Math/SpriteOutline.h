#pragma once
// Outline polygons traced from a sprite's alpha: threshold (and grow) the alpha into a pixel
// bitmap, turn it into a grid of pixel corners, trace each boundary of the grid with an
// 8-neighbour walk (outer boundaries and holes), reduce each boundary to a short polygon within
// half a pixel of the traced staircase, push it one unit outwards, then simplify
// (SpriteOutlineSimplify.h) and round to whole pixels.
// Coordinates are pixel corners of the input buffer: x the column, y the row in memory order.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Rectf.h"

// One bit per cell, row-major: cell (x, y) is bit y * width + x, bit i in word i / 32.
struct OutlineBitmap
{
    int width = 0;
    int height = 0;
    dynamic_array<uint32_t> bits;
    int bitCount = 0;
    int wordCount = 0;

    // False (and an empty bitmap) for a size whose bit count does not fit an int.
    bool Resize(int inWidth, int inHeight);
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool Get(int x, int y) const
    {
        const uint32_t i = (uint32_t)(y * width + x);
        return (bits[i >> 5] >> (i & 31)) & 1u;
    }
    void Set(int x, int y)
    {
        const uint32_t i = (uint32_t)(y * width + x);
        bits[i >> 5] |= 1u << (i & 31);
    }
    void Clear(int x, int y)
    {
        const uint32_t i = (uint32_t)(y * width + x);
        bits[i >> 5] &= ~(1u << (i & 31));
    }
    void Toggle(int x, int y)
    {
        const uint32_t i = (uint32_t)(y * width + x);
        bits[i >> 5] ^= 1u << (i & 31);
    }
    // Index of the first set bit, or -1.
    int FindFirstSet() const;
};

struct OutlineVertex
{
    float x, y;
    float nx, ny;          // unit normal away from the covered pixels, or (0, 0)
    int bend;              // +1 / -1, written by the simplifier
    float accumulatedCost; // costs of neighbours removed next to this vertex
    float cost;            // removal cost; -1 while the vertex may not be removed
    float pushDistance;    // how far the neighbours move when this vertex goes
};
static_assert(sizeof(OutlineVertex) == 32, "the tessellator reads positions with a 32-byte stride");

OutlineVertex MakeOutlineVertex(float x, float y);

enum OutlineKind
{
    kOutlineOuter = '+',
    kOutlineHole = '-',
};

typedef dynamic_array<OutlineVertex> OutlineVertexArray;

struct OutlinePath
{
    OutlineVertexArray points; // the current polygon
    int width = 0;             // of the traced image
    int height = 0;
    int kind = kOutlineOuter;
    float area = 0.0f;         // |shoelace sum| of the traced boundary (twice the area)
    float xmin = 0.0f, ymin = 0.0f, xmax = 0.0f, ymax = 0.0f; // clamped to the image
    OutlineVertexArray sourcePoints; // the reduced polygon; simplification restarts from it
    dynamic_array<int> workList;     // vertices the simplifier re-evaluates
};

struct OutlineTracer
{
    std::vector<OutlinePath> paths; // in tracing order
    OutlineBitmap referenceGrid;    // the corner grid as built
    OutlineBitmap workingGrid;      // the same grid, consumed by tracing
};

// Traces pixels (RGBA32, alpha in byte 3) into tracer.paths. detail < 0 picks one from the
// shapes; extrude 1...32 grows the covered pixels; offset pushes vertices outwards; mode 1 is the
// least-cost simplifier. False (paths empty, error logged) for unusable arguments.
bool GenerateOutline(OutlineTracer& tracer, const uint8_t* pixels, int width, int height, float detail,
                     uint8_t alphaThreshold, bool keepHoles, int extrude, float offset, int mode);

// The (width + 1) x (height + 1) corner grid of the pixels whose alpha exceeds the threshold.
bool BuildOutlineBitmap(const uint8_t* pixels, int width, int height, uint8_t alphaThreshold, int extrude, OutlineBitmap& grid);
// Sets every pixel within city-block distance extrude of a set one. False for an empty size.
bool DilateOutlineBitmap(OutlineBitmap& bitmap, int extrude);
// Distance of every pixel to the nearest set one (width + height where none is set).
bool CalculateCityBlockDistances(const OutlineBitmap& bitmap, uint32_t* distances);

// Traces the next boundary of the working grid into contour; false when none is left.
bool TraceNextContour(OutlineTracer& tracer, OutlineVertexArray& contour, int& kind, float& area);
// The walk's next point after current, coming from previous; (-1, -1) and false when none.
bool FindNextBoundaryPoint(const OutlineBitmap& grid, int prevX, int prevY, int curX, int curY, int& nextX, int& nextY);
// Toggles the region inside contour and clears the contour's own points.
bool FillTracedContour(OutlineBitmap& grid, const OutlineVertexArray& contour);

void CreateOutlinePath(const OutlineVertexArray& contour, int width, int height, int kind, float area, float offset, OutlinePath& path);
bool ReduceTracedContour(OutlineVertexArray& points, float offset);
void ReduceByChords(const OutlineVertexArray& points, dynamic_array<int>& kept, int start, int end);
void CalculateOutlineVertexNormal(OutlineVertexArray& points, int index);
void CalculateOutlinePathBounds(OutlinePath& path);
bool CalculateOutlineBounds(const std::vector<OutlinePath>& paths, Rectf& bounds);

// Direction code 0...7 of a step, -1 for a zero step.
int OutlineDirectionCode(int dx, int dy);
// The sum the automatic detail divides by: 2 per hole, vertex count - 2 per outer boundary.
int CountOutlineDetailUnits(const std::vector<OutlinePath>& paths);
