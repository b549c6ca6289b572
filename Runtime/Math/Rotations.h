#pragma once
// Conversions between quaternions, rotation matrices and Euler angles, and the rotation builders.
// Angles are radians. Euler (x, y, z) means Ry(y) * Rx(x) * Rz(z): first about z, then x, then y.
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

// No normalisation of q.
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m);
// The same 3x3, translation 0, bottom row (0, 0, 0, 1).
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& m);

// m must be a pure rotation; the result is normalised.
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf MatrixToQuaternion(const Matrix4x4f& m);

// Along the shorter great arc; t is not clamped.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
float AngularDistance(const Quaternionf& q1, const Quaternionf& q2);
Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle);

Quaternionf EulerToQuaternion(const Vector3f& euler);
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& m);
// False in the two gimbal-lock cases, where z is 0 and y carries the combined turn.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& euler);
// Angles in [0, 2pi), except within 0.0001 of the ends.
Vector3f QuaternionToEuler(const Quaternionf& q);
float MakePositive(float angle);

// Maps local +z onto view and keeps local +y as close to up as possible. False for a zero view or a
// view parallel to up (out becomes the identity), or a result that is not orthonormal (out untouched).
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* m);
// On false the quaternion is not written.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* q);

// The rotation taking the unit vector from onto the unit vector to; no guards.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& m);
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// Identity when either vector is shorter than Vector3f::epsilon; both normalised otherwise.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
