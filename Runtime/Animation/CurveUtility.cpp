/*
 * Works on the keys of scalar, vector and rotation curves through one set of templates that treat
 * a value as a row of float components. Slopes come either from secants between neighbouring keys
 * or from the cubic Hermite form, where a slope is multiplied by the segment length before it is
 * blended. Rotation curves get an extra pass that picks between q and -q, and slopes must be
 * rebuilt or negated along with the values. Keys written through GetKey or GetContainer bypass the
 * curve's own bookkeeping, so such edits are followed by InvalidateCache; LinearTangents leaves
 * that to its caller.
 */
#include "Runtime/Animation/CurveUtility.h"

#include "Runtime/Math/Rotations.h"

#include <cmath>
#include <limits>

namespace
{
// Marks a stepped tangent. It is recognised by exact comparison, so only positive infinity counts,
// and a slope computed for an ordinary segment must stay finite.
constexpr float kSteppedSlope = std::numeric_limits<float>::infinity();

// Uniform access to a value's floats by index, so each algorithm is written once. The primary
// template has no definition: using a value type without a specialisation fails to compile. An
// index past the end is not caught and lands on the last component.
template<class T>
struct Components;
template<>
struct Components<float>
{
    static constexpr int kCount = 1;
    static float& At(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};
template<>
struct Components<Vector3f>
{
    static constexpr int kCount = 3;
    static float& At(Vector3f& v, int c) { return c == 0 ? v.x : (c == 1 ? v.y : v.z); }
    static float Get(const Vector3f& v, int c) { return c == 0 ? v.x : (c == 1 ? v.y : v.z); }
};
template<>
struct Components<Quaternionf>
{
    static constexpr int kCount = 4;
    static float& At(Quaternionf& v, int c) { return c == 0 ? v.x : (c == 1 ? v.y : (c == 2 ? v.z : v.w)); }
    static float Get(const Quaternionf& v, int c) { return c == 0 ? v.x : (c == 1 ? v.y : (c == 2 ? v.z : v.w)); }
};

// Writes each component explicitly, so the result does not depend on what T's default constructor
// does.
template<class T>
T Zero()
{
    T value;
    for (int c = 0; c < Components<T>::kCount; ++c)
        Components<T>::At(value, c) = 0.0f;
    return value;
}

// A key with zero slopes on both sides, used as a placeholder to be filled in later and as the
// held end value outside a segment.
template<class T>
KeyframeTpl<T> FlatKey(float time, const T& value)
{
    KeyframeTpl<T> key;
    key.time = time;
    key.value = value;
    key.inSlope = Zero<T>();
    key.outSlope = Zero<T>();
    return key;
}

// Secant slope from key a to key b per component; 0 when the keys are closer than 0.00001 in time.
template<class T>
float Secant(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, int c)
{
    // Equal times would divide by zero, so a near-zero gap yields a flat slope instead of an
    // infinite one that would read as stepped.
    const float dt = b.time - a.time;
    if (std::fabs(dt) <= 0.00001f)
        return 0.0f;
    return (Components<T>::Get(b.value, c) - Components<T>::Get(a.value, c)) / dt;
}

// Equal slopes on both sides make the curve pass through the key without a corner.
template<class T>
void SetBothSlopes(KeyframeTpl<T>& key, int c, float slope)
{
    Components<T>::At(key.inSlope, c) = slope;
    Components<T>::At(key.outSlope, c) = slope;
}

// Blends the two secants: weight 0 averages them, 1 takes only the previous one, -1 only the next.
// With secants 2 and 4, weight 0 gives 3 and weight 0.5 gives 0.75 * 2 + 0.25 * 4 = 2.5. The
// neighbours are passed in so that loop handling can wrap them; the caller invalidates the cache.
template<class T>
void SmoothInner(AnimationCurveTpl<T>& curve, int index, int before, int after, float weight)
{
    KeyframeTpl<T>& key = curve.GetKey(index);
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        const float previous = Secant(curve.GetKey(before), key, c);
        const float next = Secant(key, curve.GetKey(after), c);
        SetBothSlopes(key, c, (1.0f + weight) * 0.5f * previous + (1.0f - weight) * 0.5f * next);
    }
}

// The value and slopes of the float curve at time t, for one component of a merged key.
void SampleForMerge(const AnimationCurve& curve, float t, int& hint, float& value, float& inSlope, float& outSlope)
{
    const int count = curve.GetKeyCount();
    value = inSlope = outSlope = 0.0f;
    if (count == 0)
        return;
    // A single key has no segment to search, so it acts as a constant with zero slopes.
    if (count == 1)
    {
        value = curve.GetKey(0).value;
        return;
    }
    // The hint is kept by the caller between calls; the merge asks for ascending times, so the
    // search can start from the last segment found.
    hint = curve.FindIndexCached(hint, t);
    const Keyframe& a = curve.GetKey(hint);
    const Keyframe& b = curve.GetKey(hint + 1);
    // A source key at this time is copied whole, because InterpolateKey returns equal in- and
    // out-slopes and would lose a corner or a one-sided step.
    const Keyframe* exact = std::fabs(a.time - t) <= 0.000002f ? &a : (std::fabs(b.time - t) <= 0.000002f ? &b : nullptr);
    const Keyframe key = exact != nullptr ? *exact : InterpolateKey(a, b, t);
    value = key.value;
    inSlope = key.inSlope;
    outSlope = key.outSlope;
}

// Merges in two passes: first the target gains a key at every source time it lacks, then the
// component is resampled from the source at all target keys. With target keys at 0 and 1 and a
// source key at 0.5, the target gets a third key at 0.5 whose other components are interpolated
// from the target itself.
template<class T>
void SetCurveComponent(const AnimationCurve& source, int component, AnimationCurveTpl<T>& curve)
{
    // The curve has one pair of infinity modes for all its components, so the modes of component 0
    // decide and those of the others are ignored.
    if (component == 0)
    {
        curve.SetPreInfinity(source.GetPreInfinity());
        curve.SetPostInfinity(source.GetPostInfinity());
    }
    if (curve.GetKeyCount() != 0)
    {
        int hint = -1;
        for (int k = 0; k < source.GetKeyCount(); ++k)
        {
            const float t = source.GetKey(k).time;
            if (curve.GetKeyCount() < 2)
            {
                // One key makes no segment to interpolate in, so its value and slopes are repeated
                // at the new time.
                KeyframeTpl<T> copy = curve.GetKey(0);
                copy.time = t;
                curve.AddKey(copy);
                continue;
            }
            hint = curve.FindIndexCached(hint, t);
            const KeyframeTpl<T> a = curve.GetKey(hint);
            const KeyframeTpl<T> b = curve.GetKey(hint + 1);
            // The tolerance matches the one in SampleForMerge, so a target key skipped here still
            // receives the source key's exact value and slopes in the second pass.
            if (std::fabs(a.time - t) <= 0.000002f || std::fabs(b.time - t) <= 0.000002f)
                continue;
            // Inside a segment the new key carries the curve's own value and slope there, so
            // splitting leaves the shape of the other components unchanged up to rounding.
            curve.AddKey(InterpolateKey(a, b, t));
        }
        int sourceHint = -1;
        for (int k = 0; k < curve.GetKeyCount(); ++k)
        {
            KeyframeTpl<T>& key = curve.GetKey(k);
            float value, inSlope, outSlope;
            SampleForMerge(source, key.time, sourceHint, value, inSlope, outSlope);
            Components<T>::At(key.value, component) = value;
            Components<T>::At(key.inSlope, component) = inSlope;
            Components<T>::At(key.outSlope, component) = outSlope;
        }
    }
    else
    {
        // An empty target takes over the source's key times directly. The other components start
        // at zero with zero slopes and stay so until their own curves are merged.
        typename AnimationCurveTpl<T>::KeyframeContainer& keys = curve.GetContainer();
        keys.resize_initialized((size_t)source.GetKeyCount(), FlatKey(0.0f, Zero<T>()));
        for (int k = 0; k < source.GetKeyCount(); ++k)
        {
            const Keyframe& from = source.GetKey(k);
            keys[k].time = from.time;
            Components<T>::At(keys[k].value, component) = from.value;
            Components<T>::At(keys[k].inSlope, component) = from.inSlope;
            Components<T>::At(keys[k].outSlope, component) = from.outSlope;
        }
    }
    curve.InvalidateCache();
}

// The array must hold one distinct curve per component; their previous keys are replaced.
template<class T>
void ExpandCurve(const AnimationCurveTpl<T>& curve, AnimationCurve** components)
{
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        AnimationCurve& out = *components[c];
        AnimationCurve::KeyframeContainer& keys = out.GetContainer();
        // The new keys hold no defined contents, so the loop below has to write the time, the
        // value and both slopes of each one.
        keys.resize_uninitialized((size_t)curve.GetKeyCount());
        for (int k = 0; k < curve.GetKeyCount(); ++k)
        {
            const KeyframeTpl<T>& key = curve.GetKey(k);
            keys[k].time = key.time;
            keys[k].value = Components<T>::Get(key.value, c);
            keys[k].inSlope = Components<T>::Get(key.inSlope, c);
            keys[k].outSlope = Components<T>::Get(key.outSlope, c);
        }
        out.SetPreInfinity(curve.GetPreInfinity());
        out.SetPostInfinity(curve.GetPostInfinity());
        out.InvalidateCache();
    }
}

// The key at or before the bound, or the one after it, whichever is nearer (the earlier on a tie).
template<class T>
int NearestKey(const AnimationCurveTpl<T>& curve, float t)
{
    // Binary search for the first key whose time is not before t; it relies on keys sorted by
    // time.
    int lo = 0, hi = curve.GetKeyCount();
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (curve.GetKey(mid).time < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Past the last key the last one is nearest. An empty curve ends here too and gives -1.
    if (lo >= curve.GetKeyCount())
        return curve.GetKeyCount() - 1;
    if (lo == 0)
        return 0;
    return std::fabs(curve.GetKey(lo - 1).time - t) <= std::fabs(curve.GetKey(lo).time - t) ? lo - 1 : lo;
}

// Weights of the two values (h00, h01) and of the two length-scaled slopes (h10, h11) at parameter
// s. At s = 0.5 they are 0.5, 0.5, 0.125 and -0.125. Doubles limit the rounding error when
// FitTangents divides by them.
struct HermiteBasis
{
    double h00, h10, h01, h11;
    explicit HermiteBasis(double s)
        : h00(2 * s * s * s - 3 * s * s + 1), h10(s * s * s - 2 * s * s + s), h01(-2 * s * s * s + 3 * s * s),
          h11(s * s * s - s * s)
    {
    }
};

// q and -q are the same rotation, so this changes only the path that component-wise interpolation
// takes to neighbouring keys.
Quaternionf Negated(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }

// Needs at least two keys, since it reads both ends of the segment; -1 means there is no search
// hint.
template<class T>
KeyframeTpl<T> KeyAt(const AnimationCurveTpl<T>& curve, float t)
{
    const int segment = curve.FindIndexCached(-1, t);
    return InterpolateKey(curve.GetKey(segment), curve.GetKey(segment + 1), t);
}
} // namespace

// Evaluates the cubic and its derivative per component. For keys (0, 0) and (2, 4) with slopes 2,
// t = 1 gives s = 0.5 and scaled slopes of 4, hence value 0.5 + 2 - 0.5 = 2 and slope (-1 + 6 - 1)
// / 2 = 2.
template<class T>
KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float t)
{
    const float dt = b.time - a.time;
    const float s = (t - a.time) / dt;
    // Outside the segment the nearer end value is held with zero slopes rather than extending the
    // cubic; the small margin keeps rounding at the ends from triggering this.
    if (s < -0.00001f)
        return FlatKey(t, a.value);
    if (s > 1.00001f)
        return FlatKey(t, b.value);
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f, h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2, h11 = s3 - s2;
    KeyframeTpl<T> key;
    key.time = t;
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        const float va = Components<T>::Get(a.value, c), vb = Components<T>::Get(b.value, c);
        const float outA = Components<T>::Get(a.outSlope, c), inB = Components<T>::Get(b.inSlope, c);
        float value, slope;
        // A step on either facing side holds the whole segment at a's value. Handing on the
        // infinite slope keeps both halves stepped when the new key is inserted. The test is per
        // component, so one component may step while another is smooth.
        if (outA == kSteppedSlope || inB == kSteppedSlope)
        {
            value = va;
            slope = kSteppedSlope;
        }
        else
        {
            const float ma = outA * dt, mb = inB * dt;
            value = h00 * va + h10 * ma + h01 * vb + h11 * mb;
            // Derivative with respect to s, not time, hence the division by dt that follows.
            const float d = (6.0f * s2 - 6.0f * s) * va + (3.0f * s2 - 4.0f * s + 1.0f) * ma + (-6.0f * s2 + 6.0f * s) * vb +
                            (3.0f * s2 - 2.0f * s) * mb;
            // For a vanishingly short segment a large but finite slope is used, so the key is not
            // mistaken for a stepped one.
            slope = dt > 1.7453293e-7f ? d / dt : 5729578.0f;
        }
        Components<T>::At(key.value, c) = value;
        SetBothSlopes(key, c, slope);
    }
    return key;
}

template<class T>
void SmoothTangents(AnimationCurveTpl<T>& curve, int index, float weight)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    KeyframeTpl<T>& key = curve.GetKey(index);
    // An end key has just one adjacent segment; both its slopes take that segment's secant and
    // weight plays no part.
    if (index == 0 || index == count - 1)
    {
        const int a = index == 0 ? 0 : count - 2;
        for (int c = 0; c < Components<T>::kCount; ++c)
        {
            const KeyframeTpl<T>& from = curve.GetKey(a);
            const KeyframeTpl<T>& to = curve.GetKey(a + 1);
            SetBothSlopes(key, c, (Components<T>::Get(to.value, c) - Components<T>::Get(from.value, c)) / (to.time - from.time));
        }
    }
    else
        SmoothInner(curve, index, index - 1, index + 1, weight);
    curve.InvalidateCache();
}

template<class T>
void SmoothLoopTangent(AnimationCurveTpl<T>& curve, int index, float weight)
{
    const int count = curve.GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;
    // The last key repeats the first, so wrapping skips the duplicate. With four keys, indices 0
    // and 3 both use keys 2 and 1 as their neighbours.
    const int before = index == 0 ? count - 2 : index - 1;
    const int after = index == count - 1 ? 1 % count : index + 1;
    SmoothInner(curve, index, before, after, weight);
    curve.InvalidateCache();
}

int AddKeySmoothed(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(FlatKey(time, value));
    if (index < 0)
        return -1;
    // The keys on either side must be smoothed again because their secants now end at the new key.
    // A lone key keeps its zero slopes, as SmoothTangents does nothing below two keys.
    if (index > 0)
        SmoothTangents(curve, index - 1, 0.0f);
    SmoothTangents(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        SmoothTangents(curve, index + 1, 0.0f);
    return index;
}

int MoveKey(AnimationCurve& curve, int index, const Keyframe& key)
{
    // Must be read before the removal, after which the index refers to another key.
    const float oldTime = curve.GetKey(index).time;
    curve.RemoveKeys(index, index + 1);
    Keyframe moved = key;
    const int count = curve.GetKeyCount();
    if (count > 0)
    {
        // With the moved key taken out, the keys around the target time and the last key are
        // tested for a collision within 0.00001. On a hit the key returns to its old time, which
        // was just vacated, but keeps the new value and slopes. With keys at 0, 1 and 2, moving
        // the middle one to 2.000001 puts it back at 1.
        const int i = curve.FindIndex(key.time);
        auto near = [&](int k) {
            k = k < 0 ? 0 : (k > count - 1 ? count - 1 : k);
            return std::fabs(curve.GetKey(k).time - key.time) <= 0.00001f;
        };
        if ((i > 0 && near(i - 1)) || near(i) || (i + 1 < count && near(i + 1)) || near(count - 1))
            moved.time = oldTime;
    }
    return curve.AddKey(moved);
}

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    // Starting from the last key aligns the first key with the end of the curve, which suits
    // loops; after that each key is compared with its predecessor as already corrected.
    Quaternionf reference = curve.GetKey(count - 1).value;
    for (int k = 0; k < count; ++k)
    {
        Quaternionf& q = curve.GetKey(k).value;
        if (Dot(reference, q) < 0.0f)
            q = Negated(q);
        reference = q;
    }
    // Flipping a value leaves its slopes with the old sign, so all slopes are rebuilt. This
    // replaces any custom or stepped tangents.
    for (int k = 0; k < count; ++k)
        SmoothTangents(curve, k, 0.0f);
}

// Changes only the last key: its sign is matched to the key before it, and its slopes are then
// recomputed with wrapping neighbours.
void FixLoopKeyContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    const Quaternionf& before = curve.GetKey(count - 2).value;
    Quaternionf& last = curve.GetKey(count - 1).value;
    if (Dot(before, last) < 0.0f)
        last = Negated(last);
    SmoothLoopTangent(curve, count - 1, 0.0f);
}

void SetQuaternionCurveComponent(const AnimationCurve& source, int component, AnimationCurveQuat& curve)
{
    SetCurveComponent(source, component, curve);
}

void SetVector3CurveComponent(const AnimationCurve& source, int component, AnimationCurveVec3& curve)
{
    SetCurveComponent(source, component, curve);
}

void ExpandQuaternionCurve(const AnimationCurveQuat& curve, AnimationCurve* components[4])
{
    ExpandCurve(curve, components);
}

void ExpandVector3Curve(const AnimationCurveVec3& curve, AnimationCurve* components[3])
{
    ExpandCurve(curve, components);
}

template<class T>
bool ExtractKeyRange(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& out, float start, float end)
{
    if (source.GetKeyCount() < 2)
        return false;
    const float first = source.GetKey(0).time, last = source.GetKey(source.GetKeyCount() - 1).time;
    const float a = std::fmin(std::fmax(start, first), last);
    const float b = std::fmin(std::fmax(end, first), last);
    if (std::fabs(b - a) < 0.001f)
        return false;
    // iStart becomes the first key copied after the start key, and iEnd the exclusive end of the
    // copied keys. For keys at 0, 1, 2, 3 and the range 0.5 to 2.4, the nearest keys 0 and 2 lie
    // before their bounds and both move up one, so keys 1 and 2 are copied between the
    // interpolated ends, giving times 0, 0.5, 1.5 and 1.9.
    int iStart = NearestKey(source, a);
    int iEnd = NearestKey(source, b);

    KeyframeTpl<T> startKey;
    // A key within 0.001 of the bound is taken as it is, which keeps its separate slopes and
    // avoids two keys almost on top of each other. Advancing iStart stops it from being copied
    // twice.
    if (std::fabs(a - source.GetKey(iStart).time) < 0.001f)
        startKey = source.GetKey(iStart++);
    else
    {
        startKey = KeyAt(source, a);
        if (a > source.GetKey(iStart).time)
            ++iStart;
    }
    KeyframeTpl<T> endKey;
    if (std::fabs(b - source.GetKey(iEnd).time) < 0.001f)
        endKey = source.GetKey(iEnd);
    else
    {
        endKey = KeyAt(source, b);
        if (b > source.GetKey(iEnd).time)
            ++iEnd;
    }

    // The result is collected apart from both curves and source is not read after Assign, so out
    // may be the same curve as source.
    dynamic_array<KeyframeTpl<T>> keys(kMemDynamicArray);
    keys.reserve((size_t)std::max(iEnd - iStart + 3, 3));
    keys.push_back(startKey);
    for (int k = iStart; k < iEnd; ++k)
        keys.push_back(source.GetKey(k));
    keys.push_back(endKey);
    // The requested start is subtracted, not the clamped one, so a gap before the first key
    // survives: start -1 with a first key at 0 puts that key at 1.
    for (KeyframeTpl<T>& key : keys)
        key.time -= start;
    out.Assign(keys.begin(), keys.end());
    return true;
}

// The copy is expected to become the last key, since the tangents are then set at index 0 and at
// the last index; loopTime therefore has to lie after the existing keys.
template<class T>
void AddLoopFrame(AnimationCurveTpl<T>& curve, float loopTime)
{
    if (curve.GetKeyCount() < 2)
        return;
    KeyframeTpl<T> key = curve.GetKey(0);
    key.time = loopTime;
    key.inSlope = key.outSlope;
    curve.AddKey(key);
    SmoothLoopTangent(curve, 0, 0.0f);
    SmoothLoopTangent(curve, curve.GetKeyCount() - 1, 0.0f);
}

// Only the two slopes facing the segment change, so straight and curved segments can meet at a
// key. Keys (0, 0) and (2, 4) give -4 / -2 = 2 for both.
void LinearTangents(AnimationCurve& curve, int index)
{
    if (curve.GetKeyCount() < 2 || index < 0 || index + 1 >= curve.GetKeyCount())
        return;
    Keyframe& a = curve.GetKey(index);
    Keyframe& b = curve.GetKey(index + 1);
    const float slope = (a.value - b.value) / (a.time - b.time);
    a.outSlope = slope;
    b.inSlope = slope;
}

void LinearTangents(AnimationCurve& curve)
{
    for (int i = 0; i + 1 < curve.GetKeyCount(); ++i)
        LinearTangents(curve, i);
}

// The order of the keys does not matter, because smoothing reads only times and values and writes
// only slopes.
void SmoothAllTangents(AnimationCurve& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        SmoothTangents(curve, i, 0.0f);
}

int MoveKeyInPlace(AnimationCurve& curve, int index, const Keyframe& key)
{
    const int count = curve.GetKeyCount();
    // The strict comparisons guarantee that the key order is unchanged, so overwriting is enough.
    // First and last keys always take the removal path, even when their order would not change.
    if (index > 0 && index + 1 < count && curve.GetKey(index - 1).time < key.time && key.time < curve.GetKey(index + 1).time)
    {
        curve.GetKey(index) = key;
        curve.InvalidateCache();
        return index;
    }
    curve.RemoveKeys(index, index + 1);
    return curve.AddKey(key);
}

// Has no stepped branch, unlike InterpolateKey, so the facing slopes must be finite. A zero-length
// segment gives a's value, and t is not clamped, so the cubic continues beyond the keys.
template<class T>
T HermiteInterpolate(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float t)
{
    const double dt = (double)b.time - a.time;
    const double s = dt != 0.0 ? (t - a.time) / dt : 0.0;
    const HermiteBasis h(s);
    T value = Zero<T>();
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        const double ma = dt != 0.0 ? Components<T>::Get(a.outSlope, c) * dt : 0.0;
        const double mb = dt != 0.0 ? Components<T>::Get(b.inSlope, c) * dt : 0.0;
        Components<T>::At(value, c) = (float)(h.h00 * Components<T>::Get(a.value, c) + h.h10 * ma +
                                              h.h01 * Components<T>::Get(b.value, c) + h.h11 * mb);
    }
    return value;
}

// Solves two linear equations per component for the two scaled slopes. The parameters must differ
// and must not be 0 or 1, where h11 is zero. For values 0 and 1 over a length of 1, with points
// 1/3 and 2/3 at the same parameters, ma = (-1 - 0.5) / (-2 + 0.5) = 1 and mb = 1: a straight
// line.
template<class T>
void FitTangents(KeyframeTpl<T>& a, KeyframeTpl<T>& b, float sa, float sb, const T& pa, const T& pb)
{
    const double dt = (double)b.time - a.time;
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        if (std::fabs(dt) < 1.1920929e-7)
        {
            Components<T>::At(a.outSlope, c) = 0.0f;
            Components<T>::At(b.inSlope, c) = 0.0f;
            continue;
        }
        const HermiteBasis ha(sa), hb(sb);
        const double va = Components<T>::Get(a.value, c), vb = Components<T>::Get(b.value, c);
        // What remains of each target point once the share of the two fixed end values is removed;
        // the slopes have to supply this rest.
        const double ra = Components<T>::Get(pa, c) - ha.h00 * va - ha.h01 * vb;
        const double rb = Components<T>::Get(pb, c) - hb.h00 * va - hb.h01 * vb;
        // Dividing each equation by its h11 and subtracting cancels mb; the next line puts ma back
        // into the first equation.
        const double ma = (ra / ha.h11 - rb / hb.h11) / (ha.h10 / ha.h11 - hb.h10 / hb.h11);
        const double mb = (ra - ha.h10 * ma) / ha.h11;
        Components<T>::At(a.outSlope, c) = (float)(ma / dt);
        Components<T>::At(b.inSlope, c) = (float)(mb / dt);
    }
}

void EnsureQuaternionContinuity(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z, AnimationCurve& w)
{
    const int count = x.GetKeyCount();
    if (count == 0 || y.GetKeyCount() != count || z.GetKeyCount() != count || w.GetKeyCount() != count)
        return;
    // Key k of the four curves is read as one quaternion. Only the counts are compared, so the
    // caller must ensure that the key times match as well.
    AnimationCurve* curves[4] = {&x, &y, &z, &w};
    auto at = [&](int k) { return Quaternionf(x.GetKey(k).value, y.GetKey(k).value, z.GetKey(k).value, w.GetKey(k).value); };
    Quaternionf reference = at(count - 1);
    for (int k = 0; k < count; ++k)
    {
        Quaternionf q = at(k);
        if (Dot(reference, q) < 0.0f)
        {
            q = Negated(q);
            // All four components have to flip together, or the key would become a different
            // rotation.
            for (int c = 0; c < 4; ++c)
                curves[c]->GetKey(k).value = -curves[c]->GetKey(k).value;
        }
        reference = q;
    }
    for (AnimationCurve* curve : curves)
        SmoothAllTangents(*curve);
}

Quaternionf EvaluateEulerCurvesToQuaternion(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z, float t)
{
    const Vector3f euler(x.Evaluate(t), y.Evaluate(t), z.Evaluate(t));
    // Converts degrees to radians before building the quaternion; 90 becomes about 1.5708.
    return EulerToQuaternion(euler * 0.017453294f);
}

void EulerCurvesToQuaternionCurve(AnimationCurve& x, AnimationCurve& y, AnimationCurve& z, AnimationCurveQuat& out)
{
    out.GetContainer().clear();
    // Collects the key times of all three curves first, with identity as a placeholder; the values
    // are sampled once the set of keys is complete.
    for (AnimationCurve* curve : {&x, &y, &z})
        for (int k = 0; k < curve->GetKeyCount(); ++k)
            out.AddKey(FlatKey(curve->GetKey(k).time, Quaternionf(0, 0, 0, 1)));
    const int count = out.GetKeyCount();
    for (int k = 0; k < count; ++k)
        out.GetKey(k).value = EvaluateEulerCurvesToQuaternion(x, y, z, out.GetKey(k).time);
    // Measures each one-sided slope a thousandth of the segment inside its ends, which preserves
    // corners at the keys. For dt = 2 the step is 0.002, so the difference is multiplied by 1000 /
    // 2 = 500. This must come before the sign pass: the samples carry the conversion's own signs,
    // and a difference against a negated key would be meaningless.
    for (int k = 0; k + 1 < count; ++k)
    {
        KeyframeQuat& a = out.GetKey(k);
        KeyframeQuat& b = out.GetKey(k + 1);
        const float dt = b.time - a.time;
        const Quaternionf qa = EvaluateEulerCurvesToQuaternion(x, y, z, 0.999f * a.time + 0.001f * b.time);
        const Quaternionf qb = EvaluateEulerCurvesToQuaternion(x, y, z, 0.999f * b.time + 0.001f * a.time);
        for (int c = 0; c < 4; ++c)
        {
            Components<Quaternionf>::At(a.outSlope, c) =
                (Components<Quaternionf>::Get(qa, c) - Components<Quaternionf>::Get(a.value, c)) * 1000.0f / dt;
            Components<Quaternionf>::At(b.inSlope, c) =
                (Components<Quaternionf>::Get(b.value, c) - Components<Quaternionf>::Get(qb, c)) * 1000.0f / dt;
        }
    }
    out.SetPreInfinity(x.GetPreInfinity());
    out.SetPostInfinity(x.GetPostInfinity());
    out.InvalidateCache();
    // Signs follow the last key, slopes turning with their values; no smoothing.
    if (count < 2)
        return;
    Quaternionf reference = out.GetKey(count - 1).value;
    for (int k = 0; k < count; ++k)
    {
        KeyframeQuat& key = out.GetKey(k);
        if (Dot(reference, key.value) < 0.0f)
        {
            key.value = Negated(key.value);
            key.inSlope = Negated(key.inSlope);
            key.outSlope = Negated(key.outSlope);
        }
        reference = key.value;
    }
}

// Carries tangents over by converting the key and a point a third of a segment along each slope to
// Euler angles, then turning the angle differences back into slopes.
void QuaternionCurveToEulerCurves(const AnimationCurveQuat& curve, AnimationCurve& x, AnimationCurve& y, AnimationCurve& z)
{
    const int count = curve.GetKeyCount();
    AnimationCurve* outputs[3] = {&x, &y, &z};
    for (AnimationCurve* out : outputs)
        out->GetContainer().resize_uninitialized((size_t)count);
    auto normalized = [](const Quaternionf& q) {
        const float length = std::sqrt(Dot(q, q));
        // A quaternion of almost no length has no direction to scale, so identity stands in for
        // it.
        return length < 0.00001f ? Quaternionf(0, 0, 0, 1) : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
    };
    auto degrees = [](const Quaternionf& q) { return QuaternionToEuler(q) * 57.295776f; };
    for (int i = 0; i < count; ++i)
    {
        const KeyframeQuat& key = curve.GetKey(i);
        // The first key has no segment before it and the last none after it, so each borrows the
        // length of its one neighbouring segment.
        const float dtIn = i == 0 ? (count > 1 ? curve.GetKey(1).time - curve.GetKey(0).time : 0.0f)
                                  : key.time - curve.GetKey(i - 1).time;
        const float dtOut = i + 1 < count ? curve.GetKey(i + 1).time - key.time : (i > 0 ? key.time - curve.GetKey(i - 1).time : 0.0f);
        const Quaternionf q = normalized(key.value);
        Quaternionf qa(0, 0, 0, 1), qb(0, 0, 0, 1);
        for (int c = 0; c < 4; ++c)
        {
            Components<Quaternionf>::At(qa, c) = Components<Quaternionf>::Get(q, c) + Components<Quaternionf>::Get(key.inSlope, c) * dtIn / 3.0f;
            Components<Quaternionf>::At(qb, c) = Components<Quaternionf>::Get(q, c) + Components<Quaternionf>::Get(key.outSlope, c) * dtOut / 3.0f;
        }
        const Vector3f e0 = degrees(q), ea = degrees(normalized(qa)), eb = degrees(normalized(qb));
        // Picks the equivalent angle within half a turn of base, so a wrap does not become a huge
        // slope. For e = -179 and base = 179 it returns 181, a difference of 2 instead of -358.
        auto near = [](float e, float base) {
            const float d = e - base + 180.0f;
            return base + (d - std::floor(d / 360.0f) * 360.0f) - 180.0f;
        };
        for (int c = 0; c < 3; ++c)
        {
            const float base = Components<Vector3f>::Get(e0, c);
            Keyframe& out = outputs[c]->GetKey(i);
            out.time = key.time;
            out.value = base;
            // Multiplying by 3 / dtIn undoes the third of a segment used for the offset: 2 degrees
            // with dtIn = 0.3 gives a slope of 20 degrees per unit of time.
            out.inSlope = (near(Components<Vector3f>::Get(ea, c), base) - base) * 3.0f / dtIn;
            out.outSlope = (near(Components<Vector3f>::Get(eb, c), base) - base) * 3.0f / dtOut;
        }
    }
    for (AnimationCurve* out : outputs)
    {
        out->SetPreInfinity(curve.GetPreInfinity());
        out->SetPostInfinity(curve.GetPostInfinity());
        out->InvalidateCache();
    }
}

// The template bodies are defined here rather than in the header, so other source files can link
// only against the instances listed. SmoothTangents is instantiated separately, for float and
// Quaternionf but not for Vector3f.
#define KAVRA_CURVE_UTILITY_INSTANCES(T) \
    template KeyframeTpl<T> InterpolateKey<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float); \
    template void SmoothLoopTangent<T>(AnimationCurveTpl<T>&, int, float); \
    template bool ExtractKeyRange<T>(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float); \
    template void AddLoopFrame<T>(AnimationCurveTpl<T>&, float); \
    template T HermiteInterpolate<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float); \
    template void FitTangents<T>(KeyframeTpl<T>&, KeyframeTpl<T>&, float, float, const T&, const T&);
KAVRA_CURVE_UTILITY_INSTANCES(float)
KAVRA_CURVE_UTILITY_INSTANCES(Vector3f)
KAVRA_CURVE_UTILITY_INSTANCES(Quaternionf)
#undef KAVRA_CURVE_UTILITY_INSTANCES
template void SmoothTangents<float>(AnimationCurveTpl<float>&, int, float);
template void SmoothTangents<Quaternionf>(AnimationCurveTpl<Quaternionf>&, int, float);
