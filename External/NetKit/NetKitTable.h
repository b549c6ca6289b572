#pragma once
// The kit's table plugin: a directory server keeps named tables of rows; clients add or update a
// row, remove one and ask for a whole table. All of it is the kit's own format: requests and
// replies travel as plugin frames, so only a peer with the plugin attached takes them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitPlugin.h"
#include "NetKit/NetKitTypes.h"

namespace NetKit
{
class Peer;

enum TableMessageID : uint8_t
{
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
};

enum ColumnType : uint8_t
{
    NUMERIC = 0,
    STRING = 1,
    BINARY = 2,
};

// A cell: a number, and text or bytes. A binary cell keeps its length in the number, so a reader
// must check it against the bytes really there.
struct Cell
{
    bool hasNumber = false;
    double i = 0.0;
    bool hasData = false;
    std::string c;

    bool IsEmpty() const { return !hasNumber && !hasData; }
    void Clear() { *this = Cell(); }
    void Set(double number);
    void Set(const std::string& text);
    void SetBinary(const void* data, size_t length);
};

struct CellUpdate
{
    std::string columnName;
    ColumnType columnType = NUMERIC;
    Cell cell;
};

struct Table
{
    struct Column
    {
        std::string name;
        ColumnType type = NUMERIC;
    };
    struct Row
    {
        uint32_t rowID = 0;
        // At most one per column; a row may hold fewer.
        std::vector<Cell> cells;
    };
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// Table bytes: column count (16 bits), each column's name (8-bit length, text) and type, row count
// (32 bits), each row's ID (32 bits), cell count (16 bits) and cells. A cell: flags (1 number,
// 2 data), the number as 64-bit IEEE bits, the data's length (32 bits) and bytes.
void SerializeTable(const Table& table, BitStream& out);
// The bytes SerializeTable writes for the table.
size_t SerializedTableSize(const Table& table);
// False for anything truncated, oversized or unknown; nothing is read past the bytes.
bool DeserializeTable(const uint8_t* data, size_t length, Table& table);
// The same reading, each row handed to the visitor as it is read (one row object, reused: its
// cells are the visitor's to take) instead of kept. A false result may come after some rows.
bool ReadTableRows(const uint8_t* data, size_t length, std::vector<Table::Column>& columns,
                   const std::function<void(Table::Row& row)>& visit);
void WriteCell(const Cell& cell, BitStream& out);
bool ReadCell(BitStream& in, Cell& cell);

enum RowUpdateMode : uint8_t
{
    // Update the row, or add it when missing.
    RUM_UPDATE_OR_ADD_ROW = 1,
};

// Requests, as their readers see them.
struct QueryRequest
{
    uint8_t version[3] = {};
    std::string table;
};
struct UpdateRowRequest
{
    uint8_t version[3] = {};
    std::string table;
    uint8_t mode = RUM_UPDATE_OR_ADD_ROW;
    bool hasRowID = false;
    uint32_t rowID = 0;
    std::vector<CellUpdate> cells;
};
struct RemoveRowRequest
{
    std::string table;
    uint32_t rowID = 0;
};

// 75, the version bytes, the table name (8-bit length), an empty column subset, no filters and no
// row IDs (8, 8 and 32-bit counts of 0).
void WriteQueryRequest(BitStream& out, const uint8_t version[3], const std::string& table);
// 76, the version bytes, the table name, the mode, a row-ID flag byte and the ID when set, the
// cell count (8 bits), each cell's column name, type and cell.
void WriteUpdateRow(BitStream& out, const uint8_t version[3], const std::string& table, uint8_t mode,
                    const uint32_t* rowID, const CellUpdate* cells, size_t cellCount);
// 77, the table name and the row ID: no version bytes.
void WriteRemoveRow(BitStream& out, const std::string& table, uint32_t rowID);
bool ReadQueryRequest(const uint8_t* data, size_t length, QueryRequest& request);
bool ReadUpdateRow(const uint8_t* data, size_t length, UpdateRowRequest& request);
bool ReadRemoveRow(const uint8_t* data, size_t length, RemoveRowRequest& request);

// The table client, attached to a peer; the directory server's side attaches one too to take
// requests and send replies.
class TableClient : public Plugin
{
public:
    bool OwnsMessage(uint8_t id) const override
    {
        return id >= ID_DATABASE_QUERY_REQUEST && id <= ID_DATABASE_INCORRECT_PASSWORD;
    }
    bool QueryTable(const uint8_t version[3], const std::string& table, const SystemAddress& target);
    bool UpdateRow(const uint8_t version[3], const std::string& table, uint8_t mode, const uint32_t* rowID,
                   const CellUpdate* cells, size_t cellCount, const SystemAddress& target);
    bool RemoveRow(const std::string& table, uint32_t rowID, const SystemAddress& target);
    bool SendReply(const Table& table, const SystemAddress& target);
    bool SendRefusal(uint8_t id, const SystemAddress& target);

private:
    bool SendStream(const BitStream& stream, const SystemAddress& target);
};
} // namespace NetKit
