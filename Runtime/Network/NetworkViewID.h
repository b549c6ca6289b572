#pragma once
// The address of a network view across the network: scene IDs carry the level prefix of the level
// they were loaded with, allocated IDs come from batches the server hands out. Written in a
// compact 16- or 32-bit form inside bit streams.
#include <cstdint>
#include <string>

namespace NetKit
{
class BitStream;
}

struct NetworkViewID
{
    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    // 1 scene view ID, 0 allocated view ID.
    uint32_t m_Type = 0;

    static NetworkViewID GetUnassignedViewID() { return NetworkViewID(); }
    static NetworkViewID SceneID(uint32_t id) { return NetworkViewID{0, id, 1}; }
    static NetworkViewID AllocatedID(uint32_t id) { return NetworkViewID{0, id, 0}; }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }
    bool IsSceneID() const { return m_Type == 1; }

    bool operator==(const NetworkViewID& o) const
    {
        return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }

    std::string ToString() const;
    // Writes nothing when the ID or prefix is too large for the long form.
    void Write(NetKit::BitStream& stream) const;
    // False when the stream is too short; the record is unassigned then.
    bool Read(NetKit::BitStream& stream);

    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }
};
