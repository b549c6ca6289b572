#pragma once
// The segments of a 2D edge collider: its open polyline moved into the body's frame, points that
// nearly repeat the last kept one merged away, and one two-sided Box2D edge per segment (Box2D's
// chains are one-sided). Plain geometry: no collider, body or world is involved.
#include <box2d/b2_edge_shape.h>

#include <vector>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"

// A point within this squared distance (about 0.00709) of the last kept point is dropped.
const float kEdgeChainMergeSqrDistance = 0.00005025f;

// The kept points, q = pose * (x * scale.x, y * scale.y, 0) for each point in order, merged as
// above; none at all when any q is not finite or farther than 1,000,000 from the body origin (the
// rule polygon paths follow). out holds count points; returns the number kept.
int TransformEdgePoints(const Vector2f* points, int count, const Matrix4x4f& pose, const Vector2f& scale, Vector2f* out);

// One two-sided edge between each pair of consecutive kept points; an open chain, also when the
// last point meets the first. Empty when fewer than 2 points are kept.
void CreateEdgeShapes(const Vector2f* points, int count, const Matrix4x4f& pose, const Vector2f& scale,
                      std::vector<b2EdgeShape>& edges);
