#pragma once
// Direction operations that stay well-behaved at their degenerate inputs. Angles are radians.
#include "Runtime/Math/Vector3f.h"

// Survives tiny and huge components; the zero vector gives (0, 1, 0).
Vector3f NormalizeRobust(const Vector3f& v);
// The same, and 1/|v| written to invMagnitude (0 for the zero vector).
Vector3f NormalizeRobust(const Vector3f& v, float& invMagnitude);
// A unit vector perpendicular to the unit vector n.
Vector3f OrthogonalVector(const Vector3f& n);

// Gram-Schmidt with fallbacks: a zero normal becomes (1, 0, 0), a tangent parallel to the normal
// becomes OrthogonalVector(normal), a degenerate binormal becomes Cross(normal, tangent).
void OrthoNormalize(Vector3f* normal, Vector3f* tangent);
void OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal);
// Plain Gram-Schmidt, no guards.
void OrthoNormalizeFast(Vector3f* u, Vector3f* v, Vector3f* w);

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance);
// Turns a towards b while the length moves linearly; t is not clamped.
Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t);
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadians, float maxMagnitude);
