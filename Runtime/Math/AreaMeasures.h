#pragma once
// Areas of triangles and boxes, plain or after a simple projection, for sizing on screen.
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

// Sign follows the winding: counter-clockwise in a y-up frame is negative.
float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c);
float SignedTriangleArea2D(const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Sum of the projected (x, y) areas of the six faces of a box given by its corners in bit-pattern order.
float ProjectedBoxArea(const Vector3f corners[8]);
float CalculateTriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
// Each point scaled by c / (|p| * a + b) in x and y.
float ProjectedTriangleAreaScaled(const Vector3f points[3], float a, float b, float c);
float ProjectedBoxAreaScaled(const Vector3f corners[8], float a, float b, float c);
// Perspective scaling of a camera with the field of view in degrees and a screen size.
float ProjectedTriangleAreaPerspective(const Vector3f points[3], float fov, float zNear, float zFar, float screenSize);
float ProjectedBoxAreaPerspective(const Vector3f corners[8], float fov, float zNear, float zFar, float screenSize);
// Triangle area weighted by how squarely it faces the viewer and by its distance; 0 for a viewer at
// the centroid or a degenerate triangle.
float TriangleViewArea(const Vector3f triangle[3], float fov, float factorB, float factorC, const Vector3f& viewer);
