#pragma once
// A persistent reference: the instance ID of the target object (0 = null), dereferenced on every
// use, so the target may be unloaded, reloaded or not yet loaded. Transferred as (m_FileID,
// m_PathID) with type name "PPtr<" + class name + ">". The target class names itself with static
// GetClassStringStatic() and, for dereferencing, GetClassIDStatic().
#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/Object.h"

template<class T>
class PPtr
{
public:
    PPtr() {}
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
        return *this;
    }

    // The live (or freshly loaded) target when it is of class T or derived; null otherwise.
    // A file may declare the field's class wrongly, so the class is tested, never trusted.
    static T* Deref(int32_t instanceID)
        requires std::is_base_of_v<Object, T>
    {
        return CastInstanceIDToObject<T>(instanceID);
    }
    // Only references to engine classes dereference; plain records may name themselves too.
    T* Get() const
        requires std::is_base_of_v<Object, T>
    {
        return Deref(m_InstanceID);
    }
    operator T*() const
        requires std::is_base_of_v<Object, T>
    {
        return Get();
    }
    T* operator->() const
        requires std::is_base_of_v<Object, T>
    {
        return Get();
    }
    T& operator*() const
        requires std::is_base_of_v<Object, T>
    {
        return *Get();
    }

    // Built once, on first use, and kept for the life of the process.
    static const char* GetTypeString()
    {
        static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return name.c_str();
    }

    // Every transfer kind moves a reference with its own reference primitive.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }

private:
    int32_t m_InstanceID = 0;
};
