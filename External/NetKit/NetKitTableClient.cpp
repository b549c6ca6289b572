/*
 * Builds each table request or reply in a local bit stream and hands the bytes to the attached
 * peer as one reliable, ordered plugin message. QueryTable, UpdateRow and RemoveRow fill the
 * stream through the shared Write functions, SendReply puts the reply ID before a serialized
 * table, and SendRefusal sends a bare ID. They end in SendStream, which returns false when no peer
 * is attached.
 */
#include "NetKit/NetKitPeer.h"
#include "NetKit/NetKitTable.h"

namespace NetKit
{
bool TableClient::SendStream(const BitStream& stream, const SystemAddress& target)
{
    Peer* peer = GetPeer();
    return peer != nullptr && peer->SendPluginMessage(stream.GetData(), stream.GetNumberOfBytesUsed(), RELIABLE_ORDERED,
                                                      0, target);
}

bool TableClient::QueryTable(const uint8_t version[3], const std::string& table, const SystemAddress& target)
{
    BitStream stream;
    WriteQueryRequest(stream, version, table);
    return SendStream(stream, target);
}

bool TableClient::UpdateRow(const uint8_t version[3], const std::string& table, uint8_t mode, const uint32_t* rowID,
                            const CellUpdate* cells, size_t cellCount, const SystemAddress& target)
{
    BitStream stream;
    WriteUpdateRow(stream, version, table, mode, rowID, cells, cellCount);
    return SendStream(stream, target);
}

bool TableClient::RemoveRow(const std::string& table, uint32_t rowID, const SystemAddress& target)
{
    BitStream stream;
    WriteRemoveRow(stream, table, rowID);
    return SendStream(stream, target);
}

bool TableClient::SendReply(const Table& table, const SystemAddress& target)
{
    BitStream stream;
    // SerializeTable starts at the column count, so the message ID must be written first.
    stream.Write((uint8_t)ID_DATABASE_QUERY_REPLY);
    SerializeTable(table, stream);
    return SendStream(stream, target);
}

bool TableClient::SendRefusal(uint8_t id, const SystemAddress& target)
{
    BitStream stream;
    stream.Write(id);
    return SendStream(stream, target);
}
} // namespace NetKit
