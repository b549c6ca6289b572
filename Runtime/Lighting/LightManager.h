#pragma once
// The lights that are enabled on active game objects, in the order they were added: an intrusive
// circular list whose sentinel is the manager's own node, so adding and removing never allocate.
// Every walk starts at the oldest light.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Lighting/Light.h"

class LightManager
{
public:
    LightManager();
    // Unlinks every light still listed.
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Appends at the end (unlinking the light first when it is listed).
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    static bool IsListed(const Light& light);

    class Iterator
    {
    public:
        explicit Iterator(LightListNode* node) : m_Node(node) {}
        Light& operator*() const;
        Iterator& operator++()
        {
            m_Node = m_Node->next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Node != other.m_Node; }

    private:
        LightListNode* m_Node;
    };
    Iterator begin() { return Iterator(m_Sentinel.next); }
    Iterator end() { return Iterator(&m_Sentinel); }
    bool IsEmpty() const { return m_Sentinel.next == &m_Sentinel; }
    size_t GetLightCount() const;

    // The listed lights, in list order, of that type whose culling mask has the layer's bit.
    void GetLights(int32_t type, int32_t layer, dynamic_array<Light*>& out);

private:
    LightListNode m_Sentinel;
};

// Made and destroyed by the render settings' class callbacks; null outside them.
LightManager* GetLightManagerPtr();
LightManager& GetLightManager();
void CreateLightManager();
void DestroyLightManager();
