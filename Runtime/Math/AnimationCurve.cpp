/*
 * Evaluates keyframed curves of floats, vectors and quaternions as cubic segments between
 * neighbouring keys. Evaluate tries its cached segment first; on a miss it applies the infinity
 * modes, finds the surrounding keys and caches four polynomial coefficients, while
 * EvaluateWithoutCache blends straight from the keys. In both paths an infinite slope makes a
 * segment hold its left value. Keys must stay sorted by time because the searches bisect, and a
 * change to keys or modes must invalidate both caches.
 */
#include "Runtime/Math/AnimationCurve.h"

#include <cmath>

namespace
{
// Serves both as the mark of a stepped slope and as the open end of a cached time range.
const float kInfinity = std::numeric_limits<float>::infinity();

template<class T> T ZeroValue();
template<> float ZeroValue<float>() { return 0.0f; }
template<> Vector3f ZeroValue<Vector3f>() { return Vector3f(0.0f, 0.0f, 0.0f); }
// All components zero, not the identity rotation: this is the neutral value for slopes and
// coefficients, and also what an empty quaternion curve returns.
template<> Quaternionf ZeroValue<Quaternionf>() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }

template<class T> constexpr int kComponentCount = 1;
template<> constexpr int kComponentCount<Vector3f> = 3;
template<> constexpr int kComponentCount<Quaternionf> = 4;
// Members by name: indexing past the first member upsets the compiler's bounds checks.
inline float& Component(float& v, int) { return v; }
inline float& Component(Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline float& Component(Quaternionf& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
inline float Component(const float& v, int) { return v; }
inline float Component(const Vector3f& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline float Component(const Quaternionf& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }

// Only +infinity steps; -infinity and NaN do not.
inline bool IsStepSlope(float slope) { return slope == kInfinity; }

// Bit c set: component c of the segment lhs-rhs holds the left value.
inline uint32_t SteppedMask(const Keyframe& lhs, const Keyframe& rhs)
{
    return (IsStepSlope(lhs.outSlope) || IsStepSlope(rhs.inSlope)) ? 1u : 0u;
}
inline uint32_t SteppedMask(const KeyframeVec3& lhs, const KeyframeVec3& rhs)
{
    // An infinite y slope on either side gives mask 2, so y is held while x and z keep their
    // curve.
    uint32_t mask = 0;
    for (int c = 0; c < 3; ++c)
        if (IsStepSlope(Component(lhs.outSlope, c)) || IsStepSlope(Component(rhs.inSlope, c)))
            mask |= 1u << c;
    return mask;
}
// A rotation is held whole: holding some components alone would make no rotation at all.
inline uint32_t SteppedMask(const KeyframeQuat& lhs, const KeyframeQuat& rhs)
{
    for (int c = 0; c < 4; ++c)
        if (IsStepSlope(Component(lhs.outSlope, c)) || IsStepSlope(Component(rhs.inSlope, c)))
            return 0xFu;
    return 0u;
}
// Slopes are stepped per component in every form.
inline uint32_t SteppedTangentMask(const Keyframe& lhs, const Keyframe& rhs) { return SteppedMask(lhs, rhs); }
inline uint32_t SteppedTangentMask(const KeyframeVec3& lhs, const KeyframeVec3& rhs) { return SteppedMask(lhs, rhs); }
// Marks single components, unlike the quaternion SteppedMask: an infinite outSlope.z gives 4 here
// and 15 there.
inline uint32_t SteppedTangentMask(const KeyframeQuat& lhs, const KeyframeQuat& rhs)
{
    uint32_t mask = 0;
    for (int c = 0; c < 4; ++c)
        if (IsStepSlope(Component(lhs.outSlope, c)) || IsStepSlope(Component(rhs.inSlope, c)))
            mask |= 1u << c;
    return mask;
}

template<class T>
inline void HoldComponents(uint32_t mask, const T& source, T& target)
{
    // Mask 5 copies components 0 and 2 and leaves the others alone.
    for (int c = 0; c < kComponentCount<T>; ++c)
        if (mask & (1u << c))
            Component(target, c) = Component(source, c);
}

template<class T>
inline void SetConstantCache(AnimationCurveCache<T>& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    // With the higher coefficients zero, the cubic is value at every time. The index is left
    // alone, so it still serves as the hint for the next search.
    cache.coeff[0] = ZeroValue<T>();
    cache.coeff[1] = ZeroValue<T>();
    cache.coeff[2] = ZeroValue<T>();
    cache.coeff[3] = value;
}

inline float RepeatTime(float t, float first, float last)
{
    const float range = last - first;
    // Keys all at one time: nothing to repeat, and x / range would be NaN.
    if (!(range > 0.0f))
        return first;
    // With keys from 1 to 3, t 6 gives x 5, less 2 * floor(2.5) = 4, plus 1, so 2. floor rounds
    // down for negative x too, so t 0 also lands on 2.
    const float x = t - first;
    return x - range * std::floor(x / range) + first;
}

inline float PingPongTime(float t, float first, float last)
{
    const float range = last - first;
    if (!(range > 0.0f))
        return first;
    const float x = t - first;
    // Folds over twice the range. With keys from 1 to 3, t 4 gives x 3 and y 3 - 0 - 2 = 1, and
    // the result is 2 - 1 + 1 = 2, the mirror image of 4 about 3.
    const float y = x - 2.0f * range * std::floor(x / (2.0f * range)) - range;
    return range - std::fabs(y) + first;
}
} // namespace

int WrapModeToCurveInfinity(int wrapMode)
{
    if (wrapMode == 2)
        return kCurveInfinityRepeat;
    if (wrapMode == 4)
        return kCurveInfinityPingPong;
    return kCurveInfinityClamp;
}

// Not a lossless inverse: wrap mode 1 is stored as clamp and comes back as 8.
int CurveInfinityToWrapMode(int infinity)
{
    if (infinity == kCurveInfinityPingPong)
        return 4;
    if (infinity == kCurveInfinityRepeat)
        return 2;
    return 8;
}

template<class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

// A start of infinity with an end of 0 is an empty range, so no time hits a fresh cache and the
// first evaluation has to fill it.
template<class T>
AnimationCurveCache<T>::AnimationCurveCache()
    : index(0), time(kInfinity), timeEnd(0.0f)
{
    for (int i = 0; i < 4; ++i)
        coeff[i] = ZeroValue<T>();
}

// Turns the held components into the constant lhs.value. This also overwrites the infinities or
// NaNs that an infinite slope left in their coefficients.
template<class T>
void HandleSteppedCurve(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, AnimationCurveCache<T>& cache)
{
    const uint32_t mask = SteppedMask(lhs, rhs);
    if (mask == 0)
        return;
    const T zero = ZeroValue<T>();
    HoldComponents(mask, zero, cache.coeff[0]);
    HoldComponents(mask, zero, cache.coeff[1]);
    HoldComponents(mask, zero, cache.coeff[2]);
    HoldComponents(mask, lhs.value, cache.coeff[3]);
}

// Same rule for a finished value instead of coefficients: held components are replaced by the left
// key's.
template<class T>
void HandleSteppedKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)
{
    HoldComponents(SteppedMask(lhs, rhs), lhs.value, value);
}

// Reports an infinite slope for the stepped components, so the result still marks them as stepped.
template<class T>
void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& slope)
{
    const uint32_t mask = SteppedTangentMask(lhs, rhs);
    for (int c = 0; c < kComponentCount<T>; ++c)
        if (mask & (1u << c))
            Component(slope, c) = kInfinity;
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemoryLabel label)
    : m_Curve(label), m_PreInfinity(kCurveInfinityClamp), m_PostInfinity(kCurveInfinityClamp)
{
}

// Both caches hold numbers computed from the keys; left valid, they would go on answering with the
// old curve inside their time ranges.
template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    // The argument is a wrap mode, while the field holds the curve's own infinity value.
    m_PreInfinity = WrapModeToCurveInfinity(wrapMode);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    m_PostInfinity = WrapModeToCurveInfinity(wrapMode);
    // A cached clamp segment reaches from the last key to infinity, so without this a switch to
    // repeat would keep returning the end value.
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& k0 = m_Curve[lhs];
    const Keyframe& k1 = m_Curve[rhs];
    cache.index = lhs;
    // The offset moves the segment into the caller's time. With keys at 0 and 2, t 5 repeats to 1,
    // the offset is 4, and the cached range 4 to 6 contains t.
    cache.time = k0.time + timeOffset;
    cache.timeEnd = k1.time + timeOffset;

    float dx = k1.time - k0.time;
    // The floor avoids dividing by zero when both indices name the same key; written with !, the
    // test also catches NaN.
    if (!(dx >= 0.0001f))
        dx = 0.0001f;
    const T dy = k1.value - k0.value;
    const T m1 = k0.outSlope;
    const T m2 = k1.inSlope;
    const float invDx2 = 1.0f / (dx * dx);

    // Coefficients, highest power first, in time since the left key; they match both values and
    // both slopes. For values 0 and 1 one unit apart with flat slopes they are -2, 3, 0, 0, which
    // gives -0.25 + 0.75 = 0.5 halfway.
    cache.coeff[0] = (m1 * dx + m2 * dx - dy - dy) * invDx2 / dx;
    cache.coeff[1] = (dy + dy + dy - m1 * dx - m1 * dx - m2 * dx) * invDx2;
    cache.coeff[2] = m1;
    cache.coeff[3] = k0.value;
    // Has to come last, as it overwrites coefficients set above.
    HandleSteppedCurve(k0, k1, cache);
}

// Finds the last key at or before t as lhs and its successor as rhs. The hint only saves work:
// three segments on its side of t are tried before the full search. The curve must not be empty.
template<class T>
void AnimationCurveTpl<T>::FindSegment(int hint, float t, int& lhs, int& rhs) const
{
    const int count = (int)m_Curve.size();
    // A stale hint (keys changed without invalidation) only costs the search.
    if (hint >= count || hint < -1)
        hint = -1;
    if (hint != -1)
    {
        if (t > m_Curve[hint].time)
        {
            for (int k = 0; k < 3; ++k)
            {
                // t is past the hint key and the keys are sorted, so the first later key with a
                // greater time closes the segment.
                if (hint + 1 + k < count && m_Curve[hint + 1 + k].time > t)
                {
                    lhs = hint + k;
                    rhs = lhs + 1;
                    return;
                }
            }
        }
        else
        {
            for (int k = 0; k < 3; ++k)
            {
                // k 0 covers a t equal to the hint key's own time.
                if (hint - k >= 0 && t >= m_Curve[hint - k].time)
                {
                    lhs = hint - k;
                    rhs = lhs + 1 < count ? lhs + 1 : count - 1;
                    return;
                }
            }
        }
    }

    // Upper bound: the first key whose time is greater than t.
    int lo = 0, hi = count;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (t < m_Curve[mid].time)
            hi = mid;
        else
            lo = mid + 1;
    }
    // For times 0, 1, 2, 3 and t 1.5, lo ends at 2, giving keys 1 and 2. Before the first key both
    // indices are 0; from the last key on both are count - 1.
    lhs = lo - 1 < 0 ? 0 : lo - 1;
    rhs = lo < count - 1 ? lo : count - 1;
}

template<class T>
void AnimationCurveTpl<T>::GetRange(float& first, float& last) const
{
    if (m_Curve.empty())
    {
        // An empty curve yields an inverted range, first above last, which no time falls into.
        first = kInfinity;
        last = -kInfinity;
        return;
    }
    first = m_Curve[0].time;
    last = m_Curve.back().time;
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t)
{
    // The range is half open: a time exactly on the right key belongs to the next segment.
    if (m_Cache.time <= t && t < m_Cache.timeEnd)
        return m_Cache.Evaluate(t);

    const int count = (int)m_Curve.size();
    // Fewer than two keys form no segment, so the answer is constant whatever the infinity modes
    // are.
    if (count < 2)
        return count == 1 ? m_Curve[0].value : ZeroValue<T>();

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    int lhs, rhs;
    if (t >= last)
    {
        if (m_PostInfinity == kCurveInfinityRepeat)
        {
            // The last key's time is included, so repeat already starts over there: with keys from
            // 0 to 2, t 2 becomes 0.
            const float w = RepeatTime(t, first, last);
            FindSegment(m_Cache.index, w, lhs, rhs);
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
            return m_Cache.Evaluate(t);
        }
        if (m_PostInfinity == kCurveInfinityClamp)
        {
            SetConstantCache(m_Cache, last, kInfinity, m_Curve[count - 1].value);
            return m_Cache.coeff[3];
        }
        // Ping-pong plays some passes backwards, which a cached segment shifted forward in time
        // cannot describe.
        return EvaluateWithoutCache(t);
    }
    if (t < first)
    {
        if (m_PreInfinity == kCurveInfinityRepeat)
        {
            const float w = RepeatTime(t, first, last);
            FindSegment(m_Cache.index, w, lhs, rhs);
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
            return m_Cache.Evaluate(t);
        }
        if (m_PreInfinity == kCurveInfinityClamp)
        {
            // The margin of 1000 lets somewhat earlier times hit the cache too; a time before it
            // simply refills the entry.
            SetConstantCache(m_Cache, t - 1000.0f, first, m_Curve[0].value);
            return m_Cache.coeff[3];
        }
        return EvaluateWithoutCache(t);
    }

    FindSegment(m_Cache.index, t, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    return m_Cache.Evaluate(t);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t)
{
    // Needs a cache of its own: under repeat, m_Cache may hold a shifted segment outside the key
    // range, which would answer with the repeated value instead of the end value.
    if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
        return m_ClampCache.Evaluate(t);

    const int count = (int)m_Curve.size();
    // Callers guarantee a key; an empty curve answers zero rather than reading nothing.
    if (count == 0)
        return ZeroValue<T>();
    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (t > last)
        SetConstantCache(m_ClampCache, last, kInfinity, m_Curve[count - 1].value);
    else if (t < first)
        SetConstantCache(m_ClampCache, t - 1000.0f, first, m_Curve[0].value);
    else
    {
        // t equal to last also comes here; both indices are then normally the last key, whose
        // value becomes the constant coefficient.
        int lhs, rhs;
        FindSegment(m_ClampCache.index, t, lhs, rhs);
        CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    }
    return m_ClampCache.Evaluate(t);
}

// Folds t into the key range. Times between the end keys, both included, pass unchanged, and a
// mode that is neither clamp nor ping-pong repeats.
template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    float first, last;
    GetRange(first, last);
    if (t < first)
    {
        if (m_PreInfinity == kCurveInfinityClamp)
            return first;
        if (m_PreInfinity == kCurveInfinityPingPong)
            return PingPongTime(t, first, last);
        return RepeatTime(t, first, last);
    }
    if (t > last)
    {
        if (m_PostInfinity == kCurveInfinityClamp)
            return last;
        if (m_PostInfinity == kCurveInfinityPingPong)
            return PingPongTime(t, first, last);
        return RepeatTime(t, first, last);
    }
    return t;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    const int count = (int)m_Curve.size();
    if (count < 2)
        return count == 1 ? m_Curve[0].value : ZeroValue<T>();

    const float w = WrapTime(t);
    int lhs, rhs;
    // Borrows the cached index as a hint but does not write the cache, which keeps the method
    // const.
    FindSegment(m_Cache.index, w, lhs, rhs);
    const Keyframe& k0 = m_Curve[lhs];
    const Keyframe& k1 = m_Curve[rhs];

    const float dx = k1.time - k0.time;
    float s;
    T m0, m1;
    if (dx != 0.0f)
    {
        s = (w - k0.time) / dx;
        // s runs from 0 to 1 across the segment, so slopes per unit of time are scaled by its
        // length.
        m0 = k0.outSlope * dx;
        m1 = k1.inSlope * dx;
    }
    else
    {
        // With s at 0 the weights below are 1, 0, 0, 0, so the result is the left key's value.
        s = 0.0f;
        m0 = ZeroValue<T>();
        m1 = ZeroValue<T>();
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Hermite weights for left value, left slope, right slope and right value. At s 0.5 they are
    // 0.5, 0.125, -0.125 and 0.5; a and d add up to 1.
    const float a = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float b = s3 - 2.0f * s2 + s;
    const float c = s3 - s2;
    const float d = 3.0f * s2 - 2.0f * s3;
    T value = k0.value * a + m0 * b + m1 * c + k1.value * d;
    // Runs after the blend, because an infinite slope has already spoiled the held components in
    // it.
    HandleSteppedKey(k0, k1, value);
    return value;
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    int lo = 0, hi = (int)m_Curve.size();
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        // Finds the first key not earlier than the new one: a key at 2 among 0, 1, 3 goes in at
        // index 2, which keeps the order.
        if (m_Curve[mid].time < key.time)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Two keys may not share a time here; -1 tells the caller that the curve is unchanged.
    if (lo < (int)m_Curve.size() && m_Curve[lo].time == key.time)
        return -1;
    // Grows to exactly the new count: curves are edited rarely and kept long.
    if (m_Curve.size() == m_Curve.capacity())
        m_Curve.reserve(m_Curve.size() + 1);
    m_Curve.insert(m_Curve.begin() + lo, key);
    return lo;
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    const int count = (int)m_Curve.size();
    if (first < 0)
        first = 0;
    if (last > count)
        last = count;
    // The range is half open and clipped: of 5 keys, (-1, 2) removes 0 and 1, (3, 99) removes 3
    // and 4, and a reversed range removes nothing.
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

template<class T>
int AnimationCurveTpl<T>::FindIndexCached(int hint, float t) const
{
    const int count = (int)m_Curve.size();
    if (hint >= count || hint < -1)
        hint = -1;
    if (hint != -1)
    {
        // The count test covers all three probes, so the loop needs no bounds check of its own;
        // nearer the end the bisection takes over.
        if (t > m_Curve[hint].time && hint + 3 < count)
        {
            for (int k = 0; k < 3; ++k)
                if (m_Curve[hint + 1 + k].time > t)
                    return hint + k;
        }
        else if (t <= m_Curve[hint].time && hint >= 3)
        {
            for (int k = 0; k < 3; ++k)
                if (t > m_Curve[hint - 1 - k].time)
                    return hint - 1 - k;
        }
    }
    int lo = 0, hi = count;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        // Looks for the first key at or after t, so with times 0, 1, 2 a t of 1 gives index 0,
        // where FindSegment's search gives 1.
        if (m_Curve[mid].time < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    int index = lo - 1;
    // Held to count - 2 so that index + 1 is a key too, given at least two keys; with fewer the
    // result is 0.
    if (index > count - 2)
        index = count - 2;
    if (index < 0)
        index = 0;
    return index;
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(float t) const
{
    const int count = (int)m_Curve.size();
    // Only times strictly between the end keys have an index. The count test comes first because
    // the others read keys.
    if (count == 0 || t <= m_Curve[0].time || t >= m_Curve[count - 1].time)
        return -1;
    return FindIndexCached(-1, t);
}

template<class T>
void AnimationCurveTpl<T>::Assign(const Keyframe* begin, const Keyframe* end)
{
    // Copies the keys as given, without sorting, so the caller has to supply them in ascending
    // time.
    m_Curve.assign(begin, end);
    InvalidateCache();
}

void AnimationCurve::OffsetTimes(float d)
{
    // An equal shift changes neither the order of the keys nor their slopes.
    for (Keyframe& key : m_Curve)
        key.time += d;
    InvalidateCache();
}

void AnimationCurve::ScaleTimes(float s)
{
    for (Keyframe& key : m_Curve)
    {
        key.time *= s;
        // Slopes are value per time, so stretching time by 2 turns a slope of 3 into 1.5 and keeps
        // the shape. s has to be positive to keep the key order.
        key.inSlope /= s;
        key.outSlope /= s;
    }
    InvalidateCache();
}

void AnimationCurve::OffsetValues(float d)
{
    for (Keyframe& key : m_Curve)
        key.value += d;
    InvalidateCache();
}

void AnimationCurve::ScaleValues(float s)
{
    for (Keyframe& key : m_Curve)
    {
        key.value *= s;
        // Doubling the values doubles the rise over the same time, so a slope of 3 becomes 6.
        key.inSlope *= s;
        key.outSlope *= s;
    }
    InvalidateCache();
}

// The template bodies live in this source file, so other sources can link only against the types
// listed here. A new value type also needs its own ZeroValue, Component and stepped-mask helpers.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template struct AnimationCurveCache<float>;
template struct AnimationCurveCache<Vector3f>;
template struct AnimationCurveCache<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

#define KAVRA_INSTANTIATE_STEPPED(T)                                                                  \
    template void HandleSteppedCurve<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, AnimationCurveCache<T>&); \
    template void HandleSteppedKey<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, T&);              \
    template void HandleSteppedTangent<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, T&);
// The free function templates are not covered by the class instantiations above and need their own
// for each type.
KAVRA_INSTANTIATE_STEPPED(float)
KAVRA_INSTANTIATE_STEPPED(Vector3f)
KAVRA_INSTANTIATE_STEPPED(Quaternionf)
#undef KAVRA_INSTANTIATE_STEPPED
