#pragma once
// A persistent reference: the instance ID of the target object (0 = null). It is transferred as
// (m_FileID, m_PathID) with type name "PPtr<" + class name + ">". The target class names itself
// with static GetClassStringStatic().
#include <cstdint>
#include <string>

template<class T>
class PPtr
{
public:
    PPtr() {}
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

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
