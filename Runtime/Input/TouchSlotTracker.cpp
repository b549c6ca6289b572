/*
 * Keeps touches in a fixed array of 32 slots and maps raw pointer events onto them by pointer key.
 * AddTouchEvent opens, updates or ends a slot, and NextFrame then ages the phases. A touch is
 * reported while its slot's last frame equals the tracker's frame, so events should carry the
 * number GetFrame returns. Finished touches stay in their slots for a while after they were
 * reported, so that a quick new touch nearby can take over their tap count. Finger ids come from a
 * bit mask and are independent of the slot index.
 */
#include "Runtime/Input/TouchSlotTracker.h"

#include "Runtime/Foundation/LogAssert.h"

namespace
{
// 0.4 inch around the first touch, at the screen's density.
float TapRadius(float dpi)
{
    // The product is about 0.157 times the density: at 160 dpi the radius is about 25.2 pixels.
    return dpi * 0.4f * 0.393701f;
}

// The lowest clear bit of the mask, or -1 when all 32 are set.
int32_t LowestClearBit(uint32_t mask)
{
    // For the mask 1011 in binary the result is 2.
    for (int32_t i = 0; i < 32; ++i)
    {
        if ((mask & (1u << i)) == 0)
            return i;
    }
    return -1;
}
}

TouchSlotTracker::TouchSlotTracker(float dpi, bool singleTouchOnly)
    : m_Slots(new Slot[kSlotCount]), m_Dpi(dpi), m_MultiTouchEnabled(!singleTouchOnly), m_SingleTouchOnly(singleTouchOnly)
{
    ResetSlots();
}

TouchSlotTracker::~TouchSlotTracker()
{
    delete[] m_Slots;
}

void TouchSlotTracker::ClearSlot(Slot& slot)
{
    slot.touch = Touch();
    // The id -1 is what marks a slot as free. A pending phase of 0 means none, although
    // kTouchBegan has the same value, because HasPendingEnd accepts only ended and canceled.
    slot.touch.id = -1;
    slot.touch.phase = kTouchCanceled;
    slot.timestamp = 0;
    slot.key = -1;
    slot.lastFrame = 0;
    slot.beginFrame = 0;
    slot.pendingEndPhase = 0;
}

void TouchSlotTracker::ResetSlots()
{
    for (int32_t i = 0; i < kSlotCount; ++i)
        ClearSlot(m_Slots[i]);
    m_IdMask = 0;
    m_Frame = 1;
}

bool TouchSlotTracker::IsTap(const Slot& slot, uint64_t timeMs, const Vector2f& position) const
{
    // An event stamped before the slot's last one counts as at the same time.
    if (timeMs >= slot.timestamp && timeMs - slot.timestamp >= kTapTimeMs)
        return false;
    const float radius = TapRadius(m_Dpi);
    return SqrMagnitude(slot.touch.position - position) < radius * radius;
}

void TouchSlotTracker::FreeSlot(Slot& slot)
{
    if (slot.touch.id == -1)
    {
        ErrorString("Trying to expire empty touch slot!");
        return;
    }
    // The id goes back to the mask before ClearSlot overwrites it.
    if (slot.touch.id >= 0 && slot.touch.id < 32)
        m_IdMask &= ~(1u << slot.touch.id);
    ClearSlot(slot);
}

TouchSlotTracker::Slot* TouchSlotTracker::AllocateSlot()
{
    // The id is the lowest free one, whatever slot it lands in. Null means that no id or no slot
    // is free; the caller fills in key, position and times.
    const int32_t id = LowestClearBit(m_IdMask);
    if (id < 0)
        return nullptr;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        Slot& slot = m_Slots[i];
        if (slot.touch.id != -1)
            continue;
        m_IdMask |= 1u << id;
        slot.touch.id = id;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot.touch.deltaTime = 0.0f;
        slot.pendingEndPhase = 0;
        return &slot;
    }
    return nullptr;
}

void TouchSlotTracker::CompactFingerId(Slot& slot)
{
    // Moves a touch to a lower id when one is free: with ids 1 and 2 in use, the touch with id 2
    // becomes 0 and bit 2 is cleared.
    const int32_t lowest = LowestClearBit(m_IdMask);
    if (lowest < 0 || lowest >= slot.touch.id)
        return;
    m_IdMask |= 1u << lowest;
    if (slot.touch.id >= 0 && slot.touch.id < 32)
        m_IdMask &= ~(1u << slot.touch.id);
    slot.touch.id = lowest;
}

void TouchSlotTracker::AddTouchEventFiltered(int32_t key, float x, float y, int32_t phase, uint64_t timeMs,
                                             uint32_t frame)
{
    if (IsMultiTouchEnabled() || key <= 0)
        AddTouchEvent(key, x, y, phase, timeMs, frame);
}

void TouchSlotTracker::AddTouchEvent(int32_t key, float x, float y, int32_t phase, uint64_t timeMs, uint32_t frame)
{
    if (phase < kTouchBegan || phase > kTouchCanceled)
        return;
    const Vector2f position(x, y);
    // Old finished touches go first, so their slots and ids are free for a touch that begins now.
    ExpireStaleSlots(m_Frame, timeMs);

    int32_t found[kSlotCount];
    const int32_t foundCount = FindSlotsByKey(key, found);
    Slot* chosen = nullptr;
    int32_t carriedTaps = 0;
    for (int32_t n = 0; n < foundCount; ++n)
    {
        Slot& slot = m_Slots[found[n]];
        const bool finished = IsEndedOrCanceled(slot) || HasPendingEnd(slot);
        if (phase == kTouchBegan)
        {
            // A begin does not touch an open slot of the same pointer; it gets another slot, and
            // the next move or end closes the older one.
            if (!finished)
                continue;
            // A finished touch of an earlier frame is reused; any finished touch near in time and
            // place passes its taps on (one of this frame too: a repeated tap).
            if (slot.lastFrame < m_Frame)
                chosen = &slot;
            if (IsTap(slot, timeMs, position))
                carriedTaps = slot.touch.tapCount;
        }
        else if (!finished)
        {
            // Only the last open touch of the pointer stays; earlier ones were never closed.
            if (chosen != nullptr)
                FreeSlot(*chosen);
            chosen = &slot;
        }
    }
    if (chosen == nullptr)
    {
        // A move or end without an open touch is dropped; only a begin may take a new slot.
        if (phase != kTouchBegan)
            return;
        chosen = AllocateSlot();
        if (chosen == nullptr)
            return;
    }
    Slot& slot = *chosen;

    if (phase == kTouchBegan)
    {
        slot.touch.tapCount = carriedTaps;
        slot.key = key;
        slot.touch.position = position;
        slot.touch.rawPosition = position;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot.touch.deltaTime = 0.0f;
        slot.touch.phase = kTouchBegan;
        slot.pendingEndPhase = 0;
        slot.beginFrame = frame;
        slot.lastFrame = frame;
        slot.timestamp = timeMs;
        // A first touch counts 0 + 1 = 1, a quick repeat of a single tap 1 + 1 = 2. With a density
        // of 0 no distance is below the radius, and the count is 1.
        slot.touch.tapCount = IsTap(slot, timeMs, position) ? slot.touch.tapCount + 1 : 1;
        // A reused slot keeps its old id, and lower ones may have become free since.
        CompactFingerId(slot);
        return;
    }

    if (phase == kTouchEnded || phase == kTouchCanceled)
    {
        // Ending in the begin frame: the began phase is still seen this frame.
        if (slot.beginFrame == frame)
            slot.pendingEndPhase = phase;
        else
            slot.touch.phase = phase;
        if (phase == kTouchCanceled)
        {
            // Canceling one pointer cancels every other open touch as well, but through the
            // pending phase, so they change in the next UpdatePhases.
            for (int32_t i = 0; i < kSlotCount; ++i)
            {
                Slot& other = m_Slots[i];
                if (&other == &slot || !InUse(other) || IsEndedOrCanceled(other) || HasPendingEnd(other))
                    continue;
                other.pendingEndPhase = kTouchCanceled;
            }
        }
    }
    else if (phase == kTouchMoved)
    {
        // Movement under half a pixel leaves a stationary touch stationary. A touch that began
        // this frame keeps its began phase when it moves.
        if (slot.touch.phase == kTouchStationary && Magnitude(slot.touch.position - position) >= 0.5f)
            slot.touch.phase = kTouchMoved;
    }

    const Vector2f previous = slot.touch.position;
    if (!(previous.x > -0.00001f && previous.x < 0.00001f && previous.y > -0.00001f && previous.y < 0.00001f))
        slot.touch.deltaPosition = position - previous;
    slot.touch.position = position;
    // Milliseconds to seconds: 500 to 516 gives 0.016. The signed cast turns an older stamp into a
    // small negative time instead of a huge one.
    if (slot.timestamp != 0)
        slot.touch.deltaTime = (float)((double)((int64_t)(timeMs - slot.timestamp)) / 1000.0);
    slot.timestamp = timeMs;
    slot.lastFrame = frame;
}

void TouchSlotTracker::NextFrame()
{
    // The frame number goes up first, because UpdatePhases stamps the open touches with it.
    ++m_Frame;
    UpdatePhases();
}

void TouchSlotTracker::UpdatePhases()
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        Slot& slot = m_Slots[i];
        // Finished touches are not stamped again: they drop out of GetTouchCount but keep their
        // slot for tap counting until ExpireStaleSlots frees it.
        if (!InUse(slot) || IsEndedOrCanceled(slot))
            continue;
        if (HasPendingEnd(slot))
        {
            // A touch that began and ended in one frame is thus seen as began in that frame and as
            // ended in this one.
            slot.touch.phase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
        }
        else
            slot.touch.phase = kTouchStationary;
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot.lastFrame = m_Frame;
    }
}

void TouchSlotTracker::ExpireStaleSlots(uint32_t frame, uint64_t timeMs)
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        Slot& slot = m_Slots[i];
        // The frame test keeps a touch that finished in the current frame, which has yet to be
        // reported.
        if (InUse(slot) && IsEndedOrCanceled(slot) && slot.lastFrame < frame && timeMs >= slot.timestamp &&
            timeMs - slot.timestamp > kTapTimeMs)
            FreeSlot(slot);
    }
}

void TouchSlotTracker::DropRepeatedTaps()
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        Slot& q = m_Slots[i];
        // Looks for a touch q that began and ended in this frame, and for a later touch r of the
        // same pointer with a higher tap count. With q at id 0 and one tap and r at id 1 and two
        // taps, q is freed and r takes id 0.
        if (!InUse(q) || q.beginFrame != m_Frame || q.lastFrame != m_Frame || !HasPendingEnd(q) ||
            IsEndedOrCanceled(q))
            continue;
        for (int32_t j = 0; j < kSlotCount; ++j)
        {
            Slot& r = m_Slots[j];
            if (j == i || !InUse(r) || r.beginFrame != m_Frame || r.lastFrame != m_Frame || r.key != q.key ||
                r.touch.tapCount <= q.touch.tapCount || IsEndedOrCanceled(r) ||
                !IsTap(q, r.timestamp, r.touch.position))
                continue;
            q.pendingEndPhase = 0;
            FreeSlot(q);
            CompactFingerId(r);
            break;
        }
    }
}

int32_t TouchSlotTracker::GetTouchCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        if (InUse(m_Slots[i]) && m_Slots[i].lastFrame == m_Frame)
            ++count;
    }
    return count;
}

bool TouchSlotTracker::GetTouch(int32_t index, Touch& touch) const
{
    if (index < 0)
        return false;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        const Slot& slot = m_Slots[i];
        if (!InUse(slot) || slot.lastFrame != m_Frame)
            continue;
        // The index counts down over reported touches only, so it is not a slot index and may mean
        // another touch in the next frame.
        if (index-- == 0)
        {
            touch = slot.touch;
            return true;
        }
    }
    return false;
}

int32_t TouchSlotTracker::GetActiveTouchCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        // A touch whose end is still pending counts as active.
        if (InUse(m_Slots[i]) && !IsEndedOrCanceled(m_Slots[i]))
            ++count;
    }
    return count;
}

int32_t TouchSlotTracker::GetTapCountAt(uint64_t timeMs, const Vector2f& position) const
{
    int32_t taps = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        // Finished touches that still hold a slot add their taps too.
        if (InUse(m_Slots[i]) && IsTap(m_Slots[i], timeMs, position))
            taps += m_Slots[i].touch.tapCount;
    }
    return taps;
}

int32_t TouchSlotTracker::FindSlotsByKey(int32_t key, int32_t* out) const
{
    int32_t count = 0;
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        // A free slot's key (-1) matches no pointer.
        if (InUse(m_Slots[i]) && m_Slots[i].key == key)
            out[count++] = i;
    }
    return count;
}

bool TouchSlotTracker::HasSlotForKey(int32_t key) const
{
    int32_t found[kSlotCount];
    return FindSlotsByKey(key, found) > 0;
}
