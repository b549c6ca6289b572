#pragma once
// Keyed curves: keys sorted by time, cubic Hermite segments between them, a +infinity slope makes a
// segment stepped. Evaluation caches the polynomial of the last segment used; clamped evaluation
// has a cache of its own. Float, Vector3f and Quaternionf forms share one template.
#include <cstdint>
#include <limits>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;  // arriving from the left
    T outSlope; // leaving to the right

    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue);

    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

typedef KeyframeTpl<float> Keyframe;
typedef KeyframeTpl<Vector3f> KeyframeVec3;
typedef KeyframeTpl<Quaternionf> KeyframeQuat;

// Stored infinity modes; the script side speaks in wrap modes (2 loop, 4 ping-pong, 8 clamp).
enum CurveInfinity : int32_t
{
    kCurveInfinityPingPong = 0,
    kCurveInfinityRepeat = 1,
    kCurveInfinityClamp = 2,
};

int WrapModeToCurveInfinity(int wrapMode);
int CurveInfinityToWrapMode(int infinity);

// If the segment lhs-rhs is stepped, the cached polynomial / value / slope holds the left key.
template<class T>
struct AnimationCurveCache;
template<class T>
void HandleSteppedCurve(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, AnimationCurveCache<T>& cache);
template<class T>
void HandleSteppedKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value);
template<class T>
void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& slope);

template<class T>
struct AnimationCurveCache
{
    int32_t index;   // left key of the cached segment; the next search starts here
    float time;      // start of the answered interval and origin of the polynomial
    float timeEnd;   // end of the interval, exclusive
    T coeff[4];      // highest power first

    AnimationCurveCache();
    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
    }
    T Evaluate(float t) const
    {
        const float d = t - time;
        return ((coeff[0] * d + coeff[1]) * d + coeff[2]) * d + coeff[3];
    }
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef AnimationCurveCache<T> Cache;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    explicit AnimationCurveTpl(MemoryLabel label = kMemDynamicArray);

    // Both caches answer nothing until rebuilt. Callers that change keys directly call this.
    void InvalidateCache();

    // Setters take wrap modes and store infinity modes; getters report wrap modes.
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const { return CurveInfinityToWrapMode(m_PreInfinity); }
    int GetPostInfinity() const { return CurveInfinityToWrapMode(m_PostInfinity); }
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }

    // The curve with its infinity modes; writes the evaluation cache.
    T Evaluate(float t);
    // Held at the end values outside the keys; writes the clamp cache. Needs at least one key.
    T EvaluateClamp(float t);
    // Through the Hermite basis; reads the cache's segment hint, writes no cache.
    T EvaluateWithoutCache(float t) const;

    // t mapped into the key range by the infinity modes.
    float WrapTime(float t) const;
    // Keys lhs, rhs around t: keys[lhs].time <= t < keys[rhs].time inside the key range.
    void FindSegment(int hint, float t, int& lhs, int& rhs) const;
    // Fills cache for the segment lhs-rhs, its interval moved by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    // (first key time, last key time); (+inf, -inf) for an empty curve.
    void GetRange(float& first, float& last) const;

    // Inserts in time order; -1 (and no change) for a key at an existing time.
    int AddKey(const Keyframe& key);
    // Erases the keys in [first, last).
    void RemoveKeys(int first, int last);
    // Segment index for key editing, searched near hint first.
    int FindIndexCached(int hint, float t) const;
    // -1 when empty or t is at or outside the first or last key time.
    int FindIndex(float t) const;

    int GetKeyCount() const { return (int)m_Curve.size(); }
    Keyframe& GetKey(int index) { return m_Curve[index]; }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    // The keys; callers changing them call InvalidateCache.
    KeyframeContainer& GetContainer() { return m_Curve; }
    const KeyframeContainer& GetContainer() const { return m_Curve; }
    // Replaces the keys (expected sorted by time) and invalidates both caches.
    void Assign(const Keyframe* begin, const Keyframe* end);

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr uint32_t kTypeMetaFlags = 0u;

    // The caches are never stored; after any transfer both are invalid.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 2 with the three fields hidden from editors (meta flag 0x1), as type trees store it.
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", 0x1u);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 0x1u);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 0x1u);
        InvalidateCache();
    }

protected:
    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
};

// Operations the float curve alone has.
class AnimationCurve : public AnimationCurveTpl<float>
{
public:
    explicit AnimationCurve(MemoryLabel label = kMemDynamicArray) : AnimationCurveTpl<float>(label) {}

    void OffsetTimes(float d);
    // Audio curves rescaled to a new maximum distance: times scale, slopes scale inversely.
    void ScaleTimes(float s);
    void OffsetValues(float d);
    void ScaleValues(float s);
};

typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template struct AnimationCurveCache<float>;
extern template struct AnimationCurveCache<Vector3f>;
extern template struct AnimationCurveCache<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
