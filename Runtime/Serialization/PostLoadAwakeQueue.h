#pragma once
// Objects waiting for their post-load call, in seven ordered groups filed by class: 0 game managers,
// 1 other objects that are not components, 2 rigidbodies, 3 game objects and other components,
// 4 animators, 5 terrain data, 6 script behaviours. Objects are held by instance ID, so one destroyed
// while waiting is skipped.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/MemoryLabels.h"

class Object;

class PostLoadAwakeQueue
{
public:
    enum { kGroupCount = 7 };

    explicit PostLoadAwakeQueue(MemoryLabel label);

    void Reserve(size_t count);
    void Add(Object& object);
    // Every group in ascending order, each in its own order.
    void AwakeAll(int32_t mode);
    void AwakeList(int32_t group, int32_t mode);
    void ClearList(int32_t group);

    // The group an object of this class is filed in.
    static int32_t GroupOfClass(int32_t classID);
    const dynamic_array<int32_t>& GetList(int32_t group) const { return m_Groups[group]; }

private:
    dynamic_array<int32_t> m_Groups[kGroupCount];
};
