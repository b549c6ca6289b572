#pragma once
// Key-level edits of the float, Vector3f and quaternion curves: interpolated keys, smoothed and loop
// tangents, moving keys, merging one float curve into a component of a transform curve and splitting
// it back, quaternion sign continuity and cutting a key range out of a curve.
#include "Runtime/Math/AnimationCurve.h"

// A key at time t on the segment a-b, with equal in- and out-slopes; stepped components keep a's value.
template<class T>
KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float t);

// Slopes of key index from its neighbours' secants, weighted by weight (-1 .. 1).
template<class T>
void SmoothTangents(AnimationCurveTpl<T>& curve, int index, float weight);
// As the inner case of SmoothTangents with wrapping neighbours (the last key repeats the first).
template<class T>
void SmoothLoopTangent(AnimationCurveTpl<T>& curve, int index, float weight);

// Adds {time, value} and smooths it and its neighbours; -1 when a key exists at that time.
int AddKeySmoothed(AnimationCurve& curve, float time, float value);
// Moves key index to key.time (its old time when that lands on another key); the new index.
int MoveKey(AnimationCurve& curve, int index, const Keyframe& key);

// Signs chosen so neighbouring keys lie within 90 degrees of each other, then smoothed tangents.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);
void FixLoopKeyContinuity(AnimationCurveQuat& curve);

// Merges a float curve into component (0..3 / 0..2) of a rotation or vector curve, adding keys where
// either curve has one.
void SetQuaternionCurveComponent(const AnimationCurve& source, int component, AnimationCurveQuat& curve);
void SetVector3CurveComponent(const AnimationCurve& source, int component, AnimationCurveVec3& curve);
// One float curve per component, each with the source's keys and infinity modes.
void ExpandQuaternionCurve(const AnimationCurveQuat& curve, AnimationCurve* components[4]);
void ExpandVector3Curve(const AnimationCurveVec3& curve, AnimationCurve* components[3]);

// The keys of [start, end] (end keys interpolated), times reduced by start; false for fewer than two
// keys or a clamped range shorter than 0.001.
template<class T>
bool ExtractKeyRange(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& out, float start, float end);
// A copy of the first key's value at loopTime, with smoothed loop tangents at both ends.
template<class T>
void AddLoopFrame(AnimationCurveTpl<T>& curve, float loopTime);

// Linear slopes between keys index and index + 1 (out-slope of the first, in-slope of the second),
// or between every pair; the caches are left alone.
void LinearTangents(AnimationCurve& curve, int index);
void LinearTangents(AnimationCurve& curve);
// SmoothTangents with weight 0 on every key.
void SmoothAllTangents(AnimationCurve& curve);
// An inner key whose new time stays between its neighbours is overwritten; otherwise MoveKey's way
// by removal and insertion. The key's index afterwards.
int MoveKeyInPlace(AnimationCurve& curve, int index, const Keyframe& key);
// The Hermite segment's value at t.
template<class T>
T HermiteInterpolate(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float t);
// a's out-slope and b's in-slope so that the segment passes through pa at parameter sa and pb at sb.
template<class T>
void FitTangents(KeyframeTpl<T>& a, KeyframeTpl<T>& b, float sa, float sb, const T& pa, const T& pb);
// Quaternion continuity on four float curves x, y, z, w of one key count (any mismatch: nothing).
void EnsureQuaternionContinuity(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z, AnimationCurve& w);

// Euler curves in degrees and rotation curves, both ways.
Quaternionf EvaluateEulerCurvesToQuaternion(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z, float t);
void EulerCurvesToQuaternionCurve(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z, AnimationCurveQuat& out);
void QuaternionCurveToEulerCurves(const AnimationCurveQuat& curve, AnimationCurve& x, AnimationCurve& y, AnimationCurve& z);

class AnimationClip;
// Assigns the rotation, position, scale and float curves of source to destination.
void CopyClipCurves(AnimationClip& source, AnimationClip& destination);
// The rotation, position, scale and float curves of source between the two times, moved to start at
// 0 and clamped at both ends, appended to destination (with a loop frame when asked). Curves whose
// range there is shorter than 0.001 are left out; object curves and events are not copied.
void CopyClipRange(AnimationClip& source, AnimationClip& destination, float time1, float time2, bool addLoopFrame);
