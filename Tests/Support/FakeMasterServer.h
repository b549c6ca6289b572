/*
 * Each Pump call drains the peer and hands each packet to Handle, which records it, updates the
 * rows map and sends the reply before the next packet is taken. Parsed requests stay in public
 * vectors, so a test can check what a client sent as well as what it got back. Start has to
 * succeed before Address gives a usable target. A row lives until a remove request names it; a
 * lost connection leaves it in place.
 */
#pragma once
// A small master server on the network kit, inside the test process on 127.0.0.1 (port 0): it
// keeps rows per game type, answers row updates with 200 and its row ID, table queries with 78 (or
// 79 for an unknown type), removes rows on 77, and can redirect (201), send text (202) or any
// hostile bytes the test scripts. The test pumps it; nothing but loopback is used.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "NetKit/NetKitPeer.h"
#include "NetKit/NetKitTable.h"

class FakeMasterServer
{
public:
    // One hosted entry: within a game type it is found by owner when updated and by rowID when
    // removed.
    struct StoredRow
    {
        uint32_t rowID = 0;
        NetKit::SystemAddress owner;
        std::vector<NetKit::CellUpdate> cells;
    };

    // Members are destroyed in reverse order, m_Tables before m_Peer, so shutting down here
    // happens while the attached plugin still exists.
    ~FakeMasterServer() { Stop(); }

    bool Start()
    {
        // Port 0 lets the system pick a free port, which Port reads back afterwards, so a test
        // must not assume a number.
        if (!m_Peer.Startup(8, 1, 0))
            return false;
        m_Peer.SetMaximumIncomingConnections(6);
        m_Peer.AttachPlugin(&m_Tables);
        return true;
    }
    void Stop() { m_Peer.Shutdown(0); }
    uint16_t Port() const { return m_Peer.GetInternalID().port; }
    NetKit::SystemAddress Address() const
    {
        NetKit::SystemAddress address;
        address.SetFromString("127.0.0.1");
        address.port = Port();
        return address;
    }
    NetKit::Peer& Peer() { return m_Peer; }

    // Takes what arrived and answers it.
    void Pump()
    {
        while (m_Peer.IsActive())
        {
            NetKit::Packet* packet = m_Peer.Receive();
            if (packet == nullptr)
                break;
            Handle(*packet);
            // Early returns in Handle still lead here, so each packet is given back once. Handle
            // has to copy whatever it keeps.
            m_Peer.DeallocatePacket(packet);
        }
    }

    // The reply to every query: the stored rows of the type, or the test's own table.
    std::function<bool(const std::string& type, NetKit::Table& table)> replyOverride;
    // The one table every query gets, sent without a copy (a large reply measured as it goes out).
    const NetKit::Table* replyTable = nullptr;
    // When false, an update is still recorded and stored; just the 200 reply is held back.
    bool answerRowUpdates = true;

    std::vector<NetKit::UpdateRowRequest> updates;
    std::vector<NetKit::QueryRequest> queries;
    std::vector<NetKit::RemoveRowRequest> removals;
    // Filled before parsing, so a malformed request shows up here but not in updates, queries or
    // removals.
    std::vector<uint8_t> receivedIDs;
    std::vector<NetKit::SystemAddress> connected;
    // Keyed by game type. A type becomes known with its first update or removal request and stays
    // known with an empty list, so a query then gets an empty table instead of a refusal.
    std::map<std::string, std::vector<StoredRow>> rows;

    bool SendBytes(const std::vector<uint8_t>& bytes, const NetKit::SystemAddress& target)
    {
        return m_Peer.Send(bytes.data(), bytes.size(), NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0, target,
                           false);
    }
    bool SendPlugin(const std::vector<uint8_t>& bytes, const NetKit::SystemAddress& target)
    {
        return m_Peer.SendPluginMessage(bytes.data(), bytes.size(), NetKit::RELIABLE_ORDERED, 0, target);
    }
    // The layout is the ID byte 201, then the master address, then the facilitator address;
    // swapping the two writes would swap their roles for the reader.
    bool SendRedirect(const NetKit::SystemAddress& master, const NetKit::SystemAddress& facilitator,
                      const NetKit::SystemAddress& target)
    {
        NetKit::BitStream stream;
        stream.Write((uint8_t)201);
        master.Write(stream);
        facilitator.Write(stream);
        return SendBytes(std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()),
                         target);
    }
    // A reply row as the directory stores it: four cells of its own, the eight host cells, the GUID.
    static NetKit::Table::Row ReplyRow(uint32_t rowID, const std::vector<NetKit::Cell>& hostCells,
                                       const std::string& guid)
    {
        NetKit::Table::Row row;
        row.rowID = rowID;
        // Cell 0 takes the row ID and cells 1 to 3 keep their defaults. Host cell i lands in
        // column 4 + i, so with eight host cells the GUID is cell 12.
        row.cells.resize(4);
        row.cells[0].Set((double)rowID);
        row.cells.insert(row.cells.end(), hostCells.begin(), hostCells.end());
        NetKit::Cell guidCell;
        guidCell.Set(guid);
        row.cells.push_back(guidCell);
        return row;
    }
    static NetKit::Table ReplyTable(const std::vector<NetKit::Table::Row>& rows)
    {
        NetKit::Table table;
        // Thirteen columns, c0 to c12, fit the 4 + 8 + 1 cells of ReplyRow; rows passed in need
        // that same width.
        for (int index = 0; index < 13; ++index)
            table.columns.push_back({"c" + std::to_string(index), NetKit::NUMERIC});
        table.rows = rows;
        return table;
    }

private:
    void Handle(NetKit::Packet& packet)
    {
        const uint8_t id = packet.data[0];
        receivedIDs.push_back(id);
        if (id == NetKit::ID_NEW_INCOMING_CONNECTION)
            connected.push_back(packet.systemAddress);
        if (id == NetKit::ID_DATABASE_UPDATE_ROW)
        {
            NetKit::UpdateRowRequest request;
            if (!NetKit::ReadUpdateRow(packet.data, packet.length, request))
                return;
            updates.push_back(request);
            std::vector<StoredRow>& table = rows[request.table];
            StoredRow* stored = nullptr;
            // One row per sender and type: if A registers and gets 1, then B gets 2, a second
            // update from A finds row 1 again and keeps its ID.
            for (StoredRow& row : table)
                if (row.owner == packet.systemAddress)
                    stored = &row;
            if (stored == nullptr)
            {
                table.push_back(StoredRow());
                // The pointer is taken after push_back, because growth can move the elements.
                stored = &table.back();
                stored->rowID = m_NextRowID++;
                stored->owner = packet.systemAddress;
            }
            // The new list replaces the old one whole; cells left out of this update are gone.
            stored->cells = request.cells;
            if (answerRowUpdates)
            {
                NetKit::BitStream reply;
                reply.Write((uint8_t)200);
                reply.Write(stored->rowID);
                SendBytes(std::vector<uint8_t>(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed()),
                          packet.systemAddress);
            }
        }
        if (id == NetKit::ID_DATABASE_REMOVE_ROW)
        {
            NetKit::RemoveRowRequest request;
            if (!NetKit::ReadRemoveRow(packet.data, packet.length, request))
                return;
            removals.push_back(request);
            std::vector<StoredRow>& table = rows[request.table];
            // The postfix decrement cancels the loop's increment, so the element that slides into
            // the gap is looked at too. At index 0 the unsigned value wraps round and the
            // increment brings it back to 0.
            for (size_t index = 0; index < table.size(); ++index)
                if (table[index].rowID == request.rowID)
                    table.erase(table.begin() + (std::ptrdiff_t)index--);
        }
        if (id == NetKit::ID_DATABASE_QUERY_REQUEST)
        {
            NetKit::QueryRequest request;
            if (!NetKit::ReadQueryRequest(packet.data, packet.length, request))
                return;
            queries.push_back(request);
            NetKit::Table table;
            // Order of precedence: replyTable, then replyOverride, then the stored rows. The query
            // is already recorded by now. The test owns replyTable and must keep it alive while
            // pumping.
            if (replyTable != nullptr)
            {
                m_Tables.SendReply(*replyTable, packet.systemAddress);
                return;
            }
            if (replyOverride)
            {
                // An override returning false means silence: the client gets neither a table nor a
                // refusal.
                if (!replyOverride(request.table, table))
                    return;
            }
            else if (rows.count(request.table) == 0)
            {
                m_Tables.SendRefusal(NetKit::ID_DATABASE_UNKNOWN_TABLE, packet.systemAddress);
                return;
            }
            else
            {
                std::vector<NetKit::Table::Row> replyRows;
                for (const StoredRow& stored : rows[request.table])
                {
                    std::vector<NetKit::Cell> cells;
                    // Cells keep the order of the client's update, and that order decides their
                    // columns.
                    for (const NetKit::CellUpdate& update : stored.cells)
                        cells.push_back(update.cell);
                    replyRows.push_back(ReplyRow(stored.rowID, cells, "guid" + std::to_string(stored.rowID)));
                }
                table = ReplyTable(replyRows);
            }
            m_Tables.SendReply(table, packet.systemAddress);
        }
    }

    NetKit::Peer m_Peer;
    NetKit::TableClient m_Tables;
    // Shared by all game types and never turned back, so a removed row's ID is not handed out
    // again.
    uint32_t m_NextRowID = 1;
};
