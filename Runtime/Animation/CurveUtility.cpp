#include "Runtime/Animation/CurveUtility.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float kSteppedSlope = std::numeric_limits<float>::infinity();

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

template<class T>
T Zero()
{
    T value;
    for (int c = 0; c < Components<T>::kCount; ++c)
        Components<T>::At(value, c) = 0.0f;
    return value;
}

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
    const float dt = b.time - a.time;
    if (std::fabs(dt) <= 0.00001f)
        return 0.0f;
    return (Components<T>::Get(b.value, c) - Components<T>::Get(a.value, c)) / dt;
}

template<class T>
void SetBothSlopes(KeyframeTpl<T>& key, int c, float slope)
{
    Components<T>::At(key.inSlope, c) = slope;
    Components<T>::At(key.outSlope, c) = slope;
}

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
    if (count == 1)
    {
        value = curve.GetKey(0).value;
        return;
    }
    hint = curve.FindIndexCached(hint, t);
    const Keyframe& a = curve.GetKey(hint);
    const Keyframe& b = curve.GetKey(hint + 1);
    const Keyframe* exact = std::fabs(a.time - t) <= 0.000002f ? &a : (std::fabs(b.time - t) <= 0.000002f ? &b : nullptr);
    const Keyframe key = exact != nullptr ? *exact : InterpolateKey(a, b, t);
    value = key.value;
    inSlope = key.inSlope;
    outSlope = key.outSlope;
}

template<class T>
void SetCurveComponent(const AnimationCurve& source, int component, AnimationCurveTpl<T>& curve)
{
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
                KeyframeTpl<T> copy = curve.GetKey(0);
                copy.time = t;
                curve.AddKey(copy);
                continue;
            }
            hint = curve.FindIndexCached(hint, t);
            const KeyframeTpl<T> a = curve.GetKey(hint);
            const KeyframeTpl<T> b = curve.GetKey(hint + 1);
            if (std::fabs(a.time - t) <= 0.000002f || std::fabs(b.time - t) <= 0.000002f)
                continue;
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

template<class T>
void ExpandCurve(const AnimationCurveTpl<T>& curve, AnimationCurve** components)
{
    for (int c = 0; c < Components<T>::kCount; ++c)
    {
        AnimationCurve& out = *components[c];
        AnimationCurve::KeyframeContainer& keys = out.GetContainer();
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
    int lo = 0, hi = curve.GetKeyCount();
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (curve.GetKey(mid).time < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= curve.GetKeyCount())
        return curve.GetKeyCount() - 1;
    if (lo == 0)
        return 0;
    return std::fabs(curve.GetKey(lo - 1).time - t) <= std::fabs(curve.GetKey(lo).time - t) ? lo - 1 : lo;
}

template<class T>
KeyframeTpl<T> KeyAt(const AnimationCurveTpl<T>& curve, float t)
{
    const int segment = curve.FindIndexCached(-1, t);
    return InterpolateKey(curve.GetKey(segment), curve.GetKey(segment + 1), t);
}
} // namespace

template<class T>
KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>& a, const KeyframeTpl<T>& b, float t)
{
    const float dt = b.time - a.time;
    const float s = (t - a.time) / dt;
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
        if (outA == kSteppedSlope || inB == kSteppedSlope)
        {
            value = va;
            slope = kSteppedSlope;
        }
        else
        {
            const float ma = outA * dt, mb = inB * dt;
            value = h00 * va + h10 * ma + h01 * vb + h11 * mb;
            const float d = (6.0f * s2 - 6.0f * s) * va + (3.0f * s2 - 4.0f * s + 1.0f) * ma + (-6.0f * s2 + 6.0f * s) * vb +
                            (3.0f * s2 - 2.0f * s) * mb;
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
    if (index > 0)
        SmoothTangents(curve, index - 1, 0.0f);
    SmoothTangents(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        SmoothTangents(curve, index + 1, 0.0f);
    return index;
}

int MoveKey(AnimationCurve& curve, int index, const Keyframe& key)
{
    const float oldTime = curve.GetKey(index).time;
    curve.RemoveKeys(index, index + 1);
    Keyframe moved = key;
    const int count = curve.GetKeyCount();
    if (count > 0)
    {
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
    Quaternionf reference = curve.GetKey(count - 1).value;
    for (int k = 0; k < count; ++k)
    {
        Quaternionf& q = curve.GetKey(k).value;
        if (reference.x * q.x + reference.y * q.y + reference.z * q.z + reference.w * q.w < 0.0f)
            q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
        reference = q;
    }
    for (int k = 0; k < count; ++k)
        SmoothTangents(curve, k, 0.0f);
}

void FixLoopKeyContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    const Quaternionf& before = curve.GetKey(count - 2).value;
    Quaternionf& last = curve.GetKey(count - 1).value;
    if (before.x * last.x + before.y * last.y + before.z * last.z + before.w * last.w < 0.0f)
        last = Quaternionf(-last.x, -last.y, -last.z, -last.w);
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
    int iStart = NearestKey(source, a);
    int iEnd = NearestKey(source, b);

    KeyframeTpl<T> startKey;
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

    dynamic_array<KeyframeTpl<T>> keys(kMemDynamicArray);
    keys.reserve((size_t)std::max(iEnd - iStart + 3, 3));
    keys.push_back(startKey);
    for (int k = iStart; k < iEnd; ++k)
        keys.push_back(source.GetKey(k));
    keys.push_back(endKey);
    for (KeyframeTpl<T>& key : keys)
        key.time -= start;
    out.Assign(keys.begin(), keys.end());
    return true;
}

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

#define KAVRA_CURVE_UTILITY_INSTANCES(T) \
    template KeyframeTpl<T> InterpolateKey<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float); \
    template void SmoothLoopTangent<T>(AnimationCurveTpl<T>&, int, float); \
    template bool ExtractKeyRange<T>(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float); \
    template void AddLoopFrame<T>(AnimationCurveTpl<T>&, float);
KAVRA_CURVE_UTILITY_INSTANCES(float)
KAVRA_CURVE_UTILITY_INSTANCES(Vector3f)
KAVRA_CURVE_UTILITY_INSTANCES(Quaternionf)
#undef KAVRA_CURVE_UTILITY_INSTANCES
template void SmoothTangents<float>(AnimationCurveTpl<float>&, int, float);
template void SmoothTangents<Quaternionf>(AnimationCurveTpl<Quaternionf>&, int, float);
