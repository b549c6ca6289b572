#pragma once
// Turns a stream of raw pointer events (begin, move, end, cancel with the platform's key for the
// pointer, a position, a millisecond time and a frame number) into the touches scripts see: small
// stable finger ids, phases, movement deltas and tap counts. A platform with a touch source owns one
// and feeds it every pointer event; the desktop player has none.
#include <cstdint>

#include "Runtime/Math/Vector2f.h"

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// The touch record handed to callers (and to scripts, field for field).
struct Touch
{
    int32_t id = -1;
    Vector2f position{0.0f, 0.0f};
    Vector2f rawPosition{0.0f, 0.0f}; // where the touch began
    Vector2f deltaPosition{0.0f, 0.0f};
    float deltaTime = 0.0f;
    int32_t tapCount = 0;
    int32_t phase = kTouchCanceled;
};

class TouchSlotTracker
{
public:
    enum { kSlotCount = 32 };
    // Taps count within this long (ms) of the previous touch's last event.
    static constexpr uint64_t kTapTimeMs = 150;

    TouchSlotTracker(float dpi, bool singleTouchOnly);
    virtual ~TouchSlotTracker();

    TouchSlotTracker(const TouchSlotTracker&) = delete;
    TouchSlotTracker& operator=(const TouchSlotTracker&) = delete;

    void ResetSlots();
    // Drops events of secondary pointers (key above 0) while multi-touch is off.
    void AddTouchEventFiltered(int32_t key, float x, float y, int32_t phase, uint64_t timeMs, uint32_t frame);
    void AddTouchEvent(int32_t key, float x, float y, int32_t phase, uint64_t timeMs, uint32_t frame);
    // Next frame: touches not moved become stationary, pending ends take effect.
    void NextFrame();
    void UpdatePhases();
    // A quick second tap that replaced a touch ending in its begin frame takes its place.
    void DropRepeatedTaps();
    void ExpireStaleSlots(uint32_t frame, uint64_t timeMs);

    // Touches updated in the current frame, and the index-th of them in slot order.
    int32_t GetTouchCount() const;
    bool GetTouch(int32_t index, Touch& touch) const;
    // Touches neither ended nor canceled.
    int32_t GetActiveTouchCount() const;
    int32_t GetTapCountAt(uint64_t timeMs, const Vector2f& position) const;

    bool IsMultiTouchEnabled() const { return !m_SingleTouchOnly && m_MultiTouchEnabled; }
    void SetMultiTouchEnabled(bool enabled)
    {
        if (!m_SingleTouchOnly)
            m_MultiTouchEnabled = enabled;
    }
    uint32_t GetFrame() const { return m_Frame; }
    float GetDpi() const { return m_Dpi; }
    void SetDpi(float dpi) { m_Dpi = dpi; }

    // Slots whose key is the given one: their indices into out (room for kSlotCount), and the count.
    int32_t FindSlotsByKey(int32_t key, int32_t* out) const;
    bool HasSlotForKey(int32_t key) const;

private:
    struct Slot
    {
        Touch touch;
        uint64_t timestamp;
        int32_t key;
        uint32_t lastFrame;
        uint32_t beginFrame;
        int32_t pendingEndPhase;
    };

    static void ClearSlot(Slot& slot);
    static bool InUse(const Slot& slot) { return slot.touch.id != -1; }
    static bool IsEndedOrCanceled(const Slot& slot)
    {
        return slot.touch.phase == kTouchEnded || slot.touch.phase == kTouchCanceled;
    }
    static bool HasPendingEnd(const Slot& slot)
    {
        return slot.pendingEndPhase == kTouchEnded || slot.pendingEndPhase == kTouchCanceled;
    }
    // The tap radius follows the given density on every call.
    bool IsTap(const Slot& slot, uint64_t timeMs, const Vector2f& position) const;
    void FreeSlot(Slot& slot);
    Slot* AllocateSlot();
    void CompactFingerId(Slot& slot);

    Slot* m_Slots;
    uint32_t m_IdMask = 0;
    uint32_t m_Frame = 1;
    float m_Dpi;
    bool m_MultiTouchEnabled;
    bool m_SingleTouchOnly;
};
