#pragma once
// Simplification of traced outlines to a target vertex count, and triangulation of a set of
// outlines. Mode 1 removes the cheapest vertex at a time and never lets the polygon cut into the
// covered pixels: where a removal would cut a corner off, the two neighbours are first pushed
// outwards far enough for the new edge to pass through the removed corner. Any other mode keeps
// the farthest points (refinement from the two most distant vertices).
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/SpriteOutline.h"
#include "Runtime/Math/Vector2f.h"

// A cyclic range of vertices for the farthest-point mode.
struct OutlineSpan
{
    int start;
    int end;
    int farthest;
    int steps;
};

// Restarts from the source points; detail 0 keeps all vertices, 1 as few as allowed.
void SimplifyOutlinePath(OutlinePath& path, float detail, int mode);

void CalculateBend(OutlinePath& path, int index);
void CalculateRemovalCost(OutlinePath& path, int index);
void CalculatePushCost(OutlinePath& path, int index);
int FindCheapestOutlineVertex(const OutlinePath& path);
bool RemoveCheapestOutlineVertex(OutlinePath& path);
bool OutlineSegmentCrossesPath(const OutlinePath& path, const Vector2f& a, const Vector2f& b);

// Side codes: 1 x >= xmin, 2 x <= xmax, 4 y <= ymax, 8 y >= ymin.
bool IsInsideOutlineBoundsSide(const OutlinePath& path, const OutlineVertex& v, int side);
OutlineVertex IntersectOutlineBoundsSide(const OutlinePath& path, const OutlineVertex& inside, const OutlineVertex& outside, int side);
void ClipOutlineToBounds(OutlinePath& path, int side);
void ClipOutlineToAllBounds(OutlinePath& path);

int FindFarthestFromSegment(OutlineSpan& span, const OutlineVertexArray& points, int start, int end);
int FindFarthestVertex(const OutlineVertexArray& points, int from);
// clamp(1 - b * a / k, 0, 1) with k the detail units of the paths (0 when there are none).
float EstimateOutlineDetail(const std::vector<OutlinePath>& paths, float a, float b);

// Triangles of the outlines under the non-zero winding rule; coincident corners are shared.
// No paths: the lists stay untouched. False when the tessellator failed (lists then empty).
bool TessellateOutline(const std::vector<OutlinePath>& paths, dynamic_array<Vector2f>& vertices, dynamic_array<int>& indices);
