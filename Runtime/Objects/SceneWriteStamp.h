#pragma once
// A stamp that moves on at the first write, after a reading of it, of any transform's pose, parent
// or children (every path: setters with or without notices, loads, repairs, the raw accessors,
// creation and destruction) or of any game object's component list. A reader that finds it where
// it last read it knows that no world pose and no component list changed since: per-frame work
// that depends only on those can be skipped.
#include <atomic>
#include <cstdint>

namespace scenestamp
{
inline std::atomic<uint64_t> g_Stamp{1};
inline std::atomic<uint64_t> g_StampRead{0};
inline std::atomic<uint64_t> g_StructureStamp{1};
inline std::atomic<uint64_t> g_StructureStampRead{0};
} // namespace scenestamp

// Returns the stamp as the write leaves it: above every reading taken before the write, so a
// transform that keeps it (Transform::PoseUnwrittenSince) tells a reader whether it was written since.
inline uint64_t NoteSceneWrite()
{
    // Once any reader has seen the stamp, the next write moves it; the writes after it find it
    // moved already and cost two loads.
    const uint64_t stamp = scenestamp::g_Stamp.load(std::memory_order_relaxed);
    if (stamp == scenestamp::g_StampRead.load(std::memory_order_relaxed))
        return scenestamp::g_Stamp.fetch_add(1, std::memory_order_relaxed) + 1;
    return stamp;
}

inline uint64_t ReadSceneWriteStamp()
{
    const uint64_t stamp = scenestamp::g_Stamp.load(std::memory_order_relaxed);
    scenestamp::g_StampRead.store(stamp, std::memory_order_relaxed);
    return stamp;
}

// The structure's stamp: moves on at the first write, after a reading of it, of any transform's
// parent or children, any game object's component list or supported messages, a transform's
// creation, destruction or load, or the message dispatch (a message suppressed or restored); pose
// writes leave it. Every such write moves the
// scene's stamp too. A reader that finds it unchanged may keep answers that depend only on those.
inline void NoteSceneStructureWrite()
{
    if (scenestamp::g_StructureStamp.load(std::memory_order_relaxed) ==
        scenestamp::g_StructureStampRead.load(std::memory_order_relaxed))
        scenestamp::g_StructureStamp.fetch_add(1, std::memory_order_relaxed);
    NoteSceneWrite();
}

inline uint64_t ReadSceneStructureStamp()
{
    const uint64_t stamp = scenestamp::g_StructureStamp.load(std::memory_order_relaxed);
    scenestamp::g_StructureStampRead.store(stamp, std::memory_order_relaxed);
    return stamp;
}

// The structure's stamp without marking it read: a reader that compares against what it read last
// leaves the writes after it as cheap as before.
inline uint64_t SceneStructureStampNow()
{
    return scenestamp::g_StructureStamp.load(std::memory_order_relaxed);
}
